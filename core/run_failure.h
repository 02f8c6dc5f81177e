#pragma once

#include <string>
#include <string_view>

namespace qxgpx {

// Why a run could not convert, each kind naming what it failed on.
enum class FailureKind {
    SourceMissing,
    SourceNotAFile,
    SourceNotOpenable,
    SourceReadError,
    TargetIsFolder,
    SameFile,
    TargetNotCreatable,
    TargetExists,
    TargetWriteError,
    TargetNotReplaceable,  // the finished file could not be renamed over it
    MinSpeedUnreadable,
    MaxSpeedUnreadable,
    ZoneUnreadable,
};

// A failure and its subject: the file's name as the user gave it, or a setting's text.
struct RunFailure {
    FailureKind kind;
    std::string subject;
};

// Returns the Traditional Chinese reason shown to the user.
std::string failureText(const RunFailure& failure);

// Returns the text in the corner brackets that set off a name in a message: 「log.csv」.
std::string cornerQuoted(std::string_view text);

}  // namespace qxgpx
