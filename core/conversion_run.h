#pragma once

#include <cstdint>
#include <string>

#include "conversion_settings.h"
#include "progress_sink.h"

namespace qxgpx {

// Where a run reads and writes. "-" means nothing special here: a front end that wants
// standard input or output says so.
struct RunPaths {
    std::string source;
    std::string target;
    bool sourceIsStandardInput = false;
    bool targetIsStandardOutput = false;
    // False: an existing target is never replaced, even one that appears during the run.
    bool replaceExisting = true;
};

enum class RunOutcome { Finished, Failed, Stopped };

struct RunTotals {
    std::int64_t tracks = 0;
    std::int64_t pointsWritten = 0;
    std::int64_t linesPassedOver = 0;
};

// Turns one source log into one GPX file in a single pass. The GPX is written to a
// temporary file beside the target and renamed over it only when the run has finished,
// so that a failed or stopped run leaves an existing target as it was.
class ConversionRun {
  public:
    ConversionRun(RunPaths paths, ConversionSettings& settings, ProgressSink& progress);
    ConversionRun(std::string source, std::string target, ConversionSettings& settings,
                  ProgressSink& progress);

    RunOutcome run();
    // Ends the run at the next row; meant to be called from inside a notification.
    void stop() { stopRequested_ = true; }

    const RunTotals& totals() const { return totals_; }

  private:
    RunPaths paths_;
    ConversionSettings& settings_;
    ProgressSink& progress_;
    bool stopRequested_ = false;
    RunTotals totals_;
};

}  // namespace qxgpx
