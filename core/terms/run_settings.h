#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/time_zone.h"
#include "core/terms/run_failure.h"
#include "core/terms/track_format.h"

namespace qxgpx {

// The settings of a run as a front end holds them: two check boxes and four texts, as typed
// in a box, given on the command line or chosen in a list.
struct SettingTexts {
    bool filterEnabled = true;
    std::string maxSpeed;         // km/h, as decimal text
    std::string minSpeed;         // km/h, as decimal text
    std::string stepMinutes;      // minutes of pause that start a new track
    std::string zone;             // a zone label ("+08:00") or a zone's name ("Europe/Berlin")
    bool speedExtension = false;  // each point's logged speed kept in the GPX
    std::string shift{};          // a clock shift ("-00:05:30"), or empty for none
    // The cleaning, each off unless asked for.
    std::string maxJump{};           // km/h, as decimal text; empty: no jump limit
    bool dropRepeatedTimes = false;  // a point at or before the time of the one written last
    bool dropEmptyTracks = false;    // a track that holds no point
};

// The zone text that takes each track's zone from where the track was.
inline constexpr std::string_view kAutoZone = "auto";

// The settings of a run, read.
struct RunSettings {
    bool filterEnabled = true;
    // Nothing when the text is no number, which only a run without the filter starts with,
    // or one whose filter was switched on later: no point is then shown to be under it.
    std::optional<float> maxSpeed;
    std::optional<float> minSpeed;
    int stepMinutes = 1;
    std::chrono::seconds zone{0};  // subtracted from local time to give UTC
    // When set, the zone whose rules at each row's moment give its UTC time; `zone` is unused.
    const TimeZone* namedZone = nullptr;
    // When set, each track's zone is the one in force where its first row was, found in the
    // zone grid when the track starts; `zone` and `namedZone` are unused.
    bool autoZone = false;
    // Each point's logged speed written in the GPX, in m/s. Fixed for the run: the file's head
    // declares it.
    bool speedExtension = false;
    // Added to every UTC time after the zone, and to the local times a track's name and the
    // report take: the amount a logger's clock was off. A pause is measured without it, since it
    // moves every time alike.
    std::chrono::seconds shift{0};
    // The cleaning, fixed for the run. Each is measured from the point of the track written
    // last, so a track's first point is always kept by it: a point reached from there at a
    // speed above `maxJump` km/h (WGS84 distance over the time between them, either way) is
    // left out, and, with `dropRepeatedTimes`, one whose UTC time is that point's or earlier.
    std::optional<double> maxJump{};
    bool dropRepeatedTimes = false;
    // A track in which no point is written is left out; its serial is spent all the same,
    // so that the names of the others stay as they would be.
    bool dropEmptyTracks = false;
    // The kind of file the tracks are written in. Fixed for the run.
    TrackFormat format = TrackFormat::Gpx;

    bool operator==(const RunSettings&) const = default;
};

// Reads the texts, or returns why they cannot start a run: a speed limit that is no number
// while the filter is on, a jump limit that is no number above 0, a zone that is neither a zone
// label, a zone's name nor kAutoZone, or a clock shift that readClockShift refuses.
std::variant<RunSettings, RunFailure> readRunSettings(const SettingTexts& texts);

// Tells whether the command line and the page offer `text` as a zone: one of the window's
// labels, any other whole-minute offset from -12:00 to +14:00 that some zone keeps or kept, a
// zone's name, or kAutoZone.
bool zoneOffered(std::string_view text);

// One of the settings, for reading its text alone.
enum class SettingField { Filter, MaxSpeed, MinSpeed, StepMinutes, Zone };

// Reads the text of `field` in `texts` into `settings`, as readRunSettings reads it; a text
// that cannot be read leaves the value it had, as a setting changed during a run does.
void rereadSetting(RunSettings& settings, const SettingTexts& texts, SettingField field);

// Reads into `settings` each text of `now` that differs from `before`, as rereadSetting does;
// returns whether any did.
bool rereadChangedSettings(RunSettings& settings, const SettingTexts& before,
                           const SettingTexts& now);

// Tells whether a window's step box keeps the text: one that begins with a number above 0.
// Any other it replaces with the default.
bool stepTextKept(std::string_view text);

// Settings that can change during a run, such as a window's boxes, which the run asks before
// each accepted row and again after each point's notification, in which a window handles
// its events.
class LiveSettings {
  public:
    virtual ~LiveSettings() = default;
    // Returns the settings as they now stand when any text changed since the last call, or
    // null. A text that stopped being readable keeps the value it had.
    virtual const RunSettings* changed() = 0;
};

}  // namespace qxgpx
