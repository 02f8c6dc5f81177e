#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::testing {

class TemporaryFolder;

// One start of a program, with its standard streams taken from and kept in memory.
struct ProgramStart {
    std::filesystem::path program = {};
    std::vector<std::string> arguments = {};
    std::filesystem::path folder = {};  // working folder
    std::string input = {};             // standard input
    bool errorOnTerminal = false;       // standard error a pseudo-terminal instead of a file
    // Opened as standard input instead of `input`, when not empty; a folder gives read errors.
    std::filesystem::path inputFrom = {};
    // Runs it as a user without privileges, so that file permissions hold even for root.
    bool unprivileged = false;
    // Limits the size of every file it writes: past the limit a write raises SIGXFSZ, which
    // the program must ignore so that the write comes out short, as on a full disk. 0: no limit.
    std::size_t fileSizeLimit = 0;
    // Standard output a pipe whose reader has gone: a write raises SIGPIPE and fails.
    bool outputToClosedPipe = false;
    // Opened as standard output instead of a file the result is read from, when not empty:
    // /dev/full fails every write as a full disk does.
    std::filesystem::path outputTo = {};
    // Standard input or output closed, as `<&-` and `>&-` start it.
    bool inputClosed = false;
    bool outputClosed = false;
    // Limits the descriptors it may hold open, its standard streams among them; the test's
    // own others are closed first. 0: no limit.
    std::size_t openFileLimit = 0;
    // Standard output a pipe that the test holds and never reads (RunningProgram only): once
    // it is full, every write waits.
    bool outputToStalledPipe = false;
    // Settings added to the program's environment, as "NAME=value".
    std::vector<std::string> environment = {};
};

struct ProgramResult {
    int exitStatus = -1;  // 128 + the signal number when a signal ended the program
    std::string out;
    std::string err;
};

// Runs the program to its end; one that hangs is ended after two minutes, so that the test
// fails instead of waiting forever.
ProgramResult runProgram(const ProgramStart& start);

// A program started with a pipe as its standard input, which the test feeds while it runs;
// `input` is written to it first. `errorOnTerminal` and `inputFrom` of the start are not used.
class RunningProgram {
  public:
    explicit RunningProgram(const ProgramStart& start);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void write(std::string_view bytes);
    void closeInput();
    void sendSignal(int signal);
    // Waits until the program holds `files` files open in `folder`, named or not, each of at
    // least `bytes` bytes; false when it has not after two minutes, a guard against a hang.
    bool holdsFileIn(const std::filesystem::path& folder, std::uintmax_t bytes = 1, int files = 1);
    // Waits until the program has closed its standard input, as qxgpx-convert's handler of an
    // ending signal does once it has noted the signal; false when it has not after two minutes.
    bool closesInput();
    // Whether the program has closed its standard input by now.
    bool hasClosedInput();
    // Closes standard input and waits for the end.
    ProgramResult wait();
    // Waits for the end with standard input still open, so that a read would block.
    ProgramResult waitKeepingInputOpen();
    // Like waitKeepingInputOpen(), but ends the program with SIGKILL after `limit`.
    ProgramResult waitAtMost(std::chrono::milliseconds limit);
    // The read end of the stalled pipe of its standard output, or -1.
    int stalledOutput() const { return stalledOutput_; }
    pid_t pid() const { return child_; }

  private:
    std::unique_ptr<TemporaryFolder> streams_;
    pid_t child_ = -1;
    int input_ = -1;
    int stalledOutput_ = -1;  // the read end of a stalled standard output
};

}  // namespace qxgpx::testing
