// The program's own faults end it at once, with their default action, but first remove the
// named temporary files of its runs, where the file system has no nameless ones, and put back
// a report already put in place before its GPX.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

const std::string kOldReport = "the user's earlier report\n";

struct FaultSignalCase {
    const char* name;
    int signal;
    const char* call;  // raised right after the program's first call of it
};

void PrintTo(const FaultSignalCase& c, std::ostream* out) { *out << c.name; }

class FaultSignalTest : public ::testing::TestWithParam<FaultSignalCase> {};

TEST_P(FaultSignalTest, EndsTheProgramAsTheFaultWouldAndLeavesEveryFileAsItWas) {
    const FaultSignalCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "log.csv", longLog(4000));
    writeFile(folder / "log.gpx", kOldTarget);
    writeFile(folder / "log.report.csv", kOldReport);
    const auto before = snapshot(folder.path());
    std::string sanitizer =
        "verify_asan_link_order=0:handle_abort=0:handle_segv=0:handle_sigbus=0:"
        "handle_sigfpe=0:handle_sigill=0";
    if (const char* options = std::getenv("ASAN_OPTIONS")) sanitizer += std::string(":") + options;
    const ProgramResult finish =
        runConvert({.arguments = {"-q", "-f", "--reports", "log.csv"},
                    .folder = folder.path(),
                    .environment = {"LD_PRELOAD=" + callGateShim(), "QXGPX_TEST_NO_TMPFILE=1",
                                    std::string("QXGPX_TEST_FAULT_CALL=") + c.call,
                                    "QXGPX_TEST_FAULT_SIGNAL=" + std::to_string(c.signal),
                                    "ASAN_OPTIONS=" + sanitizer}});

    EXPECT_EQ(finish.exitStatus, 128 + c.signal) << finish.err;
    EXPECT_EQ(snapshot(folder.path()), before)
        << "no temporary file, the GPX and the report as they were";
}

// The GPX's flush to disk comes when both temporary files are named and written; the first
// rename puts the report in place, its earlier file kept aside under a temporary name.
INSTANTIATE_TEST_SUITE_P(
    Signals, FaultSignalTest,
    ::testing::Values(FaultSignalCase{"AbortInTheFlush", SIGABRT, "fsync"},
                      FaultSignalCase{"SegmentationFaultInTheFlush", SIGSEGV, "fsync"},
                      FaultSignalCase{"BusErrorInTheFlush", SIGBUS, "fsync"},
                      FaultSignalCase{"TrapInTheFlush", SIGTRAP, "fsync"},
                      FaultSignalCase{"BadSystemCallInTheFlush", SIGSYS, "fsync"},
                      FaultSignalCase{"ArithmeticFaultInTheFlush", SIGFPE, "fsync"},
                      FaultSignalCase{"IllegalInstructionInTheFlush", SIGILL, "fsync"},
                      FaultSignalCase{"AbortOnceTheReportIsInPlace", SIGABRT, "renameat"},
                      FaultSignalCase{"SegmentationFaultOnceTheReportIsInPlace", SIGSEGV,
                                      "renameat"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxgpx::testing
