// A run's GPX and its report are put in place together: a failure of either, before, during
// or after the other's write, ends with exit status 1, its reason, and both files as they
// were.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kOldReport = "the user's earlier report\n";

// A log whose GPX is small and whose report is large: thousands of lines passed over.
std::string logOfLargeReport() {
    std::string log = workedExampleLog();
    for (int i = 0; i < 3000; ++i) log += "not a row of the log, line " + std::to_string(i) + "\n";
    return log;
}

struct ReportFaultCase {
    const char* name;
    // Prepares the folder beyond log.csv, log.gpx and log.report.csv; returns the arguments.
    std::function<std::vector<std::string>(const TemporaryFolder&)> prepare;
    std::string reason;  // the message, or its start when `reasonIsStart`
    bool reasonIsStart = false;
    std::size_t fileSizeLimit = 0;
    bool outputToClosedPipe = false;
    // A redirect of standard output by the shell, when not empty.
    std::string redirect = {};
    bool unprivileged = false;
    bool asRoot = false;
};

void PrintTo(const ReportFaultCase& c, std::ostream* out) { *out << c.name; }

class ReportFaultTest : public ::testing::TestWithParam<ReportFaultCase> {
  protected:
    TemporaryFolder folder;

    void SetUp() override {
        writeFile(folder / "log.csv", logOfLargeReport());
        writeFile(folder / "log.gpx", kOldTarget);
        writeFile(folder / "log.report.csv", kOldReport);
    }
};

TEST_P(ReportFaultTest, FailsTheRunAndLeavesTheGpxAndTheReportAsTheyWere) {
    const ReportFaultCase& c = GetParam();
    if (c.asRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root, to own a file the run cannot replace";
    if (c.unprivileged) {
        if (const std::string why = whyPermissionsDoNotHold(folder.path()); !why.empty()) {
            GTEST_SKIP() << "file permissions cannot be tested: " << why;
        }
    }
    std::vector<std::string> arguments = c.prepare(folder);
    const auto before = snapshot(folder.path());

    ProgramStart start{.arguments = arguments, .folder = folder.path()};
    if (!c.redirect.empty()) {
        start.arguments = {"-c", "exec \"$0\" \"$@\" " + c.redirect, convertProgram()};
        start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
        start.program = "/bin/sh";
    }
    start.unprivileged = c.unprivileged;
    start.fileSizeLimit = c.fileSizeLimit;
    start.outputToClosedPipe = c.outputToClosedPipe;
    const ProgramResult finish = c.redirect.empty() ? runConvert(start) : runProgram(start);

    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    const std::string message = "qxgpx-convert：" + c.reason;
    if (c.reasonIsStart) {
        EXPECT_EQ(finish.err.rfind(message, 0), 0u) << finish.err;
        EXPECT_EQ(finish.err.find('\n'), finish.err.size() - 1) << "one line:\n" << finish.err;
    } else {
        EXPECT_EQ(finish.err, message + "\n");
    }
    EXPECT_EQ(snapshot(folder.path()), before) << "the GPX and the report as they were";
}

std::vector<std::string> withReport(const char* report) {
    return {"-f", "--report", report, "log.csv"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFaultTest,
    ::testing::Values(
        // The GPX fits below the limit, the report does not.
        ReportFaultCase{.name = "ReportPastTheFileSizeLimit",
                        .prepare =
                            [](const TemporaryFolder&) {
                                return std::vector<std::string>{"-f", "--reports", "log.csv"};
                            },
                        .reason = "寫入報告檔「log.report.csv」時發生錯誤",
                        .reasonIsStart = true,
                        .fileSizeLimit = 32 << 10},
        ReportFaultCase{.name = "ReportOnAFullDevice",
                        .prepare = [](const TemporaryFolder&) { return withReport("/dev/full"); },
                        .reason = "寫入報告檔「/dev/full」時發生錯誤",
                        .reasonIsStart = true},
        ReportFaultCase{.name = "ReportOnStandardOutputIntoAClosedPipe",
                        .prepare = [](const TemporaryFolder&) { return withReport("-"); },
                        .reason = "寫入報告檔「標準輸出」時發生錯誤：讀取端已關閉",
                        .outputToClosedPipe = true},
        ReportFaultCase{.name = "ReportOnStandardOutputOnAFullDevice",
                        .prepare = [](const TemporaryFolder&) { return withReport("-"); },
                        .reason = "寫入報告檔「標準輸出」時發生錯誤：磁碟已滿",
                        .redirect = ">/dev/full"},
        ReportFaultCase{.name = "ReportOnStandardOutputClosed",
                        .prepare = [](const TemporaryFolder&) { return withReport("-"); },
                        .reason = "寫入報告檔「標準輸出」時發生錯誤：",
                        .reasonIsStart = true,
                        .redirect = ">&-"},
        // The report is in place when the GPX's rename is refused: the earlier report is put
        // back. In a folder like /tmp (sticky, writable by all) a user may not rename over
        // another user's file; the report's folder is open to all, unsticky.
        ReportFaultCase{.name = "TargetCannotBeReplacedOnceTheReportIsInPlace",
                        .prepare =
                            [](const TemporaryFolder& f) {
                                fs::create_directory(f / "shared");
                                fs::permissions(f / "shared", fs::perms(01777));
                                writeFile(f / "shared/log.gpx", kOldTarget);
                                fs::create_directory(f / "mine");
                                fs::permissions(f / "mine", fs::perms(0777));
                                writeFile(f / "mine/r.csv", kOldReport);
                                return std::vector<std::string>{"-f",       "log.csv",
                                                                "-o",       "shared/log.gpx",
                                                                "--report", "mine/r.csv"};
                            },
                        .reason = "無法取代目的檔「shared/log.gpx」：沒有權限",
                        .unprivileged = true,
                        .asRoot = true}),
    [](const auto& info) { return std::string(info.param.name); });

struct MidRunCase {
    const char* name;
    std::vector<std::string> arguments;  // from standard input into log.gpx
    // Files in the folder before the run, beyond log.csv.
    std::map<std::string, std::string> before;
    // Done by another program while the run waits for the rest of its input.
    std::function<void(const TemporaryFolder&)> meanwhile;
    std::string reason;
    // Every file in the folder after the run, with what it holds.
    std::map<std::string, std::string> after;
};

void PrintTo(const MidRunCase& c, std::ostream* out) { *out << c.name; }

class ReportMidRunTest : public ::testing::TestWithParam<MidRunCase> {};

TEST_P(ReportMidRunTest, FailsTheRunAndLeavesEveryFileAsTheOtherProgramLeftIt) {
    const MidRunCase& c = GetParam();
    TemporaryFolder folder;
    for (const auto& [name, bytes] : c.before) {
        fs::create_directories((folder / name).parent_path());
        writeFile(folder / name, bytes);
    }
    RunningProgram program(
        convertStart({.arguments = c.arguments, .folder = folder.path(), .input = longLog(40000)}));
    // The GPX's temporary file holds the first part: both files are open.
    ASSERT_TRUE(program.holdsFileIn(folder.path()));
    c.meanwhile(folder);
    program.write(longLog(400));
    const ProgramResult finish = program.wait();

    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：" + c.reason + "\n");
    std::map<std::string, std::string> after;
    for (const std::string& name : filesUnder(folder.path())) after[name] = readFile(folder / name);
    EXPECT_EQ(after, c.after);
}

const std::string kOtherProgramsFile = "another program's file\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportMidRunTest,
    ::testing::Values(
        MidRunCase{.name = "ReportsFolderRemoved",
                   .arguments = {"-f", "-", "-o", "log.gpx", "--report", "sub/r.csv"},
                   .before = {{"log.gpx", kOldTarget}, {"sub/r.csv", kOldReport}},
                   .meanwhile = [](const TemporaryFolder& f) { fs::remove_all(f / "sub"); },
                   .reason = "報告檔「sub/r.csv」所在的資料夾在轉換中被移動或刪除，未寫出報告檔",
                   .after = {{"log.gpx", kOldTarget}}},
        MidRunCase{.name = "ReportCreatedByAnotherProgram",
                   .arguments = {"-", "-o", "log.gpx", "--report", "r.csv"},
                   .before = {},
                   .meanwhile =
                       [](const TemporaryFolder& f) { writeFile(f / "r.csv", kOtherProgramsFile); },
                   .reason = "報告檔「r.csv」已存在，未覆寫（要覆寫請加上 -f）",
                   .after = {{"r.csv", kOtherProgramsFile}}},
        // The report goes in place first: the target taken meanwhile takes it out again.
        MidRunCase{
            .name = "TargetCreatedByAnotherProgram",
            .arguments = {"-", "-o", "log.gpx", "--report", "r.csv"},
            .before = {},
            .meanwhile =
                [](const TemporaryFolder& f) { writeFile(f / "log.gpx", kOtherProgramsFile); },
            .reason = "目的檔「log.gpx」已存在，未覆寫（要覆寫請加上 -f）",
            .after = {{"log.gpx", kOtherProgramsFile}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk under the report alone: a file system of 8 KB of the run's own, mounted in a
// mount namespace (root is needed to make one). What the report's folder then holds is told
// from inside it.
TEST(ReportOnAFullDisk, FailsTheRunAndLeavesTheGpxAndTheReportAsTheyWere) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", logOfLargeReport());
    writeFile(folder / "log.gpx", kOldTarget);
    std::filesystem::create_directory(folder / "card");
    const ProgramResult finish =
        runProgram({.program = "/usr/bin/unshare",
                    .arguments = {"--mount", "/bin/sh", "-c",
                                  "mount -t tmpfs -o size=8k tmpfs card 2>/dev/null || exit 99; "
                                  "printf '%s' \"$1\" > card/r.csv; "
                                  "\"$0\" -f log.csv -o log.gpx --report card/r.csv; status=$?; "
                                  "ls -a card; cat card/r.csv; exit $status",
                                  convertProgram(), kOldReport},
                    .folder = folder.path()});
    const bool unshared = finish.err.rfind("unshare", 0) != 0;
    if (finish.exitStatus == 99 || finish.exitStatus == 127 || !unshared) {
        GTEST_SKIP() << "no mount namespace with a file system of its own here: " << finish.err;
    }
    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(finish.err.rfind("qxgpx-convert：寫入報告檔「card/r.csv」時發生錯誤", 0), 0u)
        << finish.err;
    EXPECT_EQ(finish.out, ".\n..\nr.csv\n" + kOldReport) << "only the earlier report there";
    EXPECT_EQ(readFile(folder / "log.gpx"), kOldTarget);
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"log.csv", "log.gpx"}));
}

// The control for both tables: the same runs without the fault put both files in place.
TEST(ReportCommitControl, WithoutAFaultTheGpxAndTheReportAreBothNew) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", logOfLargeReport());
    writeFile(folder / "log.gpx", kOldTarget);
    writeFile(folder / "log.report.csv", kOldReport);
    ProgramStart start{.arguments = {"-f", "--reports", "log.csv"}, .folder = folder.path()};
    start.fileSizeLimit = 64 << 20;
    const ProgramResult finish = runConvert(start);
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_TRUE(isValidGpxFile(folder / "log.gpx"));
    EXPECT_GT(readFile(folder / "log.report.csv").size(), std::size_t{32 << 10});
    EXPECT_EQ(filesUnder(folder.path()),
              (std::vector<std::string>{"log.csv", "log.gpx", "log.report.csv"}));
}

}  // namespace
}  // namespace qxgpx::testing
