#include "core/log/line_splitter.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/byte_words_p.h"

namespace qxgpx {
namespace {

#if defined(__SSE2__)
// One bit for each of the 16 bytes at `at` that is a CR or an LF, bit i for byte i.
unsigned lineEndBits(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(byte_words::matchLineEnds(bytes)));
}
#endif

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

const char* findLineEndBytes(const char* from, const char* end) {
    while (from < end && !isLineEnd(*from)) ++from;
    return from;
}

}  // namespace

const char* findLineEndPortable(const char* from, const char* end) {
    using namespace byte_words;
    while (end - from >= 8) {
        if (const Word found = matchLineEnds(loadWord(from))) {
            return from + std::countr_zero(found) / 8;
        }
        from += 8;
    }
    return findLineEndBytes(from, end);
}

const char* findLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    while (end - from >= 16) {
        if (const unsigned found = lineEndBits(from)) return from + std::countr_zero(found);
        from += 16;
    }
    return findLineEndBytes(from, end);
#else
    return findLineEndPortable(from, end);
#endif
}

const char* findLastLineEndPortable(const char* from, const char* end) {
    using namespace byte_words;
    while (end - from >= 8) {
        if (const Word found = matchLineEnds(loadWord(end - 8))) {
            return end - 8 + (63 - std::countl_zero(found)) / 8;
        }
        end -= 8;
    }
    while (end > from) {
        --end;
        if (isLineEnd(*end)) return end;
    }
    return nullptr;
}

const char* findLastLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    while (end - from >= 16) {
        if (const unsigned found = lineEndBits(end - 16)) {
            return end - 16 + (31 - std::countl_zero(found));
        }
        end -= 16;
    }
#endif
    return findLastLineEndPortable(from, end);
}

LineSplitter::BlockCut LineSplitter::cutAfterLastLine(std::string_view block, Start start,
                                                      std::size_t searched) {
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    if (const char* last = findLastLineEnd(begin + searched, end)) {
        // The LF of a CR LF comes later than its CR: a CR found last ends its line alone,
        // unless it is the last byte, whose LF may come next.
        const bool lastByte = last + 1 == end;
        return {static_cast<std::size_t>(last - begin) + 1,
                lastByte && *last == '\r' ? Start::AfterCr : Start::AtLine, false};
    }
    // No line end: the rest of a line, or its start.
    if (start == Start::InsideLine) return {0, Start::InsideLine, true};
    if (block.size() > kMaxLineLength) return {block.size(), Start::InsideLine, false};
    return {0, start, false};
}

void LineSplitter::append(std::string_view part) {
    const std::size_t room = kMaxLineLength - std::min(pending_.size(), kMaxLineLength);
    if (part.size() > room) {
        part = part.substr(0, room);
        pendingCut_ = true;
    }
    pending_.append(part);
}

}  // namespace qxgpx
