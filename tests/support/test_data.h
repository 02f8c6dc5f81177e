#pragma once

#include <string>
#include <string_view>

namespace qxgpx::testing {

// Returns the bytes of a fixture in tests/data.
std::string testData(std::string_view name);

// The worked example: a log of two tracks and a dropped slow point, and its GPX.
inline std::string workedExampleLog() { return testData("worked_example.csv"); }
inline std::string workedExampleGpx() { return testData("worked_example.gpx"); }

// A log of `tracks` tracks of `points` points each from 2008-01-01 00:00:00, a minute apart,
// two hours between tracks, at 35 km/h. Its dates stay in January: it holds up to 31 days.
std::string shortTracks(int tracks, int points);

// A track of two points a minute apart at 35 km/h, from 10:00:00 local time on `day`
// ("2024-07-10") at the degrees given ("52.5200", "13.4050"): where a zone is looked up.
std::string twoPointsAt(std::string_view day, std::string_view latitude,
                        std::string_view longitude);

}  // namespace qxgpx::testing
