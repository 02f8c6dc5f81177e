// Fuzzes the fast row reader against the exact one: the input's lines go through one fast
// reader in turn, so that its kept day meets every kind of neighbour, and wherever the fast
// reader answers, its row must be the one readRow gives, and the speed it reads in place the
// number parseDecimalFloat reads; read at a line's start, it answers alike.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/number_reading.h"
#include "core/log/fast_row_reader.h"
#include "core/log/source_row.h"
#include "fuzz/reference.h"

namespace {

using namespace qxgpx;
using fuzz::check;

// The float's bits, so that -0 and 0 differ.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Holds both byte classifiers to the plain rule, byte by byte.
void checkClasses(std::string_view line) {
    if (line.size() < 16 || line.size() > FastRowReader::kLongestLine) return;
    detail::ByteClasses expected;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::uint64_t bit = std::uint64_t(1) << i;
        if (line[i] == ',') expected.commas |= bit;
        if (line[i] >= '0' && line[i] <= '9') expected.digits |= bit;
        if (line[i] == '.') expected.points |= bit;
        if (line[i] == '\r' || line[i] == '\n') expected.lineEnds |= bit;
    }
    check(detail::classifyBytes(line.data(), line.size()) == expected, "classifyBytes", line);
    check(detail::classifyBytesPortable(line.data(), line.size()) == expected,
          "classifyBytesPortable", line);
}

void compare(FastRowReader& fast, std::string_view input) {
    // Each line is copied to a buffer of its own size, so that a read past its end is caught.
    const std::vector<char> copy(input.begin(), input.end());
    const std::string_view line(copy.data(), copy.size());
    checkClasses(line);
    SourceRow row;
    FastRowReader::Speed speed;
    if (!fast.read(line, row, &speed)) return;
    std::string scratch;
    const auto exact = readRow(line, scratch);
    check(exact.has_value(), "the fast reader accepts only what readRow accepts", line);
    check(row.time == exact->time, "the fast row's time", line);
    check(row.longitude == exact->longitude, "the fast row's longitude", line);
    check(row.latitude == exact->latitude, "the fast row's latitude", line);
    check(row.elevation == exact->elevation, "the fast row's elevation", line);
    check(row.speed == exact->speed, "the fast row's speed", line);
    if (speed.read) {
        const std::optional<float> number = parseDecimalFloat(row.speed);
        check(number.has_value() && bitsOf(*number) == bitsOf(speed.value),
              "the fast row's speed number, bit for bit", line);
    }
}

// At the start of each line that the input goes on past far enough, readLineAt answers as
// read() does for the line up to its first CR or LF, finding that end itself.
void compareFromLineStarts(std::string_view input) {
    const std::vector<char> copy(input.begin(), input.end());
    const std::string_view text(copy.data(), copy.size());
    FastRowReader fromStart;
    FastRowReader whole;
    for (std::size_t pos = 0; text.size() - pos >= FastRowReader::kLongestLine;) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        const std::string_view line = text.substr(pos, end - pos);
        SourceRow row;
        SourceRow expected;
        FastRowReader::Speed speed;
        FastRowReader::Speed expectedSpeed;
        const int length = fromStart.readLineAt(text.data() + pos, row, &speed);
        const bool answered = end != std::string_view::npos &&
                              line.size() < FastRowReader::kLongestLine &&
                              whole.read(line, expected, &expectedSpeed);
        check(length == (answered ? static_cast<int>(line.size()) : -1),
              "readLineAt answers as read() does", line);
        if (length >= 0 && answered) {
            check(row.time == expected.time && row.longitude == expected.longitude &&
                      row.latitude == expected.latitude && row.elevation == expected.elevation &&
                      row.speed == expected.speed,
                  "readLineAt's row", line);
            check(speed.read == expectedSpeed.read &&
                      bitsOf(speed.value) == bitsOf(expectedSpeed.value),
                  "readLineAt's speed", line);
        }
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    compareFromLineStarts(text);
    FastRowReader fast;
    for (;;) {
        const std::size_t end = text.find('\n');
        compare(fast, text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return 0;
}
