#pragma once

#include <optional>
#include <string_view>

namespace qxgpx {

// The kind of file a run writes its tracks in, from the same tracks and points.
enum class TrackFormat { Gpx, Kml, GeoJson };

// The format's word as --format and the page take it: "gpx", "kml", "geojson".
std::string_view trackFormatWord(TrackFormat format);
// The format of a word, compared exactly.
std::optional<TrackFormat> trackFormatOfWord(std::string_view word);

// The file name ending of the format: ".gpx", ".kml", ".geojson".
std::string_view trackFormatExtension(TrackFormat format);
// The format a file name ends in, its ending compared in ASCII without case; nothing when it
// names none of them.
std::optional<TrackFormat> trackFormatOfName(std::string_view fileName);

// The media type a download of the format is given.
std::string_view trackFormatMediaType(TrackFormat format);

}  // namespace qxgpx
