/*
 * Puts failures into the Chinese sentences shown to the user. failureText() picks the sentence by
 * kind, sets the quoted subject into it and adds systemReasonText() when the failure carries a
 * system error. Codes of the C library and of Windows are mapped to one set of phrases, with the
 * error's category telling which table applies. lastLibraryError() and lastWindowsError() capture
 * such codes and have to be called right after the call that failed.
 */
#include "core/run_failure.h"

#include <cerrno>

#ifdef _WIN32
#include <stdlib.h>
#include <windows.h>
#endif

namespace qxgpx {

// The text goes in as it is: a corner bracket inside it is not escaped.
std::string cornerQuoted(std::string_view text) {
    std::string result = "「";
    result += text;
    result += "」";
    return result;
}

namespace {

// The reasons the user is told, whichever system gave them.
constexpr std::string_view kDenied = "沒有權限";
constexpr std::string_view kNoFolder = "找不到資料夾";
constexpr std::string_view kReadOnly = "唯讀的檔案系統";
constexpr std::string_view kFull = "磁碟已滿";
constexpr std::string_view kFolder = "是資料夾";
constexpr std::string_view kNameTooLong = "檔名太長";
constexpr std::string_view kLinkLoop = "連結循環";
constexpr std::string_view kReaderGone = "讀取端已關閉";
constexpr std::string_view kInUse = "檔案正被其他程式使用";

// Gives an empty view for a code it has no phrase for, which systemReasonText() takes as the sign
// to show the number instead.
std::string_view errnoReason(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return kDenied;
        // Met only where a file is made or its folder looked up: a missing file is told
        // apart before, by the kind of failure.
        case ENOENT:
        // Part of the path is not a folder, as in "a.txt/b.gpx" where a.txt is a file.
        case ENOTDIR:
            return kNoFolder;
        case EROFS:
            return kReadOnly;
        case ENOSPC:
#ifdef EDQUOT
        // A used-up quota is told as a full disk. The macro is not defined on every platform,
        // hence the guard.
        case EDQUOT:
#endif
            return kFull;
        case EISDIR:
            return kFolder;
        case ENAMETOOLONG:
            return kNameTooLong;
#ifdef ELOOP
        case ELOOP:
            return kLinkLoop;
#endif
        // Seen only where SIGPIPE does not end the process first.
        case EPIPE:
            return kReaderGone;
        case EBUSY:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
            return kInUse;
        default:
            return {};
    }
}

#ifdef _WIN32
constexpr DWORD kDirectoryNotSupported = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr DWORD kQuotaExceeded = 1295;         // ERROR_DISK_QUOTA_EXCEEDED

// The counterpart of errnoReason() for the system's own codes, with the same empty view for an
// unknown one.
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
#endif

}  // namespace

std::string systemReasonText(std::error_code error) {
    std::string_view reason;
#ifdef _WIN32
    // The category must be checked because the two numberings overlap: 5 is ERROR_ACCESS_DENIED to
    // Windows but EIO as an errno, so the wrong table would give a wrong reason.
    if (error.category() == std::system_category()) {
        reason = windowsReason(static_cast<DWORD>(error.value()));
    } else {
        reason = errnoReason(error.value());
    }
#else
    // Both standard categories carry errno values here, so one table serves.
    reason = errnoReason(error.value());
#endif
    if (!reason.empty()) return std::string(reason);
    // EIO, for one, has no phrase above; on Linux, where it is 5, the text becomes "系統錯誤 5".
    return "系統錯誤 " + std::to_string(error.value());
}

std::error_code lastLibraryError() {
#ifdef _WIN32
    // The runtime keeps the system's code when it turned one into errno, and leaves it as it
    // was otherwise: it is taken once and cleared, so that it never speaks for a later call.
    const unsigned long system = _doserrno;
    _doserrno = 0;
    if (system != 0) return {static_cast<int>(system), std::system_category()};
#endif
    // The generic category marks the value as an errno, which sends it to errnoReason() on Windows
    // too.
    return {errno, std::generic_category()};
}

#ifdef _WIN32
// Any further system call may overwrite the code, so nothing should come between the failure and
// this.
std::error_code lastWindowsError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}
#endif

// For TargetNotCreatable with subject "a.gpx" and reason EACCES, the result is
// "無法建立目的檔「a.gpx」：沒有權限".
std::string failureText(const RunFailure& failure) {
    const std::string subject = cornerQuoted(failure.subject);
    std::string text;
    // Each kind needs its own case: one left out would yield an empty sentence, or a bare reason
    // after the colon. There is no default, so that compilers can warn of it.
    switch (failure.kind) {
        case FailureKind::SourceMissing:
            text = "找不到來源檔" + subject;
            break;
        case FailureKind::SourceNotAFile:
            text = "來源檔" + subject + "不是檔案";
            break;
        case FailureKind::SourceNotOpenable:
            text = "無法開啟來源檔" + subject;
            break;
        case FailureKind::SourceReadError:
            text = "讀取來源檔" + subject + "時發生錯誤";
            break;
        case FailureKind::SourceNotALog:
            text = "來源檔" + subject + "不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)";
            break;
        case FailureKind::TargetIsFolder:
            text = "目的檔" + subject + "是資料夾";
            break;
        case FailureKind::SameFile:
            text = "來源檔與目的檔是同一個檔案" + subject;
            break;
        case FailureKind::TargetNotCreatable:
            text = "無法建立目的檔" + subject;
            break;
        case FailureKind::TargetExists:
            text = "目的檔" + subject + "已存在，未覆寫（要覆寫請加上 -f）";
            break;
        case FailureKind::TargetWriteError:
            text = "寫入目的檔" + subject + "時發生錯誤";
            break;
        case FailureKind::TargetNotReplaceable:
            text = "無法取代目的檔" + subject;
            break;
        case FailureKind::TargetFolderMoved:
            text = "目的檔" + subject + "所在的資料夾在轉換中被移動或刪除，未寫出目的檔";
            break;
        case FailureKind::MinSpeedUnreadable:
            text = "最低速度" + subject + "不是數字";
            break;
        case FailureKind::MaxSpeedUnreadable:
            text = "最高速度" + subject + "不是數字";
            break;
        case FailureKind::ZoneUnreadable:
            text = "時區" + subject + "無法辨識";
            break;
    }
    // An error_code counts as true only when its value is not 0, so kinds built without a reason,
    // such as SameFile, end at the sentence itself.
    if (failure.reason) text += "：" + systemReasonText(failure.reason);
    return text;
}

}  // namespace qxgpx
