// Holds one call of the function named in QXGPX_TEST_SLOW_CALL (fsync, linkat or renameat)
// once it is made, so that a test can act right inside it: preloaded into qxgpx-convert by
// the tests of signals that land while the finished file is put in place, linked into the
// window tests that press Exit there. The call that first creates the file
// QXGPX_TEST_SLOW_MARK is held, once for each mark; it returns when the file
// QXGPX_TEST_SLOW_RELEASE appears, or, without one, two seconds later. Preloaded by the
// tests of reasons, it makes fsync fail with the errno they ask for, as a failing device does.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

extern "C" int fsync(int descriptor) {
    static const auto call = original<int (*)(int)>("fsync");
    const int result = call(descriptor);
    if (failing("fsync")) return -1;
    slowAfter("fsync");
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto call = original<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = call(fromFolder, from, toFolder, to, flags);
    slowAfter("linkat");
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto call = original<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = call(fromFolder, from, toFolder, to);
    slowAfter("renameat");
    return result;
}
