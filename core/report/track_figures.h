#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/terms/trip_figures.h"

namespace qxgpx {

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
