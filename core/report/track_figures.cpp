#include "core/report/track_figures.h"

#include <cmath>
#include <utility>

#include "core/base/geodesic.h"
#include "core/base/number_reading.h"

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

// Returns a point's degrees: as the engine's workers read them, or else from its texts.
std::pair<double, double> degreesOf(const WrittenPoint& point) {
    if (point.measured != nullptr) return {point.measured->latitude, point.measured->longitude};
    return {placeDegrees(point.latitude), placeDegrees(point.longitude)};
}

}  // namespace

void TripFigures::trackStarted(std::string_view name) {
    settle();
    TrackFigures& track = tracks_.emplace_back();
    track.name = name;
}

void TripFigures::pointWritten(const WrittenPoint& point) {
    TrackFigures& track = tracks_.back();
    const auto [latitude, longitude] = degreesOf(point);
    if (track.points == 0) {
        track.first = point.local;
        track.firstUtc = point.utc;
        track.offset = point.local.time_since_epoch() - point.utc.time_since_epoch();
        track.firstLatitude = latitude;
        track.firstLongitude = longitude;
    } else if (point.measured != nullptr && !std::isnan(point.measured->metresFromLast)) {
        // A step the workers measured, the usual one with threads, is added at once, after
        // any that wait.
        if (!pending_.empty()) settle();
        track.metres += point.measured->metresFromLast;
    } else {
        pending_.push_back({latitude_, longitude_, latitude, longitude});
        if (pending_.size() == kBatch) settle();
    }
    ++track.points;
    track.last = point.local;
    track.lastUtc = point.utc;
    latitude_ = latitude;
    longitude_ = longitude;
    if (point.speed && std::isfinite(*point.speed) &&
        (!track.highestSpeed || *track.highestSpeed < *point.speed)) {
        track.highestSpeed = *point.speed;
    }
}

void TripFigures::settle() const {
    if (pending_.empty()) return;
    // Only the sum waits on each step: the next one's measuring goes on beside it.
    double& metres = tracks_.back().metres;
    for (const PendingStep& step : pending_) {
        metres += geodesicDistance(step.fromLatitude, step.fromLongitude, step.toLatitude,
                                   step.toLongitude);
    }
    pending_.clear();
}

double TripFigures::metres() const {
    settle();
    double sum = 0;
    for (const TrackFigures& track : tracks_) sum += track.metres;
    return sum;
}

std::int64_t TripFigures::seconds() const {
    std::int64_t sum = 0;
    for (const TrackFigures& track : tracks_) sum += track.seconds();
    return sum;
}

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
