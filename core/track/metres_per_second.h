#pragma once

#include <cstddef>
#include <string_view>

namespace qxgpx {

// Room for any speed metresPerSecondText writes: a single-precision value's 39 whole digits
// and more, a sign, the point and three decimals.
constexpr std::size_t kMetresPerSecondCapacity = 64;

// Writes the log's speed field, km/h, as m/s with three decimals (the millimetre per second)
// into `out` and returns its length, or 0 when the field is no number (as parseDecimalFloat
// reads it). The value is the field's own decimal divided by 3.6 exactly, in whole digits,
// rounded half away from zero, so that every platform writes the same text: "12.5" ->
// "3.472", "0.009" -> "0.003", "-36" -> "-10.000"; a value that rounds to zero has no sign.
std::size_t metresPerSecondText(std::string_view kmh, char (&out)[kMetresPerSecondCapacity]);

}  // namespace qxgpx
