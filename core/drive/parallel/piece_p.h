#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/drive/parallel/byte_buffer_p.h"
#include "core/log/line_splitter.h"
#include "core/terms/pass_over_reason.h"
#include "core/terms/run_listener.h"
#include "core/terms/track_format.h"
#include "core/terms/trip_figures.h"
#include "core/track/carried_track.h"

namespace qxgpx {

// Where a field of a row lies: in the piece's text, or in its extra text when the exact
// reader had to clean the line.
struct FieldSpan {
    static constexpr std::uint32_t kInExtra = 1U << 31;
    std::uint32_t offset = 0;  // kInExtra set: into the extra text
    std::uint32_t size = 0;
};

// One accepted row of a piece, read on a worker; the ordered pass then marks what it writes.
struct PieceRow {
    enum Action : std::uint8_t { kCloseTrack = 1, kOpenTrack = 2, kWritePoint = 4 };

    std::int64_t localTime = 0;           // seconds, as the log has it
    std::int64_t utcTime = 0;             // seconds, set by the ordered pass for kWritePoint
    std::uint32_t linesPassedBefore = 0;  // since the row before it in the piece
    float speed = 0;
    bool speedRead = false;    // `speed` holds the speed field read as a number
    bool speedNumber = false;  // ... and the field was a number
    std::uint8_t actions = 0;
    FieldSpan longitude;
    FieldSpan latitude;
    FieldSpan elevation;
    FieldSpan speedText;
};

// A line of a piece that the row reader passed over, noted when someone listens.
struct PiecePassedOver {
    std::int64_t line = 0;  // of the piece, from 0
    PassOverReason reason = PassOverReason::TooFewFields;
    std::string start;  // its first bytes, as RunListener shows them
};

// What a worker reads of a piece's rows besides their fields.
struct PieceReading {
    bool speeds = false;            // each row's speed, for the filter
    bool whyPassedOver = false;     // why each line is passed over
    bool places = false;            // each row's place, and its step from the row before
    bool speedExtension = false;    // each point's speed written in the GPX
    bool figures = false;           // the figures of the points written, as the pass marked them
    std::chrono::seconds shift{0};  // the clock shift, added to the local times the figures take
    TrackFormat format = TrackFormat::Gpx;
};

// A part of a regular file that a worker reads itself: the lines that start after the first
// line end at or after `offset` (the first part: from the file's start) up to the first line
// end at or after the next part's offset, which the next part begins after.
struct FilePart {
    std::FILE* file = nullptr;  // none: the caller gave the piece its text
    std::uint64_t offset = 0;
    std::size_t size = 0;
    bool ended = false;     // the file ended within the part
    std::error_code error;  // of a read that failed
};

// A run of whole lines of the log (see LineSplitter::cutAfterLastLine), read into rows on a
// worker, passed in order through the conversion, then written out as GPX text on a worker.
struct Piece {
    std::uint64_t number = 0;  // in the log's order, from 0
    std::size_t counted = 0;   // of the text's bytes, counted as in flight
    ByteBuffer text;
    LineSplitter::Start start = LineSplitter::Start::AtLine;  // how the text starts
    PieceReading reading;
    FilePart part;
    std::string extra;
    std::vector<PieceRow> rows;
    // Each row's place when the workers measure the points: read, and measured from the row
    // before it in the piece (NaN for the first).
    std::vector<MeasuredPlace> places;
    std::vector<PiecePassedOver> passedOver;  // in line order, when noted
    std::int64_t linesPassedAfter = 0;        // after the last row
    std::int64_t longLinesPassed = 0;         // of all passed over, those past the line limit
    std::vector<std::string> trackNames;      // one for each kOpenTrack, in order
    std::string gpx;
    TripFigures figures;  // of the points written, when read for (see TripFigures::startPart)
    // For a format that holds the open track's second array (KML, GeoJSON): the tracks as the
    // pieces before leave them, set by the ordered pass; where in `gpx` what they held of the
    // track then open goes, once it closes here; and what this piece holds of the track open
    // at its end.
    CarriedTrack carried;
    std::size_t heldAt = std::string::npos;
    std::string heldAfter;

    std::string_view field(FieldSpan span) const {
        const std::string_view from = (span.offset & FieldSpan::kInExtra) != 0
                                          ? std::string_view(extra)
                                          : std::string_view(text);
        return from.substr(span.offset & ~FieldSpan::kInExtra, span.size);
    }

    // Empties the piece for the next run of lines, keeping its memory.
    void clear();
    // Reads the part's text from the file, on a worker.
    void fill();
    // Reads the text into rows, on a worker.
    void read();
    // Writes the rows as the ordered pass marked them into `gpx`, on a worker, and measures
    // the points written when the figures are read for.
    void format();
    // Measures the points written, as the ordered pass marked them, into `figures`.
    void measure();
};

}  // namespace qxgpx
