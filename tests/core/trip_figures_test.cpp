#include "core/terms/trip_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/drive/conversion_driver_factory.h"
#include "core/drive/parallel/parallel_driver_p.h"
#include "core/report/run_report.h"
#include "tests/core/fakes.h"

namespace qxgpx::testing {
namespace {

// Tells every track and point to figures of its own, one point at a time: a listener that
// wants the points, whose figures are those a run measured before it measured them itself.
struct PointByPoint : RunListener {
    TripFigures figures;

    void linePassedOver(std::int64_t, PassOverReason, std::string_view) override {}
    void trackStarted(std::string_view name) override { figures.trackStarted(name); }
    void pointWritten(const WrittenPoint& point) override { figures.pointWritten(point); }
};

// The bits of a number, for a check that tells -0 from 0 and every last bit apart. By copying:
// the page's library has no std::bit_cast.
template <typename Number>
std::uint64_t bits(Number number) {
    std::uint64_t word = 0;
    static_assert(sizeof number <= sizeof word);
    std::memcpy(&word, &number, sizeof number);
    return word;
}

// Every figure of every track, the doubles and the speed as their bits.
using TrackBits =
    std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
               std::int64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t>;

std::vector<TrackBits> bitsOf(const TripFigures& figures) {
    std::vector<TrackBits> tracks;
    for (const TrackFigures& t : figures.tracks()) {
        tracks.emplace_back(
            t.name, t.points, t.first.time_since_epoch().count(), t.last.time_since_epoch().count(),
            t.firstUtc.time_since_epoch().count(), t.lastUtc.time_since_epoch().count(),
            t.offset.count(), bits(t.firstLatitude), bits(t.firstLongitude), bits(t.metres),
            t.highestSpeed ? static_cast<std::int64_t>(bits(*t.highestSpeed)) : -1);
    }
    return tracks;
}

// Rows a second apart over many pieces, with breaks of two hours that start tracks: one track
// whose first 5,000 rows are too fast, so that its first point written lies pieces after its
// start; one whose rows are all too fast, so that it has no point while pieces go by; a too
// fast point far off the way now and then, whose step the next point is measured past; rows
// only the exact reader reads, and lines passed over.
std::string logOfLongTracks() {
    constexpr int kRows = 45000;
    std::string log;
    for (int i = 0; i < kRows; ++i) {
        const int breaks = (i >= 9000) + (i >= 18000) + (i >= 30000) + (i >= 36000);
        const int second = i + breaks * 7200;
        const bool late = i >= 18000 && i < 23000;
        const bool none = i >= 30000 && i < 36000;
        const bool offTheWay = i % 7 == 3;
        const bool tooFast = late || none || offTheWay;
        char line[112];
        std::snprintf(line, sizeof line, "2008-01-%02d %02d:%02d:%02d,%s%.6f,,%.6f,,12.0,%d.%d\n",
                      1 + second / 86400, second / 3600 % 24, second / 60 % 60, second % 60,
                      i % 500 == 250 ? "+" : "", 121.5 + i * 1e-5 + (offTheWay ? 1 : 0),
                      25.0 + (i % 100) * 1e-5, tooFast ? 500 : 20 + i % 37, i % 10);
        log += line;
        if (i % 1000 == 500) log += "not a row\n";
    }
    return log;
}

// Converts `log` on `threads` threads, listened to by `listener`.
void convert(const std::string& log, int threads, bool filter, RunListener& listener) {
    FakeSettings settings;
    settings.fixed = true;
    settings.filter = filter;
    std::ostringstream out;
    RecordingSink sink;
    const auto driver = makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
    driver->setListener(&listener);
    driver->start();
    driver->feed(log);
    driver->finish();
}

// The report wants only the figures: one thread measures them without telling each point,
// several on their workers a piece at a time. Either way every figure of every track is the
// same to the bit as told point by point, where the tracks go on across pieces, begin with
// points left out or have none at all.
TEST(FiguresMeasuredByTheRun, AreThoseToldPointByPointToTheBit) {
    const std::string log = logOfLongTracks();
    ASSERT_GT(log.size(), 8 * ParallelDriver::kPieceSize) << "the tracks cross pieces";
    for (const bool filter : {true, false}) {
        PointByPoint told;
        convert(log, 1, filter, told);
        const std::vector<TrackBits> expected = bitsOf(told.figures);
        ASSERT_EQ(expected.size(), 5u);
        if (filter) {
            EXPECT_EQ(std::get<1>(expected[3]), 0) << "a track of no points";
            EXPECT_EQ(std::get<2>(expected[2]) - std::get<2>(expected[0]), 18000 + 2 * 7200 + 5000)
                << "a track whose first point is written 5,000 rows after it starts";
        }
        for (const int threads : {1, 2, 3, 4}) {
            const std::string what =
                std::to_string(threads) + " threads" + (filter ? "" : ", no filter");
            RunReport report(nullptr);
            convert(log, threads, filter, report);
            EXPECT_EQ(bitsOf(report.figures()), expected) << what;
            EXPECT_EQ(bits(report.figures().metres()), bits(told.figures.metres())) << what;
            EXPECT_EQ(report.figures().seconds(), told.figures.seconds()) << what;
            // Told point by point on threads as well.
            PointByPoint threaded;
            convert(log, threads, filter, threaded);
            EXPECT_EQ(bitsOf(threaded.figures), expected) << what << ", told point by point";
        }
    }
}

// Parts merged in order add up as the whole told at once: a part that goes on with the open
// track, one that starts a track with no point written, and one that gives it its first.
TEST(FiguresMeasuredByTheRun, MergedInPartsAreTheWholeToTheBit) {
    using namespace std::chrono;
    const local_days day{year(2008) / 1 / 28};
    const sys_days utcDay{year(2008) / 1 / 28};
    struct Told {
        bool starts;  // a track starts before the point
        bool point;   // a point is written
        double latitude;
        float speed;
    };
    const std::vector<std::vector<Told>> parts = {
        {{true, true, 25.0, 10}, {false, true, 25.001, 30}, {false, true, 25.0013, 20}},
        {{false, true, 25.1, 30}, {false, true, 25.2, 5}, {true, false, 0, 0}},
        {{false, true, 26.0, 7}, {false, true, 26.00001, 9}, {true, true, 27.0, 1}},
        {},
        {{false, true, 27.5, 2}},
    };
    TripFigures whole;
    TripFigures merged;
    int second = 0;
    for (const auto& told : parts) {
        TripFigures part;
        part.startPart();
        for (const Told& each : told) {
            // Named by appending: GCC 12 of mingw-w64 reads "t" + a temporary as an overlap.
            std::string name = "t";
            name += std::to_string(second);
            for (TripFigures* figures : {&whole, &part}) {
                if (each.starts) figures->trackStarted(name);
            }
            if (!each.point) continue;
            const MeasuredPlace place{each.latitude, 121.5, std::nan("")};
            const WrittenPoint point{
                {}, {}, day + seconds(second), utcDay + seconds(second - 3600), each.speed, &place};
            whole.pointWritten(point);
            part.pointWritten(point);
            second += 60;
        }
        merged.merge(part);
    }
    ASSERT_EQ(whole.tracks().size(), 3u);
    EXPECT_GT(whole.tracks()[0].metres, 20000);
    EXPECT_EQ(bitsOf(merged), bitsOf(whole));
}

}  // namespace
}  // namespace qxgpx::testing
