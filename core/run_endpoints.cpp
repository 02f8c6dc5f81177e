/*
 * Opens a run's source and target and commits the target at the end, telling each failure as a
 * RunFailure with the name worked out in the constructor. A source other than standard input must
 * be a regular file. The target is an OutputFile or a stream over standard output, and whether
 * file_ is filled tells the later calls which. commit() writes out the rest and puts a file in
 * place in one call, so whether the run is to count must be decided before it.
 */
#include "core/run_endpoints_p.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/path_text.h"

namespace qxgpx {
namespace fs = std::filesystem;

// `paths` is held by reference and has to live as long as this object.
RunEndpoints::RunEndpoints(const RunPaths& paths)
    : paths_(paths),
      sourceName_(paths.sourceIsStandardInput ? "標準輸入" : utf8Text(paths.source)),
      targetName_(paths.targetIsStandardOutput ? "標準輸出" : utf8Text(paths.target)) {}

RunEndpoints::~RunEndpoints() { closeSource(); }

std::optional<RunFailure> RunEndpoints::open() {
    if (auto failure = openSource()) return failure;
    return openTarget();
}

std::optional<RunFailure> RunEndpoints::openSource() {
    if (paths_.sourceIsStandardInput) {
        source_ = stdin;
        return std::nullopt;
    }
    std::error_code error;
    const auto status = fs::status(paths_.source, error);
    // A missing path may come with an error set as well, so this test has to precede the one for
    // errors.
    if (status.type() == fs::file_type::not_found) {
        return RunFailure{FailureKind::SourceMissing, sourceName_};
    }
    // Any other error, such as a folder the user may not enter, is why it cannot be opened.
    if (error) return RunFailure{FailureKind::SourceNotOpenable, sourceName_, error};
    if (!fs::is_regular_file(status)) return RunFailure{FailureKind::SourceNotAFile, sourceName_};
    source_ = openForReading(paths_.source);
    if (source_ == nullptr) {
        // The file may have gone since the look-up. errno is saved before lastLibraryError() or
        // any other call can touch it.
        const bool missing = errno == ENOENT;
        const std::error_code reason = lastLibraryError();
        if (missing) return RunFailure{FailureKind::SourceMissing, sourceName_};
        return RunFailure{FailureKind::SourceNotOpenable, sourceName_, reason};
    }
    // The engine's room is the buffer: every read goes straight into it, where it is placed
    // to be copied fastest.
    std::setvbuf(source_, nullptr, _IONBF, 0);
    // Without a size the run still goes on, with sourceSize() left at 0 for unknown.
    const auto size = fs::file_size(paths_.source, error);
    if (!error) sourceSize_ = size;
    return std::nullopt;
}

std::optional<RunFailure> RunEndpoints::openTarget() {
    if (paths_.targetIsStandardOutput) {
        standardOutput_ = std::make_unique<FileStreamBuffer>(stdout);
        standardStream_ = std::make_unique<std::ostream>(standardOutput_.get());
        out_ = standardStream_.get();
        return std::nullopt;
    }
    std::error_code error;
    if (fs::is_directory(paths_.target, error)) {
        return RunFailure{FailureKind::TargetIsFolder, targetName_};
    }
    // Checked before the temporary file is made: committing it over the source would replace the
    // very log being read.
    if (!paths_.sourceIsStandardInput && isSameFile(paths_.source, paths_.target)) {
        return RunFailure{FailureKind::SameFile, targetName_};
    }
    file_.emplace(paths_.target, paths_.replaceExisting);
    if (!file_->open()) {
        return RunFailure{FailureKind::TargetNotCreatable, targetName_, file_->error()};
    }
    out_ = &file_->stream();
    return std::nullopt;
}

// When neither target holds an error, the reason stays empty and the failure is told without one.
RunFailure RunEndpoints::writeError() const {
    std::error_code reason;
    if (file_) reason = file_->error();
    if (standardOutput_) reason = standardOutput_->error();
    return {FailureKind::TargetWriteError, targetName_, reason};
}

void RunEndpoints::closeSource() {
    if (source_ != nullptr && !paths_.sourceIsStandardInput) std::fclose(source_);
    // Reset so that a second call, such as the destructor's, closes nothing twice.
    source_ = nullptr;
}

std::optional<RunFailure> RunEndpoints::commit() {
    if (!file_) {
        // Standard output has no file to rename, so its closing decides the result.
        if (out_->good() && standardOutput_->close(false)) return std::nullopt;
        return writeError();
    }
    switch (file_->commit()) {
        case CommitResult::Committed:
            return std::nullopt;
        case CommitResult::WriteFailed:
            return writeError();
        case CommitResult::TargetExists:
            return RunFailure{FailureKind::TargetExists, targetName_};
        case CommitResult::ReplaceFailed:
            return RunFailure{FailureKind::TargetNotReplaceable, targetName_, file_->error()};
    }
    return writeError();
}

}  // namespace qxgpx
