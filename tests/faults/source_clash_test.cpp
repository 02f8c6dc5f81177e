// A run's sources are never its outputs: a target or a report that is the source of another
// file of the same command, however it is spelled, is a usage error that writes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kLog = workedExampleLog();

struct ClashCase {
    const char* name;
    // Prepares the folder beyond a.csv and b.csv, two logs; returns the arguments.
    std::function<std::vector<std::string>(const TemporaryFolder&)> prepare;
    std::string reason;
    std::string inputFrom = {};  // relative to the folder
};

void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.name; }

class SourceClashTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(SourceClashTest, IsAUsageErrorThatWritesNothing) {
    const ClashCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "a.csv", kLog);
    writeFile(folder / "b.csv", kLog + kLog);
    const std::vector<std::string> arguments = c.prepare(folder);
    const auto before = snapshot(folder.path());

    ProgramStart start{.arguments = arguments, .folder = folder.path()};
    if (!c.inputFrom.empty()) start.inputFrom = folder / c.inputFrom;
    const ProgramResult finish = runConvert(start);

    EXPECT_EQ(finish.exitStatus, 2) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：" + c.reason + "，來源檔不會被覆寫；沒有轉換任何檔案\n");
    EXPECT_EQ(snapshot(folder.path()), before) << "every source and file as it was";
}

// Every case at one job and at four, since side by side the runs would start at once.
std::vector<std::string> withJobs(std::vector<std::string> arguments, const char* jobs) {
    arguments.insert(arguments.begin(), {"-j", jobs});
    return arguments;
}

ClashCase atFourJobs(ClashCase c, const char* name) {
    c.name = name;
    auto prepare = c.prepare;
    c.prepare = [prepare](const TemporaryFolder& f) { return withJobs(prepare(f), "4"); };
    return c;
}

// The report of a.csv beside its target is a.report.csv, the second source.
const ClashCase kReportIsAnotherSource{
    .name = "ReportIsAnotherSource",
    .prepare =
        [](const TemporaryFolder& f) {
            writeFile(f / "a.report.csv", kLog);
            return std::vector<std::string>{"-f", "--reports", "a.csv", "a.report.csv"};
        },
    .reason = "報告檔「a.report.csv」就是來源檔「a.report.csv」"};

// The target of x.csv is x.gpx, the second source.
const ClashCase kTargetIsAnotherSource{
    .name = "TargetIsAnotherSource",
    .prepare =
        [](const TemporaryFolder& f) {
            writeFile(f / "x.csv", kLog);
            writeFile(f / "x.gpx", kLog);
            return std::vector<std::string>{"-f", "x.csv", "x.gpx"};
        },
    .reason = "目的檔「x.gpx」就是來源檔「x.gpx」"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceClashTest,
    ::testing::Values(
        kReportIsAnotherSource, atFourJobs(kReportIsAnotherSource, "ReportIsAnotherSourceFourJobs"),
        kTargetIsAnotherSource, atFourJobs(kTargetIsAnotherSource, "TargetIsAnotherSourceFourJobs"),
        // Without -f as well: the clash is told before the target's being there is.
        ClashCase{.name = "TargetIsAnotherSourceWithoutForce",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "a.gpx", kLog);
                          return std::vector<std::string>{"a.csv", "a.gpx"};
                      },
                  .reason = "目的檔「a.gpx」就是來源檔「a.gpx」"},
        // The later source is the target of the earlier one.
        ClashCase{.name = "EarlierSourceIsTheTargetOfALaterOne",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "a.gpx", kLog);
                          return std::vector<std::string>{"-f", "a.gpx", "a.csv"};
                      },
                  .reason = "目的檔「a.gpx」就是來源檔「a.gpx」"},
        ClashCase{.name = "TargetIsAHardLinkToAnotherSource",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_hard_link(f / "b.csv", f / "a.gpx");
                          return std::vector<std::string>{"-f", "a.csv", "b.csv"};
                      },
                  .reason = "目的檔「a.gpx」就是來源檔「b.csv」"},
        ClashCase{.name = "TargetIsALinkToAnotherSource",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_symlink("b.csv", f / "a.gpx");
                          return std::vector<std::string>{"-f", "a.csv", "b.csv"};
                      },
                  .reason = "目的檔「a.gpx」就是來源檔「b.csv」"},
        ClashCase{.name = "TargetInAFolderReachedThroughALink",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "a.gpx", kLog);
                          fs::create_directory(f / "out");
                          fs::create_directory_symlink(f.path(), f / "out/up");
                          return std::vector<std::string>{"-f", "-d", "out/up", "a.csv", "a.gpx"};
                      },
                  .reason = "目的檔「out/up/a.gpx」就是來源檔「a.gpx」"},
        // A source named by the program's own descriptor: standard input opened on b.csv.
        ClashCase{.name = "ReportIsAnotherSourceThroughADescriptor",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "a.report.csv", kLog);
                          return std::vector<std::string>{"-f", "--reports", "-d",
                                                          ".",  "a.csv",     "/proc/self/fd/0"};
                      },
                  .reason = "報告檔「./a.report.csv」就是來源檔「/proc/self/fd/0」",
                  .inputFrom = "a.report.csv"},
        ClashCase{
            .name = "TargetIsAnotherSourceThroughADescriptor",
            .prepare =
                [](const TemporaryFolder& f) {
                    writeFile(f / "a.gpx", kLog);
                    return std::vector<std::string>{"-f", "-d", ".", "a.csv", "/proc/self/fd/0"};
                },
            .reason = "目的檔「./a.gpx」就是來源檔「/proc/self/fd/0」",
            .inputFrom = "a.gpx"}),
    [](const auto& info) { return std::string(info.param.name); });

// The control: a file's own target, with the other files fine, stays a failure of that file
// alone, refused by its run, while the others are converted.
TEST(SourceClashControl, AFilesOwnSourceAsItsTargetFailsThatFileAlone) {
    TemporaryFolder folder;
    writeFile(folder / "a.csv", kLog);
    writeFile(folder / "same.gpx", kLog);
    const ProgramResult finish =
        runConvert({.arguments = {"-f", "a.csv", "same.gpx"}, .folder = folder.path()});
    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_NE(finish.err.find("來源檔與目的檔是同一個檔案「same.gpx」"), std::string::npos)
        << finish.err;
    EXPECT_TRUE(isValidGpxFile(folder / "a.gpx"));
    EXPECT_EQ(readFile(folder / "same.gpx"), kLog);
}

}  // namespace
}  // namespace qxgpx::testing
