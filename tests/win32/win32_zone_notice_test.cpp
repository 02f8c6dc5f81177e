// The Win32 window after a run whose zone label is not the one in force where the trip was:
// labStatus holds the command line's warning after 轉換完成!!!, drawn shortened in its middle
// and whole in its tool tip, and no control moves, appears or changes; with a label that agrees
// nothing shows.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"
#include "tests/win32/win32_harness.h"
#include "win32/wide_text.h"
#include "window/window_layout.h"

namespace qxgpx::testing {
namespace {

const std::string kBerlinInJuly = twoPointsAt("2024-07-10", "52.5200", "13.4050");
const std::string kBerlinWarned =
    "轉換完成!!!；軌跡位於 Europe/Berlin（當時 UTC+02:00），與所選時區 +08:00 不同，"
    "時間可能差 6 小時";

// What a person sees of a control: where it is, whether it shows and answers, its text.
using Seen = std::tuple<std::string, LONG, LONG, LONG, LONG, bool, bool, std::string>;

Seen seen(HWND control, const std::string& name) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return {name,
            place.left,
            place.top,
            place.right,
            place.bottom,
            IsWindowVisible(control) != FALSE,
            IsWindowEnabled(control) != FALSE,
            windowText(control)};
}

BOOL CALLBACK countChild(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Every control but the status's text, and how many there are.
std::vector<Seen> everyControl(const Win32Harness& ui) {
    std::vector<Seen> controls;
    for (const ControlPlace& place : windowControls()) {
        Seen control = seen(ui.control(place.name), std::string(place.name));
        if (place.name == "labStatus") std::get<7>(control).clear();
        controls.push_back(control);
    }
    int children = 0;
    EnumChildWindows(ui.window.handle(), countChild, reinterpret_cast<LPARAM>(&children));
    controls.push_back({"children", children, 0, 0, 0, false, false, {}});
    return controls;
}

// Selects a zone label as a person does: the list tells the window of the new choice.
void chooseZone(Win32Harness& ui, const std::string& label) {
    HWND zones = ui.control("cmbZone");
    const LRESULT index = SendMessageW(zones, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(wideFromUtf8(label).c_str()));
    ASSERT_NE(index, CB_ERR) << label;
    SendMessageW(zones, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(ui.window.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(zones), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(zones));
    ASSERT_EQ(ui.window.rules().settingTexts().zone, label);
}

struct Trip {
    TemporaryFolder folder;
    std::string source = utf8Text(folder / "行程.csv");
    std::string target = utf8Text(folder / "行程.gpx");

    Trip(Win32Harness& ui, const std::string& log) {
        writeFile(pathFromUtf8(source), log);
        ui.type("txtSource", source);
        ui.type("txtTarget", target);
    }
};

TEST(Win32ZoneNotice, AWrongLabelIsToldAfterTheCompletionAndNothingElseChanges) {
    Win32Harness ui;
    Trip trip(ui, kBerlinInJuly);
    chooseZone(ui, "+08:00");
    const std::vector<Seen> before = everyControl(ui);
    ui.click("cmdConvert");
    ui.pump();

    EXPECT_FALSE(readFile(pathFromUtf8(trip.target)).empty());
    EXPECT_EQ(ui.text("labStatus"), kBerlinWarned);
    // Too wide for the label: drawn shortened in its middle, whole in the tool tip.
    const LONG_PTR style = GetWindowLongPtrW(ui.control("labStatus"), GWL_STYLE);
    EXPECT_TRUE(style & SS_PATHELLIPSIS);
    EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER);
    EXPECT_EQ(ui.window.statusToolTip(), kBerlinWarned);
    EXPECT_EQ(everyControl(ui), before);
}

TEST(Win32ZoneNotice, ALabelThatAgreesLeavesTheCompletionAsItWas) {
    Win32Harness ui;
    Trip trip(ui, kBerlinInJuly);
    // A warned run first: what it said goes with the next run.
    ui.click("cmdConvert");
    ASSERT_EQ(ui.window.statusToolTip(), kBerlinWarned);
    chooseZone(ui, "+02:00");
    const std::vector<Seen> before = everyControl(ui);
    ui.click("cmdConvert");
    ui.pump();

    EXPECT_EQ(ui.text("labStatus"), "轉換完成!!!");
    EXPECT_EQ(GetWindowLongPtrW(ui.control("labStatus"), GWL_STYLE) & SS_TYPEMASK, SS_CENTER);
    EXPECT_EQ(ui.window.statusToolTip(), "");
    EXPECT_EQ(everyControl(ui), before);
}

}  // namespace
}  // namespace qxgpx::testing
