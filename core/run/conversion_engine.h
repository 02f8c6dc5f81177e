#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <string_view>

#include "core/drive/conversion_driver_factory.h"
#include "core/terms/progress_sink.h"
#include "core/terms/run_listener.h"
#include "core/terms/run_settings.h"
#include "core/track/track_builder.h"

namespace qxgpx {

// The conversion, free of files, as the front ends start it: the driver that `threads` asks
// for (see makeConversionDriver), behind one face.
class ConversionEngine {
  public:
    // Converts with `settings`; `live`, when not null, tells of their changes during the run.
    // With `threads` above 1, rows are read and written out on that many threads of their own
    // while the rest stays on the caller's, for settings that never change during the run
    // (no `live`); the GPX, the notifications and the totals are the same.
    ConversionEngine(const RunSettings& settings, LiveSettings* live, ProgressSink& progress,
                     std::ostream& out, int threads = 1)
        : driver_(makeConversionDriver(threads, settings, live, progress, out)) {}

    void setListener(RunListener* listener) { driver_->setListener(listener); }
    void start() { driver_->start(); }
    void feed(std::string_view bytes) { driver_->feed(bytes); }
    std::span<char> room() { return driver_->room(); }
    void taken(std::size_t size) { driver_->taken(size); }
    bool readsFileParts() const { return driver_->readsFileParts(); }
    std::error_code convertFile(std::FILE* file, const std::function<void(std::uint64_t)>& onRead) {
        return driver_->convertFile(file, onRead);
    }
    void flush() { driver_->flush(); }
    void finish() { driver_->finish(); }
    void stop() { driver_->stop(); }
    bool stopped() const { return driver_->stopped(); }
    const RunTotals& totals() const { return driver_->totals(); }
    // With threads, the stream is not to be looked at before finish().
    bool outputGood() const { return driver_->outputGood(); }

  private:
    std::unique_ptr<ConversionDriver> driver_;
};

}  // namespace qxgpx
