#pragma once

#include <cstdint>

namespace qxgpx {

// What a run counted of its lines and points.
struct RunTotals {
    std::int64_t tracks = 0;
    std::int64_t pointsWritten = 0;
    std::int64_t linesPassedOver = 0;
    // Of those, the lines longer than the line limit (LineSplitter::kMaxLineLength), passed
    // over whatever they hold.
    std::int64_t longLinesPassedOver = 0;
    // The points of accepted rows that the speed filter left out, by why.
    std::int64_t pointsTooFast = 0;          // at or above the maximum
    std::int64_t pointsStoppedRepeats = 0;   // after the first of a run at or below the minimum
    std::int64_t pointsSpeedUnreadable = 0;  // a speed that is no number
    // The points the cleaning left out, by why, each measured from the track's point written
    // last (see PassOverReason).
    std::int64_t pointsJumped = 0;
    std::int64_t pointsTimeRepeated = 0;
    std::int64_t pointsTimeBackward = 0;
    // The tracks left out for holding no point (--drop-empty-tracks); not in `tracks`.
    std::int64_t tracksLeftEmpty = 0;
};

// Whether the source was a log at all: one of which no line is a track row is none, and no
// GPX is kept for it. A track is opened even by a row that the speed filter leaves out, and
// one left out for holding no point was a track all the same.
inline bool sourceWasALog(const RunTotals& totals) {
    return totals.tracks > 0 || totals.tracksLeftEmpty > 0;
}

}  // namespace qxgpx
