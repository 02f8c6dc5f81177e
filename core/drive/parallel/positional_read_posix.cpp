/*
 * Repeats pread until the buffer is full, the file ends or an error other than EINTR stops it.
 */
#include <unistd.h>

#include <cerrno>

#include "core/drive/parallel/positional_read_p.h"

namespace qxgpx {

PositionalRead readAt(std::FILE* file, char* into, std::size_t size, std::uint64_t offset) {
    PositionalRead result;
    const int descriptor = fileno(file);
    while (result.bytes < size) {
        const ssize_t got = ::pread(descriptor, into + result.bytes, size - result.bytes,
                                    static_cast<off_t>(offset + result.bytes));
        if (got > 0) {
            result.bytes += static_cast<std::size_t>(got);
        } else if (got == 0) {
            // The end of the file leaves a short count and no error.
            break;
        } else if (errno != EINTR) {
            // Bytes read before the failure stay counted in the result.
            result.error = std::error_code(errno, std::generic_category());
            break;
        }
    }
    return result;
}

}  // namespace qxgpx
