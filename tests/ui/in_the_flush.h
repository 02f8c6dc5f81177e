#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QObject>
#include <QString>

namespace qxgpx::testing {

// Has `action` done on the window's thread as the events that come while the run's file is
// flushed to disk: the slow-call shim linked into the test holds the next fsync, the action is
// posted to `receiver` meanwhile, then the call is let go. The marks go into `folder`; the
// wait for the mark is guarded for a minute, and ends when this is destroyed.
class InTheFlush {
  public:
    InTheFlush(const QString& folder, QObject& receiver, std::function<void()> action);
    ~InTheFlush();
    InTheFlush(const InTheFlush&) = delete;
    InTheFlush& operator=(const InTheFlush&) = delete;

    // Tells whether an fsync was held and the action posted inside it.
    bool reached() const { return reached_; }

  private:
    QString mark_;
    QString release_;
    std::atomic<bool> reached_{false};
    std::atomic<bool> finished_{false};
    std::thread helper_;
};

}  // namespace qxgpx::testing
