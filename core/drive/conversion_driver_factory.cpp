/*
 * Turns the thread count and the track format, known only at run time, into one template
 * instantiation: makeConversionDriver picks the driver template, driverOf the writer it is built
 * with.
 */
#include "core/drive/conversion_driver_factory.h"

#include "core/drive/parallel/parallel_driver_p.h"
#include "core/drive/sequential_driver.h"

namespace qxgpx {
namespace {

// Returns the driver `Driver` of the writer of `format`.
template <template <class> class Driver, class... Arguments>
std::unique_ptr<ConversionDriver> driverOf(TrackFormat format, Arguments&&... arguments) {
    switch (format) {
        case TrackFormat::Kml:
            return std::make_unique<Driver<KmlTrackWriter>>(std::forward<Arguments>(arguments)...);
        case TrackFormat::GeoJson:
            return std::make_unique<Driver<GeoJsonTrackWriter>>(
                std::forward<Arguments>(arguments)...);
        // Leaves the switch for the return below, which also serves a value outside the
        // enumerators, so that no path ends without a driver.
        case TrackFormat::Gpx:
            break;
    }
    return std::make_unique<Driver<GpxTrackWriter>>(std::forward<Arguments>(arguments)...);
}

}  // namespace

std::unique_ptr<ConversionDriver> makeConversionDriver(int threads, const RunSettings& settings,
                                                       LiveSettings* live, ProgressSink& progress,
                                                       std::ostream& out) {
    // A non-null `live` rules out the parallel driver, whose constructor does not take one.
    if (threads > 1 && kThreadsAvailable && live == nullptr) {
        return driverOf<BasicParallelDriver>(settings.format, threads, settings, progress, out);
    }
    return driverOf<BasicSequentialDriver>(settings.format, settings, live, progress, out);
}

}  // namespace qxgpx
