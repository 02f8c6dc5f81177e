#include "tests/win32/win32_harness.h"

#include <utility>

#include "win32/wide_text.h"

namespace qxgpx::testing {

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return utf8FromWide(text);
}

Win32Harness::Win32Harness(std::wstring face)
    : window{WindowServices{chooser, question, opener}, [this] { destroyed = true; },
             std::move(face)} {
    ShowWindow(window.handle(), SW_SHOW);
    SetForegroundWindow(window.handle());
    pump();
}

std::string Win32Harness::text(std::string_view name) const { return windowText(control(name)); }

void Win32Harness::type(std::string_view name, const std::string& text) {
    HWND box = control(name);
    SendMessageW(box, EM_SETSEL, 0, -1);
    if (text.empty()) SendMessageW(box, WM_CHAR, VK_BACK, 0);
    for (wchar_t character : wideFromUtf8(text)) SendMessageW(box, WM_CHAR, character, 0);
}

void Win32Harness::key(UINT message, WPARAM key) {
    // Alt held: bit 29 of a system key's lParam.
    const LPARAM lParam = message == WM_SYSCHAR || message == WM_SYSKEYDOWN ? (1 << 29) | 1 : 1;
    MSG sent{GetFocus(), message, key, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    window.dispatch(sent);
    pump();
}

void Win32Harness::pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) window.dispatch(message);
}

DuringRun::DuringRun(const Win32Window& window, std::function<void()> action)
    : window_(window), action_(std::move(action)) {
    helper_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(helper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(helper_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    // The posted message comes at the run's first handling of events, the timer at later ones.
    PostMessageW(helper_, WM_APP, 0, 0);
    SetTimer(helper_, 1, USER_TIMER_MINIMUM, nullptr);
}

DuringRun::~DuringRun() { DestroyWindow(helper_); }

LRESULT CALLBACK DuringRun::procedure(HWND helper, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<DuringRun*>(GetWindowLongPtrW(helper, GWLP_USERDATA));
    if (self == nullptr || (message != WM_APP && message != WM_TIMER)) {
        return DefWindowProcW(helper, message, wParam, lParam);
    }
    if (self->window_.isRunning() && !self->inside_) {
        ++self->calls_;
        self->inside_ = true;
        self->action_();
        self->inside_ = false;
    }
    return 0;
}

}  // namespace qxgpx::testing
