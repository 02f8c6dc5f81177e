// qxgpx-win32-window-bench.exe: starts qxgpx.exe as a person does, waits until its window is
// up, types the two paths, presses 開始轉換 and closes the window, and prints three times in
// seconds: until the window was up, the press (the run), and the whole program. Compared
// with qxgpx-convert.exe by compare_windows.sh.
//   qxgpx-win32-window-bench QXGPX_EXE SOURCE TARGET

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "win32/wide_text.h"
#include "win32/win32_window.h"
#include "window/window_layout.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

HWND controlOf(HWND window, std::string_view name) {
    const auto& controls = qxgpx::windowControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].name == name) {
            return GetDlgItem(window, qxgpx::Win32Window::kFirstControlId + static_cast<int>(i));
        }
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]);

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "用法: qxgpx-win32-window-bench qxgpx.exe 來源檔 目的檔\n");
        return 2;
    }
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const auto start = Clock::now();
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "無法啟動 qxgpx.exe\n");
        return 1;
    }
    WaitForInputIdle(process.hProcess, 20000);
    HWND window = nullptr;
    while (window == nullptr && since(start) < 20) {
        window = FindWindowW(qxgpx::Win32Window::kClassName, nullptr);
        if (window != nullptr && !IsWindowVisible(window)) window = nullptr;
        if (window == nullptr) Sleep(1);
    }
    if (window == nullptr) {
        std::fprintf(stderr, "視窗未能顯示\n");
        return 1;
    }
    const double up = since(start);
    SendMessageW(controlOf(window, "txtSource"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
    SendMessageW(controlOf(window, "txtTarget"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
    const auto press = Clock::now();
    // The run goes inside the press, which returns when it has ended.
    SendMessageW(controlOf(window, "cmdConvert"), BM_CLICK, 0, 0);
    const double run = since(press);
    wchar_t status[512] = {};
    SendMessageW(controlOf(window, "labStatus"), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(status));
    PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, 20000);
    const double whole = since(start);
    std::printf("%.3f %.3f %.3f\n", up, run, whole);
    const bool finished = std::wstring(status) == L"轉換完成!!!";
    if (!finished) std::fprintf(stderr, "%s\n", qxgpx::utf8FromWide(status).c_str());
    return finished ? 0 : 1;
}
