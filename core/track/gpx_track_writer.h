#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>

#include "core/base/date_time.h"

namespace qxgpx {

// Writes the fixed lines of the GPX file, each ended by CR LF. Keeps nothing that changes
// what it writes: the caller decides the order. Escapes nothing: every field it is given is plain
// ASCII. Collects its lines in a buffer of its own, which reaches the stream on flush(), when
// full, and after the tail; what is left unflushed when it is destroyed is dropped.
class GpxTrackWriter {
  public:
    // Larger than a file stream's buffer, so that a full buffer is written without a copy.
    static constexpr std::size_t kBufferSize = 1 << 20;

    explicit GpxTrackWriter(std::ostream& out, std::size_t bufferSize = kBufferSize);
    GpxTrackWriter(const GpxTrackWriter&) = delete;
    GpxTrackWriter& operator=(const GpxTrackWriter&) = delete;

    void writeHead();
    void openTrack(std::string_view name);
    // Leaves out the ele line when the elevation is empty.
    void writePoint(std::string_view latitude, std::string_view longitude,
                    std::string_view elevation, UtcDateTime time);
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

    void append(std::string_view text);
    // Makes room for `size` bytes; false when they can never fit the buffer.
    bool reserve(std::size_t size);
};

}  // namespace qxgpx
