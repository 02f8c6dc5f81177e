#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/run/conversion_engine.h"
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
    ConversionEngine engine(settings.start(), settings.live(), sink, out);
    engine.start();
    engine.feed(log);
    engine.finish();
    return {out.str(), sink.calls, engine.totals()};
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
