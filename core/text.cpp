#include "text.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qxgpx {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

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

// Schema processors need not read decimals of more digits than this, leading zeros aside;
// some refuse longer ones.
constexpr std::ptrdiff_t kMaxDecimalDigits = 18;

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
    if (p != end || (wholeEnd == wholeStart && p == fractionStart)) return std::nullopt;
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
    if (value.whole.size() != boundText.size()) {
        return value.whole.size() < boundText.size() ? -1 : 1;
    }
    const int wholeOrder = value.whole.compare(boundText);
    if (wholeOrder != 0) return wholeOrder < 0 ? -1 : 1;
    return value.fractionIsZero ? 0 : 1;
}

}  // namespace

std::string Int2Str(long long value) {
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    std::string text;
    if (value < 0) text += '-';
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
}

std::string makeZoneLabel(int hours, int minutes) {
    std::string label = hours >= 0 ? "+" : "";
    label += Int2Str(hours);
    label += ':';
    label += Int2Str(minutes);
    return label;
}

const std::vector<std::string>& zoneLabels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> list;
        for (int hours = -12; hours <= 13; ++hours) {
            list.push_back(makeZoneLabel(hours, 0));
            list.push_back(makeZoneLabel(hours, 30));
        }
        return list;
    }();
    return labels;
}

std::optional<std::chrono::seconds> zoneOffset(std::string_view label) {
    if (label.size() != 6 || (label[0] != '+' && label[0] != '-') || !isDigit(label[1]) ||
        !isDigit(label[2]) || label[3] != ':' || !isDigit(label[4]) || !isDigit(label[5])) {
        return std::nullopt;
    }
    const int hours = (label[1] - '0') * 10 + (label[2] - '0');
    const int minutes = (label[4] - '0') * 10 + (label[5] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    const std::chrono::seconds offset = std::chrono::hours(hours) + std::chrono::minutes(minutes);
    return label[0] == '+' ? offset : -offset;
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

std::optional<float> parseDecimalFloat(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty()) return std::nullopt;
    if (auto shortDecimal = readShortDecimal(text)) return shortDecimal;
    if (decimalNumberLength(text, true) != text.size()) return std::nullopt;
    return readNumber<float>(text);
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

bool isXsdDecimal(std::string_view text) { return splitDecimal(text).has_value(); }

bool isLatitude(std::string_view text) {
    const auto parts = splitDecimal(text);
    return parts && compareMagnitude(*parts, "90") <= 0;
}

bool isLongitude(std::string_view text) {
    const auto parts = splitDecimal(text);
    if (!parts) return false;
    const int order = compareMagnitude(*parts, "180");
    return order < 0 || (order == 0 && parts->negative);
}

}  // namespace qxgpx
