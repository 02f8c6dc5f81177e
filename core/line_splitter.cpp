/*
 * Finds line ends from the front or the back of a range, and gathers the open line that
 * LineSplitter carries from chunk to chunk. The searches test blocks of 16 or 8 bytes while a
 * whole block remains, then finish with smaller steps, so they never read outside the range.
 */
#include "core/line_splitter.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/byte_words_p.h"

namespace qxgpx {
namespace {

const char* findLineEndBytes(const char* from, const char* end) {
    while (from < end && *from != '\r' && *from != '\n') ++from;
    return from;
}

}  // namespace

const char* findLineEndPortable(const char* from, const char* end) {
    using namespace byte_words;
    while (end - from >= 8) {
        const Word word = loadWord(from);
        if (const Word found = matchBytes(word, '\r') | matchBytes(word, '\n')) {
            // A match marks its byte's high bit: a line end in byte 2 sets bit 23, and 23 / 8
            // gives 2.
            return from + std::countr_zero(found) / 8;
        }
        from += 8;
    }
    return findLineEndBytes(from, end);
}

const char* findLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (found != 0) return from + std::countr_zero(static_cast<unsigned>(found));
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
        const Word word = loadWord(end - 8);
        if (const Word found = matchBytes(word, '\r') | matchBytes(word, '\n')) {
            return end - 8 + (63 - std::countl_zero(found)) / 8;
        }
        end -= 8;
    }
    while (end > from) {
        --end;
        if (*end == '\r' || *end == '\n') return end;
    }
    return nullptr;
}

const char* findLastLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        // Bit i stands for byte i, and the highest one set is the last line end: for 0x12, 31 - 27
        // gives byte 4.
        if (found != 0) return end - 16 + (31 - std::countl_zero(static_cast<unsigned>(found)));
        end -= 16;
    }
#endif
    return findLastLineEndPortable(from, end);
}

void LineSplitter::append(std::string_view part) {
    // The min() keeps the unsigned subtraction from wrapping. With 6 bytes of room, a part of 10
    // loses its last 4 and marks the line as cut; a part of exactly 6 does not.
    const std::size_t room = kMaxLineLength - std::min(pending_.size(), kMaxLineLength);
    if (part.size() > room) {
        part = part.substr(0, room);
        pendingCut_ = true;
    }
    pending_.append(part);
}

}  // namespace qxgpx
