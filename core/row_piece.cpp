/*
 * Turns a piece of log text into rows, and those rows into GPX text. read() runs the text through
 * LogRowReader, which reports to PieceRows the rows it accepts and the lines it passes over.
 * Fields are kept as spans, so text and extra must keep their bytes until format() has looked them
 * up. format() writes only what each row's actions ask for, and read() sets none of them.
 */
#include "core/row_piece_p.h"

#include <limits>
#include <optional>

#include "core/fast_row_reader.h"
#include "core/geodesic.h"
#include "core/gpx_track_writer.h"
#include "core/log_row_reader.h"
#include "core/number_reading.h"
#include "core/string_append_buffer.h"
#include "core/track_figures.h"

namespace qxgpx {
namespace {

// Keeps what the row reader gives of a piece's lines in the piece.
class PieceRows {
  public:
    PieceRows(RowPiece& piece, LogRowReader& reader) : piece_(piece), reader_(reader) {
        const std::string_view text(piece.text);
        // Held as integers, because a field may lie in another buffer, and ordering pointers into
        // different buffers has no specified result.
        begin_ = reinterpret_cast<std::uintptr_t>(text.data());
        end_ = begin_ + text.size();
    }

    bool stopped() const { return false; }
    bool readsSpeeds() const { return piece_.reading.speeds; }
    void row(const SourceRow& row, FastRowReader::Speed speed);
    void passedOver(std::string_view line, bool cut);
    void finish() { piece_.linesPassedAfter = passedOver_; }

  private:
    RowPiece& piece_;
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
        // The offset is taken before the append, so it is where the copy will start: with 12 bytes
        // in extra, 12 plus the kInExtra bit. Offsets must stay below that bit.
        const FieldSpan copied{
            static_cast<std::uint32_t>(piece_.extra.size()) | FieldSpan::kInExtra,
            static_cast<std::uint32_t>(field.size())};
        piece_.extra.append(field);
        return copied;
    }
    void measure(const SourceRow& row, PieceRow& kept);
};

void PieceRows::row(const SourceRow& row, FastRowReader::Speed speed) {
    PieceRow& kept = piece_.rows.emplace_back();
    kept.localTime = row.time.time_since_epoch().count();
    // The row takes the count of lines passed over since the last one, and counting starts again;
    // finish() keeps what remains after the final row.
    kept.linesPassedBefore = passedOver_;
    passedOver_ = 0;
    kept.longitude = span(row.longitude);
    kept.latitude = span(row.latitude);
    kept.elevation = span(row.elevation);
    kept.speedText = span(row.speed);
    if (piece_.reading.places) measure(row, kept);
    if (piece_.reading.speeds) {
        const std::optional<float> value =
            speed.read ? std::optional(speed.value) : parseDecimalFloat(row.speed);
        // Set even when the field is no number; speedNumber then tells that case from a real 0, as
        // both leave 0 in speed.
        kept.speedRead = true;
        kept.speedNumber = value.has_value();
        kept.speed = value.value_or(0.0f);
    }
}

void PieceRows::measure(const SourceRow& row, PieceRow& kept) {
    kept.place.latitude = placeDegrees(row.latitude);
    kept.place.longitude = placeDegrees(row.longitude);
    // row() has already added this row, so a size of 1 means it is the first, with none before it
    // here to measure from. Otherwise the one before it is at size() - 2.
    if (piece_.rows.size() == 1) {
        kept.place.metresFromLast = std::numeric_limits<double>::quiet_NaN();
    } else {
        const MeasuredPlace& last = piece_.rows[piece_.rows.size() - 2].place;
        kept.place.metresFromLast = geodesicDistance(last.latitude, last.longitude,
                                                     kept.place.latitude, kept.place.longitude);
    }
}

void PieceRows::passedOver(std::string_view line, bool cut) {
    ++passedOver_;
    if (cut) ++piece_.longLinesPassed;
    if (piece_.reading.rejections) {
        // Each earlier line was added to one of the two lists, so their sizes give this line's
        // index from 0: after 3 rows and 1 rejection it is 4.
        const auto at = static_cast<std::int64_t>(piece_.rows.size() + piece_.rejections.size());
        piece_.rejections.push_back({at, reader_.rejectionOf(line, cut),
                                     std::string(line.substr(0, RunListener::kShownBytes))});
    }
}

}  // namespace

void RowPiece::clear() {
    text.restart(0);
    start = LineSplitter::Start::AtLine;
    extra.clear();
    rows.clear();
    rejections.clear();
    linesPassedAfter = 0;
    longLinesPassed = 0;
    trackNames.clear();
    gpx.clear();
}

// Rows are appended, so a reused piece needs clear() first. The reader finishes before `kept`,
// since a last line without its end may still add a row or a passed-over line.
void RowPiece::read() {
    LogRowReader reader(start);
    PieceRows kept(*this, reader);
    reader.feed(text, kept);
    reader.finish(kept);
    kept.finish();
}

void RowPiece::format() {
    StringAppendBuffer buffer(gpx);
    std::ostream out(&buffer);
    // A small buffer: the piece's text is memory already.
    GpxTrackWriter writer(out, 1 << 14);
    std::size_t name = 0;
    for (const PieceRow& row : rows) {
        // One row can carry all three actions, so the order matters: the old track closes, the new
        // one opens, then the point goes into it. Each kOpenTrack uses up the next name.
        if ((row.actions & PieceRow::kCloseTrack) != 0) writer.closeTrackBetweenTracks();
        if ((row.actions & PieceRow::kOpenTrack) != 0) writer.openTrack(trackNames[name++]);
        if ((row.actions & PieceRow::kWritePoint) != 0) {
            writer.writePoint(field(row.latitude), field(row.longitude), field(row.elevation),
                              UtcDateTime(std::chrono::seconds(row.utcTime)));
        }
    }
    writer.flush();
}

}  // namespace qxgpx
