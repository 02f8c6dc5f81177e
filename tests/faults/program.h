#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/program_runner.h"

namespace qxgpx::testing {

// Returns the start with qxgpx-convert as its program.
ProgramStart convertStart(ProgramStart start);

// Runs qxgpx-convert to its end.
ProgramResult runConvert(const ProgramStart& start);

// Tells whether a program started unprivileged reaches `scratchFolder` and is refused
// writing in a folder of mode 0555 there; false when neither the user nor a switch to an
// unprivileged one gives that.
bool permissionsHold(const std::filesystem::path& scratchFolder);

// Every file, folder and link under a folder with its kind, mode and a hash of its bytes,
// so that a test can tell that a failed run left everything as it was.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

}  // namespace qxgpx::testing
