#include "core/log/fast_row_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "core/base/ascii_p.h"
#include "core/base/byte_words_p.h"
#include "core/base/coordinates.h"
#include "core/base/number_reading.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qxgpx {
namespace {

using ascii::twoDigits;
using byte_words::kHighBits;
using byte_words::kOnes;
using byte_words::loadWord;
using byte_words::matchBytes;
using byte_words::matchLineEnds;
using byte_words::Word;

// Sets the high bit of every byte that is an ASCII digit, exactly for every byte.
Word digitBytes(Word word) {
    const Word low = word & ~kHighBits;
    return (low + 0x5050505050505050ULL) & ~(low + 0x4646464646464646ULL) & ~word & kHighBits;
}

// Gathers the high bits of the eight bytes into the low eight bits, byte i to bit i.
Word gatherHighBits(Word marks) { return ((marks >> 7) * 0x0102040810204080ULL) >> 56; }

constexpr Word byteAt(int index, unsigned char value) {
    return static_cast<Word>(value) << (8 * index);
}
constexpr Word bytesAt(std::initializer_list<int> indexes) {
    Word mask = 0;
    for (int i : indexes) mask |= byteAt(i, 0xFF);
    return mask;
}

// "YYYY-MM-DD HH:MM:SS,": the digits as bits of the line's classes, and the marks in bytes
// 0-7, 8-15 and 16-19 (read as bytes 12-19).
constexpr Word kDateDigits = [] {
    Word bits = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) bits |= Word(1) << i;
    return bits;
}();
constexpr Word kMarks0 = bytesAt({4, 7});
constexpr Word kMarkText0 = byteAt(4, '-') | byteAt(7, '-');
constexpr Word kMarks1 = bytesAt({2, 5});
constexpr Word kMarkText1 = byteAt(2, ' ') | byteAt(5, ':');
constexpr Word kMarks2 = bytesAt({4, 7});
constexpr Word kMarkText2 = byteAt(4, ':') | byteAt(7, ',');
constexpr int kDateFieldLength = 19;
// The date, its comma, and six more commas around one-digit coordinates.
constexpr std::size_t kShortestRow = kDateFieldLength + 8;

// The bits below `count`, for any count from 1 to 64.
Word bitsBelow(int count) { return (Word(2) << (count - 1)) - 1; }

struct PlainDecimal {
    int signLength = 0;
    int wholeDigits = 0;
    int point = 0;  // where the point is, or the field's end
};

// Tells whether bytes [begin, end) are a plain decimal, "-" then digits with one "." at
// most, of 1 to kMaxDecimalDigits digits leading zeros included, so that isXsdDecimal holds.
[[gnu::always_inline]] inline bool isPlainDecimal(const detail::ByteClasses& classes,
                                                  const char* text, int begin, int end,
                                                  PlainDecimal& number) {
    const Word field = bitsBelow(end) & ~bitsBelow(begin);
    const Word sign = begin < end && text[begin] == '-' ? Word(1) << begin : 0;
    const Word points = classes.points & field;
    if ((field & ~(classes.digits | points | sign)) != 0 || (points & (points - 1)) != 0) {
        return false;
    }
    number.signLength = sign != 0 ? 1 : 0;
    number.point = points != 0 ? std::countr_zero(points) : end;
    number.wholeDigits = number.point - begin - number.signLength;
    const int digits = end - begin - number.signLength - (points != 0 ? 1 : 0);
    return digits >= 1 && digits <= kMaxDecimalDigits;
}

// Packs three bytes into one number that orders as the text does.
std::uint32_t threeBytes(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<unsigned char>(p[2]);
}

// Tells whether the field is a plain decimal longitude whose whole part lies below 180, so
// that comparing it with the bound exactly needs no look at the fraction or the sign.
[[gnu::always_inline]] inline bool isLongitudeBelowBound(const detail::ByteClasses& classes,
                                                         const char* text, int begin, int end,
                                                         PlainDecimal& number) {
    if (!isPlainDecimal(classes, text, begin, end, number) || number.wholeDigits > 3) return false;
    // Three whole digits compare as text; the two bytes after a shorter whole part are
    // within the line, which goes on past the field.
    return number.wholeDigits < 3 ||
           threeBytes(text + begin + number.signLength) < threeBytes("180");
}

// Does the same for a latitude below 90; a whole part of three digits is left to readRow.
[[gnu::always_inline]] inline bool isLatitudeBelowBound(const detail::ByteClasses& classes,
                                                        const char* text, int begin, int end,
                                                        PlainDecimal& number) {
    if (!isPlainDecimal(classes, text, begin, end, number) || number.wholeDigits > 2) return false;
    return number.wholeDigits < 2 || text[begin + number.signLength] != '9';
}

// Reads eight digits of values 0 to 9, the first in the lowest byte, as one whole number.
std::uint32_t eightDigitValues(Word word) {
    word = word * 10 + (word >> 8);
    constexpr Word kPairs = 0x000000FF000000FFULL;
    word = ((word & kPairs) * (100 + (1000000ULL << 32)) +
            ((word >> 16) & kPairs) * (1 + (10000ULL << 32))) >>
           32;
    return static_cast<std::uint32_t>(word);
}

// Reads eight ASCII digits, the first in the lowest byte, as one whole number.
std::uint32_t eightDigits(Word word) { return eightDigitValues(word - kOnes * '0'); }

// Reads the speed field [begin, end) where it is a plain decimal of at most seven digits, the
// form every speed the device writes has; leaves any other field unread.
FastRowReader::Speed readSpeed(const detail::ByteClasses& classes, const char* text, int begin,
                               int end) {
    const bool negative = begin < end && text[begin] == '-';
    const int length = end - begin - (negative ? 1 : 0);
    if (length < 1 || length > 8) return {};
    // The word of the field's last eight bytes, which lie within the line: its first field
    // alone is longer. Bit i of the masks is byte i of the word.
    const int wordStart = end - 8;
    const int firstByte = 8 - length;
    const Word field = 0xFF & (Word(0xFF) << firstByte);
    const Word digits = (classes.digits >> wordStart) & field;
    const Word points = (classes.points >> wordStart) & field;
    // Eight bytes without a point would be eight digits.
    if ((digits | points) != field || (points & (points - 1)) != 0 || digits == 0 ||
        (points == 0 && length == 8)) {
        return {};
    }
    Word word = loadWord(text + wordStart);
    const Word before = (Word(1) << (8 * firstByte)) - 1;
    word = (word & ~before) | (kOnes * '0' & before);
    int fractionDigits = 0;
    if (points != 0) {
        // The bytes before the point move up into its place, and a '0' leads them.
        const int point = std::countr_zero(points);
        fractionDigits = 7 - point;
        word = (word & (~Word(0) << 8 << (8 * point))) |
               (word & ((Word(1) << (8 * point)) - 1)) << 8 | Word('0');
    }
    return {true, shortDecimalValue(eightDigits(word), fractionDigits, negative)};
}

std::string_view field(const char* text, int begin, int end) {
    return std::string_view(text + begin, static_cast<std::size_t>(end - begin));
}

// Eight bytes of 0, then eight of 0xFF: the word at `count` keeps a word's last `count` bytes.
constexpr std::array<unsigned char, 16> kLastBytes = {
    0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

const char* lastBytes(int count) {
    return reinterpret_cast<const char*>(kLastBytes.data()) + count;
}

// Where a coordinate's digits lie: its whole part, of at most three digits, ends at `point`
// (the field's end where it has no point), its fraction at the field's end. The eight bytes
// before each lie within the line, whose first field alone is longer.
struct CoordinateDigits {
    int begin = 0;
    int point = 0;
    int end = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool negative = false;
};

CoordinateDigits digitsOf(const PlainDecimal& number, int begin, int end) {
    return {begin,
            number.point,
            end,
            number.wholeDigits,
            number.point < end ? end - number.point - 1 : 0,
            number.signLength != 0};
}

// The most fraction digits read in place, in one word.
constexpr int kFractionDigitsInPlace = 8;

// A coordinate's whole part and fraction, each read as one whole number.
struct WholeAndFraction {
    std::uint32_t whole;
    std::uint32_t fraction;
};

#if defined(__SSE2__)
// Reads a coordinate's whole part and fraction as four 32-bit lanes of four digits each, the
// whole part's two first: a digit's byte XOR '0' is its value, the bytes before each part are
// masked out, and the 16-bit lanes of the digits are paired, then paired again.
[[gnu::always_inline]] inline __m128i digitFours(const char* text, const CoordinateDigits& digits) {
    auto word = [](const char* at) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    };
    const __m128i bytes =
        _mm_unpacklo_epi64(word(text + digits.point - 8), word(text + digits.end - 8));
    const __m128i kept = _mm_unpacklo_epi64(word(lastBytes(digits.wholeDigits)),
                                            word(lastBytes(digits.fractionDigits)));
    const __m128i values = _mm_and_si128(_mm_xor_si128(bytes, _mm_set1_epi8('0')), kept);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ten = _mm_set1_epi32(0x0001000A);  // 16-bit lanes of 10 and 1
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(values, zero), ten),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), ten));
    return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100 and 1
}

// Reads both coordinates' whole parts and fractions at once, their fours paired together.
[[gnu::always_inline]] inline void readBothInPlace(const char* text, const CoordinateDigits& first,
                                                   const CoordinateDigits& second,
                                                   WholeAndFraction& firstValue,
                                                   WholeAndFraction& secondValue) {
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(digitFours(text, first), digitFours(text, second)),
                       _mm_set1_epi32(0x00012710));  // 10000 and 1
    alignas(16) std::uint32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), eights);
    firstValue = {parts[0], parts[1]};
    secondValue = {parts[2], parts[3]};
}
#else
// Reads the `count` (0 to 8) digits that end at `end` as one whole number.
std::uint32_t digitsBefore(const char* text, int end, int count) {
    const Word values = loadWord(text + end - 8) ^ (kOnes * '0');
    return eightDigitValues(values & loadWord(lastBytes(count)));
}

// Does the same with 64-bit words.
void readBothInPlace(const char* text, const CoordinateDigits& first,
                     const CoordinateDigits& second, WholeAndFraction& firstValue,
                     WholeAndFraction& secondValue) {
    for (auto [digits, value] :
         {std::pair{&first, &firstValue}, std::pair{&second, &secondValue}}) {
        *value = {digitsBefore(text, digits->point, digits->wholeDigits),
                  digitsBefore(text, digits->end, digits->fractionDigits)};
    }
}
#endif

double degreesOf(const CoordinateDigits& digits, const WholeAndFraction& value) {
    static constexpr std::uint32_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                     100000, 1000000, 10000000, 100000000};
    static_assert(std::size(kPowersOfTen) == kFractionDigitsInPlace + 1);
    return plainDecimalValue(
        std::uint64_t{value.whole} * kPowersOfTen[digits.fractionDigits] + value.fraction,
        digits.fractionDigits, digits.negative);
}

// Reads the degrees of the longitude and latitude fields that isLongitudeBelowBound and
// isLatitudeBelowBound took, whose whole parts have at most three digits: the digits before
// the point and those after it as one whole number, and placeDegrees's arithmetic on it. A
// fraction of more than eight digits, which the device never writes, is placeDegrees's.
// `commas` are the row's first seven, which bound the fields.
[[gnu::always_inline]] inline void readPlace(const char* text, const int (&commas)[7],
                                             const PlainDecimal& longitudeField,
                                             const PlainDecimal& latitudeField,
                                             FastRowReader::Place& place) {
    const CoordinateDigits longitude = digitsOf(longitudeField, commas[0] + 1, commas[1]);
    const CoordinateDigits latitude = digitsOf(latitudeField, commas[2] + 1, commas[3]);
    if (longitude.fractionDigits > kFractionDigitsInPlace ||
        latitude.fractionDigits > kFractionDigitsInPlace) {
        place = {placeDegrees(field(text, latitude.begin, latitude.end)),
                 placeDegrees(field(text, longitude.begin, longitude.end))};
        return;
    }
    WholeAndFraction longitudeValue, latitudeValue;
    readBothInPlace(text, longitude, latitude, longitudeValue, latitudeValue);
    place = {degreesOf(latitude, latitudeValue), degreesOf(longitude, longitudeValue)};
}

// Both forms read a line in windows of `WindowSize` bytes at 0, WindowSize, ... up to 64,
// each moved back to end with the line where it would pass it: overlapping windows mark the
// same bytes alike, and nothing outside the line is read. Every line is at least one window
// long. The windows are always 64 / WindowSize, so that no branch depends on the length.
template <int WindowSize, typename Classify>
[[gnu::always_inline]] inline detail::ByteClasses classifyInWindows(const char* text, int size,
                                                                    Classify classify) {
    detail::ByteClasses classes;
    for (int at = 0; at < 64; at += WindowSize) {
        const int start = std::min(at, size - WindowSize);
        const detail::ByteClasses window = classify(text + start);
        classes.commas |= window.commas << start;
        classes.digits |= window.digits << start;
        classes.points |= window.points << start;
        classes.lineEnds |= window.lineEnds << start;
    }
    return classes;
}

[[gnu::always_inline]] inline detail::ByteClasses classifyPortable(const char* text,
                                                                   std::size_t size) {
    return classifyInWindows<8>(text, static_cast<int>(size), [](const char* at) {
        const Word word = loadWord(at);
        return detail::ByteClasses{
            gatherHighBits(matchBytes(word, ',')), gatherHighBits(digitBytes(word)),
            gatherHighBits(matchBytes(word, '.')), gatherHighBits(matchLineEnds(word))};
    });
}

// Inlined where a row is read, so that the classes stay in registers.
[[gnu::always_inline]] inline detail::ByteClasses classify(const char* text, std::size_t size) {
#if defined(__SSE2__)
    return classifyInWindows<16>(text, static_cast<int>(size), [](const char* at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        auto bits = [](__m128i marks) {
            return static_cast<Word>(static_cast<unsigned>(_mm_movemask_epi8(marks)));
        };
        // Adding 0x50 takes '0'...'9' to the ten lowest signed bytes, -128...-119, and every
        // other byte above them.
        const __m128i digits =
            _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x50)), _mm_set1_epi8(-118));
        return detail::ByteClasses{bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))), bits(digits),
                                   bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))),
                                   bits(matchLineEnds(bytes))};
    });
#else
    return classifyPortable(text, size);
#endif
}

}  // namespace

namespace detail {

ByteClasses classifyBytesPortable(const char* text, std::size_t size) {
    return classifyPortable(text, size);
}

ByteClasses classifyBytes(const char* text, std::size_t size) { return classify(text, size); }

}  // namespace detail

// `classes` has no comma from `size` on.
[[gnu::always_inline]] inline bool FastRowReader::readClassified(const char* text, int size,
                                                                 const detail::ByteClasses& classes,
                                                                 SourceRow& row, Speed* speed,
                                                                 Place* place) {
    const Word dayWord = loadWord(text);
    const Word clockWord = loadWord(text + 8);
    const Word tailWord = loadWord(text + 12);
    if ((classes.digits & kDateDigits) != kDateDigits || (dayWord & kMarks0) != kMarkText0 ||
        (clockWord & kMarks1) != kMarkText1 || (tailWord & kMarks2) != kMarkText2) {
        return false;
    }
    std::uint16_t dayTail;
    std::memcpy(&dayTail, text + 8, sizeof dayTail);
    if (!haveDay_ || dayWord != dayText_ || dayTail != dayTail_) {
        using namespace std::chrono;
        const year_month_day date{year(twoDigits(text) * 100 + twoDigits(text + 2)),
                                  month(static_cast<unsigned>(twoDigits(text + 5))),
                                  day(static_cast<unsigned>(twoDigits(text + 8)))};
        // A date no log holds is readRow's to refuse.
        if (!isLogDate(date)) return false;
        day_ = local_days(date);
        dayText_ = dayWord;
        dayTail_ = dayTail;
        haveDay_ = true;
    }
    const int hours = twoDigits(text + 11);
    const int minutes = twoDigits(text + 14);
    const int seconds = twoDigits(text + 17);
    if (hours > 23 || minutes > 59 || seconds > 59) return false;

    // The date's comma is the first; the first seven end the fields readRow reads, the
    // seventh being the line end when there is none.
    int commas[7];
    Word rest = classes.commas;
    for (int& comma : commas) {
        comma = rest != 0 ? std::countr_zero(rest) : size;
        rest &= rest - 1;
    }
    if (commas[5] == size) return false;
    // A ",,," that begins at one of them would have to be removed first.
    const Word triples = classes.commas & (classes.commas >> 1) & (classes.commas >> 2);
    if (triples != 0 && std::countr_zero(triples) <= commas[6]) return false;

    PlainDecimal longitude, latitude;
    if (!isLongitudeBelowBound(classes, text, commas[0] + 1, commas[1], longitude) ||
        !isLatitudeBelowBound(classes, text, commas[2] + 1, commas[3], latitude)) {
        return false;
    }
    const int elevationStart = commas[4] + 1;
    PlainDecimal elevation;
    if (elevationStart != commas[5] &&
        !isPlainDecimal(classes, text, elevationStart, commas[5], elevation)) {
        return false;
    }
    if (place != nullptr) readPlace(text, commas, longitude, latitude, *place);

    row.time = day_ + std::chrono::seconds(hours * 3600 + minutes * 60 + seconds);
    row.longitude = field(text, commas[0] + 1, commas[1]);
    row.latitude = field(text, commas[2] + 1, commas[3]);
    row.elevation = field(text, elevationStart, commas[5]);
    row.speed = field(text, commas[5] + 1, commas[6]);
    if (speed != nullptr) *speed = readSpeed(classes, text, commas[5] + 1, commas[6]);
    return true;
}

bool FastRowReader::read(std::string_view line, SourceRow& row, Speed* speed, Place* place) {
    if (line.size() < kShortestRow || line.size() > kLongestLine) return false;
    return readClassified(line.data(), static_cast<int>(line.size()),
                          classify(line.data(), line.size()), row, speed, place);
}

std::optional<SourceRow> readLine(FastRowReader& fast, std::string_view line, bool cut,
                                  std::string& scratch, FastRowReader::Speed* speed,
                                  FastRowReader::Place* place) {
    SourceRow row;
    if (!cut && fast.read(line, row, speed, place)) return row;
    if (speed != nullptr) *speed = {};
    std::optional<SourceRow> read = readRow(line, scratch, cut);
    if (read && place != nullptr) {
        *place = {placeDegrees(read->latitude), placeDegrees(read->longitude)};
    }
    return read;
}

[[gnu::always_inline]] inline int FastRowReader::readWholeLineAt(const char* text, SourceRow& row,
                                                                 Speed* speed, Place* place) {
    detail::ByteClasses classes = classify(text, kLongestLine);
    if (classes.lineEnds == 0) return -1;
    const int size = std::countr_zero(classes.lineEnds);
    if (size < static_cast<int>(kShortestRow)) return -1;
    // The commas of the line alone, as read() has them; the other classes are looked at
    // within the line's fields only.
    classes.commas &= bitsBelow(size);
    return readClassified(text, size, classes, row, speed, place) ? size : -1;
}

// Each form its own function, so that a row read without its place pays nothing for it.
int FastRowReader::readLineAt(const char* text, SourceRow& row, Speed* speed) {
    return readWholeLineAt(text, row, speed, nullptr);
}

int FastRowReader::readLineAt(const char* text, SourceRow& row, Speed* speed, Place& place) {
    return readWholeLineAt(text, row, speed, &place);
}

}  // namespace qxgpx
