#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/report/track_figures.h"

namespace qxgpx {

// Returns the warning for the first track whose first point lies where the zone in force at
// that moment had another offset than the one the track's times were read in:
// 「軌跡位於 Europe/Berlin（當時 UTC+02:00），與所選時區 +08:00 不同，時間可能差 6 小時」,
// `chosenZone` being the zone as the owner gave it. One text for the whole file, since a wrong
// zone is wrong for every track; "" when every track agrees with its place, or has no points.
std::string zoneMismatchText(const TripFigures& figures, std::string_view chosenZone);

// Returns the zone a track's times were read in and its offset at the track's first point, as
// the report and the page show it: "Europe/Berlin（UTC+02:00）". `zone` is the zone as chosen;
// for kAutoZone it is the one in force at the first point. "" for a track without points.
std::string trackZoneText(const TrackFigures& track, std::string_view zone);

// Returns how far apart two offsets are, unsigned: "6 小時", "2 小時 15 分", "30 分".
std::string offsetDifferenceText(std::chrono::seconds difference);

}  // namespace qxgpx
