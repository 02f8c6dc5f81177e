/*
 * Builds the main window from the control table, turns its messages into calls on the rules, and
 * carries the rules' answers back to the controls. Messages enter through procedure, which finds
 * the object in the window's user data and passes them to handle; WM_COMMAND goes on to command,
 * which picks the rule by table row. That row number ties the table, controls_, narrowedFonts_ and
 * the control ids together. A conversion runs inside a button press on this thread, so closing
 * during it is put off until it returns.
 */
#include "win32/win32_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <stdexcept>

#include "core/base/zone_label.h"
#include "win32/label_fit.h"
#include "win32/wide_text.h"

namespace qxgpx {
namespace {

// Without a sizing border the user cannot resize the window. Creation and the size computed in
// layout must use the same styles, or the client area comes out wrong.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
// The height of the zone list's drop-down part, below its closed box.
constexpr int kZoneListTwips = 3000;

std::size_t indexOf(std::string_view name) {
    const auto& controls = windowControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].name == name) return i;
    }
    throw std::invalid_argument("no control of that name");
}

int CALLBACK faceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    // Zero ends the enumeration at the first match; with no match this is not called and the
    // caller's false stands.
    return 0;
}

bool installed(const wchar_t* face) {
    LOGFONTW font{};
    font.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &font, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The face every control's font is set in, found once.
const std::wstring& windowFace() {
    static const std::wstring face = mingFace();
    return face;
}

int textHeight(HWND control, HFONT font) {
    HDC context = GetDC(control);
    HGDIOBJ previous = SelectObject(context, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return metrics.tmHeight;
}

// Replaces a box's text and puts the caret after it, where typing goes on.
void setBoxText(HWND box, const std::string& text) {
    // A single-line edit control reports this as EN_CHANGE, so once ready_ is set the matching
    // rule runs before the call returns.
    SetWindowTextW(box, wideFromUtf8(text).c_str());
    const LPARAM end = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), end);
}

// Makes a drop-down list's closed box `height` pixels tall, frame included, through the
// height of its selection field, which the control adds its frame to.
void fitClosedHeight(HWND list, int height) {
    LRESULT field = SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    // Measures and corrects: with 30 wanted, 24 found and a field of 18, missing is 6 and the
    // field becomes 24. The next round then normally finds nothing missing; four rounds bound the
    // loop if the control does not follow.
    for (int tries = 0; tries < 4; ++tries) {
        RECT frame{};
        GetWindowRect(list, &frame);
        const int missing = height - (frame.bottom - frame.top);
        if (missing == 0 || field + missing < 1) return;
        field += missing;
        SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
}

bool isPushButton(HWND control) {
    wchar_t kind[16] = {};
    GetClassNameW(control, kind, 16);
    if (lstrcmpiW(kind, L"Button") != 0) return false;
    // Check boxes share the Button class and differ only in these type bits; a push button may
    // carry the default type while it has the focus.
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON;
}

}  // namespace

std::wstring mingFace() {
    // 新細明體 and its English name, then the Ming fonts of other systems.
    for (const wchar_t* face : {L"新細明體", L"PMingLiU", L"細明體", L"MingLiU", L"AR PL UMing TW",
                                L"AR PL New Sung", L"Noto Serif CJK TC"}) {
        if (installed(face)) return face;
    }
    return {};
}

// rules_ gets this object before the window and controls exist, so it must not use the view while
// being constructed. Later steps depend on earlier ones: the DPI needs the window, the fonts need
// the DPI, layout needs fonts and controls, and the tip needs the status label.
Win32Window::Win32Window(WindowServices services, std::function<void()> destroyed,
                         std::wstring face)
    : rules_(*this, services),
      destroyed_(std::move(destroyed)),
      face_(face.empty() ? windowFace() : std::move(face)) {
    // A class name can be registered only once in a process, so later windows reuse the first
    // registration.
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, L"IDI_ICON1");
        windowClass.hIconSm = windowClass.hIcon;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass);
    }();
    (void)registered;
    // The size of 100 lasts only until layout, because the DPI is known once the window exists.
    // Passing this lets WM_NCCREATE fill in window_ before the call returns.
    CreateWindowExW(kWindowExStyle, kClassName, wideFromUtf8(windowCaption()).c_str(), kWindowStyle,
                    CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                    GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("the window could not be created");
    dpi_ = static_cast<int>(GetDpiForWindow(window_));
    createFonts();
    createControls();
    layout();
    createStatusTip();
    DragAcceptFiles(window_, TRUE);
    // Until here handle ignores notifications from the controls being built. What start changes in
    // the boxes does reach command.
    ready_ = true;
    rules_.start();
}

Win32Window::~Win32Window() {
    // Cleared first, so the WM_DESTROY sent by DestroyWindow does not call back to an owner that
    // is deleting this object.
    destroyed_ = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    deleteFonts();
}

// Gives null once WM_DESTROY has emptied the array; a name missing from the table throws.
HWND Win32Window::control(std::string_view name) const { return controls_[indexOf(name)]; }

void Win32Window::createStatusTip() {
    tip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    // The label's own handle serves as the id, and the tip subclasses the label to watch the
    // mouse, so no events need relaying. showStatus finds the tool again by the same hwnd and uId.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(named("labStatus"));
    tool.lpszText = statusTip_.data();
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, pixels(kClientWidthTwips, dpi_));
    SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
}

// Existing controls still refer to the deleted fonts afterwards, so layout must follow to hand
// them the new ones.
void Win32Window::createFonts() {
    deleteFonts();
    dialogFont_ = createControlFont(face_, ControlFont::Dialog, dpi_);
    statusFont_ = createControlFont(face_, ControlFont::Status, dpi_);
    linkFont_ = createControlFont(face_, ControlFont::Underlined, dpi_);
}

void Win32Window::deleteFonts() {
    for (HFONT* font : {&dialogFont_, &statusFont_, &linkFont_}) {
        if (*font != nullptr) DeleteObject(*font);
        *font = nullptr;
    }
    for (HFONT& font : narrowedFonts_) {
        if (font != nullptr) DeleteObject(font);
        font = nullptr;
    }
}

void Win32Window::createControls() {
    const auto& places = windowControls();
    // Created in the order the Tab key goes through them.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ControlPlace& place = places[i];
        const wchar_t* kind = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        const DWORD alignment = place.alignment == TextAlignment::Centre  ? SS_CENTER
                                : place.alignment == TextAlignment::Right ? SS_RIGHT
                                                                          : SS_LEFT;
        switch (place.kind) {
            case ControlKind::Label:
                style |= alignment | SS_CENTERIMAGE;
                // Only the labels of the path boxes have an access key; every other text,
                // a path among them, shows its "&".
                if (place.text.find('&') == std::string_view::npos) style |= SS_NOPREFIX;
                // The status is shortened in the middle when too long; its tool tip, which
                // needs the mouse (SS_NOTIFY), then shows it whole.
                if (place.name == "labStatus") style |= SS_PATHELLIPSIS | SS_NOTIFY;
                break;
            case ControlKind::Link:
                // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse
                // through to its parent, so neither clicks nor the hand cursor would work.
                style |= alignment | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY;
                break;
            case ControlKind::TextBox:
                kind = L"EDIT";
                style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::Button:
                kind = L"BUTTON";
                style |= WS_TABSTOP | BS_PUSHBUTTON;
                break;
            case ControlKind::CheckBox:
                kind = L"BUTTON";
                style |= WS_TABSTOP | BS_AUTOCHECKBOX;
                break;
            case ControlKind::ZoneList:
                kind = L"COMBOBOX";
                style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
                break;
        }
        const std::wstring caption =
            place.kind == ControlKind::ZoneList ? std::wstring() : wideFromUtf8(place.text);
        // For a child window the menu argument is its id: row 3 gets 103, from which command works
        // out row 3 again.
        HWND created = CreateWindowExW(
            exStyle, kind, caption.c_str(), style, 0, 0, 0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i))),
            GetModuleHandleW(nullptr), nullptr);
        controls_[i] = created;
        if (place.kind == ControlKind::CheckBox) {
            SendMessageW(created, BM_SETCHECK,
                         rules_.settingTexts().filterEnabled ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (place.kind == ControlKind::ZoneList) {
            for (const std::string& label : zoneLabels()) {
                SendMessageW(created, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(wideFromUtf8(label).c_str()));
            }
            const std::wstring selected = wideFromUtf8(place.text);
            // Searches from the top for the first entry that begins with this text, ignoring case;
            // if there is none, nothing is selected.
            SendMessageW(created, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(selected.c_str()));
        }
    }
}

// Places are worked out afresh from the table's twips and dpi_, so repeated DPI changes do not
// pile up rounding errors.
void Win32Window::layout() {
    const auto& places = windowControls();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ControlPlace& place = places[i];
        HWND control = controls_[i];
        HFONT font = place.font == ControlFont::Status       ? statusFont_
                     : place.font == ControlFont::Underlined ? linkFont_
                                                             : dialogFont_;
        int left = pixels(place.left, dpi_);
        const int top = pixels(place.top, dpi_);
        int width = pixels(place.width, dpi_);
        int height = pixels(place.height, dpi_);
        if (place.kind == ControlKind::Label || place.kind == ControlKind::Link) {
            // A font taller than its label would lose the tops and tails of its letters.
            height = std::max(height, textHeight(control, font));
            // A text wider than its place takes the room beside it, else a narrower font.
            if (!place.text.empty()) {
                HDC context = GetDC(control);
                const LabelFit fit = fitLabel(context, i, face_, dpi_, height);
                ReleaseDC(control, context);
                left = fit.box.left;
                width = fit.box.width;
                if (fit.narrowedWidth != 0) {
                    // Both callers of layout run createFonts first, which empties these slots; the
                    // check keeps a layout run on its own from leaking a font.
                    if (narrowedFonts_[i] != nullptr) DeleteObject(narrowedFonts_[i]);
                    narrowedFonts_[i] =
                        createControlFont(face_, place.font, dpi_, fit.narrowedWidth);
                    font = narrowedFonts_[i];
                }
            }
        } else if (place.kind == ControlKind::ZoneList) {
            // The height given to the control is that of the opened list; the closed box is
            // as tall as its selection field and frame, fitted below.
            height += pixels(kZoneListTwips, dpi_);
        }
        // The font comes before the closed height is fitted, because a combo box resets its field
        // height when given a font. Redrawing is left to the InvalidateRect at the end.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Keeping the z-order keeps the Tab order.
        SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (place.kind == ControlKind::ZoneList)
            fitClosedHeight(control, pixels(place.height, dpi_));
    }
    // Starts as the wanted client area and grows outward by border and caption, so left and top
    // turn negative: a 3 pixel border makes 0 to 400 into -3 to 403, a width of 406.
    RECT frame{0, 0, pixels(kClientWidthTwips, dpi_), pixels(kClientHeightTwips, dpi_)};
    AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, static_cast<UINT>(dpi_));
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The creation parameter is the pointer given to CreateWindowExW; messages that arrive before
    // this one find no object and get the default handling.
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

bool Win32Window::isLink(HWND control) const {
    for (const char* link : {"labURL_0", "labURL_1", "labURL_2"}) {
        if (control == named(link)) return true;
    }
    return false;
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (ready_) command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CTLCOLORSTATIC: {
            const auto from = reinterpret_cast<HWND>(lParam);
            // The default handling sets the context's colours and returns the background brush, so
            // the link's blue has to be set after it.
            const LRESULT background = DefWindowProcW(window_, message, wParam, lParam);
            if (isLink(from)) SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 255));
            return background;
        }
        case WM_SETCURSOR:
            // The control passes this message to its parent first, with the window under the mouse
            // in wParam; returning TRUE stops the control from setting its own cursor.
            if (!isLink(reinterpret_cast<HWND>(wParam))) break;
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_ACTIVATE:
            // Gives the focus back to the control that had it, the source box at first.
            if (LOWORD(wParam) == WA_INACTIVE) {
                lastFocus_ = GetFocus();
            } else {
                SetFocus(lastFocus_ != nullptr && IsChild(window_, lastFocus_)
                             ? lastFocus_
                             : named("txtSource"));
            }
            // The default handling would move the focus to the window itself.
            return 0;
        case WM_NEXTDLGCTL:
            // What a dialog does for an access key of a label: the focus goes to the control
            // after it.
            if (LOWORD(lParam) != 0) {
                SetFocus(reinterpret_cast<HWND>(wParam));
            } else {
                // Here wParam is a direction, not a handle: nonzero goes back, zero goes on to the
                // next Tab stop.
                SetFocus(GetNextDlgTabItem(window_, GetFocus(), wParam != 0));
            }
            return 0;
        case WM_DROPFILES:
            dropped(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_DPICHANGED: {
            // The order matters: the fonts are made for dpi_, and layout then measures with those
            // fonts. Only the position of the suggested rectangle is used, as layout computes the
            // size.
            dpi_ = HIWORD(wParam);
            createFonts();
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            layout();
            return 0;
        }
        case WM_CLOSE:
            // The default handling would destroy the window at once, even in the middle of a run.
            close();
            return 0;
        case WM_DESTROY:
            // close has already made this call on its way here, but the destructor destroys the
            // window without it; closing therefore has to bear being called twice.
            rules_.closing();
            window_ = nullptr;
            controls_.fill(nullptr);
            // Runs last, so that the callback sees handle() return nullptr.
            if (destroyed_) destroyed_();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Win32Window::command(int id, int code, HWND from) {
    // Id 103 gives row 3. Ids that are no control's drop out, such as the IDCANCEL (2) that
    // IsDialogMessageW makes of Escape, which gives -98.
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(kControlCount)) return;
    const ControlPlace& place = windowControls()[static_cast<std::size_t>(index)];
    const std::string_view name = place.name;
    switch (place.kind) {
        case ControlKind::TextBox:
            if (code != EN_CHANGE) return;
            if (name == "txtSource" || name == "txtTarget") {
                rules_.pathChanged();
            } else if (name == "txtStep") {
                rules_.stepChanged(text(from));
            } else if (name == "txtMin") {
                rules_.minChanged(text(from));
            } else if (name == "txtMax") {
                rules_.maxChanged(text(from));
            }
            return;
        case ControlKind::Button:
            if (code != BN_CLICKED) return;
            if (name == "cmdBrowse_0") {
                rules_.browse(0);
            } else if (name == "cmdBrowse_1") {
                rules_.browse(1);
            } else if (name == "cmdExit") {
                close();
            } else if (name == "cmdConvert") {
                // Returns only when the run is over. Meanwhile handlePendingEvents may re-enter
                // command, for instance for Exit, where close only sets closeAfterRun_ and hides
                // the window; the destruction is made up for here.
                rules_.convert();
                // Exit was pressed during the run, which has ended now.
                if (closeAfterRun_ && window_ != nullptr) DestroyWindow(window_);
            }
            return;
        case ControlKind::CheckBox:
            if (code == BN_CLICKED) {
                // An automatic check box has already switched before it notifies, so this reads
                // the new state.
                rules_.filterChanged(SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED);
            }
            return;
        case ControlKind::ZoneList:
            if (code == CBN_SELCHANGE) rules_.zoneChanged(text(from));
            return;
        case ControlKind::Link:
            // The last character of the name is the link's number: labURL_2 opens link 2.
            if (code == STN_CLICKED) rules_.openLink(name.back() - '0');
            return;
        case ControlKind::Label:
            return;
    }
}

void Win32Window::dropped(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // With no buffer the call returns the length without its terminator: a path of 10
        // characters gets 11, and resize then cuts it to the 10 copied.
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(utf8FromWide(path));
    }
    POINT at{};
    // The point is in client coordinates and must be read before DragFinish frees the drop.
    DragQueryPoint(drop, &at);
    DragFinish(drop);
    // A drop beside the controls gives the window itself, which counts as not on the target box.
    const HWND on = ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE);
    rules_.filesDropped(paths, on == named("txtTarget"));
}

void Win32Window::openFiles(const std::vector<std::string>& paths) { rules_.openFiles(paths); }

void Win32Window::close() {
    rules_.closing();
    if (rules_.isRunning()) {
        // The run ends at its next row; the window goes once its press of Convert returns.
        closeAfterRun_ = true;
        // The run is still on the call stack and may go on writing to the controls, so the window
        // is hidden rather than destroyed.
        ShowWindow(window_, SW_HIDE);
    } else {
        DestroyWindow(window_);
    }
}

// Enter is caught before IsDialogMessageW, which would take the key for itself. Disabled buttons
// and presses with Ctrl or Shift are left out; GetKeyState is negative while a key is down.
void Win32Window::dispatch(MSG& message) {
    if (window_ != nullptr && message.message == WM_KEYDOWN && (message.wParam == VK_RETURN) &&
        IsChild(window_, message.hwnd) && isPushButton(message.hwnd) &&
        IsWindowEnabled(message.hwnd) && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_SHIFT) >= 0) {
        SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return;
    }
    // A true result means the message has been processed already and must not be dispatched again.
    if (window_ != nullptr && IsDialogMessageW(window_, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// WM_DESTROY does not post WM_QUIT in this class, so the destroyed callback or other code has to
// end the loop. A GetMessageW error, -1, ends it as well.
int Win32Window::runMessageLoop() {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatch(message);
    return static_cast<int>(message.wParam);
}

std::string Win32Window::text(HWND control) const {
    // The reported length can exceed the real one, so the count actually copied decides the final
    // size.
    const int length = GetWindowTextLengthW(control);
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(control, wide.data(), length + 1)));
    return utf8FromWide(wide);
}

std::string Win32Window::sourceText() const { return text(named("txtSource")); }
std::string Win32Window::targetText() const { return text(named("txtTarget")); }

void Win32Window::setSourceText(const std::string& text) { setBoxText(named("txtSource"), text); }
void Win32Window::setTargetText(const std::string& text) { setBoxText(named("txtTarget"), text); }
void Win32Window::setStepText(const std::string& text) { setBoxText(named("txtStep"), text); }

void Win32Window::setConvertEnabled(bool enabled) {
    EnableWindow(named("cmdConvert"), enabled ? TRUE : FALSE);
}

void Win32Window::showStatus(const std::string& text, bool centred) {
    HWND status = named("labStatus");
    // The mask covers only the alignment type; the centring, ellipsis and notify bits lie outside
    // it and survive.
    LONG_PTR style = GetWindowLongPtrW(status, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
    style |= centred ? SS_CENTER : SS_LEFT;
    SetWindowLongPtrW(status, GWL_STYLE, style);
    std::wstring wide = wideFromUtf8(text);
    SetWindowTextW(status, wide.c_str());
    InvalidateRect(status, nullptr, TRUE);

    HDC context = GetDC(status);
    // A context from GetDC starts with the system font, so the status font has to be selected for
    // the width to be right.
    HGDIOBJ previous = SelectObject(context, statusFont_);
    SIZE extent{};
    GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(context, previous);
    ReleaseDC(status, context);
    RECT box{};
    GetClientRect(status, &box);
    // The client area starts at 0, so right is its width: in a box of 400 pixels, a text of 420
    // gets a tip and one of 380 leaves it empty.
    statusTip_ = extent.cx > box.right ? wide : std::wstring();
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(status);
    tool.lpszText = statusTip_.data();
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(tip_, TTM_ACTIVATE, statusTip_.empty() ? FALSE : TRUE, 0);
}

std::string Win32Window::statusToolTip() const { return utf8FromWide(statusTip_); }

void Win32Window::showPoints(const std::string& text) {
    SetWindowTextW(named("labPoint"), wideFromUtf8(text).c_str());
}

// Lets the window answer during a run. Dispatching can start its other handlers, so the rules must
// expect to be called in the middle of their own run.
void Win32Window::handlePendingEvents() {
    // For one interval at most, so that messages that keep coming (a timer's) cannot hold
    // the run: what is left waits for the next time. The first is handled whatever the
    // clock says, which a busy machine may have moved past the interval before it is read;
    // posted messages and input come before paints and timers.
    const ULONGLONG until = GetTickCount64() + 30;
    MSG message{};
    // Once Exit has stopped the run there is nothing more to answer.
    while (!closeAfterRun_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that waits for it.
            PostQuitMessage(static_cast<int>(message.wParam));
            // Going on would fetch the same WM_QUIT again and again.
            return;
        }
        dispatch(message);
        // Checked after handling: with messages of 10 ms each, the third reaches the 30 ms and
        // ends the round, while a single long one may overrun it.
        if (GetTickCount64() >= until) return;
    }
}

}  // namespace qxgpx
