#include "window/label_room.h"

#include <algorithm>

#include "window/window_layout.h"

namespace qxgpx {
namespace {

// Kept clear between a grown label and the next control, so that they never touch.
constexpr int kGapPixels = 1;

}  // namespace

PixelBox placeInPixels(std::size_t index, int dpi) {
    const ControlPlace& place = windowControls().at(index);
    return {pixels(place.left, dpi), pixels(place.top, dpi), pixels(place.width, dpi),
            pixels(place.height, dpi)};
}

PixelBox textRoom(std::size_t index, int textWidth, int height, int dpi) {
    PixelBox box = placeInPixels(index, dpi);
    box.height = height;
    if (textWidth <= box.width) return box;

    // The free space in the label's line: up to the nearest control on each side whose
    // place shares a row of pixels with the label, else the window's edges.
    int leftmost = 0;
    int rightmost = pixels(kClientWidthTwips, dpi);
    for (std::size_t other = 0; other < kControlCount; ++other) {
        if (other == index) continue;
        const PixelBox next = placeInPixels(other, dpi);
        if (next.top >= box.bottom() || box.top >= next.bottom()) continue;
        if (next.left >= box.right()) rightmost = std::min(rightmost, next.left - kGapPixels);
        if (next.right() <= box.left) leftmost = std::max(leftmost, next.right() + kGapPixels);
    }
    const int missing = textWidth - box.width;
    const int roomLeft = std::max(0, box.left - leftmost);
    const int roomRight = std::max(0, rightmost - box.right());
    switch (windowControls()[index].alignment) {
        case TextAlignment::Left:
            box.width += std::min(missing, roomRight);
            break;
        case TextAlignment::Right: {
            const int grown = std::min(missing, roomLeft);
            box.left -= grown;
            box.width += grown;
            break;
        }
        case TextAlignment::Centre: {
            const int grown = std::min({(missing + 1) / 2, roomLeft, roomRight});
            box.left -= grown;
            box.width += 2 * grown;
            break;
        }
    }
    return box;
}

}  // namespace qxgpx
