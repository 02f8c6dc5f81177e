// The terminal on POSIX systems, which takes UTF-8 and bytes as they are (see
// cli/console_output.h).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "cli/console_output.h"

namespace qxgpx::cli {

void prepareStandardStreams() {
    // A standard stream closed at the start keeps its number taken, so that no file the
    // program opens becomes it: a log opened as standard output would be written over. What
    // takes it reads and writes nothing, so that each read or write fails with EBADF: a
    // folder, which is no stream to copy, for the outputs, and /dev/null written only for
    // the input.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        const int taken = descriptor == STDIN_FILENO
                              ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                              : open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (taken >= 0 && taken != descriptor) {
            dup2(taken, descriptor);
            close(taken);
        }
    }
}

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool terminalTakesEscapes() {
    const char* name = std::getenv("TERM");
    return name != nullptr && *name != '\0' && std::string_view(name) != "dumb";
}

std::FILE* standardOutputFile() { return stdout; }

// A terminal stays open after the program: nothing to hold.
void holdOwnConsoleOpen() {}

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

int terminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 0;
}

}  // namespace qxgpx::cli
