#include "core/conversion_driver.h"

#include "core/parallel_driver_p.h"
#include "core/sequential_driver.h"

namespace qxgpx {
namespace {

// A WebAssembly build without threads has none to start: its conversion keeps to one.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif

}  // namespace

std::unique_ptr<ConversionDriver> makeConversionDriver(int threads, const RunSettings& settings,
                                                       LiveSettings* live, ProgressSink& progress,
                                                       std::ostream& out) {
    if (threads > 1 && kThreadsAvailable && live == nullptr) {
        return std::make_unique<ParallelDriver>(threads, settings, progress, out);
    }
    return std::make_unique<SequentialDriver>(settings, live, progress, out);
}

}  // namespace qxgpx
