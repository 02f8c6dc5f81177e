// The target's folder on POSIX systems, held by descriptor (see core/files/target_folder_p.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

#include "core/files/target_folder_p.h"
#include "core/files/temporary_names_p.h"
#include "core/terms/run_failure.h"

namespace qxgpx {
namespace fs = std::filesystem;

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

// Tells why the rename just made failed, keeping the system's error in `error`.
PlaceResult refused(std::error_code& error) {
    const bool taken = errno == EEXIST;
    error = lastLibraryError();
    return taken ? PlaceResult::NameTaken : PlaceResult::Refused;
}

// Renames `from` to `to` in `folder` only when no file is named `to`.
bool renameToFreeName(int folder, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    struct stat status {};
    if (fstatat(folder, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(folder, from, folder, to) == 0;
}

std::FILE* unbufferedFile(int descriptor) {
    std::FILE* file = fdopen(descriptor, "wb");
    if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}
}  // namespace

std::FILE* TargetFolder::createTemporary() {
#ifdef O_TMPFILE
    // Anonymous only where it can be given a name at the end: through /proc.
    // Once /proc has led to one such file, it leads to the next: it is asked once a program.
    static std::atomic<bool> namedThroughProc{false};
    const int anonymous = openat(descriptor_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (anonymous >= 0) {
        struct stat status {};
        if (namedThroughProc.load(std::memory_order_relaxed) ||
            stat(descriptorPath(anonymous).c_str(), &status) == 0) {
            namedThroughProc.store(true, std::memory_order_relaxed);
            std::FILE* file = unbufferedFile(anonymous);
            if (file != nullptr) {
                temporaryAnonymous_ = true;
                return file;
            }
        }
        ::close(anonymous);
    }
#endif
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextTemporarySerial());
        const int descriptor =
            openat(descriptor_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            error_ = lastLibraryError();
            if (errno == EEXIST) continue;
            return nullptr;
        }
        nameTemporaryAs(name);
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
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const fs::path name = temporaryFileName(nextTemporarySerial());
        if (linkat(AT_FDCWD, descriptorPath(fileno(file)).c_str(), descriptor_, name.c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
            nameTemporaryAs(name);
            temporaryAnonymous_ = false;
            return true;
        }
        error_ = lastLibraryError();
        if (errno != EEXIST) return false;
    }
    return false;
}

bool TargetFolder::isRemoved() const {
    struct stat status {};
    return fstat(descriptor_, &status) != 0 || status.st_nlink == 0;
}

bool TargetFolder::hasMoved() const {
    struct stat status {};
    return stat(path_.c_str(), &status) != 0 ||
           static_cast<unsigned long long>(status.st_dev) != device_ ||
           static_cast<unsigned long long>(status.st_ino) != inode_;
}

PlaceResult TargetFolder::linkTemporaryTo(std::FILE* file, const fs::path& name) {
    if (!temporaryAnonymous_) return PlaceResult::Refused;
    // Put in place there, the file would land where the user no longer looks for it.
    if (hasMoved()) return PlaceResult::FolderMoved;
    if (linkat(AT_FDCWD, descriptorPath(fileno(file)).c_str(), descriptor_, name.c_str(),
               AT_SYMLINK_FOLLOW) != 0) {
        return refused(error_);
    }
    temporaryAnonymous_ = false;
    return placed();
}

PlaceResult TargetFolder::moveTemporaryTo(const fs::path& name, bool mayReplace) {
    // Put in place there, the file would land where the user no longer looks for it.
    if (hasMoved()) return PlaceResult::FolderMoved;
    const char* from = temporaryName_.c_str();
    if (mayReplace) {
        if (renameat(descriptor_, from, descriptor_, name.c_str()) == 0) return placed();
        return refused(error_);
    }
#ifdef RENAME_NOREPLACE
    if (renameat2(descriptor_, from, descriptor_, name.c_str(), RENAME_NOREPLACE) == 0) {
        return placed();
    }
    if (errno != EINVAL && errno != ENOSYS) return refused(error_);
#endif
    // A link fails when the name is taken, wherever the file system has no exclusive rename.
    if (linkat(descriptor_, from, descriptor_, name.c_str(), 0) != 0) return refused(error_);
    unlinkat(descriptor_, from, 0);
    return placed();
}

void TargetFolder::removeName(const fs::path& name) { unlinkat(descriptor_, name.c_str(), 0); }

void TargetFolder::removeTemporary() {
    if (temporaryName_.empty()) return;
    unlinkat(descriptor_, temporaryName_.c_str(), 0);
    forgetTemporaryName();
}

bool TargetFolder::setAside(const fs::path& name, bool mayReplace) {
    asideNeeded_ = true;
    asideName_.clear();
    asideMoved_ = false;
    // A target that must not be replaced leaves nothing to keep: the move fails if one came.
    if (!mayReplace) return true;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const fs::path aside = temporaryFileName(nextTemporarySerial());
        // A second link leaves the name to the earlier file until the new one takes it.
        bool kept = linkat(descriptor_, name.c_str(), descriptor_, aside.c_str(), 0) == 0;
        // A file system without links: the earlier file moves aside, its name free meanwhile.
        if (!kept && (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)) {
            kept = renameToFreeName(descriptor_, name.c_str(), aside.c_str());
            asideMoved_ = kept;
        }
        if (kept) {
            asideName_ = aside;
            asideNote_ = noteTemporaryName(descriptor_, aside.c_str(), name.c_str());
            return true;
        }
        if (errno == ENOENT) return true;  // no earlier file
        error_ = lastLibraryError();
        if (errno != EEXIST) return false;
    }
    return false;
}

void TargetFolder::restoreAside(const fs::path& name, bool placed) {
    if (!asideNeeded_) return;
    asideNeeded_ = false;
    if (!asideName_.empty() && (placed || asideMoved_)) {
        renameat(descriptor_, asideName_.c_str(), descriptor_, name.c_str());
    } else if (!asideName_.empty()) {
        unlinkat(descriptor_, asideName_.c_str(), 0);
    } else if (placed) {
        unlinkat(descriptor_, name.c_str(), 0);
    }
    qxgpx::forgetTemporaryName(asideNote_);
    asideNote_ = -1;
    asideName_.clear();
}

void TargetFolder::dropAside() {
    if (!asideNeeded_) return;
    asideNeeded_ = false;
    qxgpx::forgetTemporaryName(asideNote_);
    asideNote_ = -1;
    if (!asideName_.empty()) unlinkat(descriptor_, asideName_.c_str(), 0);
    asideName_.clear();
}

// A file system that cannot flush a folder is left to do what it does.
void TargetFolder::flush() {
    if (fsync(descriptor_) == 0) return;
    const int descriptor = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    ::close(descriptor);
}

}  // namespace qxgpx
