#pragma once

#include <string_view>

namespace qxgpx {

// Why the row reader passed over a line of the log, or why the cleaning the owner asked for
// left out the point of an accepted row.
enum class PassOverReason {
    TooFewFields,         // fewer than seven fields once every ",,," is removed; an empty line
    FirstFieldNotDate,    // field 0 is no date and time
    LongitudeNotDecimal,  // field 1 is no decimal from -180 up to 180
    LatitudeNotDecimal,   // field 3 is no decimal from -90 to 90
    LineTooLong,          // longer than the splitter keeps, whatever it holds
    // The cleaning's, each measured from the point of the track written last.
    JumpTooFast,   // reached at a speed above the jump limit: a spike of the receiver
    TimeRepeated,  // at the very UTC time of that point
    TimeBackward,  // at a UTC time before it
};

// Returns the Traditional Chinese text of the reason, as a report shows it.
std::string_view passOverText(PassOverReason reason);

}  // namespace qxgpx
