#include "window/window_rules.h"

#include <filesystem>
#include <system_error>

#include "core/base/path_text.h"
#include "core/run/conversion_run.h"
#include "core/run/source_check.h"
#include "core/terms/defaults.h"
#include "window/window_layout.h"
#include "window/zone_notice.h"

namespace qxgpx {
namespace {

constexpr auto kEventInterval = std::chrono::milliseconds(30);
constexpr std::int32_t kPointsPerClockReading = 32;

constexpr const char* kPointSuffix = " 航點";
constexpr const char* kTrackPrefix = "正在產生航段:";
constexpr const char* kOneAtATime = "一次轉換一個檔案：已開啟";

}  // namespace

WindowRules::WindowRules(WindowView& view, WindowServices services)
    : view_(view),
      services_(services),
      fileChoice_(view, services.fileChooser, services.question, [this] { pathChanged(); }),
      self_(std::make_shared<WindowRules*>(this)),
      texts_{defaults::kFilterEnabled, std::string(defaults::kMaxSpeed),
             std::string(defaults::kMinSpeed), std::string(defaults::kStepMinutes),
             std::string(defaults::kZone)},
      settings_(std::get<RunSettings>(readRunSettings(texts_))) {}

WindowRules::~WindowRules() = default;

void WindowRules::start() { applyConvertRule(); }

void WindowRules::pathChanged() { applyConvertRule(); }

void WindowRules::stepChanged(const std::string& text) {
    // The check replaces a step it does not keep; the box reports the new text again, which
    // passes, or does not, and the text kept here is the same either way.
    if (stepTextKept(text)) {
        texts_.stepMinutes = text;
    } else {
        const std::string replacement(defaults::kStepMinutes);
        view_.setStepText(replacement);
        texts_.stepMinutes = replacement;
    }
    settingChanged(SettingField::StepMinutes);
}

void WindowRules::minChanged(const std::string& text) {
    texts_.minSpeed = text;
    settingChanged(SettingField::MinSpeed);
}

void WindowRules::maxChanged(const std::string& text) {
    texts_.maxSpeed = text;
    settingChanged(SettingField::MaxSpeed);
}

void WindowRules::zoneChanged(const std::string& text) {
    texts_.zone = text;
    settingChanged(SettingField::Zone);
}

void WindowRules::filterChanged(bool checked) {
    texts_.filterEnabled = checked;
    settingChanged(SettingField::Filter);
}

void WindowRules::settingChanged(SettingField field) {
    rereadSetting(settings_, texts_, field);
    settingsChanged_ = true;
}

const RunSettings* WindowRules::changed() {
    if (!settingsChanged_) return nullptr;
    settingsChanged_ = false;
    return &settings_;
}

void WindowRules::openFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (!path.empty()) files.push_back(path);
    }
    if (running_ || files.empty()) return;
    const std::string& first = files.front();
    if (const auto failure = sourceFailure(pathFromUtf8(first), first)) {
        tellAboutFiles(failureText(*failure));
        return;
    }
    showStatus({});
    fileChoice_.openSource(first);
    if (files.size() > 1) {
        tellAboutFiles(kOneAtATime + cornerQuoted(utf8Text(pathFromUtf8(first).filename())) +
                       "，其餘 " + std::to_string(files.size() - 1) + " 個未開啟");
    }
}

void WindowRules::filesDropped(const std::vector<std::string>& paths, bool onTarget) {
    if (running_ || paths.empty()) return;
    if (!onTarget) {
        openFiles(paths);
        return;
    }
    std::error_code error;
    const std::string& first = paths.front();
    if (first.empty() || std::filesystem::is_directory(pathFromUtf8(first), error)) return;
    fileChoice_.setTarget(first);
}

void WindowRules::convert() {
    if (running_) return;
    const auto read = readRunSettings(texts_);
    if (const auto* failure = std::get_if<RunFailure>(&read)) {
        // Told as a run that could not start.
        runStarted();
        runFailed(failureText(*failure));
        return;
    }
    settings_ = std::get<RunSettings>(read);
    settingsChanged_ = false;
    ConversionRun run(pathFromUtf8(view_.sourceText()), pathFromUtf8(view_.targetText()), settings_,
                      this, *this);
    zoneNotice_.reset();
    run.listenWith(&zoneNotice_);
    running_ = true;
    run_ = &run;
    lastEvents_.reset();
    pointsSinceClockReading_ = 0;
    pointCount_ = 0;
    trackShown_ = true;
    const RunOutcome outcome = run.run();
    run_ = nullptr;
    if (outcome == RunOutcome::Stopped) endRun();
}

void WindowRules::openLink(int index) {
    if (index < 0 || index > 2) return;
    const std::string address(control("labURL_" + std::to_string(index)).text);
    const std::string failure = "無法開啟網址「" + address + "」";
    const std::weak_ptr<WindowRules*> rules = self_;
    const bool handedOver =
        services_.opener.open(address, [rules, failure](const std::string& reason) {
            if (const auto alive = rules.lock()) (*alive)->showStatus(failure + "：" + reason);
        });
    if (!handedOver) showStatus(failure);
}

void WindowRules::closing() {
    // A stopped run handles no more events.
    if (run_ != nullptr) run_->stop();
    run_ = nullptr;
}

void WindowRules::runStarted() {
    view_.setConvertEnabled(false);
    statusCentred_ = true;
    showStatus({});
    view_.showPoints({});
}

void WindowRules::trackStarted(const std::string& name) {
    trackName_ = name;
    trackShown_ = false;
    pointCount_ = 0;
}

void WindowRules::pointWritten(std::int32_t count) {
    // The clock is read every few points of the run, whatever the tracks: painting the count
    // and handling events for every point cost 225 ns a point, 1.75x the command line's time.
    pointCount_ = count;
    if (lastEvents_ && ++pointsSinceClockReading_ < kPointsPerClockReading) return;
    pointsSinceClockReading_ = 0;
    handleEventsWhenDue();
}

void WindowRules::sourceRead(std::uint64_t bytesRead, std::uint64_t total) {
    // Keeps the window answering through stretches of lines that write no point.
    (void)bytesRead;
    (void)total;
    handleEventsWhenDue();
}

void WindowRules::handleEventsWhenDue() {
    if (run_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    if (lastEvents_ && now - *lastEvents_ < kEventInterval) return;
    // The labels change only here, the only moments they can be painted.
    if (!trackShown_) {
        showStatus(kTrackPrefix + trackName_);
        trackShown_ = true;
    }
    view_.showPoints(pointCount_ > 0 ? std::to_string(pointCount_) + kPointSuffix : std::string());
    // Timed from the start, so that a long handling (a dialog, a slow paint) is not
    // followed by 30 ms of a dead window.
    lastEvents_ = now;
    view_.handlePendingEvents();
}

void WindowRules::runEnding() {
    // The flush may hold the window for a long while, whatever the clock says; a run that is
    // stopped already handles no more events.
    if (run_ != nullptr) view_.handlePendingEvents();
}

void WindowRules::runFinished() {
    statusCentred_ = true;
    showStatus(finishedStatus(zoneNotice_.warning()));
    view_.showPoints({});
    endRun();
}

void WindowRules::runFailed(const std::string& reason) {
    showStatus(reason);
    view_.showPoints({});
    endRun();
}

void WindowRules::applyConvertRule() {
    view_.setConvertEnabled(!running_ && !view_.sourceText().empty() &&
                            !view_.targetText().empty());
}

void WindowRules::tellAboutFiles(const std::string& text) {
    statusCentred_ = true;
    showStatus(text);
}

void WindowRules::showStatus(const std::string& text) { view_.showStatus(text, statusCentred_); }

void WindowRules::endRun() {
    running_ = false;
    applyConvertRule();
}

}  // namespace qxgpx
