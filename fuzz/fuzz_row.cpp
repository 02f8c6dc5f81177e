// Fuzzes the row reader, the date recognizer and the number readers with one line of bytes,
// holding each answer against the plain restatement of its rule.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/base/coordinates.h"
#include "core/base/date_time.h"
#include "core/base/number_reading.h"
#include "core/base/zone_label.h"
#include "core/log/source_row.h"
#include "core/track/track_name.h"
#include "fuzz/reference.h"

namespace {

using namespace qxgpx;
using namespace qxgpx::fuzz;

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkNumbers(std::string_view text) {
    const auto value = parseDecimalFloat(text);
    const auto expected = referenceFloat(text);
    check(value.has_value() == expected.has_value(), "parseDecimalFloat accepts what it should",
          text);
    if (value) {
        // A value too small for single precision may come out as zero.
        const bool tiny = std::fabs(*expected) < std::numeric_limits<float>::min();
        check(sameFloat(*value, *expected) || (tiny && *value == 0),
              "parseDecimalFloat rounds as strtof", text);
    }

    const double leading = leadingNumber(text);
    const double leadingExpected = referenceLeadingNumber(text);
    const bool tiny = std::fabs(leadingExpected) < std::numeric_limits<double>::min();
    check(leading == leadingExpected || (tiny && leading == 0), "leadingNumber reads as strtod",
          text);

    const int step = stepMinutesFrom(text);
    check(step == referenceStepMinutes(text), "stepMinutesFrom rounds half to even", text);
    check(step >= 1, "a step is at least one minute", text);

    check(isXsdDecimal(text) == referenceIsDecimal(text), "isXsdDecimal", text);
    check(isLatitude(text) == referenceIsLatitude(text), "isLatitude", text);
    check(isLongitude(text) == referenceIsLongitude(text), "isLongitude", text);

    const bool zone = zoneOffset(text).has_value();
    check(zone == referenceZoneOffset(text).has_value(), "zoneOffset accepts what it should", text);
    if (zone) check(zoneOffset(text)->count() == *referenceZoneOffset(text), "zoneOffset", text);
}

void checkDate(std::string_view text) {
    const auto time = parseLogDateTime(text);
    const auto expected = referenceDateTime(text);
    check(time.has_value() == expected.has_value(), "parseLogDateTime accepts what it should",
          text);
    if (!time) return;
    check(time->time_since_epoch().count() == *expected, "parseLogDateTime's value", text);
    // Shifted by the widest zones, every accepted date still makes a valid timestamp.
    for (int offset : {0, 23 * 3600 + 59 * 60, -(23 * 3600 + 59 * 60)}) {
        const std::string stamp = formatUtcTimestamp(toUtc(*time, std::chrono::seconds(offset)));
        check(isUtcTimestamp(stamp), "an accepted date formats to a valid timestamp", stamp);
        check(stamp == referenceTimestamp(*expected - offset), "the timestamp's value", stamp);
    }
    const std::string name = trackName(*time, 1);
    check(name.size() == 17 && name.rfind("ZUVLOG_", 0) == 0, "a track name", name);
}

void checkRow(std::string_view line) {
    std::string scratch;
    const auto row = readRow(line, scratch);
    const auto expected = referenceRow(line);
    check(row.has_value() == expected.has_value(), "readRow accepts what it should", line);
    if (row) {
        check(row->time.time_since_epoch().count() == expected->time, "the row's time", line);
        check(row->longitude == expected->longitude, "the row's longitude", line);
        check(row->latitude == expected->latitude, "the row's latitude", line);
        check(row->elevation == expected->elevation, "the row's elevation", line);
        check(row->speed == expected->speed, "the row's speed", line);
    }

    // A cut line is read only when whatever followed the cut could not change its row.
    const auto cutRow = readRow(line, scratch, true);
    if (!cutRow) return;
    for (std::string_view rest : {"x", ",", ",,", ",,,", ",,,,"}) {
        const std::string longer = std::string(line) + std::string(rest);
        const auto whole = referenceRow(longer);
        check(whole.has_value(), "a cut row is a row whatever followed the cut", longer);
        check(cutRow->time.time_since_epoch().count() == whole->time &&
                  cutRow->longitude == whole->longitude && cutRow->latitude == whole->latitude &&
                  cutRow->elevation == whole->elevation && cutRow->speed == whole->speed,
              "a cut row has the fields of the whole line", longer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkRow(text);
    checkDate(text);
    checkNumbers(text);
    return 0;
}
