#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

// The system's file calls that the output file and a run's source need, one form for each
// platform: core/files/file_io_posix.cpp or core/files/file_io_windows.cpp, picked by CMake. The
// rest of the core asks these and never the system, so that it reads the same on every platform.

namespace qxgpx {

// Returns the descriptor behind an open C file.
int descriptorOf(std::FILE* file);

// Closes a descriptor; 0, or -1 with errno set.
int closeDescriptor(int descriptor);

// Creates a file for writing only when no file of that name exists; -1 with errno set
// otherwise. The descriptor is not inherited by programs started later.
int createNewDescriptor(const std::filesystem::path& path);

// Opens an existing device or FIFO for writing where it stands; -1 with errno set.
int openForWritingInPlace(const std::filesystem::path& path);

// Returns a copy of one of the program's own descriptors, so that closing the copy leaves it
// open; -1 with errno set.
int duplicateDescriptor(int descriptor);

// Opens a C file for binary writes over `descriptor`, which it then owns; null on failure.
std::FILE* writingFileOf(int descriptor);

// Hands what the system holds of the file to the disk; the system's error when it fails.
std::error_code flushToDisk(std::FILE* file);

// Tells whether the name is one of the devices that Windows has in every folder (NUL, CON,
// COM1 ... ), with or without an extension; never on other systems.
bool isDeviceName(const std::filesystem::path& path);

// The descriptor that a name such as /dev/stdout or /dev/fd/3 stands for; none on Windows.
std::optional<int> ownDescriptorNamedBy(const std::filesystem::path& path);

// Tells whether the file's blocks are better reserved ahead of its writes: on ext4 only.
bool growsFasterReserved(std::FILE* file);
// Reserves `length` bytes of blocks from `offset`, the file's size unchanged; false when
// the file system cannot, which may have reserved a part.
bool reserveSpace(std::FILE* file, std::uint64_t offset, std::uint64_t length);
// Gives back the blocks reserved past `size`, the bytes written.
void releaseSpaceAfter(std::FILE* file, std::uint64_t size);

// What one read of a source came to.
struct SourceRead {
    std::size_t bytes = 0;
    bool ended = false;        // the source has no more
    std::error_code reason;    // the system's error of a failed read
    bool interrupted = false;  // it failed for a signal
};

// Reads into `room` what a stream (standard input, a pipe, a FIFO, a device) holds, in one
// read that returns as soon as there are bytes, where fread would wait for the room to fill;
// none where a stream is read as a file is (Windows).
std::optional<SourceRead> readStream(std::FILE* file, std::span<char> room);

}  // namespace qxgpx
