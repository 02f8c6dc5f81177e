#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qxgpx {

// Reads a whole text as a decimal number ("12", "-1.5", "2e1", blanks around allowed),
// correctly rounded to single precision. "nan", "inf", hexadecimal, a comma decimal
// separator and values beyond single range are no number.
std::optional<float> parseDecimalFloat(std::string_view text);

// The value of a plain decimal of at most seven digits, given as those digits read as one
// whole number and the count of them after the point: parseDecimalFloat's own arithmetic,
// for a reader that has taken the digits apart itself.
float shortDecimalValue(std::uint32_t digits, int fractionDigits, bool negative);

// The most digits a plain decimal may have for plainDecimalValue: below 2^53, read exactly.
constexpr int kExactDecimalDigits = 15;

// The value of a plain decimal of at most kExactDecimalDigits digits, given as those digits
// read as one whole number and the count of them after the point, correctly rounded:
// placeDegrees's own arithmetic, for a reader that has taken the digits apart itself.
double plainDecimalValue(std::uint64_t digits, int fractionDigits, bool negative);

// Returns the degrees of a latitude or longitude text that the row reader accepted.
double placeDegrees(std::string_view text);

// Returns the value of the decimal number the text begins with after leading blanks,
// or 0 when it does not begin with one: "12abc" -> 12, "abc" -> 0.
double leadingNumber(std::string_view text);

// Converts the step text to whole minutes: the leading number rounded half to even,
// at least 1 and at most the largest 32-bit value.
int stepMinutesFrom(std::string_view text);

}  // namespace qxgpx
