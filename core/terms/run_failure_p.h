#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace qxgpx {

// The reasons the user is told, whichever system gave them: each says why, in the words of
// the one who met it, not the system's number.
inline constexpr std::string_view kDenied = "沒有權限";
inline constexpr std::string_view kNoFolder = "找不到資料夾";
inline constexpr std::string_view kNoFile = "找不到檔案";
inline constexpr std::string_view kNoDrive = "找不到磁碟機";
inline constexpr std::string_view kNotAFolder = "路徑中有一段不是資料夾";
inline constexpr std::string_view kReadOnly = "唯讀的檔案系統";
inline constexpr std::string_view kFull = "磁碟已滿";
inline constexpr std::string_view kQuota = "已超過磁碟配額";
inline constexpr std::string_view kTooLarge = "超過檔案大小的上限";
inline constexpr std::string_view kDevice = "裝置讀寫錯誤（磁碟、隨身碟或網路磁碟可能有問題）";
inline constexpr std::string_view kNotReady = "裝置未就緒";
inline constexpr std::string_view kDeviceGone = "裝置已移除或無法使用";
inline constexpr std::string_view kTooManyOpen = "同時開啟的檔案太多";
inline constexpr std::string_view kSystemTooManyOpen = "系統同時開啟的檔案太多";
inline constexpr std::string_view kNotOpen = "檔案未開啟或已關閉";
inline constexpr std::string_view kWouldWait = "檔案是非阻塞模式，暫時無法讀寫";
inline constexpr std::string_view kInterrupted = "等候時被訊號中斷";
inline constexpr std::string_view kAborted = "讀寫被取消";
inline constexpr std::string_view kFolder = "是資料夾";
inline constexpr std::string_view kExists = "檔案已存在";
inline constexpr std::string_view kOtherVolume = "不在同一個磁碟區";
inline constexpr std::string_view kNameTooLong = "檔名太長";
inline constexpr std::string_view kBadName = "檔名含有不能使用的字元";
inline constexpr std::string_view kLinkLoop = "連結循環";
inline constexpr std::string_view kReaderGone = "讀取端已關閉";
inline constexpr std::string_view kNoReader = "沒有讀取端";
inline constexpr std::string_view kInUse = "檔案正被其他程式使用";
inline constexpr std::string_view kDeletePending = "檔案正在刪除中";
inline constexpr std::string_view kNoMemory = "記憶體不足";
inline constexpr std::string_view kNotSupported = "檔案系統不支援這項操作";
inline constexpr std::string_view kNotSeekable = "不能定位讀寫位置（管線或終端機）";
inline constexpr std::string_view kInvalid = "檔案或裝置不接受這項操作";
inline constexpr std::string_view kNetworkLost = "網路連線中斷";
inline constexpr std::string_view kTimedOut = "連線逾時";
inline constexpr std::string_view kStale = "網路檔案已失效（在另一台電腦上被移動或刪除）";

// Returns the reason of an errno value, or an empty text for one without a text of its own.
std::string_view errnoReason(int code);

// Returns the reason of a system error of this platform's kinds, or an empty text: from
// core/terms/run_failure_posix.cpp or core/terms/run_failure_windows.cpp.
std::string_view systemReason(std::error_code error);

// Returns the system's own text of an error, in UTF-8 and without its closing period or line
// end, for one without a reason of its own; platform's own, beside systemReason.
std::string systemOwnText(std::error_code error);

}  // namespace qxgpx
