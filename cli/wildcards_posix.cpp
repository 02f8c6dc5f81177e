// Wildcards on POSIX systems: the shell's (see cli/wildcards.h).
#include "cli/wildcards.h"

namespace qxgpx::cli {

std::vector<std::string> expandWildcards(const std::string& argument) { return {argument}; }

}  // namespace qxgpx::cli
