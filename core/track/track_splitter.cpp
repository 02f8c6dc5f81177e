/*
 * Names tracks, raising the serial only when a name after a pause would repeat the last.
 */
#include "core/track/track_splitter.h"

#include <utility>

#include "core/track/track_name.h"

namespace qxgpx {

bool TrackSplitter::nameTrack(LocalDateTime time) {
    std::string name = trackName(time, counter_);
    bool close = false;
    if (closePending_) {
        close = trackOpen_;
        // A new date does not reset the serial: 2008012802 can be followed by 2008012902.
        if (name == lastName_) name = trackName(time, ++counter_);
        closePending_ = false;
    }
    lastName_ = std::move(name);
    return close;
}

}  // namespace qxgpx
