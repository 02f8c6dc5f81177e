/*
 * Turns a signed clock shift such as "-05:30" into seconds, and seconds back into text.
 * readClockShift cuts the text at its last two colons and checks the shape of each group before
 * its range, so each failure has one ClockShiftProblem, which clockShiftProblemText words for the
 * user.
 */
#include "core/base/clock_shift.h"

#include <cstdint>
#include <cstdlib>

#include "core/base/int2str.h"

namespace qxgpx {
namespace {

// Reads a group of `least` to `most` digits and nothing else.
bool readDigits(std::string_view text, std::size_t least, std::size_t most, int& value) {
    // The length limit comes first, so the sum below cannot overflow for the two digits asked for
    // here.
    if (text.size() < least || text.size() > most) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::variant<std::chrono::seconds, ClockShiftProblem> readClockShift(std::string_view text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) {
        return ClockShiftProblem::NoSign;
    }
    const bool back = text.front() == '-';
    text.remove_prefix(1);
    const std::size_t last = text.rfind(':');
    if (last == std::string_view::npos) return ClockShiftProblem::Shape;
    // Searches left of the last colon. When that colon is at 0 the search finds it again, and the
    // test middle < last rules it out as an hours separator.
    const std::size_t middle = text.rfind(':', last == 0 ? 0 : last - 1);
    const bool withHours = middle != std::string_view::npos && middle < last;
    const std::string_view minutesText =
        withHours ? text.substr(middle + 1, last - middle - 1) : text.substr(0, last);
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // A third colon stays in the hours group and fails there as no digit or as too long. Hours
    // have no bound but their two digits, so 99:59:59 passes.
    if ((withHours && !readDigits(text.substr(0, middle), 1, 2, hours)) ||
        !readDigits(minutesText, 2, 2, minutes) ||
        !readDigits(text.substr(last + 1), 2, 2, seconds)) {
        return ClockShiftProblem::Shape;
    }
    if (minutes > 59 || seconds > 59) return ClockShiftProblem::OutOfRange;
    const std::chrono::seconds amount =
        std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
    return back ? -amount : amount;
}

std::string clockShiftProblemText(ClockShiftProblem problem) {
    switch (problem) {
        case ClockShiftProblem::NoSign:
            return "開頭須是 + 或 -，標明往後或往前平移";
        case ClockShiftProblem::Shape:
            break;
        case ClockShiftProblem::OutOfRange:
            return "分與秒須在 00 到 59 之間";
    }
    return "須寫成 ±時:分:秒 或 ±分:秒（時最多兩位數，分與秒各兩位數），例如 +01:30:00、-05:30";
}

std::string clockShiftText(std::chrono::seconds shift) {
    // The sign is written from the shift itself, since it would be lost in hours of 0: -330
    // seconds give "-" and then 0, 5 and 30.
    const std::int64_t total = std::llabs(shift.count());
    // Appended one by one: GCC 12 for Windows takes a literal before a temporary string for
    // an overlapping copy and warns.
    std::string text(shift.count() < 0 ? "-" : "+");
    text += Int2Str(total / 3600);
    text += ':';
    text += Int2Str(total / 60 % 60);
    text += ':';
    text += Int2Str(total % 60);
    return text;
}

}  // namespace qxgpx
