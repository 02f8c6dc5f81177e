/*
 * Checks that logs written in the local time of a named zone come out as GPX with correct UTC
 * times, above all around the hour a clock change skips or repeats. The tests build CSV rows, run
 * them through a conversion driver and pick single elements out of the GPX text. The result for
 * one thread, fed all at once, is checked first and then serves as the reference for more threads
 * and smaller parts. Further tests cover the date in track names and the length of pauses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/date_time.h"
#include "core/drive/conversion_driver_factory.h"
#include "tests/core/conversion_harness.h"
#include "tests/core/fakes.h"

namespace qxgpx::testing {
namespace {

using namespace std::chrono;

// A clock change of a zone: at `change` (UTC) the offset goes from `before` to `after`.
struct ClockChange {
    std::string name;
    std::string zone;
    sys_seconds change;
    // Both offsets are what is added to UTC to get local time, so they are negative west of
    // Greenwich: New York goes from -5 to -4 hours in spring.
    seconds before;
    seconds after;
};

void PrintTo(const ClockChange& c, std::ostream* out) { *out << c.name; }

sys_seconds utcAt(int y, unsigned mo, unsigned d, int h) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h);
}

// A logger's rows every second for an hour and a half either side of the change, its clock
// set by the zone: it jumps at the change, forward or back. Long enough to be cut into
// several pieces, so that the repeated hour meets a cut.
std::string steadyLog(const ClockChange& c) {
    std::string log;
    // The end is excluded, which gives 3 * 3600 = 10800 rows, the count the test expects.
    for (sys_seconds utc = c.change - minutes(90); utc < c.change + minutes(90);
         utc += seconds(1)) {
        // The second of the change itself already has the new offset. In Berlin's spring 01:59:59
        // is followed by 03:00:00; in autumn 02:59:59 is followed by 02:00:00, and that hour
        // appears twice.
        const seconds offset = utc < c.change ? c.before : c.after;
        const LocalDateTime local(utc.time_since_epoch() + offset);
        const auto date = floor<days>(local);
        const year_month_day ymd(date);
        const hh_mm_ss clock(local - date);
        // A row takes 49 characters with its line end, well within the buffer.
        char line[160];
        std::snprintf(
            line, sizeof line, "%04d-%02u-%02u %02d:%02d:%02d,13.40000,E,52.50000,N,35,30\r\n",
            static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()), static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
        log += line;
    }
    return log;
}

// Converts on `threads` threads, fed in parts of `chunk` bytes (0: all at once).
std::string converted(const std::string& log, const std::string& zone, int threads,
                      std::size_t chunk, const std::string& step = "60") {
    FakeSettings settings;
    settings.zoneLabel = zone;
    settings.step = step;
    settings.fixed = true;
    RecordingSink sink;
    std::ostringstream out;
    const auto driver = makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
    driver->start();
    // With a chunk of 0 the step is the whole log, so the loop runs once; an empty log is never
    // fed at all.
    for (std::size_t at = 0; at < log.size(); at += chunk == 0 ? log.size() : chunk) {
        driver->feed(std::string_view(log).substr(at, chunk == 0 ? log.size() : chunk));
    }
    driver->finish();
    // The text is read only after finish(), once the driver has been told that no more input
    // follows.
    return out.str();
}

std::vector<std::string> linesStarting(const std::string& gpx, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : gpxLines(gpx)) {
        // Indentation is skipped and left out of the result, so callers can compare whole
        // elements; a line of nothing but spaces gives npos and is passed over.
        const auto at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, start.size(), start) == 0) {
            found.push_back(line.substr(at));
        }
    }
    return found;
}

class ClockChangeTest : public ::testing::TestWithParam<ClockChange> {};

TEST_P(ClockChangeTest, SteadyLogGivesOneTrackOfRisingTimesAlikeOnEveryThreadCount) {
    const ClockChange& c = GetParam();
    const std::string log = steadyLog(c);
    // A step under the clock's jump: a pause read on the local times would split the track.
    const std::string alone = converted(log, c.zone, 1, 0, "20");
    // The rows are one second apart in UTC, so neither the skipped nor the repeated hour may look
    // like a pause.
    EXPECT_EQ(linesStarting(alone, "<trk>").size(), 1U);
    const std::vector<std::string> times = linesStarting(alone, "<time>");
    // This has to stop the test on a wrong count, since front() and back() below need a list that
    // isn't empty.
    ASSERT_EQ(times.size(), 3U * 3600U);
    EXPECT_EQ(times.front(), "<time>" + formatUtcTimestamp(c.change - minutes(90)) + "</time>");
    EXPECT_EQ(times.back(),
              "<time>" + formatUtcTimestamp(c.change + minutes(90) - seconds(1)) + "</time>");
    // Timestamps of one fixed width sort as text in order of time. The comparison is strict:
    // reading both passes of the repeated hour with one offset would make the times fall back and
    // fail here.
    for (std::size_t i = 1; i < times.size(); ++i) {
        ASSERT_LT(times[i - 1], times[i]) << "point " << i;
    }
    for (const int threads : {2, 4}) {
        // Neither 65536 nor 4093 is a multiple of the 49 bytes of a row, so parts also end in the
        // middle of rows.
        for (const std::size_t chunk : {std::size_t{0}, std::size_t{1} << 16, std::size_t{4093}}) {
            // Comparing inside EXPECT_TRUE keeps a failure from printing two GPX texts of 10800
            // points each.
            EXPECT_TRUE(converted(log, c.zone, threads, chunk, "20") == alone)
                << threads << " threads, parts of " << chunk << " bytes: the GPX differs";
        }
    }
}

// The changes are given in UTC, so their date can differ from the local one: Sydney's autumn
// change at 03:00 on 7 April, at +11, is 16:00 on 6 April.
INSTANTIATE_TEST_SUITE_P(NamedZones, ClockChangeTest,
                         ::testing::Values(ClockChange{"BerlinSpring", "Europe/Berlin",
                                                       utcAt(2024, 3, 31, 1), hours(1), hours(2)},
                                           ClockChange{"BerlinAutumn", "Europe/Berlin",
                                                       utcAt(2024, 10, 27, 1), hours(2), hours(1)},
                                           ClockChange{"NewYorkSpring", "America/New_York",
                                                       utcAt(2024, 3, 10, 7), -hours(5), -hours(4)},
                                           ClockChange{"NewYorkAutumn", "America/New_York",
                                                       utcAt(2024, 11, 3, 6), -hours(4), -hours(5)},
                                           ClockChange{"SydneyAutumn", "Australia/Sydney",
                                                       utcAt(2024, 4, 6, 16), hours(11), hours(10)},
                                           ClockChange{"SydneySpring", "Australia/Sydney",
                                                       utcAt(2024, 10, 5, 16), hours(10),
                                                       hours(11)}),
                         [](const auto& info) { return info.param.name; });

TEST(NamedZoneTrackNames, KeepTheLocalDate) {
    // 00:30 in Sydney on 7 April is still 6 April in UTC.
    const std::string gpx =
        converted("2024-04-07 00:30:00,151.2,E,-33.8,N,20,30\r\n", "Australia/Sydney", 1, 0);
    EXPECT_EQ(linesStarting(gpx, "<name>"),
              std::vector<std::string>{"<name>ZUVLOG_2024040701</name>"});
    // The change comes later that night, so +11 still holds at 00:30 and gives 13:30 UTC on the
    // day before.
    EXPECT_EQ(linesStarting(gpx, "<time>"),
              std::vector<std::string>{"<time>2024-04-06T13:30:00Z</time>"});
}

TEST(NamedZonePauses, AreMeasuredOnUtcTimes) {
    // A real pause of 61 minutes across the spring change shows 121 on the clock; one of 59
    // across the autumn change shows -1.
    const std::string spring =
        "2024-03-31 01:30:00,13.4,E,52.5,N,35,30\r\n"
        "2024-03-31 03:31:00,13.4,E,52.5,N,35,30\r\n"
        "2024-03-31 03:32:00,13.4,E,52.5,N,35,30\r\n";
    // The rows lie at 00:30 and 01:31 UTC. A step of 90 minutes keeps one track, though the clock
    // shows 121; a step of 61 splits it, so a pause as long as the step already counts.
    EXPECT_EQ(linesStarting(converted(spring, "Europe/Berlin", 1, 0, "90"), "<trk>").size(), 1U);
    EXPECT_EQ(linesStarting(converted(spring, "Europe/Berlin", 1, 0, "61"), "<trk>").size(), 2U);
    const std::string autumn =
        "2024-10-27 02:30:00,13.4,E,52.5,N,35,30\r\n"
        "2024-10-27 02:29:00,13.4,E,52.5,N,35,30\r\n";
    // The clock running back puts 02:29 in the second pass of the hour: 00:30 and 01:29 UTC. The
    // 59 minutes between split the track at a step of 59 but not at 60.
    EXPECT_EQ(linesStarting(converted(autumn, "Europe/Berlin", 1, 0, "59"), "<trk>").size(), 2U);
    EXPECT_EQ(linesStarting(converted(autumn, "Europe/Berlin", 1, 0, "60"), "<trk>").size(), 1U);
}

}  // namespace
}  // namespace qxgpx::testing
