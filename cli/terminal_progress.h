#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/console_output.h"
#include "core/report/track_figures.h"
#include "core/run/conversion_run.h"
#include "core/terms/progress_sink.h"

namespace qxgpx::cli {

// What the live line shows of one run.
struct ProgressState {
    int fileNumber = 1;  // counted from 1
    int fileCount = 1;
    std::string track;  // empty before the first track
    std::int32_t points = 0;
    std::uint64_t bytesRead = 0;
    std::uint64_t totalBytes = 0;  // 0 when the size of the source is unknown
};

// Returns the text of the live line, without the carriage return.
std::string formatProgressLine(const ProgressState& state);

// Returns the live line fitted into `columns` columns less one, so that it never wraps: the
// track name shortened at its front first, then the share read and the file number left
// out, the rest cut last. `columns` 0 or less means no limit.
std::string formatProgressLine(const ProgressState& state, int columns);

// Returns the columns a text of the live line takes on a terminal: one for each ASCII
// character, two for each other one, all of which the line holds are CJK.
int displayWidth(std::string_view text);

// Returns the closing line of one converted file, ended by a line end: its totals, and the
// distance and time of its tracks together, then, when not empty, why its times may be wrong
// (zoneMismatchText), after a 「；」, and then, when not empty, the clock shift the times were
// moved by (shiftNote), after another.
std::string formatSummary(const std::string& sourceName, const std::string& targetName,
                          const RunTotals& totals, const TripFigures& figures,
                          std::string_view zoneWarning = {}, std::string_view shiftNote = {});
// Returns the closing line of a run of several files, ended by a line end.
std::string formatBatchSummary(int files, int failed);

// How the live line is drawn on standard error, if at all.
enum class LiveLine {
    Off,      // not a terminal, or -q: failures only
    Escaped,  // redrawn in place, "\x1b[K" clearing what a longer line left
    // On a dumb terminal, which shows escape sequences as text: redrawn in place, spaces to
    // the end of the line's room clearing it.
    Padded,
};

// Returns the live line for standard error: none when it is no terminal or with -q.
LiveLine liveLineFor(bool errIsTerminal, bool takesEscapes, bool quiet);

// Returns what blanks the live line and brings the cursor back to its start, on a terminal
// `columns` wide (0: unknown); empty when there is no live line.
std::string lineClearing(LiveLine style, int columns);

// Shows a run on standard error. With a live line, keeps it redrawn in place at most every
// kRedrawInterval, looking at the clock on every track, every read and every
// kPointsPerClockReading-th point; failures are always shown.
class TerminalProgress : public ProgressSink {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Columns = std::function<int()>;
    static constexpr std::chrono::milliseconds kRedrawInterval{100};
    static constexpr std::int32_t kPointsPerClockReading = 64;

    // `columns` gives the terminal's width at each drawing, so that the line follows a resize.
    TerminalProgress(std::ostream& err, LiveLine style, int fileNumber, int fileCount,
                     Clock clock = std::chrono::steady_clock::now,
                     Columns columns = terminalColumns);
    // Draws the live line on `line` and writes failures to `err`, for runs that share the
    // terminal's line while their messages wait their turn.
    TerminalProgress(std::ostream& err, std::ostream& line, LiveLine style, int fileNumber,
                     int fileCount);

    // Stops `run` at its next notification once `*interrupted` is not 0.
    void stopOnInterruption(ConversionRun& run, const std::atomic<int>* interrupted);
    // Removes the live line, so that the next text starts at the left margin.
    void clearLine();

    void runStarted() override;
    void trackStarted(const std::string& name) override;
    void pointWritten(std::int32_t count) override;
    void runFinished() override;
    void runFailed(const std::string& reason) override;
    void sourceRead(std::uint64_t bytesRead, std::uint64_t total) override;
    void runEnding() override;

  private:
    std::ostream& err_;
    std::ostream& line_;
    LiveLine style_;
    Clock clock_;
    Columns columns_;
    ProgressState state_;
    bool lineShown_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
    ConversionRun* run_ = nullptr;
    const std::atomic<int>* interrupted_ = nullptr;

    void redraw(bool now);
    void checkInterruption();
};

// Writes a Traditional Chinese error line to standard error.
void reportError(std::ostream& err, const std::string& reason);

}  // namespace qxgpx::cli
