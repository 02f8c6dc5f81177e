#pragma once

#include <ostream>
#include <string_view>

#include "core/date_time.h"

namespace qxgpx {

// Writes the fixed lines of the GPX file, each ended by CR LF. Keeps nothing that changes
// what it writes: the caller decides the order. Escapes nothing: every field it is given is plain
// ASCII.
class GpxTrackWriter {
  public:
    explicit GpxTrackWriter(std::ostream& out) : out_(out) {}

    void writeHead();
    void openTrack(std::string_view name);
    // Leaves out the ele line when the elevation is empty.
    void writePoint(std::string_view latitude, std::string_view longitude,
                    std::string_view elevation, UtcDateTime time);
    void closeTrackBetweenTracks();
    void writeTail();
    // Writes "</gpx>" alone, for a file in which no track was opened.
    void writeEmptyTail();

  private:
    std::ostream& out_;
    UtcTimestampWriter timestamps_;
};

}  // namespace qxgpx
