#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qxgpx::cli {

// Sets up standard input, output and error for UTF-8 text and binary data on every system.
// On Windows: both streams binary, and std::cout and std::cerr written to a console as
// UTF-16, with the escape sequences left out where the console does not take them;
// redirected, they stay plain UTF-8. Elsewhere nothing needs doing.
void prepareStandardStreams();

// Tells whether standard error is a terminal (on Windows, a console).
bool standardErrorIsTerminal();

// Tells whether the terminal of standard error takes escape sequences: not a dumb one (TERM
// dumb, empty or not set), nor a console of Windows without virtual-terminal sequences.
bool terminalTakesEscapes();

// Returns the C file that std::cout writes through, or null where it writes no C file (a
// console of Windows, written as UTF-16).
std::FILE* standardOutputFile();

// Returns the width of the terminal that standard error writes to, or 0 when unknown.
int terminalColumns();

// The arguments after the program name in UTF-8: on Windows from the UTF-16 command line,
// never from the ANSI code page.
std::vector<std::string> programArguments(int argc, char** argv);

// The above come from cli/console_posix.cpp or cli/console_windows.cpp.

// Removes every CSI escape sequence (ESC [ ... final byte) from the text; a sequence cut at
// the end is kept in `pending` for the next call.
std::string withoutEscapes(const std::string& text, std::string& pending);

}  // namespace qxgpx::cli
