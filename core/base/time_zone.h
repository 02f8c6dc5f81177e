#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/date_time.h"

namespace qxgpx {

namespace time_zone_data {
struct Zone;
}

// An offset from UTC and the UTC times, in seconds since 1970, between which it holds:
// from `from` up to, not including, `until`. The ends of time are kNever and kForever.
struct ZoneSpan {
    static constexpr std::int64_t kNever = -(std::int64_t{1} << 62);
    static constexpr std::int64_t kForever = std::int64_t{1} << 62;

    std::int64_t from = kNever;
    std::int64_t until = kForever;
    std::chrono::seconds offset{0};  // east of UTC: subtracted from local time to give UTC
};

// A zone of the IANA time zone database, compiled into the program: its offsets from 1970 on
// as the database lists them, then its rule for every later year. Before 1970 the offset in
// force on 1970-01-01 stands.
class TimeZone {
  public:
    // Returns the zone of a name of the database, a zone's or a link's ("Europe/Berlin",
    // "UTC"), as the database spells it; null for any other name. Zones live as long as the
    // program.
    static const TimeZone* find(std::string_view name);

    // Returns the offset in force at `time` and the span of times it holds for.
    ZoneSpan spanAt(std::int64_t time) const;
    ZoneSpan spanAt(UtcDateTime time) const { return spanAt(time.time_since_epoch().count()); }

    explicit TimeZone(const time_zone_data::Zone& data) : data_(&data) {}

  private:
    const time_zone_data::Zone* data_;

    ZoneSpan ruleSpanAt(std::int64_t time, std::int64_t from) const;
};

// Returns the names of the database, its zones' and its links', sorted.
std::vector<std::string_view> timeZoneNames();

// The version of the database compiled in, e.g. "2025b".
std::string_view timeZoneDataVersion();

// Returns the whole-minute offsets from -12:00 to +14:00 that some zone of the database keeps
// or kept, ascending.
std::span<const std::int32_t> knownFixedOffsets();

}  // namespace qxgpx
