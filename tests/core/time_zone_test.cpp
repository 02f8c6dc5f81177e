#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/base/time_zone.h"
#include "core/base/zoned_time_reader.h"

namespace qxgpx::testing {
namespace {

using namespace std::chrono;

TEST(TimeZoneNames, AreTheDatabasesAsItSpellsThem) {
    EXPECT_NE(TimeZone::find("Europe/Berlin"), nullptr);
    EXPECT_NE(TimeZone::find("UTC"), nullptr);
    EXPECT_NE(TimeZone::find("America/Argentina/Buenos_Aires"), nullptr);
    for (const char* unknown : {"europe/berlin", "Europe/Berlin ", "", "Europe", "+08:00",
                                "Europe/Atlantis", "posix/Europe/Berlin", "tzdata.zi"}) {
        EXPECT_EQ(TimeZone::find(unknown), nullptr) << unknown;
    }
}

TEST(TimeZoneNames, OfALinkAndItsZoneGiveTheSameOffsets) {
    const TimeZone* link = TimeZone::find("Asia/Calcutta");
    const TimeZone* zone = TimeZone::find("Asia/Kolkata");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(link->spanAt(0).offset, zone->spanAt(0).offset);
    EXPECT_EQ(link->spanAt(0).offset, hours(5) + minutes(30));
}

TEST(TimeZoneSpans, MeetWithoutGapsAcrossTheListAndTheRule) {
    // Berlin's listed changes end where its rule takes over; the spans must tile the years.
    const TimeZone& berlin = *TimeZone::find("Europe/Berlin");
    const auto secondsOf = [](year_month_day date) {
        return sys_seconds(sys_days(date)).time_since_epoch().count();
    };
    std::int64_t at = secondsOf(year(1975) / 1 / 1);
    const std::int64_t end = secondsOf(year(2100) / 1 / 1);
    int spans = 0;
    while (at < end) {
        const ZoneSpan span = berlin.spanAt(at);
        ASSERT_LE(span.from, at);
        ASSERT_GT(span.until, at);
        ASSERT_TRUE(span.offset == hours(1) || span.offset == hours(2)) << at;
        const ZoneSpan next = berlin.spanAt(span.until);
        ASSERT_EQ(next.from, span.until);
        ASSERT_NE(next.offset, span.offset) << "a change that changes nothing at " << span.until;
        at = span.until;
        ++spans;
    }
    // One from 1975 to the first change, then one from each change: none in 1975-1979, two a
    // year from 1980 through 2099.
    EXPECT_EQ(spans, 1 + 2 * 120);
}

TEST(TimeZoneSpans, BeforeTheFirstAndAfterTheLastReachTheEndsOfTime) {
    const TimeZone& utc = *TimeZone::find("UTC");
    const ZoneSpan span = utc.spanAt(0);
    EXPECT_EQ(span.from, ZoneSpan::kNever);
    EXPECT_EQ(span.until, ZoneSpan::kForever);
    EXPECT_EQ(span.offset, seconds(0));
}

TEST(TimeZoneData, HasAVersionAndTheOffsetsZonesUse) {
    EXPECT_GE(timeZoneDataVersion().size(), 5U);
    const auto known = knownFixedOffsets();
    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
    for (const int offset : {5 * 3600 + 45 * 60, 8 * 3600 + 45 * 60, 12 * 3600 + 45 * 60,
                             13 * 3600 + 45 * 60, 14 * 3600, -12 * 3600, -(3 * 3600 + 30 * 60)}) {
        EXPECT_NE(std::find(known.begin(), known.end(), offset), known.end()) << offset;
    }
    for (const int offset : {8 * 3600 + 15 * 60, 14 * 3600 + 30 * 60, -13 * 3600}) {
        EXPECT_EQ(std::find(known.begin(), known.end(), offset), known.end()) << offset;
    }
}

TEST(ZonedTimeReaderRepeat, SecondPassHoldsOnlyForItsOwnChange) {
    // Back in the repeated hour of 2023, forward to that of 2024: each starts with its first.
    ZonedTimeReader reader(*TimeZone::find("Europe/Berlin"));
    const auto local = [](int y, unsigned mo, unsigned d, int h, int mi) {
        return LocalDateTime(local_days(year(y) / month(mo) / day(d))) + hours(h) + minutes(mi);
    };
    EXPECT_EQ(formatUtcTimestamp(reader.toUtc(local(2023, 10, 29, 2, 40))), "2023-10-29T00:40:00Z");
    EXPECT_EQ(formatUtcTimestamp(reader.toUtc(local(2023, 10, 29, 2, 10))), "2023-10-29T01:10:00Z");
    EXPECT_EQ(formatUtcTimestamp(reader.toUtc(local(2023, 10, 29, 2, 50))), "2023-10-29T01:50:00Z");
    EXPECT_EQ(formatUtcTimestamp(reader.toUtc(local(2024, 10, 27, 2, 5))), "2024-10-27T00:05:00Z");
}

}  // namespace
}  // namespace qxgpx::testing
