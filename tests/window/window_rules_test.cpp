// The window's rules on a window of plain fields: the Convert rule, the step check, the
// settings, the run and what it shows, failures, leaving during a run, and the links.

#include "window/window_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"
#include "tests/window/fake_window.h"

namespace qxgpx::testing {
namespace {

TEST(ConvertRule, IsEnabledExactlyWhenBothPathsHoldText) {
    FakeWindow window;
    EXPECT_FALSE(window.convertEnabled);
    struct Step {
        std::string source, target;
        bool enabled;
    };
    // A blank path is text: the rule asks only whether a box is empty.
    for (const Step& step : std::vector<Step>{{"a", "", false},
                                              {"a", "b", true},
                                              {"", "b", false},
                                              {" ", " ", true},
                                              {"c", "", false}}) {
        window.typeSource(step.source);
        window.typeTarget(step.target);
        EXPECT_EQ(window.convertEnabled, step.enabled) << step.source << "|" << step.target;
    }
}

struct StepCase {
    std::string typed;
    std::string kept;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

class StepCheck : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepCheck, AStepOfZeroOrLessBecomesSixty) {
    FakeWindow window;
    window.typeStep(GetParam().typed);
    EXPECT_EQ(window.step, GetParam().kept);
    EXPECT_EQ(window.rules.settingTexts().stepMinutes, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Texts, StepCheck,
                         ::testing::Values(StepCase{"", "60"}, StepCase{"0", "60"},
                                           StepCase{"-5", "60"}, StepCase{"-0.1", "60"},
                                           StepCase{"abc", "60"}, StepCase{"   ", "60"},
                                           StepCase{"12abc", "12abc"}, StepCase{"0.5", "0.5"},
                                           StepCase{"  7", "  7"}, StepCase{"90", "90"}));

TEST(WindowSettings, StartAtTheDefaultsAndTellOfEachChangeOnce) {
    FakeWindow window;
    WindowRules& rules = window.rules;
    const SettingTexts& texts = rules.settingTexts();
    EXPECT_TRUE(texts.filterEnabled);
    EXPECT_EQ(texts.stepMinutes, "60");
    EXPECT_EQ(texts.minSpeed, "2");
    EXPECT_EQ(texts.maxSpeed, "80");
    EXPECT_EQ(texts.zone, "+08:00");
    EXPECT_EQ(rules.changed(), nullptr);

    // Returns the settings told of since the last call, and that no more are told of after.
    auto changed = [&]() -> RunSettings {
        const RunSettings* now = rules.changed();
        EXPECT_NE(now, nullptr);
        EXPECT_EQ(rules.changed(), nullptr);
        return now != nullptr ? *now : RunSettings{};
    };
    window.rules.minChanged("3.5");
    EXPECT_EQ(changed().minSpeed, 3.5f);
    window.rules.maxChanged("120");
    EXPECT_EQ(changed().maxSpeed, 120.0f);
    window.rules.filterChanged(false);
    EXPECT_FALSE(changed().filterEnabled);
    window.rules.zoneChanged("-03:30");
    EXPECT_EQ(changed().zone, std::chrono::seconds(-12600));
    window.typeStep("90");
    EXPECT_EQ(changed().stepMinutes, 90);
    window.typeStep("0");
    EXPECT_EQ(changed().stepMinutes, 60);
    // A text that cannot be read keeps the value it had.
    window.rules.maxChanged("fast");
    EXPECT_EQ(changed().maxSpeed, 120.0f);
    EXPECT_EQ(texts.minSpeed, "3.5");
    EXPECT_EQ(texts.maxSpeed, "fast");
    EXPECT_FALSE(texts.filterEnabled);
    EXPECT_EQ(texts.zone, "-03:30");
    EXPECT_EQ(texts.stepMinutes, "60");
}

// A folder with the worked example in it under Chinese names, and the window's boxes typed in.
struct RunSetup {
    TemporaryFolder folder;
    std::string source = utf8Text(folder / "測試.csv");
    std::string target = utf8Text(folder / "輸出.gpx");

    explicit RunSetup(FakeWindow& window, const std::string& log = workedExampleLog()) {
        writeFile(pathFromUtf8(source), log);
        window.typeSource(source);
        window.typeTarget(target);
    }
    std::string written() const { return readFile(pathFromUtf8(target)); }
};

struct Seen {
    std::string status;
    std::string points;
    bool convertEnabled;
    bool running;
};

TEST(WindowRun, WritesTheGpxAndShowsEachTrackItsPointsAndTheCompletion) {
    FakeWindow window;
    RunSetup run(window);
    std::vector<Seen> seen;
    window.duringRun = [&] {
        seen.push_back(
            {window.status, window.points, window.convertEnabled, window.rules.isRunning()});
        // Makes the clock due at the end of the file's read.
        if (seen.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(35));
    };
    window.rules.convert();

    EXPECT_EQ(run.written(), workedExampleGpx());
    EXPECT_EQ(window.status, "轉換完成!!!");
    EXPECT_TRUE(window.statusCentred);
    EXPECT_EQ(window.points, "");
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_FALSE(window.rules.isRunning());
    // Events are handled at the run's first point, then on the 30 ms clock, here at the end of
    // the read, and once more when the file is written out, which shows nothing new.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, "正在產生航段:ZUVLOG_2008012801");
    EXPECT_EQ(seen[0].points, "1 航點");
    EXPECT_EQ(seen[1].status, "正在產生航段:ZUVLOG_2008012802");
    EXPECT_EQ(seen[1].points, "1 航點");
    EXPECT_EQ(seen[2].status, seen[1].status);
    EXPECT_EQ(seen[2].points, seen[1].points);
    for (const Seen& moment : seen) {
        EXPECT_FALSE(moment.convertEnabled);
        EXPECT_TRUE(moment.running);
    }
    EXPECT_EQ(filesUnder(run.folder.path()), (std::vector<std::string>{"測試.csv", "輸出.gpx"}));
}

TEST(WindowRun, CountsOnAClockThatTrackStartsDoNotReset) {
    FakeWindow window;
    RunSetup run(window, shortTracks(60, 50));
    std::vector<Seen> seen;
    window.duringRun = [&] {
        seen.push_back({window.status, window.points, window.convertEnabled, true});
        // Makes the clock due at its next reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(35));
    };
    window.rules.convert();
    EXPECT_EQ(window.status, "轉換完成!!!");
    ASSERT_GE(seen.size(), 20u);
    std::size_t ones = 0;
    for (const Seen& moment : seen) {
        ASSERT_TRUE(moment.points.ends_with(" 航點")) << moment.points;
        const int count = std::stoi(moment.points);
        EXPECT_TRUE(count >= 1 && count <= 50) << moment.points;
        if (count == 1) ++ones;
        EXPECT_TRUE(moment.status.starts_with("正在產生航段:ZUVLOG_2008")) << moment.status;
    }
    EXPECT_LE(ones, seen.size() / 10);
}

TEST(WindowRun, SettingsChangedDuringARunApplyFromTheNextRowAndPathsAreReadOnce) {
    FakeWindow window;
    RunSetup run(window);
    std::vector<bool> enabled;
    window.duringRun = [&] {
        window.rules.filterChanged(false);
        window.typeSource("");
        enabled.push_back(window.convertEnabled);
        window.typeSource("other.csv");
        window.typeTarget("other.gpx");
        enabled.push_back(window.convertEnabled);
    };
    window.rules.convert();
    // The slow rows after the first point were let through.
    const std::string gpx = run.written();
    std::size_t points = 0;
    for (std::size_t at = gpx.find("<trkpt "); at != std::string::npos;
         at = gpx.find("<trkpt ", at + 1))
        ++points;
    EXPECT_EQ(points, 4u);
    for (bool moment : enabled) EXPECT_FALSE(moment);
    EXPECT_EQ(window.status, "轉換完成!!!");
    EXPECT_TRUE(window.convertEnabled);
}

// One track of three points at 35 km/h from 2008-01-01 00:00:00, changed at its first point.
TEST(WindowRun, ATextChangedDuringARunTakesEffectAtTheNextRowOrKeepsItsLastValue) {
    struct Case {
        const char* maximum;
        const char* zone;
        std::size_t points;
        const char* firstTime;
        const char* status;  // the log is Taipei's, told of the zone the track was read in
    };
    for (const Case& c :
         {Case{"30", "+08:00", 1, "2007-12-31T16:00:00Z", "轉換完成!!!"},
          Case{"30x", "+00:00", 3, "2008-01-01T00:00:00Z",
               "轉換完成!!!；軌跡位於 Asia/Taipei（當時 UTC+08:00），與所選時區 +00:00 不同，"
               "時間可能差 8 小時"}}) {
        FakeWindow window;
        RunSetup run(window, shortTracks(1, 3));
        bool changed = false;
        window.duringRun = [&] {
            if (changed) return;
            changed = true;
            window.rules.maxChanged(c.maximum);
            window.rules.zoneChanged(c.zone);
        };
        window.rules.convert();
        EXPECT_EQ(window.status, c.status);
        const std::string gpx = run.written();
        std::size_t points = 0;
        for (std::size_t at = gpx.find("<trkpt "); at != std::string::npos;
             at = gpx.find("<trkpt ", at + 1))
            ++points;
        EXPECT_EQ(points, c.points) << c.maximum;
        // The zone changed while the first point was told of shifts that point already.
        EXPECT_NE(gpx.find(std::string("<time>") + c.firstTime + "</time>"), std::string::npos)
            << c.zone;
    }
}

TEST(WindowRun, ConvertDuringARunStartsNoSecondRun) {
    FakeWindow window;
    RunSetup run(window);
    int starts = 0;
    window.duringRun = [&] {
        ++starts;
        window.rules.convert();
    };
    window.rules.convert();
    EXPECT_EQ(window.status, "轉換完成!!!");
    EXPECT_EQ(run.written(), workedExampleGpx());
    EXPECT_GE(starts, 1);
}

TEST(WindowRun, AFailureShowsTheReasonAndLeavesTheFolderAsItWas) {
    FakeWindow window;
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "缺少.csv");
    window.typeSource(source);
    window.typeTarget(utf8Text(folder / "track.gpx"));
    window.rules.convert();
    EXPECT_EQ(window.status, "找不到來源檔「" + source + "」");
    EXPECT_EQ(window.points, "");
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_TRUE(filesUnder(folder.path()).empty());
}

TEST(WindowRun, AnUnreadableSpeedIsNamedInTheStatusBeforeAnyFileIsTouched) {
    FakeWindow window;
    RunSetup run(window);
    window.rules.maxChanged("fast");
    window.rules.convert();
    EXPECT_EQ(window.status, "最高速度「fast」不是數字");
    EXPECT_EQ(window.points, "");
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_FALSE(window.rules.isRunning());
    EXPECT_EQ(filesUnder(run.folder.path()), (std::vector<std::string>{"測試.csv"}));

    writeFile(pathFromUtf8(run.target), "previous contents");
    window.rules.maxChanged("80");
    window.rules.minChanged("八十");
    window.rules.convert();
    EXPECT_EQ(window.status, "最低速度「八十」不是數字");
    EXPECT_EQ(run.written(), "previous contents");
}

// Left at the first point, or at the handling as the file is written out, before it would
// replace the target: the first point's handling makes the clock due at the end of the read,
// which is the second.
TEST(WindowRun, LeavingDuringARunStopsItAndKeepsThePreviousTarget) {
    for (const int leftAt : {1, 3}) {
        SCOPED_TRACE(leftAt);
        FakeWindow window;
        RunSetup run(window);
        writeFile(pathFromUtf8(run.target), "previous contents");
        int calls = 0;
        window.duringRun = [&] {
            if (++calls == 1) std::this_thread::sleep_for(std::chrono::milliseconds(35));
            if (calls == leftAt) window.rules.closing();
        };
        window.rules.convert();
        EXPECT_EQ(calls, leftAt);
        EXPECT_FALSE(window.rules.isRunning());
        EXPECT_NE(window.status, "轉換完成!!!");
        EXPECT_EQ(run.written(), "previous contents");
        // The temporary file is gone.
        EXPECT_EQ(filesUnder(run.folder.path()),
                  (std::vector<std::string>{"測試.csv", "輸出.gpx"}));
    }
}

TEST(WindowLinks, OpenTheirAddressesAndReportAFailureNowOrLater) {
    FakeWindow window;
    for (int i = 0; i < 3; ++i) window.rules.openLink(i);
    window.rules.openLink(3);
    EXPECT_EQ(window.opener.opened,
              (std::vector<std::string>{"wiki.openstreetmap.org/wiki/GPX",
                                        "en.wikipedia.org/wiki/GPX", "www.gps.gov"}));
    EXPECT_EQ(window.status, "");
    window.opener.reportFailure("瀏覽器無法開啟網址");
    EXPECT_EQ(window.status, "無法開啟網址「www.gps.gov」：瀏覽器無法開啟網址");
    window.opener.opens = false;
    window.rules.openLink(1);
    EXPECT_EQ(window.status, "無法開啟網址「en.wikipedia.org/wiki/GPX」");
}

// A browser may report its failure after the rules are gone; the report then reaches nothing.
// The view outlives these rules, so that a report that got through would show on it.
TEST(WindowLinks, AFailureReportedAfterTheRulesAreGoneIsDropped) {
    FakeWindow window;
    std::optional<WindowRules> rules(
        std::in_place, window, WindowServices{window.chooser, window.question, window.opener});
    rules->openLink(0);
    const AddressOpener::Failed late = window.opener.reportFailure;
    ASSERT_TRUE(late);
    late("瀏覽器無法開啟網址");
    EXPECT_EQ(window.status, "無法開啟網址「wiki.openstreetmap.org/wiki/GPX」：瀏覽器無法開啟網址");
    window.status.clear();
    rules.reset();
    late("瀏覽器無法開啟網址");
    EXPECT_EQ(window.status, "");
}

}  // namespace
}  // namespace qxgpx::testing
