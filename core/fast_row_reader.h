#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "source_row.h"

namespace qxgpx {

// Reads a line of the shape the logger writes ("YYYY-MM-DD HH:MM:SS,lon,E,lat,N,ele,speed",
// plain decimals) in one pass, in place, without allocating. It answers only when it is
// sure: a line it reads gives exactly the row readRow gives; any other line, accepted by
// readRow or not, is left to readRow. Keeps the day of the last date it read, since a log's
// rows come many to a day.
class FastRowReader {
  public:
    // Fills `row` as readRow(line) would and returns true, or returns false when readRow
    // must decide. `line` is a whole line without its end, never one the splitter cut.
    bool read(std::string_view line, SourceRow& row);

  private:
    std::uint64_t dayText_ = 0;  // "YYYY-MM-" of the cached day
    std::uint16_t dayTail_ = 0;  // "DD"
    bool haveDay_ = false;
    std::chrono::local_days day_{};
};

}  // namespace qxgpx
