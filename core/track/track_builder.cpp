#include "core/track/track_builder.h"

#include <limits>

#include "core/base/place_zone.h"
#include "core/base/time_zone.h"

namespace qxgpx {

TrackBuilder::TrackBuilder(const RunSettings& settings, LiveSettings* live, ProgressSink& progress)
    : settings_(settings), live_(live), progress_(progress) {
    zoneChosen();
}

void TrackBuilder::zoneChosen() {
    // Told from the place, the zone is found when the next track starts.
    if (settings_.autoZone) return;
    if (settings_.namedZone == nullptr) {
        zoned_.reset();
    } else if (!zoned_ || &zoned_->zone() != settings_.namedZone) {
        zoned_.emplace(*settings_.namedZone);
    }
}

bool TrackBuilder::zoneFromPlace(const SourceRow& row) {
    const auto name = placeZoneName(placeDegrees(row.latitude), placeDegrees(row.longitude));
    const TimeZone* zone = name ? TimeZone::find(*name) : nullptr;
    if (zone == nullptr || (zoned_ && &zoned_->zone() == zone)) return false;
    zoned_.emplace(*zone);
    return true;
}

std::int64_t TrackBuilder::linesRead() const {
    // Every accepted row is written or left out by the filter for one reason.
    return totals_.pointsWritten + totals_.pointsTooFast + totals_.pointsStoppedRepeats +
           totals_.pointsSpeedUnreadable + totals_.linesPassedOver;
}

void TrackBuilder::trackStarted() {
    tracks_.trackOpened();
    ++totals_.tracks;
    progress_.trackStarted(tracks_.name());
    if (figures_ != nullptr) {
        figures_->trackStarted(tracks_.name());
    } else if (tellsPoints_) {
        listener_->trackStarted(tracks_.name());
    }
    pointCount_ = 0;
}

void TrackBuilder::tellPoint(const SourceRow& row, UtcDateTime utc, const RowSpeed& speed,
                             const MeasuredPlace* place) {
    // The place was measured from the row before, which is the point written last only when
    // that row was written: otherwise its step is unlinked.
    MeasuredPlace unlinked;
    if (place != nullptr && !lastRowWritten_) {
        unlinked = {place->latitude, place->longitude, std::numeric_limits<double>::quiet_NaN()};
        place = &unlinked;
    }
    // Reads the speed's parts one by one, as they were stored (see takeRow).
    WrittenPoint point{row.latitude, row.longitude, row.time, utc, std::nullopt, place};
    if (!speed.read) {
        point.speed = parseDecimalFloat(row.speed);
    } else if (speed.value.has_value()) {
        point.speed = *speed.value;
    }
    // The figures alone are measured here, without a listener's call for each point.
    if (figures_ != nullptr) {
        figures_->pointWritten(point);
    } else {
        listener_->pointWritten(point);
    }
}

}  // namespace qxgpx
