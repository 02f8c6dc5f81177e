#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qxgpx::web {

// The names the page saves a log's track file and its report under.
struct SaveNames {
    std::string gpx;     // "log.0128.csv" -> "log.0128.gpx", or the format's ending
    std::string report;  // "log.0128.csv" -> "log.0128.report.csv"
};

// A file system takes 255 bytes of UTF-8 in a name; a browser saves under the name with its
// own ending added until the file is complete (".crdownload", 11 bytes) and " (1)" for a
// second file of that name, and saves nothing at all where those do not fit.
constexpr std::size_t kMaxSaveNameBytes = 240;

// Returns the names for a chosen file: its name without the last extension, each character no
// saved file holds (/ \ : * ? " < > |, controls) made "_", with `extension` (".gpx", ".kml",
// ".geojson") and ".report.csv". A longer track file's name than kMaxSaveNameBytes loses
// characters at the end of the name, never the extension and never part of a character.
// `fileName` may hold NUL bytes.
SaveNames saveNames(const std::string& fileName, std::string_view extension = ".gpx");

}  // namespace qxgpx::web
