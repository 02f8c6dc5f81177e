#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

namespace qxgpx {

// Why a text is no clock shift.
enum class ClockShiftProblem {
    NoSign,      // it does not begin with "+" or "-"
    Shape,       // not [HH:]MM:SS after the sign: one or two digits of hours, two of each other
    OutOfRange,  // minutes or seconds above 59
};

// Reads "±[H]H:MM:SS" or "±MM:SS", minutes and seconds 00 to 59: the amount a logger's or a
// camera's clock was off, added to every UTC time. The sign is required, so that the
// direction is never guessed.
std::variant<std::chrono::seconds, ClockShiftProblem> readClockShift(std::string_view text);

// Returns why, in Traditional Chinese, with the form expected.
std::string clockShiftProblemText(ClockShiftProblem problem);

// Returns the shift as "+HH:MM:SS" or "-HH:MM:SS", as a summary shows it.
std::string clockShiftText(std::chrono::seconds shift);

}  // namespace qxgpx
