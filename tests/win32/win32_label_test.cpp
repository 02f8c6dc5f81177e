// Every label's text whole: in the window at the screen's density, measured in each label's
// own font, and in each face the window may be given for 新細明體 at 96, 120 and 144 DPI. A
// label grows only into the free space beside its place, on its alignment's side, and narrows
// its font only where that room is still too small.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/win32/win32_harness.h"
#include "win32/label_fit.h"
#include "win32/wide_text.h"
#include "window/label_room.h"
#include "window/window_layout.h"

namespace qxgpx::testing {
namespace {

int expectedDpi() {
    const char* dpi = std::getenv("QXGPX_WINE_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 96;
}

bool showsText(const ControlPlace& place) {
    return (place.kind == ControlKind::Label || place.kind == ControlKind::Link) &&
           !place.text.empty();
}

// The text as the label draws it: an access key's "&" is not drawn (the table has no "&&").
std::wstring drawnText(const ControlPlace& place) {
    std::wstring text = wideFromUtf8(place.text);
    if (place.kind == ControlKind::Label) std::erase(text, L'&');
    return text;
}

struct Measure {
    int width;
    int height;
};

Measure measure(HDC context, HFONT font, const std::wstring& text) {
    HGDIOBJ previous = SelectObject(context, font);
    SIZE extent{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    return {extent.cx, metrics.tmHeight};
}

// The width of the label's text in the table's font, not narrowed.
Measure inTableFont(HDC context, const ControlPlace& place, const std::wstring& face, int dpi) {
    HFONT font = createControlFont(face, place.font, dpi);
    const Measure measured = measure(context, font, drawnText(place));
    DeleteObject(font);
    return measured;
}

RECT placeInWindow(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Checks a label's box against its place: the place itself where the text fits it, else
// grown on the side its alignment gives, and narrowed only where the grown box is too small.
void expectGrownOnlyAsNeeded(const ControlPlace& place, const PixelBox& own, int left, int right,
                             int wanted, bool narrowed) {
    if (wanted <= own.width) {
        EXPECT_EQ(left, own.left);
        EXPECT_EQ(right, own.right());
        EXPECT_FALSE(narrowed);
        return;
    }
    EXPECT_LE(left, own.left);
    EXPECT_GE(right, own.right());
    // A centred label grows by whole pixels on both sides alike.
    const int over = place.alignment == TextAlignment::Centre ? 1 : 0;
    EXPECT_LE(right - left, wanted + over) << "grown further than its text needs";
    switch (place.alignment) {
        case TextAlignment::Left:
            EXPECT_EQ(left, own.left);
            break;
        case TextAlignment::Right:
            EXPECT_EQ(right, own.right());
            break;
        case TextAlignment::Centre:
            EXPECT_EQ(own.left - left, right - own.right());
            break;
    }
    EXPECT_EQ(narrowed, wanted > right - left);
}

// The window in its own face, and in AR PL UMing TW, what wine gives where 新細明體 is not
// stood in for, whose Latin letters are as wide as 細明體's: a label too narrow for its text
// there takes the room beside it, and a narrowed font where that room is too small.
TEST(Win32Layout, EveryLabelShowsItsWholeTextInItsOwnFont) {
    const int dpi = expectedDpi();
    for (const std::wstring& face : {mingFace(), std::wstring(L"AR PL UMing TW")}) {
        Win32Harness ui(face);
        ASSERT_EQ(ui.window.dpi(), dpi);
        const auto& places = windowControls();
        for (std::size_t row = 0; row < places.size(); ++row) {
            const ControlPlace& place = places[row];
            if (!showsText(place) && place.kind != ControlKind::Button) continue;
            SCOPED_TRACE(utf8FromWide(face) + " " + std::string(place.name) + " at " +
                         std::to_string(dpi) + " DPI");
            HWND control = ui.control(place.name);
            auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            LOGFONTW logical{};
            GetObjectW(font, sizeof logical, &logical);
            EXPECT_EQ(std::wstring(logical.lfFaceName), face);
            HDC context = GetDC(control);
            const Measure shown = measure(context, font, drawnText(place));
            const Measure wanted = inTableFont(context, place, face, dpi);
            ReleaseDC(control, context);
            RECT client{};
            GetClientRect(control, &client);
            if (place.kind == ControlKind::Button) {
                // Inside the button's frame, where it draws its text.
                const int edge = GetSystemMetricsForDpi(SM_CXEDGE, static_cast<UINT>(dpi));
                EXPECT_LE(shown.width, client.right - 2 * edge);
                continue;
            }
            EXPECT_LE(shown.width, client.right) << "the label cuts its text";
            EXPECT_LE(shown.height, client.bottom);
            const RECT at = placeInWindow(control);
            expectGrownOnlyAsNeeded(place, placeInPixels(row, dpi), at.left, at.right, wanted.width,
                                    logical.lfWidth != 0);
        }
    }
}

TEST(Win32Layout, NoLabelGrownOntoAnotherControl) {
    Win32Harness ui(L"AR PL UMing TW");
    const int dpi = expectedDpi();
    const auto& places = windowControls();
    for (std::size_t row = 0; row < places.size(); ++row) {
        if (!showsText(places[row])) continue;
        const RECT at = placeInWindow(ui.control(places[row].name));
        const PixelBox own = placeInPixels(row, dpi);
        for (std::size_t other = 0; other < places.size(); ++other) {
            if (other == row) continue;
            const PixelBox next = placeInPixels(other, dpi);
            const RECT there = placeInWindow(ui.control(places[other].name));
            // Across, in the rows of pixels the label's place takes.
            const bool meets = at.left < there.right && there.left < at.right &&
                               own.top < next.bottom() && next.top < own.bottom();
            const bool placesMeet = own.left < next.right() && next.left < own.right() &&
                                    own.top < next.bottom() && next.top < own.bottom();
            EXPECT_FALSE(meets && !placesMeet)
                << places[row].name << " meets " << places[other].name;
        }
        EXPECT_GE(at.left, 0);
        EXPECT_LE(at.right, pixels(kClientWidthTwips, dpi));
    }
}

// The faces the window may be given for 新細明體: a Traditional Chinese Windows' own Ming
// faces, the Ming faces of other systems that mingFace() falls back on, and whatever the font
// mapper gives for each where it is missing (under wine: the stand-ins of ming_font.reg, or
// AR PL UMing TW, whose Latin letters are as wide as 細明體's).
TEST(Win32Layout, EveryLabelFitsInEachFaceTheWindowMayBeGivenAtEachDensity) {
    HDC screen = GetDC(nullptr);
    const auto& places = windowControls();
    for (const wchar_t* face : {L"新細明體", L"PMingLiU", L"細明體", L"MingLiU", L"AR PL UMing TW",
                                L"AR PL New Sung", L"Noto Serif CJK TC"}) {
        for (int dpi : {96, 120, 144}) {
            for (std::size_t row = 0; row < places.size(); ++row) {
                const ControlPlace& place = places[row];
                if (!showsText(place)) continue;
                SCOPED_TRACE(utf8FromWide(face) + " " + std::string(place.name) + " at " +
                             std::to_string(dpi) + " DPI");
                const Measure wanted = inTableFont(screen, place, face, dpi);
                const int height = std::max(pixels(place.height, dpi), wanted.height);
                const LabelFit fit = fitLabel(screen, row, face, dpi, height);
                HFONT font = createControlFont(face, place.font, dpi, fit.narrowedWidth);
                const Measure shown = measure(screen, font, drawnText(place));
                DeleteObject(font);
                EXPECT_LE(shown.width, fit.box.width) << "the label cuts its text";
                const PixelBox own = placeInPixels(row, dpi);
                expectGrownOnlyAsNeeded(place, own, fit.box.left, fit.box.right(), wanted.width,
                                        fit.narrowedWidth != 0);
                if (fit.box.width != own.width || fit.narrowedWidth != 0) {
                    std::printf("%s at %d DPI, %s: text %d px in a place of %d: %d px wide%s\n",
                                utf8FromWide(face).c_str(), dpi, std::string(place.name).c_str(),
                                wanted.width, own.width, fit.box.width,
                                fit.narrowedWidth != 0
                                    ? (", narrowed to " + std::to_string(fit.narrowedWidth) +
                                       " px a character, " + std::to_string(shown.width) + " px")
                                          .c_str()
                                    : "");
                }
            }
        }
    }
    ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace qxgpx::testing
