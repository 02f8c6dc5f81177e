#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qxgpx {

// Bytes that a source can be read into directly: room is made without the zero fill of
// std::string's resize, and placed for the file offset of its first byte (see
// placeForOffset).
class ByteBuffer {
  public:
    const char* data() const { return data_; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return data_[i]; }
    operator std::string_view() const { return std::string_view(data_, size_); }

    // Empties the buffer for bytes whose first lies at `offset` in the source.
    void restart(std::uint64_t offset);
    std::size_t capacity() const { return capacity_; }
    // Gives the memory back.
    void release() {
        block_.reset();
        blockSize_ = 0;
        data_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }
    void shrink(std::size_t size) { size_ = size; }
    // Makes room for at least `extra` bytes after the end.
    void reserveMore(std::size_t extra);
    char* end() { return data_ + size_; }
    std::size_t room() const { return capacity_ - size_; }
    // Counts `size` bytes written at end().
    void grow(std::size_t size) { size_ += size; }
    void append(const char* bytes, std::size_t size);

  private:
    std::unique_ptr<char[]> block_;
    std::size_t blockSize_ = 0;
    std::uint64_t offset_ = 0;  // in the source, of the first byte
    char* data_ = nullptr;      // placed in block_ for offset_
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // from data_
};

}  // namespace qxgpx
