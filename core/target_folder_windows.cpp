// The target's folder on Windows, held by path (see core/target_folder_p.h).
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "core/output_file.h"
#include "core/run_failure.h"
#include "core/target_folder_p.h"
#include "core/windows_error_p.h"

namespace qxgpx {
namespace fs = std::filesystem;

TargetFolder::~TargetFolder() = default;

bool TargetFolder::open(const fs::path& folder) {
    path_ = folder;
    return true;
}

std::FILE* TargetFolder::createTemporary() {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextTemporarySerial());
        std::FILE* file = createNewFile(path_ / name);
        if (file == nullptr) {
            error_ = lastLibraryError();
            if (errno == EEXIST) continue;
            return nullptr;
        }
        temporaryName_ = name;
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

PlaceResult TargetFolder::moveTemporaryTo(const fs::path& name, bool mayReplace) {
    const fs::path from = path_ / temporaryName_;
    const fs::path to = path_ / name;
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

bool TargetFolder::hasMoved() const {
    // The temporary file gone with it.
    std::error_code ignored;
    return !temporaryName_.empty() && !fs::exists(path_ / temporaryName_, ignored);
}

void TargetFolder::removeTemporary() {
    if (temporaryName_.empty()) return;
    std::error_code ignored;
    fs::remove(path_ / temporaryName_, ignored);
    temporaryName_.clear();
}

void TargetFolder::flush() {}  // NTFS keeps the rename in its journal

void TargetFolder::release() {}

}  // namespace qxgpx
