// The zone at a place: one lookup in the zone grid built into the program, over positions
// spread across the globe so that rows of many runs (Europe, the Americas) and of one (open
// sea, the poles) both come up.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <random>

#include "core/base/place_zone.h"

namespace {

struct Position {
    double latitude;
    double longitude;
};

void BM_PlaceZoneName(benchmark::State& state) {
    std::array<Position, 4096> positions{};
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> latitude(-90.0, 90.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    for (auto& position : positions) position = {latitude(random), longitude(random)};
    std::size_t next = 0;
    for (auto _ : state) {
        const Position& position = positions[next];
        next = (next + 1) % positions.size();
        benchmark::DoNotOptimize(qxgpx::placeZoneName(position.latitude, position.longitude));
    }
}

// A city centre in a row of many runs (Europe, at Berlin's latitude).
void BM_PlaceZoneNameBerlin(benchmark::State& state) {
    double latitude = 52.52;
    double longitude = 13.405;
    for (auto _ : state) {
        benchmark::DoNotOptimize(latitude);
        benchmark::DoNotOptimize(longitude);
        benchmark::DoNotOptimize(qxgpx::placeZoneName(latitude, longitude));
    }
}

BENCHMARK(BM_PlaceZoneName);
BENCHMARK(BM_PlaceZoneNameBerlin);

}  // namespace

BENCHMARK_MAIN();
