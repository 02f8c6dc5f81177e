#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_line.h"
#include "cli/terminal_progress.h"
#include "core/run/conversion_run.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::cli {
namespace {
using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

struct LineCase {
    std::string name;
    ProgressState state;
    std::string expected;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, ShowsTrackPointsAndShareRead) {
    EXPECT_EQ(formatProgressLine(GetParam().state), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formatting, ProgressLineTest,
    ::testing::Values(LineCase{"BeforeAnything", {1, 1, "", 0, 0, 0}, "尚無軌跡"},
                      LineCase{
                          "BeforeTheFirstTrack", {1, 1, "", 0, 300, 1200}, "尚無軌跡  已讀 25%"},
                      LineCase{"WithinATrack",
                               {1, 1, "ZUVLOG_2008012801", 12, 512, 1024},
                               "ZUVLOG_2008012801  第 12 點  已讀 50%"},
                      LineCase{"ShareRoundedDown",
                               {1, 1, "ZUVLOG_2008012801", 1, 1023, 1024},
                               "ZUVLOG_2008012801  第 1 點  已讀 99%"},
                      LineCase{"SourceGrewWhileRead",
                               {1, 1, "ZUVLOG_2008012801", 1, 2048, 1024},
                               "ZUVLOG_2008012801  第 1 點  已讀 100%"},
                      LineCase{"OneOfSeveralFiles",
                               {2, 3, "ZUVLOG_2008012902", 40000, 1, 4},
                               "[2/3] ZUVLOG_2008012902  第 40000 點  已讀 25%"},
                      LineCase{"SizeUnknown",
                               {1, 1, "ZUVLOG_2008012801", 7, 3 * 1048576 + 524288, 0},
                               "ZUVLOG_2008012801  第 7 點  已讀 3.5 MB"}),
    [](const auto& info) { return info.param.name; });

struct FittedCase {
    std::string name;
    ProgressState state;
    int columns;
    std::string expected;
};

void PrintTo(const FittedCase& c, std::ostream* out) { *out << c.name; }

class FittedLineTest : public ::testing::TestWithParam<FittedCase> {};

TEST_P(FittedLineTest, LeavesTheLastColumnFree) {
    const std::string line = formatProgressLine(GetParam().state, GetParam().columns);
    EXPECT_EQ(line, GetParam().expected);
    EXPECT_LT(displayWidth(line), GetParam().columns);
}

const ProgressState kTwoOfThree{2, 3, "ZUVLOG_2008012902", 40000, 1, 4};

// The whole line, "[2/3] ZUVLOG_2008012902  第 40000 點  已讀 25%", takes 46 columns.
INSTANTIATE_TEST_SUITE_P(
    NarrowTerminals, FittedLineTest,
    ::testing::Values(
        FittedCase{"Fits", kTwoOfThree, 47, "[2/3] ZUVLOG_2008012902  第 40000 點  已讀 25%"},
        FittedCase{"NameShortened", kTwoOfThree, 40, "[2/3] ...8012902  第 40000 點  已讀 25%"},
        FittedCase{"ShareLeftOut", kTwoOfThree, 37, "[2/3] ZUVLOG_2008012902  第 40000 點"},
        FittedCase{"ShareLeftOutAndNameShortened", kTwoOfThree, 30,
                   "[2/3] ...8012902  第 40000 點"},
        FittedCase{"FileNumberLeftOut", kTwoOfThree, 25, "...08012902  第 40000 點"},
        FittedCase{"Cut", kTwoOfThree, 20, "...012902  第 40000"},
        FittedCase{"CutBetweenCharacters", {1, 1, "", 0, 300, 1200}, 6, "尚無"},
        FittedCase{"OneColumn", kTwoOfThree, 1, ""},
        FittedCase{"ShortTrackName", {1, 1, "T1", 5, 0, 0}, 9, "T1  第 5"}),
    [](const auto& info) { return info.param.name; });

TEST(FittedLine, NeverWrapsAtAnyWidth) {
    for (const ProgressState& state :
         {kTwoOfThree, ProgressState{1, 1, "", 0, 300, 1200},
          ProgressState{1, 1, "ZUVLOG_2008012801", 7, 3 * 1048576 + 524288, 0}}) {
        const std::string whole = formatProgressLine(state);
        for (int columns = 1; columns <= 60; ++columns) {
            const std::string line = formatProgressLine(state, columns);
            EXPECT_LT(displayWidth(line), columns) << line;
            if (displayWidth(whole) < columns) {
                EXPECT_EQ(line, whole);
            }
        }
    }
}

TEST(DisplayWidth, CountsCjkCharactersAsTwoColumns) {
    EXPECT_EQ(displayWidth(""), 0);
    EXPECT_EQ(displayWidth("ZUVLOG_01"), 9);
    EXPECT_EQ(displayWidth("第 12 點"), 8);
    EXPECT_EQ(displayWidth("已讀 25%"), 8);
}

TEST(Summary, GivesTracksPointsDistanceTimeAndLinesPassedOver) {
    // Two tracks: 0.1 degree of the meridian from the equator (11.057 km) in 65 minutes, and
    // one lone point, which adds neither. Logged at +08:00: the time is that of the UTC times.
    TripFigures figures;
    const LocalDateTime start = std::chrono::local_days{} + std::chrono::hours(7);
    const auto at = [&](std::chrono::minutes after) {
        return UtcDateTime{(start + after).time_since_epoch() - std::chrono::hours(8)};
    };
    figures.trackStarted("ZUVLOG_1970010101");
    figures.pointWritten({"0.0", "121.5", start, at({}), 10.0f});
    const auto later = std::chrono::minutes(65);
    figures.pointWritten({"0.1", "121.5", start + later, at(later), 12.0f});
    figures.trackStarted("ZUVLOG_1970010102");
    const auto last = std::chrono::hours(3);
    figures.pointWritten({"25", "121", start + last, at(last), std::nullopt});
    EXPECT_EQ(formatSummary("in/log.csv", "in/log.gpx", RunTotals{2, 1234, 5}, figures),
              "in/log.csv → in/log.gpx：2 條軌跡，寫入 1234 點，共 11.1 公里，1 小時 05 分，"
              "略過 5 行\n");
    EXPECT_EQ(formatSummary("-", "-", RunTotals{}, TripFigures()),
              "- → -：0 條軌跡，寫入 0 點，共 0.0 公里，0 小時 00 分，略過 0 行\n");
    EXPECT_EQ(formatSummary("log.csv", "log.gpx", RunTotals{1, 3, 5, 2}, TripFigures()),
              "log.csv → log.gpx：1 條軌跡，寫入 3 點，共 0.0 公里，0 小時 00 分，略過 5 行"
              "（其中 2 行超過 1 MiB）\n");
    EXPECT_EQ(formatSummary("log.csv", "log.gpx", RunTotals{1, 3, 5}, TripFigures(), "時區不同"),
              "log.csv → log.gpx：1 條軌跡，寫入 3 點，共 0.0 公里，0 小時 00 分，略過 5 行；"
              "時區不同\n");
    // What the cleaning left out, each kind only when there is any, before the zone's warning.
    struct Cleaned {
        std::int64_t jumped, repeated, backward, emptyTracks;
        const char* said;
    };
    for (const Cleaned& c :
         {Cleaned{0, 0, 0, 0, ""}, Cleaned{2, 0, 0, 0, "，清掉 2 點"},
          Cleaned{1, 2, 3, 0, "，清掉 6 點"}, Cleaned{0, 0, 0, 4, "，4 條空軌跡未寫出"},
          Cleaned{0, 1, 0, 1, "，清掉 1 點，1 條空軌跡未寫出"}}) {
        RunTotals totals{1, 3, 5};
        totals.pointsJumped = c.jumped;
        totals.pointsTimeRepeated = c.repeated;
        totals.pointsTimeBackward = c.backward;
        totals.tracksLeftEmpty = c.emptyTracks;
        EXPECT_EQ(formatSummary("log.csv", "log.gpx", totals, TripFigures(), "時區不同"),
                  "log.csv → log.gpx：1 條軌跡，寫入 3 點，共 0.0 公里，0 小時 00 分，略過 5 行" +
                      std::string(c.said) + "；時區不同\n");
    }
}

// A terminal of no known width, whatever the one the tests run on.
int noWidth() { return 0; }

// A clock the test moves by hand.
struct ManualClock {
    Time now{};
    TerminalProgress::Clock function() {
        return [this] { return now; };
    }
};

TEST(TerminalProgressTest, RedrawsInPlaceAtMostTenTimesASecond) {
    std::ostringstream err;
    ManualClock clock;
    TerminalProgress progress(err, LiveLine::Escaped, 1, 1, clock.function(), noWidth);
    constexpr std::int32_t every = TerminalProgress::kPointsPerClockReading;
    progress.runStarted();
    progress.trackStarted("ZUVLOG_2008012801");  // same instant: not drawn
    clock.now += 60ms;
    progress.pointWritten(every);
    clock.now += 40ms;
    progress.pointWritten(every + 1);  // the clock is not looked at
    progress.pointWritten(2 * every);  // 100 ms after the last drawing
    clock.now += 99ms;
    progress.sourceRead(10, 20);
    clock.now += 1ms;
    progress.sourceRead(15, 20);
    progress.runFinished();
    const std::string line = "\rZUVLOG_2008012801  第 " + std::to_string(2 * every) + " 點";
    EXPECT_EQ(err.str(), "\r尚無軌跡\x1b[K" + line + "\x1b[K" + line + "  已讀 75%\x1b[K\r\x1b[K");
}

TEST(TerminalProgressTest, FitsEachDrawingToTheTerminalAsItIsThen) {
    std::ostringstream err;
    ManualClock clock;
    int columns = 80;
    TerminalProgress progress(err, LiveLine::Escaped, 2, 3, clock.function(),
                              [&columns] { return columns; });
    progress.runStarted();
    progress.trackStarted("ZUVLOG_2008012902");
    clock.now += 100ms;
    progress.sourceRead(1, 4);
    columns = 30;
    clock.now += 100ms;
    progress.sourceRead(2, 4);
    EXPECT_EQ(err.str(),
              "\r[2/3] 尚無軌跡\x1b[K"
              "\r[2/3] ZUVLOG_2008012902  第 0 點  已讀 25%\x1b[K"
              "\r[2/3] ..._2008012902  第 0 點\x1b[K");
}

TEST(TerminalProgressTest, ClearsTheLineBeforeAFailure) {
    std::ostringstream err;
    ManualClock clock;
    TerminalProgress progress(err, LiveLine::Escaped, 1, 2, clock.function(), noWidth);
    progress.runStarted();
    progress.runFailed("無法開啟來源檔「a.csv」");
    EXPECT_EQ(err.str(), "\r[1/2] 尚無軌跡\x1b[K\r\x1b[Kqxgpx-convert：無法開啟來源檔「a.csv」\n");
}

// On a dumb terminal no escape sequence: spaces over what a longer line left, to the line's
// room (the terminal's width, or 80 columns when it tells none, less the last column).
TEST(TerminalProgressTest, PadsTheLineWithSpacesOnADumbTerminal) {
    std::ostringstream err;
    ManualClock clock;
    int columns = 30;
    TerminalProgress progress(err, LiveLine::Padded, 1, 2, clock.function(),
                              [&columns] { return columns; });
    progress.runStarted();
    clock.now += 100ms;
    progress.trackStarted("ZUVLOG_2008012902");
    columns = 0;
    progress.runFailed("無法開啟來源檔「a.csv」");
    const auto spaces = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
    EXPECT_EQ(err.str(), "\r[1/2] 尚無軌跡" + spaces(29 - 14) + "\r[1/2] ..._2008012902  第 0 點" +
                             "\r" + spaces(79) + "\r" + "qxgpx-convert：無法開啟來源檔「a.csv」\n");
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
}

struct LiveLineCase {
    bool errIsTerminal;
    bool takesEscapes;
    bool quiet;
    LiveLine chosen;
    std::string clearing;  // on a terminal 10 columns wide
};

class LiveLineChoice : public ::testing::TestWithParam<LiveLineCase> {};

TEST_P(LiveLineChoice, FollowsTheTerminalAndQuiet) {
    const LiveLineCase& c = GetParam();
    const LiveLine chosen = liveLineFor(c.errIsTerminal, c.takesEscapes, c.quiet);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(lineClearing(chosen, 10), c.clearing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveLineChoice,
    ::testing::Values(LiveLineCase{true, true, false, LiveLine::Escaped, "\r\x1b[K"},
                      LiveLineCase{true, false, false, LiveLine::Padded, "\r         \r"},
                      LiveLineCase{true, true, true, LiveLine::Off, ""},
                      LiveLineCase{false, true, false, LiveLine::Off, ""},
                      LiveLineCase{false, false, false, LiveLine::Off, ""}));

TEST(TerminalProgressTest, ShowsOnlyFailuresWhenNotLive) {
    std::ostringstream err;
    TerminalProgress progress(err, LiveLine::Off, 1, 1);
    progress.runStarted();
    progress.trackStarted("ZUVLOG_2008012801");
    progress.pointWritten(1);
    progress.sourceRead(10, 20);
    progress.runFinished();
    EXPECT_EQ(err.str(), "");
    progress.runFailed("無法開啟來源檔「a.csv」");
    EXPECT_EQ(err.str(), "qxgpx-convert：無法開啟來源檔「a.csv」\n");
}

TEST(TerminalProgressTest, InterruptionStopsTheRunAndLeavesNoFile) {
    qxgpx::testing::TemporaryFolder folder;
    qxgpx::testing::writeFile(folder / "log.csv",
                              "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\r\n");
    std::ostringstream err;
    const auto line = std::get<CommandLine>(parseCommandLine({"log.csv"}));
    TerminalProgress progress(err, LiveLine::Off, 1, 1);
    ConversionRun run(RunPaths{folder / "log.csv", folder / "log.gpx"}, line.settings, nullptr,
                      progress);
    const std::atomic<int> interrupted{SIGINT};
    progress.stopOnInterruption(run, &interrupted);
    EXPECT_EQ(run.run(), RunOutcome::Stopped);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace qxgpx::cli
