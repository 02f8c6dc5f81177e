#pragma once

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "window/window_layout.h"
#include "window/window_rules.h"
#include "window/window_services.h"
#include "window/window_view.h"

namespace qxgpx {

// The program's one window, frmMain, in Win32: the standard STATIC, EDIT, BUTTON and COMBOBOX
// controls placed from the window's table at the window's DPI, and their notifications
// handed to the window's rules, which decide everything else and run the conversion on this
// thread.
class Win32Window final : private WindowView {
  public:
    static constexpr const wchar_t* kClassName = L"qxgpxMainWindow";
    // The control of table row i has the id kFirstControlId + i.
    static constexpr int kFirstControlId = 100;

    // `destroyed` is called when the window is gone, by Exit, by its close box, or at the end
    // of a run that Exit stopped. `face` is the face its texts are set in, mingFace()'s where
    // empty: another is for the tests, which try the faces other systems give.
    explicit Win32Window(WindowServices services, std::function<void()> destroyed = {},
                         std::wstring face = {});
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Returns the window, or nullptr once it is gone.
    HWND handle() const { return window_; }
    // Returns the control of that name in the table.
    HWND control(std::string_view name) const;
    int dpi() const { return dpi_; }
    bool isRunning() const { return rules_.isRunning(); }
    // Returns the whole status where labStatus shows it shortened, else an empty text.
    std::string statusToolTip() const;
    const WindowRules& rules() const { return rules_; }

    // Takes the files the program was started with, in UTF-8: the first is the source and the
    // target is proposed beside it (WindowRules::openFiles).
    void openFiles(const std::vector<std::string>& paths);

    // Handles one message of the thread's queue: the window's keys first (Enter on a button,
    // Tab, access keys), then the usual translation and dispatch.
    void dispatch(MSG& message);
    // Handles messages until WM_QUIT; returns its exit code.
    int runMessageLoop();

  private:
    WindowRules rules_;
    std::function<void()> destroyed_;
    std::wstring face_;
    HWND window_ = nullptr;
    std::array<HWND, kControlCount> controls_{};
    int dpi_ = 96;
    HFONT dialogFont_ = nullptr;
    HFONT statusFont_ = nullptr;
    HFONT linkFont_ = nullptr;
    // The narrowed font of a label whose text fits no room beside its place, by table row.
    std::array<HFONT, kControlCount> narrowedFonts_{};
    HWND lastFocus_ = nullptr;
    HWND tip_ = nullptr;
    std::wstring statusTip_;
    bool ready_ = false;
    bool closeAfterRun_ = false;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void createStatusTip();
    void createFonts();
    void deleteFonts();
    // Places every control and sizes the window for the current DPI.
    void layout();
    void command(int id, int code, HWND from);
    void dropped(HDROP drop);
    void close();
    std::string text(HWND control) const;
    HWND named(std::string_view name) const { return control(name); }
    // Tells whether the control is one of the three links.
    bool isLink(HWND control) const;

    std::string sourceText() const override;
    std::string targetText() const override;
    void setSourceText(const std::string& text) override;
    void setTargetText(const std::string& text) override;
    void setStepText(const std::string& text) override;
    void setConvertEnabled(bool enabled) override;
    void showStatus(const std::string& text, bool centred) override;
    void showPoints(const std::string& text) override;
    void handlePendingEvents() override;
};

// Returns the face the window's texts are set in: 新細明體 where it is installed, else the
// first installed of its kin, else nothing, which leaves the choice to the system's font
// mapper among fonts of Traditional Chinese.
std::wstring mingFace();

}  // namespace qxgpx
