#pragma once

#include <streambuf>
#include <string>

namespace qxgpx {

// A stream buffer that appends whatever is written to a string, so that a writer meant for a
// file can write into memory without the copy a string stream's str() makes.
class StringAppendBuffer : public std::streambuf {
  public:
    explicit StringAppendBuffer(std::string& text) : text_(text) {}

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            text_.push_back(traits_type::to_char_type(ch));
        }
        return traits_type::not_eof(ch);
    }

  private:
    std::string& text_;
};

}  // namespace qxgpx
