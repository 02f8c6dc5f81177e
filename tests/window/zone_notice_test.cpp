// What a finished run shows of the zone: the status after 轉換完成!!! when the label read the
// tracks' times in another offset than the one in force where they were, and nothing new when
// they agree; a zone changed during the run is judged as it was at each track's start.

#include "window/zone_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"
#include "tests/window/fake_window.h"

namespace qxgpx::testing {
namespace {

constexpr const char* kFinished = "轉換完成!!!";

const std::string kTaipeiInJuly = twoPointsAt("2024-07-10", "25.0330", "121.5654");
const std::string kBerlinInJuly = twoPointsAt("2024-07-10", "52.5200", "13.4050");
const std::string kBerlinInJanuary = twoPointsAt("2024-01-10", "52.5200", "13.4050");
const std::string kKathmandu = twoPointsAt("2024-07-10", "27.7172", "85.3240");
const std::string kHonolulu = twoPointsAt("2024-07-10", "21.3069", "-157.8583");
const std::string kSydneyInJanuary = twoPointsAt("2024-01-10", "-33.8688", "151.2093");
// Off every coast, in the nautical zone of its longitude, three hours behind UTC.
const std::string kMidAtlantic = twoPointsAt("2024-07-10", "30.0000", "-40.0000");

// Converts `log` from the window with the zone list at `zone`; returns the status after.
std::string statusAfterRun(FakeWindow& window, const std::string& log, const std::string& zone) {
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "行程.csv");
    writeFile(pathFromUtf8(source), log);
    window.typeSource(source);
    window.typeTarget(utf8Text(folder / "行程.gpx"));
    window.rules.zoneChanged(zone);
    window.rules.convert();
    EXPECT_FALSE(window.rules.isRunning());
    EXPECT_TRUE(window.statusCentred);
    return window.status;
}

TEST(FinishedStatus, IsTheCompletionAloneOrFollowedByTheWarningAsTheSummaryJoinsIt) {
    EXPECT_EQ(finishedStatus(""), "轉換完成!!!");
    EXPECT_EQ(finishedStatus("軌跡位於 Asia/Taipei（當時 UTC+08:00），與所選時區 +09:00 不同，"
                             "時間可能差 1 小時"),
              "轉換完成!!!；軌跡位於 Asia/Taipei（當時 UTC+08:00），與所選時區 +09:00 不同，"
              "時間可能差 1 小時");
}

struct NoticeCase {
    const char* what;
    std::string log;
    const char* zone;
    std::string status;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.what; }

class ZoneNoticeAfterRun : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(ZoneNoticeAfterRun, ShowsTheSummarysWarningOnlyWhereTheLabelIsWrong) {
    FakeWindow window;
    EXPECT_EQ(statusAfterRun(window, GetParam().log, GetParam().zone), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ZoneNoticeAfterRun,
    ::testing::Values(
        NoticeCase{"TaipeiAtTheDefault", kTaipeiInJuly, "+08:00", kFinished},
        NoticeCase{"TheWorkedExampleAtTheDefault", workedExampleLog(), "+08:00", kFinished},
        NoticeCase{"BerlinInSummerTime", kBerlinInJuly, "+02:00", kFinished},
        NoticeCase{"BerlinInWinterTime", kBerlinInJanuary, "+01:00", kFinished},
        NoticeCase{"SydneyInSummerTime", kSydneyInJanuary, "+11:00", kFinished},
        NoticeCase{"Honolulu", kHonolulu, "-10:00", kFinished},
        NoticeCase{"AtSeaInItsNauticalZone", kMidAtlantic, "-03:00", kFinished},
        NoticeCase{"BerlinAtTheDefault", kBerlinInJuly, "+08:00",
                   "轉換完成!!!；軌跡位於 Europe/Berlin（當時 UTC+02:00），與所選時區 +08:00 "
                   "不同，時間可能差 6 小時"},
        NoticeCase{"BerlinInWinterWithSummerTime", kBerlinInJanuary, "+02:00",
                   "轉換完成!!!；軌跡位於 Europe/Berlin（當時 UTC+01:00），與所選時區 +02:00 "
                   "不同，時間可能差 1 小時"},
        NoticeCase{"SydneyWithWinterTime", kSydneyInJanuary, "+10:00",
                   "轉換完成!!!；軌跡位於 Australia/Sydney（當時 UTC+11:00），與所選時區 "
                   "+10:00 不同，時間可能差 1 小時"},
        // No label of the window is Nepal's quarter hour.
        NoticeCase{"KathmanduAtTheNearestLabel", kKathmandu, "+05:30",
                   "轉換完成!!!；軌跡位於 Asia/Kathmandu（當時 UTC+05:45），與所選時區 +05:30 "
                   "不同，時間可能差 15 分"},
        NoticeCase{"HonoluluAcrossTheDateLine", kHonolulu, "+13:30",
                   "轉換完成!!!；軌跡位於 Pacific/Honolulu（當時 UTC-10:00），與所選時區 +13:30 "
                   "不同，時間可能差 23 小時 30 分"},
        // Told once, of the first track that differs, whatever follows.
        NoticeCase{"TaipeiThenBerlinThenSydney",
                   kTaipeiInJuly + kBerlinInJanuary + kSydneyInJanuary, "+08:00",
                   "轉換完成!!!；軌跡位於 Europe/Berlin（當時 UTC+01:00），與所選時區 +08:00 "
                   "不同，時間可能差 7 小時"}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.what); });

TEST(ZoneNotice, AWarnedRunLeavesNothingToTheNextRun) {
    FakeWindow window;
    EXPECT_NE(statusAfterRun(window, kBerlinInJuly, "+08:00"), kFinished);
    EXPECT_EQ(statusAfterRun(window, kBerlinInJuly, "+02:00"), kFinished);
    EXPECT_EQ(statusAfterRun(window, kTaipeiInJuly, "+08:00"), kFinished);
}

TEST(ZoneNotice, AFailedRunShowsItsReasonAlone) {
    FakeWindow window;
    TemporaryFolder folder;
    window.typeSource(utf8Text(folder / "沒有這個檔.csv"));
    window.typeTarget(utf8Text(folder / "行程.gpx"));
    window.rules.convert();
    EXPECT_EQ(window.status.find("軌跡位於"), std::string::npos) << window.status;
    EXPECT_FALSE(window.status.starts_with(kFinished)) << window.status;
}

// The label changed at a track's first point reads that very point (the run asks for it after
// the notification), so the notice judges the label the track's times were read in.
TEST(ZoneNotice, JudgesTheLabelATracksTimesWereReadIn) {
    struct Case {
        const char* before;
        const char* atFirstPoint;
        std::string status;
    };
    for (const Case& c :
         {Case{"+08:00", "+02:00", kFinished},
          Case{"+02:00", "+08:00",
               "轉換完成!!!；軌跡位於 Europe/Berlin（當時 UTC+02:00），與所選時區 +08:00 不同，"
               "時間可能差 6 小時"}}) {
        FakeWindow window;
        bool changed = false;
        window.duringRun = [&] {
            if (changed) return;
            changed = true;
            window.rules.zoneChanged(c.atFirstPoint);
        };
        EXPECT_EQ(statusAfterRun(window, kBerlinInJuly, c.before), c.status) << c.before;
        EXPECT_TRUE(changed);
    }
}

}  // namespace
}  // namespace qxgpx::testing
