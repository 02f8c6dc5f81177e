#include "bench/log_generator.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::bench {
namespace {

struct Fix {
    std::chrono::sys_seconds time;
    double longitude;
    double latitude;
    double speed;
};

// Reads a whole text as a number written with exactly `decimals` places (any count when -1).
std::optional<double> fixedPoint(std::string_view text, int decimals) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    if (decimals >= 0 && text.size() - dot - 1 != static_cast<std::size_t>(decimals)) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> digits(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Parses a line of the documented row layout, or gives nothing for any other line.
std::optional<Fix> parseRow(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const auto comma = line.find(',', start);
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (fields.size() != 7 || !fields[2].empty() || !fields[4].empty()) return std::nullopt;

    const std::string_view stamp = fields[0];
    if (stamp.size() != 19 || stamp[4] != '-' || stamp[7] != '-' || stamp[10] != ' ' ||
        stamp[13] != ':' || stamp[16] != ':') {
        return std::nullopt;
    }
    const auto year = digits(stamp.substr(0, 4)), month = digits(stamp.substr(5, 2)),
               day = digits(stamp.substr(8, 2)), hour = digits(stamp.substr(11, 2)),
               minute = digits(stamp.substr(14, 2)), second = digits(stamp.substr(17, 2));
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    const auto dot = fields[1].find('.');
    const int decimals = dot == std::string_view::npos ? 0 : int(fields[1].size() - dot - 1);
    if (decimals < 4 || decimals > 6) return std::nullopt;
    const auto longitude = fixedPoint(fields[1], decimals);
    const auto latitude = fixedPoint(fields[3], decimals);
    const auto elevation = fixedPoint(fields[5], 1);
    const auto speed = fixedPoint(fields[6], 1);
    if (!longitude || !latitude || !elevation || !speed || *speed < 0) return std::nullopt;
    return Fix{std::chrono::sys_days{date} + std::chrono::hours{*hour} +
                   std::chrono::minutes{*minute} + std::chrono::seconds{*second},
               *longitude, *latitude, *speed};
}

struct Line {
    std::string_view text;
    std::optional<Fix> fix;
};

// Splits at CR LF, checking that every line ends so and that no lone CR or LF occurs.
std::vector<Line> linesOf(std::string_view log) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < log.size()) {
        const auto end = log.find("\r\n", start);
        EXPECT_NE(end, std::string_view::npos) << "last line has no CR LF";
        if (end == std::string_view::npos) break;
        const std::string_view text = log.substr(start, end - start);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos) << "line " << lines.size();
        lines.push_back({text, parseRow(text)});
        start = end + 2;
    }
    return lines;
}

double metresBetween(const Fix& a, const Fix& b) {
    constexpr double kMetresPerDegree = 111320.0;
    const double north = (b.latitude - a.latitude) * kMetresPerDegree;
    const double east = (b.longitude - a.longitude) * kMetresPerDegree *
                        std::cos(a.latitude * std::numbers::pi / 180);
    return std::hypot(north, east);
}

class GeneratedLog : public ::testing::Test {
  protected:
    static constexpr std::uint64_t kRows = 300'000;

    static void SetUpTestSuite() {
        text_ = new std::string(makeLog({.rows = kRows, .seed = 42}));
        lines_ = new std::vector<Line>(linesOf(*text_));
    }
    static void TearDownTestSuite() {
        delete lines_;
        delete text_;
    }

    static std::string* text_;
    static std::vector<Line>* lines_;
};

std::string* GeneratedLog::text_ = nullptr;
std::vector<Line>* GeneratedLog::lines_ = nullptr;

TEST_F(GeneratedLog, HasTheHeaderThenTheRequestedNumberOfLines) {
    ASSERT_EQ(lines_->size(), kRows + 1);
    EXPECT_EQ(lines_->front().text, "Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed");
    EXPECT_EQ((*lines_)[1].text.substr(0, 20), "2008-01-28 07:00:00,");
}

TEST_F(GeneratedLog, HoldsAboutHalfAPercentOfMalformedLinesOfEveryKind) {
    std::size_t malformed = 0, blank = 0, commas = 0, headers = 0, joined = 0, other = 0;
    for (std::size_t i = 1; i < lines_->size(); ++i) {
        const Line& line = (*lines_)[i];
        if (line.fix) continue;
        ++malformed;
        if (line.text.empty()) {
            ++blank;
        } else if (line.text.find_first_not_of(',') == std::string_view::npos) {
            ++commas;
        } else if (line.text == lines_->front().text) {
            ++headers;
        } else if (line.text.find(",,,") != std::string_view::npos) {
            ++joined;
        } else {
            ++other;  // cut rows and damaged blocks
        }
    }
    EXPECT_GT(malformed, kRows * 3 / 1000);
    EXPECT_LT(malformed, kRows * 8 / 1000);
    EXPECT_GT(blank, 0u);
    EXPECT_GT(commas, 0u);
    EXPECT_GT(headers, 0u);
    EXPECT_GT(joined, 0u);
    EXPECT_GT(other, 0u);
}

TEST_F(GeneratedLog, MovesAsFarAsItsSpeedSays) {
    std::size_t checked = 0;
    for (std::size_t i = 2; i < lines_->size(); ++i) {
        const auto& before = (*lines_)[i - 1].fix;
        const auto& after = (*lines_)[i].fix;
        if (!before || !after) continue;
        const auto seconds = (after->time - before->time).count();
        ASSERT_GT(seconds, 0) << "line " << i;
        if (seconds > 5) continue;  // a pause or a lost fix
        const double expected = after->speed / 3.6 * static_cast<double>(seconds);
        // Rounding four decimals of a degree moves a fix by up to about 8 m.
        ASSERT_NEAR(metresBetween(*before, *after), expected, 16.0) << "line " << i;
        ++checked;
    }
    EXPECT_GT(checked, kRows * 9 / 10);
}

TEST_F(GeneratedLog, HasStopsFastStretchesPausesAndDateChanges) {
    std::size_t fast = 0, longStops = 0, shortPauses = 0, longPauses = 0, newDays = 0,
                newMonths = 0;
    std::optional<Fix> previous;
    std::optional<std::chrono::sys_seconds> stopSince;
    for (const Line& line : *lines_) {
        if (!line.fix) continue;
        const Fix& fix = *line.fix;
        if (fix.speed >= 80) ++fast;
        if (fix.speed <= 2) {
            if (!stopSince) stopSince = fix.time;
        } else {
            if (stopSince && fix.time - *stopSince >= std::chrono::minutes{3}) ++longStops;
            stopSince.reset();
        }
        if (previous) {
            const auto gap = fix.time - previous->time;
            if (gap >= std::chrono::minutes{5} && gap < std::chrono::hours{1}) ++shortPauses;
            if (gap >= std::chrono::hours{2}) ++longPauses;
            const auto dayBefore = std::chrono::floor<std::chrono::days>(previous->time);
            const auto dayAfter = std::chrono::floor<std::chrono::days>(fix.time);
            if (dayAfter != dayBefore) ++newDays;
            if (std::chrono::year_month_day{dayAfter}.month() !=
                std::chrono::year_month_day{dayBefore}.month()) {
                ++newMonths;
            }
        }
        previous = fix;
    }
    EXPECT_GT(fast, kRows / 20);
    EXPECT_GT(longStops, 50u);
    EXPECT_GT(shortPauses, 50u);
    EXPECT_GT(longPauses, 20u);
    EXPECT_GT(newDays, 20u);
    EXPECT_GE(newMonths, 1u);
}

TEST(LogGenerator, GivesTheSameLogForTheSameSeedAndAnotherForAnother) {
    const std::string first = makeLog({.rows = 5000, .seed = 7});
    EXPECT_EQ(makeLog({.rows = 5000, .seed = 7}), first);
    EXPECT_NE(makeLog({.rows = 5000, .seed = 8}), first);

    std::ostringstream streamed;
    ASSERT_TRUE(writeLog(streamed, {.rows = 5000, .seed = 7}));
    EXPECT_EQ(streamed.str(), first);
}

TEST(LogGenerator, WritesOnlyRowsWhenAskedForNoMalformedLines) {
    const std::string log = makeLog({.rows = 20000, .seed = 3, .malformedShare = 0});
    const auto lines = linesOf(log);
    ASSERT_EQ(lines.size(), 20001u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].fix.has_value()) << "line " << i << ": " << lines[i].text;
    }
}

TEST(LogGenerator, ReportsAStreamThatFails) {
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(writeLog(broken, {.rows = 10}));
}

}  // namespace
}  // namespace qxgpx::bench
