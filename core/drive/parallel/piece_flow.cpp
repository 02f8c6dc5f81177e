#include "core/drive/parallel/piece_flow_p.h"

#include <algorithm>

namespace qxgpx {
namespace {

// Room past a piece for the line that a part of a file reads on into the next.
constexpr std::size_t kPartSlack = 1 << 12;

int workersFor(int asked) { return std::clamp(asked, 1, PieceFlow::kMaxWorkers); }

}  // namespace

PieceFlow::PieceFlow(int workers, std::ostream& out, PiecePass& pass)
    : pass_(pass),
      // Enough pieces for every worker to read one while another waits its turn to be
      // passed, formatted or written, so that the writer seldom waits for the next.
      maxPieces_(
          std::min<std::size_t>(2 * static_cast<std::size_t>(workersFor(workers)) + 2, kMaxPieces)),
      stages_(workersFor(workers), out) {}

Piece* PieceFlow::newPiece() {
    Piece* piece = nullptr;
    if (!spare_.empty()) {
        piece = spare_.back();
        spare_.pop_back();
        piece->clear();
    } else {
        // Room for a piece of the usual rows, so that it seldom grows: rows of about 50 bytes,
        // and GPX of about 2.2 bytes for each byte of log.
        piece = pieces_.emplace_back(std::make_unique<Piece>()).get();
        piece->rows.reserve(kPieceSize / 40);
        piece->gpx.reserve(kPieceSize * 5 / 2);
    }
    piece->text.reserveMore(kPieceSize + kPartSlack);
    return piece;
}

void PieceFlow::submit(Piece* piece) {
    piece->number = submitted_++;
    piece->reading = reading_;
    count(*piece);
    ++inFlight_;
    stages_.read(piece);
}

void PieceFlow::count(Piece& piece) {
    // A part of a file has its size once read.
    bytesInFlight_ += piece.text.size() - piece.counted;
    piece.counted = piece.text.size();
}

bool PieceFlow::passNext(bool wait) {
    if (closed_ || passed_ == submitted_) return false;
    Piece* const piece = stages_.takeRead(passed_, wait);
    if (piece == nullptr) return false;
    ++passed_;
    count(*piece);
    // The conversion's notifications come on the caller's thread, in the log's order.
    if (!pass_.pass(*piece)) {
        close();
        return false;
    }
    stages_.write(piece);
    return true;
}

void PieceFlow::takeBack(bool wait) {
    while (!closed_ && inFlight_ > 0) {
        Piece* const piece = stages_.takeWritten(wait);
        if (piece == nullptr) return;
        wait = false;
        --inFlight_;
        bytesInFlight_ -= piece->counted;
        pass_.written(*piece);
        // A piece grown by long lines is not kept at that size.
        if (piece->text.capacity() > 2 * kPieceSize) piece->text.release();
        if (piece->gpx.capacity() > 6 * kPieceSize) std::string().swap(piece->gpx);
        if (piece->extra.capacity() > 2 * kPieceSize) std::string().swap(piece->extra);
        spare_.push_back(piece);
    }
}

void PieceFlow::waitForRoom() {
    for (;;) {
        while (passNext(false)) {
        }
        takeBack(false);
        if (!full() || closed_) return;
        // A piece not yet passed comes from the readers; once all are passed, one comes back
        // from the writer.
        if (passed_ < submitted_) {
            passNext(true);
        } else {
            takeBack(true);
        }
    }
}

void PieceFlow::drain() {
    while (!closed_ && passed_ < submitted_) passNext(true);
    while (!closed_ && inFlight_ > 0) takeBack(true);
}

}  // namespace qxgpx
