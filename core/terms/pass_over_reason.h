#pragma once

#include <string_view>

namespace qxgpx {

// Why the row reader passed over a line of the log.
enum class PassOverReason {
    TooFewFields,         // fewer than seven fields once every ",,," is removed; an empty line
    FirstFieldNotDate,    // field 0 is no date and time
    LongitudeNotDecimal,  // field 1 is no decimal from -180 up to 180
    LatitudeNotDecimal,   // field 3 is no decimal from -90 to 90
    LineTooLong,          // longer than the splitter keeps, whatever it holds
};

// Returns the Traditional Chinese text of the reason, as a report shows it.
std::string_view passOverText(PassOverReason reason);

}  // namespace qxgpx
