#include "cli/run_plan.h"

#include "core/path_text.h"

namespace qxgpx::cli {

std::filesystem::path defaultTarget(const std::filesystem::path& source,
                                    const std::string& directory) {
    std::filesystem::path target = source;
    target.replace_extension(".gpx");
    if (!directory.empty()) target = pathFromUtf8(directory) / target.filename();
    return target;
}

std::filesystem::path reportBeside(const std::filesystem::path& target) {
    std::filesystem::path report = target;
    report.replace_extension(".report.csv");
    return report;
}

std::vector<PlannedRun> planRuns(const CommandLine& line) {
    std::vector<PlannedRun> runs;
    for (const std::string& source : line.sources) {
        PlannedRun run;
        run.paths.source = pathFromUtf8(source);
        run.paths.sourceIsStandardInput = source == "-";
        run.paths.replaceExisting = line.force;
        if (!line.output.empty()) {
            run.paths.target = pathFromUtf8(line.output);
            run.paths.targetIsStandardOutput = line.output == "-";
        } else if (run.paths.sourceIsStandardInput) {
            run.paths.targetIsStandardOutput = true;
        } else {
            run.paths.target = defaultTarget(run.paths.source, line.directory);
        }
        run.sourceName = run.paths.sourceIsStandardInput ? kStandardInputName : source;
        run.targetName =
            run.paths.targetIsStandardOutput ? kStandardOutputName : utf8Text(run.paths.target);
        if (!line.report.empty()) {
            run.reported = true;
            run.reportIsStandardOutput = line.report == "-";
            run.report = pathFromUtf8(line.report);
        } else if (line.reports && !run.paths.targetIsStandardOutput) {
            run.reported = true;
            run.report = reportBeside(run.paths.target);
        }
        if (run.reported) {
            run.reportName =
                run.reportIsStandardOutput ? kStandardOutputName : utf8Text(run.report);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace qxgpx::cli
