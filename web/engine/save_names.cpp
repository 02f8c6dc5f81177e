#include "web/engine/save_names.h"

#include <string_view>

namespace qxgpx::web {

namespace {

// What no file system a browser saves into holds in a name: the folder separators of every
// system, the characters Windows reserves, and control characters. Byte-wise: in UTF-8 no byte
// of another character is below 0x80.
bool heldInNoName(unsigned char c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

SaveNames saveNames(const std::string& fileName, std::string_view extension) {
    // A chosen file's name is a name, never a path: what looks like a folder is the owner's.
    std::string name = fileName;
    for (char& c : name) {
        if (heldInNoName(static_cast<unsigned char>(c))) c = '_';
    }
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    if (name.size() + extension.size() > kMaxSaveNameBytes) {
        std::size_t end = kMaxSaveNameBytes - extension.size();
        // Back to the first byte of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    return {name + std::string(extension), name + ".report.csv"};
}

}  // namespace qxgpx::web
