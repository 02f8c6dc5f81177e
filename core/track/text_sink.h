#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace qxgpx {

// The text a track writer has made and not yet handed to its stream, which reaches the stream
// on flush() and whenever it grows past a block; what is left unflushed when it is destroyed
// is dropped.
class TextSink {
  public:
    static constexpr std::size_t kBlockSize = 1 << 16;

    explicit TextSink(std::ostream& out) : out_(out) {}

    std::string& text() { return text_; }
    // Hands the text on once a block of it is made.
    void flushWhenFull() {
        if (text_.size() >= kBlockSize) flush();
    }
    // Hands what is made to the stream, whose state then tells whether it was written.
    void flush();
    bool good() const { return out_.good(); }
    // The bytes made so far, handed on or not.
    std::uint64_t size() const { return handed_ + text_.size(); }

  private:
    std::ostream& out_;
    std::string text_;
    std::uint64_t handed_ = 0;
};

}  // namespace qxgpx
