// The table every window is built from: its controls in their Tab order, their places, and
// twips turned into pixels.

#include "window/window_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/terms/version.h"

namespace qxgpx::testing {
namespace {

TEST(WindowLayout, HoldsTheTwentyEightControlsInTheirTabOrder) {
    std::vector<std::string> focusable;
    std::set<std::string_view> names;
    for (const ControlPlace& place : windowControls()) {
        EXPECT_TRUE(names.insert(place.name).second) << place.name;
        const bool takesFocus =
            place.kind == ControlKind::TextBox || place.kind == ControlKind::Button ||
            place.kind == ControlKind::CheckBox || place.kind == ControlKind::ZoneList;
        if (takesFocus) focusable.emplace_back(place.name);
        // Every control lies inside the window.
        EXPECT_LE(place.left + place.width, kClientWidthTwips) << place.name;
        EXPECT_LE(place.top + place.height, kClientHeightTwips) << place.name;
    }
    EXPECT_EQ(names.size(), 28u);
    EXPECT_EQ(focusable, (std::vector<std::string>{"txtSource", "cmdBrowse_0", "txtTarget",
                                                   "cmdBrowse_1", "txtStep", "cmbZone", "chkPass",
                                                   "txtMin", "txtMax", "cmdExit", "cmdConvert"}));
}

TEST(WindowLayout, KeepsThePlacesTextsAndFontsOfTheWindow) {
    const ControlPlace& convert = control("cmdConvert");
    EXPECT_EQ(convert.kind, ControlKind::Button);
    EXPECT_EQ(convert.left, 6000);
    EXPECT_EQ(convert.top, 2640);
    EXPECT_EQ(convert.width, 1635);
    EXPECT_EQ(convert.height, 435);
    EXPECT_EQ(convert.text, "開始轉換(&C)");
    EXPECT_EQ(control("Label1_5").alignment, TextAlignment::Centre);
    EXPECT_EQ(control("Label1_5").text, "km/h   或   大於");
    EXPECT_EQ(control("labPoint").alignment, TextAlignment::Right);
    EXPECT_EQ(control("labStatus").font, ControlFont::Status);
    EXPECT_EQ(control("txtStep").text, "60");
    EXPECT_EQ(control("cmbZone").text, "+08:00");
    for (const char* link : {"labURL_0", "labURL_1", "labURL_2"}) {
        EXPECT_EQ(control(link).kind, ControlKind::Link);
        EXPECT_EQ(control(link).font, ControlFont::Underlined);
    }
    EXPECT_THROW(control("cmdNothing"), std::invalid_argument);
}

TEST(WindowLayout, TwipsBecomePixelsRoundedToTheNearestAtEveryDensity) {
    struct Case {
        int twips, dpi, pixels;
    };
    for (const Case& c : std::vector<Case>{{15, 96, 1},
                                           {7770, 96, 518},
                                           {3465, 96, 231},
                                           {7, 96, 0},
                                           {8, 96, 1},
                                           {375, 120, 31},
                                           {7770, 144, 777},
                                           {195, 144, 20},
                                           {1635, 192, 218}}) {
        EXPECT_EQ(pixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
    }
}

TEST(WindowLayout, CaptionCarriesTheProjectVersion) {
    EXPECT_EQ(windowCaption(), "GPS資料轉檔 for QX-318K  Version " + std::string(kVersion));
}

}  // namespace
}  // namespace qxgpx::testing
