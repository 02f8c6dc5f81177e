#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/terms/defaults.h"
#include "core/terms/progress_sink.h"
#include "core/terms/run_settings.h"

namespace qxgpx::testing {

// Settings a test can change between rows, as the window's fields can be; the run takes the
// texts changed since it last asked. `fixed` ones are read once, at the start, as the command
// line's are.
struct FakeSettings : LiveSettings {
    bool filter = defaults::kFilterEnabled;
    std::string maximum{defaults::kMaxSpeed};
    std::string minimum{defaults::kMinSpeed};
    std::string step{defaults::kStepMinutes};
    std::string zoneLabel{defaults::kZone};
    bool speedExtension = false;
    std::string shift;    // a clock shift's text, or empty for none
    std::string maxJump;  // empty: no jump limit
    bool dropRepeatedTimes = false;
    bool dropEmptyTracks = false;
    bool fixed = false;
    // Tells the run of no change while set; it then takes them all when asked after.
    bool holdChanges = false;

    SettingTexts texts() const {
        return {filter, maximum, minimum,           step,           zoneLabel, speedExtension,
                shift,  maxJump, dropRepeatedTimes, dropEmptyTracks};
    }
    // The settings read for the start of a run, which must be readable.
    const RunSettings& start() {
        seen_ = texts();
        read_ = std::get<RunSettings>(readRunSettings(seen_));
        return read_;
    }
    LiveSettings* live() { return fixed ? nullptr : this; }

    const RunSettings* changed() override {
        if (holdChanges) return nullptr;
        const SettingTexts now = texts();
        if (!rereadChangedSettings(read_, seen_, now)) return nullptr;
        seen_ = now;
        return &read_;
    }

  private:
    SettingTexts seen_;
    RunSettings read_;
};

// Records every notification as a line of text, in order.
struct RecordingSink : ProgressSink {
    std::vector<std::string> calls;
    std::function<void(std::int32_t)> onPoint;

    void runStarted() override { calls.push_back("runStarted"); }
    void trackStarted(const std::string& name) override { calls.push_back("trackStarted " + name); }
    void pointWritten(std::int32_t count) override {
        calls.push_back("pointWritten " + std::to_string(count));
        if (onPoint) onPoint(count);
    }
    void runFinished() override { calls.push_back("runFinished"); }
    void runFailed(const std::string& reason) override { calls.push_back("runFailed " + reason); }
};

}  // namespace qxgpx::testing
