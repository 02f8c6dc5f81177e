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
    LocalDateTime local;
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
    // line's first kShownBytes at most.
    static constexpr std::size_t kShownBytes = 80;
    virtual void linePassedOver(std::int64_t number, PassOverReason reason,
                                std::string_view start) = 0;
    virtual void trackStarted(std::string_view name) = 0;
    virtual void pointWritten(const WrittenPoint& point) = 0;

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
