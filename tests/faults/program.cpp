#include "program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace qxgpx::testing {
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr std::chrono::seconds kLongestRun{120};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " failed, errno " + std::to_string(errno));
}

// In a child: gives up root, so that permissions apply; false when that is not possible.
bool dropPrivileges() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
           geteuid() == kNobody;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

Program::Program(const Start& start) {
    char pattern[] = "/tmp/qxgpx-streams-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
    streams_ = pattern;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) fail("pipe");
    const std::string out = (streams_ / "out").string();
    const std::string err = (streams_ / "err").string();

    child_ = fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) {
        const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int inFile =
            start.inputFrom.empty() ? pipeEnds[0] : open(start.inputFrom.c_str(), O_RDONLY);
        if (outFile < 0 || errFile < 0 || inFile < 0 || dup2(inFile, 0) < 0 ||
            dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 || chdir(start.folder.c_str()) != 0) {
            _exit(125);
        }
        close(pipeEnds[1]);
        if (start.unprivileged && !dropPrivileges()) _exit(126);
        if (start.fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
            const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        std::vector<std::string> words{QXGPX_CONVERT_PROGRAM};
        words.insert(words.end(), start.arguments.begin(), start.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[0]);
    input_ = pipeEnds[1];
    write(start.input);
}

Program::~Program() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        wait();
    }
    std::error_code ignored;
    fs::remove_all(streams_, ignored);
}

void Program::write(const std::string& bytes) {
    // A program that has ended reads no more; its end is told by wait().
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

void Program::signal(int number) { kill(child_, number); }

Finish Program::wait() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    // A program that hangs is ended, so that the test fails instead of waiting forever.
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child_, &status, WNOHANG);
        if (ended == child_) break;
        if (ended < 0 && errno != EINTR) fail("waitpid");
        if (std::chrono::steady_clock::now() > deadline) kill(child_, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    child_ = -1;
    return {statusOf(status), slurp(streams_ / "out"), slurp(streams_ / "err")};
}

Finish runConvert(const Start& start) {
    Program program(start);
    return program.wait();
}

bool permissionsHold(const fs::path& scratchFolder) {
    const fs::path locked = scratchFolder / "permission-probe";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms(0555));
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        // The program must still reach the test's folder to be of any use.
        if (!dropPrivileges() || access(scratchFolder.c_str(), R_OK | X_OK) != 0) _exit(2);
        const int file = open((locked / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
        _exit(file < 0 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(locked, fs::perms(0755));
    fs::remove_all(locked);
    return statusOf(status) == 0;
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string description = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status)) {
            description += "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            description += "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            // Its size and a hash of its bytes: a whole file would make failures unreadable.
            const std::string bytes = in ? slurp(entry.path()) : std::string();
            description += in ? "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                                    std::to_string(std::hash<std::string>{}(bytes))
                              : "unreadable file";
        }
        entries[fs::relative(entry.path(), folder).string()] = description;
    }
    return entries;
}

}  // namespace qxgpx::testing
