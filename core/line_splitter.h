#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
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
    // Does the same, first offering each line that starts at least kOfferedBytes before the
    // chunk's end to takeLine(const char* start), which may take the line whole in the pass
    // that finds its end: it returns the line's length, its end byte following, or -1 to
    // have the line found and given to onLine.
    static constexpr std::size_t kOfferedBytes = 64;
    template <typename TakeLine, typename OnLine>
    void feed(std::string_view chunk, TakeLine&& takeLine, OnLine&& onLine);
    template <typename OnLine>
    void finish(OnLine&& onLine);

  private:
    std::string pending_;  // the start of a line that the previous chunks left open
    bool pendingCut_ = false;
    bool skipLineFeed_ = false;  // the previous chunk ended in CR
    bool havePending_ = false;   // distinguishes an empty open line from none

    void append(std::string_view part);
};

// Returns the first CR or LF in [from, end), or `end`; each byte is looked at once, with SIMD
// instructions where the target has them.
const char* findLineEnd(const char* from, const char* end);
// Does the same with 64-bit words alone, on every target.
const char* findLineEndPortable(const char* from, const char* end);
// Returns the last CR or LF in [from, end), or nullptr, looking from the end; with SIMD
// instructions where the target has them.
const char* findLastLineEnd(const char* from, const char* end);
// Does the same with 64-bit words alone, on every target.
const char* findLastLineEndPortable(const char* from, const char* end);

template <typename OnLine>
void LineSplitter::feed(std::string_view chunk, OnLine&& onLine) {
    feed(
        chunk, [](const char*) { return -1; }, onLine);
}

template <typename TakeLine, typename OnLine>
void LineSplitter::feed(std::string_view chunk, TakeLine&& takeLine, OnLine&& onLine) {
    const char* const begin = chunk.data();
    const char* const end = begin + chunk.size();
    const char* pos = begin;
    if (skipLineFeed_ && pos < end) {
        if (*pos == '\n') ++pos;
        skipLineFeed_ = false;
    }
    while (pos < end) {
        const char* lineEnd = nullptr;
        if (!havePending_ && static_cast<std::size_t>(end - pos) >= kOfferedBytes) {
            if (const int taken = takeLine(pos); taken >= 0) lineEnd = pos + taken;
        }
        if (lineEnd == nullptr) {
            lineEnd = findLineEnd(pos, end);
            if (lineEnd == end) {
                append(std::string_view(pos, static_cast<std::size_t>(end - pos)));
                havePending_ = true;
                return;
            }
            const std::string_view piece(pos, static_cast<std::size_t>(lineEnd - pos));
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
        }
        pos = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (pos == end) {
                skipLineFeed_ = true;
            } else if (*pos == '\n') {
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
