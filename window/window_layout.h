#pragma once

#include <array>
#include <string>
#include <string_view>

// The window's controls, their places and their texts at start: one table that every
// window is built from, so that each places every control at the same pixel.
namespace qxgpx {

enum class ControlKind { Label, Link, TextBox, Button, CheckBox, ZoneList };
enum class TextAlignment { Left, Centre, Right };
// The dialog font is 新細明體 9 point; the status fields use 11.25 point; links are the
// dialog font underlined, in blue.
enum class ControlFont { Dialog, Status, Underlined };

struct ControlPlace {
    std::string_view name;
    ControlKind kind;
    // In twips, 1/1440 inch.
    int left;
    int top;
    int width;
    int height;
    std::string_view text;
    TextAlignment alignment;
    ControlFont font;
};

inline constexpr std::string_view kMingFace = "新細明體";
inline constexpr double kDialogPoints = 9;
inline constexpr double kStatusPoints = 11.25;
inline constexpr int kClientWidthTwips = 7770;
inline constexpr int kClientHeightTwips = 3465;
inline constexpr std::size_t kControlCount = 28;

// Returns the controls in the order the Tab key goes through them.
const std::array<ControlPlace, kControlCount>& windowControls();

// Returns the control of that name; the name must be in the table.
const ControlPlace& control(std::string_view name);

// Returns the pixels of a length in twips on a screen of `dpi` dots per inch, rounded to the
// nearest: 15 twips are one pixel at 96.
constexpr int pixels(int twips, int dpi) { return (twips * dpi + 720) / 1440; }

// Returns "GPS資料轉檔 for QX-318K  Version 0.6.9" for the project's version.
std::string windowCaption();

}  // namespace qxgpx
