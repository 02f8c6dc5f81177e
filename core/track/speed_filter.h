#pragma once

#include <optional>

#include "core/terms/run_settings.h"
#include "core/terms/run_totals.h"

namespace qxgpx {

// The speed filter: leaves out a point at or above the maximum, each after the first of a run
// at or below the minimum, and one whose speed is no number, and counts why.
class SpeedFilter {
  public:
    // Tells whether the point of `speed` is written under the settings' limits; counts it in
    // `totals` when it is not.
    bool includes(std::optional<float> speed, const RunSettings& settings, RunTotals& totals);

  private:
    bool moving_ = true;  // the last point was above the minimum
};

}  // namespace qxgpx
