#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion_run.h"
#include "conversion_settings.h"
#include "date_time.h"
#include "fast_row_reader.h"
#include "gpx_track_writer.h"
#include "progress_sink.h"

namespace qxgpx {

// The conversion itself, free of files: takes the log line by line and writes the tracks.
// Splits tracks at pauses, names them, filters points by speed and shifts times to UTC.
class TrackConverter {
  public:
    TrackConverter(ConversionSettings& settings, ProgressSink& progress, GpxTrackWriter& writer);

    // Returns why the settings cannot start a run (a speed limit or zone that cannot be
    // read), in Traditional Chinese, or nothing when they can.
    static std::optional<std::string> settingsProblem(const ConversionSettings& settings);

    void start();
    // Takes one line without its end; `cut` marks a line longer than the reader keeps.
    void takeLine(std::string_view line, bool cut = false);
    void finish();

    const RunTotals& totals() const { return totals_; }

  private:
    ConversionSettings& settings_;
    ProgressSink& progress_;
    GpxTrackWriter& writer_;
    std::string scratch_;
    FastRowReader fastRows_;

    bool newTrack_ = true;
    bool closePending_ = false;
    bool trackOpen_ = false;
    bool firstRow_ = true;
    LocalDateTime previousTime_{};
    bool moving_ = true;
    long long counter_ = 1;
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

    void readSettings();
    bool includeBySpeed(std::string_view speedText);
};

}  // namespace qxgpx
