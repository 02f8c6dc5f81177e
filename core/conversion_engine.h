#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/fast_row_reader.h"
#include "core/gpx_track_writer.h"
#include "core/line_splitter.h"
#include "core/progress_sink.h"
#include "core/run_failure.h"
#include "core/run_listener.h"
#include "core/run_settings.h"

namespace qxgpx {

class PiecePipeline;
struct RowPiece;
struct SourceRow;

struct RunTotals {
    std::int64_t tracks = 0;
    std::int64_t pointsWritten = 0;
    std::int64_t linesPassedOver = 0;
    // Of those, the lines longer than the line limit (LineSplitter::kMaxLineLength), passed
    // over whatever they hold.
    std::int64_t longLinesPassedOver = 0;
    // The points of accepted rows that the speed filter left out, by why.
    std::int64_t pointsTooFast = 0;          // at or above the maximum
    std::int64_t pointsStoppedRepeats = 0;   // after the first of a run at or below the minimum
    std::int64_t pointsSpeedUnreadable = 0;  // a speed that is no number
};

// The conversion, free of files: takes the log as chunks of bytes and writes the GPX to `out`.
// Cuts the bytes into lines, reads the rows, splits tracks at pauses, names them, filters
// points by speed and shifts times to UTC. Every front end drives this one loop:
// start(), feed() as often as the bytes come, finish().
class ConversionEngine {
  public:
    // Converts with `settings`; `live`, when not null, tells of their changes during the run.
    // With `threads` above 1, rows are read and written out on that many threads of their own
    // while the rest stays on the caller's, for settings that never change during the run
    // (no `live`); the GPX, the notifications and the totals are the same.
    ConversionEngine(const RunSettings& settings, LiveSettings* live, ProgressSink& progress,
                     std::ostream& out, int threads = 1);
    ~ConversionEngine();
    ConversionEngine(const ConversionEngine&) = delete;
    ConversionEngine& operator=(const ConversionEngine&) = delete;

    // Tells `listener` of every line passed over and every track and point written, from
    // start() on; null, the default, tells no one.
    void setListener(RunListener* listener);

    // Writes the head.
    void start();
    // Takes the next bytes of the log, cut anywhere; what they give reaches `out` before it
    // returns.
    void feed(std::string_view bytes);
    // Returns room to read the next bytes of the log into, then takes the first `size` of them
    // as feed() would, without its copy.
    std::span<char> room();
    void taken(std::size_t size);
    // Has every whole line taken so far converted and written; with threads, the last bytes
    // fed may otherwise wait for more, which a source that can stall needs not to.
    void flush();
    // Takes the last line, which may lack its end, and writes the tail unless stopped.
    void finish();
    // Leaves every later line unread; meant to be called from inside a notification.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    const RunTotals& totals() const { return totals_; }
    // Tells whether all written so far reached `out`; with threads, the stream is not to be
    // looked at before finish().
    bool outputGood() const;

  private:
    RunSettings settings_;
    LiveSettings* live_;
    ProgressSink& progress_;
    GpxTrackWriter writer_;
    LineSplitter lines_;
    std::string scratch_;
    FastRowReader fastRows_;
    bool stopped_ = false;

    bool newTrack_ = true;
    bool closePending_ = false;
    bool trackOpen_ = false;
    bool firstRow_ = true;
    LocalDateTime previousTime_{};
    bool moving_ = true;
    std::int64_t counter_ = 1;
    std::string lastName_;
    std::int32_t pointCount_ = 0;
    RunTotals totals_;
    RunListener* listener_ = nullptr;
    bool lastRowWritten_ = false;  // the row taken last was written as a point

    std::unique_ptr<PiecePipeline> pipeline_;
    std::unique_ptr<char[]> room_;  // without threads
    char* roomStart_ = nullptr;
    std::uint64_t bytesTaken_ = 0;  // through room()

    void takeLine(std::string_view line, bool cut);
    void tellRejected(std::string_view line, bool cut);
    // The lines taken so far, accepted or passed over.
    std::int64_t linesRead() const;
    // Takes the usual row that starts at `start` whole, as the splitter offers it, or -1.
    int takeLineAt(const char* start);
    // Does the same, and reads the row's place for the listener.
    int takeLineAndPlaceAt(const char* start);
    // Takes an accepted row; `speed` is its speed field as already read (`speedRead`), or
    // the field is read here. Both come by value, never through memory. `Output` is the GPX
    // writer, or what marks a piece's row to be written later.
    template <typename Output>
    void takeRow(const SourceRow& row, bool speedRead, std::optional<float> speed, Output& output,
                 const MeasuredPlace* place = nullptr);
    bool takePiece(RowPiece& piece);
    // Takes the settings as they now stand, when they changed.
    void takeChangedSettings();
    bool includeBySpeed(std::optional<float> speed);
};

}  // namespace qxgpx
