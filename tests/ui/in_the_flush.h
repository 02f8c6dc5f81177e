#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QObject>
#include <QString>

namespace qxgpx::testing {

// Has `action` done on the window's thread as the events that come while the run's file is
// flushed to disk: the fault tests' call gate, linked into the test, holds the next fsync at
// the FIFOs made in `folder`; the action is posted to `receiver` meanwhile, then the call is
// let go. The wait for the gate is guarded for a minute, and ends when this is destroyed.
class InTheFlush {
  public:
    InTheFlush(const QString& folder, QObject& receiver, std::function<void()> action);
    ~InTheFlush();
    InTheFlush(const InTheFlush&) = delete;
    InTheFlush& operator=(const InTheFlush&) = delete;

    // Tells whether an fsync was held and the action posted inside it.
    bool reached() const { return reached_; }

  private:
    int reachedFifo_ = -1;
    int releaseFifo_ = -1;
    std::atomic<bool> reached_{false};
    std::atomic<bool> finished_{false};
    std::thread helper_;
};

}  // namespace qxgpx::testing
