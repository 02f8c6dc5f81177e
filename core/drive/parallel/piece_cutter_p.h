#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/drive/parallel/piece_flow_p.h"
#include "core/drive/parallel/piece_p.h"

namespace qxgpx {

// Cuts the bytes that a parallel conversion takes into pieces of whole lines where the line
// splitter says (LineSplitter::cutAfterLastLine), and hands each to the flow, waiting while
// the pieces in flight are at their bound.
class PieceCutter {
  public:
    explicit PieceCutter(PieceFlow& flow) : flow_(flow), current_(flow.newPiece()) {}

    // Takes the next bytes.
    void feed(std::string_view bytes);
    // lend() gives the current piece's free end to read the next bytes into; commit(size)
    // then takes its first `size` bytes as feed() would, without the copy.
    std::span<char> lend();
    void commit(std::size_t size);
    // Hands on every whole line taken so far; with `last`, the last line too, which may lack
    // its end.
    void cutLines(bool last);

  private:
    PieceFlow& flow_;
    Piece* current_;                             // filling
    std::size_t cutAt_ = PieceFlow::kPieceSize;  // size at which the current piece is cut
    std::size_t searched_ = 0;                   // its first bytes, known to hold no line end
    std::uint64_t bytesTaken_ = 0;               // of the source, fed or committed

    // Cuts the current piece after its last whole line, once it is full unless `whenFull` is
    // false.
    void cut(bool whenFull);
    void afterTaking() {
        cut(true);
        flow_.waitForRoom();
    }
};

}  // namespace qxgpx
