#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/date_time.h"
#include "core/base/number_reading.h"
#include "core/base/zoned_time_reader.h"
#include "core/log/source_row.h"
#include "core/terms/progress_sink.h"
#include "core/terms/run_listener.h"
#include "core/terms/run_settings.h"
#include "core/terms/run_totals.h"
#include "core/terms/trip_figures.h"
#include "core/track/point_cleaner.h"
#include "core/track/speed_filter.h"
#include "core/track/track_splitter.h"

namespace qxgpx {

// A row's speed field as its reader may already have read it.
struct RowSpeed {
    bool read = false;           // false: the field is left to the builder to read
    std::optional<float> value;  // when read: the field as a number, if it is one
};

// Where the track builder writes: the GPX writer, or what marks a row to be written later.
// closeTrackBetweenTracks() ends the open track just before the next openTrack(name).
template <typename O>
concept TrackOutput = requires(O& output, std::string_view text, UtcDateTime utc) {
    output.closeTrackBetweenTracks();
    output.openTrack(text);
    output.writePoint(text, text, text, text, utc);  // latitude, longitude, elevation, speed
};

// Turns the accepted rows of a log, taken in order, into tracks and points: splits tracks at
// pauses, names them, filters points by speed, cleans them as asked and shifts times to UTC,
// keeps the totals and tells the front end. With a named zone a pause is measured on the UTC
// times, so that a change of the clock is no pause; names keep the local date. A clock shift
// moves the times written, the names' dates and the local times told, never a pause. What it
// writes goes to a TrackOutput of the caller's.
class TrackBuilder {
  public:
    // `live`, when given, is asked before each accepted row and again after each point's
    // notification, so that a change made during the run takes effect from there.
    TrackBuilder(const RunSettings& settings, LiveSettings* live, ProgressSink& progress);

    // Tells `listener` of every line passed over and every track and point written; null
    // tells no one. A listener that wants only the figures (RunListener::figuresOnly) is told
    // no track or point: the builder measures them into its figures, or, when the caller
    // `measuresFigures` itself, leaves them to it.
    void setListener(RunListener* listener, bool measuresFigures = false) {
        listener_ = listener;
        TripFigures* const figures = listener != nullptr ? listener->figuresOnly() : nullptr;
        tellsPoints_ = listener != nullptr && figures == nullptr;
        tellsPassedOver_ = listener != nullptr && listener->wantsLinesPassedOver();
        figures_ = measuresFigures ? nullptr : figures;
        notesPoints_ = tellsPoints_ || figures_ != nullptr;
    }
    RunListener* listener() const { return listener_; }
    // Whether the listener is told of each track and point, and of each line passed over.
    bool tellsPoints() const { return tellsPoints_; }
    bool tellsPassedOver() const { return tellsPassedOver_; }
    // Whether the rows' speeds are wanted, as the settings stand now.
    bool readsSpeeds() const { return settings_.filterEnabled; }
    // Whether the rows' latitude and longitude texts are wanted without a listener: to find
    // the zone of each track where it starts.
    bool readsPlaceTexts() const { return settings_.autoZone; }
    // Whether each row's place is wanted without a listener: to measure jumps. A row taken
    // without its place has its latitude and longitude texts read by the builder instead.
    bool readsPlaces() const { return measuresJumps_; }

    // Takes the next accepted row. `place`, when the caller measured it, is its place and
    // its distance from the row before it.
    // The speed by reference: by value, its parts stored one by one reload as one word, a stall.
    template <TrackOutput Output>
    void takeRow(const SourceRow& row, const RowSpeed& speed, Output& output,
                 const MeasuredPlace* place = nullptr);
    // Counts `lines` more lines passed over, `longLines` of them past the line limit.
    void passOver(std::int64_t lines, std::int64_t longLines) {
        totals_.linesPassedOver += lines;
        totals_.longLinesPassedOver += longLines;
    }
    // Tells the listener of the line passed over that is the log's `number`th.
    void tellPassedOver(std::int64_t number, PassOverReason reason, std::string_view line) {
        listener_->linePassedOver(number, reason, line.substr(0, RunListener::kShownBytes));
    }
    // The lines taken so far, accepted or passed over.
    std::int64_t linesRead() const;

    // Leaves every later row untaken; meant to be called from inside a notification.
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }
    // Whether a track was written and not yet closed, for the file's tail.
    bool trackOpen() const { return trackWritten_; }
    const RunTotals& totals() const { return totals_; }

  private:
    RunSettings settings_;
    LiveSettings* live_;
    ProgressSink& progress_;
    RunListener* listener_ = nullptr;
    bool tellsPoints_ = false;
    bool tellsPassedOver_ = false;
    TripFigures* figures_ = nullptr;  // what the builder measures itself, when anything
    bool notesPoints_ = false;        // tells or measures each point
    RunTotals totals_;
    bool stopped_ = false;

    TrackSplitter tracks_;
    // When the settings name a zone, or, told from the place, the zone of the track being built.
    std::optional<ZonedTimeReader> zoned_;
    SpeedFilter filter_;
    bool lastRowWritten_ = false;  // the row taken last was written as a point
    std::int32_t pointCount_ = 0;
    // The cleaning, fixed for the run whatever a window changes, kept after what every row
    // reads: a run without it looks at `cleans_` alone.
    bool cleans_;                // the cleaning or the empty tracks' rule is asked for
    bool measuresJumps_;         // asked for each row by the reader
    bool trackWritten_ = false;  // a track's opening is written and not yet closed
    bool trackPending_ = false;  // the track named last waits for its first point
    bool dropEmptyTracks_;
    PointCleaner cleaner_;

    void pollSettings() {
        if (live_ != nullptr) {
            if (const RunSettings* changed = live_->changed()) {
                settings_ = *changed;
                zoneChosen();
            }
        }
    }
    void zoneChosen();
    // Makes the zone in force at the row's place the one its times are read in; returns
    // whether that changed it. A place the grid has no zone for keeps the zone as it was.
    bool zoneFromPlace(const SourceRow& row);
    void trackStarted();
    // Whether the cleaning keeps the point of the row, which the filter kept; counts it and
    // tells the listener of it when not.
    bool cleaningKeeps(const SourceRow& row, UtcDateTime utc, const MeasuredPlace* place);
    // Whether the cleaning keeps the point, the filter having kept it; opens a track that
    // waited for its first point.
    template <TrackOutput Output>
    bool keptByCleaning(const SourceRow& row, UtcDateTime utc, const MeasuredPlace* place,
                        Output& output);
    template <TrackOutput Output>
    void writeTrackOpening(Output& output, bool closeFirst) {
        if (closeFirst) output.closeTrackBetweenTracks();
        output.openTrack(tracks_.name());
        trackWritten_ = true;
        trackStarted();
    }
    void pointCounted() {
        if (pointCount_ < std::numeric_limits<std::int32_t>::max()) ++pointCount_;
        ++totals_.pointsWritten;
        progress_.pointWritten(pointCount_);
        // Asked again after the notification, in which a window handles its events: the zone
        // of this very point may have changed.
        pollSettings();
    }
    void tellPoint(const SourceRow& row, UtcDateTime utc, const RowSpeed& speed,
                   const MeasuredPlace* place);
    // Measures a point into the figures: on one thread, where no one measured its step, at
    // no call; its speed read as tellPoint reads it.
    void measurePoint(const SourceRow& row, UtcDateTime utc, const RowSpeed& speed,
                      const MeasuredPlace* place) {
        if (place != nullptr && !std::isnan(place->metresFromLast)) {
            tellPoint(row, utc, speed, place);
            return;
        }
        std::optional<float> value;
        if (!speed.read) {
            value = parseDecimalFloat(row.speed);
        } else if (speed.value.has_value()) {
            value = *speed.value;
        }
        if (place != nullptr) {
            figures_->pointAt(row.time + settings_.shift, utc, place->latitude, place->longitude,
                              value);
        } else {
            figures_->pointAt(row.time + settings_.shift, utc, placeDegrees(row.latitude),
                              placeDegrees(row.longitude), value);
        }
    }
};

template <TrackOutput Output>
void TrackBuilder::takeRow(const SourceRow& row, const RowSpeed& speed, Output& output,
                           const MeasuredPlace* place) {
    pollSettings();
    bool include = !settings_.filterEnabled ||
                   filter_.includes(speed.read ? speed.value : parseDecimalFloat(row.speed),
                                    settings_, totals_);
    // The log's first row with the zone told from the place: there is no track's zone yet.
    if (settings_.autoZone && !zoned_) zoneFromPlace(row);
    // A named zone reads every row's time, in order, for the rule of the repeated hour.
    UtcDateTime zonedUtc = zoned_ ? zoned_->toUtc(row.time) : UtcDateTime{};
    LocalDateTime pauseClock = zoned_ ? LocalDateTime(zonedUtc.time_since_epoch()) : row.time;
    if (tracks_.startsTrack(pauseClock, settings_.stepMinutes)) {
        // The pause was measured in the last track's zone, as the rows of a trip go on
        // in it; the new track's own times are in the zone of where it starts.
        if (settings_.autoZone && zoneFromPlace(row)) {
            zonedUtc = zoned_->toUtc(row.time);
            pauseClock = LocalDateTime(zonedUtc.time_since_epoch());
        }
        // Named after the local date the shifted clock gives, as its times are written.
        const bool closeFirst = tracks_.nameTrack(row.time + settings_.shift);
        cleaner_.trackStarted();
        if (dropEmptyTracks_) {
            // Opened with its first point, if any; the name and its serial are already spent.
            tracks_.trackOpened();
            trackPending_ = true;
            ++totals_.tracksLeftEmpty;
        } else {
            writeTrackOpening(output, closeFirst);
        }
    }
    if (cleans_ && include) [[unlikely]] {
        // Shifted as written, so that the report shows a left-out point as the GPX would have.
        include = keptByCleaning(
            row, (zoned_ ? zonedUtc : toUtc(row.time, settings_.zone)) + settings_.shift, place,
            output);
    }
    if (include) {
        pointCounted();
        // After the notification, in which a window's zone may have changed.
        const UtcDateTime utc =
            (zoned_ ? zonedUtc : toUtc(row.time, settings_.zone)) + settings_.shift;
        output.writePoint(row.latitude, row.longitude, row.elevation, row.speed, utc);
        // A run that no one listens to tests one flag a point.
        if (notesPoints_) {
            if (figures_ != nullptr) {
                measurePoint(row, utc, speed, place);
            } else {
                tellPoint(row, utc, speed, place);
            }
        }
    }
    lastRowWritten_ = include;
    tracks_.rowTaken(pauseClock);
}

// Out of the row's way: a run without the cleaning never comes here.
template <TrackOutput Output>
[[gnu::noinline]] bool TrackBuilder::keptByCleaning(const SourceRow& row, UtcDateTime utc,
                                                    const MeasuredPlace* place, Output& output) {
    if (cleaner_.active() && !cleaningKeeps(row, utc, place)) return false;
    if (trackPending_) {
        trackPending_ = false;
        --totals_.tracksLeftEmpty;
        writeTrackOpening(output, trackWritten_);
    }
    return true;
}

}  // namespace qxgpx
