#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The zone grid of third-party/zone-grid, made into core/base/zone_grid_data.cpp of the build
// by cmake/embed_zone_grid.cmake; its layout is told in derive_zone_grid.py beside the data.
namespace qxgpx::zone_grid {

// Rows are latitudes from -90 to 90 and columns longitudes from -180 to 180, 0.1 degree apart.
inline constexpr int kRows = 1801;
inline constexpr int kColumns = 3601;
inline constexpr double kCellsPerDegree = 10;
// The table begins with kRows + 1 little-endian 32-bit counts of runs: where each row's runs
// begin, and the end of the last.
inline constexpr std::size_t kRowStartBytes = 4 * (kRows + 1);
// A run is 3 little-endian bytes: bits 0-11 its first column, bits 12-23 its zone.
inline constexpr std::size_t kRunBytes = 3;
inline constexpr std::uint32_t kColumnBits = 12;
// The zone of a run at sea; zone k is kNames[k - 1].
inline constexpr std::uint32_t kAtSea = 0;

extern const unsigned char kTable[];
extern const std::size_t kTableSize;
extern const std::string_view kNames[];
extern const std::size_t kNameCount;

}  // namespace qxgpx::zone_grid
