#pragma once

#include <sys/types.h>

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
    // Closes standard input and waits for the end.
    ProgramResult wait();
    // Waits for the end with standard input still open, so that a read would block.
    ProgramResult waitKeepingInputOpen();

  private:
    std::unique_ptr<TemporaryFolder> streams_;
    pid_t child_ = -1;
    int input_ = -1;
};

}  // namespace qxgpx::testing
