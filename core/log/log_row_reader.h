#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "core/log/fast_row_reader.h"
#include "core/log/line_splitter.h"
#include "core/log/source_row.h"
#include "core/terms/pass_over_reason.h"

namespace qxgpx {

// What the row reader tells of each line, in order: row() for a row, passedOver() for a line
// passed over (`cut`: the splitter cut it short at the line limit). It asks readsSpeeds() and
// readsPlaces(), whether to read the speed field and the row's degrees too (the place is null
// when not), and stopped(), after which it reads no more rows.
template <typename S>
concept RowSink = requires(S& sink, const SourceRow& row, FastRowReader::Speed speed,
                           const FastRowReader::Place* place, std::string_view line, bool cut) {
    sink.row(row, speed, place);
    sink.passedOver(line, cut);
    { sink.readsSpeeds() } -> std::convertible_to<bool>;
    { sink.readsPlaces() } -> std::convertible_to<bool>;
    { sink.stopped() } -> std::convertible_to<bool>;
};

// Reads the rows of a log from its bytes, fed in chunks of any size: cuts them into lines and
// reads each in place with the fast reader where it answers, by readRow otherwise, and tells
// a RowSink of each.
class LogRowReader {
  public:
    explicit LogRowReader(LineSplitter::Start start = LineSplitter::Start::AtLine)
        : lines_(start) {}

    template <RowSink Sink>
    void feed(std::string_view bytes, Sink& sink);
    // Reads the last line, which may lack its end.
    template <RowSink Sink>
    void finish(Sink& sink);

    // Returns why the line just passed over was.
    PassOverReason whyPassedOver(std::string_view line, bool cut) {
        return qxgpx::whyPassedOver(line, scratch_, cut).value_or(PassOverReason::TooFewFields);
    }

  private:
    LineSplitter lines_;
    FastRowReader fast_;
    std::string scratch_;

    // Takes the usual row that starts at `start` whole, as the splitter offers it, with its
    // degrees when `kPlaces`; returns its length, or -1.
    template <bool kPlaces, RowSink Sink>
    int readLineAt(const char* start, Sink& sink) {
        if (sink.stopped()) return -1;
        SourceRow row;
        FastRowReader::Speed speed;
        FastRowReader::Place place;
        FastRowReader::Speed* const speedRead = sink.readsSpeeds() ? &speed : nullptr;
        int length = -1;
        if constexpr (kPlaces) {
            length = fast_.readLineAt(start, row, speedRead, place);
        } else {
            length = fast_.readLineAt(start, row, speedRead);
        }
        if (length >= 0) sink.row(row, speed, kPlaces ? &place : nullptr);
        return length;
    }
    template <RowSink Sink>
    void readLine(std::string_view line, bool cut, Sink& sink) {
        if (sink.stopped()) return;
        FastRowReader::Speed speed;
        FastRowReader::Place place;
        FastRowReader::Place* const placeRead = sink.readsPlaces() ? &place : nullptr;
        if (const auto row = qxgpx::readLine(fast_, line, cut, scratch_,
                                             sink.readsSpeeds() ? &speed : nullptr, placeRead)) {
            sink.row(*row, speed, placeRead);
        } else {
            sink.passedOver(line, cut);
        }
    }
};

// The splitter offers the fast reader a line where all the bytes it reads are there.
static_assert(LineSplitter::kOfferedBytes >= FastRowReader::kLongestLine);

template <RowSink Sink>
void LogRowReader::feed(std::string_view bytes, Sink& sink) {
    auto readCutLine = [this, &sink](std::string_view line, bool cut) {
        readLine(line, cut, sink);
    };
    // Asked once here, so that a run that wants no places pays nothing for them.
    if (sink.readsPlaces()) {
        lines_.feed(
            bytes, [this, &sink](const char* start) { return readLineAt<true>(start, sink); },
            readCutLine);
    } else {
        lines_.feed(
            bytes, [this, &sink](const char* start) { return readLineAt<false>(start, sink); },
            readCutLine);
    }
}

template <RowSink Sink>
void LogRowReader::finish(Sink& sink) {
    lines_.finish([this, &sink](std::string_view line, bool cut) { readLine(line, cut, sink); });
}

}  // namespace qxgpx
