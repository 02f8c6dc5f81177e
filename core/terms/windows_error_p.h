#pragma once

#include <system_error>

namespace qxgpx {

// Returns GetLastError() of the Windows call that just failed. Windows only: defined in
// core/terms/run_failure_windows.cpp.
std::error_code lastWindowsError();

}  // namespace qxgpx
