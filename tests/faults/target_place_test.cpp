// Where the finished file goes: a folder moved away during the run, names as long as the
// system allows, the owner of a replaced file, and the program's own standard output by name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kLog = workedExampleLog();

struct FolderCase {
    const char* name;
    std::function<void(const TemporaryFolder&)> move;  // what happens to "trip" mid-run
    const char* keptIn;  // where the earlier target is afterwards, or empty when removed
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class TargetFolderMoved : public ::testing::TestWithParam<FolderCase> {};

TEST_P(TargetFolderMoved, IsReportedAndLeavesNoTemporaryFile) {
    const FolderCase& c = GetParam();
    TemporaryFolder folder;
    fs::create_directory(folder / "trip");
    writeFile(folder / "trip/out.gpx", kOldTarget);
    const auto before = snapshot(folder / "trip");
    RunningProgram program(convertStart({.arguments = {"-f", "-", "-o", "trip/out.gpx"},
                                         .folder = folder.path(),
                                         .input = longLog(40000)}));
    ASSERT_TRUE(program.holdsFileIn(folder / "trip"));
    c.move(folder);
    program.write(longLog(1000));
    const ProgramResult finish = program.wait();

    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(
        finish.err,
        "qxgpx-convert：目的檔「trip/out.gpx」所在的資料夾在轉換中被移動或刪除，未寫出目的檔\n");
    if (*c.keptIn != '\0') {
        EXPECT_EQ(snapshot(folder / c.keptIn), before) << "no temporary file, the target unchanged";
    }
    if (fs::exists(folder / "trip")) {
        EXPECT_EQ(filesUnder(folder / "trip"), std::vector<std::string>{})
            << "nothing where it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetFolderMoved,
    ::testing::Values(
        FolderCase{"Renamed", [](const TemporaryFolder& f) { fs::rename(f / "trip", f / "moved"); },
                   "moved"},
        FolderCase{"Removed", [](const TemporaryFolder& f) { fs::remove_all(f / "trip"); }, ""},
        FolderCase{"ReplacedByANewFolder",
                   [](const TemporaryFolder& f) {
                       fs::rename(f / "trip", f / "moved");
                       fs::create_directory(f / "trip");
                   },
                   "moved"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

struct NameCase {
    const char* name;
    std::string target;
    bool replacing;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class LongTargetName : public ::testing::TestWithParam<NameCase> {};

// A name of up to the 255 bytes a folder entry holds is written, new or replacing.
TEST_P(LongTargetName, IsWrittenWhenTheSystemTakesIt) {
    const NameCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "log.csv", kLog);
    if (c.replacing) writeFile(folder / c.target, kOldTarget);
    const ProgramResult finish =
        runConvert({.arguments = {"-f", "log.csv", "-o", c.target}, .folder = folder.path()});
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(readFile(folder / c.target), workedExampleGpx());
    std::vector<std::string> expected = {c.target, "log.csv"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesUnder(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongTargetName,
    ::testing::Values(
        NameCase{"EightyChineseCharacters", repeated("軌", 80) + ".gpx", false},
        NameCase{"EightyChineseCharactersReplaced", repeated("軌", 80) + ".gpx", true},
        NameCase{"TwoHundredFiftyFiveBytes", std::string(251, 'a') + ".gpx", false},
        NameCase{"TwoHundredFiftyFiveBytesReplaced", std::string(251, 'a') + ".gpx", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplacedFile, KeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    TemporaryFolder folder;
    writeFile(folder / "log.csv", kLog);
    writeFile(folder / "out.gpx", kOldTarget);
    constexpr uid_t kUser = 65534;
    constexpr gid_t kGroup = 65534;
    ASSERT_EQ(chown((folder / "out.gpx").c_str(), kUser, kGroup), 0);
    ASSERT_EQ(chmod((folder / "out.gpx").c_str(), 0640), 0);
    const ProgramResult finish =
        runConvert({.arguments = {"-f", "log.csv", "-o", "out.gpx"}, .folder = folder.path()});
    ASSERT_EQ(finish.exitStatus, 0) << finish.err;

    struct stat status {};
    ASSERT_EQ(stat((folder / "out.gpx").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kUser);
    EXPECT_EQ(status.st_gid, kGroup);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(folder / "out.gpx"), workedExampleGpx());
}

struct DescriptorCase {
    const char* name;
    const char* shellLine;  // "$P" is the program
    std::string before;     // result.gpx before the run; empty: none
};

void PrintTo(const DescriptorCase& c, std::ostream* out) { *out << c.name; }

class OwnDescriptorByName : public ::testing::TestWithParam<DescriptorCase> {};

// Written where the descriptor stands, as -o - is, never replaced; no -f needed.
TEST_P(OwnDescriptorByName, IsWrittenInPlace) {
    const DescriptorCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "log.csv", kLog);
    if (!c.before.empty()) writeFile(folder / "result.gpx", c.before);
    const ProgramResult finish = runProgram({.program = "/bin/sh",
                                             .arguments = {"-c", c.shellLine},
                                             .folder = folder.path(),
                                             .environment = {"P=" + convertProgram()}});
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(finish.err, "");
    EXPECT_EQ(readFile(folder / "result.gpx"), c.before + workedExampleGpx());
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"log.csv", "result.gpx"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnDescriptorByName,
    ::testing::Values(
        DescriptorCase{"StandardOutputIntoAPipe",
                       "\"$P\" -q log.csv -o /dev/stdout | cat > result.gpx", ""},
        DescriptorCase{"StandardOutputAppended", "\"$P\" -q log.csv -o /dev/stdout >> result.gpx",
                       "earlier lines\n"},
        DescriptorCase{"DescriptorAppended", "\"$P\" -q log.csv -o /dev/fd/3 3>> result.gpx",
                       "earlier lines\n"},
        DescriptorCase{"OwnDescriptorIntoAPipe",
                       "\"$P\" -q log.csv -o /proc/self/fd/1 | cat > result.gpx", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxgpx::testing
