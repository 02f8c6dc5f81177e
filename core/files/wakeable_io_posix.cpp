// Waits that a signal ends, through a pipe every wait watches (see core/files/wakeable_io.h).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "core/files/wakeable_io.h"

namespace qxgpx {

namespace {
// A pipe that holds a byte once the writes are to end: every wait for room watches it too.
std::atomic<int> wakeReadEnd{-1};
std::atomic<int> wakeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace

void prepareWriteWaking() {
    if (wakeReadEnd.load() >= 0) return;
    int ends[2];
    if (pipe(ends) != 0) return;
    for (const int end : ends) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, O_NONBLOCK);
    }
    wakeReadEnd.store(ends[0]);
    wakeWriteEnd.store(ends[1]);
}

void wakeBlockedWrites() {
    const int end = wakeWriteEnd.load();
    if (end < 0) return;
    const int saved = errno;
    [[maybe_unused]] const ssize_t ignored = write(end, "!", 1);
    errno = saved;
}

int wakeableCopy(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        return -1;
    }
    // A flag set on the program's own descriptor would be shared with whoever else holds it,
    // such as the shell that shares a terminal.
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    const int copy = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (copy < 0) return -1;
    struct stat copied {};
    if (fstat(copy, &copied) != 0 || copied.st_dev != status.st_dev ||
        copied.st_ino != status.st_ino || copied.st_rdev != status.st_rdev) {
        close(copy);
        return -1;
    }
    return copy;
}

namespace {
// Waits for `events` on `descriptor` or for the wake-up; false on the wake-up.
bool waitFor(int descriptor, short events) {
    pollfd waits[2] = {{descriptor, events, 0}, {wakeReadEnd.load(), POLLIN, 0}};
    const int count = waits[1].fd >= 0 ? 2 : 1;
    while (poll(waits, static_cast<nfds_t>(count), -1) < 0) {
        if (errno != EINTR) return true;  // the read or write that follows tells what failed
    }
    return count == 1 || (waits[1].revents & POLLIN) == 0;
}
}  // namespace

bool waitUntilReadable(int descriptor) { return waitFor(descriptor, POLLIN); }

bool writeWakeably(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!waitFor(descriptor, POLLOUT)) return false;
    }
    return true;
}

}  // namespace qxgpx
