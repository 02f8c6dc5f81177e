#include "core/conversion_run.h"

#include <cerrno>

#include "core/run_endpoints_p.h"

namespace qxgpx {
namespace {
constexpr std::uint64_t kFlushInterval = 1 << 20;
}  // namespace

ConversionRun::ConversionRun(RunPaths paths, ConversionSettings& settings, ProgressSink& progress)
    : paths_(std::move(paths)), settings_(settings), progress_(progress) {}

ConversionRun::ConversionRun(std::filesystem::path source, std::filesystem::path target,
                             ConversionSettings& settings, ProgressSink& progress)
    : ConversionRun(RunPaths{std::move(source), std::move(target)}, settings, progress) {}

void ConversionRun::stop() {
    stopRequested_ = true;
    if (engine_ != nullptr) engine_->stop();
}

RunOutcome ConversionRun::fail(const RunFailure& failure) {
    progress_.runFailed(failureText(failure));
    return RunOutcome::Failed;
}

RunOutcome ConversionRun::run() {
    progress_.runStarted();
    if (auto problem = ConversionEngine::settingsProblem(settings_)) return fail(*problem);
    RunEndpoints ends(paths_);
    if (auto failure = ends.open()) return fail(*failure);

    ConversionEngine engine(settings_, progress_, ends.target(), threads_);
    engine_ = &engine;
    if (stopRequested_) engine.stop();
    engine.start();
    auto failure = pump(ends, engine);
    engine_ = nullptr;
    totals_ = engine.totals();
    if (engine.stopped()) return RunOutcome::Stopped;
    // A source of which no line is a track row is no log: nothing is written for it. A track
    // is opened even by a row that the speed filter leaves out.
    if (!failure && totals_.tracks == 0) failure = ends.notALog();
    if (!failure) failure = ends.commit();
    if (failure) return fail(*failure);
    progress_.runFinished();
    return RunOutcome::Finished;
}

std::optional<RunFailure> ConversionRun::pump(RunEndpoints& ends, ConversionEngine& engine) {
    std::uint64_t bytesRead = 0;
    std::uint64_t flushedAt = 0;
    for (;;) {
        const std::span<char> room = engine.room();
        const std::size_t got = std::fread(room.data(), 1, room.size(), ends.source());
        if (got > 0) {
            bytesRead += got;
            engine.taken(got);
            // A source of unknown size, such as a pipe, may hold back its next bytes: what
            // came before them is written out at least every kFlushInterval.
            if (ends.sourceSize() == 0 && bytesRead - flushedAt >= kFlushInterval) {
                engine.flush();
                flushedAt = bytesRead;
            }
            progress_.sourceRead(bytesRead, ends.sourceSize());
        }
        if (engine.stopped()) return std::nullopt;
        if (!engine.outputGood()) return ends.writeError();
        if (got < room.size()) {
            if (std::ferror(ends.source())) {
                // A signal ends a blocked read at once: told of the read, the front end may
                // stop the run, which is then no read error.
                const bool interrupted = errno == EINTR;
                const std::error_code reason = lastLibraryError();
                std::clearerr(ends.source());
                progress_.sourceRead(bytesRead, ends.sourceSize());
                if (engine.stopped()) return std::nullopt;
                if (interrupted) continue;
                return ends.readError(reason);
            }
            if (std::feof(ends.source())) break;
        }
    }
    engine.finish();
    ends.closeSource();
    return std::nullopt;
}

}  // namespace qxgpx
