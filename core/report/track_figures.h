#pragma once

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
class TripFigures {
  public:
    void trackStarted(std::string_view name);
    void pointWritten(const WrittenPoint& point);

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
    mutable std::vector<PendingStep> pending_;
    double latitude_ = 0;  // of the track's last point
    double longitude_ = 0;

    // Measures the pending steps and adds them to the last track, in order.
    void settle() const;
};

// Returns the distance in kilometres with `decimals` digits after the point, rounded half
// away from zero: "12.3".
std::string kilometresText(double metres, int decimals);
// Returns a duration as "1 小時 05 分", rounded to the nearest minute.
std::string hoursMinutesText(std::int64_t seconds);
// Returns a duration as "1:05:00".
std::string clockDurationText(std::int64_t seconds);
// Returns a local time as "2008-01-28 07:00:00".
std::string localTimeText(LocalDateTime time);
// Returns an offset east of UTC as "UTC+02:00", "UTC-09:30" or "UTC+05:45".
std::string utcOffsetText(std::chrono::seconds offset);
// Returns a speed in km/h with one digit after the point: "45.2".
std::string speedText(float kilometresPerHour);

}  // namespace qxgpx
