// On Windows the console's own events end the program's writes, and its reads are cancelled
// (cli/signals_windows.cpp): nothing to wake here (see core/files/wakeable_io.h).
#include "core/files/wakeable_io.h"

namespace qxgpx {

void prepareWriteWaking() {}
void wakeBlockedWrites() {}
int wakeableCopy(int) { return -1; }
bool writeWakeably(int, const char*, std::size_t) { return false; }
bool waitUntilReadable(int) { return true; }

}  // namespace qxgpx
