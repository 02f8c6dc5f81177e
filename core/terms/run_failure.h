#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qxgpx {

// Why a run could not convert, each kind naming what it failed on.
enum class FailureKind {
    SourceMissing,
    SourceNotAFile,
    SourceNotOpenable,
    SourceReadError,
    SourceNotALog,  // no line of it is a track row
    TargetIsFolder,
    SameFile,
    TargetNotCreatable,
    TargetExists,
    TargetWriteError,
    TargetNotReplaceable,  // the finished file could not be renamed over it
    TargetFolderMoved,     // its folder was renamed or removed during the run
    MinSpeedUnreadable,
    MaxSpeedUnreadable,
    ZoneUnreadable,
    ShiftUnreadable,    // the clock shift's text; its reason is read again from it
    MaxJumpUnreadable,  // the jump limit is no number above 0
};

// A failure and its subject: the file's name as the user gave it, or a setting's text.
struct RunFailure {
    FailureKind kind;
    std::string subject;
    // The system's error behind it, when the system gave one: errno (generic category), or a
    // Windows error code (system category, on Windows).
    std::error_code reason = {};
};

// Returns the Traditional Chinese reason shown to the user, with the system's reason after
// the name when there is one.
std::string failureText(const RunFailure& failure);

// Returns the Traditional Chinese text of a system error: 沒有權限, 磁碟已滿, 超過檔案大小的
// 上限 ... and for one without a text of its own 系統錯誤 N with the system's own text after it.
std::string systemReasonText(std::error_code error);

// Returns why a file could not be made at `path`, from the system's error: ENOENT, which the
// system says of a missing folder, also where the folder is there but its file system makes
// no files (such as /proc), is then told as what it is.
std::error_code creationReason(const std::filesystem::path& path, std::error_code error);

// Returns the error of the C library call that just failed: errno, or on Windows the system's
// own code behind it when the C runtime kept one (it tells a file in use from a denial).
std::error_code lastLibraryError();

// Returns the text in the corner brackets that set off a name in a message: 「log.csv」.
std::string cornerQuoted(std::string_view text);

}  // namespace qxgpx
