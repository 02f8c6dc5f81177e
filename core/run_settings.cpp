#include "core/run_settings.h"

#include "core/number_reading.h"
#include "core/zone_label.h"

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

}  // namespace qxgpx
