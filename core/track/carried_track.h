#pragma once

#include <cstdint>

namespace qxgpx {

// The state of the tracks where a writer takes up a file that another began: in a parallel
// run each piece is formatted apart, by a writer that starts where the pieces before it end.
struct CarriedTrack {
    bool open = false;        // a track is open
    std::int64_t points = 0;  // points written in the open track so far
    bool anyTrack = false;    // a track was opened before
};

}  // namespace qxgpx
