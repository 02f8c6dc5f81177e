/*
 * Reads the log's local date and time, moves it to UTC by an offset, and writes UTC timestamps.
 * parseLogDateTime tries the fixed 19-character form first and leaves other forms to Cursor, which
 * scans from left to right. UtcTimestampWriter keeps the text up to the minute between calls, so
 * that a time in the same minute needs only new seconds; write calls startMinute when the time
 * falls outside that minute. Times are counted in whole seconds throughout.
 */
#include "core/base/date_time.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/base/ascii_p.h"

namespace qxgpx {
namespace {

using namespace std::chrono;

// Seconds of a time of day in 64 bits: a sum of std::chrono::minutes may be of a 32-bit
// `long`, which the minutes since 1970 outgrow in the year 6053.
seconds timeOfDay(int h, int mi, int s) {
    return seconds(std::int64_t{h} * 3600 + std::int64_t{mi} * 60 + s);
}

// Walks over the text once. A failed digits() may already have moved the position, so the caller
// must give up rather than try another reading from there.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    std::size_t position() const { return pos_; }

    // Reads between minDigits and maxDigits decimal digits.
    std::optional<int> digits(std::size_t minDigits, std::size_t maxDigits) {
        int value = 0;
        std::size_t count = 0;
        while (count < maxDigits && pos_ < text_.size() && text_[pos_] >= '0' &&
               text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
            ++count;
        }
        if (count < minDigits) return std::nullopt;
        // A digit beyond the most allowed fails the field instead of being left for the next one:
        // "123" is no day of two digits.
        if (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') return std::nullopt;
        return value;
    }

    // Takes the separator; the log's "-" counts as "/".
    bool dateSeparator() {
        if (pos_ < text_.size() && (text_[pos_] == '/' || text_[pos_] == '-')) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Checks only upper bounds for the time, as the fields come from plain digits and cannot be
// negative.
std::optional<LocalDateTime> fromFields(int y, int mo, int d, int h, int mi, int s) {
    const year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                              std::chrono::day(static_cast<unsigned>(d))};
    if (!isLogDate(date) || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return LocalDateTime(local_days(date)) + timeOfDay(h, mi, s);
}

using ascii::twoDigits;

// Reads "YYYY-MM-DD HH:MM:SS", the form of every row the device writes, without the general
// scanner; false when the text has another form.
bool readUsualForm(std::string_view text, std::optional<LocalDateTime>& result) {
    // The result tells whether the form fits, not whether the time is valid: "2024-01-05 24:00:00"
    // returns true with an empty `result`. The length must be checked before the fixed positions
    // are read.
    if (text.size() != 19) return false;
    const char* t = text.data();
    auto separator = [](char c) { return c == '-' || c == '/'; };
    if (!separator(t[4]) || !separator(t[7]) || t[10] != ' ' || t[13] != ':' || t[16] != ':') {
        return false;
    }
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        if (t[i] < '0' || t[i] > '9') return false;
    }
    result = fromFields(twoDigits(t) * 100 + twoDigits(t + 2), twoDigits(t + 5), twoDigits(t + 8),
                        twoDigits(t + 11), twoDigits(t + 14), twoDigits(t + 17));
    return true;
}

}  // namespace

std::optional<LocalDateTime> parseLogDateTime(std::string_view text) {
    // An empty `usual` is returned too, since a text of the usual form with a wrong field would
    // fail the general scan as well.
    if (std::optional<LocalDateTime> usual; readUsualForm(text, usual)) return usual;
    Cursor cursor(text);
    cursor.skipBlanks();
    const auto year = cursor.digits(4, 4);
    if (!year || !cursor.dateSeparator()) return std::nullopt;
    const auto month = cursor.digits(1, 2);
    if (!month || !cursor.dateSeparator()) return std::nullopt;
    const auto day = cursor.digits(1, 2);
    if (!day) return std::nullopt;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                              std::chrono::day(*day)};
    if (!isLogDate(date)) return std::nullopt;

    seconds sinceMidnight{0};
    // Kept to tell whether a blank follows the date. A date alone, with or without blanks after
    // it, means midnight; anything else directly after the date is refused.
    const std::size_t afterDate = cursor.position();
    cursor.skipBlanks();
    if (!cursor.atEnd()) {
        if (cursor.position() == afterDate) return std::nullopt;
        const auto hour = cursor.digits(1, 2);
        if (!hour || *hour > 23 || !cursor.take(':')) return std::nullopt;
        const auto minute = cursor.digits(2, 2);
        if (!minute || *minute > 59) return std::nullopt;
        // Seconds may be left out and count as 0: "2024/1/5 7:05" is 25500 seconds into its day.
        int second = 0;
        if (cursor.take(':')) {
            const auto secondRead = cursor.digits(2, 2);
            if (!secondRead || *secondRead > 59) return std::nullopt;
            second = *secondRead;
        }
        cursor.skipBlanks();
        if (!cursor.atEnd()) return std::nullopt;
        sinceMidnight = timeOfDay(*hour, *minute, second);
    }
    return LocalDateTime(local_days(date)) + sinceMidnight;
}

UtcDateTime toUtc(LocalDateTime local, seconds offset) {
    // The offset is local time less UTC, so it is subtracted: at +8 hours, 08:00 local becomes
    // 00:00 UTC.
    return UtcDateTime(local.time_since_epoch() - offset);
}

namespace {

// "HH:MM:", which follows the date in a timestamp writer's prefix.
constexpr std::size_t kHoursAndMinutesLength = 6;

// "00" to "59", two characters each.
constexpr auto kPairs = [] {
    // The pair for n starts at 2 * n, so 7 finds "07" at index 14. There is no terminator; readers
    // copy exactly two characters.
    std::array<char, 120> pairs{};
    for (int i = 0; i < 60; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes a number of at least `width` digits, padded with zeros.
char* writeDigits(char* out, long long value, int width) {
    // The two branches cover usual months, days and years without to_chars; other values take the
    // general way below.
    if (value >= 0 && value < 100 && width == 2) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return out + 2;
    }
    if (value >= 1000 && value < 10000 && width == 4) {
        const int v = static_cast<int>(value);
        out[0] = static_cast<char>('0' + v / 1000);
        out[1] = static_cast<char>('0' + v / 100 % 10);
        out[2] = static_cast<char>('0' + v / 10 % 10);
        out[3] = static_cast<char>('0' + v % 10);
        return out + 4;
    }
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    int length = static_cast<int>(result.ptr - digits);
    // The sign comes before the padding and does not count towards the width: -5 at width 4 gives
    // "-0005".
    if (value < 0) *out++ = '-';
    for (int i = length; i < width; ++i) *out++ = '0';
    for (int i = 0; i < length; ++i) *out++ = digits[i];
    return out;
}

}  // namespace

void UtcTimestampWriter::startMinute(UtcDateTime time) {
    constexpr std::int64_t kDay = 86400;
    const std::int64_t at = time.time_since_epoch().count();
    std::int64_t intoDay = at - dayStart_;
    // A length of 0 means that no date has been written yet. Within the same day the date text is
    // kept and only hours and minutes change.
    if (dateLength_ == 0 || intoDay < 0 || intoDay >= kDay) {
        // floor rounds towards the past, so a time before 1970 also gets the start of its own day
        // and intoDay ends up from 0 to 86399.
        const sys_days day = floor<days>(time);
        const year_month_day date{day};
        char* end = writeDigits(prefix_, static_cast<int>(date.year()), 4);
        *end++ = '-';
        end = writeDigits(end, static_cast<unsigned>(date.month()), 2);
        *end++ = '-';
        end = writeDigits(end, static_cast<unsigned>(date.day()), 2);
        *end++ = 'T';
        // Measured rather than fixed, since a year beyond four digits makes the date longer; with
        // four digits it is 11, the "T" included.
        dateLength_ = static_cast<std::size_t>(end - prefix_);
        dayStart_ = sys_seconds(day).time_since_epoch().count();
        intoDay = at - dayStart_;
    }
    // For 12:34:56, intoDay is 45296 and minutes 754, which give 12 and 34; minuteStart_ lies
    // 45240 seconds into the day, leaving 56 for write.
    const auto minutes = static_cast<int>(intoDay / 60);
    char* const clock = prefix_ + dateLength_;
    std::memcpy(clock, &kPairs[2 * (minutes / 60)], 2);
    clock[2] = ':';
    std::memcpy(clock + 3, &kPairs[2 * (minutes % 60)], 2);
    clock[5] = ':';
    minuteStart_ = dayStart_ + std::int64_t{minutes} * 60;
}

// Returns the end of the text and writes no terminator. `out` needs room for all of prefix_, even
// where the text itself is shorter.
char* UtcTimestampWriter::write(char* out, UtcDateTime time) {
    const std::int64_t at = time.time_since_epoch().count();
    std::int64_t intoMinute = at - minuteStart_;
    // Times may come in any order: an earlier one gives a negative intoMinute and renews the
    // prefix just as a later minute does.
    if (dateLength_ == 0 || intoMinute < 0 || intoMinute >= 60) [[unlikely]] {
        startMinute(time);
        intoMinute = at - minuteStart_;
    }
    // The whole prefix in one fixed move; the seconds overwrite what lies past its text.
    std::memcpy(out, prefix_, sizeof prefix_);
    out += dateLength_ + kHoursAndMinutesLength;
    std::memcpy(out, &kPairs[2 * intoMinute], 2);
    out[2] = 'Z';
    return out + 3;
}

char* writeUtcTimestamp(char* out, UtcDateTime time) {
    // A new writer has no earlier minute to reuse, so the date is worked out on each call; for
    // many times, one kept writer saves that.
    return UtcTimestampWriter().write(out, time);
}

std::string formatUtcTimestamp(UtcDateTime time) {
    char text[kTimestampCapacity];
    return std::string(text, writeUtcTimestamp(text, time));
}

long long roundedMinutesBetween(LocalDateTime a, LocalDateTime b) {
    // The sign is dropped, so the order of the two times does not matter.
    long long gap = (a - b).count();
    if (gap < 0) gap = -gap;
    // Most rows come seconds apart.
    if (gap < 30) return 0;
    long long minutesWhole = gap / 60;
    const long long rest = gap % 60;
    // Half a minute goes to the even minute: 90 seconds give 2, and 150 seconds give 2 as well.
    // This agrees with the early return, as 30 seconds also give 0.
    if (rest > 30 || (rest == 30 && minutesWhole % 2 == 1)) ++minutesWhole;
    return minutesWhole;
}

}  // namespace qxgpx
