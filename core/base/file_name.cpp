#include "core/base/file_name.h"

namespace qxgpx {

std::string fName(const std::string& path) {
    // Byte-wise: in UTF-8 no byte of another character is "\", "/" or ".".
    std::string result = path;
    const std::size_t separator = result.find_last_of("\\/");
    if (separator != std::string::npos) result.erase(0, separator + 1);
    const std::size_t dot = result.rfind('.');
    if (dot != std::string::npos) result.erase(dot);
    return result;
}

}  // namespace qxgpx
