#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/terms/progress_sink.h"
#include "core/terms/run_settings.h"
#include "window/file_choice.h"
#include "window/window_services.h"
#include "window/window_view.h"
#include "window/zone_notice.h"

namespace qxgpx {

class ConversionRun;

// What the window decides, whatever draws it: the Convert rule, the step check, the settings
// and their changes during a run, the file choice, the status and point texts, and the run
// itself, on the window's thread. A window reports its controls' changes here and shows what it is
// told through its WindowView; pending events are handled while the run reports a point or a
// read, about every 30 ms, and once more when the file is written out, before it is put in
// place.
class WindowRules final : public LiveSettings, public ProgressSink {
  public:
    WindowRules(WindowView& view, WindowServices services);
    ~WindowRules() override;

    // Applies the Convert rule to the window as it opens.
    void start();

    // Changes of the controls, as the user or the window made them.
    void pathChanged();
    void stepChanged(const std::string& text);
    void minChanged(const std::string& text);
    void maxChanged(const std::string& text);
    void zoneChanged(const std::string& text);
    void filterChanged(bool checked);

    void browse(int index) { fileChoice_.browse(index); }
    // Takes files handed to the window, by its command line or a drop away from the target
    // box. The first is the source, with the target proposed beside it
    // (FileChoice::openSource); one that a run could not open is told in the status, as a
    // run's failure, and the boxes stay as they were. The window converts one file at a time:
    // the status says so when there were more. Ignored during a run.
    void openFiles(const std::vector<std::string>& paths);
    // Takes files dropped on the window: on the target box the first file, not a folder, is
    // the target, asked about when it exists; anywhere else as openFiles. Ignored during a
    // run.
    void filesDropped(const std::vector<std::string>& paths, bool onTarget);
    // Converts the two paths as they stand; does nothing during a run.
    void convert();
    // Opens the address of labURL(index), 0 to 2; a failure shows in the status.
    void openLink(int index);
    // Stops a run that is going, as Exit and closing the window do: the target is left as it
    // was and the temporary file removed. The run's convert() returns soon after.
    void closing();

    bool isRunning() const { return running_; }
    const FileChoiceState& dialogState() const { return fileChoice_.dialogState(); }

    // The settings' controls as they stand.
    const SettingTexts& settingTexts() const { return texts_; }
    // The settings as the run takes them, when a control changed since the last call: each
    // change reads its text again, and one that cannot be read keeps the value it had.
    const RunSettings* changed() override;

    void runStarted() override;
    void trackStarted(const std::string& name) override;
    void pointWritten(std::int32_t count) override;
    void runFinished() override;
    void runFailed(const std::string& reason) override;
    // Handles the events that came while the file was flushed to disk, before it takes the
    // target's place: an Exit or a close pressed meanwhile stops the run and keeps the target.
    void runEnding() override;
    void sourceRead(std::uint64_t bytesRead, std::uint64_t total) override;

  private:
    using Clock = std::chrono::steady_clock;

    WindowView& view_;
    WindowServices services_;
    FileChoice fileChoice_;
    // Lets a browser's late failure report find out whether the rules are still there.
    std::shared_ptr<WindowRules*> self_;

    SettingTexts texts_;
    // Read at the start of a run, and each changed text into it since.
    RunSettings settings_;
    bool settingsChanged_ = false;
    // Whether the zone chosen is the one in force where the tracks were, told after the run.
    ZoneNotice zoneNotice_{texts_.zone};

    bool running_ = false;
    bool statusCentred_ = false;
    ConversionRun* run_ = nullptr;
    // Set at the run's first handling of events; track starts leave it alone.
    std::optional<Clock::time_point> lastEvents_;
    std::int32_t pointsSinceClockReading_ = 0;
    std::int32_t pointCount_ = 0;
    std::string trackName_;
    bool trackShown_ = true;

    void settingChanged(SettingField field);
    void applyConvertRule();
    void showStatus(const std::string& text);
    // Shows a failure or a note about files handed in, where a run's failure shows.
    void tellAboutFiles(const std::string& text);
    // Shows the current track and count and handles pending events, when 30 ms have passed
    // since it last did.
    void handleEventsWhenDue();
    void endRun();
};

}  // namespace qxgpx
