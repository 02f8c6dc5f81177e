#include "core/conversion_engine.h"

#include <limits>

#include "core/byte_blocks_p.h"
#include "core/number_reading.h"
#include "core/read_alignment_p.h"
#include "core/row_pieces_p.h"
#include "core/source_row.h"
#include "core/track_name.h"

namespace qxgpx {

namespace {

// A WebAssembly build without threads has none to start: its engine keeps to one.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif

// The splitter offers the fast reader a line where all the bytes it reads are there.
static_assert(LineSplitter::kOfferedBytes >= FastRowReader::kLongestLine);

// The room given without threads: the size in which a run reads its source.
constexpr std::size_t kRoomSize = 1 << 20;

// A place the row reader read on this thread: the listener measures it from the point
// written last.
MeasuredPlace unmeasured(const FastRowReader::Place& place) {
    return {place.latitude, place.longitude, std::numeric_limits<double>::quiet_NaN()};
}

// Marks on a piece's row what the conversion writes for it, for the piece's writer.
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
        row->time = time.time_since_epoch().count();
    }
};

}  // namespace

ConversionEngine::ConversionEngine(const RunSettings& settings, LiveSettings* live,
                                   ProgressSink& progress, std::ostream& out, int threads)
    : settings_(settings), live_(live), progress_(progress), writer_(out) {
    if (threads > 1 && kThreadsAvailable && live == nullptr) {
        pipeline_ =
            std::make_unique<PiecePipeline>(threads, settings.filterEnabled, out,
                                            [this](RowPiece& piece) { return takePiece(piece); });
    }
}

ConversionEngine::~ConversionEngine() = default;

void ConversionEngine::setListener(RunListener* listener) {
    listener_ = listener;
    if (pipeline_) {
        pipeline_->noteRejections(listener != nullptr);
        pipeline_->measurePlaces(listener != nullptr);
    }
}

void ConversionEngine::start() {
    writer_.writeHead();
    // The pieces' text goes to the stream directly, after the head.
    if (pipeline_) writer_.flush();
}

void ConversionEngine::takeChangedSettings() {
    if (const RunSettings* now = live_->changed()) settings_ = *now;
}

void ConversionEngine::takeLine(std::string_view line, bool cut) {
    if (stopped_) return;
    FastRowReader::Speed speed;
    FastRowReader::Place place;
    // The speed is read for the filter as the settings last had it: a row read without it
    // leaves the speed to takeRow.
    const auto row =
        readLine(fastRows_, line, cut, scratch_, settings_.filterEnabled ? &speed : nullptr,
                 listener_ != nullptr ? &place : nullptr);
    if (!row) {
        ++totals_.linesPassedOver;
        if (cut) ++totals_.longLinesPassedOver;
        if (listener_ != nullptr) tellRejected(line, cut);
        return;
    }
    const MeasuredPlace measured = unmeasured(place);
    takeRow(*row, speed.read, speed.value, writer_, listener_ != nullptr ? &measured : nullptr);
}

std::int64_t ConversionEngine::linesRead() const {
    // Every accepted row is written or left out by the filter for one reason.
    return totals_.pointsWritten + totals_.pointsTooFast + totals_.pointsStoppedRepeats +
           totals_.pointsSpeedUnreadable + totals_.linesPassedOver;
}

void ConversionEngine::tellRejected(std::string_view line, bool cut) {
    const auto reason = rejectionOf(line, scratch_, cut);
    listener_->lineRejected(linesRead(), reason.value_or(LineRejection::TooFewFields),
                            line.substr(0, RunListener::kShownBytes));
}

int ConversionEngine::takeLineAt(const char* start) {
    if (stopped_) return -1;
    SourceRow row;
    FastRowReader::Speed speed;
    const int length = fastRows_.readLineAt(start, row, settings_.filterEnabled ? &speed : nullptr);
    if (length >= 0) takeRow(row, speed.read, speed.value, writer_);
    return length;
}

int ConversionEngine::takeLineAndPlaceAt(const char* start) {
    if (stopped_) return -1;
    SourceRow row;
    FastRowReader::Speed speed;
    FastRowReader::Place place;
    const int length =
        fastRows_.readLineAt(start, row, settings_.filterEnabled ? &speed : nullptr, place);
    if (length >= 0) {
        const MeasuredPlace measured = unmeasured(place);
        takeRow(row, speed.read, speed.value, writer_, &measured);
    }
    return length;
}

bool ConversionEngine::takePiece(RowPiece& piece) {
    PieceMarks marks{piece};
    // The piece's lines are numbered on from those before it; its rejected lines are told
    // in their place among its rows.
    const std::int64_t linesBefore = linesRead();
    std::size_t rejected = 0;
    auto tellRejectedBefore = [&](std::int64_t line) {
        for (; rejected < piece.rejections.size() && piece.rejections[rejected].line < line;
             ++rejected) {
            const PieceRejection& rejection = piece.rejections[rejected];
            listener_->lineRejected(linesBefore + rejection.line + 1, rejection.reason,
                                    rejection.start);
        }
    };
    for (PieceRow& kept : piece.rows) {
        if (stopped_) return false;
        totals_.linesPassedOver += kept.linesPassedBefore;
        marks.row = &kept;
        SourceRow row;
        row.time = LocalDateTime(std::chrono::seconds(kept.time));
        row.speed = piece.field(kept.speedText);
        if (listener_ != nullptr) {
            tellRejectedBefore(linesRead() - linesBefore);
            row.latitude = piece.field(kept.latitude);
            row.longitude = piece.field(kept.longitude);
        }
        takeRow(row, kept.speedRead,
                kept.speedNumber ? std::optional<float>(kept.speed) : std::nullopt, marks,
                listener_ != nullptr && piece.placesMeasured ? &kept.place : nullptr);
    }
    if (stopped_) return false;
    totals_.linesPassedOver += piece.linesPassedAfter;
    totals_.longLinesPassedOver += piece.longLinesPassed;
    if (listener_ != nullptr) tellRejectedBefore(std::numeric_limits<std::int64_t>::max());
    return true;
}

template <typename Output>
void ConversionEngine::takeRow(const SourceRow& row, bool speedRead, std::optional<float> speed,
                               Output& output, const MeasuredPlace* place) {
    if (live_ != nullptr) takeChangedSettings();
    const bool include = settings_.filterEnabled
                             ? includeBySpeed(speedRead ? speed : parseDecimalFloat(row.speed))
                             : true;

    const LocalDateTime time = row.time;
    if (firstRow_) {
        previousTime_ = time;
        firstRow_ = false;
    }
    if (roundedMinutesBetween(time, previousTime_) >= settings_.stepMinutes) {
        closePending_ = true;
        newTrack_ = true;
    }

    if (newTrack_) {
        std::string name = trackName(time, counter_);
        if (closePending_) {
            if (trackOpen_) output.closeTrackBetweenTracks();
            if (name == lastName_) name = trackName(time, ++counter_);
            closePending_ = false;
        }
        output.openTrack(name);
        trackOpen_ = true;
        lastName_ = name;
        newTrack_ = false;
        ++totals_.tracks;
        progress_.trackStarted(name);
        if (listener_ != nullptr) listener_->trackStarted(name);
        pointCount_ = 0;
    }

    if (include) {
        if (pointCount_ < std::numeric_limits<std::int32_t>::max()) ++pointCount_;
        ++totals_.pointsWritten;
        progress_.pointWritten(pointCount_);
        // Asked again after the notification, in which a window handles its events: the zone
        // changed there shifts this point, the rest applies from the next row.
        if (live_ != nullptr) takeChangedSettings();
        const UtcDateTime utc = toUtc(time, settings_.zone);
        output.writePoint(row.latitude, row.longitude, row.elevation, utc);
        if (listener_ != nullptr) {
            // The workers measured the step from the row before, which is the point written
            // last only when that row was written.
            const MeasuredPlace* measured = place;
            MeasuredPlace unlinked;
            if (place != nullptr && !lastRowWritten_) {
                unlinked = {place->latitude, place->longitude,
                            std::numeric_limits<double>::quiet_NaN()};
                measured = &unlinked;
            }
            listener_->pointWritten({row.latitude, row.longitude, time, utc,
                                     speedRead ? speed : parseDecimalFloat(row.speed), measured});
        }
    }
    lastRowWritten_ = include;
    previousTime_ = time;
}

void ConversionEngine::feed(std::string_view bytes) {
    if (pipeline_) {
        pipeline_->feed(bytes);
        return;
    }
    auto takeCutLine = [this](std::string_view line, bool cut) { takeLine(line, cut); };
    // Asked once here, so that a run nobody listens to pays nothing for the places.
    if (listener_ != nullptr) {
        lines_.feed(
            bytes, [this](const char* start) { return takeLineAndPlaceAt(start); }, takeCutLine);
    } else {
        lines_.feed(
            bytes, [this](const char* start) { return takeLineAt(start); }, takeCutLine);
    }
    // The caller looks at the stream after each feed.
    writer_.flush();
}

std::span<char> ConversionEngine::room() {
    if (pipeline_) return pipeline_->room();
    if (!room_) room_ = unfilledBytes(kRoomSize + kReadAlignment);
    roomStart_ = placeForOffset(room_.get(), bytesTaken_);
    return std::span<char>(roomStart_, kRoomSize);
}

void ConversionEngine::taken(std::size_t size) {
    bytesTaken_ += size;
    if (pipeline_) {
        pipeline_->taken(size);
    } else {
        feed(std::string_view(roomStart_, size));
    }
}

bool ConversionEngine::outputGood() const {
    return pipeline_ ? pipeline_->outputGood() : writer_.good();
}

void ConversionEngine::flush() {
    if (pipeline_) pipeline_->drain();
}

void ConversionEngine::finish() {
    if (pipeline_) {
        pipeline_->finish();
    } else {
        lines_.finish([this](std::string_view line, bool cut) { takeLine(line, cut); });
    }
    if (stopped_) return;
    if (trackOpen_) {
        writer_.writeTail();
    } else {
        writer_.writeEmptyTail();
    }
}

bool ConversionEngine::includeBySpeed(std::optional<float> speed) {
    // A row whose speed cannot be read cannot be shown to be under the maximum.
    const auto& maximum = settings_.maxSpeed;
    if (!speed || !maximum) {
        ++totals_.pointsSpeedUnreadable;
        return false;
    }
    if (*maximum <= *speed) {
        ++totals_.pointsTooFast;
        return false;
    }

    const auto& minimum = settings_.minSpeed;
    if (minimum && *minimum >= *speed) {
        const bool include = moving_;
        moving_ = false;
        if (!include) ++totals_.pointsStoppedRepeats;
        return include;
    }
    moving_ = true;
    return true;
}

}  // namespace qxgpx
