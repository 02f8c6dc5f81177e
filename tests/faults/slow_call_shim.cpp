// Preloaded into qxgpx-convert by the tests of signals that land while the finished file is
// put in place: the first call of the function named in QXGPX_TEST_SLOW_CALL (fsync, linkat
// or renameat) is made, then the file QXGPX_TEST_SLOW_MARK is created and the call returns
// two seconds later, so that a test can signal the program right inside it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<bool> slowed{false};

template <typename Function>
Function original(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Marks the moment and waits, once, after the call named `name`.
void slowAfter(const char* name) {
    const char* wanted = std::getenv("QXGPX_TEST_SLOW_CALL");
    const char* mark = std::getenv("QXGPX_TEST_SLOW_MARK");
    if (wanted == nullptr || mark == nullptr || std::strcmp(wanted, name) != 0) return;
    if (slowed.exchange(true)) return;
    const int saved = errno;
    const int file = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) close(file);
    // A signal ends the wait early; the call's result stands either way. Long enough for a
    // test that is slow to see the mark on a loaded machine (half a second was not, once,
    // under the thread sanitizer).
    timespec wait{2, 0};
    nanosleep(&wait, nullptr);
    errno = saved;
}

}  // namespace

extern "C" int fsync(int descriptor) {
    static const auto call = original<int (*)(int)>("fsync");
    const int result = call(descriptor);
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
