#include "core/output_file.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

namespace qxgpx {
namespace fs = std::filesystem;

namespace {
constexpr std::size_t kBufferSize = 1 << 18;
}

FileStreamBuffer::FileStreamBuffer(std::FILE* file) : file_(file), buffer_(kBufferSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

FileStreamBuffer::~FileStreamBuffer() = default;

bool FileStreamBuffer::flushBuffer() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    if (size > 0 && !failed_ && std::fwrite(pbase(), 1, size, file_) != size) failed_ = true;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !failed_;
}

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type ch) {
    if (!flushBuffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize FileStreamBuffer::xsputn(const char* s, std::streamsize n) {
    const auto room = epptr() - pptr();
    if (n <= room) {
        traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    if (!flushBuffer()) return 0;
    if (static_cast<std::size_t>(n) >= buffer_.size()) {
        if (std::fwrite(s, 1, static_cast<std::size_t>(n), file_) != static_cast<std::size_t>(n)) {
            failed_ = true;
            return 0;
        }
        return n;
    }
    traits_type::copy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
}

int FileStreamBuffer::sync() {
    if (!flushBuffer() || std::fflush(file_) != 0) {
        failed_ = true;
        return -1;
    }
    return 0;
}

bool FileStreamBuffer::close(bool ownsFile) {
    bool ok = sync() == 0;
    if (ownsFile) {
        if (std::fclose(file_) != 0) ok = false;
        file_ = nullptr;
    }
    return ok && !failed_;
}

OutputFile::OutputFile(fs::path target) : target_(std::move(target)) {}

OutputFile::~OutputFile() {
    if (committed_) return;
    if (file_ != nullptr) {
        buffer_->close(true);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
    }
}

bool OutputFile::open() {
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name += target_.filename().string();
        name += '.';
        name += std::to_string(random() % 1000000);
        name += ".tmp";
        const fs::path candidate = folder / name;
        // "x" creates the file only when no file of that name exists yet.
        file_ = std::fopen(candidate.c_str(), "wbx");
        if (file_ != nullptr) {
            temporary_ = candidate;
            break;
        }
        if (errno != EEXIST) return false;
    }
    if (file_ == nullptr) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_ = std::make_unique<FileStreamBuffer>(file_);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return true;
}

bool OutputFile::commit() {
    const bool written = stream_->good() && buffer_->close(true);
    file_ = nullptr;
    if (!written) return false;
    std::error_code error;
    // A replaced target keeps its permissions.
    const auto existing = fs::status(target_, error);
    if (!error && fs::is_regular_file(existing)) {
        fs::permissions(temporary_, existing.permissions(), error);
    }
    fs::rename(temporary_, target_, error);
    if (error) return false;
    committed_ = true;
    return true;
}

bool isSameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

}  // namespace qxgpx
