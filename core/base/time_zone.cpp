/*
 * Answers which UTC offset a named zone keeps at a moment, from tables compiled into the program.
 * A lookup by name leads to a TimeZone that only points at its table entry. Its span lookup
 * searches the zone's listed changes first and hands times from the last of them on to the yearly
 * rule, which works out the daylight changes around that time afresh on each call. The zones are
 * built once and then only read.
 */
#include "core/base/time_zone.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "core/base/time_zone_data_p.h"

namespace qxgpx {
namespace {

namespace data = time_zone_data;
using namespace std::chrono;

// Returns the UTC second of a change of the rule in `year`, made on the wall clock of
// `offsetBefore`.
std::int64_t changeTime(int year, const data::ChangeDay& day, std::int32_t offsetBefore) {
    const std::chrono::year y(year);
    const std::chrono::month m(day.month);
    const weekday wd(day.weekday);
    // Week 5 means the last such weekday, which may be the month's fourth; lower weeks count from
    // the month's start.
    const local_days date =
        day.week >= 5 ? local_days(y / m / wd[last]) : local_days(y / m / wd[day.week]);
    // The day's time is signed, so it may move the change to a neighbouring day; 02:00 on a clock
    // at offset 3600 gives 01:00 UTC.
    return date.time_since_epoch().count() * std::int64_t{86400} + day.time - offsetBefore;
}

struct RuleChange {
    std::int64_t time;
    std::int32_t offset;  // from the change on
};

}  // namespace

const TimeZone* TimeZone::find(std::string_view name) {
    // Built on the first call and never resized afterwards, so the pointers handed out stay valid.
    static const std::vector<TimeZone> zones = [] {
        std::vector<TimeZone> list;
        list.reserve(data::kZoneCount);
        for (std::size_t i = 0; i < data::kZoneCount; ++i) list.emplace_back(data::kZones[i]);
        return list;
    }();
    const data::Name* const begin = data::kNames;
    const data::Name* const end = data::kNames + data::kNameCount;
    const data::Name* found = std::lower_bound(
        begin, end, name,
        [](const data::Name& entry, std::string_view n) { return entry.name < n; });
    if (found == end || found->name != name) return nullptr;
    return &zones[found->zone];
}

ZoneSpan TimeZone::spanAt(std::int64_t time) const {
    const std::uint32_t* const times = data::kChangeTimes + data_->first;
    const std::uint32_t count = data_->count;
    // The changes at or before `time`.
    const auto passed = static_cast<std::uint32_t>(
        std::upper_bound(times, times + count, time,
                         [](std::int64_t t, std::uint32_t change) { return t < change; }) -
        times);
    // A change counts from its own second on: with changes at 100 and 200, time 100 gives passed =
    // 1 and the span from 100 until 200.
    if (passed < count) {
        ZoneSpan span;
        span.until = times[passed];
        if (passed == 0) {
            span.offset = seconds(data_->offsetBefore);
        } else {
            span.from = times[passed - 1];
            span.offset = seconds(data::kOffsets[data::kChangeOffsets[data_->first + passed - 1]]);
        }
        return span;
    }
    return ruleSpanAt(time, count == 0 ? ZoneSpan::kNever : times[count - 1]);
}

ZoneSpan TimeZone::ruleSpanAt(std::int64_t time, std::int64_t from) const {
    const data::Rule& rule = data_->rule;
    if (!rule.hasDaylight) return {from, ZoneSpan::kForever, seconds(rule.standard)};
    // Both changes of the year before, this one and the next hold the changes either side.
    // Held within the calendar's years: the resolver may ask at the edges of its reach.
    constexpr std::int64_t kReach = std::int64_t{1} << 40;
    const sys_seconds at(seconds(std::clamp(time, -kReach, kReach)));
    const int year = static_cast<int>(year_month_day(floor<days>(at)).year());
    std::array<RuleChange, 6> changes{};
    for (int i = 0; i < 3; ++i) {
        // Daylight time starts on the standard clock and ends on the daylight clock, so each
        // change takes the other's offset to reach UTC.
        changes[2 * i] = {changeTime(year - 1 + i, rule.start, rule.standard), rule.daylight};
        changes[2 * i + 1] = {changeTime(year - 1 + i, rule.end, rule.daylight), rule.standard};
    }
    // Where daylight time runs over the new year, a year's end comes before its start, so the list
    // is not yet in order.
    std::sort(changes.begin(), changes.end(),
              [](const RuleChange& a, const RuleChange& b) { return a.time < b.time; });
    const auto next =
        std::upper_bound(changes.begin(), changes.end(), time,
                         [](std::int64_t t, const RuleChange& change) { return t < change.time; });
    ZoneSpan span;
    // The rule holds only from the last listed change, so the span must not reach back past it.
    span.from = std::max(from, std::prev(next)->time);
    span.until = next->time;
    span.offset = seconds(std::prev(next)->offset);
    return span;
}

std::vector<std::string_view> timeZoneNames() {
    std::vector<std::string_view> names;
    names.reserve(data::kNameCount);
    for (std::size_t i = 0; i < data::kNameCount; ++i) names.emplace_back(data::kNames[i].name);
    return names;
}

std::string_view timeZoneDataVersion() { return data::kVersion; }

std::span<const std::int32_t> knownFixedOffsets() {
    return {data::kFixedOffsets, data::kFixedOffsetCount};
}

}  // namespace qxgpx
