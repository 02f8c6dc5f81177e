/*
 * Compares the offset a track's times were read in with the offset in force at its first point,
 * and words both for the reader. Tracks without points, and places for which no zone is found,
 * give no warning.
 */
#include "core/report/zone_check.h"

#include "core/base/place_zone.h"
#include "core/base/time_zone.h"
#include "core/terms/run_settings.h"

namespace qxgpx {

std::string offsetDifferenceText(std::chrono::seconds difference) {
    // Leftover seconds are dropped: 8100 s makes 135 minutes, so "2 小時 15 分". A part that is zero
    // is left out.
    const std::int64_t minutes =
        (difference.count() < 0 ? -difference.count() : difference.count()) / 60;
    std::string text;
    if (minutes >= 60) text = std::to_string(minutes / 60) + " 小時";
    if (minutes % 60 != 0) {
        if (!text.empty()) text += ' ';
        text += std::to_string(minutes % 60) + " 分";
    }
    return text;
}

std::string trackZoneText(const TrackFigures& track, std::string_view zone) {
    if (track.points == 0) return {};
    std::string text(zone);
    if (zone == kAutoZone) {
        const auto name = placeZoneName(track.firstLatitude, track.firstLongitude);
        // Without a zone for the place, only the offset in brackets is shown.
        text = name ? std::string(*name) : std::string();
    }
    return text + "（" + utcOffsetText(track.offset) + "）";
}

std::string zoneMismatchText(const TripFigures& figures, std::string_view chosenZone) {
    for (const TrackFigures& track : figures.tracks()) {
        if (track.points == 0) continue;
        const auto name = placeZoneName(track.firstLatitude, track.firstLongitude);
        if (!name) continue;
        const TimeZone* zone = TimeZone::find(*name);
        if (zone == nullptr) continue;
        const std::chrono::seconds there = zone->spanAt(track.firstUtc).offset;
        // Offsets are compared, not names, so a differently named zone with the same offset at
        // that moment passes.
        if (there == track.offset) continue;
        return "軌跡位於 " + std::string(*name) + "（當時 " + utcOffsetText(there) +
               "），與所選時區 " + std::string(chosenZone) + " 不同，時間可能差 " +
               offsetDifferenceText(track.offset - there);
    }
    return {};
}

}  // namespace qxgpx
