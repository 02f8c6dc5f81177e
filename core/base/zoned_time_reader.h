#pragma once

#include <cstdint>

#include "core/base/date_time.h"
#include "core/base/time_zone.h"

namespace qxgpx {

// Turns a log's local times, taken in the log's order, into UTC by a zone's rules at each
// moment. A local time the clock skipped (the spring gap) is read with the offset from before
// the change, as a clock that jumped writes it; a local time the clock showed twice (the
// autumn hour) is the first until the log's times go back, then the second, so that a steady
// log stays steady in UTC. Keeps the span of local times the last one fell in, which hold one
// offset: the zone is asked again only when a time leaves it.
class ZonedTimeReader {
  public:
    explicit ZonedTimeReader(const TimeZone& zone) : zone_(&zone) {}

    const TimeZone& zone() const { return *zone_; }

    UtcDateTime toUtc(LocalDateTime local) {
        const std::int64_t time = local.time_since_epoch().count();
        const std::int64_t offset =
            time >= plainFrom_ && time < plainUntil_ ? plainOffset_ : offsetFor(time);
        previous_ = time;
        hasPrevious_ = true;
        return UtcDateTime(std::chrono::seconds(time - offset));
    }

  private:
    const TimeZone* zone_;
    // Local times, in seconds as logged, that have one offset and no gap or repeat near them.
    std::int64_t plainFrom_ = 0;
    std::int64_t plainUntil_ = 0;
    std::int64_t plainOffset_ = 0;
    std::int64_t previous_ = 0;  // the local time taken last
    bool hasPrevious_ = false;
    // The change whose repeated local times the log is in its second pass of.
    std::int64_t secondPassOf_ = ZoneSpan::kNever;

    std::int64_t offsetFor(std::int64_t time);
};

}  // namespace qxgpx
