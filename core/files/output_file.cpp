#include "core/files/output_file.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "core/base/byte_blocks_p.h"
#include "core/files/file_io_p.h"
#include "core/files/wakeable_io.h"
#include "core/terms/run_failure.h"

namespace qxgpx {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kBufferSize = 1 << 18;

// Reservations start at the first size and double up to the largest, which is the most a
// file holds past its bytes while it is written. They begin once a file holds the first
// size: one that stays smaller gains less than the reservation and its giving back cost.
constexpr std::uint64_t kFirstReservation = 1 << 20;
constexpr std::uint64_t kLargestReservation = 1 << 26;
}  // namespace

FileStreamBuffer::FileStreamBuffer(std::FILE* file, RegularFile)
    : file_(file), buffer_(unfilledBytes(kBufferSize)) {
    setp(buffer_.get(), buffer_.get() + kBufferSize);
}

FileStreamBuffer::FileStreamBuffer(std::FILE* file) : FileStreamBuffer(file, RegularFile{}) {
    wakeable_ = wakeableCopy(descriptorOf(file));
    // Whatever the file holds back goes before the bytes written past it.
    if (wakeable_ >= 0) std::fflush(file);
}

FileStreamBuffer::~FileStreamBuffer() { closeWakeable(); }

void FileStreamBuffer::closeWakeable() {
    if (wakeable_ >= 0 && closeDescriptor(wakeable_) != 0) {
        if (!error_) error_ = lastLibraryError();
        failed_ = true;
    }
    wakeable_ = -1;
}

bool FileStreamBuffer::writeOut(const char* bytes, std::size_t size) {
    if (reserveStep_ != 0 && written_ >= kFirstReservation && !fileSystemAsked_) {
        fileSystemAsked_ = true;
        if (!growsFasterReserved(file_)) reserveStep_ = 0;
    }
    if (reserveStep_ != 0 && written_ >= kFirstReservation && written_ + size > reserved_) {
        reserved_ = std::max(reserved_, written_);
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

void FileStreamBuffer::reserveAheadWhereFaster() {
    reserveAhead();
    fileSystemAsked_ = false;
}

bool FileStreamBuffer::flushLast() {
    reserveStep_ = 0;
    return flush();
}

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
    bool ok = flushLast();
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

fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

}  // namespace

bool namesOwnDescriptor(const fs::path& path) { return ownDescriptorNamedBy(path).has_value(); }

std::FILE* createNewFile(const fs::path& path) {
    const int descriptor = createNewDescriptor(path);
    if (descriptor < 0) return nullptr;
    std::FILE* file = writingFileOf(descriptor);
    if (file == nullptr) {
        closeDescriptor(descriptor);
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    return file;
}

fs::path followLinks(const fs::path& path) {
    fs::file_status status;
    return followLinks(path, status);
}

fs::path followLinks(const fs::path& path, fs::file_status& status) {
    fs::path current = path;
    // As many as the system follows itself before it gives up on a loop.
    for (int step = 0; step < 40; ++step) {
        std::error_code error;
        status = fs::symlink_status(current, error);
        if (!fs::is_symlink(status) || error) return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error) return current;
        current = next.is_absolute() ? next : folderOf(current) / next;
    }
    std::error_code error;
    status = fs::symlink_status(current, error);
    return current;
}

OutputFile::OutputFile(fs::path target, bool mayReplace)
    : target_(std::move(target)), mayReplace_(mayReplace) {}

OutputFile::~OutputFile() {
    if (file_ != nullptr) closeFile(false);
    if (committed_) folder_.dropAside();
    if (!committed_) abandon();
}

bool OutputFile::open() {
    if (const auto descriptor = ownDescriptorNamedBy(target_)) {
        if (!openDescriptor(*descriptor)) return false;
    } else {
        fs::file_status status;
        destination_ = followLinks(target_, status);
        if (fs::is_symlink(status)) {  // a loop of links
            error_ = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return false;
        }
        const bool special =
            isDeviceName(destination_) ||
            (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status));
        if (!(special ? openInPlace(destination_) : openTemporary())) return false;
    }
    buffer_ = temporary_
                  ? std::make_unique<FileStreamBuffer>(file_, FileStreamBuffer::RegularFile{})
                  : std::make_unique<FileStreamBuffer>(file_);
    if (temporary_) buffer_->reserveAheadWhereFaster();
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

bool OutputFile::openInPlace(const fs::path& path) {
    const int descriptor = openForWritingInPlace(path);
    if (descriptor < 0) {
        error_ = lastLibraryError();
        return false;
    }
    return adoptDescriptor(descriptor);
}

bool OutputFile::openDescriptor(int descriptor) {
    // A copy of its own, so that closing the file leaves the program's descriptor open.
    const int copy = duplicateDescriptor(descriptor);
    if (copy < 0) {
        error_ = lastLibraryError();
        return false;
    }
    return adoptDescriptor(copy);
}

bool OutputFile::adoptDescriptor(int descriptor) {
    file_ = writingFileOf(descriptor);
    if (file_ == nullptr) {
        error_ = lastLibraryError();
        closeDescriptor(descriptor);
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
    bool ok = buffer_ ? buffer_->flushLast() : true;
    if (buffer_) buffer_->releaseReserved();
    if (ok && toDisk) {
        if (const std::error_code error = flushToDisk(file_)) {
            error_ = error;
            ok = false;
        }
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
    bool ok = good && buffer_->flushLast();
    buffer_->releaseReserved();
    if (ok && replacing_) {
        folder_.keepAttributesOf(file_, destination_.filename());
        if (const std::error_code error = flushToDisk(file_)) {
            error_ = error;
            ok = false;
        }
    }
    // Where no file is to be replaced, the anonymous file stays open until it is put in
    // place, where it is linked straight to the target's name: no temporary name and no
    // rename. A folder that was removed would have refused the temporary name: it is told
    // here as it would be then. (Such files are made on local file systems alone, where the
    // close reports no error of the writes.)
    if (ok && !replacing_ && folder_.temporaryIsAnonymous()) {
        if (folder_.isRemoved()) {
            error_ = std::make_error_code(std::errc::no_such_file_or_directory);
            closeFile(false);
            abandon();
            return CommitResult::FolderMoved;
        }
        linkOnPlacing_ = true;
        finished_ = true;
        return CommitResult::Committed;
    }
    return nameAndClose(ok);
}

CommitResult OutputFile::nameAndClose(bool ok) {
    linkOnPlacing_ = false;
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

CommitResult OutputFile::place() {
    switch (folder_.moveTemporaryTo(destination_.filename(), mayReplace_)) {
        case PlaceResult::Placed:
            committed_ = true;
            return CommitResult::Committed;
        case PlaceResult::NameTaken:
            return CommitResult::TargetExists;
        case PlaceResult::Refused:
            error_ = folder_.error();
            return CommitResult::ReplaceFailed;
        case PlaceResult::FolderMoved:
            return CommitResult::FolderMoved;
    }
    return CommitResult::ReplaceFailed;
}

CommitResult OutputFile::linkInPlace() {
    const PlaceResult linked = folder_.linkTemporaryTo(file_, destination_.filename());
    if (linked == PlaceResult::FolderMoved) {
        closeFile(false);
        abandon();
        return CommitResult::FolderMoved;
    }
    // A file that appeared meanwhile is replaced, or refused, as the rename would.
    if (linked != PlaceResult::Placed && !(linked == PlaceResult::NameTaken && !mayReplace_)) {
        const CommitResult named = nameAndClose(true);
        return named == CommitResult::Committed ? place() : named;
    }
    linkOnPlacing_ = false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (linked == PlaceResult::NameTaken) {
        abandon();
        return CommitResult::TargetExists;
    }
    if (!closed) {
        // The name goes with the file it was given to: what is on disk is what the run says.
        error_ = lastLibraryError();
        folder_.removeName(destination_.filename());
        abandon();
        return CommitResult::WriteFailed;
    }
    committed_ = true;
    return CommitResult::Committed;
}

CommitResult OutputFile::putInPlace() {
    if (!finished_) return CommitResult::WriteFailed;
    if (!temporary_) {
        committed_ = true;
        return CommitResult::Committed;
    }
    const CommitResult result = linkOnPlacing_ ? linkInPlace() : place();
    if (committed_ && replacing_) folder_.flush();
    abandon();
    return result;
}

CommitResult OutputFile::putInPlaceRevocably() {
    // Written in place, it is in place already and nothing can be put back.
    if (!finished_ || !temporary_) return putInPlace();
    // Put in place together with another, it takes a temporary name first, as one that
    // replaces does, so that it can be put back.
    if (linkOnPlacing_) {
        if (const CommitResult named = nameAndClose(true); named != CommitResult::Committed) {
            return named;
        }
    }
    if (!folder_.setAside(destination_.filename(), mayReplace_)) {
        error_ = folder_.error();
        const bool moved = folder_.hasMoved();
        abandon();
        return moved ? CommitResult::FolderMoved : CommitResult::ReplaceFailed;
    }
    const CommitResult result = place();
    if (!committed_) {
        folder_.restoreAside(destination_.filename(), false);
        abandon();
    }
    return result;
}

void OutputFile::revokePlacement() {
    if (!committed_ || !temporary_) return;
    folder_.restoreAside(destination_.filename(), true);
    committed_ = false;
    if (replacing_) folder_.flush();
    abandon();
}

void OutputFile::confirmPlacement() {
    if (!committed_ || !temporary_) return;
    folder_.dropAside();
    if (replacing_) folder_.flush();
    abandon();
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
