#pragma once

#include <string>
#include <string_view>

namespace qxgpx::testing {

// Returns the bytes of a fixture in tests/data.
std::string testData(std::string_view name);

// The worked example: a log of two tracks and a dropped slow point, and its GPX.
inline std::string workedExampleLog() { return testData("worked_example.csv"); }
inline std::string workedExampleGpx() { return testData("worked_example.gpx"); }

}  // namespace qxgpx::testing
