#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>

#include "core/base/date_time.h"

namespace qxgpx {

// Writes the fixed lines of the GPX file, each ended by CR LF. Keeps nothing that changes
// what it writes: the caller decides the order. Escapes nothing: every field it is given is plain
// ASCII. With the speed extension on, the head declares its namespace and each point whose
// speed field is a number carries it in m/s (see metresPerSecondText). Collects its lines in a
// buffer of its own, which reaches the stream on flush(), when full, and after the tail; what is
// left unflushed when it is destroyed is dropped.
class GpxTrackWriter {
  public:
    // Larger than a file stream's buffer, so that a full buffer is written without a copy.
    static constexpr std::size_t kBufferSize = 1 << 20;

    explicit GpxTrackWriter(std::ostream& out, std::size_t bufferSize = kBufferSize,
                            bool speedExtension = false);
    GpxTrackWriter(const GpxTrackWriter&) = delete;
    GpxTrackWriter& operator=(const GpxTrackWriter&) = delete;

    void writeHead();
    void openTrack(std::string_view name);
    // Leaves out the ele line when the elevation is empty. `speed` is the log's field, km/h,
    // looked at only with the speed extension on.
    void writePoint(std::string_view latitude, std::string_view longitude,
                    std::string_view elevation, std::string_view speed, UtcDateTime time);
    void closeTrackBetweenTracks();
    // Closes the track, when one is open, and the file, then flushes; a file in which no
    // track was opened ends with "</gpx>" alone.
    void writeTail(bool trackOpen);

    // Hands what is collected to the stream, whose state then tells whether it was written.
    void flush();
    bool good() const { return out_.good(); }

  private:
    std::ostream& out_;
    UtcTimestampWriter timestamps_;
    std::unique_ptr<char[]> buffer_;
    char* next_;
    char* const end_;
    const bool speedExtension_;

    void append(std::string_view text);
    // Makes room for `size` bytes; false when they can never fit the buffer.
    bool reserve(std::size_t size);
    // The point up to its time's closing tag, piece by piece.
    void appendPointUpToTime(std::string_view latitude, std::string_view longitude,
                             std::string_view elevation, UtcDateTime time);
    void appendPointWithSpeed(std::string_view latitude, std::string_view longitude,
                              std::string_view elevation, std::string_view speed, UtcDateTime time);
};

}  // namespace qxgpx
