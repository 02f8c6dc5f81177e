#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/terms/run_listener.h"
#include "web/engine/json_writer.h"

namespace qxgpx::web {

// Keeps what the page's table and picture show of the tracks a run writes, as the run tells
// them: every track's name and point count, and a bounded sample of its positions, the first
// and last among them. Memory grows with the tracks, never with the points.
class TrackSummary : public RunListener {
  public:
    // Points kept for the picture of one track, and of all tracks together as drawn.
    static constexpr std::size_t kSamplesPerTrack = 256;
    static constexpr std::size_t kPicturePoints = 20000;

    void linePassedOver(std::int64_t, PassOverReason, std::string_view) override {}
    void trackStarted(std::string_view name) override;
    void pointWritten(const WrittenPoint& point) override;

    // Writes the tracks as an array of {name, points, path}, path the drawn positions as
    // longitude, latitude, longitude, ...
    void write(JsonWriter& json) const;

  private:
    struct Position {
        float latitude = 0;
        float longitude = 0;
    };
    struct Track {
        std::string name;
        std::int64_t points = 0;
        std::vector<Position> samples;
        std::int64_t stride = 1;  // one point in stride goes to samples
        std::int64_t nextSample = 0;
        bool lastIsSample = false;
        Position last;  // the last point's place, drawn when it is no sample
    };

    std::vector<Track> tracks_;

    static Position positionOf(const WrittenPoint& point);
    std::vector<Position> drawnPath(const Track& track, std::size_t budget) const;
};

}  // namespace qxgpx::web
