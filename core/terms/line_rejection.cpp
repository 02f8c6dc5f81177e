/*
 * Gives the Traditional Chinese text of a rejected line's reason, as a view of a string literal.
 */
#include "core/terms/line_rejection.h"

namespace qxgpx {

std::string_view rejectionText(LineRejection reason) {
    switch (reason) {
        case LineRejection::TooFewFields:
            return "欄位不到七個";
        case LineRejection::FirstFieldNotDate:
            return "第一欄不是日期";
        case LineRejection::LongitudeNotDecimal:
            return "經度不是範圍內的小數";
        case LineRejection::LatitudeNotDecimal:
            return "緯度不是範圍內的小數";
        case LineRejection::LineTooLong:
            return "行太長";
    }
    // A value without a case above gives an empty text.
    return {};
}

}  // namespace qxgpx
