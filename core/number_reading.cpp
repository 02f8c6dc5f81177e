#include "core/number_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/ascii_p.h"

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

// Reads a number already known to match decimalNumberLength; from_chars takes no "+".
template <typename Number>
std::from_chars_result readNumber(std::string_view number, Number& value) {
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                  std::chars_format::general);
    if (negative) value = -value;
    return result;
}

// Tells whether a number that did not fit its type was too close to zero rather than too
// large, from the decimal order of its first significant digit and its exponent.
bool isTinyMagnitude(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return true;
    long long order = first < point ? static_cast<long long>(point - first) - 1
                                    : -static_cast<long long>(first - point);
    if (e != std::string_view::npos) {
        std::string_view exponent = number.substr(e + 1);
        const bool negative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
            exponent.remove_prefix(1);
        }
        long long value = 0;
        for (char c : exponent) value = std::min(value * 10 + (c - '0'), 1LL << 40);
        order += negative ? -value : value;
    }
    return order < 0;
}

// Reads a plain decimal of at most seven digits, such as every speed the device writes, where
// the digits and the power of ten are both exact in single precision, so that one division
// rounds correctly. Returns nothing for any other form.
std::optional<float> readShortDecimal(std::string_view text) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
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
    const float value = static_cast<float>(digits) / kPowersOfTen[std::max(fraction, 0)];
    return negative ? -value : value;
}

}  // namespace

std::optional<float> parseDecimalFloat(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty()) return std::nullopt;
    if (auto shortDecimal = readShortDecimal(text)) return shortDecimal;
    if (decimalNumberLength(text, true) != text.size()) return std::nullopt;
    float value = 0;
    const auto result = readNumber(text, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (!isTinyMagnitude(text)) return std::nullopt;
        return text.front() == '-' ? -0.0f : 0.0f;
    }
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

double leadingNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    const std::size_t length = decimalNumberLength(text, true);
    if (length == 0) return 0;
    const std::string_view number = text.substr(0, length);
    double value = 0;
    if (readNumber(number, value).ec == std::errc::result_out_of_range) {
        if (isTinyMagnitude(number)) return 0;
        return number.front() == '-' ? -std::numeric_limits<double>::max()
                                     : std::numeric_limits<double>::max();
    }
    return value;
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
