/*
 * Boils each track down to at most 256 evenly spaced positions plus its last point while the run
 * goes on, then writes them as JSON. Starting a track appends a record, and each point goes to the
 * newest record. Sampling thins itself as a track grows, so its final length need not be known.
 * Writing shares one limit on drawn points among the tracks and changes nothing that was gathered.
 */
#include "web/engine/track_summary.h"

#include <fast_float/fast_float.h>

#include <algorithm>

namespace qxgpx::web {
namespace {

float readDegrees(std::string_view text) {
    double value = 0;
    // fast_float takes no leading plus sign by default, so "+25.03" would otherwise fail and leave
    // 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<float>(value);
}

}  // namespace

// The engine's degrees when it read them, which are those of the texts.
TrackSummary::Position TrackSummary::positionOf(const WrittenPoint& point) {
    if (point.measured != nullptr) {
        return {static_cast<float>(point.measured->latitude),
                static_cast<float>(point.measured->longitude)};
    }
    return {readDegrees(point.latitude), readDegrees(point.longitude)};
}

void TrackSummary::trackStarted(std::string_view name) {
    Track track;
    track.name = name;
    tracks_.push_back(std::move(track));
}

void TrackSummary::pointWritten(const WrittenPoint& point) {
    // A point told before any track has no record to go to.
    if (tracks_.empty()) return;
    Track& track = tracks_.back();
    const std::int64_t inTrack = track.points++;
    // With stride 4, points 0, 4, 8 and so on are samples; one between them only replaces last.
    track.lastIsSample = inTrack == track.nextSample;
    if (!track.lastIsSample) {
        track.last = positionOf(point);
        return;
    }
    if (track.samples.size() == kSamplesPerTrack) {
        // Keeps every other sample and takes half as many from now on; this point, 256 strides
        // in, is one of them.
        for (std::size_t i = 0; i < kSamplesPerTrack / 2; ++i) {
            track.samples[i] = track.samples[2 * i];
        }
        // When point 256 arrives at stride 1, samples 0, 2, ... 254 stay, the stride becomes 2 and
        // the next sample is point 258.
        track.samples.resize(kSamplesPerTrack / 2);
        track.stride *= 2;
    }
    track.samples.push_back(positionOf(point));
    track.nextSample = inTrack + track.stride;
}

std::vector<TrackSummary::Position> TrackSummary::drawnPath(const Track& track,
                                                            std::size_t budget) const {
    std::vector<Position> path = track.samples;
    // The end of the track joins the path here unless it is already the newest sample.
    if (track.points > 0 && !track.lastIsSample) {
        path.push_back(track.last);
    }
    // Evenly spread over the track, the first and last points among them.
    const std::size_t drawn = std::min(path.size(), budget);
    std::vector<Position> chosen;
    chosen.reserve(drawn);
    for (std::size_t i = 0; i < drawn; ++i) {
        // Five positions with a budget of 3 give indexes 0, 2 and 4. Below two, the divisor would
        // be 0 or wrap round, so the index is used as it is.
        chosen.push_back(path[drawn < 2 ? i : i * (path.size() - 1) / (drawn - 1)]);
    }
    return chosen;
}

void TrackSummary::write(JsonWriter& json) const {
    // 100 tracks get 200 positions each. Past 10000 tracks the floor of 2 applies, so the total
    // can exceed kPicturePoints.
    const std::size_t budget =
        std::max<std::size_t>(2, kPicturePoints / std::max<std::size_t>(tracks_.size(), 1));
    json.beginArray();
    for (const Track& track : tracks_) {
        json.beginObject().key("name").string(track.name).key("points").integer(track.points);
        json.key("path").beginArray();
        for (const Position& position : drawnPath(track, budget)) {
            json.fixed(position.longitude, 6).fixed(position.latitude, 6);
        }
        json.endArray().endObject();
    }
    json.endArray();
}

}  // namespace qxgpx::web
