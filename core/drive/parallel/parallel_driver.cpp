#include "core/drive/parallel/parallel_driver_p.h"

#include <algorithm>
#include <limits>

#include "core/track/track_writer_for.h"

namespace qxgpx {
namespace {

// Marks on a piece's row what the builder writes for it, for the piece's formatting.
// Keeps the tracks' state after the rows marked, which the next piece takes up.
struct PieceMarker {
    Piece& piece;
    CarriedTrack& carried;
    PieceRow* row = nullptr;

    void closeTrackBetweenTracks() {
        row->actions |= PieceRow::kCloseTrack;
        carried.open = false;
    }
    void openTrack(std::string_view name) {
        row->actions |= PieceRow::kOpenTrack;
        piece.trackNames.emplace_back(name);
        carried = {true, 0, true};
    }
    void writePoint(std::string_view, std::string_view, std::string_view, std::string_view,
                    UtcDateTime time) {
        row->actions |= PieceRow::kWritePoint;
        row->utcTime = time.time_since_epoch().count();
        ++carried.points;
    }
};

// Counts a piece's lines passed over; with a listener, tells each in its place among the
// piece's rows, as alone, so that a stop in a notification leaves the rest untold.
class PassedOver {
  public:
    PassedOver(const Piece& piece, TrackBuilder& builder, bool told)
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
    const Piece& piece_;
    TrackBuilder& builder_;
    bool told_;
    std::int64_t linesBefore_;   // of the log, before the piece's
    std::int64_t line_ = 0;      // of the piece, the next row's
    std::size_t toldSoFar_ = 0;  // of the piece's lines passed over

    void tellBefore(std::int64_t line) {
        const auto& passed = piece_.passedOver;
        for (; toldSoFar_ < passed.size() && passed[toldSoFar_].line < line && !builder_.stopped();
             ++toldSoFar_) {
            const PiecePassedOver& next = passed[toldSoFar_];
            builder_.passOver(1, 0);
            builder_.tellPassedOver(linesBefore_ + next.line + 1, next.reason, next.start);
        }
    }
};

}  // namespace

template <class Writer>
BasicParallelDriver<Writer>::BasicParallelDriver(int workers, const RunSettings& settings,
                                                 ProgressSink& progress, std::ostream& out)
    : builder_(settings, nullptr, progress),
      writer_(trackWriterFor<Writer>(out, settings)),
      flow_(workers, out, *this),
      cutter_(flow_) {
    reading_.speeds = settings.filterEnabled;
    reading_.speedExtension = settings.speedExtension;
    reading_.shift = settings.shift;
    reading_.places = builder_.readsPlaces();
    reading_.format = settings.format;
    flow_.setReading(reading_);
}

template <class Writer>
void BasicParallelDriver<Writer>::setListener(RunListener* listener) {
    // A listener of the figures alone has them measured on the workers, a piece at a time,
    // and merged in the log's order as the pieces come back.
    figures_ = listener != nullptr ? listener->figuresOnly() : nullptr;
    builder_.setListener(listener, true);
    reading_.whyPassedOver = builder_.tellsPassedOver();
    reading_.places =
        (listener != nullptr && listener->readsEveryPlace()) || builder_.readsPlaces();
    reading_.figures = figures_ != nullptr;
    flow_.setReading(reading_);
}

template <class Writer>
void BasicParallelDriver<Writer>::written(Piece& piece) {
    if (piece.reading.figures && figures_ != nullptr) figures_->merge(piece.figures);
}

template <class Writer>
void BasicParallelDriver<Writer>::start() {
    writer_.writeHead();
    // The pieces' text goes to the stream directly, after the head.
    writer_.flush();
}

template <class Writer>
std::error_code BasicParallelDriver<Writer>::convertFile(
    std::FILE* file, const std::function<void(std::uint64_t)>& onRead) {
    std::uint64_t offset = 0;  // of the next part
    while (!flow_.closed() && !stopped()) {
        // The parts past the file's end, if any were asked for, come back empty.
        while (!fileEnded_ && !flow_.full()) {
            Piece* const piece = flow_.newPiece();
            piece->part = {file, offset, kPieceSize, false, {}};
            offset += kPieceSize;
            flow_.submit(piece);
        }
        if (!flow_.allPassed()) {
            flow_.passNext(true);
            if (readError_ || !flow_.outputGood()) break;
            if (!flow_.closed()) onRead(flow_.passed() * kPieceSize);
        } else if (fileEnded_) {
            break;
        } else {
            // Room for the next part comes back from the writer.
            flow_.takeBack(true);
        }
        flow_.takeBack(false);
    }
    return readError_;
}

template <class Writer>
void BasicParallelDriver<Writer>::flush() {
    if (flow_.closed()) return;
    cutter_.cutLines(false);
    flow_.drain();
}

template <class Writer>
void BasicParallelDriver<Writer>::finish() {
    if (stopped()) return;
    cutter_.cutLines(true);
    flow_.drain();
    if (stopped()) return;
    if constexpr (requires { writer_.resume(carried_); }) {
        writer_.resume(carried_);
        writer_.addHeld(flow_.takeCarriedHeld());
    }
    writer_.writeTail(builder_.trackOpen());
}

template <class Writer>
bool BasicParallelDriver<Writer>::pass(Piece& piece) {
    if (piece.part.error) {
        readError_ = piece.part.error;
        return false;
    }
    if (piece.part.ended) fileEnded_ = true;
    PassedOver passedOver(piece, builder_,
                          builder_.tellsPassedOver() && piece.reading.whyPassedOver);
    piece.carried = carried_;
    PieceMarker marks{piece, carried_};
    const bool told = builder_.tellsPoints();
    // The places measure jumps from the point kept last, which the builder holds across
    // pieces, as it holds the filter's and the splitter's memory: each -j gives the same bytes.
    const MeasuredPlace* place = piece.reading.places ? piece.places.data() : nullptr;
    for (PieceRow& kept : piece.rows) {
        if (stopped()) return false;
        passedOver.before(kept.linesPassedBefore);
        if (stopped()) return false;
        marks.row = &kept;
        SourceRow row;
        row.time = LocalDateTime(std::chrono::seconds(kept.localTime));
        // The builder reads the field only when the workers did not.
        if (!kept.speedRead) row.speed = piece.field(kept.speedText);
        // A point the cleaning leaves out is shown in the report by its texts.
        if (told || builder_.tellsPassedOver() || builder_.readsPlaceTexts()) {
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

template class BasicParallelDriver<GpxTrackWriter>;
template class BasicParallelDriver<KmlTrackWriter>;
template class BasicParallelDriver<GeoJsonTrackWriter>;

}  // namespace qxgpx
