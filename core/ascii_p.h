/*
 * Tests and trims ASCII characters without regard to the locale; trimBlanks returns a narrower
 * view of the caller's own bytes.
 */
#pragma once

#include <string_view>

namespace qxgpx::ascii {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace qxgpx::ascii
