/*
 * Builds the sentence a user reads when a run fails. failureText words it by kind around the
 * bracketed subject and, when the failure carries a system error, appends what systemReasonText
 * makes of it. That asks the platform's systemReason, which uses errnoReason for errno values, and
 * falls back to the error's number when no text is found. creationReason makes no text: it only
 * replaces an error code that would mislead.
 */
#include "core/terms/run_failure.h"

#include <cerrno>
#include <variant>

#include "core/base/clock_shift.h"
#include "core/terms/run_failure_p.h"

namespace qxgpx {
namespace {

// Returns why readClockShift refuses `text`.
std::string clockShiftReasonText(std::string_view text) {
    const auto read = readClockShift(text);
    const auto* problem = std::get_if<ClockShiftProblem>(&read);
    // Shape is the fallback for a text that reads without a problem, so the null pointer get_if
    // then gives is never followed.
    return clockShiftProblemText(problem != nullptr ? *problem : ClockShiftProblem::Shape);
}

}  // namespace

std::string cornerQuoted(std::string_view text) {
    std::string result = "「";
    result += text;
    result += "」";
    return result;
}

std::string_view errnoReason(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return kDenied;
        // Met only where a file is made or its folder looked up: a missing file is told
        // apart before, by the kind of failure.
        case ENOENT:
            return kNoFolder;
        case ENOTDIR:
            return kNotAFolder;
        case EROFS:
            return kReadOnly;
        case ENOSPC:
            return kFull;
#ifdef EDQUOT
        // Not every C library defines EDQUOT, so the case exists only where it does.
        case EDQUOT:
            return kQuota;
#endif
        // The file-size limit of the process (ulimit -f) or of the file system: the disk may
        // have room.
        case EFBIG:
            return kTooLarge;
        case EIO:
            return kDevice;
        case ENXIO:
            return kNoReader;
        case ENODEV:
            return kDeviceGone;
        case EMFILE:
            return kTooManyOpen;
        case ENFILE:
            return kSystemTooManyOpen;
        case EBADF:
            return kNotOpen;
        case EAGAIN:
#if defined(EWOULDBLOCK) && EWOULDBLOCK != EAGAIN
        // Two case labels of equal value do not compile, so this one is listed only where it
        // differs from EAGAIN. EOPNOTSUPP below follows the same rule.
        case EWOULDBLOCK:
#endif
            return kWouldWait;
        case EINTR:
            return kInterrupted;
        case EISDIR:
            return kFolder;
        case EEXIST:
            return kExists;
        case EXDEV:
            return kOtherVolume;
        case ENAMETOOLONG:
            return kNameTooLong;
        case EILSEQ:
            return kBadName;
#ifdef ELOOP
        case ELOOP:
            return kLinkLoop;
#endif
        case EPIPE:
            return kReaderGone;
        case EBUSY:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
            return kInUse;
        case ENOMEM:
            return kNoMemory;
        case ENOTSUP:
#if defined(EOPNOTSUPP) && EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
            return kNotSupported;
        case ESPIPE:
            return kNotSeekable;
        // What fsync says of a pipe or a terminal, and a write of a device that takes none.
        case EINVAL:
            return kInvalid;
#ifdef ENOTCONN
        // ENOTCONN stands for the whole group: where it is defined, the six other network codes
        // are taken to be defined too.
        case ENOTCONN:
        case ECONNRESET:
        case ECONNABORTED:
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTUNREACH:
            return kNetworkLost;
        case ETIMEDOUT:
            return kTimedOut;
#endif
#ifdef ESTALE
        case ESTALE:
            return kStale;
#endif
        // The empty text is a signal, not a message: systemReasonText then shows the number
        // instead.
        default:
            return {};
    }
}

std::string systemReasonText(std::error_code error) {
    const std::string_view reason = systemReason(error);
    if (!reason.empty()) return std::string(reason);
    // On Linux, for example, EPROTO is 71 and has no case in errnoReason, so it reads 系統錯誤
    // 71（Protocol error）.
    std::string text = "系統錯誤 " + std::to_string(error.value());
    if (const std::string own = systemOwnText(error); !own.empty()) text += "（" + own + "）";
    return text;
}

std::error_code creationReason(const std::filesystem::path& path, std::error_code error) {
    // Only an ENOENT given as errno is looked into; a Windows system code passes through
    // unchanged.
    if (error.category() != std::generic_category() || error.value() != ENOENT) return error;
    std::error_code looked;
    // A bare file name has no parent path, and an empty path is no directory, so the current
    // folder is looked up for it.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // With an error_code argument a failed look-up gives false instead of throwing, and the caller
    // gets its ENOENT back.
    if (std::filesystem::is_directory(folder, looked)) {
        // This is ENOTSUP in the generic category, which errnoReason words as kNotSupported in
        // place of a missing folder.
        return std::make_error_code(std::errc::not_supported);
    }
    return error;
}

std::string failureText(const RunFailure& failure) {
    const std::string subject = cornerQuoted(failure.subject);
    std::string text;
    // Each kind has a case. One added without its own would leave the text empty, with at most the
    // system's reason to show.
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
        case FailureKind::ShiftUnreadable:
            // Takes the raw subject, not the quoted one: the brackets would become part of the
            // text that readClockShift reads again.
            text = "時間平移" + subject + "無法辨識：" + clockShiftReasonText(failure.subject);
            break;
        case FailureKind::MaxJumpUnreadable:
            text = "跳點速度上限" + subject + "必須是大於 0 的數字";
            break;
    }
    // An error_code tests true only when its value is not 0, so the default reason adds nothing.
    // SourceNotOpenable for log.csv with EACCES gives 無法開啟來源檔「log.csv」：沒有權限.
    if (failure.reason) text += "：" + systemReasonText(failure.reason);
    return text;
}

}  // namespace qxgpx
