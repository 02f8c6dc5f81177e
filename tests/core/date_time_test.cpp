#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/base/date_time.h"
#include "core/track/track_name.h"

namespace qxgpx {
namespace {

using namespace std::chrono;

LocalDateTime local(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
    // In seconds from the start: minutes since 1970 outgrow 32 bits in the year 6053.
    return LocalDateTime(local_days(year(y) / mo / d)) +
           seconds(std::int64_t{h} * 3600 + std::int64_t{mi} * 60 + s);
}

struct DateCase {
    const char* text;
    std::optional<LocalDateTime> expected;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class LogDateTime : public ::testing::TestWithParam<DateCase> {};

TEST_P(LogDateTime, RecognizesYearMonthDayWithAnOptionalTime) {
    EXPECT_EQ(parseLogDateTime(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, LogDateTime,
    ::testing::Values(DateCase{"2008/01/28 12:49:36", local(2008, 1, 28, 12, 49, 36)},
                      DateCase{"2008-01-28 12:49:36", local(2008, 1, 28, 12, 49, 36)},
                      DateCase{"2008/1/2 3:04", local(2008, 1, 2, 3, 4)},
                      DateCase{"2008/01/28", local(2008, 1, 28)},
                      DateCase{"  2008/01/28\t 07:00:00  ", local(2008, 1, 28, 7)},
                      DateCase{"2008/02/29 23:59:59", local(2008, 2, 29, 23, 59, 59)},
                      DateCase{"2000/02/29", local(2000, 2, 29)},
                      DateCase{"1000/01/01", local(1000, 1, 1)},
                      DateCase{"6053-01-23 02:08:00", local(6053, 1, 23, 2, 8)},
                      DateCase{"6053/1/23 2:08", local(6053, 1, 23, 2, 8)},
                      DateCase{"9999/12/31 23:59:59", local(9999, 12, 31, 23, 59, 59)},
                      DateCase{"9999-12-31 23:59:59", local(9999, 12, 31, 23, 59, 59)}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, LogDateTime,
    ::testing::Values(
        DateCase{"", std::nullopt}, DateCase{"Date Time", std::nullopt},
        DateCase{"2008/02/30", std::nullopt}, DateCase{"2007/02/29", std::nullopt},
        DateCase{"1900/02/29", std::nullopt}, DateCase{"2008/13/01", std::nullopt},
        DateCase{"2008/00/01", std::nullopt}, DateCase{"2008/01/00", std::nullopt},
        DateCase{"0999/01/01", std::nullopt}, DateCase{"08/01/28", std::nullopt},
        DateCase{"28/01/2008", std::nullopt}, DateCase{"2008/Jan/28", std::nullopt},
        DateCase{"2008/01/28 24:00:00", std::nullopt}, DateCase{"2008/01/28 12:60", std::nullopt},
        DateCase{"2008/01/28 12:00:60", std::nullopt}, DateCase{"2008/01/28 12", std::nullopt},
        DateCase{"2008/01/28 1:2", std::nullopt}, DateCase{"2008/01/28 123:00", std::nullopt},
        DateCase{"2008/01/28 12:00 PM", std::nullopt}, DateCase{"2008/01/2812:00", std::nullopt},
        DateCase{"2008/001/28", std::nullopt}, DateCase{"20080/01/28", std::nullopt},
        DateCase{"2008/01/28 12:00:00.5", std::nullopt}, DateCase{"2008/01/28x", std::nullopt},
        // The usual form of a row is read apart from the rest: its year is held to the same rule.
        DateCase{"0999-12-31 23:59:59", std::nullopt}));

TEST(UtcTimestamp, WritesEveryFieldWithTwoDigitsAndAFourDigitYear) {
    EXPECT_EQ(formatUtcTimestamp(toUtc(local(2008, 2, 2, 4, 3, 5), seconds(0))),
              "2008-02-02T04:03:05Z");
    EXPECT_EQ(formatUtcTimestamp(toUtc(local(2008, 1, 28, 3, 15), hours(8))),
              "2008-01-27T19:15:00Z");
    // Behind UTC the offset is added, and the date moves across the year.
    EXPECT_EQ(formatUtcTimestamp(toUtc(local(2008, 12, 31, 22, 45, 10), -(hours(3) + minutes(30)))),
              "2009-01-01T02:15:10Z");
    EXPECT_EQ(formatUtcTimestamp(toUtc(local(1000, 1, 1, 5), hours(13) + minutes(30))),
              "0999-12-31T15:30:00Z");
    EXPECT_EQ(formatUtcTimestamp(toUtc(local(9999, 12, 31, 23), -hours(12))),
              "10000-01-01T11:00:00Z");
}

// Past 2^31 minutes since 1970 (6053-01-23 02:08), where a 32-bit count of minutes wraps.
TEST(UtcTimestamp, HoldsFarBeyondThirtyTwoBitsOfMinutes) {
    EXPECT_EQ(formatUtcTimestamp(toUtc(*parseLogDateTime("6053-01-23 02:08:00"), hours(8))),
              "6053-01-22T18:08:00Z");
    EXPECT_EQ(formatUtcTimestamp(toUtc(*parseLogDateTime("6053/01/23 2:08:00"), seconds(0))),
              "6053-01-23T02:08:00Z");
    EXPECT_EQ(formatUtcTimestamp(toUtc(*parseLogDateTime("9999-12-31 23:59:59"), hours(8))),
              "9999-12-31T15:59:59Z");
    EXPECT_EQ(roundedMinutesBetween(*parseLogDateTime("9999-12-31 23:59:00"),
                                    *parseLogDateTime("1000-01-01 00:00:00")),
              4'733'542'079LL);
}

TEST(UtcTimestamp, AWriterThatKeepsItsMinuteWritesWhatAFreshOneWrites) {
    // Seconds apart across minutes, hours, days and a year; then back in time, a jump of
    // whole minutes, and dates of every year length.
    std::vector<UtcDateTime> times;
    for (int second = 0; second < 200; second += 7) {
        times.push_back(toUtc(local(2008, 12, 31, 23, 58) + seconds(second), hours(0)));
    }
    for (const auto& [at, step] : std::vector<std::pair<UtcDateTime, int>>{
             {toUtc(local(2009, 1, 1, 0, 1), hours(0)), -61},
             {toUtc(local(2009, 1, 1, 12), hours(0)), 60},
             {toUtc(local(1000, 1, 1, 5), hours(13) + minutes(30)), 3600},
             {toUtc(local(9999, 12, 31, 23, 59, 58), -hours(12)), 1}}) {
        for (int i = 0; i < 5; ++i) times.push_back(at + seconds(i * step));
    }
    UtcTimestampWriter writer;
    for (const UtcDateTime time : times) {
        char text[kTimestampCapacity];
        const std::string kept(text, writer.write(text, time));
        EXPECT_EQ(kept, formatUtcTimestamp(time));
    }
}

TEST(TrackName, UsesTheLocalDateAndTheSerial) {
    EXPECT_EQ(trackName(local(2008, 1, 28, 3, 15), 1), "ZUVLOG_2008012801");
    EXPECT_EQ(trackName(local(2008, 12, 5), 123), "ZUVLOG_20081205123");
}

TEST(RoundedMinutes, RoundsHalfToEvenOnWholeSeconds) {
    const LocalDateTime start = local(2008, 1, 28, 7);
    EXPECT_EQ(roundedMinutesBetween(start + minutes(59) + seconds(30), start), 60);
    EXPECT_EQ(roundedMinutesBetween(start + minutes(60) + seconds(30), start), 60);
    EXPECT_EQ(roundedMinutesBetween(start + minutes(58) + seconds(30), start), 58);
    EXPECT_EQ(roundedMinutesBetween(start + minutes(59) + seconds(40), start), 60);
    EXPECT_EQ(roundedMinutesBetween(start + minutes(59) + seconds(20), start), 59);
    EXPECT_EQ(roundedMinutesBetween(start, start + minutes(90)), 90);
}

}  // namespace
}  // namespace qxgpx
