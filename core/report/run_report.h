#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/report/track_figures.h"
#include "core/terms/run_listener.h"
#include "core/terms/run_settings.h"
#include "core/terms/run_totals.h"

namespace qxgpx {

// A line passed over, as a report shows it.
struct PassedOverLine {
    std::int64_t number = 0;
    PassOverReason reason = PassOverReason::TooFewFields;
    std::string text;  // its start as shownText() gives it
};

// Listens to a run and writes its report, a CSV that a spreadsheet on Windows opens as it
// is (UTF-8 with a byte-order mark, CR LF): the header 行號,原因,內容, a row for each line
// passed over as the run meets it, then, given the totals, a blank line, the totals and a
// row for each track. Measures the tracks either way, and keeps the first lines passed over
// for a front end that lists them.
class RunReport : public RunListener {
  public:
    // `csv` may be null: then only the figures and the kept lines are gathered.
    explicit RunReport(std::ostream* csv, std::size_t linesKept = 0);

    void linePassedOver(std::int64_t number, PassOverReason reason,
                        std::string_view start) override;
    void trackStarted(std::string_view name) override;
    void pointWritten(const WrittenPoint& point) override;
    // A run may measure the tracks into the report's figures itself.
    TripFigures* figuresOnly() override { return &figures_; }
    // Only to write them or keep some.
    bool wantsLinesPassedOver() const override { return csv_ != nullptr || linesKept_ > 0; }

    // Tells the zone the run reads its times in, as the owner gave it. When its offset at a
    // track's first point differs from the one in force there, the totals end in a line
    // 時區提醒 that says so (zoneMismatchText). A `named` zone's rules move its offset: the
    // table of tracks then ends in a column 時區, the name and each track's offset at its first
    // point ("Europe/Berlin（UTC+02:00）", see trackZoneText), as do zones told from the place
    // (kAutoZone). A run in a fixed offset leaves the table as it was:
    // its one offset is the one asked for.
    void tellZone(std::string_view text, bool named) {
        zone_ = text;
        named_ = named;
    }

    // Tells which cleaning the run does: the totals then count what each left out, after the
    // speed filter's. A run without cleaning keeps its report as it was.
    void tellCleaning(const RunSettings& settings) {
        jumps_ = settings.maxJump.has_value();
        times_ = settings.dropRepeatedTimes;
        emptyTracks_ = settings.dropEmptyTracks;
    }

    // Writes the totals and the tracks, once the run has finished.
    void finish(const RunTotals& totals);

    const TripFigures& figures() const { return figures_; }
    const std::vector<PassedOverLine>& keptLines() const { return kept_; }

  private:
    std::ostream* csv_;
    std::size_t linesKept_;
    std::vector<PassedOverLine> kept_;
    std::string shown_;  // the line being told, as shown, and its CSV row
    std::string row_;
    TripFigures figures_;
    std::string zone_;
    bool named_ = false;
    bool jumps_ = false;
    bool times_ = false;
    bool emptyTracks_ = false;
};

// Returns the bytes of a line as text to show: valid UTF-8 as it is, every other byte and
// each control character but tab as \xNN.
std::string shownText(std::string_view bytes);

// Returns a CSV field in double quotes, each quote doubled; a field a spreadsheet would take
// for a formula (=, +, -, @ or a tab first) is led by an apostrophe, so that it stays text.
std::string csvQuoted(std::string_view text);

// The same, appended to `text` and `field`.
void appendShown(std::string& text, std::string_view bytes);
void appendCsvQuoted(std::string& field, std::string_view text);

}  // namespace qxgpx
