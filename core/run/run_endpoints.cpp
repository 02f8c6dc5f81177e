/*
 * Holds the two ends of a run open and turns whatever goes wrong at either into a RunFailure
 * bearing the name the user is to see. open() settles the source before the target, so no
 * temporary file is made for a source that cannot be read. Reading goes through waitForSource()
 * and readSource(); the target is completed in two steps, finishTarget() and then placeTarget(),
 * which leaves the caller a point between them to give up.
 */
#include "core/run/run_endpoints_p.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/base/path_text.h"
#include "core/files/file_io_p.h"
#include "core/files/wakeable_io.h"
#include "core/run/source_check_p.h"

namespace qxgpx {
namespace fs = std::filesystem;
namespace {

// Whether anything stands at the target's name, a link to nothing included.
bool targetStands(const fs::path& target) {
    std::error_code error;
    // symlink_status looks at the link itself; status would follow it and take a link to nothing
    // for an absent file.
    return fs::exists(fs::symlink_status(target, error));
}

}  // namespace

// Only a reference to `paths` is kept, so the caller's RunPaths must outlive this object.
RunEndpoints::RunEndpoints(const RunPaths& paths)
    : paths_(paths),
      sourceName_(paths.sourceIsStandardInput ? kStandardInputName : utf8Text(paths.source)),
      targetName_(paths.targetIsStandardOutput ? kStandardOutputName : utf8Text(paths.target)) {}

RunEndpoints::~RunEndpoints() { closeSource(); }

std::optional<RunFailure> RunEndpoints::open() {
    if (auto failure = openSource()) return failure;
    return openTarget();
}

std::optional<RunFailure> RunEndpoints::openSource() {
    if (paths_.sourceIsStandardInput) {
        // The size stays 0, which callers read as unknown.
        source_ = stdin;
        sourceIsStream_ = true;
        return std::nullopt;
    }
    // Looked up before opening, so that a folder is refused by its kind rather than by a later
    // read, and kept to choose how the source is read.
    const auto kind = lookUpSource(paths_.source, sourceName_);
    if (const auto* failure = std::get_if<RunFailure>(&kind)) return *failure;
    const auto opened = openSourceFile(paths_.source, sourceName_);
    if (const auto* failure = std::get_if<RunFailure>(&opened)) return *failure;
    // From here on closeSource() has a handle to close. The buffering below must be set before the
    // first read, as setvbuf requires.
    source_ = std::get<std::FILE*>(opened);
    // The engine's room is the buffer: every read goes straight into it, where it is placed
    // to be copied fastest.
    std::setvbuf(source_, nullptr, _IONBF, 0);
    sourceIsStream_ = std::get<SourceKind>(kind) == SourceKind::Stream;
    if (sourceIsStream_) return std::nullopt;
    std::error_code error;
    // Failing to learn the size is no failure of the run: it stays 0, as for an empty file, and
    // ConversionRun::pump() then reads in its loop instead of in parts.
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
    // One look at the target: where nothing is there, it is neither a folder nor the source.
    std::error_code error;
    const fs::file_status status = fs::status(paths_.target, error);
    if (fs::is_directory(status)) return RunFailure{FailureKind::TargetIsFolder, targetName_};
    // The source path means nothing when standard input is read, so it is not compared then.
    if (fs::exists(status) && !paths_.sourceIsStandardInput &&
        isSameFile(paths_.source, paths_.target)) {
        return RunFailure{FailureKind::SameFile, targetName_};
    }
    // A filled file_ marks a target that is a file; finishTarget() and placeTarget() take an empty
    // one to mean standard output.
    file_.emplace(paths_.target, paths_.replaceExisting);
    if (!file_->open()) {
        return RunFailure{FailureKind::TargetNotCreatable, targetName_,
                          creationReason(paths_.target, file_->error())};
    }
    out_ = &file_->stream();
    return std::nullopt;
}

// At most one of file_ and standardOutput_ is set, so the second test never overrides a file's
// reason.
RunFailure RunEndpoints::writeError() const {
    std::error_code reason;
    if (file_) reason = file_->error();
    if (standardOutput_) reason = standardOutput_->error();
    return {FailureKind::TargetWriteError, targetName_, reason};
}

bool RunEndpoints::waitForSource() const {
    return !sourceIsStream_ || waitUntilReadable(descriptorOf(source_));
}

SourceRead RunEndpoints::readSource(std::span<char> room) {
    // A stream goes to readStream() first, because fread would block until the whole room is full
    // or the source ends. It is the fallback when readStream() gives no answer.
    if (sourceIsStream_) {
        if (const std::optional<SourceRead> read = readStream(source_, room)) return *read;
    }
    SourceRead result;
    result.bytes = std::fread(room.data(), 1, room.size(), source_);
    // Only a short read tells of the end. With a room of 4096 bytes, a file of 10000 gives 4096,
    // 4096 and then 1808 with `ended` set; a file of exactly 4096 needs a second read, of 0 bytes,
    // to be found ended.
    if (result.bytes < room.size()) {
        if (std::ferror(source_)) {
            // errno is looked at before the calls below can change it. The error flag is cleared
            // because pump() reads again after an interruption, and a flag left set would make the
            // short read at the file's end look like an error.
            result.interrupted = errno == EINTR;
            result.reason = lastLibraryError();
            std::clearerr(source_);
        } else {
            result.ended = std::feof(source_) != 0;
        }
    }
    return result;
}

void RunEndpoints::closeSource() {
    // Standard input is not this object's to close. The pointer is reset so that the destructor
    // may call this again after the run has.
    if (source_ != nullptr && !paths_.sourceIsStandardInput) std::fclose(source_);
    source_ = nullptr;
}

// For standard output this is the last step that can fail, since placeTarget() then has nothing to
// do.
std::optional<RunFailure> RunEndpoints::finishTarget() {
    if (!file_) {
        if (out_->good() && standardOutput_->close(false)) return std::nullopt;
        return writeError();
    }
    return failureOf(file_->finishWriting());
}

std::optional<RunFailure> RunEndpoints::placeTarget() {
    if (!file_) return std::nullopt;
    return failureOf(file_->putInPlace());
}

std::optional<RunFailure> RunEndpoints::failureOf(CommitResult result) const {
    switch (result) {
        case CommitResult::Committed:
            return std::nullopt;
        case CommitResult::WriteFailed:
            return writeError();
        case CommitResult::TargetExists:
            return RunFailure{FailureKind::TargetExists, targetName_};
        // Where no file stood, the finished one was to be made, not to replace one.
        case CommitResult::ReplaceFailed:
            return RunFailure{targetStands(paths_.target) ? FailureKind::TargetNotReplaceable
                                                          : FailureKind::TargetNotCreatable,
                              targetName_, creationReason(paths_.target, file_->error())};
        case CommitResult::FolderMoved:
            return RunFailure{FailureKind::TargetFolderMoved, targetName_};
    }
    // Reached only by a value outside the cases above; without a default, compilers can warn when
    // an enumerator is added.
    return writeError();
}

}  // namespace qxgpx
