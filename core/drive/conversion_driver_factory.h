#pragma once

#include <memory>
#include <ostream>

#include "core/drive/conversion_driver.h"
#include "core/terms/progress_sink.h"
#include "core/terms/run_settings.h"

namespace qxgpx {

// Whether the target can start threads of its own: a WebAssembly build without them cannot.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif

// Returns the driver for `threads`: above 1, where the target has threads, for settings that
// never change during the run (no `live`), one that reads and writes out rows on that many
// threads of their own; the sequential one otherwise. Each writes the run's format; the file,
// the notifications and the totals are the same.
std::unique_ptr<ConversionDriver> makeConversionDriver(int threads, const RunSettings& settings,
                                                       LiveSettings* live, ProgressSink& progress,
                                                       std::ostream& out);

}  // namespace qxgpx
