#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::web {

// Keeps what the page shows of the GPX being written: every track's name, first and last
// time and point count, and a bounded sample of its positions for the picture. Told of each
// track and point by the run, it finds the points in the text when the worker takes it, by
// their order alone, however the writer buffers; memory grows with the tracks, never with
// the points.
class GpxSummary {
  public:
    // Points kept for the picture of one track, and of all tracks together as drawn; the
    // first and last point of a track are always kept.
    static constexpr std::size_t kSamplesPerTrack = 256;
    static constexpr std::size_t kPicturePoints = 20000;

    // Calls in the run's order.
    void trackStarted(const std::string& name);
    void pointWritten(std::int32_t count);
    // Reads the points of the text written since the last call, before it is taken away.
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
        std::int64_t firstPoint = 0;  // the run's count of points before this track's first
        std::int64_t points = 0;
        std::string firstTime;
        std::string lastTime;
        std::vector<Position> samples;
        std::int64_t stride = 1;  // one point in stride goes to samples
        Position last;
        bool lastIsSample = false;
    };

    std::vector<Track> tracks_;
    std::int64_t pointsNotified_ = 0;
    std::int64_t pointsRead_ = 0;
    std::size_t readingTrack_ = 0;  // the track of the point read last
    std::string partialPoint_;      // a point the last text ended inside
    std::string lastPoint_;         // the text of the point read last in an earlier text
    std::string_view previous_;     // the point read last, in the text or in lastPoint_

    void readPoint(std::string_view point);
    void readLastPoint();
};

}  // namespace qxgpx::web
