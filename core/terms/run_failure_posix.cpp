// The system's errors on POSIX systems: errno only (see core/terms/run_failure.h).
#include <cerrno>

#include "core/terms/run_failure.h"
#include "core/terms/run_failure_p.h"

namespace qxgpx {

std::string_view systemReason(std::error_code error) { return errnoReason(error.value()); }

std::string systemOwnText(std::error_code error) {
    std::string text = std::generic_category().message(error.value());
    while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
    return text;
}

std::error_code lastLibraryError() { return {errno, std::generic_category()}; }

}  // namespace qxgpx
