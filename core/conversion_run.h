#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/conversion_engine.h"
#include "core/progress_sink.h"
#include "core/run_settings.h"

namespace qxgpx {

class RunEndpoints;

// Where a run reads and writes, as paths made from UTF-8 (see core/path_text.h); messages
// show them in UTF-8. "-" means nothing special here: a front end that wants standard input
// or output says so.
struct RunPaths {
    std::filesystem::path source;
    std::filesystem::path target;
    bool sourceIsStandardInput = false;
    bool targetIsStandardOutput = false;
    // False: an existing target is never replaced, even one that appears during the run.
    bool replaceExisting = true;
};

enum class RunOutcome { Finished, Failed, Stopped };

// Turns one source log into one GPX file: opens the two ends, pumps the source through a
// ConversionEngine and commits the target. The GPX is written to a temporary file beside the
// target and renamed over it only when the run has finished, so that a failed or stopped run
// leaves an existing target as it was.
class ConversionRun {
  public:
    // Converts with `settings`, read by readRunSettings; `live`, when not null, tells of their
    // changes during the run (see ConversionEngine).
    ConversionRun(RunPaths paths, const RunSettings& settings, LiveSettings* live,
                  ProgressSink& progress);
    ConversionRun(std::filesystem::path source, std::filesystem::path target,
                  const RunSettings& settings, LiveSettings* live, ProgressSink& progress);

    // Reads and writes out rows on `threads` threads besides the caller's (see
    // ConversionEngine), for settings that never change during the run (no `live`).
    void useThreads(int threads) { threads_ = threads; }
    // Tells `listener` of the lines passed over and the tracks and points written (see
    // ConversionEngine::setListener).
    void listenWith(RunListener* listener) { listener_ = listener; }

    RunOutcome run();
    // Ends the run at the next row; meant to be called from inside a notification.
    void stop();

    const RunTotals& totals() const { return totals_; }

  private:
    RunPaths paths_;
    RunSettings settings_;
    LiveSettings* live_;
    ProgressSink& progress_;
    ConversionEngine* engine_ = nullptr;  // while the source is pumped
    bool stopRequested_ = false;
    int threads_ = 1;
    RunListener* listener_ = nullptr;
    RunTotals totals_;

    RunOutcome fail(const RunFailure& failure);
    // Reads the whole source into the engine; returns a failure to read or write, if any.
    std::optional<RunFailure> pump(RunEndpoints& ends, ConversionEngine& engine);
    // Does the same for a regular file that the engine reads in parts itself.
    std::optional<RunFailure> pumpParts(RunEndpoints& ends, ConversionEngine& engine);
};

}  // namespace qxgpx
