#include "tests/faults/program.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "tests/support/built_path.h"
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

std::string convertProgram() { return builtPath("QXGPX_CONVERT_PROGRAM", QXGPX_CONVERT_PROGRAM); }

std::string callGateShim() { return builtPath("QXGPX_CALL_GATE_SHIM", QXGPX_CALL_GATE_SHIM); }

ProgramStart convertStart(ProgramStart start) {
    start.program = convertProgram();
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
    // As root the cases run the program as nobody; a root that cannot give it what it needs
    // skips them, and says so, for scripts/test_as_user.sh runs them as nobody instead.
    if (probe.exitStatus == 126) return "as root, unable to switch to the unprivileged user nobody";
    if (probe.exitStatus == 127 || probe.exitStatus == 125) {
        const std::string unreachable = convertProgram() + " or " + scratchFolder.string();
        if (geteuid() != 0) return "this user cannot reach " + unreachable;
        return "as root, the unprivileged user nobody cannot reach " + unreachable +
               " (a checkout inside a folder of mode 0700?)";
    }
    if (written) return "file permissions are not enforced for the user the program runs as";
    if (probe.exitStatus != 1 || probe.err.find("無法建立目的檔") == std::string::npos) {
        return "the probe run ended with status " + std::to_string(probe.exitStatus) + ": " +
               probe.err;
    }
    return {};
}

namespace {

// Gives the test's own user the access a look needs to a file or folder that the test made
// unreadable or unenterable for the run, and puts its mode back when the look is done, even
// when the look throws. Nothing changes where the user may already look (root may always).
class AccessForALook {
  public:
    AccessForALook(const fs::path& path, int accessNeeded, fs::perms ownerBitsNeeded)
        : path_(path) {
        if (access(path.c_str(), accessNeeded) == 0) return;
        std::error_code error;
        mode_ = fs::symlink_status(path, error).permissions();
        if (error) return;
        fs::permissions(path, ownerBitsNeeded, fs::perm_options::add, error);
        changed_ = !error;
    }
    ~AccessForALook() {
        std::error_code ignored;
        if (changed_) fs::permissions(path_, mode_, fs::perm_options::replace, ignored);
    }
    AccessForALook(const AccessForALook&) = delete;
    AccessForALook& operator=(const AccessForALook&) = delete;

  private:
    fs::path path_;
    fs::perms mode_ = fs::perms::unknown;
    bool changed_ = false;
};

std::string describeFile(const fs::path& file) {
    const AccessForALook readable(file, R_OK, fs::perms::owner_read);
    std::ifstream in(file, std::ios::binary);
    if (!in) return "unreadable file";
    // Its size and a hash of its bytes: a whole file would make failures unreadable.
    const std::string bytes = readFile(file);
    return "file of " + std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>{}(bytes));
}

void describeFolder(const fs::path& top, const fs::path& folder,
                    std::map<std::string, std::string>& entries) {
    const AccessForALook enterable(folder, R_OK | X_OK,
                                   fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto& entry : fs::directory_iterator(folder)) {
        // The mode as the run left it, taken before a look into the entry opens it up.
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string description = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status)) {
            description += "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            description += "folder";
            describeFolder(top, entry.path(), entries);
        } else if (fs::is_regular_file(status)) {
            description += describeFile(entry.path());
        } else {
            description += "special file";  // a FIFO or device, never opened: it could block
        }
        // Named by its own path, links unresolved, so that a link and its target stay apart.
        entries[entry.path().lexically_relative(top).string()] = description;
    }
}

}  // namespace

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    describeFolder(folder, folder, entries);
    return entries;
}

}  // namespace qxgpx::testing
