#pragma once

#include <string_view>
#include <system_error>

namespace qxgpx {

// The reasons the user is told, whichever system gave them.
inline constexpr std::string_view kDenied = "沒有權限";
inline constexpr std::string_view kNoFolder = "找不到資料夾";
inline constexpr std::string_view kReadOnly = "唯讀的檔案系統";
inline constexpr std::string_view kFull = "磁碟已滿";
inline constexpr std::string_view kFolder = "是資料夾";
inline constexpr std::string_view kNameTooLong = "檔名太長";
inline constexpr std::string_view kLinkLoop = "連結循環";
inline constexpr std::string_view kReaderGone = "讀取端已關閉";
inline constexpr std::string_view kInUse = "檔案正被其他程式使用";

// Returns the reason of an errno value, or an empty text for one without a text of its own.
std::string_view errnoReason(int code);

// Returns the reason of a system error of this platform's kinds, or an empty text: from
// core/run_failure_posix.cpp or core/run_failure_windows.cpp.
std::string_view systemReason(std::error_code error);

}  // namespace qxgpx
