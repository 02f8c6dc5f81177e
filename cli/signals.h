#pragma once

#include <atomic>

namespace qxgpx::cli {

// Catches every signal that is to end the program (on Windows, the console's Ctrl+C, Ctrl+Break
// and close), so that the current run removes its temporary file first: the first is noted
// in `interruption`, which the runs read on every thread and which must outlive the program's
// runs. From cli/signals_posix.cpp or cli/signals_windows.cpp.
void catchInterruptions(std::atomic<int>& interruption);

// Ends the program as `signal` would have, so that a calling shell sees the interruption;
// returns where a program does not end so (Windows).
void endAsSignalled(int signal);

}  // namespace qxgpx::cli
