#pragma once

namespace qxgpx {

// Removes the named temporary files of every run still going, and puts back the earlier
// file of one that a run had set aside while it put its files in place, with only calls
// that are safe in a signal handler: for a handler of the program's own faults, which must
// end it at once. Nothing where the system offers no such calls (Windows).
void removeTemporaryFilesAtOnce() noexcept;

}  // namespace qxgpx
