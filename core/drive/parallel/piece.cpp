#include "core/drive/parallel/piece_p.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/base/geodesic.h"
#include "core/base/number_reading.h"
#include "core/base/string_append_buffer.h"
#include "core/drive/parallel/positional_read_p.h"
#include "core/log/fast_row_reader.h"
#include "core/log/log_row_reader.h"
#include "core/track/geojson_track_writer.h"
#include "core/track/gpx_track_writer.h"
#include "core/track/kml_track_writer.h"

namespace qxgpx {
namespace {

// Keeps what the row reader gives of a piece's lines in the piece.
class PieceRowSink {
  public:
    PieceRowSink(Piece& piece, LogRowReader& reader) : piece_(piece), reader_(reader) {
        const std::string_view text(piece.text);
        begin_ = reinterpret_cast<std::uintptr_t>(text.data());
        end_ = begin_ + text.size();
    }

    bool stopped() const { return false; }
    bool readsSpeeds() const { return piece_.reading.speeds; }
    bool readsPlaces() const { return piece_.reading.places; }
    void row(const SourceRow& row, FastRowReader::Speed speed, const FastRowReader::Place* place);
    void passedOver(std::string_view line, bool cut);
    void finish();

  private:
    Piece& piece_;
    LogRowReader& reader_;
    std::uintptr_t begin_;
    std::uintptr_t end_;
    std::uint32_t passedOver_ = 0;

    // A field in the piece's text is kept as its place; one in a cleaned or unfinished line
    // is copied, since those buffers change with the next line.
    FieldSpan span(std::string_view field) {
        const auto at = reinterpret_cast<std::uintptr_t>(field.data());
        if (field.empty()) return FieldSpan{};
        if (at >= begin_ && at + field.size() <= end_) {
            return FieldSpan{static_cast<std::uint32_t>(at - begin_),
                             static_cast<std::uint32_t>(field.size())};
        }
        const FieldSpan copied{
            static_cast<std::uint32_t>(piece_.extra.size()) | FieldSpan::kInExtra,
            static_cast<std::uint32_t>(field.size())};
        piece_.extra.append(field);
        return copied;
    }
};

void PieceRowSink::row(const SourceRow& row, FastRowReader::Speed speed,
                       const FastRowReader::Place* place) {
    PieceRow& kept = piece_.rows.emplace_back();
    kept.localTime = row.time.time_since_epoch().count();
    kept.linesPassedBefore = passedOver_;
    passedOver_ = 0;
    kept.longitude = span(row.longitude);
    kept.latitude = span(row.latitude);
    kept.elevation = span(row.elevation);
    kept.speedText = span(row.speed);
    if (place != nullptr) piece_.places.push_back({place->latitude, place->longitude, 0});
    if (piece_.reading.speeds) {
        const std::optional<float> value =
            speed.read ? std::optional(speed.value) : parseDecimalFloat(row.speed);
        kept.speedRead = true;
        kept.speedNumber = value.has_value();
        kept.speed = value.value_or(0.0f);
    }
}

// Each step from the row before, once all are read: the steps are then independent of each
// other, so that the processor overlaps their roots and divisions, which one at a time in the
// reading would wait for.
void PieceRowSink::finish() {
    piece_.linesPassedAfter = passedOver_;
    std::vector<MeasuredPlace>& places = piece_.places;
    if (places.empty()) return;
    places[0].metresFromLast = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 1; i < places.size(); ++i) {
        places[i].metresFromLast = geodesicDistance(places[i - 1].latitude, places[i - 1].longitude,
                                                    places[i].latitude, places[i].longitude);
    }
}

void PieceRowSink::passedOver(std::string_view line, bool cut) {
    ++passedOver_;
    if (cut) ++piece_.longLinesPassed;
    if (piece_.reading.whyPassedOver) {
        const auto at = static_cast<std::int64_t>(piece_.rows.size() + piece_.passedOver.size());
        piece_.passedOver.push_back({at, reader_.whyPassedOver(line, cut),
                                     std::string(line.substr(0, RunListener::kShownBytes))});
    }
}

}  // namespace

void Piece::clear() {
    text.restart(0);
    counted = 0;
    part = FilePart{};
    start = LineSplitter::Start::AtLine;
    extra.clear();
    rows.clear();
    places.clear();
    passedOver.clear();
    linesPassedAfter = 0;
    longLinesPassed = 0;
    trackNames.clear();
    gpx.clear();
    figures = TripFigures();
    carried = CarriedTrack{};
    heldAt = std::string::npos;
    heldAfter.clear();
}

namespace {

// Appends up to `size` bytes of the file from where the text ends; false when the file ended
// or the read failed.
bool readMore(Piece& piece, std::size_t size) {
    ByteBuffer& text = piece.text;
    text.reserveMore(size);
    const PositionalRead got =
        readAt(piece.part.file, text.end(), size, piece.part.offset + text.size());
    text.grow(got.bytes);
    piece.part.error = got.error;
    return got.bytes == size;
}

}  // namespace

void Piece::fill() {
    text.restart(part.offset);
    start = part.offset == 0 ? LineSplitter::Start::AtLine : LineSplitter::Start::InsideLine;
    if (!readMore(*this, part.size)) {
        part.ended = !part.error;
        return;
    }
    // The line that crosses into the next part is this part's to the first line end there,
    // unless no line starts in this part at all; a line longer than kept is kept in part.
    const char* const lastEnd = findLastLineEnd(text.data(), text.end());
    if (lastEnd == nullptr && start == LineSplitter::Start::InsideLine) {
        text.shrink(0);
        return;
    }
    const std::size_t lineStart =
        lastEnd == nullptr ? 0 : static_cast<std::size_t>(lastEnd - text.data()) + 1;
    // In steps that grow from about a usual line's length.
    for (std::size_t step = 256;; step = std::min<std::size_t>(2 * step, 1 << 16)) {
        const std::size_t searched = text.size();
        const std::size_t kept = lineStart + LineSplitter::kMaxLineLength + 1;
        if (searched >= kept) return;
        const bool more = readMore(*this, std::min(step, kept - searched));
        const char* const end = findLineEnd(text.data() + searched, text.end());
        if (end != text.end()) {
            text.shrink(static_cast<std::size_t>(end - text.data()) + 1);
            return;
        }
        if (!more) return;
    }
}

void Piece::read() {
    LogRowReader reader(start);
    PieceRowSink kept(*this, reader);
    reader.feed(text, kept);
    reader.finish(kept);
    kept.finish();
}

namespace {

// Writes what the ordered pass marked on the piece's rows.
template <class Writer>
void writeRows(const Piece& piece, Writer& writer) {
    std::size_t name = 0;
    for (const PieceRow& row : piece.rows) {
        if ((row.actions & PieceRow::kCloseTrack) != 0) writer.closeTrackBetweenTracks();
        if ((row.actions & PieceRow::kOpenTrack) != 0) writer.openTrack(piece.trackNames[name++]);
        if ((row.actions & PieceRow::kWritePoint) != 0) {
            writer.writePoint(piece.field(row.latitude), piece.field(row.longitude),
                              piece.field(row.elevation), piece.field(row.speedText),
                              UtcDateTime(std::chrono::seconds(row.utcTime)));
        }
    }
    writer.flush();
}

// Formats a piece of a format that holds the open track's second array, taking up the tracks
// where the pieces before leave them.
template <class Writer>
void formatHolding(Piece& piece, std::ostream& out) {
    Writer writer(out);
    writer.resume(piece.carried);
    writeRows(piece, writer);
    piece.heldAt = writer.carriedHeldAt() ? static_cast<std::size_t>(*writer.carriedHeldAt())
                                          : std::string::npos;
    piece.heldAfter = writer.takeHeld();
}

}  // namespace

void Piece::format() {
    StringAppendBuffer buffer(gpx);
    std::ostream out(&buffer);
    if (reading.format == TrackFormat::Kml) {
        formatHolding<KmlTrackWriter>(*this, out);
    } else if (reading.format == TrackFormat::GeoJson) {
        formatHolding<GeoJsonTrackWriter>(*this, out);
    } else {
        // A small buffer: the piece's text is memory already.
        GpxTrackWriter writer(out, 1 << 14, reading.speedExtension);
        writeRows(*this, writer);
    }
    if (reading.figures) measure();
}

void Piece::measure() {
    figures.startPart();
    std::size_t name = 0;
    bool lastWritten = false;  // the row before was written: its step from it was measured
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PieceRow& row = rows[i];
        if ((row.actions & PieceRow::kOpenTrack) != 0) figures.trackStarted(trackNames[name++]);
        const bool written = (row.actions & PieceRow::kWritePoint) != 0;
        if (written) {
            MeasuredPlace place = places[i];
            if (!lastWritten) place.metresFromLast = std::numeric_limits<double>::quiet_NaN();
            WrittenPoint point{{},
                               {},
                               LocalDateTime(std::chrono::seconds(row.localTime)) + reading.shift,
                               UtcDateTime(std::chrono::seconds(row.utcTime)),
                               std::nullopt,
                               &place};
            if (!row.speedRead) {
                point.speed = parseDecimalFloat(field(row.speedText));
            } else if (row.speedNumber) {
                point.speed = row.speed;
            }
            figures.pointWritten(point);
        }
        lastWritten = written;
    }
}

}  // namespace qxgpx
