#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/conversion_settings.h"
#include "core/date_time.h"
#include "core/gpx_track_writer.h"
#include "core/line_splitter.h"
#include "core/progress_sink.h"
#include "core/run_failure.h"

namespace qxgpx {

struct RunTotals {
    std::int64_t tracks = 0;
    std::int64_t pointsWritten = 0;
    std::int64_t linesPassedOver = 0;
};

// The conversion, free of files: takes the log as chunks of bytes and writes the GPX to `out`.
// Cuts the bytes into lines, reads the rows, splits tracks at pauses, names them, filters
// points by speed and shifts times to UTC. Every front end drives this one loop:
// start(), feed() as often as the bytes come, finish().
class ConversionEngine {
  public:
    ConversionEngine(ConversionSettings& settings, ProgressSink& progress, std::ostream& out);

    // Returns why the settings cannot start a run (a speed limit or zone that cannot be
    // read), or nothing when they can.
    static std::optional<RunFailure> settingsProblem(const ConversionSettings& settings);

    // Writes the head.
    void start();
    // Takes the next bytes of the log, cut anywhere.
    void feed(std::string_view bytes);
    // Takes the last line, which may lack its end, and writes the tail unless stopped.
    void finish();
    // Leaves every later line unread; meant to be called from inside a notification.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    const RunTotals& totals() const { return totals_; }

  private:
    ConversionSettings& settings_;
    ProgressSink& progress_;
    GpxTrackWriter writer_;
    LineSplitter lines_;
    std::string scratch_;
    bool stopped_ = false;

    bool newTrack_ = true;
    bool closePending_ = false;
    bool trackOpen_ = false;
    bool firstRow_ = true;
    LocalDateTime previousTime_{};
    bool moving_ = true;
    std::int64_t counter_ = 1;
    std::string lastName_;
    std::int32_t pointCount_ = 0;
    RunTotals totals_;

    // A setting's text and its last readable value, which stays when the text stops being
    // readable; the text is read again only when it changes.
    template <typename Value>
    struct Setting {
        std::string text;
        bool seen = false;
        std::optional<Value> value;
    };
    bool filter_ = true;
    Setting<float> maxSpeed_;
    Setting<float> minSpeed_;
    Setting<int> step_;
    Setting<std::chrono::seconds> zone_;
    bool settingsRead_ = false;
    std::uint64_t revision_ = ConversionSettings::kUnknownRevision;

    template <typename Value, typename Read>
    static const std::optional<Value>& update(Setting<Value>& setting, std::string text, Read read);

    void takeLine(std::string_view line, bool cut);
    void readSettings();
    bool includeBySpeed(std::string_view speedText);
};

}  // namespace qxgpx
