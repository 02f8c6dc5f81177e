#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "core/files/file_io_p.h"
#include "core/files/output_file.h"
#include "core/terms/run_failure.h"
#include "core/terms/run_paths.h"

namespace qxgpx {

// The two ends of one run: the source, a file or standard input, and the target, a
// temporary file beside the target path or standard output.
class RunEndpoints {
  public:
    explicit RunEndpoints(const RunPaths& paths);
    ~RunEndpoints();
    RunEndpoints(const RunEndpoints&) = delete;
    RunEndpoints& operator=(const RunEndpoints&) = delete;

    // Opens the source, then checks the target against it and creates the temporary file.
    std::optional<RunFailure> open();

    std::FILE* source() const { return source_; }
    // Waits until a source that is a stream (standard input, a pipe, a FIFO, a device) has
    // bytes or has ended; false when the program is to end (see core/files/wakeable_io.h).
    bool waitForSource() const;
    // Reads into `room`: a file until it is full or the file ends, a stream what it holds.
    SourceRead readSource(std::span<char> room);
    // Returns the source's size in bytes, or 0 when it is unknown.
    std::uint64_t sourceSize() const { return sourceSize_; }
    std::ostream& target() { return *out_; }

    // Closes the source, so that it is not held while the target is committed.
    void closeSource();
    // Writes out the rest of the target and closes it; the target path is untouched yet.
    std::optional<RunFailure> finishTarget();
    // Puts a finished file in place of the target path.
    std::optional<RunFailure> placeTarget();

    RunFailure readError(std::error_code reason) const {
        return {FailureKind::SourceReadError, sourceName_, reason};
    }
    // With the system's reason for the target's first failed write.
    RunFailure writeError() const;
    RunFailure notALog() const { return {FailureKind::SourceNotALog, sourceName_}; }

  private:
    const RunPaths& paths_;
    std::string sourceName_;
    std::string targetName_;
    std::FILE* source_ = nullptr;
    std::uint64_t sourceSize_ = 0;
    bool sourceIsStream_ = false;
    std::optional<OutputFile> file_;
    std::unique_ptr<FileStreamBuffer> standardOutput_;
    std::unique_ptr<std::ostream> standardStream_;
    std::ostream* out_ = nullptr;

    std::optional<RunFailure> openSource();
    std::optional<RunFailure> openTarget();
    std::optional<RunFailure> failureOf(CommitResult result) const;
};

}  // namespace qxgpx
