#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Eight bytes at a time in a 64-bit word, the first byte in the lowest, for the scans that
// have no SIMD instructions or that look at a field in place.
namespace qxgpx::byte_words {

using Word = std::uint64_t;

constexpr Word kOnes = 0x0101010101010101ULL;
constexpr Word kHighBits = 0x8080808080808080ULL;

// Loads eight bytes with the first in the lowest byte, whatever the machine's byte order.
inline Word loadWord(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Sets the high bit of every byte equal to `c`, exactly for every byte.
inline Word matchBytes(Word word, char c) {
    const Word x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// Sets the high bit of every byte outside printable ASCII (a control character, DEL or any
// byte from 0x80), exactly for every byte.
inline Word matchUnprintable(Word word) {
    const Word low = word & ~kHighBits;
    const Word fromSpace = low + kOnes * (0x80 - 0x20);  // high bit: at least 0x20
    const Word belowDelete = ~(low + kOnes);             // high bit: below 0x7F
    return ~(fromSpace & belowDelete & ~word) & kHighBits;
}

// Sets the high bit of every CR and LF byte.
inline Word matchLineEnds(Word word) { return matchBytes(word, '\r') | matchBytes(word, '\n'); }

#if defined(__SSE2__)
// Does the same for sixteen bytes, setting each CR and LF byte whole.
inline __m128i matchLineEnds(__m128i bytes) {
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
}
#endif

}  // namespace qxgpx::byte_words
