#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/terms/pass_over_reason.h"
#include "core/terms/run_settings.h"

namespace qxgpx {

// The cleaning of a track's points: leaves out one whose UTC time repeats or steps back from
// the point of the track written last, and one reached from it faster than the jump limit
// (a spike), so that the next is measured from the last point kept. Knows nothing of tracks
// but where each starts.
class PointCleaner {
  public:
    explicit PointCleaner(const RunSettings& settings)
        : maxJump_(settings.maxJump), dropRepeatedTimes_(settings.dropRepeatedTimes) {}

    // Whether any point can be left out, and whether its place is wanted.
    bool active() const { return dropRepeatedTimes_ || maxJump_.has_value(); }
    bool measuresJumps() const { return maxJump_.has_value(); }

    // A track starts: its first point is measured from nothing.
    void trackStarted() { last_.reset(); }

    // Returns why the point at `utcSeconds` and the place in degrees is left out, or nothing
    // when it is kept, and then takes it as the last. `metresFromLast`, when not NaN, is its
    // distance from the last point kept, already measured.
    std::optional<PassOverReason> judge(std::int64_t utcSeconds, double latitude, double longitude,
                                        double metresFromLast);

  private:
    struct Kept {
        std::int64_t utcSeconds;
        double latitude;
        double longitude;
    };
    std::optional<double> maxJump_;
    bool dropRepeatedTimes_;
    std::optional<Kept> last_;
};

}  // namespace qxgpx
