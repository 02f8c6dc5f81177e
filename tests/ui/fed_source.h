#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QString>

namespace qxgpx::testing {

// A FIFO for a run's source that the test feeds a piece at a time: the run reads what was fed,
// then waits for more, and so goes on for as long as the test wants, however fast the machine.
// The test's own reading end stays open, so that the run opens its end at once and a piece
// fed before it did waits in the FIFO. A guard ends the source after a minute, so that a run
// that never comes back fails its test instead of hanging it.
class FedSource {
  public:
    explicit FedSource(const QString& path);
    ~FedSource();
    FedSource(const FedSource&) = delete;
    FedSource& operator=(const FedSource&) = delete;

    bool isValid() const { return reader_ >= 0 && writer_ >= 0; }
    // Adds bytes to the source without waiting; false when they do not fit in the FIFO.
    bool feed(const QByteArray& bytes);
    // Tells whether the guard had to end the source.
    bool endedByGuard() const { return endedByGuard_; }

  private:
    int reader_ = -1;
    int writer_ = -1;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::atomic<bool> endedByGuard_{false};
    std::thread guard_;
};

}  // namespace qxgpx::testing
