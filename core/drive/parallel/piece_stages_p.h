#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/drive/parallel/piece_p.h"
#include "core/drive/parallel/stage_queue_p.h"

namespace qxgpx {

// The threads that a parallel conversion's pieces pass through besides the caller's: workers
// that read pieces into rows, fewer that format passed pieces as GPX, and a writer that
// writes the formatted pieces to the stream in the log's order and hands them back. Each
// stage waits on a queue of its own.
class PieceStages {
  public:
    PieceStages(int workers, std::ostream& out);
    ~PieceStages() { close(); }
    PieceStages(const PieceStages&) = delete;
    PieceStages& operator=(const PieceStages&) = delete;

    // Has the piece read into rows.
    void read(Piece* piece) { toRead_.push(piece); }
    // Returns the piece numbered `number` once it is read, waiting for it when `wait`; null
    // when it is not read yet.
    Piece* takeRead(std::uint64_t number, bool wait) { return read_.popNumbered(number, wait); }
    // Has the piece, passed through the conversion, formatted and written.
    void write(Piece* piece) { toFormat_.push(piece); }
    // Returns a piece that was written, waiting for one when `wait`; null when none is.
    Piece* takeWritten(bool wait) { return wait ? written_.pop() : written_.tryPop(); }

    // Ends every stage, a piece being written first; nothing touches the stream after it.
    void close();
    // Tells whether every piece written so far reached the stream.
    bool outputGood() const { return !outputFailed_; }
    // Gives what the pieces written hold of the track open after them (see Piece::heldAfter),
    // once every piece handed over is written.
    std::string takeCarriedHeld() {
        std::string held;
        held.swap(carriedHeld_);
        return held;
    }

  private:
    std::ostream& out_;
    StageQueue<Piece> toRead_;
    StageQueue<Piece> read_;
    StageQueue<Piece> toFormat_;
    StageQueue<Piece> formatted_;
    StageQueue<Piece> written_;
    std::atomic<bool> outputFailed_ = false;
    std::vector<std::thread> threads_;
    std::string carriedHeld_;  // of the track open after the pieces written, the writer's

    void readEach();
    void formatEach();
    void writeInOrder();
    // Writes the piece's text, what the pieces before held of a track that closes in it
    // placed where it belongs.
    void writePiece(Piece& piece);
};

}  // namespace qxgpx
