// Preloaded into qxgpx-convert (or linked into the window tests) to put the program at one
// known place of a run, however slow the machine, or to make a call fail there.
//
// The gate: QXGPX_TEST_GATE names a folder with two FIFOs, "reached" and "release", that the
// test holds open; QXGPX_TEST_GATE_CALL names the place: the first call of fsync, linkat or
// renameat, once made, or the first wait for room to write (a poll for POLLOUT, made once a
// write found the pipe full), before it begins. There a byte is written to "reached", and the
// program goes on only once the test writes a byte to "release", so that a signal or a click
// sent in between lands right there. The gate is taken once for each folder.
//
// Faults: QXGPX_TEST_FAILING_CALL=fsync with QXGPX_TEST_FAILING_ERRNO makes fsync fail with
// that errno, as a failing device does; QXGPX_TEST_FAULT_CALL with QXGPX_TEST_FAULT_SIGNAL
// makes the program raise that signal after the first such call, as a fault of its own would;
// QXGPX_TEST_NO_TMPFILE refuses every nameless temporary file (EOPNOTSUPP), as a file system
// without them (FUSE) does.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function original(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool named(const char* variable, const char* name) {
    const char* wanted = std::getenv(variable);
    return wanted != nullptr && std::strcmp(wanted, name) == 0;
}

std::string gateFile(const char* name) {
    const char* folder = std::getenv("QXGPX_TEST_GATE");
    return folder == nullptr ? std::string() : std::string(folder) + "/" + name;
}

// True the first time `name` is the call the gate is at: the gate's folder is taken by
// creating a file in it, which only one call, on any thread, can.
bool isTheGate(const char* name) {
    if (!named("QXGPX_TEST_GATE_CALL", name)) return false;
    const std::string taken = gateFile("taken");
    if (taken.empty()) return false;
    const int file = open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) return false;
    close(file);
    return true;
}

// Opens a FIFO of the gate; the test holds both ends of each, so that no open waits.
int openGate(const char* name, int mode) {
    const std::string path = gateFile(name);
    return path.empty() ? -1 : open(path.c_str(), mode | O_CLOEXEC);
}

void tellReached() {
    const int file = openGate("reached", O_WRONLY);
    if (file < 0) return;
    while (write(file, "!", 1) < 0 && errno == EINTR) {
    }
    close(file);
}

// Waits until the test releases the gate. A signal's handler that runs on this thread ends a
// read made without SA_RESTART: the wait goes on until the release.
void waitForRelease() {
    const int file = openGate("release", O_RDONLY);
    if (file < 0) return;
    char byte = 0;
    while (read(file, &byte, 1) < 0 && errno == EINTR) {
    }
    close(file);
}

// Holds the program at the call named `name`, once, until the test releases it.
void holdAt(const char* name) {
    if (!isTheGate(name)) return;
    const int saved = errno;  // the call's result stands
    tellReached();
    waitForRelease();
    errno = saved;
}

// True, with errno set, when the call named `name` is to fail.
bool failing(const char* name) {
    const char* code = std::getenv("QXGPX_TEST_FAILING_ERRNO");
    if (!named("QXGPX_TEST_FAILING_CALL", name) || code == nullptr) return false;
    errno = std::atoi(code);
    return true;
}

std::atomic<bool> faulted{false};

// Raises the fault signal, once, after the call named `name`.
void faultAfter(const char* name) {
    const char* signal = std::getenv("QXGPX_TEST_FAULT_SIGNAL");
    if (!named("QXGPX_TEST_FAULT_CALL", name) || signal == nullptr) return;
    if (faulted.exchange(true)) return;
    // The core dump the default action makes would land in the test's folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::raise(std::atoi(signal));
}

void after(const char* name) {
    faultAfter(name);
    holdAt(name);
}

bool nameless(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

template <typename Open>
int openWithout(const char* name, int folder, const char* path, int flags, mode_t mode) {
    if (nameless(flags) && std::getenv("QXGPX_TEST_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto call = original<Open>(name);
    return call(folder, path, flags, mode);
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || nameless(flags) ? static_cast<mode_t>(va_arg(arguments, int))
                                                     : 0;
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWithout<int (*)(int, const char*, int, ...)>("openat", folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openWithout<int (*)(int, const char*, int, ...)>("openat64", folder, path, flags, mode);
}

extern "C" int fsync(int descriptor) {
    static const auto call = original<int (*)(int)>("fsync");
    const int result = call(descriptor);
    if (failing("fsync")) return -1;
    after("fsync");
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto call = original<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = call(fromFolder, from, toFolder, to, flags);
    after("linkat");
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto call = original<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = call(fromFolder, from, toFolder, to);
    after("renameat");
    return result;
}

extern "C" int poll(pollfd* waits, nfds_t count, int timeout) {
    static const auto call = original<int (*)(pollfd*, nfds_t, int)>("poll");
    bool forRoom = false;
    for (nfds_t i = 0; i < count; ++i) forRoom = forRoom || (waits[i].events & POLLOUT) != 0;
    if (forRoom) holdAt("poll");
    return call(waits, count, timeout);
}
