#include "core/run/conversion_run.h"

#include <algorithm>
#include <cerrno>

#include "core/drive/conversion_driver_factory.h"
#include "core/run/run_endpoints_p.h"

namespace qxgpx {
namespace {
constexpr std::uint64_t kFlushInterval = 1 << 20;
}  // namespace

ConversionRun::ConversionRun(RunPaths paths, const RunSettings& settings, LiveSettings* live,
                             ProgressSink& progress)
    : paths_(std::move(paths)), settings_(settings), live_(live), progress_(progress) {}

ConversionRun::ConversionRun(std::filesystem::path source, std::filesystem::path target,
                             const RunSettings& settings, LiveSettings* live,
                             ProgressSink& progress)
    : ConversionRun(RunPaths{std::move(source), std::move(target)}, settings, live, progress) {}

void ConversionRun::stop() {
    stopRequested_ = true;
    if (driver_ != nullptr) driver_->stop();
}

RunOutcome ConversionRun::fail(const RunFailure& failure) { return fail(failureText(failure)); }

RunOutcome ConversionRun::fail(const std::string& reason) {
    progress_.runFailed(reason);
    return RunOutcome::Failed;
}

std::string ConversionRun::placeFiles(RunEndpoints& ends) {
    OutputFile* second = companion_ != nullptr ? companion_->file() : nullptr;
    if (second == nullptr) {
        if (auto placed = ends.placeTarget()) return failureText(*placed);
        return {};
    }
    // The companion goes first, the file it replaces kept aside under a temporary name: should
    // the target then fail to go in place, the companion's earlier file is put back, so that
    // the two are always of one run.
    const CommitResult secondPlaced = second->putInPlaceRevocably();
    if (secondPlaced != CommitResult::Committed) return companion_->placingFailure(secondPlaced);
    if (auto placed = ends.placeTarget()) {
        second->revokePlacement();
        return failureText(*placed);
    }
    second->confirmPlacement();
    return {};
}

RunOutcome ConversionRun::run() {
    progress_.runStarted();
    RunEndpoints ends(paths_);
    if (auto failure = ends.open()) return fail(*failure);

    const std::unique_ptr<ConversionDriver> driver =
        makeConversionDriver(threads_, settings_, live_, progress_, ends.target());
    driver_ = driver.get();
    driver->setListener(listener_);
    if (stopRequested_) driver->stop();
    driver->start();
    auto failure = pump(ends, *driver);
    driver_ = nullptr;
    totals_ = driver->totals();
    if (driver->stopped()) return RunOutcome::Stopped;
    if (!failure && !sourceWasALog(totals_)) failure = ends.notALog();
    if (!failure) failure = ends.finishTarget();
    // The companion is written out only beside a target that is: a failed run writes neither.
    std::string companionFailure;
    if (!failure && companion_ != nullptr) companionFailure = companion_->finish(totals_);
    // The flush to disk may take a while, and a write that failed may have been ended by a
    // signal: a stop asked for up to here still keeps the earlier target. Once the file is in
    // place the run has finished.
    progress_.runEnding();
    if (stopRequested_) return RunOutcome::Stopped;
    if (failure) return fail(*failure);
    if (!companionFailure.empty()) return fail(companionFailure);
    if (const std::string placed = placeFiles(ends); !placed.empty()) return fail(placed);
    progress_.runFinished();
    return RunOutcome::Finished;
}

std::optional<RunFailure> ConversionRun::pumpParts(RunEndpoints& ends, ConversionDriver& driver) {
    const std::uint64_t size = ends.sourceSize();
    const std::error_code error = driver.convertFile(ends.source(), [&](std::uint64_t bytes) {
        progress_.sourceRead(std::min(bytes, size), size);
    });
    if (driver.stopped()) return std::nullopt;
    if (!driver.outputGood()) return ends.writeError();
    if (error) return ends.readError(error);
    driver.finish();
    ends.closeSource();
    return std::nullopt;
}

std::optional<RunFailure> ConversionRun::pump(RunEndpoints& ends, ConversionDriver& driver) {
    // A file of known size is read in parts by the driver's workers, where it has them.
    if (driver.readsFileParts() && ends.sourceSize() > 0) return pumpParts(ends, driver);
    std::uint64_t bytesRead = 0;
    std::uint64_t flushedAt = 0;
    for (;;) {
        if (!ends.waitForSource()) {
            // Told of the wait's end, the front end stops the run.
            progress_.sourceRead(bytesRead, ends.sourceSize());
            if (driver.stopped()) return std::nullopt;
        }
        const std::span<char> room = driver.lend();
        const SourceRead read = ends.readSource(room);
        const std::size_t got = read.bytes;
        if (got > 0) {
            bytesRead += got;
            driver.commit(got);
            // A source of unknown size, such as a pipe, may hold back its next bytes: what
            // came before them is written out at least every kFlushInterval.
            if (ends.sourceSize() == 0 && bytesRead - flushedAt >= kFlushInterval) {
                driver.flush();
                flushedAt = bytesRead;
            }
            progress_.sourceRead(bytesRead, ends.sourceSize());
        }
        if (driver.stopped()) return std::nullopt;
        if (!driver.outputGood()) return ends.writeError();
        if (read.reason) {
            // A signal ends a blocked read at once: told of the read, the front end may stop
            // the run, which is then no read error.
            progress_.sourceRead(bytesRead, ends.sourceSize());
            if (driver.stopped()) return std::nullopt;
            if (read.interrupted) continue;
            return ends.readError(read.reason);
        }
        if (read.ended) break;
    }
    driver.finish();
    ends.closeSource();
    return std::nullopt;
}

}  // namespace qxgpx
