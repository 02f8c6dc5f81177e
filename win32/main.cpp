// qxgpx.exe: the window on Windows, with Windows' own controls, dialogs and shell.

#include <windows.h>

#include <commctrl.h>

#include "win32/win32_services.h"
#include "win32/win32_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    qxgpx::Win32Services services;
    qxgpx::Win32Window window(services.services(), [] { PostQuitMessage(0); });
    services.setOwner(window.handle());
    ShowWindow(window.handle(), show);
    UpdateWindow(window.handle());
    return window.runMessageLoop();
}
