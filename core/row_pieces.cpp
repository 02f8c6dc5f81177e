#include "core/row_pieces_p.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "core/byte_blocks_p.h"
#include "core/fast_row_reader.h"
#include "core/geodesic.h"
#include "core/gpx_track_writer.h"
#include "core/line_splitter.h"
#include "core/number_reading.h"
#include "core/read_alignment_p.h"
#include "core/run_listener.h"
#include "core/source_row.h"
#include "core/string_append_buffer.h"

namespace qxgpx {
namespace {

// Returns the size at which a piece that holds `size` bytes of one unfinished line is cut
// next: a usual piece, or more for a long line, up to the length a line keeps and a byte.
std::size_t nextCut(std::size_t size) {
    if (size < PiecePipeline::kPieceSize / 2) return PiecePipeline::kPieceSize;
    return std::min(size + PiecePipeline::kPieceSize, LineSplitter::kMaxLineLength + 1);
}

}  // namespace

void ByteBuffer::restart(std::uint64_t offset) {
    size_ = 0;
    offset_ = offset;
    if (!block_) return;
    data_ = placeForOffset(block_.get(), offset_);
    capacity_ = blockSize_ - static_cast<std::size_t>(data_ - block_.get());
}

void ByteBuffer::reserveMore(std::size_t extra) {
    if (capacity_ - size_ >= extra) return;
    const std::size_t capacity = std::max(size_ + extra, capacity_ + capacity_ / 2);
    const std::size_t blockSize = capacity + kReadAlignment;
    auto bigger = unfilledBytes(blockSize);
    char* const data = placeForOffset(bigger.get(), offset_);
    if (size_ > 0) std::memcpy(data, data_, size_);
    block_ = std::move(bigger);
    blockSize_ = blockSize;
    data_ = data;
    capacity_ = blockSize - static_cast<std::size_t>(data - block_.get());
}

void ByteBuffer::append(const char* bytes, std::size_t size) {
    reserveMore(size);
    if (size > 0) std::memcpy(end(), bytes, size);
    size_ += size;
}

PiecePipeline::PiecePipeline(int workers, bool readSpeeds, std::ostream& out,
                             std::function<bool(RowPiece&)> pass)
    : out_(out), pass_(std::move(pass)), readSpeeds_(readSpeeds) {
    const int count = std::clamp(workers, 1, kMaxWorkers);
    // Enough pieces for every worker to read one while another waits its turn to be passed,
    // formatted or written, so that the writer seldom waits for the next.
    maxPieces_ = std::min<std::size_t>(2 * static_cast<std::size_t>(count) + 2, kMaxPieces);
    current_ = newPiece();
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { work(); });
    workers_.emplace_back([this] { writeInOrder(); });
}

PiecePipeline::~PiecePipeline() {
    {
        const std::lock_guard<std::mutex> held(lock_);
        closing_ = true;
    }
    jobReady_.notify_all();
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void PiecePipeline::work() {
    for (;;) {
        RowPiece* piece = nullptr;
        bool reading = false;
        {
            std::unique_lock<std::mutex> held(lock_);
            jobReady_.wait(held, [this] { return closing_ || !jobs_.empty(); });
            if (closing_) return;
            piece = jobs_.front();
            jobs_.pop_front();
            reading = piece->stage == RowPiece::Stage::Reading;
        }
        if (reading) {
            read(*piece);
        } else {
            format(*piece);
        }
        {
            const std::lock_guard<std::mutex> held(lock_);
            piece->stage = reading ? RowPiece::Stage::Read : RowPiece::Stage::Formatted;
        }
        changed_.notify_all();
    }
}

void PiecePipeline::read(RowPiece& piece) {
    const std::string_view text(piece.text);
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const auto end = begin + text.size();
    // A field in the piece's text is kept as its place; one in a cleaned or unfinished line
    // is copied, since those buffers change with the next line.
    auto span = [&](std::string_view field) {
        const auto at = reinterpret_cast<std::uintptr_t>(field.data());
        if (field.empty()) return FieldSpan{};
        if (at >= begin && at + field.size() <= end) {
            return FieldSpan{static_cast<std::uint32_t>(at - begin),
                             static_cast<std::uint32_t>(field.size())};
        }
        const FieldSpan copied{static_cast<std::uint32_t>(piece.extra.size()) | FieldSpan::kInExtra,
                               static_cast<std::uint32_t>(field.size())};
        piece.extra.append(field);
        return copied;
    };

    LineSplitter lines;
    FastRowReader fastRows;
    std::string scratch;
    std::uint32_t passedOver = 0;
    piece.placesMeasured = measurePlaces_;
    auto keep = [&](const SourceRow& row, FastRowReader::Speed fastSpeed,
                    const FastRowReader::Place& place) {
        PieceRow& kept = piece.rows.emplace_back();
        kept.time = row.time.time_since_epoch().count();
        kept.linesPassedBefore = passedOver;
        passedOver = 0;
        kept.longitude = span(row.longitude);
        kept.latitude = span(row.latitude);
        kept.elevation = span(row.elevation);
        kept.speedText = span(row.speed);
        if (piece.placesMeasured) {
            kept.place.latitude = place.latitude;
            kept.place.longitude = place.longitude;
            if (piece.rows.size() == 1) {
                kept.place.metresFromLast = std::numeric_limits<double>::quiet_NaN();
            } else {
                const MeasuredPlace& last = piece.rows[piece.rows.size() - 2].place;
                kept.place.metresFromLast = geodesicDistance(
                    last.latitude, last.longitude, kept.place.latitude, kept.place.longitude);
            }
        }
        if (readSpeeds_) {
            const std::optional<float> speed =
                fastSpeed.read ? std::optional(fastSpeed.value) : parseDecimalFloat(row.speed);
            kept.speedRead = true;
            kept.speedNumber = speed.has_value();
            kept.speed = speed.value_or(0.0f);
        }
    };
    auto takeLineAt = [&](const char* start) {
        SourceRow row;
        FastRowReader::Speed speed;
        FastRowReader::Place place;
        FastRowReader::Speed* const speedRead = readSpeeds_ ? &speed : nullptr;
        const int length = piece.placesMeasured ? fastRows.readLineAt(start, row, speedRead, place)
                                                : fastRows.readLineAt(start, row, speedRead);
        if (length >= 0) keep(row, speed, place);
        return length;
    };
    auto takeLine = [&](std::string_view line, bool cut) {
        FastRowReader::Speed speed;
        FastRowReader::Place place;
        if (const auto row = readLine(fastRows, line, cut, scratch, readSpeeds_ ? &speed : nullptr,
                                      piece.placesMeasured ? &place : nullptr)) {
            keep(*row, speed, place);
        } else {
            ++passedOver;
            if (cut) ++piece.longLinesPassed;
            if (noteRejections_) {
                const auto reason = rejectionOf(line, scratch, cut);
                const auto at =
                    static_cast<std::int64_t>(piece.rows.size() + piece.rejections.size());
                piece.rejections.push_back({at, reason.value_or(LineRejection::TooFewFields),
                                            std::string(line.substr(0, RunListener::kShownBytes))});
            }
        }
    };
    if (piece.cutLine) {
        // As the splitter gives it, without its copy of the line.
        takeLine(text.substr(0, LineSplitter::kMaxLineLength), true);
    } else {
        lines.feed(text, takeLineAt, takeLine);
        lines.finish(takeLine);
    }
    piece.linesPassedAfter = passedOver;
}

void PiecePipeline::format(RowPiece& piece) {
    StringAppendBuffer buffer(piece.gpx);
    std::ostream out(&buffer);
    // A small buffer: the piece's text is memory already.
    GpxTrackWriter writer(out, 1 << 14);
    std::size_t name = 0;
    for (const PieceRow& row : piece.rows) {
        if ((row.actions & PieceRow::kCloseTrack) != 0) writer.closeTrackBetweenTracks();
        if ((row.actions & PieceRow::kOpenTrack) != 0) writer.openTrack(piece.trackNames[name++]);
        if ((row.actions & PieceRow::kWritePoint) != 0) {
            writer.writePoint(piece.field(row.latitude), piece.field(row.longitude),
                              piece.field(row.elevation),
                              UtcDateTime(std::chrono::seconds(row.time)));
        }
    }
    writer.flush();
}

std::unique_ptr<RowPiece> PiecePipeline::newPiece() {
    std::unique_lock<std::mutex> held(lock_);
    if (spare_.empty()) {
        held.unlock();
        // Room for a piece of the usual rows, so that it seldom grows: rows of about 50
        // bytes, and GPX of about 2.2 bytes for each byte of log.
        auto piece = std::make_unique<RowPiece>();
        piece->text.reserveMore(kPieceSize);
        piece->rows.reserve(kPieceSize / 40);
        piece->gpx.reserve(kPieceSize * 5 / 2);
        return piece;
    }
    std::unique_ptr<RowPiece> piece = std::move(spare_.back());
    spare_.pop_back();
    held.unlock();
    piece->text.restart(0);
    piece->text.reserveMore(kPieceSize);
    piece->extra.clear();
    piece->rows.clear();
    piece->rejections.clear();
    piece->linesPassedAfter = 0;
    piece->longLinesPassed = 0;
    piece->cutLine = false;
    piece->trackNames.clear();
    piece->gpx.clear();
    return piece;
}

void PiecePipeline::submit(std::unique_ptr<RowPiece> piece) {
    piece->stage = RowPiece::Stage::Reading;
    {
        const std::lock_guard<std::mutex> held(lock_);
        jobs_.push_back(piece.get());
        bytesInFlight_ += piece->text.size();
        inFlight_.push_back(std::move(piece));
    }
    jobReady_.notify_one();
}

void PiecePipeline::cutCurrent(bool last) {
    ByteBuffer& text = current_->text;
    if (last) {
        if (!text.empty()) submit(std::move(current_));
        current_ = newPiece();
        endlessBytes_ = 0;
        return;
    }
    // Cut after the last line end: the LF of a CR LF comes later than its CR, so a CR found
    // there ends its line alone, unless it is the last byte, whose LF may come next.
    // Only the bytes taken since the last look can hold a line end.
    const char* const lastEnd = findLastLineEnd(text.data() + endlessBytes_, text.end());
    if (lastEnd != nullptr) {
        const auto end = static_cast<std::size_t>(lastEnd - text.data()) + 1;
        if (end == text.size() && text[end - 1] == '\r') skipLineFeed_ = true;
        std::unique_ptr<RowPiece> next = newPiece();
        const std::size_t carried = text.size() - end;
        next->text.restart(bytesTaken_ - carried);
        next->text.append(text.data() + end, carried);
        text.shrink(end);
        submit(std::move(current_));
        current_ = std::move(next);
        cutAt_ = nextCut(current_->text.size());
        endlessBytes_ = 0;
        return;
    }
    if (text.size() <= LineSplitter::kMaxLineLength) {
        // One unfinished line, which may still end within the length kept.
        cutAt_ = nextCut(text.size());
        endlessBytes_ = text.size();
        return;
    }
    // A line longer than kept: its first bytes go as a piece of their own, which the splitter
    // there cuts as it would here; the rest of it is dropped up to its end.
    text.shrink(LineSplitter::kMaxLineLength + 1);
    current_->cutLine = true;
    submit(std::move(current_));
    current_ = newPiece();
    endlessBytes_ = 0;
    skippingCutLine_ = true;
    cutAt_ = kPieceSize;
}

void PiecePipeline::feed(std::string_view bytes) {
    while (!bytes.empty() && !stopped_) {
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (bytes.front() == '\n') {
                bytes.remove_prefix(1);
                ++bytesTaken_;
            }
            continue;
        }
        if (skippingCutLine_) {
            const auto end = static_cast<std::size_t>(
                findLineEnd(bytes.data(), bytes.data() + bytes.size()) - bytes.data());
            if (end == bytes.size()) {
                bytesTaken_ += bytes.size();
                break;
            }
            skippingCutLine_ = false;
            skipLineFeed_ = bytes[end] == '\r';
            bytes.remove_prefix(end + 1);
            bytesTaken_ += end + 1;
            continue;
        }
        const std::size_t take = std::min(bytes.size(), cutAt_ - current_->text.size());
        if (current_->text.empty()) current_->text.restart(bytesTaken_);
        current_->text.append(bytes.data(), take);
        bytes.remove_prefix(take);
        bytesTaken_ += take;
        afterTaking();
    }
    advance(Until::Passed);
}

std::span<char> PiecePipeline::room() {
    roomInScratch_ = skipLineFeed_ || skippingCutLine_;
    if (roomInScratch_) {
        // Rare: the bytes go through feed(), which drops what it skips.
        scratch_.resize(1 << 16);
        return scratch_;
    }
    ByteBuffer& text = current_->text;
    if (text.empty()) text.restart(bytesTaken_);
    const std::size_t wanted = cutAt_ - text.size();
    text.reserveMore(wanted);
    return std::span<char>(text.end(), wanted);
}

void PiecePipeline::taken(std::size_t size) {
    if (roomInScratch_) {
        feed(std::string_view(scratch_.data(), size));
        return;
    }
    bytesTaken_ += size;
    if (stopped_ || size == 0) return;
    current_->text.grow(size);
    afterTaking();
    advance(Until::Passed);
}

void PiecePipeline::afterTaking() {
    if (current_->text.size() >= cutAt_) cutCurrent(false);
    advance(Until::Passed);
    advance(Until::Room);
}

void PiecePipeline::drain() { advance(Until::Written); }

void PiecePipeline::finish() {
    if (stopped_) return;
    if (!skippingCutLine_) cutCurrent(true);
    drain();
}

bool PiecePipeline::passable() const {
    return passed_ < inFlight_.size() && inFlight_[passed_]->stage == RowPiece::Stage::Read;
}

void PiecePipeline::advance(Until until) {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        while (!stopped_ && passable()) {
            RowPiece& piece = *inFlight_[passed_];
            held.unlock();
            // The conversion's notifications come on the caller's thread, in the log's order.
            const bool going = pass_(piece);
            held.lock();
            if (!going) {
                // Nothing more is written once stopped: the writer ends after the piece it holds.
                stopped_ = true;
                closing_ = true;
                jobReady_.notify_all();
                changed_.notify_all();
                changed_.wait(held, [this] { return !writing_; });
                return;
            }
            piece.stage = RowPiece::Stage::Formatting;
            jobs_.push_back(&piece);
            jobReady_.notify_one();
            ++passed_;
        }
        const bool waiting =
            !stopped_ && ((until == Until::Room &&
                           (inFlight_.size() >= maxPieces_ ||
                            (inFlight_.size() > 1 && bytesInFlight_ > kMaxBytesInFlight))) ||
                          (until == Until::Written && (!inFlight_.empty() || writing_)));
        if (!waiting) return;
        changed_.wait(held);
    }
}

void PiecePipeline::writeInOrder() {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        changed_.wait(held, [this] {
            return closing_ ||
                   (!inFlight_.empty() && inFlight_.front()->stage == RowPiece::Stage::Formatted);
        });
        if (closing_) return;
        std::unique_ptr<RowPiece> piece = std::move(inFlight_.front());
        inFlight_.pop_front();
        bytesInFlight_ -= piece->text.size();
        --passed_;
        writing_ = true;
        held.unlock();
        // Once the stream has failed, the rest is not written, as a writer does alone.
        if (out_.good()) {
            out_.write(piece->gpx.data(), static_cast<std::streamsize>(piece->gpx.size()));
        }
        if (!out_.good()) outputFailed_ = true;
        held.lock();
        writing_ = false;
        // A piece grown by long lines is not kept at that size.
        if (piece->text.capacity() > 2 * kPieceSize) piece->text.release();
        if (piece->gpx.capacity() > 6 * kPieceSize) std::string().swap(piece->gpx);
        if (piece->extra.capacity() > 2 * kPieceSize) std::string().swap(piece->extra);
        spare_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

}  // namespace qxgpx
