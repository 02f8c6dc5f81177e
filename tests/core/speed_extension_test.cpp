/*
 * Checks the speed extension of the GPX output at two levels. The table drives metresPerSecondText
 * alone, from a km/h text to a text in metres per second with three decimals, or to nothing when
 * the input is no number. The other tests convert small logs in memory and look at the resulting
 * GPX: the complete file with the extension on, the difference between on and off, and the speeds
 * left after filtering. Two of them also hold the result against the GPX schema, since matching
 * text alone does not prove a valid file.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/track/metres_per_second.h"
#include "tests/core/conversion_harness.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

// Both sides are kept as text, so the comparison is exact to the last digit and no floating-point
// tolerance is involved.
struct SpeedCase {
    const char* kmh;
    const char* written;  // empty: no number, no extension
};

// The expected texts are the exact quotients, worked out apart from the code.
const SpeedCase kSpeeds[] = {
    {"0", "0.000"},
    {"12.5", "3.472"},
    {"36", "10.000"},
    {"3.6", "1.000"},
    {"0.009", "0.003"},       // 2.5 thousandths exactly: half away from zero
    {"0.0089", "0.002"},      // just under the half
    {"359.9982", "100.000"},  // 99.9995: the rounding carries into a new digit
    {"359.99", "99.997"},
    {"-36", "-10.000"},
    {"-0.009", "-0.003"},
    {"-0.001", "0.000"},  // rounds to zero, which has no sign
    {"-0", "0.000"},
    {" 72 ", "20.000"},
    {"\t7.2", "2.000"},
    {"+7.2", "2.000"},
    {"007.20", "2.000"},
    {".36", "0.100"},
    {"1.", "0.278"},
    {"1e2", "27.778"},
    {"2.5E-1", "0.069"},
    {"1e-300", "0.000"},
    {"0.00000000000000000000000000000000000000000000000000000000000000000000000001e76", "27.778"},
    {"123456789012345678901234", "34293552503429355250342.778"},
    {"3.4e38", "94444444444444444444444444444444444444.444"},
    {"", ""},
    {"  ", ""},
    {"abc", ""},
    {"1,5", ""},
    {"12km", ""},
    {"nan", ""},
    {"inf", ""},
    {"0x10", ""},
    {"1e", ""},
    {"--1", ""},
    {"1e39", ""},  // beyond single precision, as the filter reads it
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its output.
// Without it the struct would be shown as raw bytes.
void PrintTo(const SpeedCase& speed, std::ostream* out) { *out << '"' << speed.kmh << '"'; }

class SpeedText : public ::testing::TestWithParam<SpeedCase> {};

// The text is built from the returned size and not from a terminator. A size of zero gives the
// empty string that stands for no number.
TEST_P(SpeedText, IsTheKilometresPerHourOver3Point6ToThreeDecimals) {
    // The buffer must hold the longest result. In the table that is 3.4e38 km/h, with 38 digits
    // before the point and three after it.
    char out[kMetresPerSecondCapacity];
    const std::size_t size = metresPerSecondText(GetParam().kmh, out);
    EXPECT_EQ(std::string(out, size), GetParam().written);
}

// The long run of zeros with e76 is 100 km/h written at length, so it must give the same 27.778 as
// 1e2. Leading zeros and a large exponent must cancel out and not overflow or lose the digit.
INSTANTIATE_TEST_SUITE_P(Speeds, SpeedText, ::testing::ValuesIn(kSpeeds));

// A heading and three points five seconds apart. The middle point has neither an elevation nor a
// readable speed, so both optional parts are seen present and absent. The expected times are eight
// hours earlier, as 10:00:00 in the log becomes 02:00:00Z.
const std::string kLog =
    "Date Time,Lon,,Lat,,Alt,Speed\r\n"
    "2008-01-28 10:00:00,121.5,E,25.0,N,10,12.5\r\n"
    "2008-01-28 10:00:05,121.6,E,25.1,N,,x\r\n"
    "2008-01-28 10:00:10,121.7,E,25.2,N,11,36\r\n";

FakeSettings unfiltered(bool speedExtension) {
    FakeSettings settings;
    settings.filter = false;  // the point whose speed is no number is kept
    settings.speedExtension = speedExtension;
    return settings;
}

// The whole file is compared, because the order inside a point matters: GPX 1.1 wants the
// elevation, then the time, then the extensions. The speeds are 12.5 / 3.6 = 3.472 and 36 / 3.6 =
// 10.000.
TEST(SpeedExtension, WritesEachNumberAfterTheTimeAndDeclaresItsNamespace) {
    const Converted result = convertText(kLog, unfiltered(true));
    const std::vector<std::string> expected = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>)",
        R"(<gpx xmlns="http://www.topografix.com/GPX/1/1" creator="" version="1.1" )"
        R"(xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v2" )"
        R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
        R"(xsi:schemaLocation="http://www.topografix.com/GPX/1/1 )"
        R"(http://www.topografix.com/GPX/1/1/gpx.xsd">)",
        "<trk>",
        " <name>ZUVLOG_2008012801</name>",
        " <trkseg>",
        R"(   <trkpt lat="25.0" lon="121.5" >)",
        "    <ele>10</ele>",
        "    <time>2008-01-28T02:00:00Z</time>",
        "    <extensions>",
        "     <gpxtpx:TrackPointExtension>",
        "      <gpxtpx:speed>3.472</gpxtpx:speed>",
        "     </gpxtpx:TrackPointExtension>",
        "    </extensions>",
        "   </trkpt>",
        // No number: no extension.
        R"(   <trkpt lat="25.1" lon="121.6" >)",
        "    <time>2008-01-28T02:00:05Z</time>",
        "   </trkpt>",
        R"(   <trkpt lat="25.2" lon="121.7" >)",
        "    <ele>11</ele>",
        "    <time>2008-01-28T02:00:10Z</time>",
        "    <extensions>",
        "     <gpxtpx:TrackPointExtension>",
        "      <gpxtpx:speed>10.000</gpxtpx:speed>",
        "     </gpxtpx:TrackPointExtension>",
        "    </extensions>",
        "   </trkpt>",
        "  </trkseg>",
        " </trk>",
        "</gpx>",
    };
    EXPECT_EQ(gpxLines(result.gpx), expected);
    // The expected lines were written by hand and could share a mistake with the writer, so the
    // schema is asked as well.
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

// Cutting the namespace and the two speed blocks out of the file with the extension must give the
// file without it, byte for byte. This catches a setting that also changes something else.
TEST(SpeedExtension, OffWritesTheFileAsWithoutIt) {
    const Converted off = convertText(kLog, unfiltered(false));
    EXPECT_EQ(off.gpx.find("gpxtpx"), std::string::npos);
    EXPECT_EQ(off.gpx.find("<extensions>"), std::string::npos);
    // The same points, lines and head but for the extension's.
    std::string on = convertText(kLog, unfiltered(true)).gpx;
    // The namespace text includes its trailing space, or two spaces would be left between the
    // attributes. The blocks carry their own speed values, so each search finds the right point,
    // and their CR LF line ends must match the output.
    for (const std::string& gone :
         {std::string("xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "),
          std::string("    <extensions>\r\n     <gpxtpx:TrackPointExtension>\r\n      "
                      "<gpxtpx:speed>3.472</gpxtpx:speed>\r\n     "
                      "</gpxtpx:TrackPointExtension>\r\n    </extensions>\r\n"),
          std::string("    <extensions>\r\n     <gpxtpx:TrackPointExtension>\r\n      "
                      "<gpxtpx:speed>10.000</gpxtpx:speed>\r\n     "
                      "</gpxtpx:TrackPointExtension>\r\n    </extensions>\r\n")}) {
        const std::size_t at = on.find(gone);
        // This has to stop the test, since erase throws when it is given npos as a position.
        ASSERT_NE(at, std::string::npos) << gone;
        on.erase(at, gone.size());
    }
    EXPECT_EQ(off.gpx, on);
}

// 1.8 and 1.0 km/h are both stops at the same place, so the first is kept and the second is
// dropped. 45 km/h is movement and is kept. Two speeds remain: 1.8 / 3.6 = 0.500 and 45 / 3.6 =
// 12.500.
TEST(SpeedExtension, FollowsThePointsTheFilterKeeps) {
    // The filter's defaults: 2 km/h and under is a stop, whose repeats are left out.
    FakeSettings settings;
    settings.speedExtension = true;
    const Converted result = convertText(
        "2008-01-28 10:00:00,121.5,E,25.0,N,10,1.8\r\n"
        "2008-01-28 10:00:05,121.5,E,25.0,N,10,1.0\r\n"
        "2008-01-28 10:00:10,121.6,E,25.1,N,10,45\r\n",
        settings);
    // Collected in file order, so the comparison covers the number of speeds and their sequence as
    // well as their values.
    std::vector<std::string> speeds;
    for (const std::string& line : gpxLines(result.gpx)) {
        if (line.find("<gpxtpx:speed>") != std::string::npos) speeds.push_back(line);
    }
    EXPECT_EQ(speeds, (std::vector<std::string>{"      <gpxtpx:speed>0.500</gpxtpx:speed>",
                                                "      <gpxtpx:speed>12.500</gpxtpx:speed>"}));
    EXPECT_TRUE(isValidGpxText(result.gpx));
}

}  // namespace
}  // namespace qxgpx::testing
