#include "tests/support/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr std::chrono::seconds kLongestRun{120};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::to_string(errno));
}

// Reads what the program writes to a pseudo-terminal until it closes its end.
std::string drainTerminal(int master) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return text;  // EIO once the last writer has gone
        }
    }
}

// In a child: gives up root, so that permissions apply; false when that is not possible.
bool dropPrivileges() {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
           geteuid() == kNobody;
}

// Starts the program with `in` as its standard input (-1: the file "in" of `streams`),
// its output in the file "out" and its errors in "err" or on `terminal`.
pid_t startChild(const ProgramStart& start, const std::filesystem::path& streams, int in,
                 const std::string& terminal, int out = -1) {
    const pid_t child = fork();
    if (child < 0) fail("fork");
    if (child > 0) return child;

    if (in < 0) {
        in = open((start.inputFrom.empty() ? streams / "in" : start.inputFrom).c_str(), O_RDONLY);
    }
    if (out >= 0) {
        // Given by the caller.
    } else if (start.outputToClosedPipe) {
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            out = ends[1];
        }
    } else if (!start.outputTo.empty()) {
        out = open(start.outputTo.c_str(), O_WRONLY);
    } else {
        out = open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const int err = terminal.empty()
                        ? open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                        : open(terminal.c_str(), O_WRONLY | O_NOCTTY);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(start.folder.c_str()) != 0) {
        _exit(125);
    }
    if (start.inputClosed) close(0);
    if (start.outputClosed) close(1);
    if (start.openFileLimit > 0) {
        for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
        const rlimit limit{start.openFileLimit, start.openFileLimit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
    }
    if (start.unprivileged && !dropPrivileges()) _exit(126);
    // The program meets these signals as a shell would start it: it must deal with them itself
    // (an ignored signal would stay ignored across exec).
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                       SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGPWR}) {
        std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const std::string& setting : start.environment) {
        const auto equals = setting.find('=');
        if (equals == std::string::npos) _exit(125);
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (start.fileSizeLimit > 0) {
        const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    std::vector<std::string> words{start.program.string()};
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int waitFor(pid_t child, std::chrono::milliseconds limit = kLongestRun) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) fail("waitpid");
        if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramResult runProgram(const ProgramStart& start) {
    TemporaryFolder streams;
    writeFile(streams / "in", start.input);

    int master = -1;
    std::string terminal;
    if (start.errorOnTerminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("posix_openpt");
        terminal = ptsname(master);
    }
    const pid_t child = startChild(start, streams.path(), -1, terminal);

    ProgramResult result;
    if (master >= 0) {
        result.err = drainTerminal(master);
        close(master);
    }
    result.exitStatus = waitFor(child);
    result.out = readFile(streams / "out");
    if (master < 0) result.err = readFile(streams / "err");
    return result;
}

RunningProgram::RunningProgram(const ProgramStart& start)
    : streams_(std::make_unique<TemporaryFolder>()) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) fail("pipe");
    // A program that ends early must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    ProgramStart fromPipe = start;
    fromPipe.inputFrom.clear();
    fromPipe.errorOnTerminal = false;
    int outputEnds[2] = {-1, -1};
    if (start.outputToStalledPipe && pipe2(outputEnds, O_CLOEXEC) != 0) fail("pipe");
    child_ = startChild(fromPipe, streams_->path(), pipeEnds[0], "", outputEnds[1]);
    close(pipeEnds[0]);
    if (outputEnds[1] >= 0) close(outputEnds[1]);
    stalledOutput_ = outputEnds[0];
    input_ = pipeEnds[1];
    write(start.input);
}

RunningProgram::~RunningProgram() {
    closeInput();
    if (stalledOutput_ >= 0) close(stalledOutput_);
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitFor(child_);
    }
}

void RunningProgram::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(input_, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            // A program that has ended reads no more; its end is told by wait().
            if (errno == EPIPE) return;
            fail("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void RunningProgram::closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void RunningProgram::sendSignal(int signal) { kill(child_, signal); }

bool RunningProgram::holdsFileIn(const std::filesystem::path& folder, std::uintmax_t bytes,
                                 int files) {
    namespace fs = std::filesystem;
    const fs::path wanted = fs::canonical(folder);
    const fs::path descriptors = "/proc/" + std::to_string(child_) + "/fd";
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        int held = 0;
        for (const auto& entry : fs::directory_iterator(descriptors, error)) {
            // An anonymous file shows as "folder/#inode (deleted)".
            const fs::path name = fs::read_symlink(entry.path(), error);
            if (error || name.parent_path() != wanted) continue;
            const auto size = fs::file_size(entry.path(), error);
            if (!error && size >= bytes) ++held;
        }
        if (held >= files) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

namespace {
// Waits up to `limit` until no reader is left of the pipe written through `writer`.
bool readerGone(int writer, std::chrono::milliseconds limit) {
    pollfd end{writer, 0, 0};  // no events asked: only POLLERR, once the reader has gone
    int ready = 0;
    while ((ready = poll(&end, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
    }
    return ready == 1 && (end.revents & POLLERR) != 0;
}
}  // namespace

bool RunningProgram::closesInput() { return input_ >= 0 && readerGone(input_, kLongestRun); }

bool RunningProgram::hasClosedInput() {
    return input_ >= 0 && readerGone(input_, std::chrono::milliseconds(0));
}

ProgramResult RunningProgram::wait() {
    closeInput();
    return waitKeepingInputOpen();
}

ProgramResult RunningProgram::waitKeepingInputOpen() { return waitAtMost(kLongestRun); }

ProgramResult RunningProgram::waitAtMost(std::chrono::milliseconds limit) {
    ProgramResult result;
    result.exitStatus = waitFor(child_, limit);
    child_ = -1;
    result.out = readFile(streams_->path() / "out");
    result.err = readFile(streams_->path() / "err");
    return result;
}

}  // namespace qxgpx::testing
