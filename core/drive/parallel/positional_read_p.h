#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <system_error>

// A read at an offset of a file, for the parallel driver's workers, one form for each platform:
// core/drive/parallel/positional_read_posix.cpp (pread) or
// core/drive/parallel/positional_read_windows.cpp (ReadFile at an OVERLAPPED offset), picked by
// CMake.

namespace qxgpx {

// What one read at an offset came to: the bytes read, fewer than asked only at the file's
// end, or the system's error.
struct PositionalRead {
    std::size_t bytes = 0;
    std::error_code error;
};

// Reads up to `size` bytes of an open regular file from `offset` on, without the file's
// position, so that several threads may read one file at once.
PositionalRead readAt(std::FILE* file, char* into, std::size_t size, std::uint64_t offset);

}  // namespace qxgpx
