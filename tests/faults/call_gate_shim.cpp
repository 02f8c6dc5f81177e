// Preloaded into qxgpx-convert by the tests of signals that must land at one known place of a
// run. QXGPX_TEST_GATE names a folder with two FIFOs, "reached" and "release", that the test
// holds open; QXGPX_TEST_GATE_CALL names the place: the first call of fsync, linkat or
// renameat, once made, or the first wait for room to write (a poll for POLLOUT, made once a
// write found the pipe full), before it begins. There a byte is written to "reached", and the
// program goes on only once the test writes a byte to "release", so that a signal sent in
// between lands right there, however slow the machine.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> reached{false};

template <typename Function>
Function original(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Opens the FIFO `name` of the gate's folder; the test holds both ends of each, so that no
// open waits.
int openGate(const char* name, int mode) {
    const char* folder = std::getenv("QXGPX_TEST_GATE");
    if (folder == nullptr) return -1;
    return open((std::string(folder) + "/" + name).c_str(), mode | O_CLOEXEC);
}

// True, once, when `name` is the call the gate is at.
bool isTheGate(const char* name) {
    const char* wanted = std::getenv("QXGPX_TEST_GATE_CALL");
    if (wanted == nullptr || std::strcmp(wanted, name) != 0) return false;
    return !reached.exchange(true);
}

void tellReached() {
    const int file = openGate("reached", O_WRONLY);
    if (file < 0) return;
    while (write(file, "!", 1) < 0 && errno == EINTR) {
    }
    close(file);
}

// Waits until the test releases the gate or goes. The signal's handler, when it runs on this
// thread, ends a wait without SA_RESTART: the wait goes on until the release.
void waitForRelease() {
    const int file = openGate("release", O_RDONLY);
    if (file < 0) return;
    char byte = 0;
    while (read(file, &byte, 1) < 0 && errno == EINTR) {
    }
    close(file);
}

// Holds the program at the call named `name`, once, until the test releases it.
void holdAfter(const char* name) {
    if (!isTheGate(name)) return;
    const int saved = errno;  // the call's result stands
    tellReached();
    waitForRelease();
    errno = saved;
}

}  // namespace

extern "C" int fsync(int descriptor) {
    static const auto call = original<int (*)(int)>("fsync");
    const int result = call(descriptor);
    holdAfter("fsync");
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto call = original<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = call(fromFolder, from, toFolder, to, flags);
    holdAfter("linkat");
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto call = original<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = call(fromFolder, from, toFolder, to);
    holdAfter("renameat");
    return result;
}

extern "C" int poll(pollfd* waits, nfds_t count, int timeout) {
    static const auto call = original<int (*)(pollfd*, nfds_t, int)>("poll");
    bool forRoom = false;
    for (nfds_t i = 0; i < count; ++i) forRoom = forRoom || (waits[i].events & POLLOUT) != 0;
    if (forRoom) holdAfter("poll");
    return call(waits, count, timeout);
}
