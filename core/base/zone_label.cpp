/*
 * Builds zone labels, lists those on offer in half-hour steps, and parses a label back into a
 * signed offset in seconds.
 */
#include "core/base/zone_label.h"

#include <cstdint>

#include "core/base/ascii_p.h"
#include "core/base/int2str.h"

namespace qxgpx {

using ascii::isDigit;

std::string makeZoneLabel(int hours, int minutes) {
    std::string label = hours >= 0 ? "+" : "";
    label += Int2Str(hours);
    label += ':';
    label += Int2Str(minutes);
    return label;
}

const std::vector<std::string>& zoneLabels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> list;
        for (int hours = -12; hours <= 13; ++hours) {
            list.push_back(makeZoneLabel(hours, 0));
            list.push_back(makeZoneLabel(hours, 30));
        }
        return list;
    }();
    return labels;
}

std::optional<std::chrono::seconds> zoneOffset(std::string_view label) {
    // The length is tested first, so the indexing after it stays within the label.
    if (label.size() != 6 || (label[0] != '+' && label[0] != '-') || !isDigit(label[1]) ||
        !isDigit(label[2]) || label[3] != ':' || !isDigit(label[4]) || !isDigit(label[5])) {
        return std::nullopt;
    }
    const int hours = (label[1] - '0') * 10 + (label[2] - '0');
    const int minutes = (label[4] - '0') * 10 + (label[5] - '0');
    // Two digits can spell up to 99, so the ranges need their own test.
    if (hours > 23 || minutes > 59) return std::nullopt;
    const std::chrono::seconds offset(std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60);
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600 seconds.
    return label[0] == '+' ? offset : -offset;
}

}  // namespace qxgpx
