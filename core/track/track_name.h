#pragma once

#include <cstdint>
#include <string>

#include "core/base/date_time.h"

namespace qxgpx {

// Returns "ZUVLOG_" with the local date and the serial, e.g. ZUVLOG_2008012801.
std::string trackName(LocalDateTime local, std::int64_t serial);

}  // namespace qxgpx
