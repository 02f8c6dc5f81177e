#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/date_time.h"
#include "core/terms/pass_over_reason.h"

namespace qxgpx {

class TripFigures;

// A point's place as a worker of the engine already read it: its degrees, and its distance in
// metres from the point written just before it, NaN when that was not measured.
struct MeasuredPlace {
    double latitude = 0;
    double longitude = 0;
    double metresFromLast = 0;
};

// A point as the GPX has it, with what the log said of it.
struct WrittenPoint {
    std::string_view latitude;  // the text written, a valid latitude
    std::string_view longitude;
    LocalDateTime local;  // as the log has it, moved by the run's clock shift
    UtcDateTime utc;
    std::optional<float> speed;               // field 6 read as km/h, when it is a number
    const MeasuredPlace* measured = nullptr;  // when the engine's workers read the place
};

// What a run tells whoever asked to see its lines and points, in the log's order on the
// caller's thread, beside its ProgressSink. A run without one does none of this work.
class RunListener {
  public:
    virtual ~RunListener() = default;

    // `number` counts the log's lines from 1 as the line splitter cuts them; `start` is the
    // line's first kShownBytes at most. For a point the cleaning left out (PassOverReason),
    // `start` is the point as the GPX would have had it: its UTC time ("2008-01-27T23:00:00Z"),
    // longitude and latitude, each after a comma.
    static constexpr std::size_t kShownBytes = 80;
    virtual void linePassedOver(std::int64_t number, PassOverReason reason,
                                std::string_view start) = 0;
    virtual void trackStarted(std::string_view name) = 0;
    virtual void pointWritten(const WrittenPoint& point) = 0;

    // Whether it reads every point's degrees (WrittenPoint::measured), which the run then reads
    // beside each row, about a seventh of a row's time on one thread. One that looks at a few
    // points reads their texts itself and says no: the other rows are spared the work.
    virtual bool readsEveryPlace() const { return true; }
    // The figures to measure the tracks into, when they are all this listener wants of its
    // tracks and points: the run then measures them in its own way, on its workers or without
    // a call for each point, and tells it neither trackStarted nor pointWritten. Null, as
    // here: every track and point is told.
    virtual TripFigures* figuresOnly() { return nullptr; }
    // Whether it is told of each line passed over, as here; without, a run need not find why
    // each was.
    virtual bool wantsLinesPassedOver() const { return true; }
};

}  // namespace qxgpx
