#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/conversion_run.h"
#include "core/output_file.h"
#include "core/run_failure.h"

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
    // Returns the source's size in bytes, or 0 when it is unknown.
    std::uint64_t sourceSize() const { return sourceSize_; }
    std::ostream& target() { return *out_; }

    // Closes the source, so that it is not held while the target is committed.
    void closeSource();
    // Flushes the target and, for a file, puts it in place of the target path.
    std::optional<RunFailure> commit();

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
    std::optional<OutputFile> file_;
    std::unique_ptr<FileStreamBuffer> standardOutput_;
    std::unique_ptr<std::ostream> standardStream_;
    std::ostream* out_ = nullptr;

    std::optional<RunFailure> openSource();
    std::optional<RunFailure> openTarget();
};

}  // namespace qxgpx
