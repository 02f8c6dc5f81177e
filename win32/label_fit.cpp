/*
 * Turns a control's table text into a box and a font width that suit it. fitLabel measures the
 * shown text at the face's natural width, has textRoom settle the box, and only when that box is
 * too narrow tries narrower fonts. Its result holds a width rather than a font, and whoever calls
 * createControlFont owns the handle returned.
 */
#include "win32/label_fit.h"

#include <algorithm>
#include <cmath>

#include "win32/wide_text.h"

namespace qxgpx {

HFONT createControlFont(const std::wstring& face, ControlFont kind, int dpi, int narrowedWidth) {
    const double points = kind == ControlFont::Status ? kStatusPoints : kDialogPoints;
    LOGFONTW font{};
    // Negative asks for character height without internal leading: 9 points at 96 dpi give -12.
    font.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
    font.lfWidth = narrowedWidth;
    font.lfWeight = FW_NORMAL;
    font.lfUnderline = kind == ControlFont::Underlined ? TRUE : FALSE;
    font.lfCharSet = CHINESEBIG5_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // The zeroed structure keeps its last character as the terminator when a long name is cut.
    wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

std::wstring shownText(const ControlPlace& place) {
    const std::wstring text = wideFromUtf8(place.text);
    if (place.kind != ControlKind::Label || text.find(L'&') == std::wstring::npos) return text;
    std::wstring shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps onto the character after the mark, so "A&&B" gives "A&B"; a final "&" stays.
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

int textWidth(HDC context, HFONT font, const std::wstring& text) {
    HGDIOBJ previous = SelectObject(context, font);
    SIZE extent{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    // Callers delete the font next, which must not happen while the context still holds it.
    SelectObject(context, previous);
    return extent.cx;
}

LabelFit fitLabel(HDC context, std::size_t index, const std::wstring& face, int dpi, int height) {
    const ControlPlace& place = windowControls().at(index);
    const std::wstring text = shownText(place);
    HFONT font = createControlFont(face, place.font, dpi);
    const int needed = textWidth(context, font, text);
    HGDIOBJ previous = SelectObject(context, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    DeleteObject(font);

    LabelFit fit{textRoom(index, needed, height, dpi)};
    if (needed <= fit.box.width) return fit;
    // The widest narrowing that fits, found by halving: a face's own average width need not be
    // the one its narrowings are reckoned from, so the search reaches up to twice it.
    auto fits = [&](int width) {
        HFONT narrowed = createControlFont(face, place.font, dpi, width);
        const bool whole = textWidth(context, narrowed, text) <= fit.box.width;
        DeleteObject(narrowed);
        return whole;
    };
    int low = 1;
    int high = std::max(2, 2 * static_cast<int>(metrics.tmAveCharWidth));
    while (low < high) {
        // Rounded up, or low 1 and high 2 would try 1 forever.
        const int middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // 1 is the floor, reached untested when no greater width fits.
    fit.narrowedWidth = low;
    return fit;
}

}  // namespace qxgpx
