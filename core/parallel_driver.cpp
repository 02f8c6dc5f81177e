#include "core/parallel_driver_p.h"

#include <algorithm>
#include <limits>

namespace qxgpx {
namespace {

// Returns the size at which a piece that holds `size` bytes of one unfinished line is cut
// next: a usual piece, or more for a long line, up to the length a line keeps and a byte.
std::size_t nextCut(std::size_t size) {
    if (size < ParallelDriver::kPieceSize / 2) return ParallelDriver::kPieceSize;
    return std::min(size + ParallelDriver::kPieceSize, LineSplitter::kMaxLineLength + 1);
}

// Marks on a piece's row what the builder writes for it, for the piece's formatting.
struct PieceMarks {
    RowPiece& piece;
    PieceRow* row = nullptr;

    void closeTrackBetweenTracks() { row->actions |= PieceRow::kCloseTrack; }
    void openTrack(std::string_view name) {
        row->actions |= PieceRow::kOpenTrack;
        piece.trackNames.emplace_back(name);
    }
    void writePoint(std::string_view, std::string_view, std::string_view, UtcDateTime time) {
        row->actions |= PieceRow::kWritePoint;
        row->utcTime = time.time_since_epoch().count();
    }
};

// Counts a piece's lines passed over; with a listener, tells each in its place among the
// piece's rows, as alone, so that a stop in a notification leaves the rest untold.
class PassedOver {
  public:
    PassedOver(const RowPiece& piece, TrackBuilder& builder, bool told)
        : piece_(piece), builder_(builder), told_(told), linesBefore_(builder.linesRead()) {}

    // Takes the `lines` passed over before the next row.
    void before(std::uint32_t lines) {
        if (!told_) {
            builder_.passOver(lines, 0);
            return;
        }
        line_ += lines;
        tellBefore(line_);
        ++line_;  // the row's
    }
    // Takes those after the last row.
    void after() {
        if (told_) {
            tellBefore(std::numeric_limits<std::int64_t>::max());
        } else {
            builder_.passOver(piece_.linesPassedAfter, 0);
        }
        builder_.passOver(0, piece_.longLinesPassed);
    }

  private:
    const RowPiece& piece_;
    TrackBuilder& builder_;
    bool told_;
    std::int64_t linesBefore_;   // of the log, before the piece's
    std::int64_t line_ = 0;      // of the piece, the next row's
    std::size_t toldSoFar_ = 0;  // of the piece's rejections

    void tellBefore(std::int64_t line) {
        const auto& rejections = piece_.rejections;
        for (; toldSoFar_ < rejections.size() && rejections[toldSoFar_].line < line &&
               !builder_.stopped();
             ++toldSoFar_) {
            const PieceRejection& rejection = rejections[toldSoFar_];
            builder_.passOver(1, 0);
            builder_.tellRejected(linesBefore_ + rejection.line + 1, rejection.reason,
                                  rejection.start);
        }
    }
};

int workersFor(int asked) { return std::clamp(asked, 1, ParallelDriver::kMaxWorkers); }

// Room past a piece for the line that a part of a file reads on into the next.
constexpr std::size_t kPartSlack = 1 << 12;

}  // namespace

ParallelDriver::ParallelDriver(int workers, const RunSettings& settings, ProgressSink& progress,
                               std::ostream& out)
    : builder_(settings, nullptr, progress),
      writer_(out),
      // Enough pieces for every worker to read one while another waits its turn to be
      // passed, formatted or written, so that the writer seldom waits for the next.
      maxPieces_(
          std::min<std::size_t>(2 * static_cast<std::size_t>(workersFor(workers)) + 2, kMaxPieces)),
      stages_(workersFor(workers), out) {
    reading_.speeds = settings.filterEnabled;
    current_ = newPiece();
}

ParallelDriver::~ParallelDriver() { stages_.close(); }

void ParallelDriver::setListener(RunListener* listener) {
    builder_.setListener(listener);
    reading_.rejections = listener != nullptr;
    reading_.places = listener != nullptr;
}

void ParallelDriver::start() {
    writer_.writeHead();
    // The pieces' text goes to the stream directly, after the head.
    writer_.flush();
}

RowPiece* ParallelDriver::newPiece() {
    if (!spare_.empty()) {
        RowPiece* const piece = spare_.back();
        spare_.pop_back();
        piece->clear();
        piece->text.reserveMore(kPieceSize + kPartSlack);
        return piece;
    }
    // Room for a piece of the usual rows, so that it seldom grows: rows of about 50 bytes,
    // and GPX of about 2.2 bytes for each byte of log.
    auto& piece = pieces_.emplace_back(std::make_unique<RowPiece>());
    piece->text.reserveMore(kPieceSize + kPartSlack);
    piece->rows.reserve(kPieceSize / 40);
    piece->gpx.reserve(kPieceSize * 5 / 2);
    return piece.get();
}

void ParallelDriver::submit() {
    current_->number = submitted_++;
    current_->reading = reading_;
    count(*current_);
    ++inFlight_;
    stages_.read(current_);
}

void ParallelDriver::cut(bool whenFull) {
    ByteBuffer& text = current_->text;
    if (whenFull && text.size() < cutAt_) return;
    const LineSplitter::BlockCut cut =
        LineSplitter::cutAfterLastLine(text, current_->start, searched_);
    if (cut.dropAll) {
        text.restart(bytesTaken_);
        cutAt_ = kPieceSize;
        searched_ = 0;
        return;
    }
    if (cut.size == 0) {
        // One unfinished line, which may still end within the length kept.
        cutAt_ = nextCut(text.size());
        searched_ = text.size();
        return;
    }
    RowPiece* const next = newPiece();
    const std::size_t carried = text.size() - cut.size;
    next->start = cut.next;
    next->text.restart(bytesTaken_ - carried);
    next->text.append(text.data() + cut.size, carried);
    text.shrink(cut.size);
    submit();
    current_ = next;
    cutAt_ = nextCut(carried);
    // What follows the last line end holds none.
    searched_ = carried;
}

void ParallelDriver::feed(std::string_view bytes) {
    while (!bytes.empty() && !stopped()) {
        ByteBuffer& text = current_->text;
        const std::size_t take = std::min(bytes.size(), cutAt_ - text.size());
        if (text.empty()) text.restart(bytesTaken_);
        text.append(bytes.data(), take);
        bytes.remove_prefix(take);
        bytesTaken_ += take;
        afterTaking();
    }
}

std::span<char> ParallelDriver::room() {
    ByteBuffer& text = current_->text;
    if (text.empty()) text.restart(bytesTaken_);
    const std::size_t wanted = cutAt_ - text.size();
    text.reserveMore(wanted);
    return std::span<char>(text.end(), wanted);
}

void ParallelDriver::taken(std::size_t size) {
    bytesTaken_ += size;
    if (stopped() || size == 0) return;
    current_->text.grow(size);
    afterTaking();
}

void ParallelDriver::afterTaking() {
    cut(true);
    waitForRoom();
}

void ParallelDriver::count(RowPiece& piece) {
    // A part of a file has its size once read.
    bytesInFlight_ += piece.text.size() - piece.counted;
    piece.counted = piece.text.size();
}

bool ParallelDriver::passNext(bool wait) {
    if (closed_ || passed_ == submitted_) return false;
    RowPiece* const piece = stages_.takeRead(passed_, wait);
    if (piece == nullptr) return false;
    ++passed_;
    count(*piece);
    // The conversion's notifications come on the caller's thread, in the log's order.
    if (!pass(*piece)) {
        // Nothing more is written once stopped.
        close();
        return false;
    }
    stages_.write(piece);
    return true;
}

void ParallelDriver::takeBack(bool wait) {
    while (!closed_ && inFlight_ > 0) {
        RowPiece* const piece = stages_.takeWritten(wait);
        if (piece == nullptr) return;
        wait = false;
        --inFlight_;
        bytesInFlight_ -= piece->counted;
        // A piece grown by long lines is not kept at that size.
        if (piece->text.capacity() > 2 * kPieceSize) piece->text.release();
        if (piece->gpx.capacity() > 6 * kPieceSize) std::string().swap(piece->gpx);
        if (piece->extra.capacity() > 2 * kPieceSize) std::string().swap(piece->extra);
        spare_.push_back(piece);
    }
}

void ParallelDriver::waitForRoom() {
    for (;;) {
        while (passNext(false)) {
        }
        takeBack(false);
        const bool full =
            inFlight_ >= maxPieces_ || (inFlight_ > 1 && bytesInFlight_ > kMaxBytesInFlight);
        if (!full || closed_) return;
        // A piece not yet passed comes from the readers; once all are passed, one comes back
        // from the writer.
        if (passed_ < submitted_) {
            passNext(true);
        } else {
            takeBack(true);
        }
    }
}

std::error_code ParallelDriver::convertFile(std::FILE* file,
                                            const std::function<void(std::uint64_t)>& onRead) {
    std::uint64_t offset = 0;  // of the next part
    while (!closed_ && !stopped()) {
        // The parts past the file's end, if any were asked for, come back empty.
        while (!fileEnded_ && inFlight_ < maxPieces_ && bytesInFlight_ <= kMaxBytesInFlight) {
            current_->part = {file, offset, kPieceSize, false, {}};
            offset += kPieceSize;
            submit();
            current_ = newPiece();
        }
        if (passed_ < submitted_) {
            passNext(true);
            if (readError_ || !stages_.outputGood()) break;
            if (!closed_) onRead(passed_ * kPieceSize);
        } else if (fileEnded_) {
            break;
        } else {
            // Room for the next part comes back from the writer.
            takeBack(true);
        }
        takeBack(false);
    }
    return readError_;
}

void ParallelDriver::flush() {
    if (closed_) return;
    cut(false);
    while (!closed_ && passed_ < submitted_) passNext(true);
    while (!closed_ && inFlight_ > 0) takeBack(true);
}

void ParallelDriver::finish() {
    if (stopped()) return;
    if (!current_->text.empty()) {
        submit();
        current_ = newPiece();
    }
    flush();
    if (stopped()) return;
    if (builder_.trackOpen()) {
        writer_.writeTail();
    } else {
        writer_.writeEmptyTail();
    }
}

bool ParallelDriver::pass(RowPiece& piece) {
    if (piece.part.error) {
        readError_ = piece.part.error;
        return false;
    }
    if (piece.part.ended) fileEnded_ = true;
    RunListener* const listener = builder_.listener();
    PassedOver passedOver(piece, builder_, listener != nullptr && piece.reading.rejections);
    PieceMarks marks{piece};
    const MeasuredPlace* place =
        listener != nullptr && piece.reading.places ? piece.places.data() : nullptr;
    for (PieceRow& kept : piece.rows) {
        if (stopped()) return false;
        passedOver.before(kept.linesPassedBefore);
        if (stopped()) return false;
        marks.row = &kept;
        SourceRow row;
        row.time = LocalDateTime(std::chrono::seconds(kept.localTime));
        // The builder reads the field only when the workers did not.
        if (!kept.speedRead) row.speed = piece.field(kept.speedText);
        if (listener != nullptr) {
            row.latitude = piece.field(kept.latitude);
            row.longitude = piece.field(kept.longitude);
        }
        builder_.takeRow(
            row, {kept.speedRead, kept.speedNumber ? std::optional(kept.speed) : std::nullopt},
            marks, place);
        if (place != nullptr) ++place;
    }
    if (stopped()) return false;
    passedOver.after();
    return !stopped();
}

void ParallelDriver::close() {
    closed_ = true;
    stages_.close();
}

}  // namespace qxgpx
