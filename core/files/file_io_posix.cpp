// The file calls of POSIX systems (see core/files/file_io_p.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "core/files/file_io_p.h"
#include "core/files/output_file.h"
#include "core/terms/run_failure.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace qxgpx {
namespace fs = std::filesystem;

int descriptorOf(std::FILE* file) { return fileno(file); }

int closeDescriptor(int descriptor) { return ::close(descriptor); }

int createNewDescriptor(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int openForWritingInPlace(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

int duplicateDescriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 3); }

std::FILE* writingFileOf(int descriptor) { return fdopen(descriptor, "wb"); }

std::FILE* openForReading(const fs::path& path) { return std::fopen(path.c_str(), "rb"); }

std::error_code flushToDisk(std::FILE* file) {
    if (fsync(fileno(file)) == 0) return {};
    return lastLibraryError();
}

bool isDeviceName(const fs::path&) { return false; }

std::optional<FileIdentity> identityOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

// One look tells both what the file is and which it is.
std::optional<FileIdentity> regularFileIdentityOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<int> ownDescriptorNamedBy(const fs::path& path) {
    const std::string text = path.string();
    if (text == "/dev/stdout") return 1;
    if (text == "/dev/stderr") return 2;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (text.size() <= folder.size() || text.size() > folder.size() + 9 ||
            text.compare(0, folder.size(), folder) != 0) {
            continue;
        }
        int descriptor = 0;
        for (std::size_t i = folder.size(); i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            descriptor = descriptor * 10 + (text[i] - '0');
        }
        return descriptor;
    }
    return std::nullopt;
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// ext4 writes a large file faster into blocks reserved ahead; tmpfs, filling pages, slower.
bool growsFasterReserved(std::FILE* file) {
    struct statfs system;
    return fstatfs(fileno(file), &system) == 0 && system.f_type == EXT4_SUPER_MAGIC;
}

bool reserveSpace(std::FILE* file, std::uint64_t offset, std::uint64_t length) {
    // The size stays that of the bytes written, so the file's text is right whatever happens.
    return fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length)) == 0;
}

void releaseSpaceAfter(std::FILE* file, std::uint64_t size) {
    // Cutting a file to its own size frees the blocks reserved past it. Should that fail,
    // the file still holds exactly its bytes, only in more blocks.
    [[maybe_unused]] const int ignored = ftruncate(fileno(file), static_cast<off_t>(size));
}
#else
bool growsFasterReserved(std::FILE*) { return false; }
bool reserveSpace(std::FILE*, std::uint64_t, std::uint64_t) { return false; }
void releaseSpaceAfter(std::FILE*, std::uint64_t) {}
#endif

std::optional<SourceRead> readStream(std::FILE* file, std::span<char> room) {
    SourceRead result;
    const ssize_t got = ::read(fileno(file), room.data(), room.size());
    if (got > 0) {
        result.bytes = static_cast<std::size_t>(got);
    } else if (got == 0) {
        result.ended = room.size() > 0;
    } else {
        result.interrupted = errno == EINTR;
        result.reason = lastLibraryError();
    }
    return result;
}

}  // namespace qxgpx
