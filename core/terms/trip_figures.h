#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/terms/run_listener.h"

namespace qxgpx {

// What one written track measures: its extent in time, its length along the ellipsoid
// between consecutive points, and its fastest point.
struct TrackFigures {
    std::string name;
    std::int64_t points = 0;
    LocalDateTime first{};  // local times of its first and last point, when it has points
    LocalDateTime last{};
    UtcDateTime firstUtc{};  // the same instants in UTC: a clock change in a named zone makes
    UtcDateTime lastUtc{};   // the local times' difference an hour off
    // Local minus UTC time at its first point: the offset its zone had there.
    std::chrono::seconds offset{0};
    double firstLatitude = 0;  // the degrees of its first point, where its zone is looked up
    double firstLongitude = 0;
    double metres = 0;
    std::optional<float> highestSpeed;  // km/h, of the points whose speed is a number

    std::int64_t seconds() const { return (lastUtc - firstUtc).count(); }
};

// Measures every track of a run from its written points, told in the run's order. Steps no one
// measured wait to be measured a batch at a time, when the processor overlaps them; every step
// is still added in the points' order, so that the sums do not depend on who measured what.
//
// A run's rows may also be measured a part at a time, each part apart (startPart), and the
// parts merged in the log's order (merge): a track's length is then summed step by step in the
// same order as told whole, so that it is the same to the bit.
class TripFigures {
  public:
    void trackStarted(std::string_view name);
    void pointWritten(const WrittenPoint& point);
    // The same for a point whose degrees were read and whose step no one measured, as one
    // thread has them, without the rest of a WrittenPoint: the usual point costs no call.
    void pointAt(LocalDateTime local, UtcDateTime utc, double latitude, double longitude,
                 std::optional<float> speed) {
        TrackFigures& track = tracks_.back();
        if (track.points == 0) {
            firstPointAt(track, local, utc, latitude, longitude);
        } else {
            pending_[pendingCount_++] = {latitude_, longitude_, latitude, longitude};
            if (pendingCount_ == kBatch) settle();
        }
        lastPointAt(track, local, utc, latitude, longitude, speed);
    }

    // Makes these, empty, the figures of a part of a run from its first row on: its points up
    // to the first track it starts go on with the track open before it.
    void startPart();
    // Adds the figures of the part that follows the rows measured so far, as startPart began
    // them; takes its tracks.
    void merge(TripFigures& part);

    const std::vector<TrackFigures>& tracks() const {
        settle();
        return tracks_;
    }
    // The sums over all tracks.
    double metres() const;
    std::int64_t seconds() const;

  private:
    // A step of the last track no one measured, not added yet.
    struct PendingStep {
        double fromLatitude, fromLongitude, toLatitude, toLongitude;
    };
    static constexpr std::size_t kBatch = 256;

    // Settled by the readers as well: what they see is the same either way.
    mutable std::vector<TrackFigures> tracks_;
    mutable std::array<PendingStep, kBatch> pending_;
    mutable std::size_t pendingCount_ = 0;
    double latitude_ = 0;  // of the last point written, when there was one
    double longitude_ = 0;
    bool placed_ = false;
    // Of a part: its first track goes on with the one before, whose sum is not known here;
    // that track's steps wait, in order, to be added to it by merge().
    bool continues_ = false;
    mutable std::vector<double> continuedSteps_;

    // Whether the steps measured now belong to the track going on before the part.
    bool continuing() const { return continues_ && tracks_.size() == 1; }
    // Adds a step to the last track, or keeps it for the one going on.
    void addStep(double metres) const {
        if (continuing()) {
            continuedSteps_.push_back(metres);
        } else {
            tracks_.back().metres += metres;
        }
    }
    // Measures the pending steps and adds them to the last track, in order.
    void settle() const;
    void firstPointAt(TrackFigures& track, LocalDateTime local, UtcDateTime utc, double latitude,
                      double longitude) {
        track.first = local;
        track.firstUtc = utc;
        track.offset = local.time_since_epoch() - utc.time_since_epoch();
        track.firstLatitude = latitude;
        track.firstLongitude = longitude;
    }
    void lastPointAt(TrackFigures& track, LocalDateTime local, UtcDateTime utc, double latitude,
                     double longitude, std::optional<float> speed) {
        ++track.points;
        track.last = local;
        track.lastUtc = utc;
        latitude_ = latitude;
        longitude_ = longitude;
        placed_ = true;
        // The earlier on a tie, as the points come.
        if (speed && std::isfinite(*speed) && (!track.highestSpeed || *track.highestSpeed < *speed))
            track.highestSpeed = speed;
    }
};

}  // namespace qxgpx
