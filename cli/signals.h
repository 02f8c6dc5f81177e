#pragma once

#include <atomic>

namespace qxgpx::cli {

// Catches every signal that is to end the program (on Windows, the console's Ctrl+C, Ctrl+Break
// and close), so that the current run removes its temporary file first: the first is noted
// in `interruption`, which the runs read on every thread and which must outlive the program's
// runs. From cli/signals_posix.cpp or cli/signals_windows.cpp.
void catchInterruptions(std::atomic<int>& interruption);

// Catches the program's own faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP,
// SIGSYS), which end it at once: the named temporary files of the runs are removed and a file
// set aside is put back (core/files/temporary_files.h), then the fault takes its default course, a
// core dump included. Nothing on Windows.
void catchFaults();

// Ends the program as `signal` would have, so that a calling shell sees the interruption;
// returns where a program does not end so (Windows).
void endAsSignalled(int signal);

}  // namespace qxgpx::cli
