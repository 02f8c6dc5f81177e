#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/date_time.h"
#include "core/line_rejection.h"
#include "core/run_listener.h"

namespace qxgpx {

// Where a field of a row lies: in the piece's text, or in its extra text when the exact
// reader had to clean the line.
struct FieldSpan {
    static constexpr std::uint32_t kInExtra = 1U << 31;
    std::uint32_t offset = 0;  // kInExtra set: into the extra text
    std::uint32_t size = 0;
};

// Bytes that a source can be read into directly: room is made without the zero fill of
// std::string's resize, and placed for the file offset of its first byte (see
// placeForOffset).
class ByteBuffer {
  public:
    const char* data() const { return data_; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return data_[i]; }
    operator std::string_view() const { return std::string_view(data_, size_); }

    // Empties the buffer for bytes whose first lies at `offset` in the source.
    void restart(std::uint64_t offset);
    std::size_t capacity() const { return capacity_; }
    // Gives the memory back.
    void release() {
        block_.reset();
        blockSize_ = 0;
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }
    void shrink(std::size_t size) { size_ = size; }
    // Makes room for at least `extra` bytes after the end.
    void reserveMore(std::size_t extra);
    char* end() { return data_ + size_; }
    std::size_t room() const { return capacity_ - size_; }
    // Counts `size` bytes written at end().
    void grow(std::size_t size) { size_ += size; }
    void append(const char* bytes, std::size_t size);

  private:
    std::unique_ptr<char[]> block_;
    std::size_t blockSize_ = 0;
    std::uint64_t offset_ = 0;  // in the source, of the first byte
    char* data_ = nullptr;      // placed in block_ for offset_
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // from data_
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
    // Its place, when the workers measure the points: read, and measured from the row
    // before it in the piece (NaN for the first).
    MeasuredPlace place;
};

// A line of a piece that the row reader passed over, noted when someone listens.
struct PieceRejection {
    std::int64_t line = 0;  // of the piece, from 0
    LineRejection reason = LineRejection::TooFewFields;
    std::string start;  // its first bytes, as RunListener shows them
};

// A run of whole lines of the log, read into rows on a worker, passed in order through the
// conversion, then written out as GPX text on a worker.
struct RowPiece {
    ByteBuffer text;
    std::string extra;
    std::vector<PieceRow> rows;
    std::vector<PieceRejection> rejections;  // in line order, when noted
    std::int64_t linesPassedAfter = 0;       // after the last row
    std::int64_t longLinesPassed = 0;        // of all passed over, those past the line limit
    bool placesMeasured = false;             // each row's `place` holds its place
    bool cutLine = false;  // the text is the kept start of a line longer than kept, and a byte
    std::vector<std::string> trackNames;  // one for each kOpenTrack, in order
    std::string gpx;

    enum class Stage { Reading, Read, Formatting, Formatted };
    Stage stage = Stage::Reading;

    std::string_view field(FieldSpan span) const {
        const std::string_view from = (span.offset & FieldSpan::kInExtra) != 0
                                          ? std::string_view(extra)
                                          : std::string_view(text);
        return from.substr(span.offset & ~FieldSpan::kInExtra, span.size);
    }
};

// Cuts a log into pieces at line ends exactly as LineSplitter cuts it into lines, reads the
// pieces and formats them on worker threads, passes them in order through `pass` on the
// caller's thread and writes their GPX to `out` in order on a thread of its own. Keeps a bounded
// number of pieces, and of bytes, in flight, so that memory stays flat whatever the log.
class PiecePipeline {
  public:
    // Measured: pieces of 192 KiB, whose GPX goes out in writes of about 420 KB, ran 9 %
    // faster than pieces of 128 KiB; ten of them in flight keep the memory of eight workers
    // near 13 MB.
    static constexpr std::size_t kPieceSize = 3 << 16;
    static constexpr int kMaxWorkers = 8;
    static constexpr std::size_t kMaxPieces = 10;
    // The log bytes in flight at most, besides the oldest piece, which long lines can make
    // large.
    static constexpr std::size_t kMaxBytesInFlight = kMaxPieces * kPieceSize;

    // `pass` returns false when the run stopped, after which nothing more is passed or written.
    PiecePipeline(int workers, bool readSpeeds, std::ostream& out,
                  std::function<bool(RowPiece&)> pass);
    ~PiecePipeline();
    PiecePipeline(const PiecePipeline&) = delete;
    PiecePipeline& operator=(const PiecePipeline&) = delete;

    // Has the workers note why each line is passed over, from the next piece on.
    void noteRejections(bool note) { noteRejections_ = note; }
    // Has the workers read each row's place and measure the step from the row before it,
    // from the next piece on.
    void measurePlaces(bool measure) { measurePlaces_ = measure; }

    // Takes the next bytes; writes what is ready.
    void feed(std::string_view bytes);
    // Returns room to read the next bytes into, then takes the first `size` of them as feed()
    // would, without its copy.
    std::span<char> room();
    void taken(std::size_t size);
    // Passes and writes every whole line taken so far.
    void drain();
    // Takes the last line, which may lack its end, and writes everything.
    void finish();
    // Tells whether every piece written so far reached the stream, which only the pipeline's
    // writer touches while it runs.
    bool outputGood() const { return !outputFailed_; }

  private:
    std::ostream& out_;
    std::function<bool(RowPiece&)> pass_;
    bool readSpeeds_;
    bool noteRejections_ = false;
    bool measurePlaces_ = false;
    std::size_t maxPieces_;

    std::unique_ptr<RowPiece> current_;  // filling
    std::size_t cutAt_ = kPieceSize;     // size at which the current piece is cut
    std::size_t endlessBytes_ = 0;       // its first bytes, known to hold no line end
    bool skippingCutLine_ = false;       // dropping the rest of a line longer than kept
    bool skipLineFeed_ = false;          // the last bytes taken ended a line with CR
    bool stopped_ = false;
    std::uint64_t bytesTaken_ = 0;  // of the source, fed or read into room()

    std::deque<std::unique_ptr<RowPiece>> inFlight_;  // in log order
    std::size_t bytesInFlight_ = 0;                   // of their text
    std::size_t passed_ = 0;                          // of inFlight_, passed in order
    std::vector<std::unique_ptr<RowPiece>> spare_;
    std::vector<char> scratch_;  // room while a line end is being skipped
    bool roomInScratch_ = false;

    std::mutex lock_;
    std::condition_variable jobReady_;
    std::condition_variable changed_;  // a piece moved on
    std::atomic<bool> outputFailed_ = false;
    std::deque<RowPiece*> jobs_;
    bool closing_ = false;
    bool writing_ = false;  // the writer holds a piece it took from inFlight_
    std::vector<std::thread> workers_;

    void work();
    // Writes each formatted piece in turn, on a thread of its own.
    void writeInOrder();
    bool passable() const;
    void read(RowPiece& piece);
    void format(RowPiece& piece);

    std::unique_ptr<RowPiece> newPiece();
    void submit(std::unique_ptr<RowPiece> piece);
    void cutCurrent(bool last);
    // Cuts and hands on what the current piece holds, keeping the pieces in flight bounded.
    void afterTaking();
    // Passes what is ready in order, then waits, passing more, until the pieces in flight
    // fit the bound or are all written, as `until` says.
    enum class Until { Passed, Room, Written };
    void advance(Until until);
};

}  // namespace qxgpx
