#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "core/conversion_driver.h"
#include "core/gpx_track_writer.h"
#include "core/line_splitter.h"
#include "core/piece_stages_p.h"
#include "core/row_piece_p.h"
#include "core/track_builder.h"

namespace qxgpx {

// Drives a conversion over threads of its own, for settings that never change during the run:
// cuts the log into pieces of whole lines (LineSplitter::cutAfterLastLine), has workers read
// them into rows, passes the rows in order through the builder on the caller's thread, and
// has workers format them and a writer write them out in order (PieceStages). Keeps a bounded
// number of pieces, and of bytes, in flight, so that memory stays flat whatever the log.
class ParallelDriver final : public ConversionDriver {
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

    ParallelDriver(int workers, const RunSettings& settings, ProgressSink& progress,
                   std::ostream& out);
    ~ParallelDriver() override;

    void setListener(RunListener* listener) override;
    void start() override;
    void feed(std::string_view bytes) override;
    std::span<char> room() override;
    void taken(std::size_t size) override;
    bool readsFileParts() const override { return true; }
    std::error_code convertFile(std::FILE* file,
                                const std::function<void(std::uint64_t)>& onRead) override;
    void flush() override;
    void finish() override;
    void stop() override { builder_.stop(); }
    bool stopped() const override { return builder_.stopped(); }
    const RunTotals& totals() const override { return builder_.totals(); }
    bool outputGood() const override { return stages_.outputGood(); }

  private:
    TrackBuilder builder_;
    GpxTrackWriter writer_;  // of the head and the tail
    PieceReading reading_;
    std::size_t maxPieces_;
    PieceStages stages_;
    bool closed_ = false;  // the stages ended, by a stop

    RowPiece* current_ = nullptr;     // filling
    std::size_t cutAt_ = kPieceSize;  // size at which the current piece is cut
    std::size_t searched_ = 0;        // its first bytes, known to hold no line end
    std::uint64_t bytesTaken_ = 0;    // of the source, fed or read into room()

    std::vector<std::unique_ptr<RowPiece>> pieces_;  // every piece made
    std::vector<RowPiece*> spare_;
    std::uint64_t submitted_ = 0;  // pieces numbered so far
    std::uint64_t passed_ = 0;     // of them, passed in order
    std::size_t inFlight_ = 0;     // submitted and not yet back
    std::size_t bytesInFlight_ = 0;
    std::error_code readError_;  // of a part of the file
    bool fileEnded_ = false;     // a part passed found the file's end

    RowPiece* newPiece();
    void submit();
    // Counts the piece's text as in flight.
    void count(RowPiece& piece);
    // Cuts the current piece after its last whole line, once it is full unless `whenFull` is
    // false.
    void cut(bool whenFull);
    void afterTaking();
    // Passes the pieces read in order, waiting for the next when `wait`; false when none was.
    bool passNext(bool wait);
    // Takes back the pieces written, waiting for one when `wait`.
    void takeBack(bool wait);
    // Waits, passing pieces, until those in flight fit the bound.
    void waitForRoom();
    bool pass(RowPiece& piece);
    void close();
};

}  // namespace qxgpx
