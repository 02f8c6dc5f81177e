/*
 * Appends text to the caller's string in the form an output format takes, working byte by byte
 * without converting numbers.
 */
#include "core/track/track_text.h"

namespace qxgpx {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Narrows [start, end) and copies what remains: "-007." puts out the minus, skips to "7.", drops
// the point and gives "-7".
void appendPlainDecimal(std::string& out, std::string_view decimal) {
    std::size_t start = 0;
    std::size_t end = decimal.size();
    while (start < end && isBlank(decimal[start])) ++start;
    while (end > start && isBlank(decimal[end - 1])) --end;
    if (start < end && (decimal[start] == '+' || decimal[start] == '-')) {
        if (decimal[start] == '-') out.push_back('-');
        ++start;
    }
    // One zero of the whole part is kept before the point or in place of no digit.
    while (end - start > 1 && decimal[start] == '0' && decimal[start + 1] != '.') ++start;
    // Empty or blank input gives "0", and so does "." once its point is dropped.
    if (start == end || decimal[start] == '.') out.push_back('0');
    if (end > start && decimal[end - 1] == '.') --end;
    out.append(decimal.substr(start, end - start));
}

// Quotes pass unchanged, so the result suits element content, not quoted attribute values.
void appendXmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            default:
                out.push_back(c);
        }
    }
}

void appendJsonEscaped(std::string& out, std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes are negative and would pass for controls below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace qxgpx
