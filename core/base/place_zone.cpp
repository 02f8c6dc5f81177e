#include "core/base/place_zone.h"

#include "core/base/zone_grid_p.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace qxgpx {
namespace {

// West to east: Etc/GMT+12 is 12 hours behind UTC.
constexpr std::array<std::string_view, 25> kNauticalZones = {
    "Etc/GMT+12", "Etc/GMT+11", "Etc/GMT+10", "Etc/GMT+9", "Etc/GMT+8", "Etc/GMT+7", "Etc/GMT+6",
    "Etc/GMT+5",  "Etc/GMT+4",  "Etc/GMT+3",  "Etc/GMT+2", "Etc/GMT+1", "Etc/GMT",   "Etc/GMT-1",
    "Etc/GMT-2",  "Etc/GMT-3",  "Etc/GMT-4",  "Etc/GMT-5", "Etc/GMT-6", "Etc/GMT-7", "Etc/GMT-8",
    "Etc/GMT-9",  "Etc/GMT-10", "Etc/GMT-11", "Etc/GMT-12"};

std::uint32_t littleEndian(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t k = count; k-- > 0;) value = (value << 8) | bytes[k];
    return value;
}

std::uint32_t rowStart(int row) {
    return littleEndian(zone_grid::kTable + 4 * static_cast<std::size_t>(row), 4);
}

std::uint32_t run(std::uint32_t index) {
    return littleEndian(
        zone_grid::kTable + zone_grid::kRowStartBytes + zone_grid::kRunBytes * index,
        zone_grid::kRunBytes);
}

// The nearest point of the grid, rounded as the grid was computed: half a cell goes north or east.
int cell(double degrees) {
    return static_cast<int>(std::floor(degrees * zone_grid::kCellsPerDegree + 0.5));
}

// The zone of the run that holds the column: the last of the row's runs that begins at or
// before it (the first begins at column 0).
std::uint32_t zoneAt(int row, int column) {
    std::uint32_t first = rowStart(row);
    std::uint32_t end = rowStart(row + 1);
    constexpr std::uint32_t kColumnMask = (1u << zone_grid::kColumnBits) - 1;
    while (end - first > 1) {
        const std::uint32_t middle = first + (end - first) / 2;
        if ((run(middle) & kColumnMask) <= static_cast<std::uint32_t>(column)) {
            first = middle;
        } else {
            end = middle;
        }
    }
    return run(first) >> zone_grid::kColumnBits;
}

}  // namespace

std::optional<std::string_view> nauticalZoneName(double longitude) {
    if (!(longitude >= -180 && longitude <= 180)) return std::nullopt;
    // 0 at -180 to 24 at 180 (24.5 rounded down).
    const auto zone = static_cast<std::size_t>(std::floor((longitude + 180) / 15 + 0.5));
    return kNauticalZones[zone];
}

std::optional<std::string_view> placeZoneName(double latitude, double longitude) {
    if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) {
        return std::nullopt;
    }
    const int row = cell(latitude) + (zone_grid::kRows - 1) / 2;
    const int column = cell(longitude) + (zone_grid::kColumns - 1) / 2;
    const std::uint32_t zone = zoneAt(row, column);
    if (zone == zone_grid::kAtSea || zone > zone_grid::kNameCount)
        return nauticalZoneName(longitude);
    return zone_grid::kNames[zone - 1];
}

}  // namespace qxgpx
