#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <optional>
#include <string>
#include <system_error>

#include "core/byte_blocks_p.h"
#include "core/run_failure.h"
#include "core/wakeable_io.h"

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
#ifndef _WIN32
    wakeable_ = wakeableCopy(fileno(file));
    // Whatever the file holds back goes before the bytes written past it.
    if (wakeable_ >= 0) std::fflush(file);
#endif
}

FileStreamBuffer::~FileStreamBuffer() { closeWakeable(); }

void FileStreamBuffer::closeWakeable() {
#ifndef _WIN32
    if (wakeable_ >= 0 && ::close(wakeable_) != 0) {
        if (!error_) error_ = lastLibraryError();
        failed_ = true;
    }
#endif
    wakeable_ = -1;
}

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
    const bool written = wakeable_ >= 0 ? writeWakeably(wakeable_, bytes, size)
                                        : std::fwrite(bytes, 1, size, file_) == size;
    if (!written) {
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
    closeWakeable();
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

std::error_code lastFlushError() { return lastWindowsError(); }

bool flushToDisk(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

#else
int createNew(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

std::FILE* fileOf(int descriptor) { return fdopen(descriptor, "wb"); }

bool flushToDisk(std::FILE* file) { return fsync(fileno(file)) == 0; }

std::error_code lastFlushError() { return lastLibraryError(); }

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

// The descriptor that a name such as /dev/stdout or /dev/fd/3 stands for; none on Windows.
std::optional<int> ownDescriptorNamedBy([[maybe_unused]] const fs::path& path) {
#ifndef _WIN32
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
#endif
    return std::nullopt;
}

}  // namespace

bool namesOwnDescriptor(const fs::path& path) { return ownDescriptorNamedBy(path).has_value(); }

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
    if (!committed_) abandon();
}

bool OutputFile::open() {
    if (const auto descriptor = ownDescriptorNamedBy(target_)) {
        if (!openDescriptor(*descriptor)) return false;
    } else {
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
        if (!(special ? openInPlace(destination_) : openTemporary())) return false;
    }
    buffer_ = std::make_unique<FileStreamBuffer>(file_);
    if (temporary_ && growsFasterReserved(file_)) buffer_->reserveAhead();
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

bool OutputFile::openInPlace(const fs::path& path) {
#ifdef _WIN32
    const int descriptor = _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
#else
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
#endif
    if (descriptor < 0) {
        error_ = lastLibraryError();
        return false;
    }
    return adoptDescriptor(descriptor);
}

bool OutputFile::openDescriptor([[maybe_unused]] int descriptor) {
#ifdef _WIN32
    return false;
#else
    // A copy of its own, so that closing the file leaves the program's descriptor open.
    const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) {
        error_ = lastLibraryError();
        return false;
    }
    return adoptDescriptor(copy);
#endif
}

bool OutputFile::adoptDescriptor(int descriptor) {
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
    if (folder_.open(folderOf(destination_))) file_ = folder_.createTemporary();
    temporary_ = file_ != nullptr;
    if (!temporary_) error_ = folder_.error();
    return temporary_;
}

bool OutputFile::closeFile(bool toDisk) {
    bool ok = buffer_ ? buffer_->flush() : true;
    if (buffer_) buffer_->releaseReserved();
    if (ok && toDisk && !flushToDisk(file_)) {
        error_ = lastFlushError();
        ok = false;
    }
    if (std::fclose(file_) != 0) {
        if (!error_) error_ = lastLibraryError();
        ok = false;
    }
    file_ = nullptr;
    return ok;
}

CommitResult OutputFile::finishWriting() {
    if (file_ == nullptr) return CommitResult::WriteFailed;
    const bool good = stream_->good();
    if (!temporary_) {
        finished_ = closeFile(false) && good;
        return finished_ ? CommitResult::Committed : CommitResult::WriteFailed;
    }
    // Only a replaced file is worth the flush: a new target can be converted again.
    replacing_ = mayReplace_ && isRegularFile(destination_);
    bool ok = good && buffer_->flush();
    buffer_->releaseReserved();
    if (ok && replacing_) {
        folder_.keepAttributesOf(file_, destination_.filename());
        if (!flushToDisk(file_)) {
            error_ = lastFlushError();
            ok = false;
        }
    }
    // An anonymous file is named while it is open: closed, it would be gone. A folder that
    // was removed takes no name.
    bool moved = false;
    if (ok && !folder_.nameTemporary(file_)) {
        error_ = folder_.error();
        ok = false;
        moved = folder_.hasMoved();
    }
    if (std::fclose(file_) != 0) {
        if (!error_) error_ = lastLibraryError();
        ok = false;
    }
    file_ = nullptr;
    finished_ = ok;
    if (ok) return CommitResult::Committed;
    abandon();
    return moved ? CommitResult::FolderMoved : CommitResult::WriteFailed;
}

CommitResult OutputFile::putInPlace() {
    if (!finished_) return CommitResult::WriteFailed;
    if (!temporary_) {
        committed_ = true;
        return CommitResult::Committed;
    }
    CommitResult result = CommitResult::Committed;
    switch (folder_.moveTemporaryTo(destination_.filename(), mayReplace_)) {
        case PlaceResult::Placed:
            committed_ = true;
            if (replacing_) folder_.flush();
            break;
        case PlaceResult::NameTaken:
            result = CommitResult::TargetExists;
            break;
        case PlaceResult::Refused:
            result = CommitResult::ReplaceFailed;
            error_ = folder_.error();
            break;
        case PlaceResult::FolderMoved:
            result = CommitResult::FolderMoved;
            break;
    }
    abandon();
    return result;
}

void OutputFile::abandon() {
    folder_.removeTemporary();
    folder_.release();
}

CommitResult OutputFile::commit() {
    const CommitResult finished = finishWriting();
    return finished == CommitResult::Committed ? putInPlace() : finished;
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
