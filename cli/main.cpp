#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_output.h"
#include "cli/converter.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t interruption = 0;

#ifdef _WIN32
HANDLE mainThread = nullptr;

// Runs on a thread of its own: the run sees the flag at its next row and cleans up.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    if (interruption == 0) interruption = SIGINT;
    // A read of standard input that blocks fails at once; the run then sees the flag.
    if (mainThread != nullptr) CancelSynchronousIo(mainThread);
    // The system ends the program as soon as this returns from a close event.
    if (event == CTRL_CLOSE_EVENT) Sleep(2000);
    return TRUE;
}

void catchInterruptions() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
#else
extern "C" void onInterruption(int signal) {
    if (interruption == 0) interruption = signal;
    // A read of standard input that starts after the run last looked at the flag would block
    // until more input came; with standard input closed it fails at once.
    close(STDIN_FILENO);
}

// A signal that ends the program lets the current run remove its temporary file first. No
// SA_RESTART: a read of standard input that blocks returns at once, and so does every later
// one. A failed write to a closed pipe or past the size limit is reported as a write error.
void catchInterruptions() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &ignore, nullptr);

    struct sigaction action {};
    action.sa_handler = onInterruption;
    action.sa_flags = 0;
    sigfillset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM}) {
        struct sigaction before {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    catchInterruptions();
    qxgpx::cli::prepareStandardStreams();
    const std::vector<std::string> arguments = qxgpx::cli::programArguments(argc, argv);
    const qxgpx::cli::Console console{std::cout, std::cerr, qxgpx::cli::standardErrorIsTerminal(),
                                      &interruption};
    const int status = qxgpx::cli::runConverter(arguments, console);
    std::cout.flush();
    std::cerr.flush();
#ifndef _WIN32
    if (interruption != 0) {
        // Ends as the signal would have, so that a calling shell sees the interruption.
        std::signal(interruption, SIG_DFL);
        std::raise(interruption);
    }
#endif
    return status;
}
