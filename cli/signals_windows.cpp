// The console's events on Windows (see cli/signals.h).
#include <windows.h>

#include <csignal>

#include "cli/signals.h"

namespace qxgpx::cli {
namespace {

std::atomic<int>* interruption = nullptr;
HANDLE mainThread = nullptr;

// Runs on a thread of its own: the run sees the flag at its next row and cleans up.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    int none = 0;
    interruption->compare_exchange_strong(none, SIGINT);
    // A read of standard input that blocks fails at once; the run then sees the flag.
    if (mainThread != nullptr) CancelSynchronousIo(mainThread);
    // The system ends the program as soon as this returns from a close event.
    if (event == CTRL_CLOSE_EVENT) Sleep(2000);
    return TRUE;
}

}  // namespace

void catchInterruptions(std::atomic<int>& flag) {
    interruption = &flag;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// A fault ends the program as the system ends it; the console's events are its only signals.
void catchFaults() {}

// The exit status alone tells the interruption.
void endAsSignalled(int) {}

}  // namespace qxgpx::cli
