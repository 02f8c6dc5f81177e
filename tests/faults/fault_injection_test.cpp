// Faults of the file system and of the machine met by qxgpx-convert: each must be reported
// with its reason, end with exit status 1 and leave every file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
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
    bool inputClosed = false;
    bool outputClosed = false;
    std::size_t openFileLimit = 0;
    // The errno that fsync fails with, through the preloaded shim; 0: none.
    int fsyncErrno = 0;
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
#ifdef QXGPX_PROGRAM_SANITIZED
    // The sanitizers' runtime needs descriptors of its own to check memory, and tells of a
    // fault of its own making when it has none.
    if (c.openFileLimit > 0) GTEST_SKIP() << "a sanitizer's runtime needs spare descriptors";
#endif
    const std::vector<std::string> arguments = c.prepare(folder);
    const auto before = snapshot(folder.path());

    ProgramStart start{.arguments = arguments, .folder = folder.path()};
    start.unprivileged = c.unprivileged;
    start.fileSizeLimit = c.fileSizeLimit;
    start.outputToClosedPipe = c.outputToClosedPipe;
    start.inputClosed = c.inputClosed;
    start.outputClosed = c.outputClosed;
    start.openFileLimit = c.openFileLimit;
    if (c.fsyncErrno != 0) {
        // The shim comes before the address sanitizer's runtime, which must be told so.
        std::string sanitizer = "verify_asan_link_order=0";
        if (const char* options = std::getenv("ASAN_OPTIONS"))
            sanitizer += ":" + std::string(options);
        start.environment = {"LD_PRELOAD=" + callGateShim(), "QXGPX_TEST_FAILING_CALL=fsync",
                             "QXGPX_TEST_FAILING_ERRNO=" + std::to_string(c.fsyncErrno),
                             "ASAN_OPTIONS=" + sanitizer};
    }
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
                  .reason = "無法建立目的檔「locked/log.gpx」：沒有權限",
                  .unprivileged = true},
        FaultCase{.name = "NewTargetInFolderNotWritable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("locked", fs::perms(0555))(f);
                          return std::vector<std::string>{"log.csv", "-d", "locked"};
                      },
                  .reason = "無法建立目的檔「locked/log.gpx」：沒有權限",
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
                  .reason = "無法開啟來源檔「log.csv」：沒有權限",
                  .unprivileged = true},
        // Not "not found": the file is there, behind a folder the user may not enter.
        FaultCase{.name = "SourceInFolderNotEnterable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("private")(f);
                          writeFile(f / "private/day.csv", kLog);
                          fs::permissions(f / "private", fs::perms(0600));
                          return std::vector<std::string>{"-f", "private/day.csv", "-o", "log.gpx"};
                      },
                  .reason = "無法開啟來源檔「private/day.csv」：沒有權限",
                  .unprivileged = true},
        FaultCase{.name = "TargetFolderMissing",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"log.csv", "-o", "nowhere/log.gpx"};
                      },
                  .reason = "無法建立目的檔「nowhere/log.gpx」：找不到資料夾"},
        FaultCase{.name = "TargetFolderNameTooLong",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"log.csv", "-o",
                                                          std::string(300, 'd') + "/log.gpx"};
                      },
                  .reason = "無法建立目的檔「" + std::string(300, 'd') + "/log.gpx」：檔名太長"},
        FaultCase{.name = "SourceIsNoLog",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "photo.csv", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
                          return std::vector<std::string>{"-f", "photo.csv", "-o", "log.gpx"};
                      },
                  .reason = "來源檔「photo.csv」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)"},
        FaultCase{.name = "StandardInputUnreadable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("stdin")(f);
                          return std::vector<std::string>{"-f", "-", "-o", "log.gpx"};
                      },
                  .reason = "讀取來源檔「標準輸入」時發生錯誤：是資料夾",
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
        // A file-size limit is no full disk, and is told as the limit it is.
        FaultCase{.name = "FileSizeLimitMidRun",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          writeFile(f / "log.csv", longLog(40000));
                          return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                      },
                  .reason = "寫入目的檔「log.gpx」時發生錯誤：超過檔案大小的上限",
                  .fileSizeLimit = 1 << 20},
        FaultCase{.name = "FileSizeLimitAtTheFirstWrite",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                      },
                  .reason = "寫入目的檔「log.gpx」時發生錯誤：超過檔案大小的上限",
                  .fileSizeLimit = 100},
        FaultCase{.name = "DiskFull",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"log.csv", "-o", "/dev/full"};
                      },
                  .reason = "寫入目的檔「/dev/full」時發生錯誤：磁碟已滿"},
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
                  .reason = "無法取代目的檔「shared/log.gpx」：沒有權限",
                  .unprivileged = true,
                  .asRoot = true},
        FaultCase{.name = "StandardOutputClosed",
                  .prepare = longLogToStandardOutput,
                  .reason = "寫入目的檔「標準輸出」時發生錯誤：讀取端已關閉",
                  .outputToClosedPipe = true},
        FaultCase{.name = "FileSizeLimitOnStandardOutput",
                  .prepare = longLogToStandardOutput,
                  .reason = "寫入目的檔「標準輸出」時發生錯誤：超過檔案大小的上限",
                  .fileSizeLimit = 1 << 20},
        // Each reason in words, the why the system gave.
        FaultCase{.name = "StandardOutputNotOpen",
                  .prepare = longLogToStandardOutput,
                  .reason = "寫入目的檔「標準輸出」時發生錯誤：檔案未開啟或已關閉",
                  .outputClosed = true},
        FaultCase{.name = "StandardInputNotOpen",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "-", "-o", "log.gpx"};
                      },
                  .reason = "讀取來源檔「標準輸入」時發生錯誤：檔案未開啟或已關閉",
                  .inputClosed = true},
        FaultCase{.name = "TooManyOpenFiles",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                      },
                  .reason = "無法建立目的檔「log.gpx」：同時開啟的檔案太多",
                  .openFileLimit = 4},
        FaultCase{
            .name = "DeviceFailsAtTheSync",
            .prepare =
                [](const TemporaryFolder&) {
                    return std::vector<std::string>{"-f", "log.csv", "-o", "log.gpx"};
                },
            .reason =
                "寫入目的檔「log.gpx」時發生錯誤：裝置讀寫錯誤（磁碟、隨身碟或網路磁碟可能有問題）",
            .fsyncErrno = EIO},
        // A folder that is there, whose file system makes no files.
        FaultCase{.name = "TargetWhereNoFileIsMade",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "log.csv", "-o", "/proc/x.gpx"};
                      },
                  .reason = "無法建立目的檔「/proc/x.gpx」：檔案系統不支援這項操作"},
        FaultCase{.name = "ReportWhereNoFileIsMade",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f",      "log.csv",  "-o",
                                                          "log.gpx", "--report", "/proc/r.csv"};
                      },
                  .reason = "無法建立報告檔「/proc/r.csv」：檔案系統不支援這項操作"},
        FaultCase{.name = "ReportFolderNotWritable",
                  .prepare =
                      [](const TemporaryFolder& f) {
                          makeFolder("locked", fs::perms(0555))(f);
                          return std::vector<std::string>{"-f",      "log.csv",  "-o",
                                                          "log.gpx", "--report", "locked/r.csv"};
                      },
                  .reason = "無法建立報告檔「locked/r.csv」：沒有權限",
                  .unprivileged = true},
        // A new target whose name no folder holds is not made; there was none to replace.
        FaultCase{.name = "NewTargetNameTooLong",
                  .prepare =
                      [](const TemporaryFolder&) {
                          return std::vector<std::string>{"-f", "log.csv", "-o",
                                                          std::string(300, 'n') + ".gpx"};
                      },
                  .reason = "無法建立目的檔「" + std::string(300, 'n') + ".gpx」：檔名太長"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoppedRun, HalfwayLeavesTheTargetAsItWasAndRemovesItsPartlyWrittenFile) {
    TemporaryFolder folder;
    writeFile(folder / "out.gpx", kOldTarget);
    const auto before = snapshot(folder.path());
    RunningProgram program(replacingFromInput(folder.path()));
    ASSERT_TRUE(program.holdsFileIn(folder.path()));

    // The stop is taken at the next point, once more of the log arrives.
    program.sendSignal(SIGTERM);
    program.write(longLog(40000));
    const ProgramResult finish = program.wait();

    EXPECT_EQ(finish.exitStatus, 128 + SIGTERM) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：轉換「標準輸入」時被中斷，目的檔「out.gpx」未變更\n");
    EXPECT_EQ(snapshot(folder.path()), before);
}

// Outside the table: a loop of links cannot be looked into by the snapshot.
TEST(TargetIsALoopOfLinks, IsNamedAsTheReasonAndKept) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", kLog);
    fs::create_symlink("loop.gpx", folder / "loop.gpx");
    const ProgramResult finish =
        runConvert({.arguments = {"log.csv", "-o", "loop.gpx"}, .folder = folder.path()});
    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：無法建立目的檔「loop.gpx」：連結循環\n");
    EXPECT_EQ(fs::read_symlink(folder / "loop.gpx"), "loop.gpx");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"log.csv", "loop.gpx"}));
}

// A read-only file system of the run's own, mounted in a mount namespace: root is needed to
// make one, the program itself then runs as an ordinary user.
TEST(ReadOnlyFileSystem, IsNamedAsTheReason) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", kLog);
    fs::create_directory(folder / "card");
    fs::permissions(folder.path(), fs::perms(0755));
    if (const std::string why = whyPermissionsDoNotHold(folder.path()); !why.empty()) {
        GTEST_SKIP() << "file permissions cannot be tested: " << why;
    }
    const std::string convert = convertProgram();
    const ProgramResult finish = runProgram(
        {.program = "/usr/bin/unshare",
         .arguments =
             {"--mount", "/bin/sh", "-c",
              "mount -t tmpfs -o ro tmpfs card 2>/dev/null || exit 99; exec setpriv --reuid=nobody "
              "--regid=nogroup --clear-groups \"$0\" log.csv -o card/log.gpx",
              convert},
         .folder = folder.path()});
    const bool unshared = finish.err.rfind("unshare", 0) != 0;
    if (finish.exitStatus == 99 || finish.exitStatus == 127 || !unshared) {
        GTEST_SKIP() << "no mount namespace with a file system of its own here: " << finish.err;
    }
    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：無法建立目的檔「card/log.gpx」：唯讀的檔案系統\n");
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
