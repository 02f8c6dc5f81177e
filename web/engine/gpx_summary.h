#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::web {

// Keeps what the page shows of the GPX being written: every track's name, first and last
// time and point count, and a bounded sample of its positions for the picture. Told of each
// track and point by the run, it reads only the few points it keeps from the text, where the
// run writes them right after telling; memory grows with the tracks, never with the points.
class GpxSummary {
  public:
    // Points kept for the picture of one track, and of all tracks together as drawn; the
    // first and last point of a track are always kept.
    static constexpr std::size_t kSamplesPerTrack = 256;
    static constexpr std::size_t kPicturePoints = 20000;

    // Calls in the run's order; `output` is the text written and not yet taken.
    void trackStarted(const std::string& name, const std::string& output);
    void pointWritten(std::int32_t count, const std::string& output);
    // Before the text written so far is taken away, and at the end of the run.
    void outputTaken(const std::string& output);

    // Returns the tracks as JSON, times shown in the zone given (the offset added to UTC).
    std::string json(std::chrono::seconds zoneOffset) const;

  private:
    struct Position {
        float latitude = 0;
        float longitude = 0;
    };
    struct Track {
        std::string name;
        std::int64_t points = 0;
        std::string firstTime;
        std::string lastTime;
        std::vector<Position> samples;
        std::int64_t stride = 1;  // one point in stride goes to samples
        Position last;
        bool lastIsSample = false;
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::vector<Track> tracks_;
    std::size_t pendingAt_ = kNone;  // a point to read once written: first or sample
    std::size_t lastAt_ = kNone;     // the latest point, read when its track or the text ends

    void readPending(const std::string& output);
    void readLast(const std::string& output);
};

}  // namespace qxgpx::web
