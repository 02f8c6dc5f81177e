// Logs no device writes: huge lines, bytes of every kind, times far apart. qxgpx-convert must
// end normally with a valid GPX file whose fields are plain ASCII.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

const std::string kRow = "2008-01-28 07:00:00,121.5,,25.0,,12.0,35.0";

// The seven fields of a row one minute after 07:00 per index, with `bad` added to field
// `spoiled`.
std::string spoiledRow(int minute, int spoiled, const std::string& bad) {
    std::vector<std::string> fields = {"2008-01-28 07:" + std::to_string(10 + minute) + ":00",
                                       "121.5",
                                       "E",
                                       "25.0",
                                       "N",
                                       "12.0",
                                       "35.0"};
    fields[static_cast<std::size_t>(spoiled)] += bad;
    std::string row;
    for (const std::string& field : fields) row += (row.empty() ? "" : ",") + field;
    return row + "\r\n";
}

// Every kind of strange byte in each field in turn. A spoiled date, longitude or latitude
// passes the row over; a spoiled elevation leaves the ele line out; fields 2, 4 and, without
// the filter, 6 do not matter.
std::string strangeBytesLog() {
    std::string log;
    int minute = 0;
    for (const std::string& bad :
         {std::string("\0", 1), std::string("\xa4\xa4\xb3t"), std::string("\xc3\x28"),
          std::string("\xff\xfe"), std::string("\xed\xa0\x80"), std::string("<&\"'>")}) {
        for (int field = 0; field < 7; ++field) log += spoiledRow(minute++, field, bad);
    }
    return log;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool isPlainAscii(const std::string& text) {
    for (unsigned char c : text) {
        if ((c < 0x20 || c > 0x7e) && c != '\r' && c != '\n' && c != '\t') return false;
    }
    return true;
}

struct HostileCase {
    const char* name;
    std::string log;
    std::vector<std::string> options;
    std::size_t points;
    std::size_t tracks;
    std::vector<std::string> lines;  // lines the GPX must hold
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileInputTest : public ::testing::TestWithParam<HostileCase> {};

// A log of which no row is read is no log: it fails and leaves no file.
TEST_P(HostileInputTest, EndsWithAValidGpxOfPlainAsciiFieldsOrAsNoLog) {
    const HostileCase& c = GetParam();
    TemporaryFolder folder;
    writeFile(folder / "log.csv", c.log);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-q", "log.csv", "-o", "log.gpx"});

    const ProgramResult finish = runConvert({.arguments = arguments, .folder = folder.path()});

    if (c.tracks == 0) {
        EXPECT_EQ(finish.exitStatus, 1);
        EXPECT_EQ(finish.err,
                  "qxgpx-convert：來源檔「log.csv」不是 QX-318K "
                  "的軌跡記錄(沒有任何一行是航點資料)\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "log.gpx"));
        return;
    }
    ASSERT_EQ(finish.exitStatus, 0) << finish.err;
    const std::string gpx = readFile(folder / "log.gpx");
    EXPECT_TRUE(isPlainAscii(gpx));
    EXPECT_EQ(occurrences(gpx, "<trkpt "), c.points);
    EXPECT_EQ(occurrences(gpx, "<trk>"), c.tracks);
    for (const std::string& line : c.lines) {
        EXPECT_NE(gpx.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    }
    EXPECT_TRUE(isValidGpxFile(folder / "log.gpx"));
}

const std::string kHugeTail(3 << 20, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInputTest,
    ::testing::Values(
        // Past the line limit a line is passed over even when it begins with a whole row.
        HostileCase{"HugeLineWithoutEndAfterAWholeRow", kRow + "," + kHugeTail, {}, 0, 0, {}},
        HostileCase{"HugeLineBetweenRows",
                    kRow + "\r\n" + kHugeTail + "\n" + "2008-01-28 07:01:00,121.6,,25.1,,1,5\r\n",
                    {},
                    2,
                    1,
                    {"   <trkpt lat=\"25.1\" lon=\"121.6\" >"}},
        // Schema processors need read no more than 18 digits of a decimal, and some refuse
        // more: such a latitude passes its row over, such an elevation leaves its line out.
        HostileCase{"LatitudeOfNineteenDigits",
                    "2008-01-28 07:00:00,121.5,,25.11111111111111111,,1,5\n",
                    {},
                    0,
                    0,
                    {"</gpx>"}},
        HostileCase{"ElevationOfTwentyFiveDigits",
                    "2008-01-28 07:00:00,121.5,,25.1,,1.111111111111111111111111111,5\n",
                    {},
                    1,
                    1,
                    {"    <time>2008-01-27T23:00:00Z</time>"}},
        HostileCase{"HugeLatitude",
                    "2008-01-28 07:00:00,121.5,,25." + std::string(512 << 10, '1') + ",,1,5\n",
                    {},
                    0,
                    0,
                    {"</gpx>"}},
        HostileCase{"HugeLineOfDigits", std::string(3 << 20, '7'), {}, 0, 0, {"</gpx>"}},
        HostileCase{"OnlyCommas", std::string(1 << 20, ','), {}, 0, 0, {"</gpx>"}},
        HostileCase{"LinesOfOnlyCommas",
                    [] {
                        std::string log;
                        for (int i = 1; i < 2000; ++i) log += std::string(i % 40, ',') + "\r\n";
                        return log;
                    }(),
                    {},
                    0,
                    0,
                    {"</gpx>"}},
        HostileCase{"StrangeBytesInEveryField",
                    strangeBytesLog(),
                    {"--no-filter"},
                    6 * 4,
                    1,
                    {"    <time>2008-01-27T23:12:00Z</time>"}},
        HostileCase{"StrangeBytesInTheSpeedWithTheFilter", strangeBytesLog(), {}, 6 * 3, 1, {}},
        HostileCase{"DecadesBackAndForth",
                    "2008-01-28 07:00:00,1,,1,,1,5\n1978-01-28 07:00:00,1,,1,,1,5\n"
                    "2048-01-28 07:00:00,1,,1,,1,5\n1918-01-28 07:00:00,1,,1,,1,5\n"
                    "2008-01-28 07:00:00,1,,1,,1,5\n",
                    {},
                    5,
                    5,
                    {" <name>ZUVLOG_1978012801</name>", " <name>ZUVLOG_2048012801</name>",
                     "    <time>1918-01-27T23:00:00Z</time>"}},
        // Minutes since 1970 pass 2^31 here: a 32-bit count wraps to the year -2114.
        HostileCase{"Year6053PastThirtyTwoBitsOfMinutes",
                    "6053-01-23 02:07:00,1,,1,,1,5\n6053-01-23 02:08:00,1,,1,,1,5\n",
                    {"--no-filter"},
                    2,
                    1,
                    {" <name>ZUVLOG_6053012301</name>", "    <time>6053-01-22T18:07:00Z</time>",
                     "    <time>6053-01-22T18:08:00Z</time>"}},
        HostileCase{"Year9999ShiftedPastItsEnd",
                    "9999-12-31 23:30:00,1,,1,,1,5\n",
                    {"-z", "-12:00"},
                    1,
                    1,
                    {" <name>ZUVLOG_9999123101</name>", "    <time>10000-01-01T11:30:00Z</time>"}},
        HostileCase{"Year1000ShiftedBeforeItsStart",
                    "1000-01-01 00:10:00,1,,1,,1,5\n",
                    {"-z", "+13:30"},
                    1,
                    1,
                    {"    <time>0999-12-31T10:40:00Z</time>"}},
        HostileCase{"EveryLineEnd",
                    "2008-01-28 07:00:00,1,,1,,1,5\r2008-01-28 07:01:00,2,,2,,1,5\n\n\r\r\n"
                    "2008-01-28 07:02:00,3,,3,,1,5",
                    {},
                    3,
                    1,
                    {"   <trkpt lat=\"3\" lon=\"3\" >"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A line past the 1 MiB limit is passed over even when it would be a row once its ",,," runs
// are removed; the summary says how many such lines there were.
TEST(LineLimit, IsSaidInTheCountOfLinesPassedOver) {
    std::string padded = "2008-01-28 07:01:00";
    for (int i = 0; i < 400000; ++i) padded += ",,,";
    padded += ",121.5,,25.0,,12.0,35.0\r\n";
    const std::string log =
        kRow + "\r\n" + padded + "2008-01-28 07:02:00,121.5,,25.0,,12.0,35.0\r\n";
    for (const char* jobs : {"1", "4"}) {
        TemporaryFolder folder;
        writeFile(folder / "log.csv", log);
        const ProgramResult finish = runConvert({.arguments = {"-j", jobs, "log.csv"},
                                                 .folder = folder.path(),
                                                 .errorOnTerminal = true});
        EXPECT_EQ(finish.exitStatus, 0) << finish.err;
        EXPECT_NE(finish.err.find("log.csv → log.gpx：1 條軌跡，寫入 2 點，共 0.0 公里，0 小時 02 "
                                  "分，略過 1 行（其中 1 行超過 1 MiB）"),
                  std::string::npos)
            << "-j " << jobs << ": " << finish.err;
        EXPECT_EQ(occurrences(readFile(folder / "log.gpx"), "<trkpt "), 2u);
    }
}

}  // namespace
}  // namespace qxgpx::testing
