#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace qxgpx {

// Cuts a byte stream, fed in chunks of any size, into lines. CR LF, LF and a lone CR each
// end a line; a last line without an end is given by finish(). A line longer than
// kMaxLineLength keeps only its first kMaxLineLength bytes and is flagged as cut, so that
// memory stays bounded whatever the input.
class LineSplitter {
  public:
    static constexpr std::size_t kMaxLineLength = 1 << 20;

    // Calls onLine(std::string_view line, bool cut) for every line the chunk completes.
    template <typename OnLine>
    void feed(std::string_view chunk, OnLine&& onLine);
    template <typename OnLine>
    void finish(OnLine&& onLine);

  private:
    std::string pending_;  // the start of a line that the previous chunks left open
    bool pendingCut_ = false;
    bool skipLineFeed_ = false;  // the previous chunk ended in CR
    bool havePending_ = false;   // distinguishes an empty open line from none

    void append(std::string_view part);
};

template <typename OnLine>
void LineSplitter::feed(std::string_view chunk, OnLine&& onLine) {
    std::size_t pos = 0;
    if (skipLineFeed_ && !chunk.empty()) {
        if (chunk.front() == '\n') pos = 1;
        skipLineFeed_ = false;
    }
    while (pos < chunk.size()) {
        std::size_t end = chunk.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            append(chunk.substr(pos));
            havePending_ = true;
            return;
        }
        std::string_view piece = chunk.substr(pos, end - pos);
        if (havePending_) {
            append(piece);
            onLine(std::string_view(pending_), pendingCut_);
            pending_.clear();
            pendingCut_ = false;
            havePending_ = false;
        } else if (piece.size() > kMaxLineLength) {
            onLine(piece.substr(0, kMaxLineLength), true);
        } else {
            onLine(piece, false);
        }
        pos = end + 1;
        if (chunk[end] == '\r') {
            if (pos == chunk.size()) {
                skipLineFeed_ = true;
            } else if (chunk[pos] == '\n') {
                ++pos;
            }
        }
    }
}

template <typename OnLine>
void LineSplitter::finish(OnLine&& onLine) {
    if (havePending_) {
        onLine(std::string_view(pending_), pendingCut_);
        pending_.clear();
        pendingCut_ = false;
        havePending_ = false;
    }
    skipLineFeed_ = false;
}

}  // namespace qxgpx
