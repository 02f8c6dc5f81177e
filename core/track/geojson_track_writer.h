#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/base/date_time.h"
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

  private:
    TextSink sink_;
    UtcTimestampWriter timestamps_;
    std::string positions_;      // of the open track
    std::int64_t points_ = 0;    // in the open track
    bool trackWritten_ = false;  // before the open one
};

}  // namespace qxgpx
