#include "tests/faults/program.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace fs = std::filesystem;

std::string longLog(int rows) {
    std::string log;
    for (int i = 0; i < rows; ++i) {
        log += "2008-01-28 07:" + std::to_string(10 + i % 50) + ":00,121.5,,25.0,,12.0,35.0\r\n";
    }
    return log;
}

ProgramStart convertStart(ProgramStart start) {
    start.program = QXGPX_CONVERT_PROGRAM;
    return start;
}

ProgramStart replacingFromInput(const fs::path& folder) {
    return convertStart(
        {.arguments = {"-f", "-", "-o", "out.gpx"}, .folder = folder, .input = longLog(40000)});
}

ProgramResult runConvert(const ProgramStart& start) { return runProgram(convertStart(start)); }

std::string whyPermissionsDoNotHold(const fs::path& scratchFolder) {
    const fs::path locked = scratchFolder / "permission-probe";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms(0555));
    const fs::path log = scratchFolder / "permission-probe.csv";
    writeFile(log, "2008-01-28 07:00:00,121.5,,25.0,,12.0,35.0\n");
    // The program under test itself, started as the cases start it: it must reach the
    // folder and its log, and be refused a file in the locked folder.
    const ProgramResult probe =
        runConvert({.arguments = {"-q", "permission-probe.csv", "-o", "permission-probe/p.gpx"},
                    .folder = scratchFolder,
                    .unprivileged = true});
    const bool written = fs::exists(locked / "p.gpx");
    fs::permissions(locked, fs::perms(0755));
    fs::remove_all(locked);
    fs::remove(log);
    if (probe.exitStatus == 126)
        return "running as root and unable to switch to an unprivileged user";
    if (probe.exitStatus == 127 || probe.exitStatus == 125) {
        return "an unprivileged user cannot reach " + std::string(QXGPX_CONVERT_PROGRAM) + " or " +
               scratchFolder.string() + " (a checkout inside a folder of mode 0700?)";
    }
    if (written) return "file permissions are not enforced for this user";
    if (probe.exitStatus != 1 || probe.err.find("無法建立目的檔") == std::string::npos) {
        return "the probe run ended with status " + std::to_string(probe.exitStatus) + ": " +
               probe.err;
    }
    return {};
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
