#include "core/terms/run_settings.h"

#include <algorithm>
#include <utility>

#include "core/base/clock_shift.h"
#include "core/base/number_reading.h"
#include "core/base/time_zone.h"
#include "core/base/zone_label.h"

namespace qxgpx {
namespace {

// Reads a zone label, a zone's name or kAutoZone into `settings`; false, changing nothing, for
// any other.
bool readZone(RunSettings& settings, const std::string& text) {
    if (const auto offset = zoneOffset(text)) {
        settings.zone = *offset;
        settings.namedZone = nullptr;
        settings.autoZone = false;
        return true;
    }
    if (const TimeZone* zone = TimeZone::find(text)) {
        settings.zone = std::chrono::seconds(0);
        settings.namedZone = zone;
        settings.autoZone = false;
        return true;
    }
    if (text == kAutoZone) {
        settings.zone = std::chrono::seconds(0);
        settings.namedZone = nullptr;
        settings.autoZone = true;
        return true;
    }
    return false;
}

}  // namespace

std::variant<RunSettings, RunFailure> readRunSettings(const SettingTexts& texts) {
    RunSettings settings;
    settings.filterEnabled = texts.filterEnabled;
    settings.speedExtension = texts.speedExtension;
    settings.minSpeed = parseDecimalFloat(texts.minSpeed);
    settings.maxSpeed = parseDecimalFloat(texts.maxSpeed);
    if (texts.filterEnabled) {
        if (!settings.minSpeed) return RunFailure{FailureKind::MinSpeedUnreadable, texts.minSpeed};
        if (!settings.maxSpeed) return RunFailure{FailureKind::MaxSpeedUnreadable, texts.maxSpeed};
    }
    settings.stepMinutes = stepMinutesFrom(texts.stepMinutes);
    if (!readZone(settings, texts.zone)) return RunFailure{FailureKind::ZoneUnreadable, texts.zone};
    if (!texts.shift.empty()) {
        const auto shift = readClockShift(texts.shift);
        if (!std::holds_alternative<std::chrono::seconds>(shift)) {
            return RunFailure{FailureKind::ShiftUnreadable, texts.shift};
        }
        settings.shift = std::get<std::chrono::seconds>(shift);
    }
    if (!texts.maxJump.empty()) {
        const auto jump = parseDecimalFloat(texts.maxJump);
        if (!jump || !(*jump > 0)) return RunFailure{FailureKind::MaxJumpUnreadable, texts.maxJump};
        settings.maxJump = *jump;
    }
    settings.dropRepeatedTimes = texts.dropRepeatedTimes;
    settings.dropEmptyTracks = texts.dropEmptyTracks;
    return settings;
}

void rereadSetting(RunSettings& settings, const SettingTexts& texts, SettingField field) {
    switch (field) {
        case SettingField::Filter:
            settings.filterEnabled = texts.filterEnabled;
            break;
        case SettingField::MaxSpeed:
            if (const auto speed = parseDecimalFloat(texts.maxSpeed)) settings.maxSpeed = speed;
            break;
        case SettingField::MinSpeed:
            if (const auto speed = parseDecimalFloat(texts.minSpeed)) settings.minSpeed = speed;
            break;
        case SettingField::StepMinutes:
            settings.stepMinutes = stepMinutesFrom(texts.stepMinutes);
            break;
        case SettingField::Zone:
            readZone(settings, texts.zone);
            break;
    }
}

bool rereadChangedSettings(RunSettings& settings, const SettingTexts& before,
                           const SettingTexts& now) {
    const std::pair<SettingField, bool> fields[] = {
        {SettingField::Filter, before.filterEnabled != now.filterEnabled},
        {SettingField::MaxSpeed, before.maxSpeed != now.maxSpeed},
        {SettingField::MinSpeed, before.minSpeed != now.minSpeed},
        {SettingField::StepMinutes, before.stepMinutes != now.stepMinutes},
        {SettingField::Zone, before.zone != now.zone},
    };
    bool any = false;
    for (const auto& [field, differs] : fields) {
        if (!differs) continue;
        rereadSetting(settings, now, field);
        any = true;
    }
    return any;
}

bool zoneOffered(std::string_view text) {
    if (text == kAutoZone) return true;
    const auto& labels = zoneLabels();
    if (std::find(labels.begin(), labels.end(), text) != labels.end()) return true;
    if (const auto offset = zoneOffset(text)) {
        const auto known = knownFixedOffsets();
        return std::find(known.begin(), known.end(), offset->count()) != known.end();
    }
    return TimeZone::find(text) != nullptr;
}

bool stepTextKept(std::string_view text) { return leadingNumber(text) > 0; }

}  // namespace qxgpx
