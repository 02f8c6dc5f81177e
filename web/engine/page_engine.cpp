// The page's way into the core: one conversion at a time, fed slice by slice from the worker.
// Every function is called from worker.js; texts cross as UTF-8, sizes as numbers.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/base/string_append_buffer.h"
#include "core/base/time_zone.h"
#include "core/base/zone_label.h"
#include "core/drive/conversion_driver_factory.h"
#include "core/report/run_report.h"
#include "core/report/zone_check.h"
#include "core/terms/defaults.h"
#include "core/terms/progress_sink.h"
#include "core/terms/run_failure.h"
#include "core/terms/run_settings.h"
#include "core/terms/track_format.h"
#include "core/terms/version.h"
#include "web/engine/browser_reason.h"
#include "web/engine/json_writer.h"
#include "web/engine/save_names.h"
#include "web/engine/track_summary.h"

namespace qxgpx::web {
namespace {

// Keeps what the live line shows, which the worker reads after every slice.
class PageProgress : public ProgressSink {
  public:
    std::string track;
    std::int32_t points = 0;

    void runStarted() override {}
    void trackStarted(const std::string& name) override {
        track = name;
        points = 0;
    }
    void pointWritten(std::int32_t count) override { points = count; }
    void runFinished() override {}
    // The page's runs fail only where the worker reads or writes files, and it says so itself.
    void runFailed(const std::string&) override {}
};

// Tells both the report and the summary what the run tells one listener.
class ListenerPair : public RunListener {
  public:
    ListenerPair(RunListener& first, RunListener& second) : first_(first), second_(second) {}

    void linePassedOver(std::int64_t number, PassOverReason reason,
                        std::string_view start) override {
        first_.linePassedOver(number, reason, start);
        second_.linePassedOver(number, reason, start);
    }
    void trackStarted(std::string_view name) override {
        first_.trackStarted(name);
        second_.trackStarted(name);
    }
    void pointWritten(const WrittenPoint& point) override {
        first_.pointWritten(point);
        second_.pointWritten(point);
    }

  private:
    RunListener& first_;
    RunListener& second_;
};

// The lines passed over that the page lists; the saved report holds them all.
constexpr std::size_t kLinesListed = 1000;

struct PageRun {
    // The form is locked during a run, so the settings never change.
    RunSettings settings;
    std::string zone;    // the zone the run reads its times in, as chosen
    bool named = false;  // whether that is a zone's name, whose rules move its offset
    // The GPX text written since the worker last took it.
    std::string gpx;
    StringAppendBuffer buffer{gpx};
    std::ostream out{&buffer};
    PageProgress progress;
    // The report's CSV as qxgpx-convert --report writes it, taken by the worker as it grows.
    std::string reportText;
    StringAppendBuffer reportBuffer{reportText};
    std::ostream reportOut{&reportBuffer};
    RunReport report{&reportOut, kLinesListed};
    TrackSummary summary;
    ListenerPair listeners{report, summary};
    std::unique_ptr<ConversionDriver> driver;
    std::span<char> lent;  // given last by qx_lend
};

// Writes the distance and time of each track and of all, and the lines passed over that the
// page lists, as members of the object being written.
// Each track's zone is there only for a run in a named zone (see RunReport::showZone).
void writeTrip(JsonWriter& json, const RunReport& report, std::string_view zoneName) {
    const TripFigures& figures = report.figures();
    json.key("distance").string(kilometresText(figures.metres(), 3));
    json.key("duration").string(clockDurationText(figures.seconds()));
    json.key("measured").beginArray();
    for (const TrackFigures& track : figures.tracks()) {
        // The local times as the log has them, whatever the year.
        json.beginObject();
        json.key("first").string(track.points > 0 ? localTimeText(track.first) : "");
        json.key("last").string(track.points > 0 ? localTimeText(track.last) : "");
        json.key("distance").string(kilometresText(track.metres, 3));
        json.key("duration").string(clockDurationText(track.seconds()));
        if (!zoneName.empty() && track.points > 0) {
            json.key("zone").string(trackZoneText(track, zoneName));
        }
        json.endObject();
    }
    json.endArray();
    json.key("passedOver").beginArray();
    for (const PassedOverLine& line : report.keptLines()) {
        json.beginObject().key("line").integer(line.number);
        json.key("reason").string(passOverText(line.reason));
        json.key("text").string(line.text).endObject();
    }
    json.endArray();
}

std::unique_ptr<PageRun> current;
// The format the next run writes, as qx_choose_format set it.
TrackFormat chosenFormat = TrackFormat::Gpx;
std::string answer;  // the text last returned, valid until the next call

const char* give(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

// Returns the failure's text with the browser's reason after it, when the browser gave one.
std::string withBrowserReason(std::string text, std::string_view errorName,
                              std::string_view message) {
    if (errorName.empty() && message.empty()) return text;
    return text + "：" + browserReasonText(errorName, message);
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

// Returns the other zones the page offers beside the labels, one a line: the offsets some zone
// keeps or kept that are no label, then the zones' names.
EMSCRIPTEN_KEEPALIVE const char* qx_other_zones() {
    std::string text;
    const auto& labels = zoneLabels();
    for (const std::int32_t offset : knownFixedOffsets()) {
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        std::string label = makeZoneLabel(minutes / 60, minutes % 60);
        if (offset < 0) label[0] = '-';
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) text += label + "\n";
    }
    for (const std::string_view name : timeZoneNames()) text += std::string(name) + "\n";
    return give(text);
}

// Returns the window's defaults as JSON.
EMSCRIPTEN_KEEPALIVE const char* qx_defaults() {
    JsonWriter json;
    json.beginObject();
    json.key("step").string(defaults::kStepMinutes).key("zone").string(defaults::kZone);
    json.key("filter").boolean(defaults::kFilterEnabled);
    json.key("min").string(defaults::kMinSpeed).key("max").string(defaults::kMaxSpeed);
    json.key("maxJump").string(defaults::kMaxJump);
    json.key("version").string(kVersion);
    json.key("zoneData").string(timeZoneDataVersion()).endObject();
    return give(json.text());
}

// Returns the step text the form keeps as it is left: the text typed when the number it
// begins with is above 0, else the default.
EMSCRIPTEN_KEEPALIVE const char* qx_step_text(const char* text) {
    return give(stepTextKept(text) ? std::string(text) : std::string(defaults::kStepMinutes));
}

// Returns the names a chosen file's track file (in the format chosen last, see
// qx_choose_format) and report are saved under, and the track file's media type, as JSON. The
// name comes as `size` bytes of UTF-8, so that a NUL in it is a character like any other.
EMSCRIPTEN_KEEPALIVE const char* qx_save_names(const char* fileName, int size) {
    const SaveNames names = saveNames(std::string(fileName, static_cast<std::size_t>(size)),
                                      trackFormatExtension(chosenFormat));
    JsonWriter json;
    json.beginObject().key("gpx").string(names.gpx).key("report").string(names.report);
    json.key("type").string(trackFormatMediaType(chosenFormat));
    return give(json.endObject().text());
}

// Chooses the format of the runs begun from now on and of the names qx_save_names gives:
// "gpx", "kml" or "geojson", as qxgpx-convert --format takes it. Returns false for another
// word, which leaves the choice as it was.
EMSCRIPTEN_KEEPALIVE int qx_choose_format(const char* word) {
    const auto format = trackFormatOfWord(word);
    if (format) chosenFormat = *format;
    return format ? 1 : 0;
}

// The reasons for a log that cannot be read and a chosen file that cannot be written, with the
// browser's error (its name and message) in words when it gave one.
EMSCRIPTEN_KEEPALIVE const char* qx_read_failure(const char* name, const char* errorName,
                                                 const char* message) {
    return give(
        withBrowserReason(failureText({FailureKind::SourceReadError, name}), errorName, message));
}
EMSCRIPTEN_KEEPALIVE const char* qx_write_failure(const char* name, const char* errorName,
                                                  const char* message) {
    return give(
        withBrowserReason(failureText({FailureKind::TargetWriteError, name}), errorName, message));
}

// Starts a run with the settings given; returns why it cannot start, or "" when it started.
// `shift` is a clock shift's text, or "" for none. `maxJump` is empty, or the cleaning's jump
// limit; `repeatedTimes` and `emptyTracks` are the other cleaning's, 0 or 1.
EMSCRIPTEN_KEEPALIVE const char* qx_begin(int filter, const char* minimum, const char* maximum,
                                          const char* step, const char* zone, int speedExtension,
                                          const char* shift, const char* maxJump, int repeatedTimes,
                                          int emptyTracks) {
    auto run = std::make_unique<PageRun>();
    auto read = readRunSettings({filter != 0, maximum, minimum, step, zone, speedExtension != 0,
                                 shift, maxJump, repeatedTimes != 0, emptyTracks != 0});
    if (!zoneOffered(zone)) read = RunFailure{FailureKind::ZoneUnreadable, zone};
    if (const auto* failure = std::get_if<RunFailure>(&read)) {
        current.reset();
        return give(failureText(*failure));
    }
    run->settings = std::get<RunSettings>(read);
    run->settings.format = chosenFormat;
    run->zone = zone;
    run->named = run->settings.namedZone != nullptr || run->settings.autoZone;
    run->report.tellZone(zone, run->named);
    run->report.tellCleaning(run->settings);
    run->driver = makeConversionDriver(1, run->settings, nullptr, run->progress, run->out);
    run->driver->setListener(&run->listeners);
    current = std::move(run);
    current->driver->start();
    return give("");
}

// The driver's buffer lent for the next bytes of the log, as an address and a size, which the
// worker fills from the front before qx_commit.
EMSCRIPTEN_KEEPALIVE char* qx_lend() {
    current->lent = current->driver->lend();
    return current->lent.data();
}
EMSCRIPTEN_KEEPALIVE std::size_t qx_lent_size() { return current->lent.size(); }
EMSCRIPTEN_KEEPALIVE void qx_commit(std::size_t size) { current->driver->commit(size); }

// Takes the last line and writes the tail, and the report's totals and tracks.
EMSCRIPTEN_KEEPALIVE void qx_finish() {
    current->driver->finish();
    current->report.finish(current->driver->totals());
}

// Ends the run where it is and drops what it wrote.
EMSCRIPTEN_KEEPALIVE void qx_stop() {
    if (!current) return;
    current->driver->stop();
    current.reset();
}

// The GPX text written since the last qx_output_taken, as an address and a size.
EMSCRIPTEN_KEEPALIVE const char* qx_output() { return current->gpx.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qx_output_size() { return current->gpx.size(); }
EMSCRIPTEN_KEEPALIVE void qx_output_taken() { current->gpx.clear(); }

// The report's text written since the last qx_report_taken, in the same way.
EMSCRIPTEN_KEEPALIVE const char* qx_report() { return current->reportText.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t qx_report_size() { return current->reportText.size(); }
EMSCRIPTEN_KEEPALIVE void qx_report_taken() { current->reportText.clear(); }

// The live line: the track being written and its points so far.
EMSCRIPTEN_KEEPALIVE const char* qx_track() { return current->progress.track.c_str(); }
EMSCRIPTEN_KEEPALIVE int qx_points() { return current->progress.points; }

// Once the run is finished: why its source `name` is no log, by the core's rule as for every
// front end, or "" when it is one.
EMSCRIPTEN_KEEPALIVE const char* qx_not_a_log(const char* name) {
    if (sourceWasALog(current->driver->totals())) return give("");
    return give(failureText({FailureKind::SourceNotALog, name}));
}

// Returns the totals and the tracks written, as JSON, and ends the run.
EMSCRIPTEN_KEEPALIVE const char* qx_result() {
    const RunTotals& totals = current->driver->totals();
    JsonWriter json;
    json.beginObject();
    json.key("tracks").integer(totals.tracks).key("pointsWritten").integer(totals.pointsWritten);
    json.key("linesPassedOver").integer(totals.linesPassedOver);
    json.key("pointsCleaned")
        .integer(totals.pointsJumped + totals.pointsTimeRepeated + totals.pointsTimeBackward);
    json.key("tracksLeftEmpty").integer(totals.tracksLeftEmpty);
    current->summary.write(json.key("table"));
    writeTrip(json, current->report, current->named ? current->zone : std::string());
    if (const std::string warning = zoneMismatchText(current->report.figures(), current->zone);
        !warning.empty()) {
        json.key("zoneWarning").string(warning);
    }
    json.endObject();
    current.reset();
    return give(json.text());
}

}  // extern "C"
