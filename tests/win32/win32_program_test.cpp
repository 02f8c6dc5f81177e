// qxgpx.exe as a person starts it: its resources, its start, with a file handed to it or
// without, a conversion typed in and pressed, byte for byte as qxgpx-convert writes it, and
// its end by the close box.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/base/path_text.h"
#include "core/terms/version.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_data.h"
#include "win32/wide_text.h"
#include "win32/win32_window.h"
#include "window/window_layout.h"

namespace qxgpx::testing {
namespace {

const std::filesystem::path kWindowProgram = QXGPX_WINDOW_PROGRAM;
const std::filesystem::path kConvertProgram = QXGPX_CONVERT_PROGRAM;

std::string resourceText(HMODULE module, const wchar_t* name, const wchar_t* type) {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(bytes, SizeofResource(module, found));
}

TEST(Win32Program, CarriesItsIconVersionAndManifest) {
    HMODULE program = LoadLibraryExW(kWindowProgram.c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(FindResourceW(program, L"IDI_ICON1", MAKEINTRESOURCEW(14)),
              nullptr);  // RT_GROUP_ICON
    const std::string manifest = resourceText(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(program);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kWindowProgram.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kWindowProgram.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), kVersionMajor);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), kVersionMinor);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), kVersionPatch);
    wchar_t* version = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040404B0\\ProductVersion",
                               reinterpret_cast<void**>(&version), &length));
    EXPECT_EQ(utf8FromWide(version), kVersion);
}

// A guard against a program that never shows its window or never ends, far above what a first
// start of wine on a loaded machine takes.
constexpr DWORD kGuardMilliseconds = 120000;

struct Started {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;
    double seconds = 0;
};

// Starts the program, with the file arguments given, each quoted as Explorer quotes them, and
// waits until its window is up; the time runs from the start to then.
Started start(const std::vector<std::string>& files = {}) {
    Started started;
    std::wstring command = L"\"" + kWindowProgram.wstring() + L"\"";
    for (const std::string& file : files) command += L" \"" + wideFromUtf8(file) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const auto begin = std::chrono::steady_clock::now();
    if (!CreateProcessW(kWindowProgram.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started.process)) {
        return started;
    }
    WaitForInputIdle(started.process.hProcess, kGuardMilliseconds);
    for (DWORD waited = 0; waited < kGuardMilliseconds && started.window == nullptr; waited += 10) {
        started.window = FindWindowW(Win32Window::kClassName, nullptr);
        if (started.window == nullptr || !IsWindowVisible(started.window)) {
            started.window = nullptr;
            Sleep(10);
        }
    }
    started.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return started;
}

HWND controlOf(HWND window, std::string_view name) {
    const auto& controls = windowControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].name == name) {
            return GetDlgItem(window, Win32Window::kFirstControlId + static_cast<int>(i));
        }
    }
    return nullptr;
}

std::string textOf(HWND control) {
    wchar_t text[1024] = {};
    SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return utf8FromWide(text);
}

// Closes the program's window and waits for its end; returns its exit status.
DWORD closeAndWait(const Started& program) {
    PostMessageW(program.window, WM_CLOSE, 0, 0);
    DWORD status = 1;
    if (WaitForSingleObject(program.process.hProcess, kGuardMilliseconds) == WAIT_OBJECT_0) {
        GetExitCodeProcess(program.process.hProcess, &status);
    }
    CloseHandle(program.process.hThread);
    CloseHandle(program.process.hProcess);
    return status;
}

TEST(Win32Program, StartedWithAFileShowsItAndItsTargetAndConvertsOnAltC) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "我的 旅行");
    const std::string source = utf8Text(folder / "我的 旅行" / pathFromUtf8("來源 一.csv"));
    const std::string target = utf8Text(folder / "我的 旅行" / pathFromUtf8("來源 一.gpx"));
    writeFile(pathFromUtf8(source), workedExampleLog());

    const Started program = start({source});
    ASSERT_NE(program.window, nullptr) << "the window did not appear";
    EXPECT_EQ(textOf(controlOf(program.window, "txtSource")), source);
    EXPECT_EQ(textOf(controlOf(program.window, "txtTarget")), target);
    EXPECT_TRUE(IsWindowEnabled(controlOf(program.window, "cmdConvert")));
    // Nothing is converted until Convert is pressed.
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(target)));

    // Alt+C as the message loop gets it, to a box of the window.
    PostMessageW(controlOf(program.window, "txtSource"), WM_SYSCHAR, 'c', (1 << 29) | 1);
    HWND status = controlOf(program.window, "labStatus");
    for (DWORD waited = 0; waited < kGuardMilliseconds && textOf(status) != "轉換完成!!!";
         waited += 10) {
        Sleep(10);
    }
    ASSERT_EQ(textOf(status), "轉換完成!!!");

    const ProgramResult cli =
        runProgram({.program = kConvertProgram,
                    .arguments = {"-q", "-j", "1", "-o", utf8Text(folder / "命令列.gpx"), source}});
    ASSERT_EQ(cli.exitStatus, 0) << cli.err;
    EXPECT_EQ(readFile(pathFromUtf8(target)), readFile(folder / "命令列.gpx"));
    EXPECT_EQ(readFile(pathFromUtf8(target)), workedExampleGpx());
    EXPECT_EQ(closeAndWait(program), 0u);
}

TEST(Win32Program, StartedWithAMissingFileSaysSoInTheStatus) {
    TemporaryFolder folder;
    const std::string missing = utf8Text(folder / "缺少.csv");
    const Started program = start({missing});
    ASSERT_NE(program.window, nullptr) << "the window did not appear";
    EXPECT_EQ(textOf(controlOf(program.window, "labStatus")), "找不到來源檔「" + missing + "」");
    EXPECT_EQ(textOf(controlOf(program.window, "txtSource")), "");
    EXPECT_FALSE(IsWindowEnabled(controlOf(program.window, "cmdConvert")));
    EXPECT_EQ(closeAndWait(program), 0u);
}

TEST(Win32Program, ConvertsWhatIsTypedIntoItAsTheCommandLineDoes) {
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "測試.csv");
    const std::string target = utf8Text(folder / "輸出.gpx");
    writeFile(pathFromUtf8(source), workedExampleLog());

    const Started program = start();
    ASSERT_NE(program.window, nullptr) << "the window did not appear";
    std::printf("qxgpx.exe: its window up after %.3f s\n", program.seconds);
    EXPECT_EQ(textOf(program.window), windowCaption());
    HWND convert = controlOf(program.window, "cmdConvert");
    EXPECT_FALSE(IsWindowEnabled(convert));
    SendMessageW(controlOf(program.window, "txtSource"), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(wideFromUtf8(source).c_str()));
    SendMessageW(controlOf(program.window, "txtTarget"), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(wideFromUtf8(target).c_str()));
    EXPECT_TRUE(IsWindowEnabled(convert));
    // The run goes inside the press, which returns when it has ended.
    SendMessageW(convert, BM_CLICK, 0, 0);
    EXPECT_EQ(textOf(controlOf(program.window, "labStatus")), "轉換完成!!!");

    const ProgramResult cli =
        runProgram({.program = kConvertProgram,
                    .arguments = {"-q", "-j", "1", "-o", utf8Text(folder / "命令列.gpx"), source}});
    ASSERT_EQ(cli.exitStatus, 0) << cli.err;
    EXPECT_EQ(readFile(pathFromUtf8(target)), readFile(folder / "命令列.gpx"));
    EXPECT_EQ(readFile(pathFromUtf8(target)), workedExampleGpx());

    PostMessageW(program.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(program.process.hProcess, kGuardMilliseconds), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(program.process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    CloseHandle(program.process.hThread);
    CloseHandle(program.process.hProcess);
}

}  // namespace
}  // namespace qxgpx::testing
