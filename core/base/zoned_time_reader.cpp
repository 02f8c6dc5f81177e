#include "core/base/zoned_time_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace qxgpx {
namespace {

// Further than any offset reaches, so that every span a local time may lie in is looked at.
constexpr std::int64_t kReach = 2 * 86400;

// The local times, in seconds as logged, a span's offset gives.
std::int64_t localFrom(const ZoneSpan& span) {
    return span.from == ZoneSpan::kNever ? span.from : span.from + span.offset.count();
}
std::int64_t localUntil(const ZoneSpan& span) {
    return span.until == ZoneSpan::kForever ? span.until : span.until + span.offset.count();
}

}  // namespace

std::int64_t ZonedTimeReader::offsetFor(std::int64_t time) {
    // The spans whose local times hold `time`, in order, and the last that ended before it.
    std::array<ZoneSpan, 4> holding{};
    std::size_t count = 0;
    ZoneSpan endedBefore;
    bool anyEnded = false;
    for (ZoneSpan span = zone_->spanAt(time - kReach);;) {
        if (time >= localFrom(span) && time < localUntil(span)) {
            if (count < holding.size()) holding[count++] = span;
        } else if (localUntil(span) <= time) {
            endedBefore = span;
            anyEnded = true;
        }
        if (span.until == ZoneSpan::kForever || span.until > time + kReach) break;
        span = zone_->spanAt(span.until);
    }
    plainFrom_ = plainUntil_ = 0;
    if (count == 0) {
        // In the gap: the clock read on as before the change.
        return anyEnded ? endedBefore.offset.count() : 0;
    }
    if (count >= 2) {
        const ZoneSpan& second = holding[count - 1];
        if (secondPassOf_ == second.from || (hasPrevious_ && previous_ > time)) {
            secondPassOf_ = second.from;
            return second.offset.count();
        }
        return holding[0].offset.count();
    }
    // One offset: it holds up to the local times near either change that a neighbour's
    // offset also reaches or skips.
    const ZoneSpan& span = holding[0];
    const std::int64_t offset = span.offset.count();
    plainFrom_ = localFrom(span);
    if (span.from != ZoneSpan::kNever) {
        const ZoneSpan before = zone_->spanAt(span.from - 1);
        plainFrom_ = span.from + std::max(offset, before.offset.count());
    }
    plainUntil_ = localUntil(span);
    if (span.until != ZoneSpan::kForever) {
        const ZoneSpan after = zone_->spanAt(span.until);
        plainUntil_ = span.until + std::min(offset, after.offset.count());
    }
    plainOffset_ = offset;
    return offset;
}

}  // namespace qxgpx
