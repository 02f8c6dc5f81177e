#include "core/terms/track_format.h"

#include <array>

namespace qxgpx {
namespace {

struct FormatNames {
    TrackFormat format;
    std::string_view word;
    std::string_view extension;
    std::string_view mediaType;
};

constexpr std::array<FormatNames, 3> kFormats{{
    {TrackFormat::Gpx, "gpx", ".gpx", "application/gpx+xml"},
    {TrackFormat::Kml, "kml", ".kml", "application/vnd.google-earth.kml+xml"},
    {TrackFormat::GeoJson, "geojson", ".geojson", "application/geo+json"},
}};

const FormatNames& namesOf(TrackFormat format) {
    for (const FormatNames& names : kFormats) {
        if (names.format == format) return names;
    }
    return kFormats[0];
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (lowerAscii(tail[i]) != ending[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view trackFormatWord(TrackFormat format) { return namesOf(format).word; }

std::optional<TrackFormat> trackFormatOfWord(std::string_view word) {
    for (const FormatNames& names : kFormats) {
        if (names.word == word) return names.format;
    }
    return std::nullopt;
}

std::string_view trackFormatExtension(TrackFormat format) { return namesOf(format).extension; }

std::optional<TrackFormat> trackFormatOfName(std::string_view fileName) {
    for (const FormatNames& names : kFormats) {
        // A name that is the ending alone (".kml") is a hidden file's, with no ending.
        if (fileName.size() > names.extension.size() &&
            endsWithIgnoringCase(fileName, names.extension)) {
            return names.format;
        }
    }
    return std::nullopt;
}

std::string_view trackFormatMediaType(TrackFormat format) { return namesOf(format).mediaType; }

}  // namespace qxgpx
