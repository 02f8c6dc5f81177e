#pragma once

#include <string>
#include <string_view>

#include "core/fast_row_reader.h"
#include "core/line_rejection.h"
#include "core/line_splitter.h"
#include "core/source_row.h"

namespace qxgpx {

// Reads the rows of a log from its bytes, fed in chunks of any size: cuts them into lines and
// reads each in place with the fast reader where it answers, by readRow otherwise. Tells a
// `Sink` of each line in order: row(const SourceRow&, FastRowReader::Speed) for a row,
// passedOver(std::string_view line, bool cut) for a line passed over; asks it
// readsSpeeds(), whether to read the speed field too, and stopped(), after which it reads no
// more rows.
class LogRowReader {
  public:
    explicit LogRowReader(LineSplitter::Start start = LineSplitter::Start::AtLine)
        : lines_(start) {}

    template <typename Sink>
    void feed(std::string_view bytes, Sink& sink);
    // Reads the last line, which may lack its end.
    template <typename Sink>
    void finish(Sink& sink);

    // Returns why the line just passed over was.
    LineRejection rejectionOf(std::string_view line, bool cut) {
        return qxgpx::rejectionOf(line, scratch_, cut).value_or(LineRejection::TooFewFields);
    }

  private:
    LineSplitter lines_;
    FastRowReader fast_;
    std::string scratch_;

    template <typename Sink>
    void readLine(std::string_view line, bool cut, Sink& sink) {
        if (sink.stopped()) return;
        FastRowReader::Speed speed;
        if (const auto row = qxgpx::readLine(fast_, line, cut, scratch_,
                                             sink.readsSpeeds() ? &speed : nullptr)) {
            sink.row(*row, speed);
        } else {
            sink.passedOver(line, cut);
        }
    }
};

// The splitter offers the fast reader a line where all the bytes it reads are there.
static_assert(LineSplitter::kOfferedBytes >= FastRowReader::kLongestLine);

template <typename Sink>
void LogRowReader::feed(std::string_view bytes, Sink& sink) {
    lines_.feed(
        bytes,
        [this, &sink](const char* start) {
            if (sink.stopped()) return -1;
            SourceRow row;
            FastRowReader::Speed speed;
            const int length = fast_.readLineAt(start, row, sink.readsSpeeds() ? &speed : nullptr);
            if (length >= 0) sink.row(row, speed);
            return length;
        },
        [this, &sink](std::string_view line, bool cut) { readLine(line, cut, sink); });
}

template <typename Sink>
void LogRowReader::finish(Sink& sink) {
    lines_.finish([this, &sink](std::string_view line, bool cut) { readLine(line, cut, sink); });
}

}  // namespace qxgpx
