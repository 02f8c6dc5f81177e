#include "core/track/track_builder.h"

#include <limits>

#include "core/base/place_zone.h"
#include "core/base/time_zone.h"

namespace qxgpx {

TrackBuilder::TrackBuilder(const RunSettings& settings, LiveSettings* live, ProgressSink& progress)
    : settings_(settings),
      live_(live),
      progress_(progress),
      cleans_(settings.maxJump.has_value() || settings.dropRepeatedTimes ||
              settings.dropEmptyTracks),
      measuresJumps_(settings.maxJump.has_value()),
      dropEmptyTracks_(settings.dropEmptyTracks),
      cleaner_(settings) {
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
    // Every accepted row is written or left out by the filter or the cleaning for one reason.
    return totals_.pointsWritten + totals_.pointsTooFast + totals_.pointsStoppedRepeats +
           totals_.pointsSpeedUnreadable + totals_.pointsJumped + totals_.pointsTimeRepeated +
           totals_.pointsTimeBackward + totals_.linesPassedOver;
}

bool TrackBuilder::cleaningKeeps(const SourceRow& row, UtcDateTime utc,
                                 const MeasuredPlace* place) {
    double latitude = 0;
    double longitude = 0;
    // A step the workers measured from the row before is from the point kept last only when
    // that row was written.
    double metres = std::numeric_limits<double>::quiet_NaN();
    if (cleaner_.measuresJumps()) {
        if (place != nullptr) {
            latitude = place->latitude;
            longitude = place->longitude;
            if (lastRowWritten_) metres = place->metresFromLast;
        } else {
            latitude = placeDegrees(row.latitude);
            longitude = placeDegrees(row.longitude);
        }
    }
    const std::int64_t seconds = utc.time_since_epoch().count();
    const auto why = cleaner_.judge(seconds, latitude, longitude, metres);
    if (!why) return true;
    switch (*why) {
        case PassOverReason::JumpTooFast:
            ++totals_.pointsJumped;
            break;
        case PassOverReason::TimeRepeated:
            ++totals_.pointsTimeRepeated;
            break;
        default:
            ++totals_.pointsTimeBackward;
            break;
    }
    if (tellsPassedOver_) {
        // The point as the GPX would have had it: its UTC time and its place.
        std::string shown = formatUtcTimestamp(utc);
        shown += ',';
        shown += row.longitude;
        shown += ',';
        shown += row.latitude;
        listener_->linePassedOver(linesRead(), *why, shown);
    }
    return false;
}

void TrackBuilder::trackStarted() {
    if (!dropEmptyTracks_) tracks_.trackOpened();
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
    WrittenPoint point{row.latitude, row.longitude, row.time + settings_.shift,
                       utc,          std::nullopt,  place};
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
