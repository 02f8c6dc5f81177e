#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/base/date_time.h"
#include "core/track/carried_track.h"
#include "core/track/text_sink.h"

namespace qxgpx {

// Writes the tracks as a GeoJSON (RFC 7946) FeatureCollection, lines ended by CR LF: one
// Feature a track, its properties the name the GPX gives it and "coordTimes", each point's UTC
// time as the GPX writes it, and its geometry a LineString of [longitude, latitude, elevation]
// with the log's digits (see appendPlainDecimal), the elevation left out when the log has none.
// A LineString needs two positions: a track of one point is a Point, one of none has no
// geometry (null). The times come first, so the positions of the open track are held until it
// closes: memory of about 30 bytes a point of the longest track. The same calls as
// GpxTrackWriter (TrackOutput); the speed is not written.
class GeoJsonTrackWriter {
  public:
    explicit GeoJsonTrackWriter(std::ostream& out) : sink_(out) {}
    GeoJsonTrackWriter(const GeoJsonTrackWriter&) = delete;
    GeoJsonTrackWriter& operator=(const GeoJsonTrackWriter&) = delete;

    void writeHead();
    void openTrack(std::string_view name);
    void writePoint(std::string_view latitude, std::string_view longitude,
                    std::string_view elevation, std::string_view speed, UtcDateTime time);
    void closeTrackBetweenTracks();
    // Closes the track, when one is open, and the collection, then flushes.
    void writeTail(bool trackOpen);

    // Hands what is made to the stream, all but the open track's held positions.
    void flush() { sink_.flush(); }
    bool good() const { return sink_.good(); }

    // Takes up a file begun by another writer (see CarriedTrack). The open track's held positions
    // from before are not this writer's: carriedHeldAt() tells where they go.
    void resume(const CarriedTrack& carried);
    // Where, in the bytes this writer made, the held positions of the track open when it resumed
    // belong, once that track closed here.
    std::optional<std::uint64_t> carriedHeldAt() const { return carriedHeldAt_; }
    // Gives what is held of the open track, which another writer then holds (addHeld) or
    // places, and holds nothing more of it.
    std::string takeHeld() {
        std::string held;
        held.swap(positions_);
        return held;
    }
    // Holds `held`, made by the writers before, ahead of what this one holds.
    void addHeld(const std::string& held) { positions_.insert(0, held); }

  private:
    TextSink sink_;
    UtcTimestampWriter timestamps_;
    std::string positions_;                       // of the open track
    bool carriedOpen_ = false;                    // the track open at resume() is still open
    std::optional<std::uint64_t> carriedHeldAt_;  // see carriedHeldAt()
    std::int64_t points_ = 0;                     // in the open track
    bool trackWritten_ = false;                   // before the open one

    // Notes where the carried track's held positions go, as they would be appended now.
    void markCarriedHeld();
};

}  // namespace qxgpx
