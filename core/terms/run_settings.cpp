#include "core/terms/run_settings.h"

#include <utility>

#include "core/base/number_reading.h"
#include "core/base/zone_label.h"

namespace qxgpx {

std::variant<RunSettings, RunFailure> readRunSettings(const SettingTexts& texts) {
    RunSettings settings;
    settings.filterEnabled = texts.filterEnabled;
    settings.minSpeed = parseDecimalFloat(texts.minSpeed);
    settings.maxSpeed = parseDecimalFloat(texts.maxSpeed);
    if (texts.filterEnabled) {
        if (!settings.minSpeed) return RunFailure{FailureKind::MinSpeedUnreadable, texts.minSpeed};
        if (!settings.maxSpeed) return RunFailure{FailureKind::MaxSpeedUnreadable, texts.maxSpeed};
    }
    settings.stepMinutes = stepMinutesFrom(texts.stepMinutes);
    const auto zone = zoneOffset(texts.zone);
    if (!zone) return RunFailure{FailureKind::ZoneUnreadable, texts.zone};
    settings.zone = *zone;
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
            if (const auto zone = zoneOffset(texts.zone)) settings.zone = *zone;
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

bool stepTextKept(std::string_view text) { return leadingNumber(text) > 0; }

}  // namespace qxgpx
