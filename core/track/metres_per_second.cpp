#include "core/track/metres_per_second.h"

#include <algorithm>
#include <cstdint>

#include "core/base/ascii_p.h"
#include "core/base/number_reading.h"

namespace qxgpx {
namespace {

using ascii::isBlank;
using ascii::isDigit;

// The digits of a decimal text without leading zeros, and where its point falls among them.
struct Decimal {
    bool negative = false;
    char digits[kMetresPerSecondCapacity] = {};
    int count = 0;       // of `digits`
    int wholeCount = 0;  // digits before the point; may be negative or beyond `count`
};

// Reads a text parseDecimalFloat took for a number: a sign, digits with an optional point,
// an optional exponent, blanks around. Digits past what the buffer holds are dropped; they lie
// far below the thousandth of a single-precision value that has as many before them.
Decimal readDecimal(std::string_view text) {
    Decimal decimal;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) decimal.negative = text[i++] == '-';
    bool pointSeen = false;
    int whole = 0;  // digits before the point, leading zeros left out
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else if (isDigit(c)) {
            if (decimal.count == 0 && c == '0') {
                if (pointSeen) --whole;  // a zero after the point moves the first digit down
                continue;
            }
            if (decimal.count < static_cast<int>(sizeof decimal.digits)) {
                decimal.digits[decimal.count++] = c;
            }
            if (!pointSeen) ++whole;
        } else {
            break;
        }
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            // Held far from overflow, yet beyond the zeros a line (a MiB at most) can hold
            // before the digits, which the exponent may outweigh.
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000000);
        }
        if (negativeExponent) exponent = -exponent;
    }
    decimal.wholeCount = whole + exponent;
    return decimal;
}

}  // namespace

std::size_t metresPerSecondText(std::string_view kmh, char (&out)[kMetresPerSecondCapacity]) {
    if (!parseDecimalFloat(kmh)) return 0;
    const Decimal decimal = readDecimal(kmh);
    // Thousandths of m/s: km/h × 10000 / 36. The whole part of km/h × 10000, divided by 36
    // digit by digit; its fraction never changes the rounding, for the remainder is whole.
    const int wholeDigits = decimal.count == 0 ? 0 : decimal.wholeCount + 4;
    char quotient[kMetresPerSecondCapacity];
    int quotientCount = 0;
    int remainder = 0;
    for (int k = 0; k < wholeDigits && k < static_cast<int>(sizeof quotient) - 1; ++k) {
        const int digit = k < decimal.count ? decimal.digits[k] - '0' : 0;
        remainder = remainder * 10 + digit;
        const int next = remainder / 36;
        remainder %= 36;
        if (quotientCount > 0 || next != 0)
            quotient[quotientCount++] = static_cast<char>('0' + next);
    }
    // Half of 36 and more: up, away from zero.
    if (remainder >= 18) {
        int k = quotientCount - 1;
        for (; k >= 0 && quotient[k] == '9'; --k) quotient[k] = '0';
        if (k >= 0) {
            ++quotient[k];
        } else {
            std::copy_backward(quotient, quotient + quotientCount, quotient + quotientCount + 1);
            quotient[0] = '1';
            ++quotientCount;
        }
    }
    // At least "0.000": zeros in front up to four digits, the point before the last three.
    char* at = out;
    if (decimal.negative && quotientCount > 0) *at++ = '-';
    const int shown = std::max(quotientCount, 4);
    for (int k = 0; k < shown; ++k) {
        if (k == shown - 3) *at++ = '.';
        const int from = k - (shown - quotientCount);
        *at++ = from < 0 ? '0' : quotient[from];
    }
    return static_cast<std::size_t>(at - out);
}

}  // namespace qxgpx
