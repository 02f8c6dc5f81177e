#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/log/source_row.h"

namespace qxgpx {
namespace detail {

// One bit for each of a line's first 64 bytes, bit i for byte i, in four classes.
struct ByteClasses {
    std::uint64_t commas = 0;
    std::uint64_t digits = 0;
    std::uint64_t points = 0;
    std::uint64_t lineEnds = 0;  // CR and LF

    bool operator==(const ByteClasses&) const = default;
};

}  // namespace detail

// Reads a line of the shape the logger writes ("YYYY-MM-DD HH:MM:SS,lon,E,lat,N,ele,speed",
// plain decimals, at most kLongestLine bytes) in one pass, in place, without allocating. It
// answers only when it is sure: a line it reads gives exactly the row readRow gives; any
// other line, accepted by readRow or not, is left to readRow. Keeps the day of the last date
// it read, since a log's rows come many to a day.
class FastRowReader {
  public:
    static constexpr std::size_t kLongestLine = 64;

    // The row's speed field as parseDecimalFloat reads it, where it could be read in place.
    struct Speed {
        bool read = false;  // false: the field is parseDecimalFloat's to read
        float value = 0;
    };

    // The row's latitude and longitude in degrees, read from their digits as placeDegrees
    // reads their texts, to the last bit.
    struct Place {
        double latitude = 0;
        double longitude = 0;
    };

    // Fills `row` as readRow(line) would and returns true, or returns false when readRow
    // must decide; fills `speed` and `place` too when given them. `line` is a whole line
    // without its end, never one the splitter cut.
    bool read(std::string_view line, SourceRow& row, Speed* speed = nullptr,
              Place* place = nullptr);
    // Reads, as read() does, the line that starts at `text` and ends (CR or LF) within its
    // first kLongestLine bytes, all of which must be readable; finds its end in the same pass.
    // Returns the line's length, or -1 when it is left to the splitter and readRow.
    int readLineAt(const char* text, SourceRow& row, Speed* speed = nullptr);
    // Does the same, and fills `place`.
    int readLineAt(const char* text, SourceRow& row, Speed* speed, Place& place);

  private:
    bool readClassified(const char* text, int size, const detail::ByteClasses& classes,
                        SourceRow& row, Speed* speed, Place* place);
    int readWholeLineAt(const char* text, SourceRow& row, Speed* speed, Place* place);
    std::uint64_t dayText_ = 0;  // "YYYY-MM-" of the cached day
    std::uint16_t dayTail_ = 0;  // "DD"
    bool haveDay_ = false;
    std::chrono::local_days day_{};
};

// Reads a line as a conversion does: in place where the fast reader answers, by readRow
// otherwise, which passes over a line the splitter cut. `speed`, when given, tells whether
// the fast reader read the speed field, and its value; `place`, when given, receives the
// row's degrees, from placeDegrees where readRow read the row.
std::optional<SourceRow> readLine(FastRowReader& fast, std::string_view line, bool cut,
                                  std::string& scratch, FastRowReader::Speed* speed,
                                  FastRowReader::Place* place = nullptr);

namespace detail {

// Classifies the `size` (16 to 64) bytes at `text`, with SIMD instructions where the
// target has them; the bits from `size` on are 0.
ByteClasses classifyBytes(const char* text, std::size_t size);
// Does the same with 64-bit words alone, on every target.
ByteClasses classifyBytesPortable(const char* text, std::size_t size);

}  // namespace detail
}  // namespace qxgpx
