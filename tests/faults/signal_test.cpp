// Every signal that ends qxgpx-convert lets it remove its temporary file first; a signal
// during a blocked read of standard input is acted on at once.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

struct SignalCase {
    const char* name;
    int signal;
    int times = 1;  // sent one right after the other
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndingSignalTest : public ::testing::TestWithParam<SignalCase> {};

// Standard input stays open and empty after the first part of the log, so the program is
// blocked in a read when the signal comes; no more input follows.
TEST_P(EndingSignalTest, DuringABlockedReadEndsAtOnceAndLeavesTheTargetAsItWas) {
    const SignalCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "out.gpx", kOldTarget);
    const auto before = snapshot(folder.path());
    RunningProgram program(replacingFromInput(folder.path()));
    ASSERT_TRUE(temporaryFileHasData(folder.path(), "out.gpx"));
    for (int i = 0; i < c.times; ++i) program.sendSignal(c.signal);
    const ProgramResult finish = program.waitKeepingInputOpen();

    EXPECT_EQ(finish.exitStatus, 128 + c.signal) << finish.err;
    EXPECT_EQ(finish.err, "qxgpx-convert：轉換「標準輸入」時被中斷，目的檔「out.gpx」未變更\n");
    EXPECT_EQ(snapshot(folder.path()), before) << "no temporary file, the target unchanged";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"InterruptTwice", SIGINT, 2},
                      SignalCase{"Terminate", SIGTERM}, SignalCase{"HangUp", SIGHUP},
                      SignalCase{"User1", SIGUSR1}, SignalCase{"User2", SIGUSR2},
                      SignalCase{"Alarm", SIGALRM}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxgpx::testing
