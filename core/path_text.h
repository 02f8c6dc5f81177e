#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qxgpx {

// Paths are made from and shown as UTF-8 on every system, never through the ANSI code page
// that std::filesystem::path's narrow constructor uses on Windows.
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace qxgpx
