#include "cli/converter.h"

#include <filesystem>
#include <set>

#include "cli/fixed_settings.h"
#include "cli/run_plan.h"
#include "cli/terminal_progress.h"
#include "core/conversion_run.h"
#include "core/output_file.h"
#include "core/run_failure.h"

namespace qxgpx::cli {
namespace fs = std::filesystem;

namespace {

bool interrupted(const Console& console) {
    return console.interrupted != nullptr && *console.interrupted != 0;
}

// Identifies a target however it is spelled, so that two sources cannot write one file.
fs::path identity(const fs::path& target) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(target, error);
    return error ? fs::absolute(target, error).lexically_normal() : path;
}

// Returns why `run` must not start, or an empty text. A target that is the source itself or
// a folder is left to the run, which refuses it with its own reason.
std::string refusal(const PlannedRun& run, bool force, const std::set<fs::path>& written) {
    if (run.paths.targetIsStandardOutput) return {};
    if (written.count(identity(run.paths.target)) != 0) {
        return "目的檔" + cornerQuoted(run.targetName) + "已由這次的另一個來源檔寫出，不再覆寫";
    }
    // Only a regular file, reached through any links, is overwritten: a device or FIFO is
    // written in place and a link to no file makes that file.
    std::error_code error;
    if (force || !fs::is_regular_file(fs::status(run.paths.target, error))) return {};
    if (!run.paths.sourceIsStandardInput && isSameFile(run.paths.source, run.paths.target)) {
        return {};
    }
    return failureText({FailureKind::TargetExists, run.targetName});
}

}  // namespace

int convertAll(const CommandLine& line, const Console& console) {
    const bool live = console.errIsTerminal && !line.quiet;
    const std::vector<PlannedRun> runs = planRuns(line);
    const int count = static_cast<int>(runs.size());
    FixedSettings settings(line);
    std::set<fs::path> written;
    int failed = 0;

    for (int i = 0; i < count; ++i) {
        if (interrupted(console)) return kInterrupted;
        const PlannedRun& planned = runs[i];
        if (const std::string reason = refusal(planned, line.force, written); !reason.empty()) {
            reportError(console.err, reason);
            ++failed;
            continue;
        }
        TerminalProgress progress(console.err, live, i + 1, count);
        ConversionRun run(planned.paths, settings, progress);
        progress.stopOnInterruption(run, console.interrupted);
        switch (run.run()) {
            case RunOutcome::Finished:
                if (!planned.paths.targetIsStandardOutput) {
                    written.insert(identity(planned.paths.target));
                }
                if (live)
                    console.err << formatSummary(planned.sourceName, planned.targetName,
                                                 run.totals());
                break;
            case RunOutcome::Failed:
                ++failed;
                break;
            case RunOutcome::Stopped:
                progress.clearLine();
                reportError(console.err,
                            "轉換" + cornerQuoted(planned.sourceName) + "時被中斷" +
                                (planned.paths.targetIsStandardOutput
                                     ? std::string()
                                     : "，目的檔" + cornerQuoted(planned.targetName) + "未變更"));
                return kInterrupted;
        }
    }
    if (live && count > 1) {
        console.err << "共 " << count << " 個檔案：" << count - failed << " 個完成，" << failed
                    << " 個失敗\n";
    }
    return failed == 0 ? kAllConverted : kSomeFailed;
}

int runConverter(const std::vector<std::string>& arguments, const Console& console) {
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (const auto* information = std::get_if<InformationRequest>(&parsed)) {
        console.out << information->text << std::flush;
        return kAllConverted;
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << error->message << std::flush;
        return kUsageError;
    }
    return convertAll(std::get<CommandLine>(parsed), console);
}

}  // namespace qxgpx::cli
