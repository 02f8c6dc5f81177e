/*
 * Carries out the window's requests for a file, a yes or no, and a web address through modal
 * system dialogs and the shell. Text is turned into UTF-16 on the way in and back into UTF-8 on
 * the way out. The dialogs share the owner window, which has to be set once the window exists;
 * until then they have no owner.
 */
#include "win32/win32_services.h"

#include <commdlg.h>
#include <shellapi.h>

#include <vector>

#include "win32/wide_text.h"

namespace qxgpx {

// "Log|*.csv" becomes "Log", NUL, "*.csv", NUL, and the string's terminator follows.
std::wstring commonDialogFilter(const std::string& pipeSeparated) {
    std::wstring filter = wideFromUtf8(pipeSeparated);
    for (wchar_t& character : filter) {
        if (character == L'|') character = L'\0';
    }
    // Two NULs end the list: one ends the last pattern, the string's own the list.
    filter.push_back(L'\0');
    return filter;
}

std::optional<std::string> Win32Services::choose(FileChoiceMode mode, FileChoiceState& state) {
    // The dialog structure holds bare pointers into these strings, so they must outlive the call
    // below.
    const std::wstring filter = commonDialogFilter(state.filter);
    const std::wstring title = wideFromUtf8(state.title);
    const std::wstring folder = wideFromUtf8(state.folder);
    // Room for a long path, far past MAX_PATH.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring proposed = wideFromUtf8(state.fileName);
    // copy writes no terminator; stopping one short keeps the buffer's last NUL.
    proposed.copy(name.data(), std::min(proposed.size(), name.size() - 1));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_LONGNAMES;
    const BOOL chosen =
        mode == FileChoiceMode::Open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    // Cancelling and a dialog that fails look the same to the caller, and state is left as it was.
    if (!chosen || name[0] == L'\0') return std::nullopt;
    std::string path = utf8FromWide(name.data());
    if (dialog.nFileOffset > 0) {
        // The offset counts the characters before the file name, so "C:\logs\a.csv" gives 8 and
        // the folder "C:\logs\", with its backslash.
        state.folder = utf8FromWide(std::wstring_view(name.data(), dialog.nFileOffset));
    }
    return path;
}

bool Win32Services::askYesNo(const std::string& title, const std::string& text) {
    return MessageBoxW(owner_, wideFromUtf8(text).c_str(), wideFromUtf8(title).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool Win32Services::open(const std::string& address, Failed failed) {
    (void)failed;  // the shell reports at once, or never
    const bool hasScheme = address.find("://") != std::string::npos;
    const std::wstring url = wideFromUtf8(hasScheme ? address : "https://" + address);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner_, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success and an error code otherwise.
    return result > 32;
}

}  // namespace qxgpx
