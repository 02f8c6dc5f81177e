/*
 * Repeats ReadFile, each call with its own offset, until the buffer is full, the file ends or a
 * call fails.
 */
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "core/drive/parallel/positional_read_p.h"

namespace qxgpx {

PositionalRead readAt(std::FILE* file, char* into, std::size_t size, std::uint64_t offset) {
    PositionalRead result;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    while (result.bytes < size) {
        const std::uint64_t at = offset + result.bytes;
        OVERLAPPED place{};
        // The offset is split into 32-bit halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
        // OffsetHigh 1.
        place.Offset = static_cast<DWORD>(at & 0xffffffffU);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        // ReadFile takes a 32-bit count, so larger sizes go in steps of at most 1 GiB.
        const auto asked = static_cast<DWORD>(std::min<std::size_t>(size - result.bytes, 1U << 30));
        DWORD got = 0;
        if (!ReadFile(handle, into + result.bytes, asked, &got, &place)) {
            const DWORD error = GetLastError();
            // Starting at the file's end can fail with this code, which is no error here.
            if (error != ERROR_HANDLE_EOF) {
                result.error = std::error_code(static_cast<int>(error), std::system_category());
            }
            break;
        }
        if (got == 0) break;
        result.bytes += got;
    }
    return result;
}

}  // namespace qxgpx
