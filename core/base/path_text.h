#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qxgpx {

// Paths are made from and shown as UTF-8 on every system, never through the ANSI code page
// that std::filesystem::path's narrow constructor uses on Windows.
// The names messages give standard input and output where they give a file's path.
inline constexpr char kStandardInputName[] = "標準輸入";
inline constexpr char kStandardOutputName[] = "標準輸出";

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace qxgpx
