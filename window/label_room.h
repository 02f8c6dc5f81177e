#pragma once

#include <cstddef>

// Where a label's text does not fit its place in the table with the fonts a system has, the
// room the label may take beside it, so that no letter is cut and no other control moves.
namespace qxgpx {

// A box in pixels of the client area.
struct PixelBox {
    int left;
    int top;
    int width;
    int height;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// Returns the place of table row `index` in pixels at `dpi`.
PixelBox placeInPixels(std::size_t index, int dpi);

// Returns the box of table row `index` for a text `textWidth` pixels wide in a label `height`
// pixels tall: its place where the text fits; else its place grown, on the side its alignment
// leaves the text to run to (both sides alike for a centred label, so that the text stays
// centred), as far as the text needs and at most up to a pixel before the next control in its
// line or to the window's edge. The text may still be wider than the box returned.
PixelBox textRoom(std::size_t index, int textWidth, int height, int dpi);

}  // namespace qxgpx
