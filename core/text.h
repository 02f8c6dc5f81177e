#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx {

// Returns the absolute value in decimal with a leading "0" below 10, and "-" in front when
// negative: 8 -> "08", 123 -> "123", -3 -> "-03".
std::string Int2Str(long long value);

// Returns the six-character zone label, e.g. "+08:00" or "-03:30".
std::string makeZoneLabel(int hours, int minutes);

// Returns the 52 zone labels the converter offers, from "-12:00" to "+13:30".
const std::vector<std::string>& zoneLabels();

// The label offered when nothing else is chosen.
inline constexpr std::string_view kDefaultZone = "+08:00";

// Returns the offset to subtract from local time to get UTC, for a label of the form
// "+HH:MM" (ahead of UTC) or "-HH:MM" (behind), hours 0-23 and minutes 0-59.
std::optional<std::chrono::seconds> zoneOffset(std::string_view label);

// Reads a whole text as a decimal number ("12", "-1.5", "2e1", blanks around allowed),
// correctly rounded to single precision. "nan", "inf", hexadecimal, a comma decimal
// separator and values beyond single range are no number.
std::optional<float> parseDecimalFloat(std::string_view text);

// Returns the value of the decimal number the text begins with after leading blanks,
// or 0 when it does not begin with one: "12abc" -> 12, "abc" -> 0.
double leadingNumber(std::string_view text);

// Converts the step text to whole minutes: the leading number rounded half to even,
// at least 1 and at most the largest 32-bit value.
int stepMinutesFrom(std::string_view text);

// Tells whether the text is an xsd:decimal (optional sign, digits with an optional
// fraction, blanks around allowed) of at most 18 digits besides leading zeros, the
// precision that every schema processor must read.
bool isXsdDecimal(std::string_view text);

// Tells whether the text is a decimal latitude, -90 to 90, compared exactly on the text.
bool isLatitude(std::string_view text);

// Tells whether the text is a decimal longitude, -180 up to but not including 180.
bool isLongitude(std::string_view text);

}  // namespace qxgpx
