/*
 * Arms a check at each track's start, spends it on that track's first point and keeps the first
 * warning found, which finishedStatus later joins to the closing text.
 */
#include "window/zone_notice.h"

#include "core/report/track_figures.h"
#include "core/report/zone_check.h"

namespace qxgpx {
namespace {

constexpr std::string_view kFinished = "轉換完成!!!";
constexpr std::string_view kBeforeWarning = "；";

}  // namespace

void ZoneNotice::reset() {
    trackName_.clear();
    firstPointDue_ = false;
    warning_.clear();
}

void ZoneNotice::linePassedOver(std::int64_t number, PassOverReason reason,
                                std::string_view start) {
    (void)number;
    (void)reason;
    (void)start;
}

void ZoneNotice::trackStarted(std::string_view name) {
    trackName_ = name;
    // With the second of three tracks differing, the third is never armed, so its points return at
    // once.
    firstPointDue_ = warning_.empty();
}

void ZoneNotice::pointWritten(const WrittenPoint& point) {
    if (!firstPointDue_) return;
    // Cleared before the check, so an agreeing track, whose warning stays empty, is still looked
    // up only once.
    firstPointDue_ = false;
    // The figures of this track's first point are all the check reads.
    TripFigures first;
    first.trackStarted(trackName_);
    first.pointWritten(point);
    warning_ = zoneMismatchText(first, zone_);
}

std::string finishedStatus(std::string_view zoneWarning) {
    std::string text(kFinished);
    if (!zoneWarning.empty()) {
        text += kBeforeWarning;
        text += zoneWarning;
    }
    return text;
}

}  // namespace qxgpx
