#include "track_converter.h"

#include <limits>

#include "source_row.h"
#include "text.h"

namespace qxgpx {

TrackConverter::TrackConverter(ConversionSettings& settings, ProgressSink& progress,
                               GpxTrackWriter& writer)
    : settings_(settings), progress_(progress), writer_(writer) {}

std::optional<std::string> TrackConverter::settingsProblem(const ConversionSettings& settings) {
    if (settings.filterEnabled()) {
        const std::string minimum = settings.minSpeed();
        if (!parseDecimalFloat(minimum)) return "最低速度「" + minimum + "」不是數字";
        const std::string maximum = settings.maxSpeed();
        if (!parseDecimalFloat(maximum)) return "最高速度「" + maximum + "」不是數字";
    }
    const std::string zone = settings.zone();
    if (!zoneOffset(zone)) return "時區「" + zone + "」無法辨識";
    return std::nullopt;
}

void TrackConverter::start() {
    if (settings_.filterEnabled()) {
        maxSpeed_ = parseDecimalFloat(settings_.maxSpeed());
        minSpeed_ = parseDecimalFloat(settings_.minSpeed());
    }
    zoneOffset_ = zoneOffset(settings_.zone());
    writer_.writeHead();
}

void TrackConverter::takeLine(std::string_view line, bool cut) {
    const auto row = readRow(line, scratch_, cut);
    if (!row) {
        ++totals_.linesPassedOver;
        return;
    }

    const bool include = settings_.filterEnabled() ? includeBySpeed(row->speed) : true;

    const LocalDateTime time = row->time;
    if (firstRow_) {
        previousTime_ = time;
        firstRow_ = false;
    }
    if (roundedMinutesBetween(time, previousTime_) >= stepMinutesFrom(settings_.stepMinutes())) {
        closePending_ = true;
        newTrack_ = true;
    }

    if (newTrack_) {
        std::string name = trackName(time, counter_);
        if (closePending_) {
            if (trackOpen_) writer_.closeTrackBetweenTracks();
            if (name == lastName_) name = trackName(time, ++counter_);
            closePending_ = false;
        }
        writer_.openTrack(name);
        trackOpen_ = true;
        lastName_ = name;
        newTrack_ = false;
        ++totals_.tracks;
        progress_.trackStarted(name);
        pointCount_ = 0;
    }

    if (include) {
        if (pointCount_ < std::numeric_limits<std::int32_t>::max()) ++pointCount_;
        ++totals_.pointsWritten;
        progress_.pointWritten(pointCount_);
        writer_.writePoint(row->latitude, row->longitude, row->elevation,
                           toUtc(time, currentZoneOffset()));
    }
    previousTime_ = time;
}

void TrackConverter::finish() {
    if (trackOpen_) {
        writer_.writeTail();
    } else {
        writer_.writeEmptyTail();
    }
}

bool TrackConverter::includeBySpeed(std::string_view speedText) {
    // A row whose speed cannot be read cannot be shown to be under the maximum.
    const auto speed = parseDecimalFloat(speedText);
    if (auto maximum = parseDecimalFloat(settings_.maxSpeed())) maxSpeed_ = maximum;
    if (!speed || !maxSpeed_) return false;
    if (*maxSpeed_ <= *speed) return false;

    if (auto minimum = parseDecimalFloat(settings_.minSpeed())) minSpeed_ = minimum;
    if (minSpeed_ && *minSpeed_ >= *speed) {
        const bool include = moving_;
        moving_ = false;
        return include;
    }
    moving_ = true;
    return true;
}

std::chrono::seconds TrackConverter::currentZoneOffset() {
    if (auto offset = zoneOffset(settings_.zone())) zoneOffset_ = offset;
    if (!zoneOffset_) zoneOffset_ = zoneOffset(kDefaultZone);
    return *zoneOffset_;
}

}  // namespace qxgpx
