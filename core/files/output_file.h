#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <system_error>

#include "core/files/target_folder_p.h"

namespace qxgpx {

// A stream buffer over a C file that reports every failed write, the close included. Writes
// to a pipe, FIFO or device end at once when wakeBlockedWrites() is called (see
// core/files/wakeable_io.h).
class FileStreamBuffer : public std::streambuf {
  public:
    explicit FileStreamBuffer(std::FILE* file);
    // For a file known to be regular, such as the one made to be put in place: it is not
    // looked at for whether it is a pipe or device to be written wakeably.
    struct RegularFile {};
    FileStreamBuffer(std::FILE* file, RegularFile);
    ~FileStreamBuffer() override;

    // Hands everything buffered to the file; false when any write so far failed.
    bool flush() { return sync() == 0; }
    // Hands everything buffered to the file as its last write, which reserves nothing: the
    // file system places a file written in one go at once, and a reservation would only be
    // given back. False when any write so far failed.
    bool flushLast();
    // Flushes and, when owned, closes the file; false when any write or the close failed.
    // The file is closed whatever happened before.
    bool close(bool ownsFile);
    // Reserves the file's blocks ahead of the writes, in growing steps once the file holds
    // 1 MiB: on file systems that place each new block as it is written, filling blocks
    // placed at once costs less. For a regular file this buffer writes from its start;
    // releaseReserved() gives back the rest.
    void reserveAhead();
    // Like reserveAhead(), on a file system where that is faster, which is asked only when a
    // file grows to its first reservation.
    void reserveAheadWhereFaster();
    // Gives back the blocks reserved past the bytes written, before the file is closed.
    void releaseReserved();
    // Returns the system's error of the first write, flush or close that failed.
    std::error_code error() const { return error_; }
    // How many bytes from the file's start were asked to be reserved so far, given back or
    // not.
    std::uint64_t reservedSoFar() const { return reserved_; }

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    bool failed_ = false;
    std::error_code error_;
    std::uint64_t written_ = 0;
    std::uint64_t reserved_ = 0;     // bytes from the file's start that may be reserved
    std::uint64_t reserveStep_ = 0;  // 0: not reserving
    bool fileSystemAsked_ = true;    // false: whether reserving pays is still to be asked
    int wakeable_ = -1;              // the descriptor written through instead, when not -1

    void closeWakeable();

    bool flushBuffer();
    bool writeOut(const char* bytes, std::size_t size);
};

// Creates a file for writing in binary mode only when no file of that name exists (then
// null, errno EEXIST, and the file untouched).
std::FILE* createNewFile(const std::filesystem::path& path);

// Opens a file for reading in binary mode through its path (wide on Windows, so that any
// name works); null when it cannot be opened.
std::FILE* openForReading(const std::filesystem::path& path);

enum class CommitResult {
    Committed,
    WriteFailed,    // a write, the flush to disk or the close failed
    TargetExists,   // replacing was not allowed and a target has appeared
    ReplaceFailed,  // the finished file could not be put in place of the target
    FolderMoved,    // the target's folder was renamed or removed during the run
};

// Writes a GPX file so that a failed or stopped run leaves the target as it was.
//
// A regular target, present or not, is written as a temporary file in its folder and
// renamed over it on commit; a replaced file is first flushed to disk, so that a power cut
// leaves either the old file or the new one, and keeps its owner, group and mode. A target
// that is a link stands for the file it points to, which is replaced while the link stays. A
// device or FIFO is written in place, as a shell redirect would, and never replaced; so are
// the device names of Windows (NUL) and the names of the program's own open descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), which are written where the descriptor stands.
// Destroyed uncommitted, it removes the temporary file.
class OutputFile {
  public:
    // With `mayReplace` false, commit puts the file in place only if no target exists then.
    explicit OutputFile(std::filesystem::path target, bool mayReplace = true);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file, or opens a device or FIFO; false when that fails.
    bool open();
    std::ostream& stream() { return *stream_; }
    // Writes out and closes the file, flushed to disk when it will replace one: Committed
    // when all went well, though the target is untouched until putInPlace().
    CommitResult finishWriting();
    // Puts the finished file in place of the target.
    CommitResult putInPlace();
    // Like putInPlace(), but a file it replaces is kept aside under a temporary name until
    // confirmPlacement(), so that revokePlacement() can put it back: for a file put in place
    // together with another, both or neither.
    CommitResult putInPlaceRevocably();
    // Puts back what the name held before putInPlaceRevocably(): the earlier file, or none.
    void revokePlacement();
    // Lets go of the earlier file kept aside.
    void confirmPlacement();
    // Both of the above.
    CommitResult commit();
    // Returns the system's error behind a failed open() or commit().
    std::error_code error() const;

  private:
    std::filesystem::path target_;
    std::filesystem::path destination_;  // the target with its links followed
    TargetFolder folder_;
    bool temporary_ = false;  // false when writing in place
    bool mayReplace_;
    bool replacing_ = false;  // a regular file is there to be replaced
    std::FILE* file_ = nullptr;
    std::unique_ptr<FileStreamBuffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    bool finished_ = false;
    bool committed_ = false;
    // A new target's anonymous file, finished and left open, to be linked straight to its
    // name when put in place.
    bool linkOnPlacing_ = false;
    std::error_code error_;

    bool openInPlace(const std::filesystem::path& path);
    bool openDescriptor(int descriptor);
    bool adoptDescriptor(int descriptor);
    bool openTemporary();
    bool closeFile(bool toDisk);
    // Renames the finished file over the target, keeping the folder.
    CommitResult place();
    // Links the finished anonymous file to the target's name and closes it; falls back to
    // naming it and place() where the name is taken (and may be replaced) or the link refused.
    CommitResult linkInPlace();
    // Gives the finished anonymous file its temporary name, unless its writes failed (`ok`
    // false), and closes it, as finishWriting() does for a file that replaces another.
    CommitResult nameAndClose(bool ok);
    // Removes the temporary file, if it is still there, and lets go of its folder.
    void abandon();
};

// Tells whether a path names one of the program's own open descriptors, such as
// /dev/stdout, which is written where it stands instead of being replaced.
bool namesOwnDescriptor(const std::filesystem::path& path);

// Follows links from `path` until it names no link; a link whose end cannot be read is
// returned as it is.
std::filesystem::path followLinks(const std::filesystem::path& path);
// The same, and the status of what it returns, not followed: the last look it made.
std::filesystem::path followLinks(const std::filesystem::path& path,
                                  std::filesystem::file_status& status);

// Tells whether two paths name the same existing file, however spelled.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Which file a path names, its links followed: the same for every path of one file, hard
// links included, so that many paths are told apart by one look at each.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// Returns the identity of the file `path` names; none when no file is there or it cannot be
// looked at. From core/files/file_io_posix.cpp or core/files/file_io_windows.cpp.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
// The same for a regular file alone, its links followed; none for anything else.
std::optional<FileIdentity> regularFileIdentityOf(const std::filesystem::path& path);

}  // namespace qxgpx
