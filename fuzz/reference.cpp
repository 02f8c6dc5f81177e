#include "fuzz/reference.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qxgpx::fuzz {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c)) return false;
    }
    return true;
}

int toInt(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(std::int64_t year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// The sign, whole digits without leading zeros and fraction digits without trailing zeros
// of an xsd:decimal.
struct Canonical {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

std::optional<Canonical> canonical(std::string_view text) {
    text = trimmed(text);
    Canonical value;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        value.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto pieces = splitAt(text, '.');
    if (pieces.size() > 2) return std::nullopt;
    std::string_view whole = pieces[0];
    std::string_view fraction = pieces.size() == 2 ? pieces[1] : std::string_view();
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    // Every schema processor reads 18 digits; some refuse more.
    if (whole.size() + fraction.size() > 18) return std::nullopt;
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    value.whole = whole;
    value.fraction = fraction;
    return value;
}

// Tells whether |value| < bound, or == bound when `boundIncluded`.
bool withinBound(const Canonical& value, std::string_view bound, bool boundIncluded) {
    if (value.whole.size() != bound.size()) return value.whole.size() < bound.size();
    if (value.whole != bound) return value.whole < bound;
    return boundIncluded && value.fraction.empty();
}

// Length of a decimal number with an optional exponent at the start of the text.
std::size_t numberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    bool digits = i > wholeStart;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        digits = digits || i > fractionStart;
    }
    if (!digits) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t exponentStart = j;
        while (j < text.size() && isDigit(text[j])) ++j;
        if (j > exponentStart) i = j;
    }
    return i;
}

}  // namespace

void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (!detail.empty()) {
        std::fprintf(stderr, "  at: \"");
        for (unsigned char c : detail.substr(0, 400)) {
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                std::fputc(c, stderr);
            } else {
                std::fprintf(stderr, "\\x%02x", c);
            }
        }
        std::fprintf(stderr, "\"\n");
    }
    std::abort();
}

std::optional<std::int64_t> referenceDateTime(std::string_view text) {
    std::string field(trimmed(text));
    for (char& c : field) {
        if (c == '-') c = '/';
    }
    std::string_view rest = field;
    std::size_t blank = 0;
    while (blank < rest.size() && !isBlank(rest[blank])) ++blank;
    const std::string_view datePart = rest.substr(0, blank);
    std::string_view timePart = rest.substr(blank);
    while (!timePart.empty() && isBlank(timePart.front())) timePart.remove_prefix(1);

    const auto date = splitAt(datePart, '/');
    if (date.size() != 3 || date[0].size() != 4 || date[1].empty() || date[1].size() > 2 ||
        date[2].empty() || date[2].size() > 2) {
        return std::nullopt;
    }
    if (!allDigits(date[0]) || !allDigits(date[1]) || !allDigits(date[2])) return std::nullopt;
    const int year = toInt(date[0]);
    const int month = toInt(date[1]);
    const int day = toInt(date[2]);
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) {
        return std::nullopt;
    }

    int hour = 0, minute = 0, second = 0;
    if (!timePart.empty()) {
        const auto clock = splitAt(timePart, ':');
        if (clock.size() < 2 || clock.size() > 3) return std::nullopt;
        if (clock[0].empty() || clock[0].size() > 2 || clock[1].size() != 2) return std::nullopt;
        if (clock.size() == 3 && clock[2].size() != 2) return std::nullopt;
        for (auto piece : clock) {
            if (!allDigits(piece)) return std::nullopt;
        }
        hour = toInt(clock[0]);
        minute = toInt(clock[1]);
        second = clock.size() == 3 ? toInt(clock[2]) : 0;
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

bool referenceIsDecimal(std::string_view text) { return canonical(text).has_value(); }

bool referenceIsLatitude(std::string_view text) {
    const auto value = canonical(text);
    return value && withinBound(*value, "90", true);
}

bool referenceIsLongitude(std::string_view text) {
    const auto value = canonical(text);
    return value && withinBound(*value, "180", value->negative);
}

std::optional<float> referenceFloat(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || numberLength(text) != text.size()) return std::nullopt;
    const std::string number(text);
    errno = 0;
    const float value = std::strtof(number.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

double referenceLeadingNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    const std::size_t length = numberLength(text);
    if (length == 0) return 0;
    const std::string number(text.substr(0, length));
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) {
        return value < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
    return value;
}

int referenceStepMinutes(std::string_view text) {
    const double rounded = std::nearbyint(referenceLeadingNumber(text));
    if (rounded < 1) return 1;
    if (rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<int>(rounded);
}

std::optional<std::int64_t> referenceZoneOffset(std::string_view label) {
    if (label.size() != 6 || (label[0] != '+' && label[0] != '-') || label[3] != ':') {
        return std::nullopt;
    }
    const std::string_view hours = label.substr(1, 2);
    const std::string_view minutes = label.substr(4, 2);
    if (!allDigits(hours) || !allDigits(minutes)) return std::nullopt;
    if (toInt(hours) > 23 || toInt(minutes) > 59) return std::nullopt;
    const std::int64_t offset = toInt(hours) * 3600 + toInt(minutes) * 60;
    return label[0] == '+' ? offset : -offset;
}

bool isUtcTimestamp(std::string_view text) {
    const std::size_t yearEnd = text.find('-');
    if (yearEnd == std::string_view::npos || yearEnd < 4) return false;
    const std::string_view year = text.substr(0, yearEnd);
    if (!allDigits(year) || (year.size() > 4 && year.front() == '0')) return false;
    const std::string_view rest = text.substr(yearEnd);
    // "-MM-DDTHH:MM:SSZ"
    if (rest.size() != 16 || rest[0] != '-' || rest[3] != '-' || rest[6] != 'T' || rest[9] != ':' ||
        rest[12] != ':' || rest[15] != 'Z') {
        return false;
    }
    for (std::size_t i : {1u, 2u, 4u, 5u, 7u, 8u, 10u, 11u, 13u, 14u}) {
        if (!isDigit(rest[i])) return false;
    }
    if (year.size() > 12) return false;
    const std::int64_t y = std::stoll(std::string(year));
    const int month = toInt(rest.substr(1, 2));
    const int day = toInt(rest.substr(4, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(y, month) &&
           toInt(rest.substr(7, 2)) <= 23 && toInt(rest.substr(10, 2)) <= 59 &&
           toInt(rest.substr(13, 2)) <= 59;
}

std::string referenceTimestamp(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const Civil date = civilFromDays(days);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(date.year), date.month, date.day,
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return text;
}

std::optional<ReferenceRow> referenceRow(std::string_view line) {
    std::string cleaned;
    for (std::size_t i = 0; i < line.size();) {
        if (line.compare(i, 3, ",,,") == 0) {
            i += 3;
        } else {
            cleaned += line[i++];
        }
    }
    if (cleaned.empty()) return std::nullopt;
    const auto fields = splitAt(cleaned, ',');
    if (fields.size() < 7) return std::nullopt;
    const auto time = referenceDateTime(fields[0]);
    if (!time || !referenceIsLongitude(fields[1]) || !referenceIsLatitude(fields[3])) {
        return std::nullopt;
    }
    ReferenceRow row;
    row.time = *time;
    row.longitude = fields[1];
    row.latitude = fields[3];
    row.elevation = referenceIsDecimal(fields[5]) ? fields[5] : std::string_view();
    row.speed = fields[6];
    return row;
}

std::vector<std::string_view> referenceLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace qxgpx::fuzz
