#pragma once

#include <string_view>

namespace qxgpx {

// Schema processors need not read decimals of more digits than this, leading zeros aside;
// some refuse longer ones.
inline constexpr int kMaxDecimalDigits = 18;

// Tells whether the text is an xsd:decimal (optional sign, digits with an optional
// fraction, blanks around allowed) of at most kMaxDecimalDigits digits besides leading
// zeros, the precision that every schema processor must read.
bool isXsdDecimal(std::string_view text);

// Tells whether the text is a decimal latitude, -90 to 90, compared exactly on the text.
bool isLatitude(std::string_view text);

// Tells whether the text is a decimal longitude, -180 up to but not including 180.
bool isLongitude(std::string_view text);

}  // namespace qxgpx
