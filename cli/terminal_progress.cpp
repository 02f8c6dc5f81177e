#include "cli/terminal_progress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qxgpx::cli {
namespace {

// Moves to the left margin; after a text, clears what a longer previous line left.
constexpr const char* kCarriageReturn = "\r";
constexpr const char* kClearToEnd = "\x1b[K";
// The width a padded line is fitted to when the terminal does not tell its own.
constexpr int kUsualColumns = 80;

// The columns a padded line may fill: all but the last, which may wrap once written.
int paddedRoom(int columns) { return (columns > 0 ? columns : kUsualColumns) - 1; }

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

namespace {

struct LineParts {
    std::string files;  // "[2/3] ", or empty
    std::string track;
    std::string points;  // "  第 12 點", or empty
    std::string share;   // "  已讀 25%", or empty

    std::string joined() const { return files + track + points + share; }
};

LineParts lineParts(const ProgressState& state) {
    LineParts parts;
    if (state.fileCount > 1) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely of an overlap when they are added.
        parts.files.append("[").append(std::to_string(state.fileNumber));
        parts.files.append("/").append(std::to_string(state.fileCount)).append("] ");
    }
    if (state.track.empty()) {
        parts.track = "尚無軌跡";
    } else {
        parts.track = state.track;
        parts.points = "  第 " + std::to_string(state.points) + " 點";
    }
    // Nothing is known of the source before its first read.
    if (state.bytesRead != 0 || state.totalBytes != 0) {
        parts.share = "  " + shareRead(state.bytesRead, state.totalBytes);
    }
    return parts;
}

// Returns the longest head of `text` that takes at most `columns` columns, whole characters.
std::string head(const std::string& text, int columns) {
    std::size_t end = 0;
    int used = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
            ++next;
        }
        used += displayWidth(std::string_view(text).substr(end, next - end));
        if (used > columns) break;
        end = next;
    }
    return text.substr(0, end);
}

constexpr const char* kShortened = "...";
// The fewest characters of a track name kept, with kShortened, before other parts go.
constexpr int kShortestTrack = 6;

}  // namespace

int displayWidth(std::string_view text) {
    int width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            ++width;
        } else if ((byte & 0xC0) != 0x80) {
            width += 2;
        }
    }
    return width;
}

std::string formatProgressLine(const ProgressState& state) { return lineParts(state).joined(); }

std::string formatProgressLine(const ProgressState& state, int columns) {
    const LineParts whole = lineParts(state);
    if (columns <= 0) return whole.joined();
    // The last column stays free: a terminal may wrap once it is written.
    const int room = columns - 1;
    // Fits `parts` by shortening the track name at its front, which track names, all ASCII,
    // tell apart by; false when even the shortest name leaves it too wide.
    auto fit = [room](LineParts& parts) {
        const int over = displayWidth(parts.joined()) - room;
        if (over <= 0) return true;
        const int trackWidth = displayWidth(parts.track);
        const int keep = trackWidth - over - displayWidth(kShortened);
        if (parts.points.empty() || keep < kShortestTrack) return false;
        parts.track = kShortened + parts.track.substr(parts.track.size() - keep);
        return true;
    };
    LineParts parts = whole;
    if (fit(parts)) return parts.joined();
    parts = whole;
    parts.share.clear();
    if (fit(parts)) return parts.joined();
    parts.files.clear();
    if (fit(parts)) return parts.joined();
    const std::size_t shortest = kShortestTrack;
    if (!parts.points.empty() && parts.track.size() > shortest) {
        parts.track = kShortened + parts.track.substr(parts.track.size() - shortest);
    }
    return head(parts.joined(), room);
}

namespace {

// What the cleaning left out, said only when it left out anything: a run without it keeps its
// summary as it was.
std::string cleaningText(const RunTotals& totals) {
    const std::int64_t points =
        totals.pointsJumped + totals.pointsTimeRepeated + totals.pointsTimeBackward;
    std::string text;
    if (points > 0) text += "，清掉 " + std::to_string(points) + " 點";
    if (totals.tracksLeftEmpty > 0) {
        text += "，" + std::to_string(totals.tracksLeftEmpty) + " 條空軌跡未寫出";
    }
    return text;
}

}  // namespace

std::string formatSummary(const std::string& sourceName, const std::string& targetName,
                          const RunTotals& totals, const TripFigures& figures,
                          std::string_view zoneWarning, std::string_view shiftNote) {
    return sourceName + " → " + targetName + "：" + std::to_string(totals.tracks) +
           " 條軌跡，寫入 " + std::to_string(totals.pointsWritten) + " 點，共 " +
           kilometresText(figures.metres(), 1) + " 公里，" + hoursMinutesText(figures.seconds()) +
           "，略過 " + std::to_string(totals.linesPassedOver) + " 行" +
           (totals.longLinesPassedOver == 0
                ? std::string()
                : "（其中 " + std::to_string(totals.longLinesPassedOver) + " 行超過 1 MiB）") +
           cleaningText(totals) +
           (zoneWarning.empty() ? std::string() : "；" + std::string(zoneWarning)) +
           (shiftNote.empty() ? std::string() : "；" + std::string(shiftNote)) + "\n";
}

std::string formatBatchSummary(int files, int failed) {
    return "共 " + std::to_string(files) + " 個檔案：" + std::to_string(files - failed) +
           " 個完成，" + std::to_string(failed) + " 個失敗\n";
}

LiveLine liveLineFor(bool errIsTerminal, bool takesEscapes, bool quiet) {
    if (!errIsTerminal || quiet) return LiveLine::Off;
    return takesEscapes ? LiveLine::Escaped : LiveLine::Padded;
}

std::string lineClearing(LiveLine style, int columns) {
    switch (style) {
        case LiveLine::Off:
            return {};
        case LiveLine::Escaped:
            return std::string(kCarriageReturn) + kClearToEnd;
        case LiveLine::Padded: {
            // Appended piece by piece: g++ 12 warns falsely of an overlap when they are added.
            std::string text = kCarriageReturn;
            text.append(static_cast<std::size_t>(paddedRoom(columns)), ' ');
            return text.append(kCarriageReturn);
        }
    }
    return {};
}

void reportError(std::ostream& err, const std::string& reason) {
    err << "qxgpx-convert：" + reason + "\n" << std::flush;
}

TerminalProgress::TerminalProgress(std::ostream& err, LiveLine style, int fileNumber, int fileCount,
                                   Clock clock, Columns columns)
    : err_(err), line_(err), style_(style), clock_(std::move(clock)), columns_(std::move(columns)) {
    state_.fileNumber = fileNumber;
    state_.fileCount = fileCount;
}

TerminalProgress::TerminalProgress(std::ostream& err, std::ostream& line, LiveLine style,
                                   int fileNumber, int fileCount)
    : err_(err),
      line_(line),
      style_(style),
      clock_(std::chrono::steady_clock::now),
      columns_(terminalColumns) {
    state_.fileNumber = fileNumber;
    state_.fileCount = fileCount;
}

void TerminalProgress::stopOnInterruption(ConversionRun& run, const std::atomic<int>* interrupted) {
    run_ = &run;
    interrupted_ = interrupted;
}

void TerminalProgress::clearLine() {
    if (!lineShown_) return;
    line_ << lineClearing(style_, columns_ ? columns_() : 0) << std::flush;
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

void TerminalProgress::runEnding() { checkInterruption(); }

void TerminalProgress::redraw(bool now) {
    if (style_ == LiveLine::Off) return;
    const auto time = clock_();
    if (!now && lineShown_ && time - lastDrawn_ < kRedrawInterval) return;
    const int columns = columns_ ? columns_() : 0;
    std::string text = kCarriageReturn;
    if (style_ == LiveLine::Escaped) {
        text += formatProgressLine(state_, columns);
        text += kClearToEnd;
    } else {
        const int room = paddedRoom(columns);
        const std::string shown = formatProgressLine(state_, room + 1);
        text += shown;
        text.append(static_cast<std::size_t>(std::max(0, room - displayWidth(shown))), ' ');
    }
    line_ << text << std::flush;
    lineShown_ = true;
    lastDrawn_ = time;
}

void TerminalProgress::checkInterruption() {
    if (run_ != nullptr && interrupted_ != nullptr && interrupted_->load() != 0) run_->stop();
}

}  // namespace qxgpx::cli
