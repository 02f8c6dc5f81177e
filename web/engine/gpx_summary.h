#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::web {

// Follows the GPX text as it is written and keeps what the page shows of it: every track's
// name, first and last time and point count, and a bounded sample of its positions for the
// picture. Memory grows with the number of tracks, never with the number of points.
class GpxSummary {
  public:
    // Points kept for the picture of one track; the first and last are always kept.
    static constexpr std::size_t kSamplesPerTrack = 256;

    // Takes the next piece of the file; lines may be cut anywhere between pieces.
    void take(std::string_view text);

    // Returns the tracks as JSON, times shown in the zone given (the offset added to UTC).
    std::string json(std::chrono::seconds zoneOffset) const;

  private:
    struct Position {
        double latitude;
        double longitude;
    };
    struct Track {
        std::string name;
        std::int64_t points = 0;
        std::string firstTime;
        std::string lastTime;
        std::vector<Position> samples;
        std::int64_t stride = 1;  // every stride-th point goes to samples
        Position last{};
    };
    std::vector<Track> tracks_;
    std::string carry_;  // a line cut between pieces

    void takeLine(std::string_view line);
};

}  // namespace qxgpx::web
