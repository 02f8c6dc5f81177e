#pragma once

namespace qxgpx {

// The names of the temporary files of the runs still going, kept where a handler of a fatal
// signal can reach them: the program's faults (SIGSEGV, SIGABRT ...) end it at once, and
// removeTemporaryFilesAtOnce() (core/files/temporary_files.h) is all that can still clean up.
// POSIX systems only: elsewhere these do nothing (core/files/temporary_names_posix.cpp,
// core/files/temporary_names_windows.cpp).

// Notes `name` in the folder held by descriptor `folder`: removed by the handler or, with
// `restoreTo` not null, renamed back over it (a file kept aside). Returns the note's number
// for forgetTemporaryName(), or -1 when it cannot be kept (every place taken, a name too
// long).
int noteTemporaryName(int folder, const char* name, const char* restoreTo = nullptr);

// Forgets a note, once its name is gone or in place; -1 is no note.
void forgetTemporaryName(int note);

}  // namespace qxgpx
