#pragma once

#include <string>

namespace qxgpx::testing {

// A header, two points of a first track, one slow point dropped, and a point after a pause
// of 148 minutes that opens the second track of the same day.
inline const std::string kWorkedExample =
    "Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed\r\n"
    "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\r\n"
    "2008-01-28 07:01:00,121.5010,,25.0010,,12.5,1.0\r\n"
    "2008-01-28 07:02:00,121.5010,,25.0010,,12.5,0.0\r\n"
    "2008-01-28 09:30:00,121.6000,,25.1000,,20.0,40.0\r\n";

}  // namespace qxgpx::testing
