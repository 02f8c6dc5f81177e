#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qxgpx::testing {

// How qxgpx-convert is started for a fault.
struct Start {
    std::vector<std::string> arguments;
    std::filesystem::path folder;  // working folder
    std::string input = {};        // standard input
    // Opened as standard input instead, when not empty; a folder gives read errors.
    std::filesystem::path inputFrom = {};
    // Runs it as a user without privileges, so that file permissions hold even for root.
    bool unprivileged = false;
    // Limits the size of every file it writes, with SIGXFSZ ignored: writes past the limit
    // come out short, as on a full disk. 0: no limit.
    std::size_t fileSizeLimit = 0;
};

struct Finish {
    int exitStatus = -1;  // 128 + the signal number when a signal ended it
    std::string out;
    std::string err;
};

// A qxgpx-convert started and not yet waited for, with its standard input kept open.
class Program {
  public:
    explicit Program(const Start& start);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void write(const std::string& bytes);
    void signal(int number);
    // Closes standard input and waits for the end; ends the program when it hangs.
    Finish wait();

  private:
    std::filesystem::path streams_;
    pid_t child_ = -1;
    int input_ = -1;
};

// Runs qxgpx-convert to its end.
Finish runConvert(const Start& start);

// Tells whether a program started unprivileged reaches `scratchFolder` and is refused
// writing in a folder of mode 0555 there; false when neither the user nor a switch to an
// unprivileged one gives that.
bool permissionsHold(const std::filesystem::path& scratchFolder);

// Every file, folder and link under a folder with its kind, mode and a hash of its bytes,
// so that a test can tell that a failed run left everything as it was.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

}  // namespace qxgpx::testing
