/*
 * Runs the times of each log through one TrackBuilder, row by row, and compares the UTC times it
 * writes with the expected ones in zone_cases.inc. The log's zone goes in through the run
 * settings, and PointTimes collects what the builder writes. Because one builder takes a whole log
 * in order, whatever it keeps from earlier rows is part of what is tested.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/date_time.h"
#include "core/terms/run_settings.h"
#include "core/track/track_builder.h"
#include "tests/core/fakes.h"

namespace qxgpx::testing {
namespace {

struct ZoneRow {
    std::string local;
    std::string utc;  // as Python's zoneinfo gives it, by the rule of the gap and the repeat
};

struct ZoneLog {
    std::string name;
    std::string zone;
    std::vector<ZoneRow> rows;
};

void PrintTo(const ZoneLog& log, std::ostream* out) { *out << log.name << " in " << log.zone; }

const std::vector<ZoneLog> kLogs = {
#include "tests/core/zone_cases.inc"
};

// Keeps the UTC time of every point.
struct PointTimes {
    std::vector<std::string> utc;

    // PointTimes has no base class: takeRow accepts it by its method names alone, so the empty
    // methods must stay.
    void closeTrackBetweenTracks() {}
    void openTrack(std::string_view) {}
    void writePoint(std::string_view, std::string_view, std::string_view, std::string_view,
                    UtcDateTime time) {
        utc.push_back(formatUtcTimestamp(time));
    }
};

class ZoneTableTest : public ::testing::TestWithParam<ZoneLog> {};

TEST_P(ZoneTableTest, GivesEachRowTheUtcTimeOfZoneinfo) {
    const ZoneLog& log = GetParam();
    const auto read = readRunSettings({false, "80", "2", "60", log.zone});
    ASSERT_TRUE(std::holds_alternative<RunSettings>(read)) << log.zone;
    RecordingSink sink;
    TrackBuilder builder(std::get<RunSettings>(read), nullptr, sink);
    PointTimes points;
    for (const ZoneRow& row : log.rows) {
        SourceRow source;
        const auto local = parseLogDateTime(row.local);
        ASSERT_TRUE(local.has_value()) << row.local;
        source.time = *local;
        builder.takeRow(source, {}, points);
    }
    // Stops here if a row gave no point or more than one; the loop below would otherwise read past
    // the end.
    ASSERT_EQ(points.utc.size(), log.rows.size());
    for (std::size_t i = 0; i < log.rows.size(); ++i) {
        EXPECT_EQ(points.utc[i], log.rows[i].utc) << "row " << i << ", " << log.rows[i].local;
    }
}

// The name becomes part of the test's name, so it must be unique and hold no spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Zoneinfo, ZoneTableTest, ::testing::ValuesIn(kLogs),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qxgpx::testing
