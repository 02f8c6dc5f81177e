#include "web/engine/save_names.h"

#include <string_view>

#include "core/file_name.h"

namespace qxgpx::web {

SaveNames saveNames(const std::string& fileName) {
    constexpr std::string_view kGpx = ".gpx";
    std::string name = fName(fileName);
    if (name.size() + kGpx.size() > kMaxSaveNameBytes) {
        std::size_t end = kMaxSaveNameBytes - kGpx.size();
        // Back to the first byte of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    return {name + std::string(kGpx), name + ".report.csv"};
}

}  // namespace qxgpx::web
