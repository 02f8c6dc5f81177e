#include "core/track_builder.h"

#include <limits>
#include <utility>

#include "core/track_name.h"

namespace qxgpx {

TrackBuilder::TrackBuilder(const RunSettings& settings, LiveSettings* live, ProgressSink& progress)
    : settings_(settings), live_(live), progress_(progress) {}

std::int64_t TrackBuilder::linesRead() const {
    // Every accepted row is written or left out by the filter for one reason.
    return totals_.pointsWritten + totals_.pointsTooFast + totals_.pointsStoppedRepeats +
           totals_.pointsSpeedUnreadable + totals_.linesPassedOver;
}

bool TrackBuilder::nameTrack(LocalDateTime time) {
    std::string name = trackName(time, counter_);
    bool close = false;
    if (closePending_) {
        close = trackOpen_;
        if (name == lastName_) name = trackName(time, ++counter_);
        closePending_ = false;
    }
    lastName_ = std::move(name);
    return close;
}

void TrackBuilder::trackStarted() {
    trackOpen_ = true;
    newTrack_ = false;
    ++totals_.tracks;
    progress_.trackStarted(lastName_);
    if (listener_ != nullptr) listener_->trackStarted(lastName_);
    pointCount_ = 0;
}

void TrackBuilder::tellPoint(const SourceRow& row, UtcDateTime utc, std::optional<float> speed,
                             const MeasuredPlace* place) {
    // The place was measured from the row before, which is the point written last only when
    // that row was written.
    MeasuredPlace measured;
    if (place != nullptr) {
        measured = *place;
        if (!lastRowWritten_) measured.metresFromLast = std::numeric_limits<double>::quiet_NaN();
    }
    listener_->pointWritten({row.latitude, row.longitude, row.time, utc, speed,
                             place != nullptr ? &measured : nullptr});
}

bool TrackBuilder::includeBySpeed(std::optional<float> speed) {
    // A row whose speed cannot be read cannot be shown to be under the maximum.
    const auto& maximum = settings_.maxSpeed;
    if (!speed || !maximum) {
        ++totals_.pointsSpeedUnreadable;
        return false;
    }
    if (*maximum <= *speed) {
        ++totals_.pointsTooFast;
        return false;
    }
    const auto& minimum = settings_.minSpeed;
    if (minimum && *minimum >= *speed) {
        const bool include = moving_;
        moving_ = false;
        if (!include) ++totals_.pointsStoppedRepeats;
        return include;
    }
    moving_ = true;
    return true;
}

}  // namespace qxgpx
