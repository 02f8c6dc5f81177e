// Holds one call of the function named in QXGPX_TEST_SLOW_CALL (fsync, linkat or renameat)
// once it is made, so that a test can act right inside it: preloaded into qxgpx-convert by
// the tests of signals that land while the finished file is put in place, linked into the
// window tests that press Exit there. The call that first creates the file
// QXGPX_TEST_SLOW_MARK is held, once for each mark; it returns when the file
// QXGPX_TEST_SLOW_RELEASE appears, or, without one, two seconds later. Preloaded by the
// tests of reasons, it makes fsync fail with the errno they ask for, as a failing device does.
//
// With QXGPX_TEST_FAULT_CALL and QXGPX_TEST_FAULT_SIGNAL instead, the first call of the
// function named is made and the program then raises the signal named by its number, as a
// fault of its own would. With QXGPX_TEST_NO_TMPFILE set, every nameless temporary file is
// refused (EOPNOTSUPP), as on a file system without them (FUSE).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template <typename Function>
Function original(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Waits until `release` exists; a guard against a test that never releases, far longer than
// any test takes to.
void waitForRelease(const char* release) {
    const timespec step{0, 1000000};
    for (long waited = 0; waited < 300000 && access(release, F_OK) != 0; ++waited) {
        nanosleep(&step, nullptr);
    }
}

// Marks the moment and waits after the call named `name`, when it is the first to mark.
void slowAfter(const char* name) {
    const char* wanted = std::getenv("QXGPX_TEST_SLOW_CALL");
    const char* mark = std::getenv("QXGPX_TEST_SLOW_MARK");
    if (wanted == nullptr || mark == nullptr || std::strcmp(wanted, name) != 0) return;
    const int saved = errno;
    const int file = open(mark, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        errno = saved;
        return;
    }
    close(file);
    if (const char* release = std::getenv("QXGPX_TEST_SLOW_RELEASE")) {
        waitForRelease(release);
    } else {
        // A signal ends the wait early; the call's result stands either way. Long enough for
        // a test that is slow to see the mark on a loaded machine (half a second was not,
        // once, under the thread sanitizer).
        timespec wait{2, 0};
        nanosleep(&wait, nullptr);
    }
    errno = saved;
}

// Returns true, with errno set, when the call named `name` is to fail as the tests of
// reasons ask: QXGPX_TEST_FAILING_CALL names it, QXGPX_TEST_FAILING_ERRNO gives its errno.
bool failing(const char* name) {
    const char* wanted = std::getenv("QXGPX_TEST_FAILING_CALL");
    const char* code = std::getenv("QXGPX_TEST_FAILING_ERRNO");
    if (wanted == nullptr || code == nullptr || std::strcmp(wanted, name) != 0) return false;
    errno = std::atoi(code);
    return true;
}

std::atomic<bool> faulted{false};

// Raises the fault signal, once, after the call named `name`.
void faultAfter(const char* name) {
    const char* wanted = std::getenv("QXGPX_TEST_FAULT_CALL");
    const char* signal = std::getenv("QXGPX_TEST_FAULT_SIGNAL");
    if (wanted == nullptr || signal == nullptr || std::strcmp(wanted, name) != 0) return;
    if (faulted.exchange(true)) return;
    // The core dump the default action makes would land in the test's folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::raise(std::atoi(signal));
}

void after(const char* name) {
    faultAfter(name);
    slowAfter(name);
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
