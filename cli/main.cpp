#include <atomic>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/console_output.h"
#include "cli/converter.h"
#include "core/wakeable_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The first signal that is to end the program; read by the runs on every thread.
std::atomic<int> interruption{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void noteInterruption(int signal) {
    int none = 0;
    interruption.compare_exchange_strong(none, signal);
}

#ifdef _WIN32
HANDLE mainThread = nullptr;

// Runs on a thread of its own: the run sees the flag at its next row and cleans up.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    noteInterruption(SIGINT);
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
    const int saved = errno;
    noteInterruption(signal);
    // A read of standard input that starts after the run last looked at the flag would block
    // until more input came; with standard input closed it fails at once.
    close(STDIN_FILENO);
    // So would a write to a pipe whose reader has stalled, on whichever thread it waits.
    qxgpx::wakeBlockedWrites();
    errno = saved;
}

// Every signal whose default is to end the program, bar the faults of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), which must end it at once,
// and SIGKILL, which nothing catches.
std::vector<int> endingSignals() {
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGPOLL};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// A signal that ends the program lets the current run remove its temporary file first. No
// SA_RESTART: a read of standard input that blocks returns at once, and so does every later
// one. A failed write to a closed pipe or past the size limit is reported as a write error.
void catchInterruptions() {
    qxgpx::prepareWriteWaking();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &ignore, nullptr);

    struct sigaction action {};
    action.sa_handler = onInterruption;
    action.sa_flags = 0;
    sigfillset(&action.sa_mask);
    for (int signal : endingSignals()) {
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
    // A signal that came after the last file was in place changed nothing: the run is
    // reported as what it did.
    if (const int signal = interruption.load(); signal != 0 && status == qxgpx::cli::kInterrupted) {
        // Ends as the signal would have, so that a calling shell sees the interruption; with
        // no core dump of a program that ended on purpose (SIGQUIT, SIGXCPU).
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
#endif
    return status;
}
