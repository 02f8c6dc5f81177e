// The room a label's text may take beside its place: exactly its place where the text fits,
// grown on its alignment's side into free space only, never onto another control or past the
// window's edge.

#include "window/label_room.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "window/window_layout.h"

namespace qxgpx::testing {
namespace {

std::size_t rowOf(std::string_view name) {
    const auto& controls = windowControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].name == name) return i;
    }
    throw std::invalid_argument(std::string(name));
}

TEST(LabelRoom, GrowsOnlyWhereTheTextNeedsItOnItsAlignmentsSideIntoFreeSpace) {
    struct Case {
        std::string name;
        int textWidth, height, dpi;
        int left, width;
    };
    for (const Case& c : std::vector<Case>{
             // Centred between txtMin (to 231) and txtMax (from 320): two pixels each side
             // at most, a pixel kept clear of each box.
             {"Label1_5", 83, 13, 96, 234, 83},
             {"Label1_5", 80, 13, 96, 234, 83},
             {"Label1_5", 85, 13, 96, 233, 85},
             {"Label1_5", 96, 13, 96, 232, 87},
             {"Label1_5", 144, 20, 144, 348, 131},
             // Left-aligned, nothing to its right in its line: as far as the text needs, and
             // no further than the window's edge.
             {"labURL_0", 190, 13, 96, 96, 190},
             {"labURL_0", 600, 13, 96, 96, 422},
             {"labURL_0", 290, 20, 144, 144, 290},
             // Taller than its place, it reaches the line of 結束(&X) (from 316), which stops it.
             {"labURL_0", 600, 17, 96, 96, 219},
             {"labURL_1", 300, 13, 96, 96, 219},
             // Right-aligned: its right edge stays, it grows to the left.
             {"labLink_1", 54, 13, 96, 35, 54},
             {"labLink_1", 200, 13, 96, 0, 89},
             {"Label1_3", 120, 13, 96, 269, 120},
             // Right of the check box (to 107 at 96): a pixel kept clear of it.
             {"Label1_4", 200, 13, 96, 108, 87},
         }) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.textWidth) + " px at " +
                     std::to_string(c.dpi));
        const std::size_t row = rowOf(c.name);
        const PixelBox room = textRoom(row, c.textWidth, c.height, c.dpi);
        const PixelBox place = placeInPixels(row, c.dpi);
        EXPECT_EQ(room.left, c.left);
        EXPECT_EQ(room.width, c.width);
        EXPECT_EQ(room.top, place.top);
        EXPECT_EQ(room.height, c.height);
    }
}

TEST(LabelRoom, NeverReachesAnotherControlNorLeavesTheWindowAtAnyDensity) {
    for (int dpi : {96, 120, 144, 192}) {
        for (std::size_t row = 0; row < kControlCount; ++row) {
            const ControlPlace& place = windowControls()[row];
            if (place.kind != ControlKind::Label && place.kind != ControlKind::Link) continue;
            SCOPED_TRACE(std::string(place.name) + " at " + std::to_string(dpi));
            const PixelBox own = placeInPixels(row, dpi);
            const PixelBox room = textRoom(row, 10000, own.height, dpi);
            EXPECT_LE(room.left, own.left);
            EXPECT_GE(room.right(), own.right());
            EXPECT_GE(room.left, 0);
            EXPECT_LE(room.right(), pixels(kClientWidthTwips, dpi));
            for (std::size_t other = 0; other < kControlCount; ++other) {
                const PixelBox next = placeInPixels(other, dpi);
                if (other == row || next.top >= room.bottom() || room.top >= next.bottom())
                    continue;
                // Beside it in its line and not already overlapping its place in the table.
                if (next.right() <= own.left || next.left >= own.right()) {
                    EXPECT_TRUE(room.right() < next.left || next.right() < room.left)
                        << windowControls()[other].name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qxgpx::testing
