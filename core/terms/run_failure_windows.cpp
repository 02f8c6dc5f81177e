// The system's errors on Windows: errno, or the system's own code (see core/terms/run_failure.h).
#include <stdlib.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "core/terms/run_failure.h"
#include "core/terms/run_failure_p.h"
#include "core/terms/windows_error_p.h"

namespace qxgpx {
namespace {

constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr DWORD kQuotaExceeded = 1295;         // ERROR_DISK_QUOTA_EXCEEDED

// The codes GetLastError gives for what a user meets in a run, the counterparts of the errno
// values of errnoReason; 5 is no EIO there, 32 no EPIPE.
std::string_view windowsReason(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return kDenied;
        case ERROR_FILE_NOT_FOUND:
            return kNoFile;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return kNoFolder;
        case ERROR_INVALID_DRIVE:
            return kNoDrive;
        case ERROR_DIRECTORY:
            return kNotAFolder;
        case ERROR_WRITE_PROTECT:
            return kReadOnly;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return kFull;
        case kQuotaExceeded:
            return kQuota;
        case ERROR_FILE_TOO_LARGE:
            return kTooLarge;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return kDevice;
        case ERROR_NOT_READY:
            return kNotReady;
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_REMOVED:
            return kDeviceGone;
        case ERROR_TOO_MANY_OPEN_FILES:
            return kTooManyOpen;
        case ERROR_INVALID_HANDLE:
            return kNotOpen;
        // An I/O cancelled, as a Ctrl+C or a closing window does.
        case ERROR_OPERATION_ABORTED:
            return kAborted;
        case kDirectoryNotSupported:
            return kFolder;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return kExists;
        case ERROR_NOT_SAME_DEVICE:
            return kOtherVolume;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:  // "The file name is too long."
            return kNameTooLong;
        case ERROR_INVALID_NAME:
            return kBadName;
        case ERROR_CANT_RESOLVE_FILENAME:
            return kLinkLoop;
        // A write to a pipe whose reader has closed it fails with either.
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return kReaderGone;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return kInUse;
        case ERROR_DELETE_PENDING:
            return kDeletePending;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return kNoMemory;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return kNotSupported;
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_NETWORK_UNREACHABLE:
            return kNetworkLost;
        case ERROR_SEM_TIMEOUT:
            return kTimedOut;
        default:
            return {};
    }
}

}  // namespace

std::string_view systemReason(std::error_code error) {
    if (error.category() == std::system_category()) {
        return windowsReason(static_cast<DWORD>(error.value()));
    }
    return errnoReason(error.value());
}

std::string systemOwnText(std::error_code error) {
    if (error.category() != std::system_category()) {
        std::string text = std::generic_category().message(error.value());
        while (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    // In the system's own language, which the runtime's message would give in the code page.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    std::wstring wide(text == nullptr ? L"" : text, length);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.' ||
                             wide.back() == L' ' || wide.back() == L'\u3002')) {
        wide.pop_back();
    }
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::error_code lastLibraryError() {
    // The runtime keeps the system's code when it turned one into errno, and leaves it as it
    // was otherwise: it is taken once and cleared, so that it never speaks for a later call.
    const unsigned long system = _doserrno;
    _doserrno = 0;
    if (system != 0) return {static_cast<int>(system), std::system_category()};
    return {errno, std::generic_category()};
}

std::error_code lastWindowsError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace qxgpx
