#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "core/run/conversion_run.h"

namespace qxgpx::cli {

// One source to convert, with the names its messages use.
struct PlannedRun {
    RunPaths paths;
    std::string sourceName;  // the path as given, or 標準輸入
    std::string targetName;  // the path written to, or 標準輸出
    // Where the target leads as the runs are planned (see PathLeads), which tells two
    // spellings of one target apart; empty for standard output.
    std::filesystem::path targetLeadsTo;
    // Where the run's report goes, with --report or --reports.
    bool reported = false;
    bool reportIsStandardOutput = false;
    std::filesystem::path report;
    std::string reportName;  // the path written to, or 標準輸出
};

// Where paths lead, their links followed as far as they lead, for paths that may not exist
// yet: made absolute and free of links, "." and "..". Each folder is looked up once however
// many of its names are asked for, each name by one look at it; a name that is a link, or a
// folder that cannot be looked up, is followed whole.
class PathLeads {
  public:
    std::filesystem::path of(const std::filesystem::path& path);
    // The same, telling in `followedWhole` whether the name was followed whole (a link, or
    // what could not be looked up): where it was not, a file later put at that name leads to
    // the same place, which is then known without another look.
    std::filesystem::path of(const std::filesystem::path& path, bool& followedWhole);

  private:
    std::map<std::filesystem::path, std::filesystem::path> folders_;  // as spelled, where led
};

// Where `path` leads, followed whole: what PathLeads::of() gives.
std::filesystem::path whereItLeads(const std::filesystem::path& path);

// Returns the report beside a target: "log.gpx" -> "log.report.csv".
std::filesystem::path reportBeside(const std::filesystem::path& target);

// Returns the target of a source converted without -o: beside it, or in `directory` when
// that is not empty, with the last extension replaced by `extension`.
std::filesystem::path defaultTarget(const std::filesystem::path& source,
                                    const std::string& directory,
                                    std::string_view extension = ".gpx");

// Pairs every source of the command line with its target, in the order given. Standard
// input goes to standard output unless -o names a file.
std::vector<PlannedRun> planRuns(const CommandLine& line);

// Returns why the runs must not start at all: a target or a report that is the source of
// another of them, however it is spelled (links, hard links, /dev/stdout, /proc/self/fd/N, a file
// an earlier run would write); or an empty text.
std::string sourceClash(const std::vector<PlannedRun>& runs);

}  // namespace qxgpx::cli
