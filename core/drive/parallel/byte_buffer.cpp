/*
 * Grows and reuses one block of memory, placing the first byte anew for its source offset at each
 * restart and reallocation.
 */
#include <algorithm>
#include <cstring>

#include "core/base/byte_blocks_p.h"
#include "core/base/read_alignment_p.h"
#include "core/drive/parallel/byte_buffer_p.h"

namespace qxgpx {

void ByteBuffer::restart(std::uint64_t offset) {
    size_ = 0;
    offset_ = offset;
    if (!block_) return;
    data_ = placeForOffset(block_.get(), offset_);
    capacity_ = blockSize_ - static_cast<std::size_t>(data_ - block_.get());
}

void ByteBuffer::reserveMore(std::size_t extra) {
    if (capacity_ - size_ >= extra) return;
    // Grows by half at least, so that repeated appends seldom copy: 900 bytes in a capacity of
    // 1000, with 200 more wanted, give max(1100, 1500) = 1500.
    const std::size_t capacity = std::max(size_ + extra, capacity_ + capacity_ / 2);
    const std::size_t blockSize = capacity + kReadAlignment;
    auto bigger = unfilledBytes(blockSize);
    char* const data = placeForOffset(bigger.get(), offset_);
    if (size_ > 0) std::memcpy(data, data_, size_);
    block_ = std::move(bigger);
    blockSize_ = blockSize;
    data_ = data;
    capacity_ = blockSize - static_cast<std::size_t>(data - block_.get());
}

// `bytes` must not point into this buffer, since reserveMore may free the block they lie in.
void ByteBuffer::append(const char* bytes, std::size_t size) {
    reserveMore(size);
    if (size > 0) std::memcpy(end(), bytes, size);
    size_ += size;
}

}  // namespace qxgpx
