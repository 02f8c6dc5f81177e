#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/base/date_time.h"
#include "core/terms/pass_over_reason.h"

namespace qxgpx {

// One accepted line of the log. The views point into the line passed to readRow or
// into its scratch buffer, and live as long as both.
struct SourceRow {
    LocalDateTime time;
    std::string_view longitude;  // field 1, a valid longitude
    std::string_view latitude;   // field 3, a valid latitude
    std::string_view elevation;  // field 5; empty when it is no decimal
    std::string_view speed;      // field 6, unread
};

// Cleans and splits one line (without its line end) and accepts it as a track point, or
// passes it over. `scratch` holds the cleaned line when ",,," had to be removed. A line the
// splitter cut short at the line limit (`cut`) is always passed over, as too long.
std::optional<SourceRow> readRow(std::string_view line, std::string& scratch, bool cut = false);

// Returns why readRow passes the line over, or nothing when it accepts it. Asked only of lines
// already passed over, so that a run pays for the reasons only when someone listens.
std::optional<PassOverReason> whyPassedOver(std::string_view line, std::string& scratch,
                                            bool cut = false);

}  // namespace qxgpx
