#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/date_time.h"

namespace qxgpx {

// Where a field of a row lies: in the piece's text, or in its extra text when the exact
// reader had to clean the line.
struct FieldSpan {
    static constexpr std::uint32_t kInExtra = 1U << 31;
    std::uint32_t offset = 0;  // kInExtra set: into the extra text
    std::uint32_t size = 0;
};

// One accepted row of a piece, read on a worker; the ordered pass then marks what it writes.
struct PieceRow {
    enum Action : std::uint8_t { kCloseTrack = 1, kOpenTrack = 2, kWritePoint = 4 };

    std::int64_t time = 0;                // local seconds; after the ordered pass, UTC seconds
    std::uint32_t linesPassedBefore = 0;  // since the row before it in the piece
    float speed = 0;
    bool speedRead = false;    // `speed` holds the speed field read as a number
    bool speedNumber = false;  // ... and the field was a number
    std::uint8_t actions = 0;
    FieldSpan longitude;
    FieldSpan latitude;
    FieldSpan elevation;
    FieldSpan speedText;
};

// A run of whole lines of the log, read into rows on a worker, passed in order through the
// conversion, then written out as GPX text on a worker.
struct RowPiece {
    std::string text;
    std::string extra;
    std::vector<PieceRow> rows;
    std::int64_t linesPassedAfter = 0;    // after the last row
    std::vector<std::string> trackNames;  // one for each kOpenTrack, in order
    std::string gpx;

    enum class Stage { Reading, Read, Formatting, Formatted };
    Stage stage = Stage::Reading;

    std::string_view field(FieldSpan span) const {
        const std::string& from = (span.offset & FieldSpan::kInExtra) != 0 ? extra : text;
        return std::string_view(from).substr(span.offset & ~FieldSpan::kInExtra, span.size);
    }
};

// Cuts a log into pieces at line ends exactly as LineSplitter cuts it into lines, reads the
// pieces and formats them on worker threads, passes them in order through `pass` on the
// caller's thread and writes their GPX to `out` in order. Keeps at most kMaxPieces pieces in
// flight, so that memory stays bounded whatever the log's size.
class PiecePipeline {
  public:
    static constexpr std::size_t kPieceSize = 1 << 18;
    static constexpr int kMaxWorkers = 8;

    // `pass` returns false when the run stopped, after which nothing more is passed or written.
    PiecePipeline(int workers, bool readSpeeds, std::ostream& out,
                  std::function<bool(RowPiece&)> pass);
    ~PiecePipeline();
    PiecePipeline(const PiecePipeline&) = delete;
    PiecePipeline& operator=(const PiecePipeline&) = delete;

    // Takes the next bytes; writes what is ready.
    void feed(std::string_view bytes);
    // Passes and writes every whole line taken so far.
    void drain();
    // Takes the last line, which may lack its end, and writes everything.
    void finish();

  private:
    std::ostream& out_;
    std::function<bool(RowPiece&)> pass_;
    bool readSpeeds_;
    std::size_t maxPieces_;

    std::unique_ptr<RowPiece> current_;  // filling
    std::size_t cutAt_ = kPieceSize;     // size at which the current piece is cut
    bool skippingCutLine_ = false;       // dropping the rest of a line longer than kept
    bool skipLineFeed_ = false;          // ... which ended in CR at the end of the bytes
    bool stopped_ = false;

    std::deque<std::unique_ptr<RowPiece>> inFlight_;  // in log order
    std::size_t passed_ = 0;                          // of inFlight_, passed in order
    std::vector<std::unique_ptr<RowPiece>> spare_;

    std::mutex lock_;
    std::condition_variable jobReady_;
    std::condition_variable jobDone_;
    std::deque<RowPiece*> jobs_;
    bool closing_ = false;
    std::vector<std::thread> workers_;

    void work();
    void read(RowPiece& piece);
    void format(RowPiece& piece);

    std::unique_ptr<RowPiece> newPiece();
    void submit(std::unique_ptr<RowPiece> piece);
    void cutCurrent(bool last);
    // Passes and writes what is ready; with `wait`, first waits for the oldest piece to move.
    void advance(bool wait);
};

}  // namespace qxgpx
