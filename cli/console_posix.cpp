// The terminal on POSIX systems, which takes UTF-8 and bytes as they are (see
// cli/console_output.h).
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/console_output.h"

namespace qxgpx::cli {

void prepareStandardStreams() {}

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

int terminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}

}  // namespace qxgpx::cli
