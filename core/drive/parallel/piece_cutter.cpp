#include "core/drive/parallel/piece_cutter_p.h"

#include <algorithm>

#include "core/log/line_splitter.h"

namespace qxgpx {
namespace {

// Returns the size at which a piece that holds `size` bytes of one unfinished line is cut
// next: a usual piece, or more for a long line, up to the length a line keeps and a byte.
std::size_t nextCut(std::size_t size) {
    if (size < PieceFlow::kPieceSize / 2) return PieceFlow::kPieceSize;
    return std::min(size + PieceFlow::kPieceSize, LineSplitter::kMaxLineLength + 1);
}

}  // namespace

void PieceCutter::cut(bool whenFull) {
    ByteBuffer& text = current_->text;
    if (whenFull && text.size() < cutAt_) return;
    const LineSplitter::BlockCut cut =
        LineSplitter::cutAfterLastLine(text, current_->start, searched_);
    if (cut.dropAll) {
        text.restart(bytesTaken_);
        cutAt_ = PieceFlow::kPieceSize;
        searched_ = 0;
        return;
    }
    if (cut.size == 0) {
        // One unfinished line, which may still end within the length kept.
        cutAt_ = nextCut(text.size());
        searched_ = text.size();
        return;
    }
    Piece* const next = flow_.newPiece();
    const std::size_t carried = text.size() - cut.size;
    next->start = cut.next;
    next->text.restart(bytesTaken_ - carried);
    next->text.append(text.data() + cut.size, carried);
    text.shrink(cut.size);
    flow_.submit(current_);
    current_ = next;
    cutAt_ = nextCut(carried);
    // What follows the last line end holds none.
    searched_ = carried;
}

void PieceCutter::cutLines(bool last) {
    if (!last) {
        cut(false);
    } else if (!current_->text.empty()) {
        flow_.submit(current_);
        current_ = flow_.newPiece();
    }
}

void PieceCutter::feed(std::string_view bytes) {
    while (!bytes.empty() && !flow_.closed()) {
        ByteBuffer& text = current_->text;
        const std::size_t take = std::min(bytes.size(), cutAt_ - text.size());
        if (text.empty()) text.restart(bytesTaken_);
        text.append(bytes.data(), take);
        bytes.remove_prefix(take);
        bytesTaken_ += take;
        afterTaking();
    }
}

std::span<char> PieceCutter::lend() {
    ByteBuffer& text = current_->text;
    if (text.empty()) text.restart(bytesTaken_);
    const std::size_t wanted = cutAt_ - text.size();
    text.reserveMore(wanted);
    return std::span<char>(text.end(), wanted);
}

void PieceCutter::commit(std::size_t size) {
    bytesTaken_ += size;
    if (flow_.closed() || size == 0) return;
    current_->text.grow(size);
    afterTaking();
}

}  // namespace qxgpx
