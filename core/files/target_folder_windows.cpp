// The target's folder on Windows, held by path (see core/files/target_folder_p.h).
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "core/files/output_file.h"
#include "core/files/target_folder_p.h"
#include "core/terms/run_failure.h"
#include "core/terms/windows_error_p.h"

namespace qxgpx {
namespace fs = std::filesystem;

TargetFolder::~TargetFolder() = default;

// Only notes the path and looks at nothing on disk, so a missing folder shows first when
// createTemporary() fails.
bool TargetFolder::open(const fs::path& folder) {
    path_ = folder;
    return true;
}

// Takes a fresh serial while the name is already taken; another failure ends the search at once.
// When every attempt finds its name taken, the result is null and error_ holds the last such
// failure.
std::FILE* TargetFolder::createTemporary() {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextTemporarySerial());
        std::FILE* file = createNewFile(path_ / name);
        if (file == nullptr) {
            error_ = lastLibraryError();
            if (errno == EEXIST) continue;
            return nullptr;
        }
        nameTemporaryAs(name);
        // Without a buffer each write goes straight to the system, so a full disk shows at the
        // write that meets it, not at the close.
        std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }
    return nullptr;
}

void TargetFolder::keepAttributesOf(std::FILE*, const fs::path& name) {
    std::error_code error;
    const fs::perms mode = fs::status(path_ / name, error).permissions();
    if (!error) fs::permissions(path_ / temporaryName_, mode, error);
}

bool TargetFolder::nameTemporary(std::FILE*) { return true; }

// A temporary file has its name from the start here: it is moved into place.
PlaceResult TargetFolder::linkTemporaryTo(std::FILE*, const fs::path&) {
    return PlaceResult::Refused;
}

PlaceResult TargetFolder::moveTemporaryTo(const fs::path& name, bool mayReplace) {
    const fs::path from = path_ / temporaryName_;
    const fs::path to = path_ / name;
    // Without the replace flag the move itself fails on an existing name, so no separate check can
    // be overtaken by another program creating it.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags) != 0) return placed();
    error_ = lastWindowsError();
    const int error = error_.value();
    if (!mayReplace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        return PlaceResult::NameTaken;
    }
    if (hasMoved()) return PlaceResult::FolderMoved;
    return PlaceResult::Refused;
}

// Held by path, it is looked at as the file is moved into place.
bool TargetFolder::isRemoved() const { return false; }

bool TargetFolder::hasMoved() const {
    // The temporary file gone with it.
    std::error_code ignored;
    return !temporaryName_.empty() && !fs::exists(path_ / temporaryName_, ignored);
}

void TargetFolder::removeName(const fs::path& name) {
    std::error_code ignored;
    fs::remove(path_ / name, ignored);
}

void TargetFolder::removeTemporary() {
    // An empty name would make the path that of the folder itself, which remove() would delete if
    // it held nothing.
    if (temporaryName_.empty()) return;
    std::error_code ignored;
    fs::remove(path_ / temporaryName_, ignored);
    forgetTemporaryName();
}

// Keeps the earlier file under a temporary name until restoreAside() or dropAside() settles it.
// True with asideName_ empty means that nothing was kept, so restoreAside() deletes the placed
// file instead of bringing one back.
bool TargetFolder::setAside(const fs::path& name, bool mayReplace) {
    asideNeeded_ = true;
    asideName_.clear();
    asideMoved_ = false;
    if (!mayReplace) return true;
    const fs::path from = path_ / name;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const fs::path aside = temporaryFileName(nextTemporarySerial());
        const fs::path to = path_ / aside;
        // A second link leaves the name to the earlier file until the new one takes it; on a
        // volume without links (FAT) the earlier file moves aside, its name free meanwhile.
        bool kept = CreateHardLinkW(to.c_str(), from.c_str(), nullptr) != 0;
        DWORD error = kept ? 0 : GetLastError();
        // A taken name calls for another one and a missing file has nothing to move, so only other
        // errors lead on to the move.
        if (!kept && error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS &&
            error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            kept = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
            asideMoved_ = kept;
            if (!kept) error = GetLastError();
        }
        if (kept) {
            asideName_ = aside;
            return true;
        }
        if (error == ERROR_FILE_NOT_FOUND) return true;  // no earlier file
        error_ = std::error_code(static_cast<int>(error), std::system_category());
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

void TargetFolder::restoreAside(const fs::path& name, bool placed) {
    if (!asideNeeded_) return;
    asideNeeded_ = false;
    const fs::path target = path_ / name;
    // The earlier file moves back over the new one, or to the name its own move left free. With a
    // second link and nothing placed, the name is still the earlier file's, so only the link is
    // deleted.
    if (!asideName_.empty() && (placed || asideMoved_)) {
        MoveFileExW((path_ / asideName_).c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else if (!asideName_.empty()) {
        DeleteFileW((path_ / asideName_).c_str());
    } else if (placed) {
        DeleteFileW(target.c_str());
    }
    asideName_.clear();
}

// For a new file that is to stay: clearing asideNeeded_ also makes a later restoreAside() do
// nothing.
void TargetFolder::dropAside() {
    if (!asideNeeded_) return;
    asideNeeded_ = false;
    if (!asideName_.empty()) DeleteFileW((path_ / asideName_).c_str());
    asideName_.clear();
}

void TargetFolder::flush() {}  // NTFS keeps the rename in its journal

void TargetFolder::release() {}

}  // namespace qxgpx
