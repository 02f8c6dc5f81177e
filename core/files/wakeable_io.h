#pragma once

#include <cstddef>

namespace qxgpx {

// A write to a pipe, FIFO or terminal whose reader has stalled waits for room, and a read of
// one whose writer has stalled waits for bytes; a signal that ends the program must end
// those waits at once, on whichever thread they are.

// Makes the wake-up ready; called once, before any signal handler may call wakeBlockedWrites().
void prepareWriteWaking();

// Ends every wait for room or for bytes, now and from now on: the write fails, the read
// waits no more. Safe in a signal handler; keeps errno.
void wakeBlockedWrites();

// Waits until `descriptor` has bytes to read or its end; false when wakeBlockedWrites() ended
// the wait, true at once where nothing wakes (Windows).
bool waitUntilReadable(int descriptor);

// Returns a descriptor of its own, for writes that wake, on the pipe, FIFO or device that
// `descriptor` writes to, or -1 when it is none of these or it cannot be had: a new opening,
// so that the program's descriptor and what it shares with others stay as they were.
int wakeableCopy(int descriptor);

// Writes all of `bytes` to a descriptor from wakeableCopy(); false when a write failed or
// wakeBlockedWrites() ended the wait for room.
bool writeWakeably(int descriptor, const char* bytes, std::size_t size);

}  // namespace qxgpx
