#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/converter.h"

namespace {

volatile std::sig_atomic_t interruption = 0;

extern "C" void onInterruption(int signal) { interruption = signal; }

// Lets the first Ctrl-C end the current run cleanly (its temporary file removed); a second
// one ends the program at once.
void catchInterruptions() {
    struct sigaction action {};
    action.sa_handler = onInterruption;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    catchInterruptions();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const qxgpx::cli::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) == 1,
                                      &interruption};
    const int status = qxgpx::cli::runConverter(arguments, console);
    if (interruption != 0) {
        // Ends as the signal would have, so that a calling shell sees the interruption.
        std::cout.flush();
        std::signal(interruption, SIG_DFL);
        std::raise(interruption);
    }
    return status;
}
