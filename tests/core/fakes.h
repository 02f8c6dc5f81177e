#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/conversion_settings.h"
#include "core/defaults.h"
#include "core/progress_sink.h"

namespace qxgpx::testing {

// Settings a test can change between rows, as the window's fields can be.
struct FakeSettings : ConversionSettings {
    bool filter = defaults::kFilterEnabled;
    std::string maximum{defaults::kMaxSpeed};
    std::string minimum{defaults::kMinSpeed};
    std::string step{defaults::kStepMinutes};
    std::string zoneLabel{defaults::kZone};
    std::uint64_t revisionNumber = kUnknownRevision;

    bool filterEnabled() const override { return filter; }
    std::string maxSpeed() const override { return maximum; }
    std::string minSpeed() const override { return minimum; }
    std::string stepMinutes() const override { return step; }
    std::string zone() const override { return zoneLabel; }
    std::uint64_t revision() const override { return revisionNumber; }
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
