#include "core/terms/trip_figures.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "core/base/geodesic.h"
#include "core/base/number_reading.h"

namespace qxgpx {
namespace {

// Returns a point's degrees: as the engine's workers read them, or else from its texts.
std::pair<double, double> degreesOf(const WrittenPoint& point) {
    if (point.measured != nullptr) return {point.measured->latitude, point.measured->longitude};
    return {placeDegrees(point.latitude), placeDegrees(point.longitude)};
}

// Keeps the fastest of two, the earlier on a tie, as a point-by-point pass does.
void keepHighest(std::optional<float>& highest, std::optional<float> speed) {
    if (speed && (!highest || *highest < *speed)) highest = speed;
}

}  // namespace

void TripFigures::trackStarted(std::string_view name) {
    settle();
    TrackFigures& track = tracks_.emplace_back();
    track.name = name;
}

void TripFigures::pointWritten(const WrittenPoint& point) {
    TrackFigures& track = tracks_.back();
    const auto [latitude, longitude] = degreesOf(point);
    if (track.points == 0) {
        firstPointAt(track, point.local, point.utc, latitude, longitude);
    } else if (point.measured != nullptr && !std::isnan(point.measured->metresFromLast)) {
        // A step the workers measured, the usual one with threads, is added at once, after
        // any that wait.
        if (pendingCount_ != 0) settle();
        addStep(point.measured->metresFromLast);
    } else {
        pending_[pendingCount_++] = {latitude_, longitude_, latitude, longitude};
        if (pendingCount_ == kBatch) settle();
    }
    lastPointAt(track, point.local, point.utc, latitude, longitude, point.speed);
}

void TripFigures::settle() const {
    // Only the sum waits on each step: the next one's measuring goes on beside it.
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        const PendingStep& step = pending_[i];
        addStep(geodesicDistance(step.fromLatitude, step.fromLongitude, step.toLatitude,
                                 step.toLongitude));
    }
    pendingCount_ = 0;
}

void TripFigures::startPart() {
    *this = TripFigures();
    continues_ = true;
    tracks_.emplace_back();
}

void TripFigures::merge(TripFigures& part) {
    part.settle();
    settle();
    auto from = part.tracks_.begin();
    if (part.continues_) {
        const TrackFigures& more = *from++;
        // A log's first row starts a track: a part with points has a track before it.
        if (more.points > 0 && !tracks_.empty()) {
            TrackFigures& track = tracks_.back();
            if (track.points == 0) {
                track.first = more.first;
                track.firstUtc = more.firstUtc;
                track.offset = more.offset;
                track.firstLatitude = more.firstLatitude;
                track.firstLongitude = more.firstLongitude;
            } else {
                // The step into the part, from the point written last before it.
                track.metres += geodesicDistance(latitude_, longitude_, more.firstLatitude,
                                                 more.firstLongitude);
            }
            for (const double step : part.continuedSteps_) track.metres += step;
            track.points += more.points;
            track.last = more.last;
            track.lastUtc = more.lastUtc;
            keepHighest(track.highestSpeed, more.highestSpeed);
        }
    }
    tracks_.insert(tracks_.end(), std::make_move_iterator(from),
                   std::make_move_iterator(part.tracks_.end()));
    if (part.placed_) {
        latitude_ = part.latitude_;
        longitude_ = part.longitude_;
        placed_ = true;
    }
}

double TripFigures::metres() const {
    settle();
    double sum = 0;
    for (const TrackFigures& track : tracks_) sum += track.metres;
    return sum;
}

std::int64_t TripFigures::seconds() const {
    std::int64_t sum = 0;
    for (const TrackFigures& track : tracks_) sum += track.seconds();
    return sum;
}

}  // namespace qxgpx
