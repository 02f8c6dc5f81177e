#include "core/track/point_cleaner.h"

#include "core/base/geodesic.h"

namespace qxgpx {

std::optional<PassOverReason> PointCleaner::judge(std::int64_t utcSeconds, double latitude,
                                                  double longitude, double metresFromLast) {
    if (last_) {
        const std::int64_t seconds = utcSeconds - last_->utcSeconds;
        if (dropRepeatedTimes_ && seconds <= 0) {
            return seconds == 0 ? PassOverReason::TimeRepeated : PassOverReason::TimeBackward;
        }
        if (maxJump_) {
            const double metres =
                std::isnan(metresFromLast)
                    ? geodesicDistance(last_->latitude, last_->longitude, latitude, longitude)
                    : metresFromLast;
            // Compared without dividing: at no time between them, any distance is too fast
            // and none is no speed at all.
            const double elapsed = static_cast<double>(seconds < 0 ? -seconds : seconds);
            if (metres * 3.6 > *maxJump_ * elapsed) return PassOverReason::JumpTooFast;
        }
    }
    last_ = Kept{utcSeconds, latitude, longitude};
    return std::nullopt;
}

}  // namespace qxgpx
