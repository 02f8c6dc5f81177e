#pragma once

#include <string_view>

namespace qxgpx::cli {

// The paragraphs of --help that tell of the system the program runs on, each ended by a line
// end; from cli/system_help_posix.cpp or cli/system_help_windows.cpp.
struct SystemHelp {
    std::string_view sources;       // what a source argument holds besides names; may be empty
    std::string_view liveLine;      // where the live line and the summaries are shown
    std::string_view interruption;  // what a failure or an interruption leaves behind
};

const SystemHelp& systemHelp();

}  // namespace qxgpx::cli
