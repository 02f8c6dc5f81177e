// Faults of the file system and of the machine met by qxgpx-convert: each must be reported
// with its reason, end with exit status 1 and leave every file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kLog = workedExampleLog();

struct FaultCase {
    const char* name;
    // Prepares the folder beyond log.csv and log.gpx; returns the arguments.
    std::function<std::vector<std::string>(const TemporaryFolder&)> prepare;
    std::string reason;
    bool unprivileged = false;
    std::size_t fileSizeLimit = 0;
    std::string inputFrom = {};  // relative to the folder
    bool outputToClosedPipe = false;
    // The test must run as root, so that the unprivileged program meets a file it cannot touch.
    bool asRoot = false;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {
  protected:
    TemporaryFolder folder;

    void SetUp() override {
        writeFile(folder / "log.csv", kLog);
        writeFile(folder / "log.gpx", kOldTarget);
    }
};

TEST_P(FaultTest, IsReportedWithExitStatusOneAndLeavesEveryFileAsItWas) {
    const FaultCase& c = GetParam();
    if (c.asRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root, to own a file the run cannot replace";
    if (c.unprivileged) {
        if (const std::string why = whyPermissionsDoNotHold(folder.path()); !why.empty()) {
            GTEST_SKIP() << "file permissions cannot be tested: " << why;
        }
    }
    const std::vector<std::string> arguments = c.prepare(folder);
    const auto before = snapshot(folder.path());

    ProgramStart start{.arguments = arguments, .folder = folder.path()};
    start.unprivileged = c.unprivileged;
    start.fileSizeLimit = c.fileSizeLimit;
    start.outputToClosedPipe = c.outputToClosedPipe;
    if (!c.inputFrom.empty()) start.inputFrom = folder / c.inputFrom;
    const ProgramResult finish = runConvert(start);

    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：" + c.reason + "\n");
    EXPECT_EQ(snapshot(folder.path()), before) << "no temporary file, every file unchanged";
}

auto makeFolder(const char* name, fs::perms mode = fs::perms(0755)) {
    return [=](const TemporaryFolder& f) {
        fs::create_directory(f / name);
        fs::permissions(f / name, mode);
    };
}

// A log long enough to meet the fault, converted to standard output.
std::vector<std::string> longLogToStandardOutput(const TemporaryFolder& f) {
    writeFile(f / "log.csv", longLog(40000));
    return {"log.csv", "-o", "-"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultTest,
    ::testing::Values(
        FaultCase{.name = "TargetFolderNotWritable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_directory(f / "locked");
                          writeFile(f / "locked/log.gpx", kOldTarget);
                          fs::permissions(f / "locked", fs::perms(0555));
                          return std::vector<std::string>{"-f", "log.csv", "-o", "locked/log.gpx"};
                      },
                  .reason = "無法建立目的檔「locked/log.gpx」",
                  .unprivileged = true},
        FaultCase{.name = "NewTargetInFolderNotWritable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("locked", fs::perms(0555))(f);
                          return std::vector<std::string>{"log.csv", "-d", "locked"};
                      },
                  .reason = "無法建立目的檔「locked/log.gpx」",
                  .unprivileged = true},
        FaultCase{.name = "TargetIsAFolder",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("out.gpx")(f);
                          writeFile(f / "out.gpx/kept", kOldTarget);
                          return std::vector<std::string>{"-f", "log.csv", "-o", "out.gpx"};
                      },
                  .reason = "目的檔「out.gpx」是資料夾"},
        FaultCase{.name = "DefaultTargetIsAFolder",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "trip.csv", kLog);
                          makeFolder("trip.gpx")(f);
                          return std::vector<std::string>{"-f", "trip.csv"};
                      },
                  .reason = "目的檔「trip.gpx」是資料夾"},
        FaultCase{.name = "SourceMissing",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "gone.csv", "-o", "log.gpx"};
                      },
                  .reason = "找不到來源檔「gone.csv」"},
        FaultCase{.name = "SourceIsAFolder",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("logs.csv")(f);
                          return std::vector<std::string>{"-f", "logs.csv", "-o", "log.gpx"};
                      },
                  .reason = "來源檔「logs.csv」不是檔案"},
        FaultCase{.name = "SourceUnreadable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::permissions(f / "log.csv", fs::perms::none);
                          return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                      },
                  .reason = "無法開啟來源檔「log.csv」",
                  .unprivileged = true},
        FaultCase{.name = "StandardInputUnreadable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("stdin")(f);
                          return std::vector<std::string>{"-f", "-", "-o", "log.gpx"};
                      },
                  .reason = "讀取來源檔「標準輸入」時發生錯誤",
                  .inputFrom = "stdin"},
        FaultCase{.name = "SameFileThroughDot",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"log.csv", "-o", "./log.csv"};
                      },
                  .reason = "來源檔與目的檔是同一個檔案「./log.csv」"},
        FaultCase{"SameFileThroughAFolderLink",
                  [](const TemporaryFolder& f) {
                      fs::create_directory_symlink(f.path(), f / "here");
                      return std::vector<std::string>{"-f", "log.csv", "-o", "here/log.csv"};
                  },
                  "來源檔與目的檔是同一個檔案「here/log.csv」"},
        FaultCase{.name = "SameFileThroughALink",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_symlink("log.csv", f / "link.gpx");
                          return std::vector<std::string>{"-f", "log.csv", "-o", "link.gpx"};
                      },
                  .reason = "來源檔與目的檔是同一個檔案「link.gpx」"},
        FaultCase{.name = "SourceIsALinkToTheTarget",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_symlink("log.gpx", f / "link.csv");
                          return std::vector<std::string>{"-f", "link.csv", "-o", "log.gpx"};
                      },
                  .reason = "來源檔與目的檔是同一個檔案「log.gpx」"},
        FaultCase{.name = "SameFileThroughAHardLink",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_hard_link(f / "log.csv", f / "hard.gpx");
                          return std::vector<std::string>{"-f", "log.csv", "-o", "hard.gpx"};
                      },
                  .reason = "來源檔與目的檔是同一個檔案「hard.gpx」"},
        FaultCase{.name = "DefaultTargetIsTheSource",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "track.gpx", kLog);
                          return std::vector<std::string>{"-f", "track.gpx"};
                      },
                  .reason = "來源檔與目的檔是同一個檔案「track.gpx」"},
        FaultCase{.name = "DiskFillsMidRun",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "log.csv", longLog(40000));
                          return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                      },
                  .reason = "寫入目的檔「log.gpx」時發生錯誤(磁碟可能已滿)",
                  .fileSizeLimit = 1 << 20},
        FaultCase{.name = "DiskFillsAtTheFirstWrite",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                      },
                  .reason = "寫入目的檔「log.gpx」時發生錯誤(磁碟可能已滿)",
                  .fileSizeLimit = 100},
        // In a folder like /tmp (sticky, writable by all) a user may not rename over another
        // user's file: the run cannot put its finished file in place.
        FaultCase{.name = "TargetCannotBeReplaced",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          fs::create_directory(f / "shared");
                          fs::permissions(f / "shared", fs::perms(01777));
                          writeFile(f / "shared/log.gpx", kOldTarget);
                          return std::vector<std::string>{"-f", "log.csv", "-o", "shared/log.gpx"};
                      },
                  .reason = "無法取代目的檔「shared/log.gpx」：檔案可能正被其他程式使用",
                  .unprivileged = true,
                  .asRoot = true},
        FaultCase{.name = "StandardOutputClosed",
                  .prepare = longLogToStandardOutput,
                  .reason = "寫入目的檔「標準輸出」時發生錯誤(磁碟可能已滿)",
                  .outputToClosedPipe = true},
        FaultCase{.name = "DiskFillsOnStandardOutput",
                  .prepare = longLogToStandardOutput,
                  .reason = "寫入目的檔「標準輸出」時發生錯誤(磁碟可能已滿)",
                  .fileSizeLimit = 1 << 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoppedRun, HalfwayLeavesTheTargetAsItWasAndRemovesItsPartlyWrittenFile) {
    TemporaryFolder folder;
    writeFile(folder / "out.gpx", kOldTarget);
    const auto before = snapshot(folder.path());
    RunningProgram program(replacingFromInput(folder.path()));
    ASSERT_TRUE(temporaryFileHasData(folder.path(), "out.gpx"));

    // The stop is taken at the next point, once more of the log arrives.
    program.sendSignal(SIGTERM);
    program.write(longLog(40000));
    const ProgramResult finish = program.wait();

    EXPECT_EQ(finish.exitStatus, 128 + SIGTERM) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：轉換「標準輸入」時被中斷，目的檔「out.gpx」未變更\n");
    EXPECT_EQ(snapshot(folder.path()), before);
}

// The same faults do no harm when the run can go on: the control for the table above.
TEST(FaultControl, TheSameRunsSucceedWithoutTheFault) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", longLog(40000));
    ProgramStart start{.arguments = {"-f", "log.csv", "-o", "log.gpx"}, .folder = folder.path()};
    start.fileSizeLimit = 64 << 20;
    const ProgramResult finish = runConvert(start);
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_TRUE(isValidGpxFile(folder / "log.gpx"));
}

}  // namespace
}  // namespace qxgpx::testing
