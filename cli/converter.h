#pragma once

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace qxgpx::cli {

// Exit statuses of qxgpx-convert.
inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kInterrupted = 130;

// Where the program talks to the user.
struct Console {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;
    // Whether that terminal takes escape sequences: a dumb one shows them as text.
    bool errTakesEscapes = true;
    // Set to a signal number by the program's signal handler; may be null.
    const std::atomic<int>* interrupted = nullptr;
    // The C file behind `out`, when there is one: a report written there is written through
    // it, every write checked.
    std::FILE* outFile = nullptr;
};

// Converts every source of the command line in turn; a failed one does not stop the others.
// A target or report that is the source of another file is a usage error, found before
// anything is written.
int convertAll(const CommandLine& line, const Console& console);

// Runs the whole program on the arguments after its name and returns its exit status.
int runConverter(const std::vector<std::string>& arguments, const Console& console);

}  // namespace qxgpx::cli
