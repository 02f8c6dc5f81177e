// The ending signals on POSIX systems (see cli/signals.h).
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "cli/signals.h"
#include "core/files/temporary_files.h"
#include "core/files/wakeable_io.h"

namespace qxgpx::cli {
namespace {

std::atomic<int>* interruption = nullptr;
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void onInterruption(int signal) {
    const int saved = errno;
    int none = 0;
    interruption->compare_exchange_strong(none, signal);
    // A read of standard input that starts after the run last looked at the flag would block
    // until more input came; with standard input closed it fails at once.
    close(STDIN_FILENO);
    // So would a write to a pipe whose reader has stalled, on whichever thread it waits.
    wakeBlockedWrites();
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

// Reset to the default on entry (SA_RESETHAND) and not held back while it runs (SA_NODEFER):
// raised again, the fault takes its default course at once. A fault repeated by a return
// from the handler (an access to memory that is not there) does the same.
extern "C" void onFault(int signal) {
    removeTemporaryFilesAtOnce();
    raise(signal);
}

// Room for the handler when the fault is the stack's overflow.
alignas(16) char faultStack[1 << 16];

}  // namespace

void catchFaults() {
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = onFault;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        sigaction(signal, &action, nullptr);
    }
}

// No SA_RESTART: a read of standard input that blocks returns at once, and so does every later
// one. A failed write to a closed pipe or past the size limit is reported as a write error.
void catchInterruptions(std::atomic<int>& flag) {
    interruption = &flag;
    prepareWriteWaking();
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

void endAsSignalled(int signal) {
    // With no core dump of a program that ended on purpose (SIGQUIT, SIGXCPU).
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace qxgpx::cli
