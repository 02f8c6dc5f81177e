/*
 * Checks decimal texts against the bounds of latitude and longitude without converting them to
 * floating point, so no rounding can move a value across a bound. splitDecimal checks the form and
 * cuts the text into parts, compareMagnitude ranks them against a whole number, and the public
 * functions add the rule for the sign.
 */
#include "core/base/coordinates.h"

#include <cstddef>
#include <optional>

#include "core/base/ascii_p.h"

namespace qxgpx {
namespace {

using ascii::isBlank;
using ascii::isDigit;

// Splits an xsd:decimal into its sign and its significant digits around the point, so that
// it can be compared with a bound exactly.
struct DecimalParts {
    bool negative = false;
    std::string_view whole;  // without leading zeros
    bool fractionIsZero = true;
};

std::optional<DecimalParts> splitDecimal(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && isBlank(*p)) ++p;
    while (end > p && isBlank(end[-1])) --end;
    DecimalParts parts;
    if (p < end && (*p == '+' || *p == '-')) parts.negative = *p++ == '-';
    const char* wholeStart = p;
    while (p < end && isDigit(*p)) ++p;
    const char* wholeEnd = p;
    const char* fractionStart = p;
    if (p < end && *p == '.') {
        fractionStart = ++p;
        while (p < end && isDigit(*p)) ++p;
    }
    // Refuses leftover characters and a text without any digit: "5." and ".5" pass, "." and "-" do
    // not.
    if (p != end || (wholeEnd == wholeStart && p == fractionStart)) return std::nullopt;
    // Counted before the zeros are skipped, since zeros of the fraction count towards the limit:
    // "007.50" has three digits, 7, 5 and 0.
    const auto fractionDigits = p - fractionStart;
    while (fractionStart < p && *fractionStart == '0') ++fractionStart;
    parts.fractionIsZero = fractionStart == p;
    while (wholeStart < wholeEnd && *wholeStart == '0') ++wholeStart;
    if ((wholeEnd - wholeStart) + fractionDigits > kMaxDecimalDigits) return std::nullopt;
    parts.whole = std::string_view(wholeStart, static_cast<std::size_t>(wholeEnd - wholeStart));
    return parts;
}

// Compares |value| with a whole bound, given in digits: negative below, 0 equal, positive above.
int compareMagnitude(const DecimalParts& value, std::string_view boundText) {
    // Without leading zeros the longer number is the greater, and at equal length the order of the
    // text is that of the numbers. The bound must have no leading zeros either. "90.0" equals
    // "90", "90.01" is above it.
    if (value.whole.size() != boundText.size()) {
        return value.whole.size() < boundText.size() ? -1 : 1;
    }
    const int wholeOrder = value.whole.compare(boundText);
    if (wholeOrder != 0) return wholeOrder < 0 ? -1 : 1;
    return value.fractionIsZero ? 0 : 1;
}

}  // namespace

bool isXsdDecimal(std::string_view text) { return splitDecimal(text).has_value(); }

bool isLatitude(std::string_view text) {
    const auto parts = splitDecimal(text);
    return parts && compareMagnitude(*parts, "90") <= 0;
}

bool isLongitude(std::string_view text) {
    const auto parts = splitDecimal(text);
    if (!parts) return false;
    const int order = compareMagnitude(*parts, "180");
    // At exactly 180 only the negative side counts: "-180.0" passes, "180" does not.
    return order < 0 || (order == 0 && parts->negative);
}

}  // namespace qxgpx
