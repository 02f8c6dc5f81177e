#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "core/base/date_time.h"
#include "core/track/text_sink.h"

namespace qxgpx {

// Writes the tracks as KML 2.2, lines ended by CR LF: one Placemark a track, named as the GPX
// names it, holding a gx:Track (the time slider's track) of each point's when and gx:coord,
// "longitude latitude elevation" with the log's digits (see appendPlainDecimal), the elevation
// left out when the log has none. The schema wants every when before the first gx:coord, so the
// coordinates of the open track are held until it closes: memory of about 30 bytes a point of
// the longest track. The same calls as GpxTrackWriter (TrackOutput); the speed is not written.
class KmlTrackWriter {
  public:
    explicit KmlTrackWriter(std::ostream& out) : sink_(out) {}
    KmlTrackWriter(const KmlTrackWriter&) = delete;
    KmlTrackWriter& operator=(const KmlTrackWriter&) = delete;

    void writeHead();
    void openTrack(std::string_view name);
    void writePoint(std::string_view latitude, std::string_view longitude,
                    std::string_view elevation, std::string_view speed, UtcDateTime time);
    void closeTrackBetweenTracks();
    // Closes the track, when one is open, and the file, then flushes.
    void writeTail(bool trackOpen);

    // Hands what is made to the stream, all but the open track's held coordinates.
    void flush() { sink_.flush(); }
    bool good() const { return sink_.good(); }

  private:
    TextSink sink_;
    UtcTimestampWriter timestamps_;
    std::string coordinates_;  // of the open track
};

}  // namespace qxgpx
