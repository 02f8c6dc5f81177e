#include "cli/run_plan.h"

#include "core/output_file.h"
#include "core/path_text.h"
#include "core/run_failure.h"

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

namespace {

// Where a path leads, links followed as far as they lead, for one that may not exist yet.
std::filesystem::path whereItLeads(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path led = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : led;
}

// Tells whether writing `output` would write `source`. Standard output is seen as the file
// it is, where the system names it so (/dev/stdout).
bool writesOver(bool isStandardOutput, const std::filesystem::path& output,
                const std::filesystem::path& source) {
    const std::filesystem::path written = isStandardOutput ? "/dev/stdout" : output;
    return isSameFile(written, source) ||
           (!isStandardOutput && whereItLeads(written) == whereItLeads(source));
}

}  // namespace

std::string sourceClash(const std::vector<PlannedRun>& runs) {
    for (const PlannedRun& writer : runs) {
        for (const PlannedRun& reader : runs) {
            // A file's own source is refused by its run alone, the others going on.
            if (&reader == &writer || reader.paths.sourceIsStandardInput) continue;
            const std::filesystem::path& source = reader.paths.source;
            const std::string tail = "就是來源檔" + cornerQuoted(reader.sourceName) +
                                     "，來源檔不會被覆寫；沒有轉換任何檔案";
            if (writesOver(writer.paths.targetIsStandardOutput, writer.paths.target, source)) {
                return "目的檔" + cornerQuoted(writer.targetName) + tail;
            }
            if (writer.reported &&
                writesOver(writer.reportIsStandardOutput, writer.report, source)) {
                return "報告檔" + cornerQuoted(writer.reportName) + tail;
            }
        }
    }
    return {};
}

}  // namespace qxgpx::cli
