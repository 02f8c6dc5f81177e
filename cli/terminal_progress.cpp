#include "cli/terminal_progress.h"

#include <cmath>
#include <utility>

namespace qxgpx::cli {
namespace {

// Moves to the left margin; after a text, clears what a longer previous line left.
constexpr const char* kCarriageReturn = "\r";
constexpr const char* kClearToEnd = "\x1b[K";

std::string shareRead(std::uint64_t bytesRead, std::uint64_t totalBytes) {
    if (totalBytes == 0) {
        constexpr std::uint64_t kMegabyte = 1024 * 1024;
        const std::uint64_t tenths = bytesRead * 10 / kMegabyte;
        return "已讀 " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    }
    const std::uint64_t percent =
        bytesRead >= totalBytes
            ? 100
            : static_cast<std::uint64_t>(std::floor(static_cast<double>(bytesRead) * 100.0 /
                                                    static_cast<double>(totalBytes)));
    return "已讀 " + std::to_string(percent) + "%";
}

}  // namespace

std::string formatProgressLine(const ProgressState& state) {
    std::string line;
    if (state.fileCount > 1) {
        line.append("[").append(std::to_string(state.fileNumber));
        line.append("/").append(std::to_string(state.fileCount)).append("] ");
    }
    if (state.track.empty()) {
        line += "尚無軌跡";
    } else {
        line += state.track + "  第 " + std::to_string(state.points) + " 點";
    }
    // Nothing is known of the source before its first read.
    if (state.bytesRead == 0 && state.totalBytes == 0) return line;
    return line + "  " + shareRead(state.bytesRead, state.totalBytes);
}

std::string formatSummary(const std::string& sourceName, const std::string& targetName,
                          const RunTotals& totals) {
    return sourceName + " → " + targetName + "：" + std::to_string(totals.tracks) +
           " 條軌跡，寫入 " + std::to_string(totals.pointsWritten) + " 點，略過 " +
           std::to_string(totals.linesPassedOver) + " 行\n";
}

void reportError(std::ostream& err, const std::string& reason) {
    err << "qxgpx-convert：" + reason + "\n" << std::flush;
}

TerminalProgress::TerminalProgress(std::ostream& err, bool live, int fileNumber, int fileCount,
                                   Clock clock)
    : err_(err), live_(live), clock_(std::move(clock)) {
    state_.fileNumber = fileNumber;
    state_.fileCount = fileCount;
}

void TerminalProgress::stopOnInterruption(ConversionRun& run,
                                          const volatile std::sig_atomic_t* interrupted) {
    run_ = &run;
    interrupted_ = interrupted;
}

void TerminalProgress::clearLine() {
    if (!lineShown_) return;
    err_ << std::string(kCarriageReturn) + kClearToEnd << std::flush;
    lineShown_ = false;
}

void TerminalProgress::runStarted() { redraw(true); }

void TerminalProgress::trackStarted(const std::string& name) {
    checkInterruption();
    state_.track = name;
    state_.points = 0;
    redraw(false);
}

void TerminalProgress::pointWritten(std::int32_t count) {
    checkInterruption();
    state_.points = count;
    // Reading the clock for every point would cost more than the drawing saves.
    if (count % kPointsPerClockReading == 0) redraw(false);
}

void TerminalProgress::runFinished() { clearLine(); }

void TerminalProgress::runFailed(const std::string& reason) {
    clearLine();
    reportError(err_, reason);
}

void TerminalProgress::sourceRead(std::uint64_t bytesRead, std::uint64_t total) {
    checkInterruption();
    state_.bytesRead = bytesRead;
    state_.totalBytes = total;
    redraw(false);
}

void TerminalProgress::redraw(bool now) {
    if (!live_) return;
    const auto time = clock_();
    if (!now && lineShown_ && time - lastDrawn_ < kRedrawInterval) return;
    std::string text = kCarriageReturn;
    text += formatProgressLine(state_);
    text += kClearToEnd;
    err_ << text << std::flush;
    lineShown_ = true;
    lastDrawn_ = time;
}

void TerminalProgress::checkInterruption() {
    if (run_ != nullptr && interrupted_ != nullptr && *interrupted_ != 0) run_->stop();
}

}  // namespace qxgpx::cli
