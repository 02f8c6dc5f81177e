#pragma once

#include <optional>
#include <string_view>

namespace qxgpx {

// Returns the IANA name of the time zone in force at a position in degrees, latitude -90 to 90
// and longitude -180 to 180, from the zone grid built into the program (third-party/zone-grid):
// the zone that covers most of the 0.1-degree square around the nearest point of the grid, so
// within a cell of a border either side may come out. Where the grid holds no land zone (the
// seas, whose territorial waters the grid leaves out, and most of Antarctica) it is the
// nautical zone of the longitude. Nothing for a position off the globe or not a number.
std::optional<std::string_view> placeZoneName(double latitude, double longitude);

// Returns the nautical zone of a longitude in degrees, -180 to 180, as tzdata names it: zones
// 15 degrees wide centred on multiples of 15, "Etc/GMT+12" west of -172.5 to "Etc/GMT-12" east
// of 172.5 (the signs are POSIX's: Etc/GMT-8 is 8 hours ahead of UTC); a longitude on a
// boundary belongs to the zone east of it. Nothing for a longitude outside that range.
std::optional<std::string_view> nauticalZoneName(double longitude);

}  // namespace qxgpx
