#include "core/base/number_reading.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "core/base/ascii_p.h"

namespace qxgpx {
namespace {

using ascii::isBlank;
using ascii::isDigit;
using ascii::trimBlanks;

// Returns the length of the decimal number at the start of `text` (sign, digits with an
// optional fraction, optional exponent), or 0 when there is none.
std::size_t decimalNumberLength(std::string_view text, bool allowExponent) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (allowExponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < text.size() && isDigit(text[j])) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i;
}

// Reads a number already known to match decimalNumberLength, correctly rounded, the same on
// every platform; returns nothing beyond the type's range. A value too close to zero comes out
// as zero or subnormal, as strtod gives it. fast_float takes no "+".
template <typename Number>
std::optional<Number> readNumber(std::string_view number) {
    if (number.front() == '+') number.remove_prefix(1);
    Number value = 0;
    fast_float::from_chars(number.data(), number.data() + number.size(), value);
    if (std::isinf(value)) return std::nullopt;
    return value;
}

// Reads a plain decimal of at most seven digits, such as every speed the device writes.
// Returns nothing for any other form.
std::optional<float> readShortDecimal(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint32_t digits = 0;
    int count = 0;
    int fraction = -1;
    for (; p < end; ++p) {
        if (*p == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        const unsigned digit = static_cast<unsigned char>(*p) - '0';
        if (digit > 9 || ++count > 7) return std::nullopt;
        digits = digits * 10 + digit;
        if (fraction >= 0) ++fraction;
    }
    if (count == 0) return std::nullopt;
    return shortDecimalValue(digits, std::max(fraction, 0), negative);
}

}  // namespace

// Seven digits and the powers of ten up to 10^7 are all exact in single precision, so that
// the one division rounds correctly.
float shortDecimalValue(std::uint32_t digits, int fractionDigits, bool negative) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const float value = static_cast<float>(digits) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
}

std::optional<float> parseDecimalFloat(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty()) return std::nullopt;
    if (auto shortDecimal = readShortDecimal(text)) return shortDecimal;
    if (decimalNumberLength(text, true) != text.size()) return std::nullopt;
    return readNumber<float>(text);
}

// The whole number and the power of ten are exact in double precision, so that the one division
// rounds correctly, as the general reader would; a division by 1 leaves the value as it is.
double plainDecimalValue(std::uint64_t digits, int fractionDigits, bool negative) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static_assert(std::size(kPowersOfTen) == kExactDecimalDigits + 1);
    const double value =
        static_cast<double>(static_cast<std::int64_t>(digits)) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
}

// The usual form, a plain decimal of at most kExactDecimalDigits digits, is read here; any
// other by the general reader.
double placeDegrees(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* point = nullptr;
    // More than 19 digits wrap around, and are read by the general reader below.
    std::uint64_t whole = 0;
    for (const char* at = p; at < end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit < 10) {
            whole = whole * 10 + digit;
        } else if (*at == '.' && point == nullptr) {
            point = at;
        } else {
            return leadingNumber(text);
        }
    }
    const auto digits = (end - p) - (point != nullptr ? 1 : 0);
    if (digits == 0 || digits > kExactDecimalDigits) return leadingNumber(text);
    return plainDecimalValue(whole, point != nullptr ? static_cast<int>(end - point - 1) : 0,
                             negative);
}

double leadingNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    const std::size_t length = decimalNumberLength(text, true);
    if (length == 0) return 0;
    const std::string_view number = text.substr(0, length);
    if (const auto value = readNumber<double>(number)) return *value;
    return number.front() == '-' ? -std::numeric_limits<double>::max()
                                 : std::numeric_limits<double>::max();
}

int stepMinutesFrom(std::string_view text) {
    const double value = leadingNumber(text);
    double rounded = std::floor(value);
    const double rest = value - rounded;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
    if (rounded < 1) return 1;
    if (rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<int>(rounded);
}

}  // namespace qxgpx
