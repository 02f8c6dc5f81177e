#include "bench/log_generator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <string_view>

namespace qxgpx::bench {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr double kMetresPerDegree = 111320.0;

// The island the simulated car drives on; it turns back towards the middle at the edge.
constexpr double kSouth = 21.95, kNorth = 25.25, kWest = 120.05, kEast = 121.95;
constexpr double kMiddleLatitude = 23.7, kMiddleLongitude = 120.96;

constexpr std::string_view kHeader = "Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed\r\n";
constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

std::uint64_t splitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t rotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

char* writeTwoDigits(char* p, int value) {
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
    return p + 2;
}

// Writes the value rounded to `decimals` places, in plain fixed-point notation.
char* writeFixed(char* p, double value, int decimals) {
    const std::int64_t scale = kPowersOfTen[decimals];
    const double scaled = value * static_cast<double>(scale);
    std::int64_t units = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    if (units < 0) {
        *p++ = '-';
        units = -units;
    }
    p = std::to_chars(p, p + 20, units / scale).ptr;
    if (decimals > 0) {
        *p++ = '.';
        std::int64_t fraction = units % scale;
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    }
    return p;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

Random::Random(std::uint64_t seed) {
    for (auto& word : state_) word = splitMix(seed);
}

std::uint64_t Random::next() {
    const std::uint64_t result = rotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotateLeft(state_[3], 45);
    return result;
}

double Random::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

std::int64_t Random::between(std::int64_t low, std::int64_t high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::int64_t>(next() % span);
}

LogGenerator::LogGenerator(const LogOptions& options)
    : random_(options.seed), malformedShare_(options.malformedShare) {
    using namespace std::chrono;
    const sys_days firstDay = year{2008} / January / 28;
    time_ = firstDay.time_since_epoch().count() * kSecondsPerDay + 7 * 3600;
    constexpr int kIntervals[] = {1, 2, 3, 5};
    interval_ = kIntervals[random_.between(0, 3)];
    latitude_ = 25.03 + random_.uniform(-0.3, 0.1);
    longitude_ = 121.52 + random_.uniform(-0.3, 0.3);
    elevation_ = random_.uniform(5, 60);
    heading_ = random_.uniform(0, 2 * std::numbers::pi);
    startTrip();
}

void LogGenerator::appendHeader(std::string& out) { out.append(kHeader); }

void LogGenerator::appendLine(std::string& out) {
    if (random_.chance(malformedShare_)) {
        appendMalformed(out);
    } else {
        char row[128];
        const std::size_t length = formatRow(row);
        out.append(row, length);
        out.append("\r\n");
        advance();
    }
}

void LogGenerator::startTrip() {
    decimals_ = static_cast<int>(random_.between(4, 6));
    speed_ = 0;
    startDriving();
}

void LogGenerator::startDriving() {
    phase_ = Phase::Driving;
    const double kind = random_.uniform();
    if (kind < 0.2) {
        cruise_ = random_.uniform(85, 115);  // motorway
    } else if (kind < 0.5) {
        cruise_ = random_.uniform(50, 80);
    } else {
        cruise_ = random_.uniform(20, 55);  // town
    }
    phaseEnd_ = time_ + random_.between(120, 1500);
}

void LogGenerator::startStop() {
    phase_ = Phase::Stopped;
    phaseEnd_ = time_ + random_.between(60, 720);
}

void LogGenerator::advance() {
    if (time_ >= phaseEnd_) {
        if (phase_ == Phase::Driving) {
            tripEnds_ = random_.chance(0.3);
            if (tripEnds_ || random_.chance(0.5)) {
                startStop();
            } else {
                startDriving();
            }
        } else if (tripEnds_) {
            const double kind = random_.uniform();
            std::int64_t pause;
            if (kind < 0.6) {
                pause = random_.between(5 * 60, 90 * 60);
            } else if (kind < 0.95) {
                pause = random_.between(90 * 60, 14 * 3600);
            } else {
                pause = random_.between(kSecondsPerDay, 5 * kSecondsPerDay);
            }
            time_ += pause;
            // The first fix after a cold start lands a little beside the parked car.
            latitude_ += random_.uniform(-0.0003, 0.0003);
            longitude_ += random_.uniform(-0.0003, 0.0003);
            tripEnds_ = false;
            startTrip();
        } else {
            startDriving();
        }
    }

    int seconds = interval_;
    if (phase_ == Phase::Driving && random_.chance(0.002)) {
        seconds += static_cast<int>(random_.between(10, 90));  // no fix in a tunnel
    }
    time_ += seconds;

    if (phase_ == Phase::Driving) {
        const double change = std::clamp(cruise_ - speed_, -3.0 * seconds, 2.0 * seconds);
        speed_ = std::clamp(speed_ + change + random_.uniform(-1.5, 1.5), 3.0, 130.0);
        if (random_.chance(0.02)) {
            heading_ += random_.chance(0.5) ? std::numbers::pi / 2 : -std::numbers::pi / 2;
            speed_ *= 0.6;  // slowing for the corner
        } else {
            heading_ += random_.uniform(-0.04, 0.04) * seconds;
        }
    } else if (speed_ > 2) {
        speed_ = std::max(0.0, speed_ - 12.0 * seconds);
    } else {
        speed_ = random_.uniform(0, 2);
    }

    if (latitude_ < kSouth || latitude_ > kNorth || longitude_ < kWest || longitude_ > kEast) {
        heading_ = std::atan2(kMiddleLongitude - longitude_, kMiddleLatitude - latitude_);
    }
    const double metres = speed_ / 3.6 * seconds;
    latitude_ += metres * std::cos(heading_) / kMetresPerDegree;
    longitude_ += metres * std::sin(heading_) /
                  (kMetresPerDegree * std::cos(latitude_ * std::numbers::pi / 180));
    elevation_ += random_.uniform(-0.6, 0.6) * (speed_ > 5 ? 1.0 : 0.2);
    elevation_ = std::clamp(elevation_, -5.0, 3900.0);
}

std::size_t LogGenerator::formatRow(char* out) {
    const std::int64_t day = floorDiv(time_, kSecondsPerDay);
    if (day != cachedDay_) {
        using namespace std::chrono;
        const year_month_day date{sys_days{days{day}}};
        char* p = dayText_.data();
        const int y = int{date.year()};  // always four digits here
        writeTwoDigits(p, y / 100);
        writeTwoDigits(p + 2, y % 100);
        p[4] = '-';
        writeTwoDigits(p + 5, static_cast<int>(unsigned{date.month()}));
        p[7] = '-';
        writeTwoDigits(p + 8, static_cast<int>(unsigned{date.day()}));
        p[10] = ' ';
        cachedDay_ = day;
    }
    const auto secondOfDay = static_cast<int>(time_ - day * kSecondsPerDay);
    char* p = out;
    std::memcpy(p, dayText_.data(), dayText_.size());
    p += dayText_.size();
    p = writeTwoDigits(p, secondOfDay / 3600);
    *p++ = ':';
    p = writeTwoDigits(p, secondOfDay / 60 % 60);
    *p++ = ':';
    p = writeTwoDigits(p, secondOfDay % 60);
    *p++ = ',';
    p = writeFixed(p, longitude_, decimals_);
    *p++ = ',';
    *p++ = ',';
    p = writeFixed(p, latitude_, decimals_);
    *p++ = ',';
    *p++ = ',';
    p = writeFixed(p, elevation_, 1);
    *p++ = ',';
    p = writeFixed(p, speed_, 1);
    return static_cast<std::size_t>(p - out);
}

void LogGenerator::appendMalformed(std::string& out) {
    char row[128];
    switch (random_.between(0, 5)) {
        case 0: {  // cut short, as when the power fails mid-write
            const std::size_t length = formatRow(row);
            out.append(row, static_cast<std::size_t>(
                                random_.between(1, static_cast<std::int64_t>(length) - 1)));
            advance();
            break;
        }
        case 1: {  // a damaged block: erased flash, zeros or noise, but never a line end
            const auto length = static_cast<std::size_t>(random_.between(1, 80));
            const double kind = random_.uniform();
            for (std::size_t i = 0; i < length; ++i) {
                char byte;
                if (kind < 0.25) {
                    byte = '\xFF';
                } else if (kind < 0.5) {
                    byte = '\0';
                } else {
                    do {
                        byte = static_cast<char>(random_.between(0, 255));
                    } while (byte == '\r' || byte == '\n');
                }
                out.push_back(byte);
            }
            break;
        }
        case 2:  // blank line
            break;
        case 3: {  // a ",,," run: dropped into a row, or an empty field grown into one
            const std::size_t length = formatRow(row);
            const std::string_view text(row, length);
            std::size_t at;
            std::string_view insert;
            if (random_.chance(0.5)) {
                at =
                    static_cast<std::size_t>(random_.between(0, static_cast<std::int64_t>(length)));
                insert = ",,,";
            } else {
                at = text.find(",,");
                if (random_.chance(0.5)) at = text.find(",,", at + 2);
                insert = ",";
            }
            out.append(row, at);
            out.append(insert);
            out.append(row + at, length - at);
            advance();
            break;
        }
        case 4:  // a line of nothing but commas
            out.append(static_cast<std::size_t>(random_.between(3, 12)), ',');
            break;
        default:  // the header again, written after a restart; it carries its own line end
            out.append(kHeader);
            return;
    }
    out.append("\r\n");
}

bool writeLog(std::ostream& out, const LogOptions& options) {
    constexpr std::size_t kChunk = 1 << 20;
    LogGenerator generator(options);
    std::string buffer;
    buffer.reserve(kChunk + 256);
    LogGenerator::appendHeader(buffer);
    for (std::uint64_t i = 0; i < options.rows && out; ++i) {
        generator.appendLine(buffer);
        if (buffer.size() >= kChunk) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
    return static_cast<bool>(out);
}

std::string makeLog(const LogOptions& options) {
    LogGenerator generator(options);
    std::string text;
    text.reserve(static_cast<std::size_t>(options.rows) * 56 + 64);
    LogGenerator::appendHeader(text);
    for (std::uint64_t i = 0; i < options.rows; ++i) generator.appendLine(text);
    return text;
}

}  // namespace qxgpx::bench
