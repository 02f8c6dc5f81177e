/*
 * Sorts a source path into a file, a stream or a failure, and opens it with the reason told when
 * that fails. sourceFailure() runs both steps as a trial and keeps nothing open, while
 * RunEndpoints calls the same two and keeps the handle.
 */
#include "core/run/source_check.h"

#include <cerrno>

#include "core/files/output_file.h"
#include "core/run/source_check_p.h"

namespace qxgpx {
namespace fs = std::filesystem;

std::variant<SourceKind, RunFailure> lookUpSource(const fs::path& source, const std::string& name) {
    std::error_code error;
    const auto status = fs::status(source, error);
    // Tested ahead of `error`, which a library may set for a missing path too.
    if (status.type() == fs::file_type::not_found) {
        return RunFailure{FailureKind::SourceMissing, name};
    }
    // Any other error, such as a folder the user may not enter, is why it cannot be opened.
    if (error) return RunFailure{FailureKind::SourceNotOpenable, name, error};
    // Pipes and character devices must be let through before the next test, which refuses
    // everything but regular files.
    if (fs::is_fifo(status) || fs::is_character_file(status)) return SourceKind::Stream;
    if (!fs::is_regular_file(status)) return RunFailure{FailureKind::SourceNotAFile, name};
    return SourceKind::File;
}

std::variant<std::FILE*, RunFailure> openSourceFile(const fs::path& source,
                                                    const std::string& name) {
    std::FILE* file = openForReading(source);
    if (file != nullptr) return file;
    // A file can vanish between look-up and opening and is still told as missing. errno is read
    // first, before another call can change it.
    const bool missing = errno == ENOENT;
    const std::error_code reason = lastLibraryError();
    if (missing) return RunFailure{FailureKind::SourceMissing, name};
    return RunFailure{FailureKind::SourceNotOpenable, name, reason};
}

std::optional<RunFailure> sourceFailure(const fs::path& source, const std::string& name) {
    const auto kind = lookUpSource(source, name);
    if (const auto* failure = std::get_if<RunFailure>(&kind)) return *failure;
    if (std::get<SourceKind>(kind) == SourceKind::Stream) return std::nullopt;
    const auto opened = openSourceFile(source, name);
    if (const auto* failure = std::get_if<RunFailure>(&opened)) return *failure;
    std::fclose(std::get<std::FILE*>(opened));
    return std::nullopt;
}

}  // namespace qxgpx
