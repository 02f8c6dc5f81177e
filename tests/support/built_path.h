#pragma once

#include <string>

namespace qxgpx::testing {

// A path the tests were compiled with (a program of the build, a fixture of the checkout),
// unless the environment variable `variable` names another: a copy of the build run by
// another user, who may be unable to enter the checkout's folder, names its own copies.
std::string builtPath(const char* variable, const char* compiled);

}  // namespace qxgpx::testing
