#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "window/label_room.h"
#include "window/window_layout.h"

// Each label's text whole, whatever the face the system gives for 新細明體 and whatever the
// screen's density: measured in the label's own font, the label grown into the free space
// beside its place, and its font narrowed only where even that room is too small.
namespace qxgpx {

// Creates a control's font in `face` at `dpi`; `narrowedWidth`, when not 0, is the average
// width of its characters in pixels, narrower than the face's own.
HFONT createControlFont(const std::wstring& face, ControlFont font, int dpi, int narrowedWidth = 0);

// Returns the text a label shows: the table's, where a label with an access key leaves out
// the "&" that marks it (and shows "&&" as one "&").
std::wstring shownText(const ControlPlace& place);

// Returns the width in pixels of `text` set in `font`.
int textWidth(HDC context, HFONT font, const std::wstring& text);

struct LabelFit {
    // The label's place, or its place grown where its text needs it.
    PixelBox box;
    // The average character width its font is narrowed to, or 0 for the font as it is.
    int narrowedWidth = 0;
};

// Fits the label of table row `index`, `height` pixels tall, in `face` at `dpi`.
LabelFit fitLabel(HDC context, std::size_t index, const std::wstring& face, int dpi, int height);

}  // namespace qxgpx
