/*
 * Gives the text for a row passed over, whether its line was refused or its point left out.
 */
#include "core/terms/pass_over_reason.h"

namespace qxgpx {

std::string_view passOverText(PassOverReason reason) {
    switch (reason) {
        case PassOverReason::TooFewFields:
            return "欄位不到七個";
        case PassOverReason::FirstFieldNotDate:
            return "第一欄不是日期";
        case PassOverReason::LongitudeNotDecimal:
            return "經度不是範圍內的小數";
        case PassOverReason::LatitudeNotDecimal:
            return "緯度不是範圍內的小數";
        case PassOverReason::LineTooLong:
            return "行太長";
        case PassOverReason::JumpTooFast:
            return "跳點：與上一點之間的速度超過上限";
        case PassOverReason::TimeRepeated:
            return "時間與上一點相同";
        case PassOverReason::TimeBackward:
            return "時間早於上一點";
    }
    // All eight enumerators return above; a new one needs its own case, or its text comes out
    // empty.
    return {};
}

}  // namespace qxgpx
