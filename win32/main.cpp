// qxgpx.exe: the window on Windows, with Windows' own controls, dialogs and shell.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "win32/wide_text.h"
#include "win32/win32_services.h"
#include "win32/win32_window.h"

namespace {

// Returns the files the program was started with, from its wide command line: a drop on its
// icon, "Open with", or a name typed after it.
std::vector<std::string> fileArguments() {
    std::vector<std::string> files;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return files;
    for (int i = 1; i < count; ++i) files.push_back(qxgpx::utf8FromWide(arguments[i]));
    LocalFree(arguments);
    return files;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    qxgpx::Win32Services services;
    qxgpx::Win32Window window(services.services(), [] { PostQuitMessage(0); });
    services.setOwner(window.handle());
    ShowWindow(window.handle(), show);
    UpdateWindow(window.handle());
    // After the window shows, so that a question about an existing target stands over it.
    window.openFiles(fileArguments());
    return window.runMessageLoop();
}
