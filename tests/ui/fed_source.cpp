/*
 * Feeds a run through a FIFO. The constructor opens both ends and starts a guard thread, which
 * closes the writing end after 60 seconds unless the destructor comes first. The mutex keeps
 * feed() from writing while the guard closes that end.
 */
#include "tests/ui/fed_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace qxgpx::testing {

FedSource::FedSource(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    if (mkfifo(name.constData(), 0600) != 0) return;
    // A nonblocking open for writing fails with ENXIO while the FIFO has no reader, so this end is
    // opened first.
    reader_ = open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ >= 0) writer_ = open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    guard_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, std::chrono::seconds(60), [this] { return finished_; })) return;
        endedByGuard_ = true;
        if (writer_ >= 0) close(writer_);
        writer_ = -1;
    });
}

FedSource::~FedSource() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    guard_.join();
    if (writer_ >= 0) close(writer_);
    if (reader_ >= 0) close(reader_);
}

bool FedSource::feed(const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    // Smaller than the FIFO holds, a write that fits goes in whole.
    return writer_ >= 0 && write(writer_, bytes.constData(), std::size_t(bytes.size())) ==
                               static_cast<ssize_t>(bytes.size());
}

}  // namespace qxgpx::testing
