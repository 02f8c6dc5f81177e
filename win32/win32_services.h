#pragma once

#include <windows.h>

#include "window/window_services.h"

namespace qxgpx {

// Windows' own services for the window: the common file dialogs, a message box and the shell.
class Win32Services final : public FileChooser, public YesNoQuestion, public AddressOpener {
  public:
    WindowServices services() { return WindowServices{*this, *this, *this}; }
    // The window the dialogs and the question belong to.
    void setOwner(HWND owner) { owner_ = owner; }

    // GetOpenFileNameW or GetSaveFileNameW, with no further options: a name that does not
    // exist is accepted, nothing is asked about an existing one, no extension is added.
    std::optional<std::string> choose(FileChoiceMode mode, FileChoiceState& state) override;
    // MessageBoxW with Yes and No, which Windows in Chinese labels 是(Y) and 否(N).
    bool askYesNo(const std::string& title, const std::string& text) override;
    // ShellExecuteW; an address without a scheme is taken as https.
    bool open(const std::string& address, Failed failed) override;

  private:
    HWND owner_ = nullptr;
};

// Turns a pipe-separated filter list into the common dialogs' form: description, NUL,
// patterns, NUL, ..., NUL.
std::wstring commonDialogFilter(const std::string& pipeSeparated);

}  // namespace qxgpx
