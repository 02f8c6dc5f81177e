#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The tables of the IANA time zone database that make_time_zone_data.py writes at build
// time. Offsets are seconds east of UTC; times are seconds since 1970 in UTC.
namespace qxgpx::time_zone_data {

// A day of the footer's rule, "Mm.w.d/time": the `week`th (5: the last) `weekday` (0: Sunday)
// of `month`, at `time` seconds after midnight (may be negative or past a day) on the wall
// clock in force before the change.
struct ChangeDay {
    std::uint8_t month;
    std::uint8_t week;
    std::uint8_t weekday;
    std::int32_t time;
};

// The rule after a zone's last listed change: standard time, and, when `daylight` holds,
// daylight time from `start` to `end` of every year.
struct Rule {
    std::int32_t standard;
    std::int32_t daylight;
    bool hasDaylight;
    ChangeDay start;
    ChangeDay end;
};

// A zone: the offset before its first change, its changes kChangeTimes[first] on, `count`
// of them, and the rule from the last on (from any time, when it has none).
struct Zone {
    std::int32_t offsetBefore;
    std::uint32_t first;
    std::uint32_t count;
    Rule rule;
};

// A name of the database, a zone's or a link's, and the zone it stands for; sorted by name.
struct Name {
    const char* name;
    std::uint16_t zone;
};

extern const std::string_view kVersion;  // as tzdata.zi gives it, e.g. "2025b"
extern const std::int32_t kOffsets[];
extern const std::uint32_t kChangeTimes[];
extern const std::uint8_t kChangeOffsets[];  // into kOffsets, the offset from each change on
extern const Zone kZones[];
extern const std::size_t kZoneCount;
extern const Name kNames[];
extern const std::size_t kNameCount;
// Whole-minute offsets from -12:00 to +14:00 that some zone keeps or kept, ascending.
extern const std::int32_t kFixedOffsets[];
extern const std::size_t kFixedOffsetCount;

}  // namespace qxgpx::time_zone_data
