#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_output.h"
#include "cli/converter.h"
#include "cli/signals.h"

namespace {

// The first signal that is to end the program; read by the runs on every thread.
std::atomic<int> interruption{0};

}  // namespace

int main(int argc, char** argv) {
    // First, so that no descriptor opened below takes the number of a closed standard stream.
    qxgpx::cli::prepareStandardStreams();
    qxgpx::cli::catchInterruptions(interruption);
    qxgpx::cli::catchFaults();
    const std::vector<std::string> arguments = qxgpx::cli::programArguments(argc, argv);
    const qxgpx::cli::Console console{std::cout,
                                      std::cerr,
                                      qxgpx::cli::standardErrorIsTerminal(),
                                      qxgpx::cli::terminalTakesEscapes(),
                                      &interruption,
                                      qxgpx::cli::standardOutputFile()};
    const int status = qxgpx::cli::runConverter(arguments, console);
    std::cout.flush();
    std::cerr.flush();
    qxgpx::cli::holdOwnConsoleOpen();
    // A signal that came after the last file was in place changed nothing: the run is
    // reported as what it did.
    if (const int signal = interruption.load(); signal != 0 && status == qxgpx::cli::kInterrupted) {
        qxgpx::cli::endAsSignalled(signal);
    }
    return status;
}
