#include "cli/run_plan.h"

namespace qxgpx::cli {

std::filesystem::path defaultTarget(const std::filesystem::path& source,
                                    const std::string& directory) {
    std::filesystem::path target = source;
    target.replace_extension(".gpx");
    if (!directory.empty()) target = std::filesystem::path(directory) / target.filename();
    return target;
}

std::vector<PlannedRun> planRuns(const CommandLine& line) {
    std::vector<PlannedRun> runs;
    for (const std::string& source : line.sources) {
        PlannedRun run;
        run.paths.source = source;
        run.paths.sourceIsStandardInput = source == "-";
        run.paths.replaceExisting = line.force;
        if (!line.output.empty()) {
            run.paths.target = line.output;
            run.paths.targetIsStandardOutput = line.output == "-";
        } else if (run.paths.sourceIsStandardInput) {
            run.paths.targetIsStandardOutput = true;
        } else {
            run.paths.target = defaultTarget(source, line.directory).string();
        }
        run.sourceName = run.paths.sourceIsStandardInput ? "標準輸入" : run.paths.source;
        run.targetName = run.paths.targetIsStandardOutput ? "標準輸出" : run.paths.target;
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace qxgpx::cli
