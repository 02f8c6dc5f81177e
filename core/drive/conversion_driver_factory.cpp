#include "core/drive/conversion_driver_factory.h"

#include "core/drive/parallel/parallel_driver_p.h"
#include "core/drive/sequential_driver.h"

namespace qxgpx {

std::unique_ptr<ConversionDriver> makeConversionDriver(int threads, const RunSettings& settings,
                                                       LiveSettings* live, ProgressSink& progress,
                                                       std::ostream& out) {
    // Their writers hold the open track's second array until it closes, which the pieces,
    // formatted apart and written in order, have no place for: one thread writes them.
    if (settings.format == TrackFormat::Kml) {
        return std::make_unique<BasicSequentialDriver<KmlTrackWriter>>(settings, live, progress,
                                                                       out);
    }
    if (settings.format == TrackFormat::GeoJson) {
        return std::make_unique<BasicSequentialDriver<GeoJsonTrackWriter>>(settings, live, progress,
                                                                           out);
    }
    if (threads > 1 && kThreadsAvailable && live == nullptr) {
        return std::make_unique<ParallelDriver>(threads, settings, progress, out);
    }
    return std::make_unique<SequentialDriver>(settings, live, progress, out);
}

}  // namespace qxgpx
