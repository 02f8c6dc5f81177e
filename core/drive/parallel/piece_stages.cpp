#include "core/drive/parallel/piece_stages_p.h"

namespace qxgpx {

PieceStages::PieceStages(int workers, std::ostream& out) : out_(out) {
    // A piece's rows take about six times as long to read as to format, but only three times as
    // long as to format and measure for the figures (Piece::measure): a formatter for every two
    // workers, those not needed waiting.
    const int formatters = (workers + 1) / 2;
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { readEach(); });
    for (int i = 0; i < formatters; ++i) threads_.emplace_back([this] { formatEach(); });
    threads_.emplace_back([this] { writeInOrder(); });
}

void PieceStages::close() {
    for (StageQueue<Piece>* queue : {&toRead_, &read_, &toFormat_, &formatted_, &written_}) {
        queue->close();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void PieceStages::readEach() {
    while (Piece* piece = toRead_.pop()) {
        if (piece->part.file != nullptr) piece->fill();
        piece->read();
        read_.push(piece);
    }
}

void PieceStages::formatEach() {
    while (Piece* piece = toFormat_.pop()) {
        piece->format();
        formatted_.push(piece);
    }
}

void PieceStages::writeInOrder() {
    for (std::uint64_t next = 0;; ++next) {
        Piece* const piece = formatted_.popNumbered(next, true);
        if (piece == nullptr) return;
        // Once the stream has failed, the rest is not written, as a writer does alone.
        if (out_.good()) writePiece(*piece);
        if (!out_.good()) outputFailed_ = true;
        written_.push(piece);
    }
}

void PieceStages::writePiece(Piece& piece) {
    const auto write = [this](std::string_view text) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    };
    const std::string_view text(piece.gpx);
    if (piece.heldAt == std::string::npos) {
        write(text);
        carriedHeld_ += piece.heldAfter;
        return;
    }
    write(text.substr(0, piece.heldAt));
    write(carriedHeld_);
    write(text.substr(piece.heldAt));
    carriedHeld_.swap(piece.heldAfter);
}

}  // namespace qxgpx
