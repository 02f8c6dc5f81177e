#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/run_plan.h"
#include "core/files/output_file.h"
#include "core/report/run_report.h"
#include "core/run/conversion_run.h"

namespace qxgpx::cli {

// What a run tells about its lines and tracks: the report of --report and --reports,
// written as the run goes and put in place together with the GPX, or, without one, only the
// figures the summary shows.
class RunWitness : public RunCompanion {
  public:
    // `standardOutput` takes a report meant for it; `standardOutputFile`, when not null, is
    // the C file behind it, written through directly so that every failed write is told
    // with the system's reason.
    RunWitness(const PlannedRun& run, bool force, std::ostream& standardOutput,
               std::FILE* standardOutputFile = nullptr);

    // Opens the report; returns why it cannot be written, or an empty text.
    std::string open();
    RunListener& listener() { return *report_; }
    const TripFigures& figures() const { return report_->figures(); }
    // Tells the report the zone the run reads its times in (RunReport::tellZone).
    void tellZone(std::string_view text, bool named) { report_->tellZone(text, named); }
    // Tells the report which cleaning the run does (RunReport::tellCleaning).
    void tellCleaning(const RunSettings& settings) { report_->tellCleaning(settings); }

    // Writes the totals and the rest of the report out, to standard output or into its
    // temporary file (see RunCompanion).
    std::string finish(const RunTotals& totals) override;
    OutputFile* file() override { return file_ ? &*file_ : nullptr; }
    std::string placingFailure(CommitResult result) const override;

  private:
    const PlannedRun& run_;
    bool force_;
    std::ostream& standardOutput_;
    std::FILE* standardOutputFile_;
    std::optional<OutputFile> file_;
    std::unique_ptr<FileStreamBuffer> standardBuffer_;
    std::unique_ptr<std::ostream> standardStream_;
    std::unique_ptr<RunReport> report_;

    // Why writing the report to standard output failed, or an empty text.
    std::string finishStandardOutput();
};

}  // namespace qxgpx::cli
