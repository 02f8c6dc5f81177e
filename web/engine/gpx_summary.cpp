#include "web/engine/gpx_summary.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdio>

#include "core/date_time.h"

namespace qxgpx::web {
namespace {

double readDecimal(std::string_view text) {
    double value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Returns the text between `open` and `close` after `from`, moving `from` past it.
std::string_view between(std::string_view text, std::size_t& from, std::string_view open,
                         std::string_view close) {
    const std::size_t start = text.find(open, from);
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find(close, start + open.size());
    if (end == std::string_view::npos) return {};
    from = end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

// Reads the point whose lines begin at `at`: "<trkpt lat=".." lon=".." >", then its time.
bool readPoint(std::string_view output, std::size_t at, float& latitude, float& longitude,
               std::string& time) {
    if (at >= output.size()) return false;
    std::size_t from = at;
    const std::string_view lat = between(output, from, "lat=\"", "\"");
    const std::string_view lon = between(output, from, "lon=\"", "\"");
    const std::string_view stamp = between(output, from, "<time>", "</time>");
    if (stamp.empty()) return false;
    latitude = static_cast<float>(readDecimal(lat));
    longitude = static_cast<float>(readDecimal(lon));
    time.assign(stamp);
    return true;
}

// Turns "YYYY-MM-DDTHH:MM:SSZ" into "YYYY-MM-DD HH:MM:SS" in the zone; a text it cannot read
// is shown as written.
std::string localTime(const std::string& utc, std::chrono::seconds offset) {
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

void GpxSummary::trackStarted(const std::string& name, const std::string& output) {
    readPending(output);
    readLast(output);
    tracks_.push_back(Track{});
    tracks_.back().name = name;
}

void GpxSummary::pointWritten(std::int32_t count, const std::string& output) {
    readPending(output);
    if (tracks_.empty()) return;
    Track& track = tracks_.back();
    track.points = count;
    lastAt_ = output.size();
    const std::int64_t index = count - 1;
    if (index % track.stride == 0 && track.samples.size() == kSamplesPerTrack) {
        // Keeps every other sample and takes half as many from now on.
        for (std::size_t i = 0; i < kSamplesPerTrack / 2; ++i) {
            track.samples[i] = track.samples[2 * i];
        }
        track.samples.resize(kSamplesPerTrack / 2);
        track.stride *= 2;
    }
    track.lastIsSample = index % track.stride == 0;
    if (track.lastIsSample) pendingAt_ = lastAt_;
}

void GpxSummary::outputTaken(const std::string& output) {
    readPending(output);
    readLast(output);
}

void GpxSummary::readPending(const std::string& output) {
    if (pendingAt_ == kNone || tracks_.empty()) return;
    Track& track = tracks_.back();
    Position position;
    std::string time;
    if (readPoint(output, pendingAt_, position.latitude, position.longitude, time)) {
        if (track.samples.empty()) track.firstTime = std::move(time);
        track.samples.push_back(position);
    }
    pendingAt_ = kNone;
}

void GpxSummary::readLast(const std::string& output) {
    if (lastAt_ == kNone || tracks_.empty()) return;
    Track& track = tracks_.back();
    readPoint(output, lastAt_, track.last.latitude, track.last.longitude, track.lastTime);
    lastAt_ = kNone;
}

std::string GpxSummary::json(std::chrono::seconds zoneOffset) const {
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
        if (track.points > 0 && !track.lastIsSample) path.push_back(track.last);
        // Evenly spread over the track, the first and last points among them.
        const std::size_t drawn = std::min(path.size(), budget);
        for (std::size_t i = 0; i < drawn; ++i) {
            const Position& position = path[drawn < 2 ? i : i * (path.size() - 1) / (drawn - 1)];
            if (i > 0) out += ',';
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
