#pragma once

#include <cstdint>
#include <string>

namespace qxgpx {

// Returns the absolute value in decimal with a leading "0" below 10, and "-" in front when
// negative: 8 -> "08", 123 -> "123", -3 -> "-03".
std::string Int2Str(std::int64_t value);

}  // namespace qxgpx
