// Every signal that ends qxgpx-convert lets it remove its temporary file first, whatever the
// program is doing: reading, writing into a pipe that nobody reads, or putting the finished
// file in place. What the exit status says always matches what is on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Time enough for a program that acts on a signal at once, and far below one that waits on.
constexpr milliseconds kPromptEnd{10000};

std::string interruptionMessage(const std::string& source, const std::string& target) {
    return "qxgpx-convert：轉換「" + source + "」時被中斷，目的檔「" + target + "」未變更\n";
}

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
    ASSERT_TRUE(program.holdsFileIn(folder.path()));
    for (int i = 0; i < c.times; ++i) program.sendSignal(c.signal);
    const ProgramResult finish = program.waitAtMost(kPromptEnd);

    EXPECT_EQ(finish.exitStatus, 128 + c.signal) << finish.err;
    EXPECT_EQ(finish.err, interruptionMessage("標準輸入", "out.gpx"));
    EXPECT_EQ(snapshot(folder.path()), before) << "no temporary file, the target unchanged";
}

// Every signal whose default ends the program, bar SIGKILL and the program's own faults.
INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignalTest,
    ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"InterruptTwice", SIGINT, 2},
                      SignalCase{"Terminate", SIGTERM}, SignalCase{"HangUp", SIGHUP},
                      SignalCase{"Quit", SIGQUIT}, SignalCase{"User1", SIGUSR1},
                      SignalCase{"User2", SIGUSR2}, SignalCase{"Alarm", SIGALRM},
                      SignalCase{"CpuTimeLimit", SIGXCPU}, SignalCase{"Profiling", SIGPROF},
                      SignalCase{"VirtualAlarm", SIGVTALRM}, SignalCase{"Power", SIGPWR},
                      SignalCase{"Poll", SIGPOLL}, SignalCase{"StackFault", SIGSTKFLT},
                      SignalCase{"FirstRealTime", SIGRTMIN}, SignalCase{"LastRealTime", SIGRTMAX}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings that make the program's first call of `call` wait two seconds once made,
// and create `mark` when it starts to wait.
std::vector<std::string> slowCall(const std::string& call, const fs::path& mark) {
    std::string sanitizer = "verify_asan_link_order=0";
    if (const char* options = std::getenv("ASAN_OPTIONS")) sanitizer += std::string(":") + options;
    return {"LD_PRELOAD=" QXGPX_SLOW_CALL_SHIM, "QXGPX_TEST_SLOW_CALL=" + call,
            "QXGPX_TEST_SLOW_MARK=" + mark.string(), "ASAN_OPTIONS=" + sanitizer};
}

bool appears(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// What a run of qxgpx-convert left alone writes of `log`.
struct Converted {
    std::string gpx;
    std::string report;
};

Converted convertedAlone(const std::string& log) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", log);
    const ProgramResult finish = runConvert(
        {.arguments = {"log.csv", "-o", "log.gpx", "--report", "r.csv"}, .folder = folder.path()});
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    return {readFile(folder / "log.gpx"), readFile(folder / "r.csv")};
}

const std::string kOldReport = "the user's earlier report\n";

// The files a run with or without its report leaves in the folder.
std::vector<std::string> runFiles(bool report) {
    if (report) return {"log.csv", "out.gpx", "out.report.csv"};
    return {"log.csv", "out.gpx"};
}

struct CommitCase {
    const char* name;
    const char* call;  // the call the signal lands right after
    int signal;
    int jobs;
    bool completed;       // the file was in place when the signal came
    bool report = false;  // with a report, which goes in place first
};

void PrintTo(const CommitCase& c, std::ostream* out) { *out << c.name; }

class SignalDuringTheCommit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(SignalDuringTheCommit, IsReportedAsWhatIsOnDisk) {
    const CommitCase& c = GetParam();
    const std::string log = longLog(40000);
    const Converted converted = convertedAlone(log);
    TemporaryFolder folder;
    TemporaryFolder marks;
    writeFile(folder / "log.csv", log);
    writeFile(folder / "out.gpx", kOldTarget);
    std::vector<std::string> arguments = {"-q",      "-f", "-j",     std::to_string(c.jobs),
                                          "log.csv", "-o", "out.gpx"};
    if (c.report) {
        writeFile(folder / "out.report.csv", kOldReport);
        arguments.insert(arguments.end(), {"--report", "out.report.csv"});
    }
    const auto before = snapshot(folder.path());

    RunningProgram program(convertStart({.arguments = arguments,
                                         .folder = folder.path(),
                                         .environment = slowCall(c.call, marks / "mark")}));
    ASSERT_TRUE(appears(marks / "mark")) << "the program never called " << c.call;
    program.sendSignal(c.signal);
    const ProgramResult finish = program.waitAtMost(kPromptEnd);

    if (c.completed) {
        EXPECT_EQ(finish.exitStatus, 0) << finish.err;
        EXPECT_EQ(finish.err, "");
        EXPECT_TRUE(readFile(folder / "out.gpx") == converted.gpx) << "the new GPX in place";
        if (c.report) {
            EXPECT_EQ(readFile(folder / "out.report.csv"), converted.report);
        }
        EXPECT_EQ(filesUnder(folder.path()), runFiles(c.report));
    } else {
        EXPECT_EQ(finish.exitStatus, 128 + c.signal) << finish.err;
        EXPECT_EQ(finish.err, interruptionMessage("log.csv", "out.gpx"));
        EXPECT_EQ(snapshot(folder.path()), before) << "no temporary file, the target unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalDuringTheCommit,
    ::testing::Values(
        // The replaced file's flush to disk, the longest step of all.
        CommitCase{"InTheFlushToDisk", "fsync", SIGTERM, 1, false},
        CommitCase{"InTheFlushToDiskFourThreads", "fsync", SIGINT, 4, false},
        // Named, just before the rename: the name is removed again.
        CommitCase{"AfterTheTemporaryNameIsGiven", "linkat", SIGHUP, 1, false},
        CommitCase{"AfterTheTemporaryNameIsGivenFourThreads", "linkat", SIGTERM, 4, false},
        // Once renamed, the run has done its work.
        CommitCase{"AfterTheRename", "renameat", SIGTERM, 1, true},
        CommitCase{"AfterTheRenameFourThreads", "renameat", SIGINT, 4, true},
        // The GPX's flush comes before the report's: both are kept.
        CommitCase{"InTheFlushToDiskWithAReport", "fsync", SIGTERM, 1, false, true},
        // The report is the first to go in place: the GPX follows it.
        CommitCase{"AfterTheReportIsInPlace", "renameat", SIGTERM, 1, true, true},
        CommitCase{"AfterTheReportIsInPlaceFourThreads", "renameat", SIGHUP, 4, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct StalledCase {
    const char* name;
    int jobs;
    bool fifo;  // a FIFO as the target instead of standard output
};

void PrintTo(const StalledCase& c, std::ostream* out) { *out << c.name; }

class SignalWhileOutputStalls : public ::testing::TestWithParam<StalledCase> {};

// Waits up to 30 seconds until the pipe read through `reader` holds half its capacity or more
// and takes no more for 100 ms: its writer waits.
bool fillsAndStalls(int reader) {
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int last = -1;
    while (capacity > 0 && std::chrono::steady_clock::now() < deadline) {
        int waiting = 0;
        if (ioctl(reader, FIONREAD, &waiting) != 0) return false;
        if (waiting >= capacity / 2 && waiting == last) return true;
        last = waiting;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
}

// The reader holds its end and never reads: every write waits once the pipe is full.
TEST_P(SignalWhileOutputStalls, EndsTheProgramAtOnce) {
    const StalledCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "log.csv", longLog(40000));
    int reader = -1;
    if (c.fifo) {
        ASSERT_EQ(mkfifo((folder / "out.fifo").c_str(), 0600), 0);
        reader = open((folder / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    const std::vector<std::string> arguments = {"-j", std::to_string(c.jobs), "log.csv", "-o",
                                                c.fifo ? "out.fifo" : "-"};
    RunningProgram program(convertStart(
        {.arguments = arguments, .folder = folder.path(), .outputToStalledPipe = !c.fifo}));
    ASSERT_TRUE(fillsAndStalls(c.fifo ? reader : program.stalledOutput()));
    program.sendSignal(SIGTERM);
    const ProgramResult finish = program.waitAtMost(kPromptEnd);
    if (reader >= 0) close(reader);

    EXPECT_EQ(finish.exitStatus, 128 + SIGTERM) << finish.err;
    EXPECT_NE(finish.err.find("轉換「log.csv」時被中斷"), std::string::npos) << finish.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalWhileOutputStalls,
                         ::testing::Values(StalledCase{"StandardOutputOneThread", 1, false},
                                           StalledCase{"StandardOutputFourThreads", 4, false},
                                           StalledCase{"FifoOneThread", 1, true},
                                           StalledCase{"FifoFourThreads", 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs side by side, each blocked reading a FIFO: one signal stops them all, and the
// program's threads share what the signal set without a race (the ThreadSanitizer build
// would report one on standard error).
TEST(SignalDuringRunsSideBySide, StopsEveryRunAndLeavesNothing) {
    TemporaryFolder folder;
    const std::vector<std::string> names = {"a", "b", "c", "d"};
    std::vector<int> writers;
    std::vector<std::string> arguments = {"-j", "4"};
    for (const std::string& name : names) {
        ASSERT_EQ(mkfifo((folder / (name + ".csv")).c_str(), 0600), 0);
        // Read and write, so that neither this open nor the program's waits for the other.
        writers.push_back(open((folder / (name + ".csv")).c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(writers.back(), 0);
        const std::string part = longLog(400);
        ASSERT_EQ(::write(writers.back(), part.data(), part.size()),
                  static_cast<ssize_t>(part.size()));
        arguments.push_back(name + ".csv");
    }
    const auto before = filesUnder(folder.path());  // the FIFOs, which are not read here
    RunningProgram program(convertStart({.arguments = arguments, .folder = folder.path()}));
    // A run's file has no bytes yet: what it wrote is still buffered.
    ASSERT_TRUE(program.holdsFileIn(folder.path(), 0));
    std::this_thread::sleep_for(milliseconds(100));  // the other runs take their sources
    program.sendSignal(SIGTERM);
    const ProgramResult finish = program.waitAtMost(kPromptEnd);
    for (const int writer : writers) close(writer);

    EXPECT_EQ(finish.exitStatus, 128 + SIGTERM) << finish.err;
    std::string expected;
    for (const std::string& name : names) {
        const std::string line = interruptionMessage(name + ".csv", name + ".gpx");
        if (finish.err.find(line) != std::string::npos) expected += line;
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(finish.err, expected) << "only the runs' own lines, in their order";
    EXPECT_EQ(filesUnder(folder.path()), before);
}

struct RandomCase {
    const char* name;
    bool report;
};

void PrintTo(const RandomCase& c, std::ostream* out) { *out << c.name; }

class RandomlyTimedSignals : public ::testing::TestWithParam<RandomCase> {};

// Signals at random moments of runs that replace a target, and its report: whatever the
// moment, nothing is left behind, the program ends, and its status says what is on disk.
TEST_P(RandomlyTimedSignals, AlwaysLeaveWhatTheStatusSays) {
    const bool report = GetParam().report;
    const std::string log = longLog(6000);
    const Converted converted = convertedAlone(log);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    std::mt19937 random(18);
    int completed = 0;
    for (int round = 0; round < 200; ++round) {
        TemporaryFolder folder;
        writeFile(folder / "log.csv", log);
        writeFile(folder / "out.gpx", kOldTarget);
        if (report) writeFile(folder / "out.report.csv", kOldReport);
        const int signal = signals[random() % 3];
        const std::string jobs = round % 2 == 0 ? "1" : "4";
        std::vector<std::string> arguments = {"-q", "-f", "-j", jobs, "log.csv", "-o", "out.gpx"};
        if (report) arguments.insert(arguments.end(), {"--report", "out.report.csv"});
        RunningProgram program(convertStart({.arguments = arguments, .folder = folder.path()}));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        program.sendSignal(signal);
        const ProgramResult finish = program.waitAtMost(kPromptEnd);
        SCOPED_TRACE("round " + std::to_string(round) + ", -j " + jobs + ", signal " +
                     std::to_string(signal));

        ASSERT_EQ(filesUnder(folder.path()), runFiles(report));
        if (finish.exitStatus == 0) {
            ++completed;
            ASSERT_TRUE(readFile(folder / "out.gpx") == converted.gpx) << "the new GPX in place";
            if (report) {
                ASSERT_EQ(readFile(folder / "out.report.csv"), converted.report);
            }
            ASSERT_EQ(finish.err, "");
        } else {
            ASSERT_EQ(finish.exitStatus, 128 + signal) << finish.err;
            ASSERT_TRUE(readFile(folder / "out.gpx") == kOldTarget) << "the earlier target kept";
            if (report) {
                ASSERT_EQ(readFile(folder / "out.report.csv"), kOldReport);
            }
            // Before the program caught signals, or before the run began, nothing is said.
            if (!finish.err.empty()) {
                ASSERT_EQ(finish.err, interruptionMessage("log.csv", "out.gpx"));
            }
        }
    }
    RecordProperty("completed", completed);
}

INSTANTIATE_TEST_SUITE_P(Runs, RandomlyTimedSignals,
                         ::testing::Values(RandomCase{"GpxAlone", false},
                                           RandomCase{"GpxAndReport", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qxgpx::testing
