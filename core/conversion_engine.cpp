#include "core/conversion_engine.h"

#include <limits>

#include "core/defaults.h"
#include "core/number_reading.h"
#include "core/source_row.h"
#include "core/track_name.h"
#include "core/zone_label.h"

namespace qxgpx {

ConversionEngine::ConversionEngine(ConversionSettings& settings, ProgressSink& progress,
                                   std::ostream& out)
    : settings_(settings), progress_(progress), writer_(out) {}

std::optional<RunFailure> ConversionEngine::settingsProblem(const ConversionSettings& settings) {
    if (settings.filterEnabled()) {
        std::string minimum = settings.minSpeed();
        if (!parseDecimalFloat(minimum)) {
            return RunFailure{FailureKind::MinSpeedUnreadable, std::move(minimum)};
        }
        std::string maximum = settings.maxSpeed();
        if (!parseDecimalFloat(maximum)) {
            return RunFailure{FailureKind::MaxSpeedUnreadable, std::move(maximum)};
        }
    }
    std::string zone = settings.zone();
    if (!zoneOffset(zone)) return RunFailure{FailureKind::ZoneUnreadable, std::move(zone)};
    return std::nullopt;
}

template <typename Value, typename Read>
const std::optional<Value>& ConversionEngine::update(Setting<Value>& setting, std::string text,
                                                     Read read) {
    if (!setting.seen || text != setting.text) {
        if (auto value = read(text)) setting.value = value;
        setting.text = std::move(text);
        setting.seen = true;
    }
    return setting.value;
}

void ConversionEngine::start() {
    // Seeds the zone with the default so that its value is never empty, even for a caller
    // that skipped settingsProblem().
    update(zone_, std::string(defaults::kZone), zoneOffset);
    readSettings();
    writer_.writeHead();
}

void ConversionEngine::readSettings() {
    const std::uint64_t revision = settings_.revision();
    if (settingsRead_ && revision != ConversionSettings::kUnknownRevision &&
        revision == revision_) {
        return;
    }
    settingsRead_ = true;
    revision_ = revision;
    filter_ = settings_.filterEnabled();
    if (filter_) {
        update(maxSpeed_, settings_.maxSpeed(), parseDecimalFloat);
        update(minSpeed_, settings_.minSpeed(), parseDecimalFloat);
    }
    update(step_, settings_.stepMinutes(),
           [](std::string_view text) { return std::optional(stepMinutesFrom(text)); });
    update(zone_, settings_.zone(), zoneOffset);
}

void ConversionEngine::takeLine(std::string_view line, bool cut) {
    if (stopped_) return;
    const auto row = readRow(line, scratch_, cut);
    if (!row) {
        ++totals_.linesPassedOver;
        return;
    }

    readSettings();
    const bool include = filter_ ? includeBySpeed(row->speed) : true;

    const LocalDateTime time = row->time;
    if (firstRow_) {
        previousTime_ = time;
        firstRow_ = false;
    }
    if (roundedMinutesBetween(time, previousTime_) >= *step_.value) {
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
        // The zone is asked after the notification, in which a window handles its events.
        const std::uint64_t revision = settings_.revision();
        if (revision == ConversionSettings::kUnknownRevision || revision != revision_) {
            update(zone_, settings_.zone(), zoneOffset);
        }
        writer_.writePoint(row->latitude, row->longitude, row->elevation,
                           toUtc(time, *zone_.value));
    }
    previousTime_ = time;
}

void ConversionEngine::feed(std::string_view bytes) {
    lines_.feed(bytes, [this](std::string_view line, bool cut) { takeLine(line, cut); });
}

void ConversionEngine::finish() {
    lines_.finish([this](std::string_view line, bool cut) { takeLine(line, cut); });
    if (stopped_) return;
    if (trackOpen_) {
        writer_.writeTail();
    } else {
        writer_.writeEmptyTail();
    }
}

bool ConversionEngine::includeBySpeed(std::string_view speedText) {
    // A row whose speed cannot be read cannot be shown to be under the maximum.
    const auto speed = parseDecimalFloat(speedText);
    const auto& maximum = maxSpeed_.value;
    if (!speed || !maximum || *maximum <= *speed) return false;

    const auto& minimum = minSpeed_.value;
    if (minimum && *minimum >= *speed) {
        const bool include = moving_;
        moving_ = false;
        return include;
    }
    moving_ = true;
    return true;
}

}  // namespace qxgpx
