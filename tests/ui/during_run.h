#pragma once

#include <functional>

#include <QTimer>

#include "ui/main_window.h"

namespace qxgpx::testing {

// Calls an action each time the window handles its pending events during a run, which it
// does only while it reports a point: the moment a person's typing or clicking gets through.
// An action that waits itself is not called again inside that wait.
class DuringRun {
  public:
    DuringRun(const MainWindow& window, std::function<void()> action)
        : window_(window), action_(std::move(action)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!window_.isRunning() || inside_) return;
            ++calls_;
            inside_ = true;
            action_();
            inside_ = false;
        });
        timer_.start();
    }

    int calls() const { return calls_; }

  private:
    const MainWindow& window_;
    std::function<void()> action_;
    QTimer timer_;
    int calls_ = 0;
    bool inside_ = false;
};

}  // namespace qxgpx::testing
