#pragma once

#include <string>
#include <string_view>

#include "core/terms/run_listener.h"

namespace qxgpx {

// Watches a window's run for a track whose first point lies where the zone in force at that
// moment had another offset than the label its times were read in, and keeps what the
// command line's summary says of it (zoneMismatchText), once for the file. Only each track's
// first point is looked at, from its texts, and none after the first that differs: the window's
// run pays for a look-up per track, and reads no other row's degrees.
class ZoneNotice final : public RunListener {
  public:
    // `zone` is the label as the window holds it, read at each track's first point, where a
    // zone changed during the run has taken effect.
    explicit ZoneNotice(const std::string& zone) : zone_(zone) {}

    // Forgets what an earlier run said.
    void reset();
    // The warning, or "" when every track agrees with its place.
    const std::string& warning() const { return warning_; }

    void linePassedOver(std::int64_t number, PassOverReason reason,
                        std::string_view start) override;
    void trackStarted(std::string_view name) override;
    void pointWritten(const WrittenPoint& point) override;
    // The first points' texts are enough.
    bool readsEveryPlace() const override { return false; }

  private:
    const std::string& zone_;
    std::string trackName_;
    bool firstPointDue_ = false;
    std::string warning_;
};

// Returns the status a finished run shows: "轉換完成!!!", followed by the warning, when there
// is one, as the command line's summary joins it, so that the window with a right zone shows
// exactly what it always did.
std::string finishedStatus(std::string_view zoneWarning);

}  // namespace qxgpx
