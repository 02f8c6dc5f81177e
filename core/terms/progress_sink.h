#pragma once

#include <cstdint>
#include <string>

namespace qxgpx {

// What a run tells its front end, in this order: runStarted, then trackStarted and
// pointWritten as the file grows, then either runFinished or runFailed. A stopped run
// reports neither.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;

    virtual void runStarted() = 0;
    virtual void trackStarted(const std::string& name) = 0;
    // Counts the points of the current track, this one included.
    virtual void pointWritten(std::int32_t count) = 0;
    virtual void runFinished() = 0;
    // Gives a Traditional Chinese reason that names the file. The target is left as it was.
    virtual void runFailed(const std::string& reason) = 0;
    // Tells that the run is about to end: its GPX written out and about to take the target's
    // place, or a failure about to be reported. A stop asked for now is taken: the target is
    // left as it was.
    virtual void runEnding() {}
    // Tells how far the source has been read; `total` is 0 when its size is unknown.
    virtual void sourceRead(std::uint64_t bytesRead, std::uint64_t total) {
        (void)bytesRead;
        (void)total;
    }
};

}  // namespace qxgpx
