#include "core/report/track_figures.h"

#include <cmath>

namespace qxgpx {
namespace {

std::string twoDigits(std::int64_t value) {
    std::string text = std::to_string(value);
    if (value < 10) text.insert(text.begin(), '0');
    return text;
}

// Returns `value` / 10^decimals as text, `value` already rounded. Built by appending:
// GCC 12 misreads inserts into a short string as overlapping copies.
std::string scaledText(std::int64_t value, int decimals) {
    const bool negative = value < 0;
    const std::string digits = std::to_string(negative ? -value : value);
    const auto scale = static_cast<std::size_t>(decimals > 0 ? decimals : 0);
    std::string text;
    if (negative) text += '-';
    if (scale == 0) return text += digits;
    if (digits.size() <= scale) {
        text += "0.";
        text.append(scale - digits.size(), '0');
        return text += digits;
    }
    text.append(digits, 0, digits.size() - scale);
    text += '.';
    return text.append(digits, digits.size() - scale, scale);
}

}  // namespace

std::string kilometresText(double metres, int decimals) {
    const double scale = std::pow(10.0, decimals) / 1000;
    return scaledText(static_cast<std::int64_t>(std::llround(metres * scale)), decimals);
}

// A log's times may go back within a track, so that its duration is negative.
std::string hoursMinutesText(std::int64_t seconds) {
    const std::string sign = seconds < 0 ? "-" : "";
    const std::int64_t minutes = ((seconds < 0 ? -seconds : seconds) + 30) / 60;
    return sign + std::to_string(minutes / 60) + " 小時 " + twoDigits(minutes % 60) + " 分";
}

std::string clockDurationText(std::int64_t seconds) {
    const std::string sign = seconds < 0 ? "-" : "";
    if (seconds < 0) seconds = -seconds;
    return sign + std::to_string(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
           twoDigits(seconds % 60);
}

std::string localTimeText(LocalDateTime time) {
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{time - day};
    const int year = static_cast<int>(date.year());
    std::string text = std::to_string(year);
    if (year >= 0 && year < 1000) text.insert(0, 4 - text.size(), '0');
    return text + "-" + twoDigits(static_cast<unsigned>(date.month())) + "-" +
           twoDigits(static_cast<unsigned>(date.day())) + " " + twoDigits(clock.hours().count()) +
           ":" + twoDigits(clock.minutes().count()) + ":" + twoDigits(clock.seconds().count());
}

std::string utcOffsetText(std::chrono::seconds offset) {
    const std::int64_t minutes = offset.count() / 60;
    const std::int64_t whole = minutes < 0 ? -minutes : minutes;
    return std::string(minutes < 0 ? "UTC-" : "UTC+") + twoDigits(whole / 60) + ":" +
           twoDigits(whole % 60);
}

std::string speedText(float kilometresPerHour) {
    // Beyond any device's reach, and within the rounding's.
    constexpr double kLargest = 1e15;
    const double speed = std::fmax(-kLargest, std::fmin(kLargest, double(kilometresPerHour)));
    return scaledText(static_cast<std::int64_t>(std::llround(speed * 10)), 1);
}

}  // namespace qxgpx
