#include "cli/console_output.h"

namespace qxgpx::cli {

bool asksForKeyAtEnd(unsigned long processesOnConsole, bool inputIsConsole, bool writesToConsole) {
    // Another process on the console (the shell that started the program) keeps it open.
    return processesOnConsole == 1 && inputIsConsole && writesToConsole;
}

std::string withoutEscapes(const std::string& text, std::string& pending) {
    std::string input = pending + text;
    pending.clear();
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\x1b') {
            out += input[i];
            continue;
        }
        std::size_t end = i + 1;
        if (end < input.size() && input[end] == '[') {
            ++end;
            while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7e)) ++end;
        }
        if (end >= input.size()) {
            pending = input.substr(i);
            break;
        }
        i = end;
    }
    return out;
}

}  // namespace qxgpx::cli
