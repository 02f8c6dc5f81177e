#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qxgpx::testing {

// One start of a program, with its standard streams taken from and kept in memory.
struct ProgramStart {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path folder;  // working folder
    std::string input;             // standard input
    bool errorOnTerminal = false;  // standard error a pseudo-terminal instead of a file
};

struct ProgramResult {
    int exitStatus = -1;  // 128 + the signal number when a signal ended the program
    std::string out;
    std::string err;
};

// Runs the program to its end.
ProgramResult runProgram(const ProgramStart& start);

}  // namespace qxgpx::testing
