#include "cli/run_plan.h"

#include <map>
#include <optional>

#include "core/base/path_text.h"
#include "core/files/output_file.h"
#include "core/terms/run_failure.h"
#include "core/terms/track_format.h"

namespace qxgpx::cli {

std::filesystem::path defaultTarget(const std::filesystem::path& source,
                                    const std::string& directory, std::string_view extension) {
    std::filesystem::path target = source;
    target.replace_extension(pathFromUtf8(extension));
    if (!directory.empty()) target = pathFromUtf8(directory) / target.filename();
    return target;
}

std::filesystem::path reportBeside(const std::filesystem::path& target) {
    std::filesystem::path report = target;
    report.replace_extension(".report.csv");
    return report;
}

std::filesystem::path whereItLeads(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path led = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::absolute(path, error).lexically_normal() : led;
}

std::filesystem::path PathLeads::of(const std::filesystem::path& path) {
    bool followedWhole = false;
    return of(path, followedWhole);
}

std::filesystem::path PathLeads::of(const std::filesystem::path& path, bool& followedWhole) {
    namespace fs = std::filesystem;
    followedWhole = true;
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return whereItLeads(path);
    // Only the last name can be a link the folder's lookup does not follow.
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_symlink(status) || (error && status.type() != fs::file_type::not_found)) {
        return whereItLeads(path);
    }
    followedWhole = false;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    auto found = folders_.find(folder);
    if (found == folders_.end()) {
        fs::path led = fs::weakly_canonical(folder, error);
        // Empty: the folder is followed whole with each name, as it would be alone.
        if (error) led.clear();
        found = folders_.emplace(folder, std::move(led)).first;
    }
    if (found->second.empty()) {
        followedWhole = true;
        return whereItLeads(path);
    }
    return found->second / name;
}

std::vector<PlannedRun> planRuns(const CommandLine& line) {
    std::vector<PlannedRun> runs;
    PathLeads leads;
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
            run.paths.target = defaultTarget(run.paths.source, line.directory,
                                             trackFormatExtension(line.settings.format));
        }
        if (!run.paths.targetIsStandardOutput) run.targetLeadsTo = leads.of(run.paths.target);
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
namespace fs = std::filesystem;

// The sources of a run, by the file each names and by where its path leads, each with the
// runs that read it: every output is looked at once, however many sources there are.
class SourceIndex {
  public:
    explicit SourceIndex(const std::vector<PlannedRun>& runs) {
        PathLeads leads;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (runs[i].paths.sourceIsStandardInput) continue;
            // Only a regular file is harmed by a write: a terminal or a pipe may well be read
            // and written by one command.
            const auto identity = regularFileIdentityOf(runs[i].paths.source);
            if (identity) byIdentity_[*identity].push_back(i);
            byPath_[leads.of(runs[i].paths.source)].push_back(i);
        }
    }

    // Returns a run other than `writer` whose source writing `output` would write, if any.
    // Standard output is the file it is, where the system names it so (/dev/stdout).
    std::optional<std::size_t> readerOf(bool isStandardOutput, const fs::path& output,
                                        const fs::path& ledTo, std::size_t writer) const {
        const fs::path written = isStandardOutput ? fs::path("/dev/stdout") : output;
        if (const auto identity = identityOf(written)) {
            if (auto reader = other(byIdentity_, *identity, writer)) return reader;
        }
        if (isStandardOutput) return std::nullopt;
        return other(byPath_, ledTo, writer);
    }

  private:
    std::map<FileIdentity, std::vector<std::size_t>> byIdentity_;
    std::map<fs::path, std::vector<std::size_t>> byPath_;

    template <typename Key>
    static std::optional<std::size_t> other(const std::map<Key, std::vector<std::size_t>>& index,
                                            const Key& key, std::size_t writer) {
        const auto found = index.find(key);
        if (found == index.end()) return std::nullopt;
        for (const std::size_t reader : found->second) {
            // A file's own source is refused by its run alone, the others going on.
            if (reader != writer) return reader;
        }
        return std::nullopt;
    }
};

}  // namespace

std::string sourceClash(const std::vector<PlannedRun>& runs) {
    const SourceIndex sources(runs);
    PathLeads reports;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PlannedRun& writer = runs[i];
        const auto tail = [&](std::size_t reader) {
            return "就是來源檔" + cornerQuoted(runs[reader].sourceName) +
                   "，來源檔不會被覆寫；沒有轉換任何檔案";
        };
        if (const auto reader = sources.readerOf(writer.paths.targetIsStandardOutput,
                                                 writer.paths.target, writer.targetLeadsTo, i)) {
            return "目的檔" + cornerQuoted(writer.targetName) + tail(*reader);
        }
        if (!writer.reported) continue;
        const fs::path reportLeadsTo =
            writer.reportIsStandardOutput ? fs::path() : reports.of(writer.report);
        if (const auto reader =
                sources.readerOf(writer.reportIsStandardOutput, writer.report, reportLeadsTo, i)) {
            return "報告檔" + cornerQuoted(writer.reportName) + tail(*reader);
        }
    }
    return {};
}

}  // namespace qxgpx::cli
