#include "core/drive/conversion_driver_factory.h"

#include "core/drive/parallel/parallel_driver_p.h"
#include "core/drive/sequential_driver.h"

namespace qxgpx {

std::unique_ptr<ConversionDriver> makeConversionDriver(int threads, const RunSettings& settings,
                                                       LiveSettings* live, ProgressSink& progress,
                                                       std::ostream& out) {
    if (threads > 1 && kThreadsAvailable && live == nullptr) {
        return std::make_unique<ParallelDriver>(threads, settings, progress, out);
    }
    return std::make_unique<SequentialDriver>(settings, live, progress, out);
}

}  // namespace qxgpx
