/*
 * Joins the prefix, calendar date and serial into one name.
 */
#include "core/track/track_name.h"

#include "core/base/int2str.h"

namespace qxgpx {

std::string trackName(LocalDateTime local, std::int64_t serial) {
    using namespace std::chrono;
    // floor, unlike a truncating cast, keeps times before 1970 on their own day.
    const year_month_day date{floor<days>(local)};
    return "ZUVLOG_" + std::to_string(static_cast<int>(date.year())) +
           Int2Str(static_cast<unsigned>(date.month())) +
           Int2Str(static_cast<unsigned>(date.day())) + Int2Str(serial);
}

}  // namespace qxgpx
