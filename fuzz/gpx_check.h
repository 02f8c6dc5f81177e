#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::fuzz {

struct WrittenPoint {
    std::string_view latitude;
    std::string_view longitude;
    std::string_view elevation;  // empty when the point has no ele
    std::string_view time;
};

struct WrittenTrack {
    std::string_view name;
    std::vector<WrittenPoint> points;
};

// Reads a GPX file that must consist of exactly the converter's lines: the head, then
// tracks of name and one trkseg of trkpt with optional ele and a time, in the schema's
// order, then the tail. Every lat/lon must be a decimal in range, every ele a decimal,
// every time a valid UTC timestamp and every field plain ASCII, so that the file is
// well-formed XML and valid GPX 1.1. Aborts on the first line that breaks this.
std::vector<WrittenTrack> checkGpx(std::string_view gpx);

}  // namespace qxgpx::fuzz
