/*
 * Checks how a signed clock shift is read from text, refused with a reason, printed back and
 * applied to a conversion. A table feeds accepted and refused texts to the reader and passes the
 * refused ones on to the run settings, so that both must give the same reason. The conversion
 * tests push logs through convertText and compare the GPX with times worked out by hand, or with
 * the output for a log whose times were moved beforehand. The shift acts on local time before the
 * zone does, so it can change the date in a track's name.
 */
#include "core/base/clock_shift.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "core/terms/run_failure.h"
#include "core/terms/run_settings.h"
#include "tests/core/conversion_harness.h"

namespace qxgpx::testing {
namespace {

using std::chrono::seconds;

struct ShiftCase {
    const char* text;
    seconds shift;              // when read
    const char* why = nullptr;  // when refused: the reason a user reads
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ShiftCase; without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ShiftCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

constexpr const char* kNoSign = "開頭須是 + 或 -，標明往後或往前平移";
constexpr const char* kShape =
    "須寫成 ±時:分:秒 或 ±分:秒（時最多兩位數，分與秒各兩位數），例如 +01:30:00、-05:30";
constexpr const char* kRange = "分與秒須在 00 到 59 之間";

// The refusals show the order of the checks: sign, then shape, then range. "+75:00" has a sign and
// two two-digit fields, so it gets as far as the range and is refused there, while "+5:30" already
// fails on its shape. Nothing is trimmed: a leading space counts as a missing sign, a trailing one
// as a wrong shape.
const ShiftCase kShifts[] = {
    {"+00:05:30", seconds(330)},
    {"-00:05:30", seconds(-330)},
    {"+1:00:00", seconds(3600)},  // one digit of hours
    {"-12:34:56", seconds(-(12 * 3600 + 34 * 60 + 56))},
    {"+99:59:59", seconds(99 * 3600 + 59 * 60 + 59)},
    {"+05:30", seconds(330)},  // hours omitted: minutes and seconds
    {"-59:59", seconds(-3599)},
    {"+00:00", seconds(0)},
    {"-00:00:00", seconds(0)},
    {"05:30", {}, kNoSign},
    {"", {}, kNoSign},
    {" +05:30", {}, kNoSign},
    {"±05:30", {}, kNoSign},
    {"+", {}, kShape},
    {"+30", {}, kShape},
    {"+5:30", {}, kShape},  // hours omitted, minutes must be two digits
    {"+00:5:30", {}, kShape},
    {"+00:05:3", {}, kShape},
    {"+100:00:00", {}, kShape},
    {"+1:2:3:4", {}, kShape},
    {"+:05:30", {}, kShape},
    {"+00:05:30 ", {}, kShape},
    {"++00:05:30", {}, kShape},
    {"+0a:05:30", {}, kShape},
    {"+00:05:", {}, kShape},
    {"+00:60:00", {}, kRange},
    {"-00:00:60", {}, kRange},
    {"+75:00", {}, kRange},  // 75 minutes are written +01:15:00
};

class ClockShiftText : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ClockShiftText, IsReadOrRefusedWithItsReason) {
    const ShiftCase& c = GetParam();
    const auto read = readClockShift(c.text);
    // A null reason marks a text that must be read; with a reason set, the shift of the case is
    // not looked at.
    if (c.why == nullptr) {
        ASSERT_TRUE(std::holds_alternative<seconds>(read));
        EXPECT_EQ(std::get<seconds>(read), c.shift);
    } else {
        ASSERT_TRUE(std::holds_alternative<ClockShiftProblem>(read));
        EXPECT_EQ(clockShiftProblemText(std::get<ClockShiftProblem>(read)), c.why);
        // The run refuses it in the same words, naming the text.
        SettingTexts texts{true, "80", "2", "60", "+08:00", false, c.text};
        const auto settings = readRunSettings(texts);
        // The empty text is where the two readers differ: readClockShift refuses it for its
        // missing sign, while the run settings take it as no shift. The test must leave here, as
        // there is no failure to compare.
        if (texts.shift.empty()) {
            EXPECT_TRUE(std::holds_alternative<RunSettings>(settings)) << "no text is no shift";
            return;
        }
        ASSERT_TRUE(std::holds_alternative<RunFailure>(settings));
        EXPECT_EQ(failureText(std::get<RunFailure>(settings)),
                  "時間平移" + cornerQuoted(c.text) + "無法辨識：" + c.why);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ClockShiftText, ::testing::ValuesIn(kShifts));

// Hours take two digits even when they are zero, and zero takes a plus, so "-00:00:00" once read
// is written back as "+00:00:00".
TEST(ClockShiftSummary, WritesHoursMinutesAndSecondsWithTheSign) {
    const std::pair<seconds, const char*> cases[] = {
        {seconds(330), "+00:05:30"},   {seconds(-330), "-00:05:30"},
        {seconds(0), "+00:00:00"},     {seconds(99 * 3600 + 59 * 60 + 59), "+99:59:59"},
        {seconds(-3600), "-01:00:00"},
    };
    for (const auto& [shift, text] : cases) EXPECT_EQ(clockShiftText(shift), text) << text;
}

// One row's time, shifted, in a zone: its UTC time and its track's name.
struct ShiftedRow {
    const char* name;
    const char* zone;
    const char* shift;
    const char* local;  // as the log has it
    const char* utc;    // written
    const char* track;  // its name, after the shifted local date
};

void PrintTo(const ShiftedRow& c, std::ostream* out) { *out << c.name; }

// Worked out by hand from the calendar, apart from the code.
const ShiftedRow kRows[] = {
    {"NoShift", "+08:00", "", "2026-12-31 23:50:00", "2026-12-31T15:50:00Z", "ZUVLOG_2026123101"},
    {"LocalDateCrossesAYear", "+08:00", "+00:20:00", "2026-12-31 23:50:00", "2026-12-31T16:10:00Z",
     "ZUVLOG_2027010101"},
    {"BackOverLocalMidnight", "+08:00", "-20:00", "2027-01-01 00:10:00", "2026-12-31T15:50:00Z",
     "ZUVLOG_2026123101"},
    {"UtcCrossesAYear", "+00:00", "+1:00:00", "2026-12-31 23:30:00", "2027-01-01T00:30:00Z",
     "ZUVLOG_2027010101"},
    {"OneSecondPastMidnight", "+08:00", "+00:01", "2008-01-28 23:59:59", "2008-01-28T16:00:00Z",
     "ZUVLOG_2008012901"},
    {"BackToALeapDayInANamedZone", "Europe/Berlin", "-05:30:00", "2024-03-01 02:00:00",
     "2024-02-29T19:30:00Z", "ZUVLOG_2024022901"},
    {"AfterTheNamedZonesSummerRule", "Europe/Berlin", "+02:00:00", "2024-07-01 23:00:00",
     "2024-07-01T23:00:00Z", "ZUVLOG_2024070201"},
    {"DaysForward", "-03:30", "+99:59:59", "2026-02-27 12:00:00", "2026-03-03T19:29:59Z",
     "ZUVLOG_2026030301"},
    {"ZeroIsNoShift", "+08:00", "-00:00", "2008-01-28 10:00:00", "2008-01-28T02:00:00Z",
     "ZUVLOG_2008012801"},
};

class ShiftedRows : public ::testing::TestWithParam<ShiftedRow> {};

// Traced for LocalDateCrossesAYear: 23:50 on 31 December plus 20 minutes is 00:10 on 1 January
// local time, which names the track 20270101; taking off the eight hours of the zone then gives
// 16:10 UTC, still on 31 December.
TEST_P(ShiftedRows, WriteTheTimeAfterTheZoneMovedAndNameTheTrackByIt) {
    const ShiftedRow& c = GetParam();
    FakeSettings settings;
    // With the filter off, the speed of the single row cannot decide whether its point is written.
    settings.filter = false;
    settings.zoneLabel = c.zone;
    settings.shift = c.shift;
    const Converted result =
        convertText(std::string(c.local) + ",121.5,E,25.0,N,10,20\r\n", settings);
    const std::vector<std::string> lines = gpxLines(result.gpx);
    // One track with one point makes 12 lines: two of head, five around the track, four for the
    // point and the closing one. The fixed indexes below rely on this count, so the test stops if
    // it differs.
    ASSERT_EQ(lines.size(), 12u) << result.gpx;
    EXPECT_EQ(lines[3], " <name>" + std::string(c.track) + "</name>");
    EXPECT_EQ(lines[7], "    <time>" + std::string(c.utc) + "</time>");
}

INSTANTIATE_TEST_SUITE_P(Rows, ShiftedRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Returns `log` with the time of each row that begins with one moved by `shift`, the rest as
// it was: the log a logger with the right clock would have written.
std::string withTimesMoved(const std::string& log, seconds shift) {
    using namespace std::chrono;
    std::string moved;
    std::size_t at = 0;
    while (at < log.size()) {
        // The line end stays with its line, so joining the pieces gives the log back byte for
        // byte; a last line without one is taken up to the end.
        const std::size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? end : end + 1 - at);
        at = end == std::string::npos ? log.size() : end + 1;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, length = 0;
        // %n is not counted in the result of sscanf, so six means that all the numbers were read.
        // The length must be 19 as well, because exactly 19 characters are replaced below.
        if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s,
                        &length) == 6 &&
            length == 19) {
            const sys_seconds time =
                sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s) + shift;
            // Flooring to the day carries the shift over midnight, months and years: 2026-12-31
            // 23:59:30 moved by +12:00:01 becomes 2027-01-01 11:59:31.
            const sys_days day = floor<days>(time);
            const year_month_day date(day);
            const hh_mm_ss<seconds> clock(time - day);
            char text[32];
            std::snprintf(
                text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
            line.replace(0, 19, text);
        }
        moved += line;
    }
    return moved;
}

// Tracks over two days: pauses just under and over the step, one ending a minute before
// midnight, speeds the filter drops, and a line passed over.
const std::string kTrip =
    "Date Time,Lon,,Lat,,Alt,Speed\r\n"
    "2026-12-31 22:00:00,121.50,E,25.00,N,10,20\r\n"
    "2026-12-31 22:59:00,121.51,E,25.01,N,10,20\r\n"
    "2026-12-31 22:59:05,121.52,E,25.02,N,10,95\r\n"
    "2026-12-31 23:59:00,121.53,E,25.03,N,11,20\r\n"
    "2026-12-31 23:59:30,121.54,E,25.04,N,11,1\r\n"
    "2026-12-31 23:59:40,121.54,E,25.04,N,11,1\r\n"
    "2027-01-01 01:10:00,121.55,E,25.05,N,12,30\r\n"
    "2027-01-01 01:10:10,121.56,E,25.06,N,12,30\r\n"
    "2027-01-01 12:00:00,121.57,E,25.07,N,13,30\r\n";

// The shifts are chosen around midnight: +00:00:30 puts the row of 23:59:30 exactly on it, and
// -22:00:00 brings the whole trip onto one day. Output and notices must both equal those for the
// log moved beforehand.
TEST(ClockShiftRun, WritesWhatALoggerWithTheRightClockWouldHaveAndSplitsAlike) {
    for (const char* shift : {"+00:00:30", "-00:00:30", "+00:30:00", "-22:00:00", "+12:00:01"}) {
        const seconds amount = std::get<seconds>(readClockShift(shift));
        // Settings a window may change during the run, and fixed ones.
        for (const bool fixed : {false, true}) {
            FakeSettings shifted;
            shifted.shift = shift;
            shifted.fixed = fixed;
            FakeSettings right;
            right.fixed = fixed;
            const Converted moved = convertText(kTrip, shifted);
            const Converted oracle = convertText(withTimesMoved(kTrip, amount), right);
            EXPECT_EQ(moved.gpx, oracle.gpx) << shift;
            EXPECT_EQ(moved.calls, oracle.calls) << shift;
            // The trip splits at pauses of 59:55, which rounds up to 60 minutes, of 70:20, and of
            // nearly eleven hours: three breaks, four tracks.
            EXPECT_EQ(moved.totals.tracks, 4) << shift << ": a shift moves no pause";
        }
    }
}

TEST(ClockShiftRun, WithoutOneWritesEveryByteAsBefore) {
    FakeSettings none;
    FakeSettings zero;
    zero.shift = "+00:00";
    const Converted unshifted = convertText(kTrip, none);
    EXPECT_EQ(convertText(kTrip, zero).gpx, unshifted.gpx);
    // Fixed texts are checked too, since the two conversions compared above could be wrong in the
    // same way: 22:00 local time at +08:00 is 14:00 UTC.
    EXPECT_NE(unshifted.gpx.find("<time>2026-12-31T14:00:00Z</time>"), std::string::npos);
    EXPECT_NE(unshifted.gpx.find("<name>ZUVLOG_2026123101</name>"), std::string::npos);
}

}  // namespace
}  // namespace qxgpx::testing
