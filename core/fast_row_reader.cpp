#include "fast_row_reader.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace qxgpx {
namespace {

using Word = std::uint64_t;

constexpr Word kOnes = 0x0101010101010101ULL;
constexpr Word kHighBits = 0x8080808080808080ULL;

// Loads eight bytes with the first in the lowest byte, whatever the machine's byte order.
Word loadWord(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Sets the high bit of every byte that is zero. Exact for the lowest such byte; bytes above
// it may be marked wrongly, which no caller looks at.
Word zeroBytes(Word word) { return (word - kOnes) & ~word & kHighBits; }

// Sets the high bit of every byte that is an ASCII digit, exactly for every byte.
Word digitBytes(Word word) {
    const Word low = word & ~kHighBits;
    return (low + 0x5050505050505050ULL) & ~(low + 0x4646464646464646ULL) & ~word & kHighBits;
}

constexpr Word byteAt(int index, unsigned char value) {
    return static_cast<Word>(value) << (8 * index);
}
constexpr Word highBitsAt(std::initializer_list<int> indexes) {
    Word mask = 0;
    for (int i : indexes) mask |= byteAt(i, 0x80);
    return mask;
}
constexpr Word bytesAt(std::initializer_list<int> indexes) {
    Word mask = 0;
    for (int i : indexes) mask |= byteAt(i, 0xFF);
    return mask;
}

// "YYYY-MM-" in bytes 0-7, "DD HH:MM" in 8-15, ":SS," in 16-19 (read as bytes 12-19).
constexpr Word kDigits0 = highBitsAt({0, 1, 2, 3, 5, 6});
constexpr Word kMarks0 = bytesAt({4, 7});
constexpr Word kMarkText0 = byteAt(4, '-') | byteAt(7, '-');
constexpr Word kDigits1 = highBitsAt({0, 1, 3, 4, 6, 7});
constexpr Word kMarks1 = bytesAt({2, 5});
constexpr Word kMarkText1 = byteAt(2, ' ') | byteAt(5, ':');
constexpr Word kDigits2 = highBitsAt({5, 6});
constexpr Word kMarks2 = bytesAt({4, 7});
constexpr Word kMarkText2 = byteAt(4, ':') | byteAt(7, ',');
constexpr std::size_t kDateFieldLength = 19;

const char* findComma(const char* p, const char* end) {
    constexpr Word kCommas = kOnes * static_cast<unsigned char>(',');
    while (end - p >= 8) {
        if (const Word found = zeroBytes(loadWord(p) ^ kCommas)) {
            return p + std::countr_zero(found) / 8;
        }
        p += 8;
    }
    while (p < end && *p != ',') ++p;
    return p;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Schema processors need not read decimals of more digits than this (see isXsdDecimal).
constexpr std::ptrdiff_t kMaxDecimalDigits = 18;

// A field read as a plain decimal: optional "-", digits, optional "." and digits.
struct PlainDecimal {
    const char* end = nullptr;  // the comma or the line end after it
    int whole = 0;              // the whole part's value, when it has at most three digits
    std::ptrdiff_t wholeDigits = 0;
};

// Reads the field at `p` as a plain decimal of at most kMaxDecimalDigits digits, leading
// zeros included, so that isXsdDecimal holds for it; false for any other field.
bool readPlainDecimal(const char* p, const char* end, PlainDecimal& number) {
    if (p < end && *p == '-') ++p;
    const char* const wholeStart = p;
    while (p < end && isDigit(*p)) ++p;
    number.wholeDigits = p - wholeStart;
    std::ptrdiff_t fractionDigits = 0;
    if (p < end && *p == '.') {
        const char* const fractionStart = ++p;
        while (p < end && isDigit(*p)) ++p;
        fractionDigits = p - fractionStart;
    }
    const std::ptrdiff_t digits = number.wholeDigits + fractionDigits;
    if ((p < end && *p != ',') || digits == 0 || digits > kMaxDecimalDigits) return false;
    number.end = p;
    number.whole = 0;
    if (number.wholeDigits <= 3) {
        for (const char* d = wholeStart; d < wholeStart + number.wholeDigits; ++d) {
            number.whole = number.whole * 10 + (*d - '0');
        }
    }
    return true;
}

// Reads a coordinate whose whole part lies below `bound`, so that the exact comparison with
// the bound needs no look at the fraction or the sign.
bool readCoordinate(const char* p, const char* end, int bound, PlainDecimal& number) {
    return readPlainDecimal(p, end, number) && number.wholeDigits <= 3 && number.whole < bound;
}

// Tells whether a ",,," begins at the comma at `comma`, which readRow would have to remove.
bool beginsTripleComma(const char* comma, const char* end) {
    return end - comma > 2 && comma[1] == ',' && comma[2] == ',';
}

std::string_view between(const char* begin, const char* end) {
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

bool FastRowReader::read(std::string_view line, SourceRow& row) {
    if (line.size() <= kDateFieldLength) return false;
    const char* const text = line.data();
    const char* const end = text + line.size();

    const Word dayWord = loadWord(text);
    const Word clockWord = loadWord(text + 8);
    const Word tailWord = loadWord(text + 12);
    if ((digitBytes(dayWord) & kDigits0) != kDigits0 || (dayWord & kMarks0) != kMarkText0 ||
        (digitBytes(clockWord) & kDigits1) != kDigits1 || (clockWord & kMarks1) != kMarkText1 ||
        (digitBytes(tailWord) & kDigits2) != kDigits2 || (tailWord & kMarks2) != kMarkText2) {
        return false;
    }
    std::uint16_t dayTail;
    std::memcpy(&dayTail, text + 8, sizeof dayTail);
    if (!haveDay_ || dayWord != dayText_ || dayTail != dayTail_) {
        using namespace std::chrono;
        const year_month_day date{year(twoDigits(text) * 100 + twoDigits(text + 2)),
                                  month(static_cast<unsigned>(twoDigits(text + 5))),
                                  day(static_cast<unsigned>(twoDigits(text + 8)))};
        // A year below 1000 and an impossible date are readRow's to refuse.
        if (text[0] == '0' || !date.ok()) return false;
        day_ = local_days(date);
        dayText_ = dayWord;
        dayTail_ = dayTail;
        haveDay_ = true;
    }
    const int hours = twoDigits(text + 11);
    const int minutes = twoDigits(text + 14);
    const int seconds = twoDigits(text + 17);
    if (hours > 23 || minutes > 59 || seconds > 59) return false;

    // Fields 1 to 6 follow the date's comma; field 6 ends at the seventh comma or the line end.
    const char* comma = text + kDateFieldLength;
    if (beginsTripleComma(comma, end)) return false;
    PlainDecimal longitude;
    if (!readCoordinate(comma + 1, end, 180, longitude) || longitude.end == end) return false;
    const char* const longitudeStart = comma + 1;
    comma = longitude.end;
    if (beginsTripleComma(comma, end)) return false;
    comma = findComma(comma + 1, end);
    if (comma == end || beginsTripleComma(comma, end)) return false;

    PlainDecimal latitude;
    if (!readCoordinate(comma + 1, end, 90, latitude) || latitude.end == end) return false;
    const char* const latitudeStart = comma + 1;
    comma = latitude.end;
    if (beginsTripleComma(comma, end)) return false;
    comma = findComma(comma + 1, end);
    if (comma == end || beginsTripleComma(comma, end)) return false;

    const char* const elevationStart = comma + 1;
    const char* elevationEnd = elevationStart;
    if (elevationStart < end && *elevationStart != ',') {
        PlainDecimal elevation;
        if (!readPlainDecimal(elevationStart, end, elevation)) return false;
        elevationEnd = elevation.end;
    }
    if (elevationEnd == end || beginsTripleComma(elevationEnd, end)) return false;

    const char* const speedStart = elevationEnd + 1;
    const char* const speedEnd = findComma(speedStart, end);
    if (speedEnd != end && beginsTripleComma(speedEnd, end)) return false;

    row.time = day_ + std::chrono::seconds(hours * 3600 + minutes * 60 + seconds);
    row.longitude = between(longitudeStart, longitude.end);
    row.latitude = between(latitudeStart, latitude.end);
    row.elevation = between(elevationStart, elevationEnd);
    row.speed = between(speedStart, speedEnd);
    return true;
}

}  // namespace qxgpx
