// The Win32 window on fake services, driven through window messages: its controls and
// their places, typing, the Convert rule and the step check, keys, the file choice, drops,
// links and runs.

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/base/path_text.h"
#include "core/base/zone_label.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_data.h"
#include "tests/win32/in_the_flush.h"
#include "tests/win32/win32_harness.h"
#include "win32/wide_text.h"
#include "window/window_layout.h"

namespace qxgpx::testing {
namespace {

const std::filesystem::path kConvertProgram = QXGPX_CONVERT_PROGRAM;

RECT placeInWindow(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::string className(HWND control) {
    wchar_t name[32] = {};
    GetClassNameW(control, name, 32);
    return utf8FromWide(name);
}

LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The screen's density that the wine prefix was given: 96 unless QXGPX_WINE_DPI says.
int expectedDpi() {
    const char* dpi = std::getenv("QXGPX_WINE_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 96;
}

TEST(Win32Layout, EveryControlIsAtThePixelOfTheTableAtTheScreensDpi) {
    Win32Harness ui;
    const int dpi = expectedDpi();
    ASSERT_EQ(ui.window.dpi(), dpi);
    for (const ControlPlace& place : windowControls()) {
        SCOPED_TRACE(std::string(place.name));
        HWND control = ui.control(place.name);
        ASSERT_NE(control, nullptr);
        const std::string kind = className(control);
        switch (place.kind) {
            case ControlKind::Label:
            case ControlKind::Link:
                EXPECT_EQ(kind, "Static");
                break;
            case ControlKind::TextBox:
                EXPECT_EQ(kind, "Edit");
                break;
            case ControlKind::Button:
            case ControlKind::CheckBox:
                EXPECT_EQ(kind, "Button");
                break;
            case ControlKind::ZoneList:
                EXPECT_EQ(kind, "ComboBox");
                break;
        }
        const RECT at = placeInWindow(control);
        EXPECT_EQ(at.top, pixels(place.top, dpi));
        // A label whose text is wider than its place grows beside it, which
        // EveryLabelShowsItsWholeTextInItsOwnFont checks, and is exactly at its place otherwise.
        if (place.kind != ControlKind::Label && place.kind != ControlKind::Link) {
            EXPECT_EQ(at.left, pixels(place.left, dpi));
            EXPECT_EQ(at.right - at.left, pixels(place.width, dpi));
        }
        const int height = at.bottom - at.top;
        // A label may be a little taller than its place where its font needs it, as in Qt.
        if (place.kind == ControlKind::Label || place.kind == ControlKind::Link) {
            EXPECT_GE(height, pixels(place.height, dpi));
            EXPECT_LE(height, pixels(place.height, dpi) + 4);
        } else {
            EXPECT_EQ(height, pixels(place.height, dpi));
        }
        if (place.kind != ControlKind::ZoneList) {
            EXPECT_EQ(ui.text(place.name), place.text);
        }
        const LOGFONTW font = fontOf(control);
        const double points = place.font == ControlFont::Status ? kStatusPoints : kDialogPoints;
        EXPECT_EQ(font.lfHeight, -std::lround(points * dpi / 72));
        EXPECT_EQ(font.lfUnderline != 0, place.font == ControlFont::Underlined);
        EXPECT_EQ(std::wstring(font.lfFaceName), mingFace());
    }
    RECT client{};
    GetClientRect(ui.window.handle(), &client);
    EXPECT_EQ(client.right, pixels(kClientWidthTwips, dpi));
    EXPECT_EQ(client.bottom, pixels(kClientHeightTwips, dpi));
}

TEST(Win32Layout, AFixedDialogWithTheCaptionTheZonesAndTheDefaults) {
    Win32Harness ui;
    EXPECT_EQ(windowText(ui.window.handle()), windowCaption());
    const LONG_PTR style = GetWindowLongPtrW(ui.window.handle(), GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(style & WS_SYSMENU);

    HWND zones = ui.control("cmbZone");
    ASSERT_EQ(SendMessageW(zones, CB_GETCOUNT, 0, 0), 52);
    EXPECT_EQ(SendMessageW(zones, CB_GETCURSEL, 0, 0), 40);
    EXPECT_EQ(ui.text("cmbZone"), "+08:00");
    wchar_t item[16] = {};
    SendMessageW(zones, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(utf8FromWide(item), "-12:00");
    SendMessageW(zones, CB_GETLBTEXT, 51, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(utf8FromWide(item), "+13:30");
    EXPECT_EQ(SendMessageW(zones, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(L"-00:30")),
              CB_ERR);

    EXPECT_EQ(SendMessageW(ui.control("chkPass"), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_FALSE(ui.enabled("cmdConvert"));
    EXPECT_TRUE(ui.enabled("cmdExit"));
    const WindowRules& rules = ui.window.rules();
    EXPECT_TRUE(rules.settingTexts().filterEnabled);
    EXPECT_EQ(rules.settingTexts().stepMinutes, "60");
    EXPECT_EQ(rules.settingTexts().minSpeed, "2");
    EXPECT_EQ(rules.settingTexts().maxSpeed, "80");
    EXPECT_EQ(rules.settingTexts().zone, "+08:00");
}

TEST(Win32Input, ConvertIsEnabledExactlyWhenBothPathsHoldText) {
    Win32Harness ui;
    ui.type("txtSource", "a");
    EXPECT_FALSE(ui.enabled("cmdConvert"));
    ui.type("txtTarget", "b");
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    SendMessageW(ui.control("txtSource"), WM_CHAR, VK_BACK, 0);
    EXPECT_FALSE(ui.enabled("cmdConvert"));
    ui.type("txtSource", " ");
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    ui.type("txtTarget", "");
    EXPECT_FALSE(ui.enabled("cmdConvert"));
}

std::string focusName() {
    const int id = GetDlgCtrlID(GetFocus()) - Win32Window::kFirstControlId;
    if (id < 0 || id >= static_cast<int>(kControlCount)) return "(none)";
    return std::string(windowControls()[static_cast<std::size_t>(id)].name);
}

TEST(Win32Input, TheStepIsCheckedAtEveryChange) {
    struct Case {
        std::string entered;
        bool pasted;
        std::string shown;
    };
    // Typed, each key is a change: the minus alone is no number and is replaced before the 5
    // arrives. "" erases all.
    for (const Case& c : std::vector<Case>{{"", false, "60"},
                                           {"0", false, "60"},
                                           {"-5", false, "605"},
                                           {"15", false, "15"},
                                           {"12abc", false, "12abc"},
                                           {"0.5", true, "0.5"},
                                           {"-0.1", true, "60"},
                                           {"   ", true, "60"},
                                           {"  7", true, "  7"}}) {
        Win32Harness ui;
        if (c.pasted) {
            HWND box = ui.control("txtStep");
            SendMessageW(box, EM_SETSEL, 0, -1);
            SendMessageW(box, EM_REPLACESEL, TRUE,
                         reinterpret_cast<LPARAM>(wideFromUtf8(c.entered).c_str()));
        } else {
            ui.type("txtStep", c.entered);
        }
        EXPECT_EQ(ui.text("txtStep"), c.shown) << c.entered;
        EXPECT_EQ(ui.window.rules().settingTexts().stepMinutes, c.shown) << c.entered;
    }
}

TEST(Win32Input, SettingsAnswerWhatTheControlsShowNow) {
    Win32Harness ui;
    ui.type("txtMin", "3.5");
    ui.type("txtMax", "120");
    ui.click("chkPass");
    HWND zones = ui.control("cmbZone");
    SendMessageW(zones, CB_SETCURSEL, 41, 0);
    SendMessageW(ui.window.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(zones), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(zones));
    const WindowRules& rules = ui.window.rules();
    EXPECT_EQ(rules.settingTexts().minSpeed, "3.5");
    EXPECT_EQ(rules.settingTexts().maxSpeed, "120");
    EXPECT_FALSE(rules.settingTexts().filterEnabled);
    EXPECT_EQ(rules.settingTexts().zone, "+08:30");
}

TEST(Win32Keys, TabGoesThroughTheControlsInTheirOrderOnScreen) {
    Win32Harness ui;
    ui.type("txtSource", "in.csv");
    ui.type("txtTarget", "out.gpx");
    SetFocus(ui.control("txtSource"));
    std::vector<std::string> order;
    for (int i = 0; i < 12; ++i) {
        const int id = GetDlgCtrlID(GetFocus());
        order.emplace_back(
            windowControls()[static_cast<std::size_t>(id - Win32Window::kFirstControlId)].name);
        ui.key(WM_KEYDOWN, VK_TAB);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"txtSource", "cmdBrowse_0", "txtTarget", "cmdBrowse_1",
                                        "txtStep", "cmbZone", "chkPass", "txtMin", "txtMax",
                                        "cmdExit", "cmdConvert", "txtSource"}));
}

TEST(Win32Keys, AccessKeysFocusTheBoxesAndAltCOnADisabledConvertDoesNothing) {
    TemporaryFolder folder;
    Win32Harness ui;
    SetFocus(ui.control("txtSource"));
    ui.key(WM_SYSCHAR, 't');
    EXPECT_EQ(focusName(), "txtTarget");
    ui.key(WM_SYSCHAR, 's');
    EXPECT_EQ(focusName(), "txtSource");
    ui.type("txtSource", utf8Text(folder / "in.csv"));
    ui.key(WM_SYSCHAR, 'c');
    EXPECT_EQ(ui.text("txtSource"), utf8Text(folder / "in.csv"));
    EXPECT_EQ(ui.text("txtTarget"), "");
    EXPECT_EQ(ui.text("labStatus"), "");
    EXPECT_TRUE(filesUnder(folder.path()).empty());
    ui.key(WM_SYSCHAR, 'x');
    EXPECT_TRUE(ui.destroyed);
    EXPECT_EQ(ui.window.handle(), nullptr);
}

TEST(Win32Keys, EnterPressesTheFocusedButton) {
    for (const char* button : {"cmdBrowse_0", "cmdBrowse_1", "cmdConvert", "cmdExit"}) {
        SCOPED_TRACE(button);
        TemporaryFolder folder;
        Win32Harness ui;
        // A source that is missing makes Convert's press show at once in the status.
        ui.type("txtSource", utf8Text(folder / "missing.csv"));
        ui.type("txtTarget", utf8Text(folder / "out.gpx"));
        SetFocus(ui.control(button));
        ui.key(WM_KEYDOWN, VK_RETURN);
        if (std::strcmp(button, "cmdExit") == 0) {
            EXPECT_TRUE(ui.destroyed);
        } else if (std::strcmp(button, "cmdConvert") == 0) {
            EXPECT_TRUE(ui.text("labStatus").starts_with("找不到來源檔")) << ui.text("labStatus");
        } else {
            ASSERT_EQ(ui.chooser.shown.size(), 1u);
            EXPECT_EQ(ui.chooser.shown.front().mode,
                      button[10] == '0' ? FileChoiceMode::Open : FileChoiceMode::Save);
        }
    }
}

TEST(Win32Choice, TheDialogsProposeAndCancelEmptiesAndAnExistingTargetIsAsked) {
    TemporaryFolder folder;
    const std::string existing = utf8Text(folder / "軌跡.gpx");
    writeFile(pathFromUtf8(existing), "old");
    Win32Harness ui;
    ui.chooser.answers.push_back("C:\\gps\\log.0128.csv");
    ui.click("cmdBrowse_0");
    EXPECT_EQ(ui.text("txtSource"), "C:\\gps\\log.0128.csv");
    ui.chooser.answers.push_back(existing);
    ui.question.answers.push_back(false);
    ui.click("cmdBrowse_1");
    ASSERT_EQ(ui.chooser.shown.size(), 2u);
    EXPECT_EQ(ui.chooser.shown[0].state.title, "開啟資料來源");
    EXPECT_EQ(ui.chooser.shown[1].state.title, "設定輸出檔案");
    EXPECT_EQ(ui.chooser.shown[1].state.filter, "GPS標準交換檔(*.GPX)|*.GPX;*.gpx");
    EXPECT_EQ(ui.chooser.shown[1].state.fileName, "log.0128.gpx");
    ASSERT_EQ(ui.question.asked.size(), 1u);
    EXPECT_EQ(ui.question.asked[0].title, "檔案已存在");
    EXPECT_EQ(ui.question.asked[0].text, "是否要覆蓋此檔?");
    EXPECT_EQ(ui.text("txtTarget"), "");
    EXPECT_FALSE(ui.enabled("cmdConvert"));

    ui.chooser.answers.push_back(existing);
    ui.question.answers.push_back(true);
    ui.click("cmdBrowse_1");
    EXPECT_EQ(ui.text("txtTarget"), existing);
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    ui.click("cmdBrowse_0");  // cancelled
    EXPECT_EQ(ui.text("txtSource"), "");
    EXPECT_FALSE(ui.enabled("cmdConvert"));
    EXPECT_EQ(readFile(pathFromUtf8(existing)), "old");
}

// Sends the window a drop of files at a point of its client area, as the shell does: an
// HDROP of DROPFILES followed by the wide names, each ended by a nul, and one more nul.
void dropFiles(HWND window, POINT at, const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& path : paths) names += wideFromUtf8(path) + L'\0';
    names += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = at;
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void dropFile(HWND window, POINT at, const std::string& path) { dropFiles(window, at, {path}); }

POINT middleOf(HWND control) {
    const RECT place = placeInWindow(control);
    return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

TEST(Win32Drop, AFileOnTheTargetBoxIsTheTargetAndAnywhereElseTheSourceWithTheTargetBesideIt) {
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "我的 旅行.csv");
    const std::string existing = utf8Text(folder / "航跡.gpx");
    writeFile(pathFromUtf8(source), workedExampleLog());
    writeFile(pathFromUtf8(existing), "old");
    Win32Harness ui;
    dropFile(ui.window.handle(), middleOf(ui.control("Label2")), source);
    EXPECT_EQ(ui.text("txtSource"), source);
    EXPECT_EQ(ui.text("txtTarget"), utf8Text(folder / "我的 旅行.gpx"));
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    EXPECT_TRUE(ui.question.asked.empty());
    ui.question.answers.push_back(false);
    dropFile(ui.window.handle(), middleOf(ui.control("txtTarget")), existing);
    EXPECT_EQ(ui.question.asked.size(), 1u);
    EXPECT_EQ(ui.text("txtTarget"), "");
    ui.question.answers.push_back(true);
    dropFile(ui.window.handle(), middleOf(ui.control("txtTarget")), existing);
    EXPECT_EQ(ui.text("txtTarget"), existing);
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    EXPECT_EQ(ui.text("txtSource"), source);
}

TEST(Win32Drop, OfSeveralFilesTheFirstIsTakenAndTheRestTold) {
    TemporaryFolder folder;
    std::vector<std::string> logs;
    for (const char* name : {"一.csv", "二.csv", "三.csv"}) {
        logs.push_back(utf8Text(folder / name));
        writeFile(pathFromUtf8(logs.back()), workedExampleLog());
    }
    Win32Harness ui;
    dropFiles(ui.window.handle(), middleOf(ui.control("labPoint")), logs);
    EXPECT_EQ(ui.text("txtSource"), logs.front());
    EXPECT_EQ(ui.text("txtTarget"), utf8Text(folder / "一.gpx"));
    const std::string note = "一次轉換一個檔案：已開啟「一.csv」，其餘 2 個未開啟";
    EXPECT_EQ(ui.text("labStatus"), note);
}

TEST(Win32Drop, AFolderIsToldAsNoFileAndADropDuringARunIsIgnored) {
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "測試.csv");
    const std::string other = utf8Text(folder / "另一個.csv");
    writeFile(pathFromUtf8(source), workedExampleLog());
    writeFile(pathFromUtf8(other), workedExampleLog());
    Win32Harness ui;
    dropFile(ui.window.handle(), middleOf(ui.control("Label2")), utf8Text(folder.path()));
    const std::string told = "來源檔「" + utf8Text(folder.path()) + "」不是檔案";
    EXPECT_EQ(ui.text("labStatus"), told);
    EXPECT_EQ(ui.text("txtSource"), "");

    dropFile(ui.window.handle(), middleOf(ui.control("Label2")), source);
    const std::string target = ui.text("txtTarget");
    {
        DuringRun drop(ui.window, [&] {
            dropFile(ui.window.handle(), middleOf(ui.control("Label2")), other);
            dropFile(ui.window.handle(), middleOf(ui.control("txtTarget")), other);
        });
        ui.click("cmdConvert");
        EXPECT_GE(drop.calls(), 1);
    }
    EXPECT_EQ(ui.text("labStatus"), "轉換完成!!!");
    EXPECT_EQ(ui.text("txtSource"), source);
    EXPECT_EQ(ui.text("txtTarget"), target);
    EXPECT_EQ(readFile(pathFromUtf8(target)), workedExampleGpx());
}

TEST(Win32Links, AClickOpensTheAddressAndAFailureIsShown) {
    Win32Harness ui;
    for (const char* name : {"labURL_0", "labURL_1", "labURL_2"}) {
        SendMessageW(ui.control(name), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageW(ui.control(name), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        ASSERT_FALSE(ui.opener.opened.empty()) << name;
        EXPECT_EQ(ui.opener.opened.back(), ui.text(name));
    }
    EXPECT_EQ(ui.opener.opened.size(), 3u);
    ui.opener.opens = false;
    SendMessageW(ui.control("labURL_2"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(ui.control("labURL_2"), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(ui.text("labStatus"), "無法開啟網址「www.gps.gov」");
    EXPECT_EQ(ui.window.statusToolTip(), "");
}

// A folder with the worked example in it under Chinese names, and the window's boxes typed in.
struct RunSetup {
    TemporaryFolder folder;
    std::string source = utf8Text(folder / "測試.csv");
    std::string target = utf8Text(folder / "輸出.gpx");

    RunSetup(Win32Harness& ui, const std::string& log) {
        writeFile(pathFromUtf8(source), log);
        ui.type("txtSource", source);
        ui.type("txtTarget", target);
    }
    std::string written() const { return readFile(pathFromUtf8(target)); }
};

struct Seen {
    std::string status;
    std::string points;
    bool convertEnabled;
};

TEST(Win32Run, WritesTheFileAsTheCommandLineDoesAndShowsTheTrackThePointsAndTheEnd) {
    Win32Harness ui;
    RunSetup run(ui, workedExampleLog());
    std::vector<Seen> seen;
    DuringRun watch(ui.window, [&] {
        seen.push_back({ui.text("labStatus"), ui.text("labPoint"), ui.enabled("cmdConvert")});
    });
    ui.click("cmdConvert");

    const ProgramResult convert = runProgram(
        {.program = kConvertProgram,
         .arguments = {"-q", "-j", "1", "-o", utf8Text(run.folder / "命令列.gpx"), run.source}});
    ASSERT_EQ(convert.exitStatus, 0) << convert.err;
    EXPECT_EQ(run.written(), readFile(run.folder / "命令列.gpx"));
    EXPECT_EQ(run.written(), workedExampleGpx());
    EXPECT_EQ(ui.text("labStatus"), "轉換完成!!!");
    EXPECT_TRUE(GetWindowLongPtrW(ui.control("labStatus"), GWL_STYLE) & SS_CENTER);
    EXPECT_EQ(ui.text("labPoint"), "");
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().status, "正在產生航段:ZUVLOG_2008012801");
    EXPECT_EQ(seen.front().points, "1 航點");
    for (const Seen& moment : seen) EXPECT_FALSE(moment.convertEnabled);
}

TEST(Win32Run, TheWindowAnswersAboutEvery30MsAndPathsTypedMeanwhileDoNotEnableConvert) {
    Win32Harness ui;
    RunSetup run(ui, shortTracks(40, 50));
    std::vector<Seen> seen;
    DuringRun watch(ui.window, [&] {
        seen.push_back({ui.text("labStatus"), ui.text("labPoint"), ui.enabled("cmdConvert")});
        ui.type("txtSource", "");
        ui.type("txtSource", "other.csv");
        Sleep(35);
    });
    ui.click("cmdConvert");
    EXPECT_EQ(ui.text("labStatus"), "轉換完成!!!");
    EXPECT_GE(seen.size(), 10u);
    for (const Seen& moment : seen) {
        EXPECT_FALSE(moment.convertEnabled);
        EXPECT_TRUE(moment.points.ends_with(" 航點")) << moment.points;
        EXPECT_TRUE(moment.status.starts_with("正在產生航段:ZUVLOG_2008")) << moment.status;
    }
    EXPECT_EQ(count(run.written(), "<trkpt "), 2000u);
    EXPECT_TRUE(ui.enabled("cmdConvert"));
}

// Left at the run's first point, or while its file is flushed to disk before it would
// replace the target. What is pressed is posted, as a person's input waits in the queue
// until the window handles its messages: in the flush, as soon as the flush returns.
TEST(Win32Run,
     ExitTheCloseBoxOrAltXDuringARunStopItKeepThePreviousTargetAndRemoveTheTemporaryFile) {
    for (const std::string how : {"Exit", "close box", "Alt+X"}) {
        for (const bool inTheFlush : {false, true}) {
            SCOPED_TRACE(how + (inTheFlush ? " in the flush to disk" : " at the first point"));
            Win32Harness ui;
            RunSetup run(ui, workedExampleLog());
            writeFile(pathFromUtf8(run.target), "previous contents");
            const auto leave = [&] {
                if (how == "Exit") {
                    PostMessageW(ui.control("cmdExit"), BM_CLICK, 0, 0);
                } else if (how == "close box") {
                    PostMessageW(ui.window.handle(), WM_CLOSE, 0, 0);
                } else {
                    HWND focus = GetFocus();
                    PostMessageW(focus != nullptr ? focus : ui.control("txtSource"), WM_SYSCHAR,
                                 'x', (1 << 29) | 1);
                }
            };
            std::optional<DuringRun> atFirstPoint;
            std::optional<InTheFlush> flush;
            if (inTheFlush) {
                flush.emplace(leave);
                ASSERT_TRUE(flush->installed()) << "FlushFileBuffers is not imported";
            } else {
                atFirstPoint.emplace(ui.window, leave);
            }
            ui.click("cmdConvert");
            if (inTheFlush) {
                EXPECT_TRUE(flush->reached()) << "the run's file was never flushed";
            } else {
                EXPECT_EQ(atFirstPoint->calls(), 1);
            }
            EXPECT_TRUE(ui.destroyed);
            EXPECT_FALSE(ui.window.isRunning());
            EXPECT_EQ(run.written(), "previous contents");
            EXPECT_EQ(filesUnder(run.folder.path()),
                      (std::vector<std::string>{"測試.csv", "輸出.gpx"}));
        }
    }
}

TEST(Win32Run, AFailureShowsTheReason) {
    TemporaryFolder folder;
    Win32Harness ui;
    const std::string source = utf8Text(folder / "缺少的.csv");
    ui.type("txtSource", source);
    ui.type("txtTarget", utf8Text(folder / "t.gpx"));
    ui.click("cmdConvert");
    EXPECT_EQ(ui.text("labStatus"), "找不到來源檔「" + source + "」");
    EXPECT_TRUE(ui.enabled("cmdConvert"));
    EXPECT_TRUE(filesUnder(folder.path()).empty());
}

TEST(Win32Run, ALongReasonIsShortenedToFitAndKeptWholeInTheToolTip) {
    TemporaryFolder folder;
    Win32Harness ui;
    const std::string source =
        utf8Text(folder / "a-very-long-folder-name-for-gps-logs" / "and-a-long-file-name.csv");
    ui.type("txtSource", source);
    ui.type("txtTarget", utf8Text(folder / "t.gpx"));
    ui.click("cmdConvert");
    const std::string reason = "找不到來源檔「" + source + "」";
    EXPECT_EQ(ui.text("labStatus"), reason);
    EXPECT_TRUE(GetWindowLongPtrW(ui.control("labStatus"), GWL_STYLE) & SS_PATHELLIPSIS);
    EXPECT_EQ(ui.window.statusToolTip(), reason);
}

}  // namespace
}  // namespace qxgpx::testing
