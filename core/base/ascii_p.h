#pragma once

#include <string_view>

namespace qxgpx::ascii {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The value of two digits known to be digits.
inline int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

inline std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace qxgpx::ascii
