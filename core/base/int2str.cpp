/*
 * Builds decimal text from sign, padding and magnitude.
 */
#include "core/base/int2str.h"

namespace qxgpx {

std::string Int2Str(std::int64_t value) {
    // Negated as unsigned, since negating the lowest int64 would overflow.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string text;
    if (value < 0) text += '-';
    // Zero is padded too, giving "00".
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
}

}  // namespace qxgpx
