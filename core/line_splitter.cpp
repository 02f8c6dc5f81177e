#include "core/line_splitter.h"

namespace qxgpx {

void LineSplitter::append(std::string_view part) {
    const std::size_t room = kMaxLineLength - std::min(pending_.size(), kMaxLineLength);
    if (part.size() > room) {
        part = part.substr(0, room);
        pendingCut_ = true;
    }
    pending_.append(part);
}

}  // namespace qxgpx
