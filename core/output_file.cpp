#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <random>
#include <string>
#include <system_error>

#include "core/byte_blocks_p.h"
#include "core/run_failure.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace qxgpx {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kBufferSize = 1 << 18;

// Reservations start at the first size and double up to the largest, which is the most a
// file holds past its bytes while it is written.
constexpr std::uint64_t kFirstReservation = 1 << 20;
constexpr std::uint64_t kLargestReservation = 1 << 26;

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Measured: ext4 writes a large file a quarter faster into blocks reserved ahead than with
// its delayed allocation, block by block; tmpfs, which reserves by filling pages, is slower.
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
}  // namespace

FileStreamBuffer::FileStreamBuffer(std::FILE* file)
    : file_(file), buffer_(unfilledBytes(kBufferSize)) {
    setp(buffer_.get(), buffer_.get() + kBufferSize);
}

FileStreamBuffer::~FileStreamBuffer() = default;

bool FileStreamBuffer::writeOut(const char* bytes, std::size_t size) {
    if (reserveStep_ != 0 && written_ + size > reserved_) {
        const std::uint64_t length =
            std::max<std::uint64_t>(reserveStep_, written_ + size - reserved_);
        const bool reservedAll = reserveSpace(file_, reserved_, length);
        // One that failed may have reserved a part, which is given back at the end as well.
        reserved_ += length;
        // When it failed (no room for it, or a file system without it), the writes go on as
        // usual.
        reserveStep_ = reservedAll ? std::min(2 * reserveStep_, kLargestReservation) : 0;
    }
    if (std::fwrite(bytes, 1, size, file_) != size) {
        if (!error_) error_ = lastLibraryError();
        return false;
    }
    written_ += size;
    return true;
}

void FileStreamBuffer::reserveAhead() { reserveStep_ = kFirstReservation; }

void FileStreamBuffer::releaseReserved() {
    // After a failed write the file may hold more than was counted: it is not cut.
    if (!failed_ && reserved_ > written_) releaseSpaceAfter(file_, written_);
    reserved_ = written_;
    reserveStep_ = 0;
}

bool FileStreamBuffer::flushBuffer() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0 && !failed_ && !writeOut(pbase(), size)) failed_ = true;
    setp(buffer_.get(), buffer_.get() + kBufferSize);
    return !failed_;
}

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type ch) {
    if (!flushBuffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize FileStreamBuffer::xsputn(const char* s, std::streamsize n) {
    const auto room = epptr() - pptr();
    if (n <= room) {
        traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    if (!flushBuffer()) return 0;
    if (static_cast<std::size_t>(n) >= kBufferSize) {
        if (!writeOut(s, static_cast<std::size_t>(n))) {
            failed_ = true;
            return 0;
        }
        return n;
    }
    traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
}

int FileStreamBuffer::sync() {
    if (!flushBuffer()) return -1;
    if (std::fflush(file_) != 0) {
        if (!error_) error_ = lastLibraryError();
        failed_ = true;
        return -1;
    }
    return 0;
}

bool FileStreamBuffer::close(bool ownsFile) {
    bool ok = sync() == 0;
    releaseReserved();
    if (ownsFile && file_ != nullptr) {
        if (std::fclose(file_) != 0) {
            if (!error_) error_ = lastLibraryError();
            ok = false;
        }
        file_ = nullptr;
    }
    return ok && !failed_;
}

namespace {

#ifdef _WIN32
// Creates a new file only when no file of that name exists; -1 otherwise.
int createNew(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

std::FILE* fileOf(int descriptor) { return _fdopen(descriptor, "wb"); }

bool flushToDisk(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

void flushFolder(const fs::path&) {}  // NTFS keeps the rename in its journal

CommitResult moveInPlace(const fs::path& from, const fs::path& to, bool mayReplace,
                         std::error_code& failure) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(from.c_str(), to.c_str(), flags) != 0) return CommitResult::Committed;
    failure = lastWindowsError();
    const int error = failure.value();
    if (!mayReplace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
        return CommitResult::TargetExists;
    }
    return CommitResult::ReplaceFailed;
}
#else
int createNew(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

std::FILE* fileOf(int descriptor) { return fdopen(descriptor, "wb"); }

bool flushToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

// Makes the rename itself durable. A file system that cannot flush a folder is left to do
// what it does.
void flushFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    ::close(descriptor);
}

CommitResult moveInPlace(const fs::path& from, const fs::path& to, bool mayReplace,
                         std::error_code& failure) {
    if (mayReplace) {
        if (::rename(from.c_str(), to.c_str()) == 0) return CommitResult::Committed;
        failure = lastLibraryError();
        return CommitResult::ReplaceFailed;
    }
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return CommitResult::Committed;
    }
    failure = lastLibraryError();
    if (errno == EEXIST) return CommitResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS) return CommitResult::ReplaceFailed;
#endif
    // A link fails when the name is taken, wherever the file system has no exclusive rename.
    if (::link(from.c_str(), to.c_str()) != 0) {
        failure = lastLibraryError();
        return errno == EEXIST ? CommitResult::TargetExists : CommitResult::ReplaceFailed;
    }
    ::unlink(from.c_str());
    return CommitResult::Committed;
}
#endif

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Tells whether the name is one of the devices that Windows has in every folder (NUL, CON,
// COM1 ... ), with or without an extension; never on other systems.
bool isDeviceName([[maybe_unused]] const fs::path& path) {
#ifdef _WIN32
    std::wstring stem = path.stem().wstring();
    for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"NUL" || stem == L"CON" || stem == L"PRN" || stem == L"AUX") return true;
    return stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
#else
    return false;
#endif
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

}  // namespace

std::FILE* createNewFile(const fs::path& path) {
    const int descriptor = createNew(path);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fileOf(descriptor);
    if (file == nullptr) {
#ifdef _WIN32
        _close(descriptor);
#else
        ::close(descriptor);
#endif
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    return file;
}

std::FILE* openForReading(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    // As many as the system follows itself before it gives up on a loop.
    for (int step = 0; step < 40; ++step) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)) || error) return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error) return current;
        current = next.is_absolute() ? next : folderOf(current) / next;
    }
    return current;
}

OutputFile::OutputFile(fs::path target, bool mayReplace)
    : target_(std::move(target)), mayReplace_(mayReplace) {}

OutputFile::~OutputFile() {
    if (file_ != nullptr) closeFile(false);
    if (!committed_ && !temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

bool OutputFile::open() {
    destination_ = followLinks(target_);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(destination_, error);
    if (fs::is_symlink(status)) {  // a loop of links
        error_ = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return false;
    }
    const bool special =
        isDeviceName(destination_) ||
        (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status));
    if (!(special ? openInPlace() : openTemporary())) return false;
    buffer_ = std::make_unique<FileStreamBuffer>(file_);
    if (!temporary_.empty() && growsFasterReserved(file_)) buffer_->reserveAhead();
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

bool OutputFile::openInPlace() {
#ifdef _WIN32
    const int descriptor = _wopen(destination_.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
#else
    const int descriptor = ::open(destination_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
    if (descriptor < 0) {
        error_ = lastLibraryError();
        return false;
    }
    file_ = fileOf(descriptor);
    if (file_ == nullptr) {
        error_ = lastLibraryError();
#ifdef _WIN32
        _close(descriptor);
#else
        ::close(descriptor);
#endif
        return false;
    }
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

bool OutputFile::openTemporary() {
    const fs::path folder = folderOf(destination_);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = ".";
        name += destination_.filename();
        std::string serial = ".";
        serial += std::to_string(random() % 1000000);
        serial += ".tmp";
        name += serial;
        const fs::path candidate = folder / name;
        file_ = createNewFile(candidate);
        if (file_ == nullptr) {
            error_ = lastLibraryError();
            if (errno == EEXIST) continue;
            return false;
        }
        temporary_ = candidate;
        std::setvbuf(file_, nullptr, _IONBF, 0);
        return true;
    }
    return false;
}

bool OutputFile::closeFile(bool toDisk) {
    bool ok = buffer_ ? buffer_->flush() : true;
    if (buffer_) buffer_->releaseReserved();
    if (ok && toDisk && !flushToDisk(file_)) {
#ifdef _WIN32
        error_ = lastWindowsError();
#else
        error_ = lastLibraryError();
#endif
        ok = false;
    }
    if (std::fclose(file_) != 0) {
        if (!error_) error_ = lastLibraryError();
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

CommitResult OutputFile::commit() {
    if (file_ == nullptr) return CommitResult::WriteFailed;
    const bool good = stream_->good();
    if (temporary_.empty()) {
        const bool closed = closeFile(false);
        committed_ = good && closed;
        return committed_ ? CommitResult::Committed : CommitResult::WriteFailed;
    }
    // Only a replaced file is worth the flush: a new target can be converted again.
    const bool replacing = mayReplace_ && isRegularFile(destination_);
    const bool closed = closeFile(good && replacing);
    if (!good || !closed) return CommitResult::WriteFailed;

    std::error_code error;
    if (replacing) {
        // A replaced target keeps its permissions.
        fs::permissions(temporary_, fs::status(destination_, error).permissions(), error);
    }
    const CommitResult placed = moveInPlace(temporary_, destination_, mayReplace_, error_);
    if (placed != CommitResult::Committed) return placed;
    committed_ = true;
    if (replacing) flushFolder(folderOf(destination_));
    return CommitResult::Committed;
}

std::error_code OutputFile::error() const {
    // A failed write comes before the close or the rename that fails after it.
    if (buffer_ && buffer_->error()) return buffer_->error();
    return error_;
}

bool isSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

}  // namespace qxgpx
