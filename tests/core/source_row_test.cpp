#include <gtest/gtest.h>

#include "core/log/source_row.h"

namespace qxgpx {
namespace {

struct RowCase {
    const char* name;
    std::string line;
    bool accepted;
    const char* longitude = "";
    const char* latitude = "";
    const char* elevation = "";
    const char* speed = "";
};

class ReadRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ReadRow, AcceptsPointLinesAndPicksTheirFields) {
    const RowCase& c = GetParam();
    std::string scratch;
    const auto row = readRow(c.line, scratch);
    ASSERT_EQ(row.has_value(), c.accepted) << c.line;
    if (!row) return;
    EXPECT_EQ(row->longitude, c.longitude);
    EXPECT_EQ(row->latitude, c.latitude);
    EXPECT_EQ(row->elevation, c.elevation);
    EXPECT_EQ(row->speed, c.speed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRow,
    ::testing::Values(
        RowCase{"Plain", "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0", true, "121.5000",
                "25.0000", "12.0", "35.0"},
        RowCase{"ExtraFieldsIgnored", "2008/01/28 07:00:00,121.5,E,25.0,N,12,35,x,y,z", true,
                "121.5", "25.0", "12", "35"},
        RowCase{"Header", "Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed", false},
        RowCase{"Blank", "", false},
        RowCase{"SixFields", "2008-01-28 07:00:00,121.5,,25.0,,12.0", false},
        RowCase{"OnlyCommas", ",,,,,,,,,,", false},
        // ",,," goes before splitting: a trailing one leaves six fields, four leave seven.
        RowCase{"TrailingTripleComma", "2008-01-28 07:00:00,121.5,,25.0,,12.0,,,", false},
        RowCase{"TrailingFourCommas", "2008-01-28 07:00:00,121.5,,25.0,,12.0,,,,", true, "121.5",
                "25.0", "12.0", ""},
        RowCase{"TripleCommaJoinsFields", "2008-01-28 07:00:00,121.5,,,1,x,25.0,,12.0,35.0", true,
                "121.51", "25.0", "12.0", "35.0"},
        RowCase{"SixCommasVanish", "2008-01-28 07:00:00,,,,,,121.5,,25.0,,12.0,35.0", false},
        RowCase{"UnreadableSpeedStillAccepted", "2008-01-28 07:00:00,121.5,,25.0,,12.0,fast", true,
                "121.5", "25.0", "12.0", "fast"},
        RowCase{"ElevationNotDecimalLeftOut", "2008-01-28 07:00:00,121.5,E,25.0,N,,35.0", true,
                "121.5", "25.0", "", "35.0"},
        RowCase{"ElevationGarbageLeftOut", "2008-01-28 07:00:00,121.5,,25.0,,<b>,35.0", true,
                "121.5", "25.0", "", "35.0"},
        RowCase{"LatitudeOutOfRange", "2008-01-28 07:00:00,121.5,,91.0,,12.0,35.0", false},
        RowCase{"LongitudeNotDecimal", "2008-01-28 07:00:00,121.5\"/>,,25.0,,12.0,35.0", false},
        RowCase{"LongitudeEmpty", "2008-01-28 07:00:00,,x,25.0,,12.0,35.0", false},
        RowCase{"SwappedRangesPassedOver", "2008-01-28 07:00:00,25.0,,121.5,,12.0,35.0", false},
        RowCase{"BadDate", "2008-02-30 07:00:00,121.5,,25.0,,12.0,35.0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadRowCut, PassesOverACutLineWhateverItsKeptStartHolds) {
    const std::string fields = "2008-01-28 07:00:00,121.5,,25.0,,12.0,35.0";
    // Each start is a row by itself; what the cut took off may have joined its fields.
    for (const std::string& kept : {fields, fields + ",notes that went on", fields + ",,,,,,",
                                    fields + ",,", fields + "   "}) {
        std::string scratch;
        ASSERT_TRUE(readRow(kept, scratch)) << kept;
        EXPECT_FALSE(readRow(kept, scratch, true)) << kept;
        EXPECT_EQ(whyPassedOver(kept, scratch, true), PassOverReason::LineTooLong) << kept;
    }
}

}  // namespace
}  // namespace qxgpx
