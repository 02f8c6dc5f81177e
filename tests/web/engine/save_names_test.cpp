#include "web/engine/save_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qxgpx::web {
namespace {

TEST(SaveNames, TheLastExtensionBecomesGpxAndReportCsv) {
    struct Case {
        std::string file;
        std::string gpx;
        std::string report;
    };
    const Case cases[] = {
        {"log.0128.csv", "log.0128.gpx", "log.0128.report.csv"},
        {"track", "track.gpx", "track.report.csv"},
        {".csv", ".gpx", ".report.csv"},
        {"C:\\gps\\航段.一.CSV", "C__gps_航段.一.gpx", "C__gps_航段.一.report.csv"},
        {"範例 記錄.csv", "範例 記錄.gpx", "範例 記錄.report.csv"},
    };
    for (const Case& c : cases) {
        const SaveNames names = saveNames(c.file);
        EXPECT_EQ(names.gpx, c.gpx) << c.file;
        EXPECT_EQ(names.report, c.report) << c.file;
    }
}

TEST(SaveNames, KeepsTheChosenNameWithOnlyWhatNoSavedFileHoldsReplaced) {
    struct Case {
        std::string file;
        std::string gpx;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"\"quote's & <b>bold</b>.csv", "_quote's & _b_bold__b_.gpx"},
        {"..\\..\\evil.csv", ".._.._evil.gpx"},
        {"a/b.csv", "a_b.gpx"},
        {"時:間*?|.csv", "時_間___.gpx"},
        {"tab\there\x7F.csv", "tab_here_.gpx"},
        {"nul\0after.csv"s, "nul_after.gpx"},
        {"line\r\nend.csv", "line__end.gpx"},
        // The characters that every file system holds stay as chosen.
        {"(1) [a] {b} #c $d %e +f ,g ;h =i @j ^k `l ~m !n.csv",
         "(1) [a] {b} #c $d %e +f ,g ;h =i @j ^k `l ~m !n.gpx"},
        {"a.b/c.csv", "a.b_c.gpx"},
    };
    for (const Case& c : cases) {
        const SaveNames names = saveNames(c.file);
        EXPECT_EQ(names.gpx, c.gpx) << c.file;
        EXPECT_EQ(names.report, c.gpx.substr(0, c.gpx.size() - 4) + ".report.csv") << c.file;
    }
}

TEST(SaveNames, ALongNameLosesWholeCharactersAtItsEndAndKeepsGpx) {
    struct Case {
        std::string stem;      // before ".csv"
        std::size_t gpxBytes;  // of the GPX name
    };
    const std::string fits(kMaxSaveNameBytes - 4, 'a');
    std::string chinese;
    for (int i = 0; i < 100; ++i) chinese += "軌";  // 3 bytes each
    const Case cases[] = {
        {fits, kMaxSaveNameBytes},
        {fits + "b", kMaxSaveNameBytes},
        {chinese, 78 * 3 + 4},                         // 236 bytes hold 78 whole characters
        {"ab" + chinese, 2 + 78 * 3 + 4},              // and then the 234 after "ab"
        {std::string(235, 'a') + "😀", 235 + 4},        // a four-byte character that does not fit
        {std::string(232, 'a') + "😀" + "b", 236 + 4},  // one that fits just
    };
    for (const Case& c : cases) {
        const SaveNames names = saveNames(c.stem + ".csv");
        EXPECT_EQ(names.gpx.size(), c.gpxBytes) << c.stem;
        EXPECT_EQ(names.gpx.substr(names.gpx.size() - 4), ".gpx");
        const std::string kept = names.gpx.substr(0, names.gpx.size() - 4);
        EXPECT_EQ(c.stem.substr(0, kept.size()), kept);
        EXPECT_EQ(names.report, kept + ".report.csv");
    }
}

TEST(SaveNames, TakeTheFormatsEndingAndKeepItWholeInALongName) {
    for (const std::string extension : {".kml", ".geojson"}) {
        const SaveNames names = saveNames("log.0128.csv", extension);
        EXPECT_EQ(names.gpx, "log.0128" + extension);
        EXPECT_EQ(names.report, "log.0128.report.csv");
        std::string chinese;
        for (int i = 0; i < 100; ++i) chinese += "軌";
        const SaveNames shortened = saveNames(chinese + ".csv", extension);
        EXPECT_LE(shortened.gpx.size(), kMaxSaveNameBytes) << extension;
        EXPECT_GT(shortened.gpx.size(), kMaxSaveNameBytes - 3) << extension;
        EXPECT_EQ(shortened.gpx.substr(shortened.gpx.size() - extension.size()), extension);
        const std::string kept = shortened.gpx.substr(0, shortened.gpx.size() - extension.size());
        EXPECT_EQ(kept.size() % 3, 0u) << "whole characters";
        EXPECT_EQ(chinese.substr(0, kept.size()), kept);
    }
}

}  // namespace
}  // namespace qxgpx::web
