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

    // Where the bytes a splitter is given start in the log: at a line's start, just after a
    // CR (an LF first is then that CR's), or inside a line, whose rest up to and with its
    // end is no line of this splitter's.
    enum class Start { AtLine, AfterCr, InsideLine };
    explicit LineSplitter(Start start = Start::AtLine)
        : skipLineFeed_(start == Start::AfterCr), skipLine_(start == Start::InsideLine) {}

    // Where a block of the log, taken from `start`, is cut so that splitters of their own, one
    // for each block, give together the lines one splitter gives for the whole: after the
    // last line end, or after all of a line longer than kept, or not yet.
    struct BlockCut {
        std::size_t size = 0;        // of the block's first bytes that go to a splitter now
        Start next = Start::AtLine;  // how the bytes after them start
        bool dropAll = false;        // the block, inside a line and without an end, gives no line
    };
    // `searched`: the block's first bytes, already known to hold no line end.
    static BlockCut cutAfterLastLine(std::string_view block, Start start, std::size_t searched);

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
    bool skipLine_ = false;      // inside a line that is not this splitter's to give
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
    if (skipLine_) {
        pos = findLineEnd(pos, end);
        if (pos == end) return;
        skipLine_ = false;
        skipLineFeed_ = *pos == '\r';
        ++pos;
    }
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
    skipLine_ = false;
}

}  // namespace qxgpx
