#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/base/number_reading.h"
#include "core/log/fast_row_reader.h"
#include "core/log/source_row.h"

namespace qxgpx {
namespace {

// The number's bits, so that -0 and 0 differ.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Holds the degrees read with a row to placeDegrees on the row's texts, to the last bit.
void expectPlaceOf(const SourceRow& row, const FastRowReader::Place& place, std::string_view line) {
    EXPECT_EQ(bitsOf(place.latitude), bitsOf(placeDegrees(row.latitude)))
        << line << ": " << place.latitude;
    EXPECT_EQ(bitsOf(place.longitude), bitsOf(placeDegrees(row.longitude)))
        << line << ": " << place.longitude;
}

// Holds readLineAt to read(), which answered `answered` with `row` and `speed`: the line is
// followed by each line end and by bytes of every class, which are not the line's.
void expectSameFromLineStart(std::string_view line, bool answered, const SourceRow& row,
                             FastRowReader::Speed speed) {
    for (const char* end : {"\n", "\r", "\r\n"}) {
        const std::string text = std::string(line) + end + ",,,-9.5,E,1,N,3,2\r\n" +
                                 std::string(FastRowReader::kLongestLine, ',');
        FastRowReader fast;
        SourceRow fromStart;
        FastRowReader::Speed speedFromStart;
        FastRowReader::Place placeFromStart;
        const int length = fast.readLineAt(text.data(), fromStart, &speedFromStart, placeFromStart);
        const bool expected = answered && line.size() < FastRowReader::kLongestLine;
        EXPECT_EQ(length, expected ? static_cast<int>(line.size()) : -1) << line;
        if (length < 0 || !expected) continue;
        EXPECT_EQ(fromStart.time, row.time) << line;
        EXPECT_EQ(fromStart.longitude, row.longitude) << line;
        EXPECT_EQ(fromStart.latitude, row.latitude) << line;
        EXPECT_EQ(fromStart.elevation, row.elevation) << line;
        EXPECT_EQ(fromStart.speed, row.speed) << line;
        EXPECT_EQ(speedFromStart.read, speed.read) << line;
        EXPECT_EQ(bitsOf(speedFromStart.value), bitsOf(speed.value)) << line;
        expectPlaceOf(fromStart, placeFromStart, line);
    }
}

// Holds the fast reader to its contract on one line: when it answers, its row is readRow's,
// and readLineAt answers alike. Returns whether it answered.
bool readsAsExactReader(FastRowReader& fast, std::string_view line) {
    SourceRow row;
    FastRowReader::Speed speed;
    FastRowReader::Place place;
    const bool answered = fast.read(line, row, &speed, &place);
    expectSameFromLineStart(line, answered, row, speed);
    if (!answered) return false;
    expectPlaceOf(row, place, line);
    std::string scratch;
    const auto exact = readRow(line, scratch);
    EXPECT_TRUE(exact.has_value()) << "the fast reader accepted what readRow refuses: " << line;
    if (!exact) return true;
    EXPECT_EQ(row.time, exact->time) << line;
    EXPECT_EQ(row.longitude, exact->longitude) << line;
    EXPECT_EQ(row.latitude, exact->latitude) << line;
    EXPECT_EQ(row.elevation, exact->elevation) << line;
    EXPECT_EQ(row.speed, exact->speed) << line;
    if (speed.read) {
        const std::optional<float> expected = parseDecimalFloat(row.speed);
        EXPECT_TRUE(expected.has_value()) << line;
        if (expected) {
            EXPECT_EQ(bitsOf(speed.value), bitsOf(*expected)) << line;
        }
    }
    // Views into the line itself, never into a scratch buffer.
    EXPECT_GE(row.longitude.data(), line.data());
    EXPECT_LE(row.speed.data() + row.speed.size(), line.data() + line.size());
    return true;
}

struct FastCase {
    const char* name;
    std::string line;
    bool answered;  // false: left to readRow
};

class FastRowReaderCases : public ::testing::TestWithParam<FastCase> {};

TEST_P(FastRowReaderCases, ReadsTheUsualShapeAndLeavesTheRestToReadRow) {
    const FastCase& c = GetParam();
    FastRowReader fast;
    EXPECT_EQ(readsAsExactReader(fast, c.line), c.answered) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FastRowReaderCases,
    ::testing::Values(
        // The rows the logger writes, and plain variations that keep their meaning.
        FastCase{"LoggerRow", "2008-01-28 07:30:00,121.517012,E,25.047803,N,9.4,0.0", true},
        FastCase{"EmptyHemispheres", "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0", true},
        FastCase{"NegativeCoordinates", "2008-01-28 07:00:00,-121.5,W,-25.0,S,-12,35", true},
        FastCase{"WholeNumbers", "2008-01-28 07:00:00,121,E,25,N,12,35", true},
        FastCase{"PointWithoutDigitsAfter", "2008-01-28 07:00:00,121.,E,.5,N,12.,35", true},
        FastCase{"EmptyElevation", "2008-01-28 07:00:00,121.5,E,25.0,N,,35.0", true},
        FastCase{"EmptySpeed", "2008-01-28 07:00:00,121.5,E,25.0,N,9,", true},
        FastCase{"ExtraFields", "2008-01-28 07:00:00,121.5,E,25.0,N,9,3,x,,y,z", true},
        FastCase{"AnySpeedText", "2008-01-28 07:00:00,121.5,E,25.0,N,9,fast", true},
        FastCase{"JustBelowBounds", "2008-01-28 23:59:59,179.999999,E,89.999999,N,0,0", true},
        FastCase{"LeapDay", "2008-02-29 00:00:00,121.5,E,25.0,N,9,3", true},
        FastCase{"EighteenDigits", "2008-01-28 07:00:00,1.23456789012345678,E,25,N,9,3", true},
        FastCase{"TwoCommasAfterSpeed", "2008-01-28 07:00:00,121.5,E,25.0,N,9,3,,x", true},
        // Whatever readRow decides, with blanks, signs, bounds, ",,," or another date form.
        FastCase{"Header", "Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed", false},
        FastCase{"Empty", "", false},
        FastCase{"SlashDate", "2008/01/28 07:00:00,121.5,E,25.0,N,9,3", false},
        FastCase{"ShortTime", "2008-01-28 7:00:00,121.5,E,25.0,N,9,3", false},
        FastCase{"DateAlone", "2008-01-28,121.5,E,25.0,N,9,3", false},
        FastCase{"ImpossibleDate", "2008-02-30 07:00:00,121.5,E,25.0,N,9,3", false},
        FastCase{"YearBelow1000", "0999-01-28 07:00:00,121.5,E,25.0,N,9,3", false},
        FastCase{"Hour24", "2008-01-28 24:00:00,121.5,E,25.0,N,9,3", false},
        FastCase{"Second60", "2008-01-28 07:00:60,121.5,E,25.0,N,9,3", false},
        // Bytes just past '9' and before '0' read as digits would give a valid date.
        FastCase{"ColonForADigit", "2008-01-2: 07:00:00,121.5,E,25.0,N,9,3", false},
        FastCase{"SlashForADigit", "2008-01-28 07:00:0/,121.5,E,25.0,N,9,3", false},
        FastCase{"Longitude180", "2008-01-28 07:00:00,-180.0,W,25.0,N,9,3", false},
        FastCase{"Latitude90", "2008-01-28 07:00:00,121.5,E,90.0,N,9,3", false},
        FastCase{"PlusSign", "2008-01-28 07:00:00,+121.5,E,25.0,N,9,3", false},
        FastCase{"BlankInLatitude", "2008-01-28 07:00:00,121.5,E, 25.0,N,9,3", false},
        FastCase{"NineteenDigits", "2008-01-28 07:00:00,1.234567890123456789,E,25,N,9,3", false},
        FastCase{"LeadingZeros", "2008-01-28 07:00:00,0000121.5,E,25.0,N,9,3", false},
        FastCase{"BlankElevation", "2008-01-28 07:00:00,121.5,E,25.0,N, 9,3", false},
        FastCase{"GarbageElevation", "2008-01-28 07:00:00,121.5,E,25.0,N,<b>,3", false},
        FastCase{"SixFields", "2008-01-28 07:00:00,121.5,E,25.0,N,9", false},
        FastCase{"TripleCommaAfterSpeed", "2008-01-28 07:00:00,121.5,E,25.0,N,9,3,,,x", false},
        FastCase{"TripleCommaInHemispheres", "2008-01-28 07:00:00,121.5,,,,25.0,N,9,3", false},
        FastCase{"TripleCommaAtElevation", "2008-01-28 07:00:00,121.5,E,25.0,,,,9,3", false},
        FastCase{"TripleCommaAfterElevation", "2008-01-28 07:00:00,121.5,E,25.0,N,,,,3", false},
        FastCase{"DashOnly", "2008-01-28 07:00:00,-,E,25.0,N,9,3", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpeedCase {
    const char* speed;
    bool readInPlace;  // false: left to parseDecimalFloat, the row itself still read
};

void PrintTo(const SpeedCase& c, std::ostream* out) { *out << '"' << c.speed << '"'; }

class FastSpeedCases : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FastSpeedCases, ReadsPlainShortDecimalsAsParseDecimalFloatDoes) {
    const SpeedCase& c = GetParam();
    // Short and long lines, so that the speed's last eight bytes reach back into other fields.
    for (const std::string head : {"2008-01-28 07:30:00,1,E,2,N,,",
                                   "2008-01-28 07:30:00,121.517012,E,25.047803,N,1234.5,"}) {
        const std::string line = head + c.speed;
        FastRowReader fast;
        ASSERT_TRUE(readsAsExactReader(fast, line)) << line;
        SourceRow row;
        FastRowReader::Speed speed;
        ASSERT_TRUE(fast.read(line, row, &speed));
        EXPECT_EQ(speed.read, c.readInPlace) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, FastSpeedCases,
    ::testing::Values(SpeedCase{"0.0", true}, SpeedCase{"-0.0", true}, SpeedCase{"-0", true},
                      SpeedCase{"12.9", true}, SpeedCase{"5.", true}, SpeedCase{".5", true},
                      SpeedCase{"-.5", true}, SpeedCase{"7", true}, SpeedCase{"1234567", true},
                      SpeedCase{"-1234567", true}, SpeedCase{"123456.7", true},
                      SpeedCase{".1234567", true}, SpeedCase{"0.1", true},
                      SpeedCase{"9999999.", true}, SpeedCase{"0000001", true},
                      // Eight digits, no digit, two points, blanks, a plus, an exponent, text.
                      SpeedCase{"12345678", false}, SpeedCase{"1234567.8", false},
                      SpeedCase{".", false}, SpeedCase{"-", false}, SpeedCase{"", false},
                      SpeedCase{"1.2.3", false}, SpeedCase{" 5", false}, SpeedCase{"+5", false},
                      SpeedCase{"1e3", false}, SpeedCase{"--5", false}, SpeedCase{"fast", false}));

// Every shape of coordinate the fast reader takes, as a longitude and as a latitude: a sign or
// none, whole parts of no digit to the most below the bound, a point or none, 1 to 18 digits in
// all, their fractions of nines (which carry when rounded), of zeros and a last 1 (leading
// zeros), and of mixed digits. The degrees read in the scan are placeDegrees's to the last bit,
// and placeDegrees's, for 15 digits or fewer read by its own arithmetic, are the general
// reader's, correctly rounded.
TEST(FastRowReader, ReadsEveryCoordinateShapeAsPlaceDegreesDoes) {
    const std::vector<std::string> longitudeWholes = {"",    "0",   "7",   "00", "89",
                                                      "099", "100", "179", "007"};
    const std::vector<std::string> latitudeWholes = {"", "0", "9", "00", "89", "07"};
    int answered = 0;
    for (const bool asLongitude : {true, false}) {
        for (const std::string& whole : asLongitude ? longitudeWholes : latitudeWholes) {
            for (std::size_t digits = whole.size(); digits <= 18; ++digits) {
                const std::size_t fractionSize = digits - whole.size();
                for (const std::string& fraction :
                     {std::string(fractionSize, '9'),
                      fractionSize == 0 ? "" : std::string(fractionSize - 1, '0') + "1",
                      std::string("517012345678901234").substr(0, fractionSize)}) {
                    for (const bool point : {true, false}) {
                        if (!point && !fraction.empty()) continue;
                        if (whole.empty() && (fraction.empty() || !point)) continue;
                        for (const std::string sign : {"", "-"}) {
                            const std::string text = sign + whole + (point ? "." : "") + fraction;
                            const std::string line =
                                asLongitude ? "2008-01-28 07:30:00," + text + ",E,25.047803,N,9,3"
                                            : "2008-01-28 07:30:00,121.517012,E," + text + ",N,9,3";
                            FastRowReader fast;
                            ASSERT_TRUE(readsAsExactReader(fast, line)) << line;
                            ++answered;
                            if (digits <= kExactDecimalDigits) {
                                EXPECT_EQ(bitsOf(placeDegrees(text)), bitsOf(leadingNumber(text)))
                                    << text;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(answered, 1000);
}

// Where the fast reader leaves a row to readRow, which accepts it, the degrees come from
// placeDegrees on the texts readRow gives: blanks, a plus, leading zeros, 16 and 18 digits,
// ",,,", the bounds.
TEST(ReadLine, GivesThePlaceOfARowTheExactReaderRead) {
    for (const std::string line :
         {"2008-01-28 07:30:00,+121.517012,E, 25.047803 ,N,9,3",
          "2008-01-28 07:30:00,0000121.5,E,-0025.0,S,9,3",
          "2008-01-28 07:30:00,00001.23456789012345678,E, -.1234567890123456,S,9,3",
          "2008-01-28 07:30:00,121.5,,,17,x,25.047803,,12.0,35.0",
          "2008-01-28 07:30:00,-180,W,-90.000,S,9,3", "2008-01-28 07:30:00,121.5,E,90,N,9,3"}) {
        FastRowReader fast;
        SourceRow row;
        ASSERT_FALSE(fast.read(line, row)) << line;
        std::string scratch;
        FastRowReader::Speed speed;
        FastRowReader::Place place{-1, -1};
        const auto read = readLine(fast, line, false, scratch, &speed, &place);
        ASSERT_TRUE(read.has_value()) << line;
        expectPlaceOf(*read, place, line);
        EXPECT_NE(place.latitude, -1) << line;
    }
}

TEST(FastRowReader, KeepsEachDayApartWhenItReadsManyLines) {
    // Days change, come back, turn impossible within a known month, and alternate with lines
    // the reader leaves alone: the cached day must never leak into another line.
    const std::vector<std::string> lines = {
        "2008-01-28 07:30:00,121.5,E,25.0,N,9,3", "2008-01-28 23:59:59,121.5,E,25.0,N,9,3",
        "2008-01-29 00:00:00,121.5,E,25.0,N,9,3", "2008-01-28 12:00:00,121.5,E,25.0,N,9,3",
        "2008-01-32 12:00:00,121.5,E,25.0,N,9,3", "2008-01-28 12:00:01,121.5,E,25.0,N,9,3",
        "2008/01/28 12:00:02,121.5,E,25.0,N,9,3", "2009-01-28 12:00:03,121.5,E,25.0,N,9,3",
        "2008-12-31 23:59:59,121.5,E,25.0,N,9,3", "1999-02-28 06:00:00,121.5,E,25.0,N,9,3",
        "1999-02-29 06:00:00,121.5,E,25.0,N,9,3", "2000-02-29 06:00:00,121.5,E,25.0,N,9,3",
    };
    FastRowReader fast;
    int answered = 0;
    for (const std::string& line : lines) answered += readsAsExactReader(fast, line) ? 1 : 0;
    EXPECT_EQ(answered, 9) << "only the impossible and the slashed dates go to readRow";
}

TEST(FastRowReader, NeverReadsBeyondTheLine) {
    // Every prefix sits at the very end of a buffer of its own size, so that the address
    // sanitizer catches a read past the line.
    const std::string source = "2008-01-28 07:30:00,121.5,E,25.0,N,9.4,0.0";
    int answered = 0;
    for (std::size_t length = 0; length <= source.size(); ++length) {
        const std::vector<char> prefix(source.begin(),
                                       source.begin() + static_cast<std::ptrdiff_t>(length));
        FastRowReader fast;
        if (readsAsExactReader(fast, std::string_view(prefix.data(), prefix.size()))) ++answered;
    }
    // "...,9.4," up to the whole line, its speed growing to "0.0".
    EXPECT_EQ(answered, 4);
}

TEST(ByteClasses, BothFormsMarkEveryByteOfEveryLength) {
    // Every class, bytes from 0x80 on and the neighbours of '0' and '9', at every position
    // a window boundary can fall on; then all 256 byte values, in lines of every length.
    const std::string mixed = "2008-01-28 07:30:00,-121.5,/:,\x80\xff\xb0\xb9 9.4/0.0,-,.,,,x";
    std::string everyByte;
    for (int value = 0; value < 256; ++value) everyByte += static_cast<char>(value);
    for (std::size_t size = 16; size <= FastRowReader::kLongestLine; ++size) {
        std::vector<std::string> lines;
        for (const std::string& bytes : {mixed, everyByte}) {
            for (std::size_t start = 0; start < bytes.size(); start += size) {
                std::string line;
                while (line.size() < size) line += bytes.substr(line.empty() ? start : 0);
                lines.push_back(line.substr(0, size));
            }
        }
        for (const std::string& line : lines) {
            detail::ByteClasses expected;
            for (std::size_t i = 0; i < size; ++i) {
                const std::uint64_t bit = std::uint64_t(1) << i;
                if (line[i] == ',') expected.commas |= bit;
                if (line[i] >= '0' && line[i] <= '9') expected.digits |= bit;
                if (line[i] == '.') expected.points |= bit;
                if (line[i] == '\r' || line[i] == '\n') expected.lineEnds |= bit;
            }
            EXPECT_EQ(detail::classifyBytes(line.data(), size), expected) << size;
            EXPECT_EQ(detail::classifyBytesPortable(line.data(), size), expected) << size;
        }
    }
}

}  // namespace
}  // namespace qxgpx
