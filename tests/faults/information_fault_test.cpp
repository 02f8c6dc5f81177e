// --help and --version whose standard output cannot be written: as the GNU tools, the program
// must say so with the system's reason and fail, so that a script does not take nothing for
// the text.
#include <gtest/gtest.h>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

// Runs qxgpx-convert with --help or --version as its sole argument and a standard output that
// cannot take the text, then checks the exit status and the whole of standard error. A table row
// picks one of three faults: a path to write to, a pipe without a reader, or an output that is
// closed. The test copies the row's settings into the start of the run, and the row's reason
// completes the expected message.
struct InformationCase {
    const char* name;
    const char* option;
    std::string reason;
    std::filesystem::path outputTo = {};
    bool outputToClosedPipe = false;
    bool outputClosed = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InformationCase; without it a failure shows the parameter as raw bytes.
void PrintTo(const InformationCase& c, std::ostream* out) { *out << c.name; }

class InformationFaultTest : public ::testing::TestWithParam<InformationCase> {};

TEST_P(InformationFaultTest, IsReportedWithItsReasonAndExitStatusOne) {
    const InformationCase& c = GetParam();
    TemporaryFolder folder;
    // No program is named here because runConvert fills it in through convertStart.
    ProgramStart start{.arguments = {c.option}, .folder = folder.path()};
    // A row sets one of these three; the others keep their defaults, an empty path or false.
    start.outputTo = c.outputTo;
    start.outputToClosedPipe = c.outputToClosedPipe;
    start.outputClosed = c.outputClosed;

    const ProgramResult result = runConvert(start);

    EXPECT_EQ(result.exitStatus, 1) << result.err;
    // Compared whole, so a second line or a missing line end fails too. For HelpToAFullDisk the
    // text ends in "發生錯誤：磁碟已滿" and a newline.
    EXPECT_EQ(result.err, "qxgpx-convert：寫入標準輸出時發生錯誤：" + c.reason + "\n");
}

// Both options meet each fault, which makes six cases. On Linux /dev/full opens normally and
// refuses writes with ENOSPC. The names become part of the test names, so they must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, InformationFaultTest,
                         ::testing::Values(InformationCase{.name = "HelpToAFullDisk",
                                                           .option = "--help",
                                                           .reason = "磁碟已滿",
                                                           .outputTo = "/dev/full"},
                                           InformationCase{.name = "VersionToAFullDisk",
                                                           .option = "--version",
                                                           .reason = "磁碟已滿",
                                                           .outputTo = "/dev/full"},
                                           InformationCase{.name = "HelpToAPipeWithoutReader",
                                                           .option = "--help",
                                                           .reason = "讀取端已關閉",
                                                           .outputToClosedPipe = true},
                                           InformationCase{.name = "VersionToAPipeWithoutReader",
                                                           .option = "--version",
                                                           .reason = "讀取端已關閉",
                                                           .outputToClosedPipe = true},
                                           InformationCase{.name = "HelpToAClosedOutput",
                                                           .option = "--help",
                                                           .reason = "檔案未開啟或已關閉",
                                                           .outputClosed = true},
                                           InformationCase{.name = "VersionToAClosedOutput",
                                                           .option = "--version",
                                                           .reason = "檔案未開啟或已關閉",
                                                           .outputClosed = true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxgpx::testing
