/*
 * Builds the page's track list during the run by matching two streams: notifications that count
 * the points, and pieces of GPX text that hold them. A point's notification must come before the
 * text containing it is taken, because its running number alone tells its track. Each piece is cut
 * into points, an unfinished one being carried into the next, and long tracks are thinned as they
 * grow. The JSON can be asked for between pieces and changes nothing.
 */
#include "web/engine/gpx_summary.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdio>

#include "core/date_time.h"

namespace qxgpx::web {
namespace {

// Drops a leading plus, which from_chars does not accept. Empty text or text without a number
// gives 0.
double readDecimal(std::string_view text) {
    double value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Returns the text between `open` and `close` after `from`, moving `from` past it.
std::string_view between(std::string_view text, std::size_t& from, std::string_view open,
                         std::string_view close) {
    // When either mark is missing, `from` stays put and the result is empty.
    const std::size_t start = text.find(open, from);
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return {};
    from = end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

// Reads one point's text, from "<trkpt lat=".." lon=".." >" to its time.
bool parsePoint(std::string_view point, float& latitude, float& longitude, std::string& time) {
    // Each search starts where the last one ended, so lat, lon and time must stand in this order.
    // Only a missing time rejects the point, leaving the outputs unchanged; a missing coordinate
    // reads as 0.
    std::size_t from = 0;
    const std::string_view lat = between(point, from, "lat=\"", "\"");
    const std::string_view lon = between(point, from, "lon=\"", "\"");
    const std::string_view stamp = between(point, from, "<time>", "</time>");
    if (stamp.empty()) return false;
    latitude = static_cast<float>(readDecimal(lat));
    longitude = static_cast<float>(readDecimal(lon));
    time.assign(stamp);
    return true;
}

// Turns "YYYY-MM-DDTHH:MM:SSZ" into "YYYY-MM-DD HH:MM:SS" in the zone; a text it cannot read
// is shown as written.
std::string localTime(const std::string& utc, std::chrono::seconds offset) {
    // With an offset of 28800 seconds, "2024-05-01T20:30:00Z" becomes "2024-05-02 04:30:00".
    std::string wall = utc;
    if (!wall.empty() && wall.back() == 'Z') wall.pop_back();
    const std::size_t t = wall.find('T');
    if (t != std::string::npos) wall[t] = ' ';
    const auto time = parseLogDateTime(wall);
    if (!time) return utc;
    std::string text = formatUtcTimestamp(UtcDateTime(time->time_since_epoch() + offset));
    text.pop_back();
    text[text.find('T')] = ' ';
    return text;
}

void appendJsonText(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // Control characters are left out, not escaped. The cast matters where char is signed:
        // UTF-8 bytes from 0x80 up would be negative and dropped as well.
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    out += '"';
}

void appendNumber(std::string& out, double value) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.6f", value);
    out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

void GpxSummary::trackStarted(const std::string& name) {
    Track track;
    track.name = name;
    // The number the next point will get: after 100 points a new track starts at 100.
    track.firstPoint = pointsNotified_;
    tracks_.push_back(std::move(track));
}

void GpxSummary::pointWritten(std::int32_t count) {
    if (tracks_.empty()) return;
    // The count is the track's own running total, so it replaces the old one, while
    // pointsNotified_ runs on over all tracks.
    tracks_.back().points = count;
    ++pointsNotified_;
}

void GpxSummary::outputTaken(const std::string& output) {
    constexpr std::string_view kOpen = "<trkpt ";
    constexpr std::string_view kClose = "</trkpt>";
    std::string joined;
    std::string_view text = output;
    // The carried text starts at its "<trkpt ", so joining it to the new piece makes the point
    // whole.
    if (!partialPoint_.empty()) {
        joined = partialPoint_ + output;
        text = joined;
        partialPoint_.clear();
    }
    // previous_ is only a view, and the text it looks into ends with this call, so between calls
    // it must point into lastPoint_.
    previous_ = lastPoint_;
    bool read = false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(kOpen, from);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find(kClose, open);
        if (close == std::string_view::npos) {
            partialPoint_.assign(text.substr(open));
            break;
        }
        const std::string_view point = text.substr(open, close - open);
        readPoint(point);
        read = true;
        from = close + kClose.size();
    }
    if (read) {
        // Kept, since the track of the point read last may end with it.
        lastPoint_.assign(previous_);
        previous_ = lastPoint_;
        readLastPoint();
    }
}

void GpxSummary::readPoint(std::string_view point) {
    // Points reach the text in the order they were told, each after its notification.
    const std::int64_t index = pointsRead_++;
    // Tracks without points are passed over: with first points 0, 100 and 100, point 100 belongs
    // to the third track.
    std::size_t trackAt = readingTrack_;
    while (trackAt + 1 < tracks_.size() && tracks_[trackAt + 1].firstPoint <= index) ++trackAt;
    // At a change of track, previous_ still holds the old track's last point, which must be read
    // before readingTrack_ moves on.
    if (trackAt != readingTrack_ && !previous_.empty()) readLastPoint();
    readingTrack_ = trackAt;
    if (tracks_.empty()) return;
    Track& track = tracks_[trackAt];
    const std::int64_t inTrack = index - track.firstPoint;
    // Points 0 to 255 fill the samples at stride 1. Point 256 finds them full: points 0, 2, up to
    // 254 stay, the stride becomes 2, and 256 is added as the 129th. Point 0 survives each
    // halving.
    if (inTrack % track.stride == 0 && track.samples.size() == kSamplesPerTrack) {
        // Keeps every other sample and takes half as many from now on.
        for (std::size_t i = 0; i < kSamplesPerTrack / 2; ++i) {
            track.samples[i] = track.samples[2 * i];
        }
        track.samples.resize(kSamplesPerTrack / 2);
        track.stride *= 2;
    }
    // Worked out after the halving, since the stride may just have changed.
    track.lastIsSample = inTrack % track.stride == 0;
    if (track.lastIsSample) {
        Position position;
        std::string time;
        if (parsePoint(point, position.latitude, position.longitude, time)) {
            if (inTrack == 0) track.firstTime = std::move(time);
            track.samples.push_back(position);
        }
    }
    // Only remembered, not parsed: besides the samples, just the last point of a track or piece is
    // worth the cost.
    previous_ = point;
}

// Fills the last position and time of the track being read, also when that point is a sample, as
// samples carry no time.
void GpxSummary::readLastPoint() {
    if (tracks_.empty()) return;
    Track& track = tracks_[readingTrack_];
    parsePoint(previous_, track.last.latitude, track.last.longitude, track.lastTime);
}

std::string GpxSummary::json(std::chrono::seconds zoneOffset) const {
    // 100 tracks get 200 points each. Beyond 10000 tracks the minimum of 2 wins and the total may
    // pass kPicturePoints; the inner 1 avoids dividing by zero without tracks.
    const std::size_t budget =
        std::max<std::size_t>(2, kPicturePoints / std::max<std::size_t>(tracks_.size(), 1));
    std::string out = "[";
    for (const Track& track : tracks_) {
        if (out.size() > 1) out += ',';
        out += "{\"name\":";
        appendJsonText(out, track.name);
        out += ",\"points\":" + std::to_string(track.points) + ",\"first\":";
        appendJsonText(out, track.points > 0 ? localTime(track.firstTime, zoneOffset) : "");
        out += ",\"last\":";
        appendJsonText(out, track.points > 0 ? localTime(track.lastTime, zoneOffset) : "");
        out += ",\"path\":[";
        std::vector<Position> path = track.samples;
        // Thinning can skip the newest point, so it is added here to end the line where the track
        // ends.
        if (track.points > 0 && !track.lastIsSample) path.push_back(track.last);
        // Evenly spread over the track, the first and last points among them.
        const std::size_t drawn = std::min(path.size(), budget);
        for (std::size_t i = 0; i < drawn; ++i) {
            // With 257 positions and 200 to draw, i = 0 takes 0, i = 100 takes 128 and i = 199
            // takes 256. A single point would divide by zero, so it is taken directly.
            const Position& position = path[drawn < 2 ? i : i * (path.size() - 1) / (drawn - 1)];
            if (i > 0) out += ',';
            // The path is one flat list, longitude before latitude.
            appendNumber(out, position.longitude);
            out += ',';
            appendNumber(out, position.latitude);
        }
        out += "]}";
    }
    out += ']';
    return out;
}

}  // namespace qxgpx::web
