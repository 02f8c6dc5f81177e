#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/program_runner.h"

namespace qxgpx::testing {

// A log whose GPX is some megabytes: far beyond the write buffer and a small size limit.
std::string longLog(int rows);

// What a target holds before a run that must leave it as it was.
inline const std::string kOldTarget = "the user's earlier file\n";

// The qxgpx-convert under test: the build's, or the copy QXGPX_CONVERT_PROGRAM names.
std::string convertProgram();

// The call gate preloaded into it (tests/faults/call_gate_shim.cpp): the build's, or the copy
// QXGPX_CALL_GATE_SHIM names.
std::string callGateShim();

// Returns the start with qxgpx-convert as its program.
ProgramStart convertStart(ProgramStart start);

// Returns the start of qxgpx-convert replacing out.gpx in `folder` (-f) from standard input,
// given a long log to begin with; the input stays open until the test closes it.
ProgramStart replacingFromInput(const std::filesystem::path& folder);

// Runs qxgpx-convert to its end.
ProgramResult runConvert(const ProgramStart& start);

// Returns why file permissions cannot be tested here, or an empty text: qxgpx-convert,
// started unprivileged in `scratchFolder`, must run and be refused a file in a folder of
// mode 0555 there.
std::string whyPermissionsDoNotHold(const std::filesystem::path& scratchFolder);

// Every file, folder and link under a folder with its kind, mode and a hash of its bytes,
// so that a test can tell that a failed run left everything as it was. What the test made
// unreadable or unenterable for the run is opened to the test's user for the look and given
// its mode back right after.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

}  // namespace qxgpx::testing
