#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>

namespace qxgpx::bench {

struct LogOptions {
    // Lines after the header, malformed ones included.
    std::uint64_t rows = 1000;
    std::uint64_t seed = 1;
    // Share of lines that are no track point: cut rows, garbage, blank lines, ",,," runs and
    // the header written again after a restart.
    double malformedShare = 0.005;
};

// A small xoshiro256** generator: the same numbers for a seed on every platform, unlike the
// standard distributions.
class Random {
  public:
    explicit Random(std::uint64_t seed);

    std::uint64_t next();
    // Returns a value in [0, 1).
    double uniform();
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    // Returns a whole number from low to high, both included.
    std::int64_t between(std::int64_t low, std::int64_t high);
    bool chance(double probability) { return uniform() < probability; }

  private:
    std::array<std::uint64_t, 4> state_;
};

// Simulates a car with a QX-318K logger over many trips: fixes a few seconds apart along a
// path that moves with the speed, stops, fast stretches, pauses of minutes to days between
// trips, and now and then a line that is no track point.
class LogGenerator {
  public:
    explicit LogGenerator(const LogOptions& options);

    // Appends the seven column titles and CR LF.
    static void appendHeader(std::string& out);
    // Appends the next line and CR LF.
    void appendLine(std::string& out);

  private:
    enum class Phase { Driving, Stopped };

    Random random_;
    double malformedShare_;

    std::int64_t time_;  // seconds since 1970-01-01 00:00:00 local time
    int interval_;       // seconds between fixes, the logger's setting
    double latitude_;
    double longitude_;
    double elevation_;
    double speed_;    // km/h
    double heading_;  // radians, clockwise from north
    double cruise_;   // the speed the driver is heading for on this stretch
    int decimals_;    // of latitude and longitude, per trip
    Phase phase_ = Phase::Driving;
    std::int64_t phaseEnd_ = 0;  // time at which the current phase gives way
    bool tripEnds_ = false;      // the current stop is the end of the trip

    std::int64_t cachedDay_ = std::numeric_limits<std::int64_t>::min();
    std::array<char, 11> dayText_{};  // "YYYY-MM-DD "

    void startTrip();
    void startDriving();
    void startStop();
    void advance();
    // Writes one well-formed row without its line end; returns its length.
    std::size_t formatRow(char* out);
    void appendMalformed(std::string& out);
};

// Writes the header and `options.rows` lines; false when the stream failed.
bool writeLog(std::ostream& out, const LogOptions& options);

// Returns the whole log as text.
std::string makeLog(const LogOptions& options);

}  // namespace qxgpx::bench
