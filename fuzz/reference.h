#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Plain restatements of the log and GPX rules, written apart from the core so that the
// fuzz targets can hold the core's answers against them.
namespace qxgpx::fuzz {

// Stops the process with a message on stderr, so that libFuzzer records the input.
[[noreturn]] void fail(const char* what, std::string_view detail = {});
inline void check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

// Returns the seconds since 1970-01-01 00:00 of a log date-time, or nothing when the text
// is no "[blanks] YYYY/M[M]/D[D] [blanks H[H]:MM[:SS]] [blanks]" with "-" as "/".
std::optional<std::int64_t> referenceDateTime(std::string_view text);

// Tells whether the text is an xsd:decimal with spaces or tabs around it, of at most 18
// digits besides leading zeros.
bool referenceIsDecimal(std::string_view text);
bool referenceIsLatitude(std::string_view text);
bool referenceIsLongitude(std::string_view text);

// Reads a whole decimal number (exponent allowed) as strtof would, or nothing.
std::optional<float> referenceFloat(std::string_view text);
// The value of the decimal number that the text begins with after blanks, 0 without one.
double referenceLeadingNumber(std::string_view text);
int referenceStepMinutes(std::string_view text);

// Seconds to subtract from local time for a label "+HH:MM" or "-HH:MM", or nothing.
std::optional<std::int64_t> referenceZoneOffset(std::string_view label);

// Tells whether the text is "YYYY-MM-DDTHH:MM:SSZ" naming a real UTC instant.
bool isUtcTimestamp(std::string_view text);
// Formats seconds since 1970 as such a timestamp, the year with at least four digits.
std::string referenceTimestamp(std::int64_t seconds);

struct ReferenceRow {
    std::int64_t time = 0;
    std::string longitude;
    std::string latitude;
    std::string elevation;
    std::string speed;
};

// Cleans and splits one line as the log rules say, or passes it over.
std::optional<ReferenceRow> referenceRow(std::string_view line);

// Cuts text into lines at CR LF, LF and lone CR; a last line without an end counts.
std::vector<std::string_view> referenceLines(std::string_view text);

}  // namespace qxgpx::fuzz
