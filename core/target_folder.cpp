#include "core/target_folder_p.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "core/output_file.h"
#include "core/run_failure.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qxgpx {
namespace fs = std::filesystem;

namespace {
constexpr int kNameAttempts = 100;

unsigned nextSerial() {
    static thread_local std::random_device random;
    return static_cast<unsigned>(random() % 1000000);
}
}  // namespace

fs::path temporaryFileName(unsigned serial) {
    return fs::path(".qxgpx-" + std::to_string(serial % 1000000) + ".tmp");
}

#ifdef _WIN32

TargetFolder::~TargetFolder() = default;

bool TargetFolder::open(const fs::path& folder) {
    path_ = folder;
    return true;
}

std::FILE* TargetFolder::createTemporary() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextSerial());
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
    if (MoveFileExW(from.c_str(), to.c_str(), flags) != 0) {
        temporaryName_.clear();
        return PlaceResult::Placed;
    }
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

#else

TargetFolder::~TargetFolder() { release(); }

void TargetFolder::release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

bool TargetFolder::open(const fs::path& folder) {
    path_ = folder;
    descriptor_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A folder the user may write in but not list is still held, only not flushed.
    if (descriptor_ < 0 && errno == EACCES) {
        descriptor_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
#endif
    if (descriptor_ < 0) {
        error_ = lastLibraryError();
        return false;
    }
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
        error_ = lastLibraryError();
        return false;
    }
    device_ = static_cast<unsigned long long>(status.st_dev);
    inode_ = static_cast<unsigned long long>(status.st_ino);
    return true;
}

namespace {
// The name through which an open file is linked into a folder.
std::string descriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

std::FILE* unbufferedFile(int descriptor) {
    std::FILE* file = fdopen(descriptor, "wb");
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}
}  // namespace

std::FILE* TargetFolder::createTemporary() {
#ifdef O_TMPFILE
    // Anonymous only where it can be given a name at the end: through /proc.
    const int anonymous = openat(descriptor_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (anonymous >= 0) {
        struct stat status {};
        if (stat(descriptorPath(anonymous).c_str(), &status) == 0) {
            std::FILE* file = unbufferedFile(anonymous);
            if (file != nullptr) {
                temporaryAnonymous_ = true;
                return file;
            }
        }
        ::close(anonymous);
    }
#endif
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextSerial());
        const int descriptor =
            openat(descriptor_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            error_ = lastLibraryError();
            if (errno == EEXIST) continue;
            return nullptr;
        }
        temporaryName_ = name;
        std::FILE* file = unbufferedFile(descriptor);
        if (file == nullptr) {
            error_ = lastLibraryError();
            ::close(descriptor);
            removeTemporary();
        }
        return file;
    }
    return nullptr;
}

void TargetFolder::keepAttributesOf(std::FILE* file, const fs::path& name) {
    struct stat status {};
    if (fstatat(descriptor_, name.c_str(), &status, 0) != 0) return;
    const int descriptor = fileno(file);
    // Owner and group first, since a change of owner may clear the mode's set-ID bits. A user
    // who may not give the file away may still keep its group.
    if (fchown(descriptor, status.st_uid, status.st_gid) != 0) {
        [[maybe_unused]] const int ignored =
            fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
    }
    fchmod(descriptor, status.st_mode & 07777);
}

bool TargetFolder::nameTemporary(std::FILE* file) {
    if (!temporaryAnonymous_) return true;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextSerial());
        if (linkat(AT_FDCWD, descriptorPath(fileno(file)).c_str(), descriptor_, name.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
            temporaryName_ = name;
            temporaryAnonymous_ = false;
            return true;
        }
        error_ = lastLibraryError();
        if (errno != EEXIST) return false;
    }
    return false;
}

bool TargetFolder::hasMoved() const {
    struct stat status {};
    return stat(path_.c_str(), &status) != 0 ||
           static_cast<unsigned long long>(status.st_dev) != device_ ||
           static_cast<unsigned long long>(status.st_ino) != inode_;
}

PlaceResult TargetFolder::moveTemporaryTo(const fs::path& name, bool mayReplace) {
    // Put in place there, the file would land where the user no longer looks for it.
    if (hasMoved()) return PlaceResult::FolderMoved;
    const char* from = temporaryName_.c_str();
    if (mayReplace) {
        if (renameat(descriptor_, from, descriptor_, name.c_str()) == 0) return placed();
        return refused();
    }
#ifdef RENAME_NOREPLACE
    if (renameat2(descriptor_, from, descriptor_, name.c_str(), RENAME_NOREPLACE) == 0) {
        return placed();
    }
    if (errno != EINVAL && errno != ENOSYS) return refused();
#endif
    // A link fails when the name is taken, wherever the file system has no exclusive rename.
    if (linkat(descriptor_, from, descriptor_, name.c_str(), 0) != 0) return refused();
    unlinkat(descriptor_, from, 0);
    return placed();
}

PlaceResult TargetFolder::placed() {
    temporaryName_.clear();
    return PlaceResult::Placed;
}

PlaceResult TargetFolder::refused() {
    const bool taken = errno == EEXIST;
    error_ = lastLibraryError();
    return taken ? PlaceResult::NameTaken : PlaceResult::Refused;
}

void TargetFolder::removeTemporary() {
    if (temporaryName_.empty()) return;
    unlinkat(descriptor_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
}

// A file system that cannot flush a folder is left to do what it does.
void TargetFolder::flush() {
    if (fsync(descriptor_) == 0) return;
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    ::close(descriptor);
}

#endif

}  // namespace qxgpx
