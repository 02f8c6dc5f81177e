#include "web/engine/gpx_summary.h"

#include <fast_float/fast_float.h>

#include <cstdio>
#include <cstring>

#include "core/date_time.h"

namespace qxgpx::web {
namespace {

constexpr std::string_view kName = " <name>";
constexpr std::string_view kPoint = "   <trkpt lat=\"";
constexpr std::string_view kLongitude = "\" lon=\"";
constexpr std::string_view kTime = "    <time>";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

double readDecimal(std::string_view text) {
    double value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    fast_float::from_chars(text.data(), text.data() + text.size(), value);
    return value;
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

void GpxSummary::take(std::string_view text) {
    while (!text.empty()) {
        const void* found = std::memchr(text.data(), '\n', text.size());
        if (found == nullptr) {
            carry_.append(text);
            return;
        }
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::string_view line = text.substr(0, length);
        text.remove_prefix(length + 1);
        if (!carry_.empty()) {
            carry_.append(line);
            takeLine(carry_);
            carry_.clear();
        } else {
            takeLine(line);
        }
    }
}

void GpxSummary::takeLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (startsWith(line, kPoint) && !tracks_.empty()) {
        line.remove_prefix(kPoint.size());
        const std::size_t split = line.find(kLongitude);
        if (split == std::string_view::npos) return;
        const std::string_view rest = line.substr(split + kLongitude.size());
        const Position position{readDecimal(line.substr(0, split)),
                                readDecimal(rest.substr(0, rest.find('"')))};
        Track& track = tracks_.back();
        if (track.points % track.stride == 0) {
            if (track.samples.size() == kSamplesPerTrack) {
                // Keeps every other sample and takes half as many from now on.
                for (std::size_t i = 0; i < kSamplesPerTrack / 2; ++i) {
                    track.samples[i] = track.samples[2 * i];
                }
                track.samples.resize(kSamplesPerTrack / 2);
                track.stride *= 2;
            }
            if (track.points % track.stride == 0) track.samples.push_back(position);
        }
        track.last = position;
        ++track.points;
    } else if (startsWith(line, kTime) && !tracks_.empty()) {
        line.remove_prefix(kTime.size());
        Track& track = tracks_.back();
        track.lastTime.assign(line.substr(0, line.find('<')));
        if (track.points == 1) track.firstTime = track.lastTime;
    } else if (startsWith(line, kName)) {
        line.remove_prefix(kName.size());
        tracks_.push_back(Track{});
        tracks_.back().name.assign(line.substr(0, line.find('<')));
    }
}

std::string GpxSummary::json(std::chrono::seconds zoneOffset) const {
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
        if (track.points > 0 && (track.points - 1) % track.stride != 0) path.push_back(track.last);
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i > 0) out += ',';
            appendNumber(out, path[i].longitude);
            out += ',';
            appendNumber(out, path[i].latitude);
        }
        out += "]}";
    }
    out += ']';
    return out;
}

}  // namespace qxgpx::web
