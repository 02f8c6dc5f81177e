#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_listener.h"

namespace qxgpx {

// What one written track measures: its extent in time, its length along the ellipsoid
// between consecutive points, and its fastest point.
struct TrackFigures {
    std::string name;
    std::int64_t points = 0;
    LocalDateTime first{};  // local times of its first and last point, when it has points
    LocalDateTime last{};
    double metres = 0;
    std::optional<float> highestSpeed;  // km/h, of the points whose speed is a number

    std::int64_t seconds() const { return (last - first).count(); }
};

// Measures every track of a run from its written points, told in the run's order.
class TripFigures {
  public:
    void trackStarted(std::string_view name);
    void pointWritten(const WrittenPoint& point);

    const std::vector<TrackFigures>& tracks() const { return tracks_; }
    // The sums over all tracks.
    double metres() const;
    std::int64_t seconds() const;

  private:
    // Measures the step from the last point, where no one did, then adds the point.
    void measureAndAdd(const WrittenPoint& point);
    // Adds a point whose step from the last point is measured.
    void add(const WrittenPoint& point, const MeasuredPlace& place);

    std::vector<TrackFigures> tracks_;
    double latitude_ = 0;  // of the track's last point
    double longitude_ = 0;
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
// Returns a speed in km/h with one digit after the point: "45.2".
std::string speedText(float kilometresPerHour);

}  // namespace qxgpx
