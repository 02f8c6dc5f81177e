/*
 * Runs small logs through the conversion in memory and checks the GPX text, the notices and the
 * totals. The table cases build logs whose latitude is the row's index and boil the GPX down to
 * track names with those indexes, so a case can state which rows were kept and in which track. The
 * settings tests change the settings from inside the sink's point callback, in the middle of a
 * run, which brings out when the driver reads them. Outputs are also held against the GPX schema
 * in many of the tests.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/core/conversion_harness.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {

TEST(WorkedExample, WritesTwentyFiveExactLines) {
    const Converted result = convertText(workedExampleLog());
    EXPECT_EQ(result.gpx, workedExampleGpx());
    // Two lines of head, five for each of two tracks, four for each of three points and the
    // closing line: 2 + 10 + 12 + 1 = 25.
    EXPECT_EQ(gpxLines(result.gpx).size(), 25u);
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

TEST(WorkedExample, NotifiesInOrder) {
    const Converted result = convertText(workedExampleLog());
    // The number of a point starts again at 1 in each track, while pointsWritten below adds up
    // over the whole run.
    const std::vector<std::string> expected = {"trackStarted ZUVLOG_2008012801", "pointWritten 1",
                                               "pointWritten 2", "trackStarted ZUVLOG_2008012802",
                                               "pointWritten 1"};
    EXPECT_EQ(result.calls, expected);
    EXPECT_EQ(result.totals.tracks, 2);
    EXPECT_EQ(result.totals.pointsWritten, 3);
    EXPECT_EQ(result.totals.linesPassedOver, 1);
}

// A row of the behaviour table: a time on 2008-01-28 (or "D+1 hh:mm:ss") and a speed.
struct Row {
    // Kept as text so that a case can give something that is no time, such as "bad", and get a
    // line that is passed over.
    std::string time;
    std::string speed;
};

// Builds log lines whose latitude is the row's index, so that written points can be told
// apart: "ZUVLOG_2008012801[0,1] ZUVLOG_2008012802[3]".
std::string logOf(const std::vector<Row>& rows) {
    // The heading is no row of the table, so the first row after it still has index 0.
    std::string log = "Date Time,Lon,,Lat,,Alt,Speed\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string time = rows[i].time;
        std::string date = "2008-01-28 ";
        // rfind with position 0 only tests whether the text begins with the mark, whose four
        // characters are then cut off to leave the bare time.
        if (time.rfind("D+1 ", 0) == 0) {
            date = "2008-01-29 ";
            time = time.substr(4);
        }
        // The index has to pass as a latitude in the schema check, so it must not go above 90.
        log += date + time + ",121.5,E," + std::to_string(i) + ",N,10," + rows[i].speed + "\r\n";
    }
    return log;
}

// Walks through names and latitudes in the order they stand in the GPX. A name closes the bracket
// of the track before it and opens its own, and a latitude is added to the open one, so a track
// without points shows up as "name[]".
std::string tracksOf(const std::string& gpx) {
    // The match iterators refer to the regex object, so it must outlive them; being static, it is
    // also built only once.
    static const std::regex item(R"re(<name>([^<]*)</name>|lat="([^"]*)")re");
    std::string summary;
    bool first = true;
    for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), item); it != std::sregex_iterator();
         ++it) {
        // Group 1 takes part only when the name alternative matched; otherwise the match is a
        // latitude in group 2.
        if ((*it)[1].matched) {
            if (!summary.empty()) summary += "] ";
            summary += (*it)[1].str() + "[";
            first = true;
        } else {
            summary += (first ? "" : ",") + (*it)[2].str();
            first = false;
        }
    }
    return summary.empty() ? summary : summary + "]";
}

struct BehaviourCase {
    const char* name;
    std::vector<Row> rows;
    std::string expected;
    bool filter = true;
    // The least pause in minutes that starts a new track, as text like the other settings, so that
    // a case can give "0.4".
    const char* step = "60";
};

class Behaviour : public ::testing::TestWithParam<BehaviourCase> {};

TEST_P(Behaviour, SplitsNamesAndFilters) {
    const BehaviourCase& c = GetParam();
    FakeSettings settings;
    settings.filter = c.filter;
    settings.step = c.step;
    const Converted result = convertText(logOf(c.rows), settings);
    EXPECT_EQ(tracksOf(result.gpx), c.expected);
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

// A track breaks when the pause, rounded to whole minutes with halves going to the even one,
// reaches the step. 59:30 is 59.5 and becomes 60, which breaks at step 60; 60:30 is 60.5 and also
// becomes 60, which stays below step 61. A step of 0.4 counts as 1, so 20 seconds, rounded to 0,
// do not break but 60 seconds do. The serial runs on over a change of date, and a line passed over
// does not move the time that pauses are measured from.
INSTANTIATE_TEST_SUITE_P(
    Tracks, Behaviour,
    ::testing::Values(BehaviourCase{"OneMinuteApartIsOneTrack",
                                    {{"07:00:00", "30"}, {"07:01:00", "30"}, {"07:02:00", "30"}},
                                    "ZUVLOG_2008012801[0,1,2]"},
                      BehaviourCase{"SixtyMinutesBreaks",
                                    {{"07:00:00", "30"}, {"08:00:00", "30"}},
                                    "ZUVLOG_2008012801[0] ZUVLOG_2008012802[1]"},
                      BehaviourCase{"FiftyNineMinutesDoesNot",
                                    {{"07:00:00", "30"}, {"07:59:00", "30"}},
                                    "ZUVLOG_2008012801[0,1]"},
                      BehaviourCase{"FiftyNineFortyRoundsUpAndBreaks",
                                    {{"07:00:00", "30"}, {"07:59:40", "30"}},
                                    "ZUVLOG_2008012801[0] ZUVLOG_2008012802[1]"},
                      BehaviourCase{"FiftyNineTwentyRoundsDown",
                                    {{"07:00:00", "30"}, {"07:59:20", "30"}},
                                    "ZUVLOG_2008012801[0,1]"},
                      BehaviourCase{"FiftyNineThirtyRoundsToEvenSixty",
                                    {{"07:00:00", "30"}, {"07:59:30", "30"}},
                                    "ZUVLOG_2008012801[0] ZUVLOG_2008012802[1]"},
                      BehaviourCase{"SixtyThirtyRoundsToEvenSixtyWithStepSixtyOne",
                                    {{"07:00:00", "30"}, {"08:00:30", "30"}},
                                    "ZUVLOG_2008012801[0,1]",
                                    true,
                                    "61"},
                      BehaviourCase{"BackwardJumpBreaks",
                                    {{"09:00:00", "30"}, {"07:00:00", "30"}},
                                    "ZUVLOG_2008012801[0] ZUVLOG_2008012802[1]"},
                      BehaviourCase{
                          "NextDayKeepsTheSerial",
                          {{"07:00:00", "30"}, {"09:00:00", "30"}, {"D+1 07:00:00", "30"}},
                          "ZUVLOG_2008012801[0] ZUVLOG_2008012802[1] ZUVLOG_2008012902[2]"},
                      BehaviourCase{"StepBelowOneIsOne",
                                    {{"07:00:00", "30"}, {"07:00:20", "30"}, {"07:01:20", "30"}},
                                    "ZUVLOG_2008012801[0,1] ZUVLOG_2008012802[2]",
                                    true,
                                    "0.4"},
                      BehaviourCase{"PassedOverLinesChangeNothing",
                                    {{"07:00:00", "30"}, {"bad", "30"}, {"07:30:00", "30"}},
                                    "ZUVLOG_2008012801[0,2]"}),
    [](const auto& info) { return std::string(info.param.name); });

// At or above the maximum of 80 a row is dropped; at or below the minimum of 2 it is slow and is
// written only if the last remembered row was not slow. The memory starts as moving, so a slow
// first row is written. Rows that are too fast or have no readable speed leave it as it was: after
// 10, 1 and 95, the next 1 is still dropped. A new track does not reset it either, which is why
// SlowFirstRowThenPause ends in an empty track.
INSTANTIATE_TEST_SUITE_P(
    SpeedFilter, Behaviour,
    ::testing::Values(
        BehaviourCase{"FirstSlowAfterFastIsWritten",
                      {{"07:00:00", "10"},
                       {"07:01:00", "1"},
                       {"07:02:00", "1"},
                       {"07:03:00", "0"},
                       {"07:04:00", "5"}},
                      "ZUVLOG_2008012801[0,1,4]"},
        BehaviourCase{"MaximumAndAboveDropped",
                      {{"07:00:00", "80"}, {"07:01:00", "79.9"}, {"07:02:00", "120"}},
                      "ZUVLOG_2008012801[1]"},
        BehaviourCase{"MinimumCountsAsSlow",
                      {{"07:00:00", "2"}, {"07:01:00", "2"}, {"07:02:00", "2.1"}},
                      "ZUVLOG_2008012801[0,2]"},
        BehaviourCase{
            "FastRowDoesNotResetTheMemory",
            {{"07:00:00", "10"}, {"07:01:00", "1"}, {"07:02:00", "95"}, {"07:03:00", "1"}},
            "ZUVLOG_2008012801[0,1]"},
        BehaviourCase{"DroppedRowsMoveTheTimeOn",
                      {{"07:00:00", "10"},
                       {"07:01:00", "1"},
                       {"07:40:00", "1"},
                       {"08:20:00", "1"},
                       {"09:00:00", "1"},
                       {"09:01:00", "10"}},
                      "ZUVLOG_2008012801[0,1,5]"},
        BehaviourCase{"SlowFirstRowThenPause",
                      {{"07:00:00", "1"}, {"09:00:00", "1"}},
                      "ZUVLOG_2008012801[0] ZUVLOG_2008012802[]"},
        BehaviourCase{
            "UnreadableSpeedIsDroppedAndKeepsTheMemory",
            {{"07:00:00", "10"}, {"07:01:00", "n/a"}, {"07:02:00", "1"}, {"07:03:00", "1"}},
            "ZUVLOG_2008012801[0,2]"},
        BehaviourCase{"UnreadableSpeedStillBreaksTracks",
                      {{"07:00:00", "10"}, {"09:00:00", "n/a"}, {"09:01:00", "10"}},
                      "ZUVLOG_2008012801[0] ZUVLOG_2008012802[2]"},
        BehaviourCase{
            "FilterOffWritesEverything",
            {{"07:00:00", "0"}, {"07:01:00", "0"}, {"07:02:00", "200"}, {"07:03:00", "n/a"}},
            "ZUVLOG_2008012801[0,1,2,3]",
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows lie two hours apart, so each starts a track. The middle one is then dropped for its
// speed of 95, which shows that the break is decided before the filter and that the track it
// opened stays in the output.
TEST(Output, EmptyTrackIsItsOpeningFollowedByItsClosing) {
    const Converted result =
        convertText(logOf({{"07:00:00", "10"}, {"09:00:00", "95"}, {"11:00:00", "10"}}));
    const auto lines = gpxLines(result.gpx);
    const auto name = std::find(lines.begin(), lines.end(), " <name>ZUVLOG_2008012802</name>");
    // The iterator is dereferenced below, so the test must stop if the name was not found.
    ASSERT_NE(name, lines.end());
    EXPECT_EQ(*(name + 1), " <trkseg>");
    EXPECT_EQ(*(name + 2), " </trkseg>");
    EXPECT_EQ(*(name + 3), "</trk>");
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

TEST(Output, LogWithoutAcceptedRowsIsTheHeadAndTheEnd) {
    // The heading, the empty line and the garbage each count as passed over, which makes the three
    // expected below.
    const Converted result = convertText("Date Time,Lon\r\n\r\ngarbage\r\n");
    const auto lines = gpxLines(result.gpx);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "</gpx>");
    EXPECT_TRUE(result.calls.empty());
    EXPECT_EQ(result.totals.linesPassedOver, 3);
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

TEST(Output, FieldsAreCopiedByteForByteAndAnUnreadableElevationIsLeftOut) {
    // The three rows end in LF, in a lone CR and in nothing at all, and each must still give a
    // point.
    const Converted result = convertText(
        "2008/02/02 12:03:05,121.5432,,25.0123,,35.2,10\n"
        "2008/02/02 12:03:06, +121.54320 ,, -25.0 ,S,,10\r"
        "2008/02/02 12:03:07,121.5,,25.0,,35 m,10");
    const auto lines = gpxLines(result.gpx);
    EXPECT_NE(std::find(lines.begin(), lines.end(), R"(   <trkpt lat="25.0123" lon="121.5432" >)"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    <ele>35.2</ele>"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    <time>2008-02-02T04:03:05Z</time>"),
              lines.end());
    // The blanks, the plus sign and the trailing zero come through unchanged, and the S beside the
    // latitude does not alter it.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), R"(   <trkpt lat=" -25.0 " lon=" +121.54320 " >)"),
        lines.end());
    // The empty elevation of the second row and the "35 m" of the third give no element, and their
    // points are written all the same.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("<ele>") != l.npos; }),
              1);
    EXPECT_EQ(result.totals.pointsWritten, 3);
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

TEST(Output, TimesShiftToUtcAcrossTheYearAndBeyondFourDigits) {
    FakeSettings behind;
    behind.zoneLabel = "-03:30";
    const Converted late = convertText("2008/12/31 22:45:10,121.5,,25.0,,1,10\r\n", behind);
    EXPECT_NE(late.gpx.find("<time>2009-01-01T02:15:10Z</time>"), std::string::npos);
    // The name keeps the local date, although the time in UTC already lies in the next year.
    EXPECT_NE(late.gpx.find("<name>ZUVLOG_2008123101</name>"), std::string::npos);

    FakeSettings ahead;
    ahead.zoneLabel = "+13:30";
    const Converted early = convertText("1000/01/01 01:00:00,121.5,,25.0,,1,10\r\n", ahead);
    // 01:00 less 13:30 falls on the day before, in the year 999, which is filled up to four
    // digits.
    EXPECT_NE(early.gpx.find("<time>0999-12-31T11:30:00Z</time>"), std::string::npos);
    EXPECT_TRUE(isValidGpxText(early.gpx));

    behind.zoneLabel = "-12:00";
    const Converted last = convertText("9999/12/31 23:00:00,121.5,,25.0,,1,10\r\n", behind);
    // 23:00 plus twelve hours runs into the year 10000, which is written with all five digits.
    EXPECT_NE(last.gpx.find("<time>10000-01-01T11:00:00Z</time>"), std::string::npos);
}

TEST(Settings, AreReadAfreshForEveryRow) {
    FakeSettings settings;
    RecordingSink sink;
    // After the first point the filter goes off and the zone changes, as in the window.
    sink.onPoint = [&](std::int32_t) {
        settings.filter = false;
        settings.zoneLabel = "+00:00";
    };
    // This overload takes the settings by reference, so the driver sees what the callback changes;
    // the one with two arguments works on a copy.
    const Converted result = convertText(
        logOf({{"07:00:00", "1"}, {"07:01:00", "1"}, {"07:02:00", "1"}}), settings, sink);
    // All the rows are slow: the first is written because the memory starts as moving, the other
    // two because the filter is off by then.
    EXPECT_EQ(tracksOf(result.gpx), "ZUVLOG_2008012801[0,1,2]");
    EXPECT_NE(result.gpx.find("<time>2008-01-28T07:01:00Z</time>"), std::string::npos);
}

TEST(Settings, ZoneChangedWhileAPointIsReportedShiftsThatPoint) {
    FakeSettings settings;
    settings.filter = false;
    RecordingSink sink;
    sink.onPoint = [&](std::int32_t count) {
        // The point is reported before its time is converted, so the new zone already holds for
        // the second point: 07:01 less 13:30 is 17:31 on the day before.
        if (count == 2) settings.zoneLabel = "+13:30";
    };
    const Converted result =
        convertText(logOf({{"07:00:00", "35"}, {"07:01:00", "35"}}), settings, sink);
    EXPECT_NE(result.gpx.find("<time>2008-01-27T23:00:00Z</time>"), std::string::npos);
    EXPECT_NE(result.gpx.find("<time>2008-01-27T17:31:00Z</time>"), std::string::npos);
}

// Rows that the filter keeps (0 and 3 moving, 1 the first slow row after moving) and drops (2
// still slow, 4 above the maximum); without the filter all are kept.
std::string movingStoppingAndTooFast() {
    return logOf({{"07:00:00", "10"},
                  {"07:01:00", "1"},
                  {"07:02:00", "1"},
                  {"07:03:00", "10"},
                  {"07:04:00", "95"}});
}

TEST(Settings, AreTakenAgainOnlyWhenTheyTellOfAChange) {
    FakeSettings settings;
    RecordingSink sink;
    // The filter goes off at the first point, told of only at the third, so the slow row 2 is
    // still dropped and the fast row 4 let through.
    sink.onPoint = [&](std::int32_t count) {
        settings.filter = false;
        // Rows 0 and 1 are points 1 and 2 and row 2 is dropped, so the third point is row 3, and
        // row 4 is the first to meet the new filter.
        settings.holdChanges = count < 3;
    };
    const Converted result = convertText(movingStoppingAndTooFast(), settings, sink);
    EXPECT_EQ(tracksOf(result.gpx), "ZUVLOG_2008012801[0,1,3,4]");
}

TEST(Settings, ThatNeverChangeAreReadOnceAtTheStart) {
    FakeSettings settings;
    settings.fixed = true;
    RecordingSink sink;
    // Were they asked again, the filter would be off from the first point, letting the slow
    // row 2 and the fast row 4 through, and the zone UTC.
    sink.onPoint = [&](std::int32_t) {
        settings.filter = false;
        settings.zoneLabel = "+00:00";
    };
    const Converted result = convertText(movingStoppingAndTooFast(), settings, sink);
    EXPECT_EQ(tracksOf(result.gpx), "ZUVLOG_2008012801[0,1,3]");
    // Row 3 is still converted at +08:00: 07:03 becomes 23:03 on the day before.
    EXPECT_NE(result.gpx.find("<time>2008-01-27T23:03:00Z</time>"), std::string::npos);
}

TEST(Settings, KeepTheirLastReadableValueWhenTheyStopBeingNumbers) {
    FakeSettings settings;
    settings.maximum = "50";
    RecordingSink sink;
    sink.onPoint = [&](std::int32_t) {
        settings.maximum = "5x";
        settings.zoneLabel = "bad";
    };
    const Converted result = convertText(
        logOf({{"07:00:00", "10"}, {"07:01:00", "60"}, {"07:02:00", "40"}}), settings, sink);
    // The speeds rule out both wrong readings: with "5x" taken as 5, the 40 of row 2 would be
    // dropped, and with a return to 80, the 60 of row 1 would be let through. The zone likewise
    // stays at +08:00, which puts 07:02 at 23:02 UTC.
    EXPECT_EQ(tracksOf(result.gpx), "ZUVLOG_2008012801[0,2]");
    EXPECT_NE(result.gpx.find("<time>2008-01-27T23:02:00Z</time>"), std::string::npos);
}

TEST(Serial, GrowsPastSixteenBits) {
    // Jumping between two times of one day breaks the track at every row.
    std::string log;
    for (int i = 0; i < 40000; ++i) {
        log += i % 2 == 0 ? "2008/01/28 07:00:00,121.5,,25.0,,1,10\n"
                          : "2008/01/28 09:00:00,121.5,,25.0,,1,10\n";
    }
    const Converted result = convertText(log);
    EXPECT_EQ(result.totals.tracks, 40000);
    EXPECT_NE(result.gpx.find("<name>ZUVLOG_2008012840000</name>"), std::string::npos);
    // 32768 is the first serial that a signed 16-bit number cannot hold. The serial has at least
    // two digits and simply gets longer after that.
    EXPECT_NE(result.gpx.find("<name>ZUVLOG_2008012832768</name>"), std::string::npos);
}

}  // namespace
}  // namespace qxgpx::testing
