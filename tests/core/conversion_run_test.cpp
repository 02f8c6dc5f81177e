#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "core/files/output_file.h"
#include "core/run/conversion_run.h"
#include "tests/core/fakes.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kLog = workedExampleLog();

const std::string kOldTarget = "the user's earlier file\n";

const std::string kNotALog = "來源檔「{source}」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)";

class ConversionRunTest : public ::testing::Test {
  protected:
    TemporaryFolder folder;
    FakeSettings settings;
    RecordingSink sink;
    fs::path source = folder / "log.csv";
    fs::path target = folder / "log.gpx";

    void SetUp() override { writeFile(source, kLog); }

    RunOutcome run(const fs::path& from, const fs::path& to) {
        ConversionRun conversion(from.string(), to.string(), settings.start(), settings.live(),
                                 sink);
        return conversion.run();
    }
};

TEST_F(ConversionRunTest, WritesTheTargetAndNotifiesFromStartToFinish) {
    writeFile(target, kOldTarget);
    ASSERT_EQ(run(source, target), RunOutcome::Finished);
    const std::vector<std::string> expected = {
        "runStarted",     "trackStarted ZUVLOG_2008012801", "pointWritten 1",
        "pointWritten 2", "trackStarted ZUVLOG_2008012802", "pointWritten 1",
        "runFinished"};
    EXPECT_EQ(sink.calls, expected);
    const std::string gpx = readFile(target);
    EXPECT_EQ(gpx.rfind("<?xml", 0), 0u);
    EXPECT_EQ(gpx.substr(gpx.size() - 8), "</gpx>\r\n");
    EXPECT_TRUE(isValidGpxFile(target));
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"log.csv", "log.gpx"}))
        << "no temporary file is left behind";
}

TEST_F(ConversionRunTest, ReplacedTargetKeepsItsPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no POSIX modes";
#endif
    writeFile(target, kOldTarget);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(run(source, target), RunOutcome::Finished);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

struct FailureCase {
    const char* name;
    // Prepares the folder and returns the source and target paths to run with.
    std::function<std::pair<fs::path, fs::path>(const TemporaryFolder&)> prepare;
    // The reason, with {source} and {target} standing for the paths given.
    std::string reason;
};

class ConversionRunFailure : public ConversionRunTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConversionRunFailure, IsReportedAndLeavesTheFilesAsTheyWere) {
    writeFile(target, kOldTarget);
    std::pair<fs::path, fs::path> paths;
    try {
        paths = GetParam().prepare(folder);
    } catch (const fs::filesystem_error& error) {
#ifdef _WIN32
        // The C++ runtime of mingw-w64 makes no symbolic links.
        GTEST_SKIP() << error.what();
#endif
        throw;
    }
    const auto& [from, to] = paths;
    const auto before = filesUnder(folder.path());

    EXPECT_EQ(run(from, to), RunOutcome::Failed);

    std::string reason = GetParam().reason;
    for (const auto& [key, value] :
         {std::pair{"{source}", from.string()}, {"{target}", to.string()}}) {
        if (auto at = reason.find(key); at != std::string::npos)
            reason.replace(at, strlen(key), value);
    }
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"runStarted", "runFailed " + reason}));
    EXPECT_EQ(readFile(target), kOldTarget);
    EXPECT_EQ(readFile(source), kLog);
    EXPECT_EQ(filesUnder(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionRunFailure,
    ::testing::Values(FailureCase{"SourceMissing",
                                  [](const TemporaryFolder& f) {
                                      return std::pair{f / "none.csv", f / "log.gpx"};
                                  },
                                  "找不到來源檔「{source}」"},
                      FailureCase{"SourceIsAFolder",
                                  [](const TemporaryFolder& f) {
                                      fs::create_directory(f / "logs");
                                      return std::pair{f / "logs", f / "log.gpx"};
                                  },
                                  "來源檔「{source}」不是檔案"},
                      FailureCase{"TargetFolderMissing",
                                  [](const TemporaryFolder& f) {
                                      return std::pair{f / "log.csv", f / "missing" / "log.gpx"};
                                  },
                                  "無法建立目的檔「{target}」：找不到資料夾"},
                      FailureCase{"TargetIsAFolder",
                                  [](const TemporaryFolder& f) {
                                      fs::create_directory(f / "out.gpx");
                                      return std::pair{f / "log.csv", f / "out.gpx"};
                                  },
                                  "目的檔「{target}」是資料夾"},
                      FailureCase{"SameFileSpelledAnotherWay",
                                  [](const TemporaryFolder& f) {
                                      return std::pair{f / "log.csv", f.path() / "." / "log.csv"};
                                  },
                                  "來源檔與目的檔是同一個檔案「{target}」"},
                      FailureCase{"SameFileThroughALink",
                                  [](const TemporaryFolder& f) {
                                      fs::create_symlink(f / "log.csv", f / "link.gpx");
                                      return std::pair{f / "log.csv", f / "link.gpx"};
                                  },
                                  "來源檔與目的檔是同一個檔案「{target}」"},
                      // Nothing to convert: a failure, never a file of no track.
                      FailureCase{"SourceEmpty",
                                  [](const TemporaryFolder& f) {
                                      writeFile(f / "empty.csv", "");
                                      return std::pair{f / "empty.csv", f / "log.gpx"};
                                  },
                                  kNotALog},
                      FailureCase{"SourceOfText",
                                  [](const TemporaryFolder& f) {
                                      writeFile(f / "notes.txt",
                                                "日期,經度,緯度\r\n今天去爬山\r\n");
                                      return std::pair{f / "notes.txt", f / "log.gpx"};
                                  },
                                  kNotALog},
                      FailureCase{"SourceInUtf16",
                                  [](const TemporaryFolder& f) {
                                      std::string wide = "\xff\xfe";
                                      for (char c : kLog) wide += std::string{c, '\0'};
                                      writeFile(f / "wide.csv", wide);
                                      return std::pair{f / "wide.csv", f / "log.gpx"};
                                  },
                                  kNotALog}),
    [](const auto& info) { return std::string(info.param.name); });

// Its rows are track rows: a track with no point is written, as before.
TEST_F(ConversionRunTest, LogWhoseEveryPointIsFilteredOutStillConverts) {
    settings.minimum = "-1";
    settings.maximum = "0";
    ASSERT_EQ(run(source, target), RunOutcome::Finished);
    EXPECT_EQ(sink.calls.back(), "runFinished");
    const std::string gpx = readFile(target);
    EXPECT_NE(gpx.find("<trk>"), std::string::npos);
    EXPECT_EQ(gpx.find("<trkpt"), std::string::npos);
    EXPECT_TRUE(isValidGpxFile(target));
}

TEST_F(ConversionRunTest, StoppedRunLeavesThePreviousTargetAndNoTemporaryFile) {
    writeFile(target, kOldTarget);
    ConversionRun conversion(source.string(), target.string(), settings.start(), settings.live(),
                             sink);
    sink.onPoint = [&](std::int32_t) { conversion.stop(); };
    EXPECT_EQ(conversion.run(), RunOutcome::Stopped);
    EXPECT_EQ(sink.calls.back(), "pointWritten 1");
    EXPECT_EQ(readFile(target), kOldTarget);
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"log.csv", "log.gpx"}));
}

// A full disk gives short writes: a file-size limit with SIGXFSZ ignored makes them real.
TEST_F(ConversionRunTest, FullDiskIsReportedAndTheTargetKept) {
#ifdef _WIN32
    GTEST_SKIP() << "needs setrlimit and a forked child (POSIX)";
#else
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "2008-01-28 07:00:00,121.5,,25.0,,12.0,35.0\r\n";
    writeFile(source, big);
    writeFile(target, kOldTarget);
    auto convertWithFileSizeLimit = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const RunOutcome outcome = run(source, target);
        // A file too large is no full disk: the limit is told as it is.
        const std::string expected =
            "runFailed 寫入目的檔「" + target.string() + "」時發生錯誤：超過檔案大小的上限";
        std::_Exit(outcome == RunOutcome::Failed && sink.calls.back() == expected ? 7 : 1);
    };
    EXPECT_EXIT(convertWithFileSizeLimit(), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(readFile(target), kOldTarget);
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"log.csv", "log.gpx"}));
#endif
}

TEST(FileStreamBuffer, ReportsAFailedWriteAtTheClose) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is missing";
    std::setvbuf(full, nullptr, _IONBF, 0);
    FileStreamBuffer buffer(full);
    std::ostream out(&buffer);
    out << "a few bytes that fit the buffer";
    EXPECT_TRUE(out.good());
    EXPECT_FALSE(buffer.close(true));
    EXPECT_EQ(systemReasonText(buffer.error()), "磁碟已滿");
}

}  // namespace
}  // namespace qxgpx::testing
