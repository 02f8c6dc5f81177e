// The system's errors on POSIX systems: errno only (see core/run_failure.h).
#include <cerrno>

#include "core/run_failure.h"
#include "core/run_failure_p.h"

namespace qxgpx {

std::string_view systemReason(std::error_code error) { return errnoReason(error.value()); }

std::error_code lastLibraryError() { return {errno, std::generic_category()}; }

}  // namespace qxgpx
