#pragma once

#include <cstdio>
#include <string>
#include <string_view>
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

// On Windows, when the program's console is its own and nothing else shares it (started from
// Explorer: the window closes as the program ends), asks for a key before the end, so that
// what the program said there can be read. Never when its input is no console, which would
// give no key, nor when neither output is that console. Elsewhere nothing.
void holdOwnConsoleOpen();

// The above come from cli/console_posix.cpp or cli/console_windows.cpp.

// The prompt of holdOwnConsoleOpen().
inline constexpr std::string_view kPressAnyKey = "按任意鍵關閉視窗";

// Tells whether the program asks for a key at its end, given how many processes its console
// has (0 when it has none), whether its input is that console and whether its standard output
// or error is.
bool asksForKeyAtEnd(unsigned long processesOnConsole, bool inputIsConsole, bool writesToConsole);

// Removes every CSI escape sequence (ESC [ ... final byte) from the text; a sequence cut at
// the end is kept in `pending` for the next call.
std::string withoutEscapes(const std::string& text, std::string& pending);

}  // namespace qxgpx::cli
