#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/drive/parallel/piece_p.h"
#include "core/drive/parallel/piece_stages_p.h"

namespace qxgpx {

// What a parallel conversion does with each piece once read, in the log's order on the
// caller's thread; false ends the run, after which nothing more is written.
class PiecePass {
  public:
    virtual bool pass(Piece& piece) = 0;
    // Takes a piece back once written, in the log's order on the caller's thread.
    virtual void written(Piece& piece) = 0;

  protected:
    ~PiecePass() = default;
};

// The pieces of a parallel conversion: made and used again, numbered and handed to the
// stages (PieceStages), passed in order, taken back once written. Keeps a bounded number of
// pieces, and of their bytes, in flight, so that memory stays flat whatever the log.
class PieceFlow {
  public:
    // Pieces of 192 KiB run faster than of 128 KiB; ten in flight keep eight workers near 13 MB.
    static constexpr std::size_t kPieceSize = 3 << 16;
    static constexpr int kMaxWorkers = 8;
    static constexpr std::size_t kMaxPieces = 10;
    // The log bytes in flight at most, besides the oldest piece, which long lines can make
    // large.
    static constexpr std::size_t kMaxBytesInFlight = kMaxPieces * kPieceSize;

    PieceFlow(int workers, std::ostream& out, PiecePass& pass);
    ~PieceFlow() { stages_.close(); }
    PieceFlow(const PieceFlow&) = delete;
    PieceFlow& operator=(const PieceFlow&) = delete;

    // What the workers read of the pieces submitted from now on.
    void setReading(PieceReading reading) { reading_ = reading; }
    // Returns an empty piece, made or used again.
    Piece* newPiece();
    // Numbers the piece and has it read.
    void submit(Piece* piece);
    // Passes the next piece once read, waiting for it when `wait`; false when none was.
    bool passNext(bool wait);
    // Waits, passing pieces, until those in flight fit the bound.
    void waitForRoom();
    // Tells whether no more pieces are to be submitted before some come back.
    bool full() const {
        return inFlight_ >= maxPieces_ || (inFlight_ > 1 && bytesInFlight_ > kMaxBytesInFlight);
    }
    // Passes every piece submitted and waits until all are written.
    void drain();
    // Takes back the pieces written, waiting for one when `wait`.
    void takeBack(bool wait);

    std::uint64_t passed() const { return passed_; }
    bool allPassed() const { return passed_ == submitted_; }
    // Ends the stages, as a stop or a failed read does; nothing is passed or written after.
    void close() {
        closed_ = true;
        stages_.close();
    }
    bool closed() const { return closed_; }
    bool outputGood() const { return stages_.outputGood(); }
    // What the pieces written hold of the open track (see PieceStages), after drain().
    std::string takeCarriedHeld() { return stages_.takeCarriedHeld(); }

  private:
    PiecePass& pass_;
    PieceReading reading_;
    std::size_t maxPieces_;
    PieceStages stages_;
    bool closed_ = false;
    std::vector<std::unique_ptr<Piece>> pieces_;  // every piece made
    std::vector<Piece*> spare_;
    std::uint64_t submitted_ = 0;  // pieces numbered so far
    std::uint64_t passed_ = 0;     // of them, passed in order
    std::size_t inFlight_ = 0;     // submitted and not yet back
    std::size_t bytesInFlight_ = 0;

    // Counts the piece's text as in flight.
    void count(Piece& piece);
};

}  // namespace qxgpx
