#pragma once

#include <string>
#include <string_view>

// UTF-8 inside, UTF-16 at the system's edge: never the ANSI code page.
namespace qxgpx {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace qxgpx
