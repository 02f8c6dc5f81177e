#include "core/log/source_row.h"

#include <array>
#include <cstring>

#include "core/base/coordinates.h"

namespace qxgpx {
namespace {

constexpr std::size_t kFieldsNeeded = 7;

// Removes every ",,," scanning from the left, each removal taking exactly three characters.
std::string_view removeTripleCommas(std::string_view line, std::string& scratch) {
    std::size_t found = line.find(",,,");
    if (found == std::string_view::npos) return line;
    scratch.clear();
    std::size_t pos = 0;
    while (found != std::string_view::npos) {
        scratch.append(line.substr(pos, found - pos));
        pos = found + 3;
        found = line.find(",,,", pos);
    }
    scratch.append(line.substr(pos));
    return scratch;
}

using Fields = std::array<std::string_view, kFieldsNeeded>;

// Splits the line into its first seven fields, or as many as it has. Returns false when a
// ",,," touches them, so that the line must be cleaned first.
bool splitUncleaned(std::string_view line, Fields& fields, std::size_t& count) {
    const char* start = line.data();
    const char* const end = start + line.size();
    count = 0;
    while (const void* found = std::memchr(start, ',', static_cast<std::size_t>(end - start))) {
        const char* comma = static_cast<const char*>(found);
        // Any run of three commas is met at its first comma.
        if (end - comma > 2 && comma[1] == ',' && comma[2] == ',') return false;
        fields[count++] = std::string_view(start, static_cast<std::size_t>(comma - start));
        start = comma + 1;
        if (count == kFieldsNeeded) return true;
    }
    fields[count++] = std::string_view(start, static_cast<std::size_t>(end - start));
    return true;
}

void splitCleaned(std::string_view cleaned, Fields& fields, std::size_t& count) {
    count = 0;
    std::size_t pos = 0;
    while (count < kFieldsNeeded) {
        const std::size_t comma = cleaned.find(',', pos);
        if (comma == std::string_view::npos) {
            fields[count++] = cleaned.substr(pos);
            break;
        }
        fields[count++] = cleaned.substr(pos, comma - pos);
        pos = comma + 1;
    }
}

}  // namespace

namespace {

// Reads the line as readRow does; a line passed over leaves its reason in `why`.
std::optional<SourceRow> readRowOr(std::string_view line, std::string& scratch, bool cut,
                                   PassOverReason& why) {
    why = PassOverReason::TooFewFields;
    if (line.empty()) return std::nullopt;
    // A line past the limit is passed over whatever its kept start holds: what was cut off
    // may be ",,," runs that join fields, so no row read from the start is the line's own.
    if (cut) {
        why = PassOverReason::LineTooLong;
        return std::nullopt;
    }
    Fields fields;
    std::size_t count = 0;
    if (!splitUncleaned(line, fields, count)) {
        const std::string_view cleaned = removeTripleCommas(line, scratch);
        if (cleaned.empty()) return std::nullopt;
        splitCleaned(cleaned, fields, count);
    }
    if (count < kFieldsNeeded) return std::nullopt;

    const auto time = parseLogDateTime(fields[0]);
    if (!time) {
        why = PassOverReason::FirstFieldNotDate;
        return std::nullopt;
    }
    if (!isLongitude(fields[1])) {
        why = PassOverReason::LongitudeNotDecimal;
        return std::nullopt;
    }
    if (!isLatitude(fields[3])) {
        why = PassOverReason::LatitudeNotDecimal;
        return std::nullopt;
    }

    SourceRow row;
    row.time = *time;
    row.longitude = fields[1];
    row.latitude = fields[3];
    row.elevation = isXsdDecimal(fields[5]) ? fields[5] : std::string_view();
    row.speed = fields[6];
    return row;
}

}  // namespace

std::optional<SourceRow> readRow(std::string_view line, std::string& scratch, bool cut) {
    PassOverReason why;
    return readRowOr(line, scratch, cut, why);
}

std::optional<PassOverReason> whyPassedOver(std::string_view line, std::string& scratch, bool cut) {
    PassOverReason why;
    if (readRowOr(line, scratch, cut, why)) return std::nullopt;
    return why;
}

}  // namespace qxgpx
