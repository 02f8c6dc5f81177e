#include "core/line_splitter.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qxgpx {
namespace {

const char* findLineEndBytes(const char* from, const char* end) {
    while (from < end && *from != '\r' && *from != '\n') ++from;
    return from;
}

}  // namespace

const char* findLineEndPortable(const char* from, const char* end) {
    using Word = std::uint64_t;
    constexpr Word kOnes = 0x0101010101010101ULL;
    constexpr Word kLow = 0x7F7F7F7F7F7F7F7FULL;
    // Sets the high bit of each byte equal to `c`, exactly for every byte.
    auto match = [](Word word, unsigned char c) {
        const Word x = word ^ (kOnes * c);
        return ~(((x & kLow) + kLow) | x) & ~kLow;
    };
    while (end - from >= 8) {
        Word word;
        std::memcpy(&word, from, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        if (const Word found = match(word, '\r') | match(word, '\n')) {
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

void LineSplitter::append(std::string_view part) {
    const std::size_t room = kMaxLineLength - std::min(pending_.size(), kMaxLineLength);
    if (part.size() > room) {
        part = part.substr(0, room);
        pendingCut_ = true;
    }
    pending_.append(part);
}

}  // namespace qxgpx
