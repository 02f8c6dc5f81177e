#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/fake_services.h"
#include "win32/win32_window.h"

namespace qxgpx::testing {

// The Win32 window on fake services, shown, with its controls found by their names and
// driven through window messages.
struct Win32Harness {
    FakeChooser chooser;
    FakeQuestion question;
    FakeOpener opener;
    bool destroyed = false;
    Win32Window window{WindowServices{chooser, question, opener}, [this] { destroyed = true; }};

    // The window with its texts in `face`, the window's own where empty.
    explicit Win32Harness(std::wstring face = {});

    HWND control(std::string_view name) const { return window.control(name); }
    std::string text(std::string_view name) const;
    bool enabled(std::string_view name) const { return IsWindowEnabled(control(name)) != FALSE; }
    // Replaces a box's text as a person does: select all, then type.
    void type(std::string_view name, const std::string& text);
    // Sends one key, as the message loop would, to the control that has the focus.
    void key(UINT message, WPARAM key);
    // Presses a button: BM_CLICK, as a click of the mouse.
    void click(std::string_view name) { SendMessageW(control(name), BM_CLICK, 0, 0); }
    // Handles every pending message.
    void pump();
};

// Calls an action each time the window handles its pending events during a run, as a
// person's clicking gets through then; an action that handles events itself is not called
// again inside them.
class DuringRun {
  public:
    DuringRun(const Win32Window& window, std::function<void()> action);
    ~DuringRun();
    int calls() const { return calls_; }

  private:
    const Win32Window& window_;
    std::function<void()> action_;
    HWND helper_ = nullptr;
    int calls_ = 0;
    bool inside_ = false;

    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
};

// Returns the text of any window, in UTF-8.
std::string windowText(HWND window);

}  // namespace qxgpx::testing
