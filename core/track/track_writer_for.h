#pragma once

#include <ostream>
#include <type_traits>

#include "core/terms/run_settings.h"
#include "core/track/gpx_track_writer.h"

namespace qxgpx {

// Returns a driver's writer of type `Writer` (GpxTrackWriter or a sibling with its calls) for
// the run's settings.
template <class Writer>
Writer trackWriterFor(std::ostream& out, const RunSettings& settings) {
    if constexpr (std::is_same_v<Writer, GpxTrackWriter>) {
        return GpxTrackWriter(out, GpxTrackWriter::kBufferSize, settings.speedExtension);
    } else {
        return Writer(out);
    }
}

}  // namespace qxgpx
