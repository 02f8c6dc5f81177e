// The system's errors on Windows: errno, or the system's own code (see core/run_failure.h).
#include <stdlib.h>
#include <windows.h>

#include <cerrno>

#include "core/run_failure.h"
#include "core/run_failure_p.h"
#include "core/windows_error_p.h"

namespace qxgpx {
namespace {

constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr DWORD kQuotaExceeded = 1295;         // ERROR_DISK_QUOTA_EXCEEDED

std::string_view windowsReason(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
            return kDenied;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return kNoFolder;
        case ERROR_WRITE_PROTECT:
            return kReadOnly;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case kQuotaExceeded:
            return kFull;
        case kDirectoryNotSupported:
            return kFolder;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:  // "The file name is too long."
            return kNameTooLong;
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
