#include "core/report/run_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/drive/conversion_driver_factory.h"
#include "core/log/line_splitter.h"
#include "tests/core/fakes.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {

struct Told {
    std::int64_t number;
    PassOverReason reason;
    std::string start;
    bool operator==(const Told&) const = default;
};

void PrintTo(const Told& told, std::ostream* out) {
    *out << told.number << " " << passOverText(told.reason) << " [" << told.start << "]";
}

// Records the lines passed over, and tracks and points in their order.
struct RecordingListener : RunListener {
    std::vector<Told> lines;
    std::vector<std::string> events;

    void linePassedOver(std::int64_t number, PassOverReason reason,
                        std::string_view start) override {
        lines.push_back({number, reason, std::string(start)});
        events.push_back("line " + std::to_string(number));
    }
    void trackStarted(std::string_view name) override {
        events.push_back("track " + std::string(name));
    }
    void pointWritten(const WrittenPoint& point) override {
        // Appended piece by piece: mingw's GCC 12 warns (-Wrestrict) of " " + a temporary.
        std::string event = "point " + std::string(point.latitude) + " ";
        event += point.longitude;
        if (point.speed) {
            event += ' ';
            event += std::to_string(*point.speed);
        }
        events.push_back(std::move(event));
    }
};

struct Listened {
    std::string gpx;
    RunTotals totals;
    std::vector<Told> lines;
    std::vector<std::string> events;
};

// Converts `log` on `threads` threads, reading it into the driver's room `chunk` bytes at a
// time (0: as much as the room takes), and listens.
Listened listen(const std::string& log, int threads, std::size_t chunk,
                FakeSettings settings = {}) {
    settings.fixed = true;
    std::ostringstream out;
    RecordingSink sink;
    RecordingListener listener;
    const auto driver = makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
    driver->setListener(&listener);
    driver->start();
    for (std::size_t at = 0; at < log.size();) {
        const std::span<char> room = driver->lend();
        const std::size_t size =
            std::min({log.size() - at, room.size(), chunk == 0 ? log.size() : chunk});
        std::memcpy(room.data(), log.data() + at, size);
        driver->commit(size);
        at += size;
    }
    driver->finish();
    return {out.str(), driver->totals(), listener.lines, listener.events};
}

const std::string kLongLine(LineSplitter::kMaxLineLength + 10, 'x');

// Every reason once, every line end, an empty line, a line longer than kept and a last line
// without its end.
const std::string kMalformedLog =
    "Date Time,Longitude,,Latitude,,Altitude,Speed\r\n"   // 1
    "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\n"  // 2
    "2008-01-28 07:01:00,121.5\r"                         // 3
    "\r"                                                  // 4
    "2008-01-28 07:02:00,181.0,,25.0,,1,1\r\n"            // 5
    "2008-01-28 07:03:00,121.5,,91,,1,1\n"                // 6
    ",,,,,,\r" +                                          // 7
    kLongLine +
    "\r\n" +                                                // 8
    "2008-01-28 07:04:00,121.5040,,25.0040,,13.0,30.0\r" +  // 9
    "bad,line,without,an,end,at,all";                       // 10

const std::vector<Told> kMalformedTold = {
    {1, PassOverReason::FirstFieldNotDate, "Date Time,Longitude,,Latitude,,Altitude,Speed"},
    {3, PassOverReason::TooFewFields, "2008-01-28 07:01:00,121.5"},
    {4, PassOverReason::TooFewFields, ""},
    {5, PassOverReason::LongitudeNotDecimal, "2008-01-28 07:02:00,181.0,,25.0,,1,1"},
    {6, PassOverReason::LatitudeNotDecimal, "2008-01-28 07:03:00,121.5,,91,,1,1"},
    {7, PassOverReason::TooFewFields, ",,,,,,"},
    {8, PassOverReason::LineTooLong, std::string(RunListener::kShownBytes, 'x')},
    {10, PassOverReason::FirstFieldNotDate, "bad,line,without,an,end,at,all"},
};

TEST(PassedOverLines, AreNumberedAsTheSplitterCountsWithTheirReasonAtEveryThreadCount) {
    for (const int threads : {1, 2, 4}) {
        for (const std::size_t chunk : {std::size_t{0}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", chunk " + std::to_string(chunk));
            const Listened listened = listen(kMalformedLog, threads, chunk);
            EXPECT_EQ(listened.lines, kMalformedTold);
            EXPECT_EQ(listened.totals.linesPassedOver, 8);
            EXPECT_EQ(listened.totals.pointsWritten, 2);
        }
        // Past the limit a line is 行太長, even where its first fields would say more.
        const std::string longRow = "2008-01-28 07:03:30,121.5,,95,,1,1," +
                                    std::string(LineSplitter::kMaxLineLength, 'y') + "\n";
        EXPECT_EQ(listen(longRow, threads, 0).lines,
                  (std::vector<Told>{{1, PassOverReason::LineTooLong,
                                      longRow.substr(0, RunListener::kShownBytes)}}));
    }
}

// Many pieces: every 37th line malformed, its place the same on one thread and four, and the
// lines and points told in the log's order.
TEST(PassedOverLines, KeepTheirPlaceAmongThePointsAcrossPieces) {
    std::string log;
    std::vector<std::int64_t> expected;
    for (int i = 1; i <= 30000; ++i) {
        if (i % 37 == 0) {
            log += "not a row " + std::to_string(i) + "\n";
            expected.push_back(i);
        } else {
            log += "2008-01-28 07:" + std::to_string(10 + i % 50) + ":00,121.5" +
                   std::to_string(i % 10) + ",,25.0,,1.0,30.0\r\n";
        }
    }
    const Listened one = listen(log, 1, 0);
    const Listened four = listen(log, 4, 0);
    std::vector<std::int64_t> numbers;
    for (const Told& told : four.lines) numbers.push_back(told.number);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(four.lines, one.lines);
    EXPECT_EQ(four.events, one.events);
    EXPECT_EQ(four.gpx, one.gpx);
}

TEST(Listening, LeavesTheGpxAndTotalsAsTheyAre) {
    std::ostringstream plain;
    FakeSettings settings;
    RecordingSink sink;
    const auto driver = makeConversionDriver(1, settings.start(), settings.live(), sink, plain);
    driver->start();
    driver->feed(kMalformedLog);
    driver->finish();
    const Listened listened = listen(kMalformedLog, 1, 0);
    EXPECT_EQ(listened.gpx, plain.str());
    EXPECT_EQ(listened.totals.pointsWritten, driver->totals().pointsWritten);
    EXPECT_EQ(listened.totals.linesPassedOver, driver->totals().linesPassedOver);
}

TEST(Listening, TellsEachPointAsWrittenWithItsSpeedWhetherOrNotFiltered) {
    const std::string log =
        "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\n"
        "2008-01-28 07:01:00,121.5010,,25.0010,,12.0,95.0\n"
        "2008-01-28 09:00:00,121.6000,,25.1000,,12.0,fast\n";
    FakeSettings unfiltered;
    unfiltered.filter = false;
    for (const int threads : {1, 3}) {
        EXPECT_EQ(
            listen(log, threads, 0).events,
            (std::vector<std::string>{"track ZUVLOG_2008012801", "point 25.0000 121.5000 35.000000",
                                      "track ZUVLOG_2008012802"}));
        EXPECT_EQ(
            listen(log, threads, 0, unfiltered).events,
            (std::vector<std::string>{"track ZUVLOG_2008012801", "point 25.0000 121.5000 35.000000",
                                      "point 25.0010 121.5010 95.000000", "track ZUVLOG_2008012802",
                                      "point 25.1000 121.6000"}));
    }
}

TEST(FilterTotals, CountThePointsLeftOutByKind) {
    const std::string log =
        "2008-01-28 07:00:00,121.5,,25.0,,1,1.0\n"  // stopped: the first is kept
        "2008-01-28 07:01:00,121.5,,25.0,,1,0.5\n"  // a repeat
        "2008-01-28 07:02:00,121.5,,25.0,,1,2.0\n"  // a repeat: at the minimum
        "2008-01-28 07:03:00,121.5,,25.0,,1,80\n"   // too fast: at the maximum
        "2008-01-28 07:04:00,121.5,,25.0,,1,abc\n"  // no number
        "2008-01-28 07:05:00,121.5,,25.0,,1,30\n";
    for (const int threads : {1, 2}) {
        const RunTotals totals = listen(log, threads, 0).totals;
        EXPECT_EQ(totals.pointsWritten, 2);
        EXPECT_EQ(totals.pointsStoppedRepeats, 2);
        EXPECT_EQ(totals.pointsTooFast, 1);
        EXPECT_EQ(totals.pointsSpeedUnreadable, 1);
    }
}

// Converts `log` with a report, as qxgpx-convert --report does, in the zone `zone`, which the
// report is told of as a named zone when `told`.
std::string reportOf(const std::string& log, int threads, const std::string& zone = "+08:00",
                     bool told = false) {
    FakeSettings settings;
    settings.fixed = true;
    settings.zoneLabel = zone;
    std::ostringstream out, csv;
    RecordingSink sink;
    RunReport report(&csv);
    if (told) report.tellZone(zone, true);
    const auto driver = makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
    driver->setListener(&report);
    driver->start();
    driver->feed(log);
    driver->finish();
    report.finish(driver->totals());
    return csv.str();
}

TEST(Report, IsACsvOfTheLinesPassedOverTheTotalsAndTheTracks) {
    const std::string log = std::string("Date,Lon\n") +
                            "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\n"
                            "2008-01-28 07:01:00,121.5010,,25.0010,,12.5,1.0\n"
                            "2008-01-28 07:02:00,121.5020,,25.0020,,12.5,0.0\n"
                            "2008-01-28 07:03:00,121.5030,,25.0030,,13.0,90.0\n"
                            "say \"hi\",=cmd|\xE9,\xE6\xB8\xAC\xE8\xA9\xA6,\x01\n"
                            "=HYPERLINK(\"x\")\r\n"
                            "2008-01-28 09:30:00,121.6000,,25.1000,,20.0,40.0\n"
                            "2008-01-28 09:31:00," +
                            std::string(70, 'a') + "\n";
    const std::string expected =
        "\xEF\xBB\xBF行號,原因,內容\r\n"
        "1,欄位不到七個,\"Date,Lon\"\r\n"
        "6,欄位不到七個,\"say \"\"hi\"\",=cmd|\\xE9,測試,\\x01\"\r\n"
        "7,欄位不到七個,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
        "9,欄位不到七個,\"2008-01-28 09:31:00," +
        std::string(60, 'a') +
        "\"\r\n"
        "\r\n"
        "軌跡,2\r\n"
        "寫入點數,3\r\n"
        "略過行數,4\r\n"
        "篩掉的點：太快,1\r\n"
        "篩掉的點：停下時的重複點,1\r\n"
        "篩掉的點：速度不是數字,0\r\n"
        "距離（公里）,0.150\r\n"
        "時間,0:01:00\r\n"
        "\r\n"
        "軌跡名稱,第一點,最後一點,點數,距離（公里）,時間,最高速度（公里每小時）\r\n"
        "ZUVLOG_2008012801,2008-01-28 07:00:00,2008-01-28 07:01:00,2,0.150,0:01:00,35.0\r\n"
        "ZUVLOG_2008012802,2008-01-28 09:30:00,2008-01-28 09:30:00,1,0.000,0:00:00,40.0\r\n";
    EXPECT_EQ(reportOf(log, 1), expected);
    EXPECT_EQ(reportOf(log, 4), expected);
}

// The table of tracks of a report, from its header on.
std::string trackTableOf(const std::string& report) {
    const std::size_t header = report.find("軌跡名稱,");
    return header == std::string::npos ? std::string() : report.substr(header);
}

TEST(Report, NamesAZoneAndEachTracksOffsetAtItsFirstPointAtEveryThreadCount) {
    // Berlin in winter, then in summer: one zone, two offsets.
    const std::string log =
        "2024-01-10 10:00:00,13.4000,,52.5000,,12.0,35.0\n"
        "2024-01-10 10:01:00,13.4010,,52.5010,,12.5,30.0\n"
        "2024-07-10 10:00:00,13.4000,,52.5000,,12.0,35.0\n"
        "2024-07-10 10:01:00,13.4010,,52.5010,,12.5,30.0\n";
    const std::string expected =
        "軌跡名稱,第一點,最後一點,點數,距離（公里）,時間,最高速度（公里每小時）,時區\r\n"
        "ZUVLOG_2024011001,2024-01-10 10:00:00,2024-01-10 10:01:00,2,0.130,0:01:00,35.0,"
        "Europe/Berlin（UTC+01:00）\r\n"
        "ZUVLOG_2024071001,2024-07-10 10:00:00,2024-07-10 10:01:00,2,0.130,0:01:00,35.0,"
        "Europe/Berlin（UTC+02:00）\r\n";
    for (const int threads : {1, 4}) {
        EXPECT_EQ(trackTableOf(reportOf(log, threads, "Europe/Berlin", true)), expected)
            << threads << " threads";
    }
    // A zone the report is not told of leaves the table as it was.
    const std::string plain = trackTableOf(reportOf(log, 1, "Europe/Berlin"));
    EXPECT_EQ(plain.find("時區"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("UTC+"), std::string::npos) << plain;
}

TEST(Figures, KeepEachTracksOffsetAtItsFirstPoint) {
    using namespace std::chrono;
    const local_days day = local_days{year(2024) / 3 / 31};
    const sys_days utcDay = sys_days{year(2024) / 3 / 31};
    TripFigures figures;
    figures.trackStarted("east");
    // Five hours forty-five ahead, then a later point at another offset that does not count.
    figures.pointWritten({"27.7", "85.3", day + 6h, utcDay + 15min, std::nullopt, nullptr});
    figures.pointWritten({"27.7", "85.3", day + 7h, utcDay + 3h, std::nullopt, nullptr});
    figures.trackStarted("west");
    figures.pointWritten({"21.3", "-157.8", day + 1h, utcDay + 11h, std::nullopt, nullptr});
    ASSERT_EQ(figures.tracks().size(), 2u);
    EXPECT_EQ(figures.tracks()[0].offset, 5h + 45min);
    EXPECT_EQ(figures.tracks()[1].offset, -10h);
}

// Hands every notification on to a report, and each point to figures of its own that read
// the point's written texts alone and measure every step themselves.
struct FiguresFromTheTexts : RunListener {
    RunReport report{nullptr};
    TripFigures fromTexts;

    void linePassedOver(std::int64_t number, PassOverReason reason,
                        std::string_view start) override {
        report.linePassedOver(number, reason, start);
    }
    void trackStarted(std::string_view name) override {
        report.trackStarted(name);
        fromTexts.trackStarted(name);
    }
    void pointWritten(const WrittenPoint& point) override {
        report.pointWritten(point);
        WrittenPoint texts = point;
        texts.measured = nullptr;
        fromTexts.pointWritten(texts);
    }
};

using TrackSums = std::vector<std::tuple<std::string, std::int64_t, double>>;

TrackSums sumsOf(const TripFigures& figures) {
    TrackSums tracks;
    for (const TrackFigures& track : figures.tracks()) {
        tracks.emplace_back(track.name, track.points, track.metres);
    }
    return tracks;
}

// The row reader reads each row's degrees; the workers measure each row from the row before
// it; a point written after rows the filter left out, or first in its piece, is measured from
// the point written last. Over many pieces, with too fast points far off the way, breaks
// between tracks and rows only the exact reader reads, the figures are the same to the last
// bit on one thread and several, and the same as those measured from the written texts.
TEST(Figures, AreTheSameBitForBitAtEveryThreadCount) {
    std::string log;
    for (int i = 0; i < 40000; ++i) {
        const int minute = i / 60 + (i / 9000) * 90;  // a break of 90 minutes every 9000 rows
        char line[96];
        const bool tooFast = i % 7 == 3;  // and a point 1 degree off the way
        std::snprintf(line, sizeof line, "2008-01-%02d %02d:%02d:%02d,%s%.6f,,%.6f,,12.0,%s\n",
                      1 + minute / 1440, minute / 60 % 24, minute % 60, i % 60,
                      i % 500 == 250 ? "+" : "", 121.5 + i * 1e-5 + (tooFast ? 1 : 0),
                      25.0 + (i % 100) * 1e-5, tooFast ? "500" : "40");
        log += line;
        if (i % 1000 == 500) log += "not a row\n";
    }
    auto figuresOf = [&](int threads) {
        FakeSettings settings;
        settings.fixed = true;
        std::ostringstream out;
        RecordingSink sink;
        FiguresFromTheTexts listener;
        const auto driver =
            makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
        driver->setListener(&listener);
        driver->start();
        driver->feed(log);
        driver->finish();
        const TrackSums tracks = sumsOf(listener.report.figures());
        EXPECT_EQ(tracks, sumsOf(listener.fromTexts)) << threads << " threads";
        return tracks;
    };
    const auto one = figuresOf(1);
    ASSERT_EQ(one.size(), 5u);
    // Steps of 1.5 m, and 400 jumps of 110 m back in latitude: the points off the way, 100 km
    // off, are not in it.
    double metres = 0;
    for (const auto& track : one) metres += std::get<2>(track);
    EXPECT_NEAR(metres, 102400, 500);
    EXPECT_EQ(figuresOf(2), one);
    EXPECT_EQ(figuresOf(4), one);
}

// Keeps each point's texts and counts those that came with their degrees read.
struct PlaceWatcher : RunListener {
    bool everyPlace = true;
    std::vector<std::string> texts;
    std::size_t measured = 0;

    bool readsEveryPlace() const override { return everyPlace; }
    void linePassedOver(std::int64_t, PassOverReason, std::string_view) override {}
    void trackStarted(std::string_view) override {}
    void pointWritten(const WrittenPoint& point) override {
        texts.push_back(std::string(point.latitude) + " " + std::string(point.longitude));
        if (point.measured != nullptr) ++measured;
    }
};

// A listener that reads no point's degrees is told of every point with its texts alone, on one
// thread and several; the GPX is the same whoever listens.
TEST(Listener, ThatReadsNoPlacesIsToldEveryPointsTextsWithoutItsDegrees) {
    const std::string log = shortTracks(4, 3000);
    std::string firstGpx;
    std::vector<std::string> firstTexts;
    for (const int threads : {1, 4}) {
        for (const bool everyPlace : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, every place " +
                         (everyPlace ? "read" : "left"));
            FakeSettings settings;
            settings.fixed = true;
            std::ostringstream out;
            RecordingSink sink;
            PlaceWatcher watcher;
            watcher.everyPlace = everyPlace;
            const auto driver =
                makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
            driver->setListener(&watcher);
            driver->start();
            driver->feed(log);
            driver->finish();
            ASSERT_EQ(watcher.texts.size(), 12000u);
            EXPECT_EQ(watcher.texts.front(), "25.0000 121.5000");
            EXPECT_EQ(watcher.measured, everyPlace ? watcher.texts.size() : 0u);
            if (firstGpx.empty()) {
                firstGpx = out.str();
                firstTexts = watcher.texts;
            }
            EXPECT_EQ(out.str(), firstGpx);
            EXPECT_EQ(watcher.texts, firstTexts);
        }
    }
}

TEST(Figures, MeasureATracksTimeOnItsUtcTimesAcrossAClockChange) {
    using namespace std::chrono;
    // Berlin's spring change: 01:59 to 03:01 on the clock is two minutes; the autumn change:
    // 02:59 (first time) to 02:01 (second time) on the clock is also two minutes.
    struct Case {
        const char* name;
        LocalDateTime firstLocal, lastLocal;
        UtcDateTime firstUtc, lastUtc;
    };
    const local_days spring = local_days{year(2024) / 3 / 31};
    const local_days autumn = local_days{year(2024) / 10 / 27};
    const Case cases[] = {
        {"spring", spring + 1h + 59min, spring + 3h + 1min, sys_days{year(2024) / 3 / 31} + 59min,
         sys_days{year(2024) / 3 / 31} + 1h + 1min},
        {"autumn", autumn + 2h + 59min, autumn + 2h + 1min, sys_days{year(2024) / 10 / 27} + 59min,
         sys_days{year(2024) / 10 / 27} + 1h + 1min},
    };
    for (const Case& c : cases) {
        TripFigures figures;
        figures.trackStarted("t");
        figures.pointWritten({"52.5", "13.4", c.firstLocal, c.firstUtc, std::nullopt, nullptr});
        figures.pointWritten({"52.5", "13.4", c.lastLocal, c.lastUtc, std::nullopt, nullptr});
        EXPECT_EQ(figures.tracks().at(0).seconds(), 120) << c.name;
        EXPECT_EQ(figures.seconds(), 120) << c.name;
        // What the report shows as the track's start and end stays the clock's.
        EXPECT_EQ(figures.tracks().at(0).first, c.firstLocal) << c.name;
        EXPECT_EQ(figures.tracks().at(0).last, c.lastLocal) << c.name;
    }
}

TEST(ShownText, KeepsValidUtf8AndShowsEveryOtherByteAsHex) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain, text\tand tab", "plain, text\tand tab"},
        {"\xE6\xB8\xAC\xE8\xA9\xA6", "測試"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE6\xB8", "\\xE6\\xB8"},                    // cut short
        {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
    };
    for (const auto& [bytes, shown] : cases) EXPECT_EQ(shownText(bytes), shown) << shown;
}

// The scan takes printable ASCII eight bytes at a time: each byte value, at each place of a
// line longer than two words, shows as a single byte does, and the rest of the line stays.
TEST(ShownText, ShowsEachByteAloneAtEachPlaceOfALongLine) {
    const std::string line = "2008-01-28 07:30:00,121.5";  // 25 printable bytes
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const std::string alone = shownText(std::string(1, byte));
        if (value >= 0x20 && value < 0x7F) {
            ASSERT_EQ(alone, std::string(1, byte));
        } else if (value != '\t') {
            ASSERT_EQ(alone.size(), 4u) << value;  // \xNN: alone, no byte is whole UTF-8
        }
        for (std::size_t at = 0; at <= line.size(); ++at) {
            std::string bytes = line;
            bytes.insert(at, 1, byte);
            ASSERT_EQ(shownText(bytes), line.substr(0, at) + alone + line.substr(at))
                << "byte " << value << " at " << at;
        }
    }
}

TEST(CsvQuoted, DoublesQuotesAndKeepsFormulasText) {
    EXPECT_EQ(csvQuoted(""), "\"\"");
    EXPECT_EQ(csvQuoted("a,\"b\""), "\"a,\"\"b\"\"\"");
    for (const std::string lead : {"=", "+", "-", "@", "\t"}) {
        EXPECT_EQ(csvQuoted(lead + "1"), "\"'" + lead + "1\"");
    }
}

TEST(FigureTexts, RoundAndSignAsShown) {
    EXPECT_EQ(kilometresText(12345.6, 1), "12.3");
    EXPECT_EQ(kilometresText(12350, 1), "12.4");
    EXPECT_EQ(kilometresText(49.9, 3), "0.050");
    EXPECT_EQ(kilometresText(0, 1), "0.0");
    EXPECT_EQ(hoursMinutesText(3900), "1 小時 05 分");
    EXPECT_EQ(hoursMinutesText(29), "0 小時 00 分");
    EXPECT_EQ(hoursMinutesText(30), "0 小時 01 分");
    EXPECT_EQ(hoursMinutesText(-3900), "-1 小時 05 分");
    EXPECT_EQ(clockDurationText(90061), "25:01:01");
    EXPECT_EQ(clockDurationText(-61), "-0:01:01");
    EXPECT_EQ(utcOffsetText(std::chrono::hours(8)), "UTC+08:00");
    EXPECT_EQ(utcOffsetText(std::chrono::minutes(345)), "UTC+05:45");
    EXPECT_EQ(utcOffsetText(std::chrono::minutes(-570)), "UTC-09:30");
    EXPECT_EQ(utcOffsetText(std::chrono::minutes(-30)), "UTC-00:30");
    EXPECT_EQ(utcOffsetText(std::chrono::seconds(0)), "UTC+00:00");
    EXPECT_EQ(utcOffsetText(std::chrono::hours(14)), "UTC+14:00");
    EXPECT_EQ(speedText(45.25f), "45.3");
    EXPECT_EQ(speedText(0.04f), "0.0");
    EXPECT_EQ(speedText(-3.5f), "-3.5");
    EXPECT_EQ(localTimeText(std::chrono::local_days{std::chrono::year(2008) / 1 / 28} +
                            std::chrono::seconds(7 * 3600 + 5)),
              "2008-01-28 07:00:05");
}

}  // namespace
}  // namespace qxgpx::testing
