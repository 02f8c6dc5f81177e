// Targets as users have them: devices, FIFOs, links, and files that appear during a run.
// qxgpx-convert writes a device or FIFO in place, replaces the file a link points to, and
// never replaces a file without -f.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kLog = workedExampleLog();

// The GPX of kLog with default settings, as a plain run writes it to a new file.
std::string expectedGpx() { return workedExampleGpx(); }

struct KindCase {
    const char* name;
    // Prepares the folder beyond log.csv; returns the arguments.
    std::function<std::vector<std::string>(const TemporaryFolder&)> prepare;
    // Checks the folder after the run.
    std::function<void(const TemporaryFolder&)> check;
    bool asRoot = false;        // mknod needs it
    bool unprivileged = false;  // the run must be refused what the folder's modes forbid
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

class TargetKindTest : public ::testing::TestWithParam<KindCase> {
  protected:
    TemporaryFolder folder;
    void SetUp() override { writeFile(folder / "log.csv", kLog); }
};

TEST_P(TargetKindTest, IsWrittenWhereTheUserMeantAndKeepsItsKind) {
    const KindCase& c = GetParam();
    if (c.asRoot && geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    const std::vector<std::string> arguments = c.prepare(folder);
    if (c.unprivileged) {
        if (const std::string why = whyPermissionsDoNotHold(folder.path()); !why.empty()) {
            GTEST_SKIP() << "file permissions cannot be tested: " << why;
        }
    }
    const ProgramResult finish = runConvert(
        {.arguments = arguments, .folder = folder.path(), .unprivileged = c.unprivileged});
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(finish.err.find("qxgpx-convert："), std::string::npos) << finish.err;
    c.check(folder);
    for (const std::string& name : filesUnder(folder.path())) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "temporary file left: " << name;
    }
}

void expectLink(const fs::path& link, const fs::path& to) {
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
    EXPECT_EQ(fs::read_symlink(link), to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetKindTest,
    ::testing::Values(
        // A null device of the test's own: a faulty build must never meet the system's.
        KindCase{
            .name = "NullDevice",
            .prepare =
                [](const TemporaryFolder& f) {
                    EXPECT_EQ(mknod((f / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                    return std::vector<std::string>{"log.csv", "-o", "null"};
                },
            .check =
                [](const TemporaryFolder& f) {
                    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(f / "null")));
                    EXPECT_EQ(filesUnder(f.path()), (std::vector<std::string>{"log.csv", "null"}));
                },
            .asRoot = true},
        KindCase{.name = "LinkToAFile",
                 .prepare =
                     [](const TemporaryFolder& f) {
                         fs::create_directory(f / "real");
                         writeFile(f / "real/old.gpx", kOldTarget);
                         fs::create_symlink("real/old.gpx", f / "link.gpx");
                         return std::vector<std::string>{"-f", "log.csv", "-o", "link.gpx"};
                     },
                 .check =
                     [](const TemporaryFolder& f) {
                         expectLink(f / "link.gpx", "real/old.gpx");
                         EXPECT_EQ(readFile(f / "real/old.gpx"), expectedGpx());
                         EXPECT_EQ(
                             filesUnder(f.path()),
                             (std::vector<std::string>{"link.gpx", "log.csv", "real/old.gpx"}));
                     }},
        KindCase{.name = "LinkToALink",
                 .prepare =
                     [](const TemporaryFolder& f) {
                         writeFile(f / "old.gpx", kOldTarget);
                         fs::create_symlink("old.gpx", f / "middle.gpx");
                         fs::create_symlink("middle.gpx", f / "link.gpx");
                         return std::vector<std::string>{"-f", "log.csv", "-o", "link.gpx"};
                     },
                 .check =
                     [](const TemporaryFolder& f) {
                         expectLink(f / "link.gpx", "middle.gpx");
                         expectLink(f / "middle.gpx", "old.gpx");
                         EXPECT_EQ(readFile(f / "old.gpx"), expectedGpx());
                     }},
        // Nothing is overwritten, so -f is not needed.
        KindCase{.name = "LinkToAMissingFile",
                 .prepare =
                     [](const TemporaryFolder& f) {
                         fs::create_symlink("made.gpx", f / "link.gpx");
                         return std::vector<std::string>{"log.csv", "-o", "link.gpx"};
                     },
                 .check =
                     [](const TemporaryFolder& f) {
                         expectLink(f / "link.gpx", "made.gpx");
                         EXPECT_EQ(readFile(f / "made.gpx"), expectedGpx());
                     }},
        // Only the folder of the file pointed to is written.
        KindCase{.name = "DanglingLinkInAFolderNotWritable",
                 .prepare =
                     [](const TemporaryFolder& f) {
                         fs::create_directory(f / "locked");
                         fs::create_directory(f / "out");
                         fs::permissions(f / "out", fs::perms(0777));
                         fs::create_symlink("../out/made.gpx", f / "locked/link.gpx");
                         fs::permissions(f / "locked", fs::perms(0555));
                         return std::vector<std::string>{"log.csv", "-o", "locked/link.gpx"};
                     },
                 .check =
                     [](const TemporaryFolder& f) {
                         expectLink(f / "locked/link.gpx", "../out/made.gpx");
                         EXPECT_EQ(readFile(f / "out/made.gpx"), expectedGpx());
                     },
                 .unprivileged = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO is written in place, with no -f, while another program reads it.
TEST(FifoTarget, IsWrittenInPlaceToItsReader) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", kLog);
    ASSERT_EQ(mkfifo((folder / "out.gpx").c_str(), 0644), 0);
    auto reader = std::async(std::launch::async, [&] {
        std::ifstream in(folder / "out.gpx", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const ProgramResult finish =
        runConvert({.arguments = {"log.csv", "-o", "out.gpx"}, .folder = folder.path()});
    // A run that never opened the FIFO must not leave the reader waiting for a writer.
    if (const int writer = open((folder / "out.gpx").c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
        close(writer);
    }
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(reader.get(), expectedGpx());
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "out.gpx")));
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"log.csv", "out.gpx"}));
}

// Without -f, a target that another program creates while the run goes on is kept.
TEST(TargetAppearingDuringTheRun, IsKeptWithoutForce) {
    TemporaryFolder folder;
    RunningProgram program(convertStart(
        {.arguments = {"-", "-o", "out.gpx"}, .folder = folder.path(), .input = longLog(40000)}));
    ASSERT_TRUE(program.holdsFileIn(folder.path()));
    writeFile(folder / "out.gpx", kOldTarget);
    program.write(longLog(1000));
    const ProgramResult finish = program.wait();

    EXPECT_EQ(finish.exitStatus, 1) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：目的檔「out.gpx」已存在，未覆寫（要覆寫請加上 -f）\n");
    EXPECT_EQ(readFile(folder / "out.gpx"), kOldTarget);
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"out.gpx"}));
}

// With -f the same run replaces it, and a replaced file keeps its mode.
TEST(TargetAppearingDuringTheRun, IsReplacedWithForceKeepingItsMode) {
    TemporaryFolder folder;
    RunningProgram program(convertStart({.arguments = {"-f", "-", "-o", "out.gpx"},
                                         .folder = folder.path(),
                                         .input = longLog(40000)}));
    ASSERT_TRUE(program.holdsFileIn(folder.path()));
    writeFile(folder / "out.gpx", kOldTarget);
    fs::permissions(folder / "out.gpx", fs::perms(0640));
    const ProgramResult finish = program.wait();

    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_TRUE(isValidGpxFile(folder / "out.gpx"));
    EXPECT_EQ(fs::status(folder / "out.gpx").permissions(), fs::perms(0640));
    EXPECT_EQ(filesUnder(folder.path()), (std::vector<std::string>{"out.gpx"}));
}

}  // namespace
}  // namespace qxgpx::testing
