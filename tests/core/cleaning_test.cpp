#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/drive/conversion_driver_factory.h"
#include "core/report/run_report.h"
#include "tests/core/fakes.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

constexpr const char* kHeader = "Date Time,Lon,,Lat,,Alt,Speed\r\n";

// How a run is fed: on one thread, or on several with the log in one feed, or fed line by line
// with a flush after each, so that every line is a piece of its own and each rule's memory
// crosses from piece to piece.
struct Driving {
    const char* name;
    int threads;
    bool pieceALine;
};

const Driving kDrivings[] = {
    {"alone", 1, false}, {"3 threads", 3, false}, {"3 threads, a piece a line", 3, true}};

struct Cleaned {
    std::string gpx;
    std::string report;
    RunTotals totals;
};

Cleaned clean(const std::string& log, FakeSettings settings, Driving driving,
              bool listened = true) {
    settings.fixed = true;
    std::ostringstream out;
    std::ostringstream csv;
    RunReport report(&csv);
    report.tellCleaning(settings.start());
    RecordingSink sink;
    const auto driver =
        makeConversionDriver(driving.threads, settings.start(), settings.live(), sink, out);
    if (listened) driver->setListener(&report);
    driver->start();
    if (driving.pieceALine) {
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find('\n', at);
            const std::size_t next = end == std::string::npos ? log.size() : end + 1;
            driver->feed(std::string_view(log).substr(at, next - at));
            driver->flush();
            at = next;
        }
    } else {
        driver->feed(log);
    }
    driver->finish();
    report.finish(driver->totals());
    return {out.str(), csv.str(), driver->totals()};
}

// The tracks and points of the GPX: "track NAME", then "LATITUDE TIME" for each point.
std::vector<std::string> written(const std::string& gpx) {
    std::vector<std::string> seen;
    std::string latitude;
    std::istringstream lines(gpx);
    for (std::string line; std::getline(lines, line);) {
        const auto inner = [&](const std::string& open, const std::string& close) {
            const std::size_t from = line.find(open) + open.size();
            return line.substr(from, line.find(close, from) - from);
        };
        if (line.find("<name>") != std::string::npos)
            seen.push_back("track " + inner("<name>", "<"));
        if (line.find("<trkpt lat=\"") != std::string::npos) latitude = inner("lat=\"", "\"");
        if (line.find("<time>") != std::string::npos)
            seen.push_back(latitude + " " + inner("<time>", "<"));
    }
    return seen;
}

// The report's rows of lines passed over and points left out, without the CR LF.
std::vector<std::string> reportRows(const std::string& report) {
    std::vector<std::string> rows;
    std::istringstream lines(report);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line) && line != "\r")
        rows.push_back(line.substr(0, line.size() - 1));
    return rows;
}

// The report's totals row that starts with `name`.
std::string totalsRow(const std::string& report, const std::string& name) {
    const std::size_t at = report.find("\r\n" + name + ",");
    if (at == std::string::npos) return "(none)";
    return report.substr(at + 2, report.find("\r\n", at + 2) - at - 2);
}

// A row 2008-01-28 at `clock` local (+08:00), at 121.5 E and `latitude` N, at `speed` km/h.
std::string row(const std::string& clock, const std::string& latitude,
                const std::string& speed = "30") {
    return "2008-01-28 " + clock + ",121.5,E," + latitude + ",N,10," + speed + "\r\n";
}

struct CleaningCase {
    const char* name;
    std::string log;
    std::string maxJump;
    bool dropRepeatedTimes = false;
    bool dropEmptyTracks = false;
    std::vector<std::string> kept;     // as written() gives them
    std::vector<std::string> dropped;  // the report's rows, the header line's among them
};

const std::string kJump = "跳點：與上一點之間的速度超過上限";
const std::string kRepeated = "時間與上一點相同";
const std::string kBackward = "時間早於上一點";

std::string droppedRow(int line, const std::string& reason, const std::string& utc,
                       const std::string& latitude) {
    return std::to_string(line) + "," + reason + ",\"2008-01-28T" + utc + "Z,121.5," + latitude +
           "\"";
}

const std::string kHeaderRow = "1,第一欄不是日期,\"Date Time,Lon,,Lat,,Alt,Speed\"";

// 0.001 degree of latitude here is about 111 m: 10 s for it is about 40 km/h, and 0.1 degree
// in 10 s about 4000 km/h.
std::vector<CleaningCase> cases() {
    return {
        {"Spike",
         kHeader + row("10:00:00", "25.000") + row("10:00:10", "25.001") +
             row("10:00:20", "25.100") +  // a spike
             row("10:00:30", "25.002") +  // 20 s from the last kept: kept
             row("10:00:40", "25.200") +  // a spike
             row("10:00:50", "25.201") +  // near the spike, far from the last kept
             row("10:01:00", "25.003"),
         "200",
         false,
         false,
         {"track ZUVLOG_2008012801", "25.000 2008-01-28T02:00:00Z", "25.001 2008-01-28T02:00:10Z",
          "25.002 2008-01-28T02:00:30Z", "25.003 2008-01-28T02:01:00Z"},
         {kHeaderRow, droppedRow(4, kJump, "02:00:20", "25.100"),
          droppedRow(6, kJump, "02:00:40", "25.200"), droppedRow(7, kJump, "02:00:50", "25.201")}},
        {"SpikeAtNoTime",
         kHeader + row("10:00:00", "25.000") + row("10:00:00", "25.000") +  // no move: kept
             row("10:00:00", "25.001") +                                    // any move: too fast
             row("10:00:10", "25.001"),
         "200",
         false,
         false,
         {"track ZUVLOG_2008012801", "25.000 2008-01-28T02:00:00Z", "25.000 2008-01-28T02:00:00Z",
          "25.001 2008-01-28T02:00:10Z"},
         {kHeaderRow, droppedRow(4, kJump, "02:00:00", "25.001")}},
        {"JumpToANewTrack",
         // Five degrees in two hours is too fast, but a track's first point is measured from
         // nothing; the points after it from it.
         kHeader + row("10:00:00", "25.000") + row("12:00:00", "30.000") +
             row("12:00:10", "30.100") + row("12:00:20", "30.001"),
         "200",
         false,
         false,
         {"track ZUVLOG_2008012801", "25.000 2008-01-28T02:00:00Z", "track ZUVLOG_2008012802",
          "30.000 2008-01-28T04:00:00Z", "30.001 2008-01-28T04:00:20Z"},
         {kHeaderRow, droppedRow(4, kJump, "04:00:10", "30.100")}},
        {"RepeatedTime",
         kHeader + row("10:00:00", "25.000") + row("10:00:00", "25.001") +
             row("10:00:10", "25.002") + row("10:00:10", "25.002") + row("10:00:10", "25.003") +
             row("10:00:20", "25.004"),
         "",
         true,
         false,
         {"track ZUVLOG_2008012801", "25.000 2008-01-28T02:00:00Z", "25.002 2008-01-28T02:00:10Z",
          "25.004 2008-01-28T02:00:20Z"},
         {kHeaderRow, droppedRow(3, kRepeated, "02:00:00", "25.001"),
          droppedRow(5, kRepeated, "02:00:10", "25.002"),
          droppedRow(6, kRepeated, "02:00:10", "25.003")}},
        {"BackwardTime",
         kHeader + row("10:00:00", "25.000") + row("10:00:10", "25.001") +
             row("10:00:05", "25.002") +  // before the last written
             row("10:00:08", "25.003") +  // after the one left out, still before the last written
             row("10:00:10", "25.004") +  // the last written's time
             row("10:00:15", "25.005") +
             row("08:00:00", "25.006") +  // so far back that a track starts
             row("08:00:10", "25.007"),
         "",
         true,
         false,
         {"track ZUVLOG_2008012801", "25.000 2008-01-28T02:00:00Z", "25.001 2008-01-28T02:00:10Z",
          "25.005 2008-01-28T02:00:15Z", "track ZUVLOG_2008012802", "25.006 2008-01-28T00:00:00Z",
          "25.007 2008-01-28T00:00:10Z"},
         {kHeaderRow, droppedRow(4, kBackward, "02:00:05", "25.002"),
          droppedRow(5, kBackward, "02:00:08", "25.003"),
          droppedRow(6, kRepeated, "02:00:10", "25.004")}},
        {"EmptyTracks",
         // The filter's maximum, 80, leaves out every point of the first, third and last tracks.
         kHeader + row("10:00:00", "25.000", "95") + row("12:00:00", "25.001") +
             row("14:00:00", "25.002", "95") + row("14:00:10", "25.003", "90") +
             row("16:00:00", "25.004") + row("18:00:00", "25.005", "99"),
         "",
         false,
         true,
         {"track ZUVLOG_2008012802", "25.001 2008-01-28T04:00:00Z", "track ZUVLOG_2008012804",
          "25.004 2008-01-28T08:00:00Z"},
         {kHeaderRow}},
        {"EveryTrackEmpty",
         kHeader + row("10:00:00", "25.000", "95") + row("12:00:00", "25.001", "95"),
         "",
         false,
         true,
         {},
         {kHeaderRow}},
    };
}

void PrintTo(const CleaningCase& clean, std::ostream* out) { *out << clean.name; }

class Cleaning : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(Cleaning, LeavesOutEachPointWithItsReasonAndLineAtEveryJobCount) {
    const CleaningCase& c = GetParam();
    FakeSettings settings;
    settings.filter = c.dropEmptyTracks;  // the filter empties the tracks
    settings.maxJump = c.maxJump;
    settings.dropRepeatedTimes = c.dropRepeatedTimes;
    settings.dropEmptyTracks = c.dropEmptyTracks;
    const Cleaned alone = clean(c.log, settings, kDrivings[0]);
    EXPECT_EQ(written(alone.gpx), c.kept);
    EXPECT_EQ(reportRows(alone.report), c.dropped);
    EXPECT_TRUE(isValidGpxText(alone.gpx));
    EXPECT_TRUE(sourceWasALog(alone.totals));
    const RunTotals& totals = alone.totals;
    // Every accepted row is written or left out for one reason.
    const std::int64_t rows = totals.pointsWritten + totals.pointsTooFast +
                              totals.pointsStoppedRepeats + totals.pointsSpeedUnreadable +
                              totals.pointsJumped + totals.pointsTimeRepeated +
                              totals.pointsTimeBackward;
    EXPECT_EQ(rows + totals.linesPassedOver,
              static_cast<std::int64_t>(std::count(c.log.begin(), c.log.end(), '\n')));
    for (const Driving& driving : kDrivings) {
        const Cleaned other = clean(c.log, settings, driving);
        EXPECT_TRUE(other.gpx == alone.gpx) << driving.name << ": the GPX differs";
        EXPECT_EQ(other.report, alone.report) << driving.name;
        // The workers measure the places for the jumps, told or not.
        EXPECT_TRUE(clean(c.log, settings, driving, false).gpx == alone.gpx)
            << driving.name << " without a listener: the GPX differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Cleaning, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleaningTotals, CountEachKindInTheReportOnlyWhenAskedFor) {
    const std::string log = kHeader + row("10:00:00", "25.000", "95") + row("12:00:00", "25.000") +
                            row("12:00:00", "25.001") + row("11:59:50", "25.001") +
                            row("12:00:10", "25.300") + row("12:00:20", "25.001");
    FakeSettings none;
    none.filter = true;
    const Cleaned asToday = clean(log, none, kDrivings[0]);
    EXPECT_EQ(totalsRow(asToday.report, "清掉的點：跳點"), "(none)");
    EXPECT_EQ(totalsRow(asToday.report, "未寫出的空軌跡"), "(none)");
    EXPECT_EQ(totalsRow(asToday.report, "軌跡"), "軌跡,2");
    EXPECT_EQ(reportRows(asToday.report), std::vector<std::string>{kHeaderRow});

    FakeSettings all = none;
    all.maxJump = "200";
    all.dropRepeatedTimes = true;
    all.dropEmptyTracks = true;
    const Cleaned cleaned = clean(log, all, kDrivings[0]);
    EXPECT_EQ(totalsRow(cleaned.report, "軌跡"), "軌跡,1");
    EXPECT_EQ(totalsRow(cleaned.report, "寫入點數"), "寫入點數,2");
    EXPECT_EQ(totalsRow(cleaned.report, "清掉的點：跳點"), "清掉的點：跳點,1");
    EXPECT_EQ(totalsRow(cleaned.report, "清掉的點：時間與上一點相同"),
              "清掉的點：時間與上一點相同,1");
    EXPECT_EQ(totalsRow(cleaned.report, "清掉的點：時間早於上一點"), "清掉的點：時間早於上一點,1");
    EXPECT_EQ(totalsRow(cleaned.report, "未寫出的空軌跡"), "未寫出的空軌跡,1");
    // The table of tracks lists the one written, under the serial it had.
    EXPECT_NE(cleaned.report.find("\r\nZUVLOG_2008012802,"), std::string::npos);
    EXPECT_EQ(cleaned.report.find("\r\nZUVLOG_2008012801,"), std::string::npos);
}

// With a clock shift, a point left out is shown at the time the GPX would have given it, and
// the rules, which compare times with times, leave out the same points as without.
TEST(CleaningShifted, ShowsALeftOutPointAtItsShiftedTime) {
    const std::string log = kHeader + row("10:00:00", "25.000") + row("10:00:10", "25.100") +
                            row("10:00:10", "25.001") + row("10:00:05", "25.001") +
                            row("10:00:20", "25.002");
    FakeSettings settings;
    settings.filter = false;
    settings.maxJump = "200";
    settings.dropRepeatedTimes = true;
    settings.shift = "+01:30:00";
    for (const Driving& driving : kDrivings) {
        const Cleaned cleaned = clean(log, settings, driving);
        EXPECT_EQ(written(cleaned.gpx),
                  (std::vector<std::string>{
                      "track ZUVLOG_2008012801", "25.000 2008-01-28T03:30:00Z",
                      "25.001 2008-01-28T03:30:10Z", "25.002 2008-01-28T03:30:20Z"}))
            << driving.name;
        EXPECT_EQ(reportRows(cleaned.report),
                  (std::vector<std::string>{kHeaderRow, droppedRow(3, kJump, "03:30:10", "25.100"),
                                            droppedRow(5, kBackward, "03:30:05", "25.001")}))
            << driving.name;
    }
}

// A log of many pieces, whose rules' memory crosses their ends: spikes, repeats and steps
// back, pauses that start tracks and tracks the filter empties.
std::string messyLog(int count) {
    std::string log = kHeader;
    int seconds = 0;
    for (int i = 0; i < count; ++i) {
        seconds += i % 53 == 0 ? 0 : i % 71 == 0 ? -30 : i % 1000 == 0 ? 7200 : 10;
        const bool stopped = i / 1000 % 7 == 3;  // a whole track too fast for the filter
        const int kept = seconds + 36000;
        char line[160];
        const double latitude = 25.0 + 0.0001 * (i % 400) + (i % 37 == 0 ? 0.2 : 0.0);
        std::snprintf(line, sizeof line, "2008-02-%02d %02d:%02d:%02d,121.5,E,%.4f,N,10,%s\r\n",
                      1 + kept / 86400, kept / 3600 % 24, kept / 60 % 60, kept % 60, latitude,
                      stopped ? "95" : "30");
        log += line;
        if (i % 89 == 0) log += "garbage\r\n";
    }
    return log;
}

TEST(CleaningThreaded, GivesTheSameBytesAtEveryJobCountOverManyPieces) {
    const std::string log = messyLog(40000);
    ASSERT_GT(log.size(), 3 * (3 << 16)) << "the log spans several pieces";
    FakeSettings settings;
    settings.maxJump = "120";
    settings.dropRepeatedTimes = true;
    settings.dropEmptyTracks = true;
    const Cleaned alone = clean(log, settings, kDrivings[0]);
    EXPECT_GT(alone.totals.pointsJumped, 0);
    EXPECT_GT(alone.totals.pointsTimeRepeated, 0);
    EXPECT_GT(alone.totals.pointsTimeBackward, 0);
    EXPECT_GT(alone.totals.tracksLeftEmpty, 0);
    for (const int threads : {2, 4}) {
        const Cleaned threaded = clean(log, settings, {"threaded", threads, false});
        EXPECT_TRUE(threaded.gpx == alone.gpx) << threads << " threads: the GPX differs";
        EXPECT_TRUE(threaded.report == alone.report) << threads << " threads: the report differs";
        EXPECT_TRUE(clean(log, settings, {"threaded", threads, false}, false).gpx == alone.gpx)
            << threads << " threads without a listener: the GPX differs";
    }
}

}  // namespace
}  // namespace qxgpx::testing
