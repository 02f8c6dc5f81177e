#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace qxgpx {

// A stream buffer over a C file that reports every failed write, the close included.
class FileStreamBuffer : public std::streambuf {
  public:
    explicit FileStreamBuffer(std::FILE* file);
    ~FileStreamBuffer() override;

    // Flushes and, when owned, closes the file; false when any write or the close failed.
    bool close(bool ownsFile);

  protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    std::FILE* file_;
    std::vector<char> buffer_;
    bool failed_ = false;

    bool flushBuffer();
};

// Writes a file under a temporary name in the target's folder and renames it over the
// target on commit. Destroyed uncommitted, it removes the temporary file.
class OutputFile {
  public:
    explicit OutputFile(std::filesystem::path target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; false when the target's folder does not allow it.
    bool open();
    std::ostream& stream() { return *stream_; }
    // Closes the temporary file and puts it in place of the target; false on any failure.
    bool commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<FileStreamBuffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    bool committed_ = false;
};

// Tells whether two paths name the same existing file, however spelled.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace qxgpx
