#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/drive/conversion_driver_factory.h"
#include "tests/core/fakes.h"

namespace qxgpx::testing {

struct Converted {
    std::string gpx;
    std::vector<std::string> calls;
    RunTotals totals;
};

// Runs the conversion over log text in memory, cut into lines as a file would be.
inline Converted convertText(const std::string& log, FakeSettings& settings, RecordingSink& sink) {
    std::ostringstream out;
    const auto driver = makeConversionDriver(1, settings.start(), settings.live(), sink, out);
    driver->start();
    driver->feed(log);
    driver->finish();
    return {out.str(), sink.calls, driver->totals()};
}

inline Converted convertText(const std::string& log, FakeSettings settings = {}) {
    RecordingSink sink;
    return convertText(log, settings, sink);
}

// Splits GPX text at its CR LF line ends.
inline std::vector<std::string> gpxLines(const std::string& gpx) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < gpx.size()) {
        const std::size_t end = gpx.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(gpx.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(gpx.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace qxgpx::testing
