#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx {

// Returns the six-character zone label, e.g. "+08:00" or "-03:30".
std::string makeZoneLabel(int hours, int minutes);

// Returns the 52 zone labels the converter offers, from "-12:00" to "+13:30".
const std::vector<std::string>& zoneLabels();

// Returns the offset to subtract from local time to get UTC, for a label of the form
// "+HH:MM" (ahead of UTC) or "-HH:MM" (behind), hours 0-23 and minutes 0-59.
std::optional<std::chrono::seconds> zoneOffset(std::string_view label);

}  // namespace qxgpx
