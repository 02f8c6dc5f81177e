/*
 * Prefers the path in an environment variable; unset or empty, the compiled-in one stands.
 */
#include "tests/support/built_path.h"

#include <cstdlib>

namespace qxgpx::testing {

std::string builtPath(const char* variable, const char* compiled) {
    const char* named = std::getenv(variable);
    return named != nullptr && *named != '\0' ? named : compiled;
}

}  // namespace qxgpx::testing
