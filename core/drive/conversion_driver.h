#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>

#include "core/terms/progress_sink.h"
#include "core/terms/run_listener.h"
#include "core/terms/run_settings.h"
#include "core/terms/run_totals.h"

namespace qxgpx {

// Drives a conversion, free of files: takes the log as chunks of bytes, reads its rows, passes
// them in order through a TrackBuilder and writes the GPX to a stream. Every front end drives
// this one loop: start(), feed() or lend() and commit() as often as the bytes come, finish().
class ConversionDriver {
  public:
    virtual ~ConversionDriver() = default;

    // Tells `listener` of every line passed over and every track and point written, from
    // start() on; null, the default, tells no one.
    virtual void setListener(RunListener* listener) = 0;
    // Writes the head.
    virtual void start() = 0;
    // Takes the next bytes of the log, cut anywhere.
    virtual void feed(std::string_view bytes) = 0;
    // lend() gives a buffer to read the next bytes of the log into, which the driver owns;
    // commit(size) then takes its first `size` bytes as feed() would, without the copy.
    virtual std::span<char> lend() = 0;
    virtual void commit(std::size_t size) = 0;
    // Whether convertFile() reads a regular file itself, in parts, on threads of its own.
    virtual bool readsFileParts() const { return false; }
    // Converts the whole of `file`, a regular file open for reading, as taking all its bytes
    // would, telling `onRead` of the bytes converted so far as it goes; returns the system's
    // error of a read that failed. Only for a driver that readsFileParts().
    virtual std::error_code convertFile(std::FILE* file,
                                        const std::function<void(std::uint64_t)>& onRead) {
        (void)file;
        (void)onRead;
        return std::make_error_code(std::errc::operation_not_supported);
    }
    // Has every whole line taken so far converted and written.
    virtual void flush() = 0;
    // Takes the last line, which may lack its end, and writes the tail unless stopped.
    virtual void finish() = 0;
    // Leaves every later line unread; meant to be called from inside a notification.
    virtual void stop() = 0;
    virtual bool stopped() const = 0;
    virtual const RunTotals& totals() const = 0;
    // Tells whether all written so far reached the stream.
    virtual bool outputGood() const = 0;
};

}  // namespace qxgpx
