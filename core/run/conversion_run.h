#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/drive/conversion_driver.h"
#include "core/terms/progress_sink.h"
#include "core/terms/run_paths.h"
#include "core/terms/run_settings.h"

namespace qxgpx {

class RunEndpoints;
class OutputFile;
enum class CommitResult;

// A second file of a run, such as its report, put in place together with the target: both
// are written out before either is renamed, and a failure of either leaves both as they were.
class RunCompanion {
  public:
    virtual ~RunCompanion() = default;
    // Writes out the rest, once the target is written out and the run's totals are known;
    // returns why that failed, or an empty text.
    virtual std::string finish(const RunTotals& totals) = 0;
    // The finished file to put in place with the target, or null when there is none (a
    // companion written to standard output, or none at all).
    virtual OutputFile* file() = 0;
    // Returns why putting the file in place came to `result`.
    virtual std::string placingFailure(CommitResult result) const = 0;
};

enum class RunOutcome { Finished, Failed, Stopped };

// Turns one source log into one GPX file: opens the two ends, pumps the source through the
// driver that makeConversionDriver returns and commits the target. The GPX is written to a
// temporary file beside the target and renamed over it only when the run has finished, so that a
// failed or stopped run leaves an existing target as it was.
class ConversionRun {
  public:
    // Converts with `settings`, read by readRunSettings; `live`, when not null, tells of their
    // changes during the run (see makeConversionDriver).
    ConversionRun(RunPaths paths, const RunSettings& settings, LiveSettings* live,
                  ProgressSink& progress);
    ConversionRun(std::filesystem::path source, std::filesystem::path target,
                  const RunSettings& settings, LiveSettings* live, ProgressSink& progress);

    // Reads and writes out rows on `threads` threads besides the caller's (see
    // makeConversionDriver), for settings that never change during the run (no `live`).
    void useThreads(int threads) { threads_ = threads; }
    // Tells `listener` of the lines passed over and the tracks and points written (see
    // ConversionDriver::setListener).
    void listenWith(RunListener* listener) { listener_ = listener; }
    // Finishes `companion` once the target is written out and puts the two in place together.
    void commitWith(RunCompanion* companion) { companion_ = companion; }

    RunOutcome run();
    // Ends the run at the next row; meant to be called from inside a notification.
    void stop();

    const RunTotals& totals() const { return totals_; }

  private:
    RunPaths paths_;
    RunSettings settings_;
    LiveSettings* live_;
    ProgressSink& progress_;
    ConversionDriver* driver_ = nullptr;  // while the source is pumped
    bool stopRequested_ = false;
    int threads_ = 1;
    RunListener* listener_ = nullptr;
    RunCompanion* companion_ = nullptr;
    RunTotals totals_;

    RunOutcome fail(const RunFailure& failure);
    RunOutcome fail(const std::string& reason);
    // Puts the target and the companion's file in place, both or neither; returns why that
    // failed, or an empty text.
    std::string placeFiles(RunEndpoints& ends);
    // Reads the whole source into the driver; returns a failure to read or write, if any.
    std::optional<RunFailure> pump(RunEndpoints& ends, ConversionDriver& driver);
    // Does the same for a regular file that the driver reads in parts itself.
    std::optional<RunFailure> pumpParts(RunEndpoints& ends, ConversionDriver& driver);
};

}  // namespace qxgpx
