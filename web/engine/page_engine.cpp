// The page's way into the core: one conversion at a time, fed slice by slice from the worker.
// Every function is called from worker.js; texts cross as UTF-8, sizes as numbers.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion_engine.h"
#include "core/defaults.h"
#include "core/progress_sink.h"
#include "core/run_failure.h"
#include "core/run_report.h"
#include "core/run_settings.h"
#include "core/string_append_buffer.h"
#include "core/version.h"
#include "core/zone_label.h"
#include "web/engine/gpx_summary.h"

namespace qxgpx::web {
namespace {

// Keeps what the live line shows, which the worker reads after every slice, and tells the
// summary of every track and point.
class PageProgress : public ProgressSink {
  public:
    explicit PageProgress(GpxSummary& summary) : summary_(summary) {}

    std::string track;
    std::int32_t points = 0;

    void runStarted() override {}
    void trackStarted(const std::string& name) override {
        track = name;
        points = 0;
        summary_.trackStarted(name);
    }
    void pointWritten(std::int32_t count) override {
        points = count;
        summary_.pointWritten(count);
    }
    void runFinished() override {}
    // The page's runs fail only where the worker reads or writes files, and it says so itself.
    void runFailed(const std::string&) override {}

  private:
    GpxSummary& summary_;
};

// The lines passed over that the page lists; the saved report holds them all.
constexpr std::size_t kLinesListed = 1000;

struct PageRun {
    // The form is locked during a run, so the settings never change.
    RunSettings settings;
    // The GPX text written since the worker last took it.
    std::string gpx;
    StringAppendBuffer buffer{gpx};
    std::ostream out{&buffer};
    GpxSummary summary;
    PageProgress progress{summary};
    // The report's CSV as qxgpx-convert --report writes it, taken by the worker as it grows.
    std::string reportText;
    StringAppendBuffer reportBuffer{reportText};
    std::ostream reportOut{&reportBuffer};
    RunReport report{&reportOut, kLinesListed};
    std::unique_ptr<ConversionEngine> engine;
};

// Appends a JSON string.
void appendJson(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            out += c;
        }
    }
    out += '"';
}

// Returns the distance and time of each track and of all, and the lines passed over that the
// page lists, as JSON members.
std::string tripJson(const RunReport& report) {
    const TripFigures& figures = report.figures();
    std::string out = "\"distance\":";
    appendJson(out, kilometresText(figures.metres(), 3));
    out += ",\"duration\":";
    appendJson(out, clockDurationText(figures.seconds()));
    out += ",\"measured\":[";
    for (const TrackFigures& track : figures.tracks()) {
        if (out.back() != '[') out += ',';
        // The local times as the log has them, whatever the year.
        out += "{\"first\":";
        appendJson(out, track.points > 0 ? localTimeText(track.first) : "");
        out += ",\"last\":";
        appendJson(out, track.points > 0 ? localTimeText(track.last) : "");
        out += ",\"distance\":";
        appendJson(out, kilometresText(track.metres, 3));
        out += ",\"duration\":";
        appendJson(out, clockDurationText(track.seconds()));
        out += '}';
    }
    out += "],\"passedOver\":[";
    for (const RejectedLine& line : report.keptLines()) {
        if (out.back() != '[') out += ',';
        out += "{\"line\":" + std::to_string(line.number) + ",\"reason\":";
        appendJson(out, rejectionText(line.reason));
        out += ",\"text\":";
        appendJson(out, line.text);
        out += '}';
    }
    out += ']';
    return out;
}

std::unique_ptr<PageRun> current;
std::vector<char> slice;
std::string answer;  // the text last returned, valid until the next call

const char* give(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

}  // namespace
}  // namespace qxgpx::web

using namespace qxgpx;
using namespace qxgpx::web;

extern "C" {

// Returns the 52 zone labels, one a line.
EMSCRIPTEN_KEEPALIVE const char* qx_zone_labels() {
    std::string text;
    for (const std::string& label : zoneLabels()) text += label + "\n";
    return give(text);
}

// Returns the window's defaults as JSON.
EMSCRIPTEN_KEEPALIVE const char* qx_defaults() {
    return give(std::string("{\"step\":\"") + std::string(defaults::kStepMinutes) +
                "\",\"zone\":\"" + std::string(defaults::kZone) +
                "\",\"filter\":" + (defaults::kFilterEnabled ? "true" : "false") + ",\"min\":\"" +
                std::string(defaults::kMinSpeed) + "\",\"max\":\"" +
                std::string(defaults::kMaxSpeed) + "\",\"version\":\"" + std::string(kVersion) +
                "\"}");
}

// The reasons for a log that cannot be read and a chosen file that cannot be written.
EMSCRIPTEN_KEEPALIVE const char* qx_read_failure(const char* name) {
    return give(failureText({FailureKind::SourceReadError, name}));
}
EMSCRIPTEN_KEEPALIVE const char* qx_write_failure(const char* name) {
    return give(failureText({FailureKind::TargetWriteError, name}));
}

// Returns the reason for a log of which no line is a point.
EMSCRIPTEN_KEEPALIVE const char* qx_not_a_log(const char* name) {
    return give(failureText({FailureKind::SourceNotALog, name}));
}

// Starts a run with the settings given; returns why it cannot start, or "" when it started.
EMSCRIPTEN_KEEPALIVE const char* qx_begin(int filter, const char* minimum, const char* maximum,
                                          const char* step, const char* zone) {
    auto run = std::make_unique<PageRun>();
    const auto read = readRunSettings({filter != 0, maximum, minimum, step, zone});
    if (const auto* failure = std::get_if<RunFailure>(&read)) {
        current.reset();
        return give(failureText(*failure));
    }
    run->settings = std::get<RunSettings>(read);
    run->engine =
        std::make_unique<ConversionEngine>(run->settings, nullptr, run->progress, run->out);
    run->engine->setListener(&run->report);
    current = std::move(run);
    current->engine->start();
    return give("");
}

// Returns room for the next slice of the log, which the worker copies in before qx_feed.
EMSCRIPTEN_KEEPALIVE char* qx_slice(std::size_t size) {
    slice.resize(size);
    return slice.data();
}

// Feeds the slice.
EMSCRIPTEN_KEEPALIVE void qx_feed(std::size_t size) {
    current->engine->feed(std::string_view(slice.data(), size));
}

// Takes the last line and writes the tail, and the report's totals and tracks.
EMSCRIPTEN_KEEPALIVE void qx_finish() {
    current->engine->finish();
    current->report.finish(current->engine->totals());
}

// Ends the run where it is and drops what it wrote.
EMSCRIPTEN_KEEPALIVE void qx_stop() {
    if (!current) return;
    current->engine->stop();
    current.reset();
}

// The GPX text written since the last qx_output_taken, as an address and a size.
EMSCRIPTEN_KEEPALIVE const char* qx_output() { return current->gpx.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qx_output_size() { return current->gpx.size(); }
EMSCRIPTEN_KEEPALIVE void qx_output_taken() {
    current->summary.outputTaken(current->gpx);
    current->gpx.clear();
}

// The report's text written since the last qx_report_taken, in the same way.
EMSCRIPTEN_KEEPALIVE const char* qx_report() { return current->reportText.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qx_report_size() { return current->reportText.size(); }
EMSCRIPTEN_KEEPALIVE void qx_report_taken() { current->reportText.clear(); }

// The live line: the track being written and its points so far.
EMSCRIPTEN_KEEPALIVE const char* qx_track() { return current->progress.track.c_str(); }
EMSCRIPTEN_KEEPALIVE int qx_points() { return current->progress.points; }

// Returns the totals and the tracks written, as JSON, and ends the run.
EMSCRIPTEN_KEEPALIVE const char* qx_result() {
    const RunTotals& totals = current->engine->totals();
    std::string text = "{\"tracks\":" + std::to_string(totals.tracks) +
                       ",\"pointsWritten\":" + std::to_string(totals.pointsWritten) +
                       ",\"linesPassedOver\":" + std::to_string(totals.linesPassedOver) +
                       ",\"table\":" + current->summary.json(current->settings.zone) + "," +
                       tripJson(current->report) + "}";
    current.reset();
    return give(std::move(text));
}

}  // extern "C"
