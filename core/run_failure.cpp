#include "core/run_failure.h"

namespace qxgpx {

std::string cornerQuoted(std::string_view text) {
    std::string result = "「";
    result += text;
    result += "」";
    return result;
}

std::string failureText(const RunFailure& failure) {
    const std::string subject = cornerQuoted(failure.subject);
    switch (failure.kind) {
        case FailureKind::SourceMissing:
            return "找不到來源檔" + subject;
        case FailureKind::SourceNotAFile:
            return "來源檔" + subject + "不是檔案";
        case FailureKind::SourceNotOpenable:
            return "無法開啟來源檔" + subject;
        case FailureKind::SourceReadError:
            return "讀取來源檔" + subject + "時發生錯誤";
        case FailureKind::TargetIsFolder:
            return "目的檔" + subject + "是資料夾";
        case FailureKind::SameFile:
            return "來源檔與目的檔是同一個檔案" + subject;
        case FailureKind::TargetNotCreatable:
            return "無法建立目的檔" + subject;
        case FailureKind::TargetExists:
            return "目的檔" + subject + "已存在，未覆寫（要覆寫請加上 -f）";
        case FailureKind::TargetWriteError:
            return "寫入目的檔" + subject + "時發生錯誤(磁碟可能已滿)";
        case FailureKind::TargetNotReplaceable:
            return "無法取代目的檔" + subject + "：檔案可能正被其他程式使用";
        case FailureKind::MinSpeedUnreadable:
            return "最低速度" + subject + "不是數字";
        case FailureKind::MaxSpeedUnreadable:
            return "最高速度" + subject + "不是數字";
        case FailureKind::ZoneUnreadable:
            return "時區" + subject + "無法辨識";
    }
    return subject;
}

}  // namespace qxgpx
