#pragma once

#include <cstdint>
#include <string>

#include "core/base/date_time.h"

namespace qxgpx {

// Where a log's tracks start: at its first row and at each row after a pause of the step's
// minutes or more; names each track, with the next serial where a name would repeat.
class TrackSplitter {
  public:
    // Tells whether the row at `time` starts a track.
    bool startsTrack(LocalDateTime time, int stepMinutes) {
        if (firstRow_) {
            previousTime_ = time;
            firstRow_ = false;
        }
        if (roundedMinutesBetween(time, previousTime_) >= stepMinutes) {
            closePending_ = true;
            newTrack_ = true;
        }
        return newTrack_;
    }
    // Names the track that the row at `time` starts; returns whether an open track ends first.
    bool nameTrack(LocalDateTime time);
    void trackOpened() {
        trackOpen_ = true;
        newTrack_ = false;
    }
    // Takes the row at `time` as the last.
    void rowTaken(LocalDateTime time) { previousTime_ = time; }

    const std::string& name() const { return lastName_; }
    bool trackOpen() const { return trackOpen_; }

  private:
    bool firstRow_ = true;
    bool newTrack_ = true;
    bool closePending_ = false;
    bool trackOpen_ = false;
    LocalDateTime previousTime_{};
    std::int64_t counter_ = 1;
    std::string lastName_;
};

}  // namespace qxgpx
