#include "tests/faults/program.h"

#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace fs = std::filesystem;

ProgramStart convertStart(ProgramStart start) {
    start.program = QXGPX_CONVERT_PROGRAM;
    return start;
}

ProgramResult runConvert(const ProgramStart& start) { return runProgram(convertStart(start)); }

bool permissionsHold(const fs::path& scratchFolder) {
    const fs::path locked = scratchFolder / "permission-probe";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms(0555));
    // The program must still reach the test's folder to be of any use.
    const ProgramResult probe = runProgram(
        {.program = "/bin/sh",
         .arguments = {"-c",
                       "test -r . && test -x . && ! touch permission-probe/probe 2>/dev/null"},
         .folder = scratchFolder,
         .unprivileged = true});
    fs::permissions(locked, fs::perms(0755));
    fs::remove_all(locked);
    return probe.exitStatus == 0;
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string description = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status)) {
            description += "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            description += "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            // Its size and a hash of its bytes: a whole file would make failures unreadable.
            const std::string bytes = in ? readFile(entry.path()) : std::string();
            description += in ? "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                                    std::to_string(std::hash<std::string>{}(bytes))
                              : "unreadable file";
        }
        entries[fs::relative(entry.path(), folder).string()] = description;
    }
    return entries;
}

}  // namespace qxgpx::testing
