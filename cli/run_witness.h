#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/run_plan.h"
#include "core/output_file.h"
#include "core/run_report.h"

namespace qxgpx::cli {

// What a run tells about its lines and tracks: the report of --report and --reports,
// written as the run goes and put in place once it has finished, or, without one, only the
// figures the summary shows.
class RunWitness {
  public:
    // `standardOutput` takes a report meant for it.
    RunWitness(const PlannedRun& run, bool force, std::ostream& standardOutput);

    // Opens the report; returns why it cannot be written, or an empty text.
    std::string open();
    RunListener& listener() { return *report_; }
    const TripFigures& figures() const { return report_->figures(); }
    // Writes the totals and puts the report in place of any earlier one; returns why that
    // failed, or an empty text. A report not finished is left out, an earlier one kept.
    std::string finish(const RunTotals& totals);

  private:
    const PlannedRun& run_;
    bool force_;
    std::ostream& standardOutput_;
    std::optional<OutputFile> file_;
    std::unique_ptr<RunReport> report_;
};

}  // namespace qxgpx::cli
