#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qxgpx {

// A wall-clock time as logged, in whole seconds, before any zone shift. Both clocks count in
// 64 bits; sums of minutes or hours must be made in seconds first, since those durations
// may be 32 bits wide.
using LocalDateTime = std::chrono::local_seconds;
// A UTC time in whole seconds.
using UtcDateTime = std::chrono::sys_seconds;

// Tells whether a date read from a log is one a log may hold: a real calendar date in a year
// of four digits, the first not 0.
constexpr bool isLogDate(std::chrono::year_month_day date) {
    return date.ok() && date.year() >= std::chrono::year(1000);
}

// Recognizes "[blanks] YYYY/M[M]/D[D] [blanks H[H]:MM[:SS]] [blanks]" (blanks: spaces or
// tabs) as a real calendar date with a time of day; a date alone is midnight. "-" is taken
// as "/", since the log writes its dates with dashes.
std::optional<LocalDateTime> parseLogDateTime(std::string_view text);

// Shifts a logged time to UTC: UTC = local time - offset.
UtcDateTime toUtc(LocalDateTime local, std::chrono::seconds offset);

// Returns "YYYY-MM-DDTHH:MM:SSZ", the year with at least four digits as xsd:dateTime needs.
std::string formatUtcTimestamp(UtcDateTime time);
// Writes the same text to `out`, which has room for kTimestampCapacity bytes; returns its end.
inline constexpr std::size_t kTimestampCapacity = 32;
char* writeUtcTimestamp(char* out, UtcDateTime time);

// Writes timestamps as writeUtcTimestamp does, keeping the text of the last day and minute
// written, since a log's points come many to a minute.
class UtcTimestampWriter {
  public:
    char* write(char* out, UtcDateTime time);

  private:
    std::int64_t dayStart_ = 0;     // seconds since the epoch at the start of the kept day
    std::int64_t minuteStart_ = 0;  // ... and of the kept minute
    char prefix_[24] = {};          // "YYYY-MM-DDTHH:MM:"
    std::size_t dateLength_ = 0;    // of "YYYY-MM-DDT"; 0 before the first time

    void startMinute(UtcDateTime time);
};

// Returns the whole minutes between two times, rounded half to even.
long long roundedMinutesBetween(LocalDateTime a, LocalDateTime b);

}  // namespace qxgpx
