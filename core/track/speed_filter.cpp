#include "core/track/speed_filter.h"

namespace qxgpx {

bool SpeedFilter::includes(std::optional<float> speed, const RunSettings& settings,
                           RunTotals& totals) {
    // A row whose speed cannot be read cannot be shown to be under the maximum.
    const auto& maximum = settings.maxSpeed;
    if (!speed || !maximum) {
        ++totals.pointsSpeedUnreadable;
        return false;
    }
    if (*maximum <= *speed) {
        ++totals.pointsTooFast;
        return false;
    }
    const auto& minimum = settings.minSpeed;
    if (minimum && *minimum >= *speed) {
        const bool include = moving_;
        moving_ = false;
        if (!include) ++totals.pointsStoppedRepeats;
        return include;
    }
    moving_ = true;
    return true;
}

}  // namespace qxgpx
