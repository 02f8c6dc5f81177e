#include "cli/run_witness.h"

#include <filesystem>

#include "core/terms/run_failure.h"

namespace qxgpx::cli {
namespace fs = std::filesystem;
namespace {

// The system's reason after a message, when it gave one.
std::string reasonAfter(std::error_code error) {
    return error ? "：" + systemReasonText(error) : std::string();
}

}  // namespace

RunWitness::RunWitness(const PlannedRun& run, bool force, std::ostream& standardOutput,
                       std::FILE* standardOutputFile)
    : run_(run),
      force_(force),
      standardOutput_(standardOutput),
      standardOutputFile_(standardOutputFile) {}

std::string RunWitness::open() {
    if (!run_.reported) {
        report_ = std::make_unique<RunReport>(nullptr);
        return {};
    }
    if (run_.reportIsStandardOutput) {
        std::ostream* out = &standardOutput_;
        if (standardOutputFile_ != nullptr) {
            standardOutput_.flush();
            standardBuffer_ = std::make_unique<FileStreamBuffer>(standardOutputFile_);
            standardStream_ = std::make_unique<std::ostream>(standardBuffer_.get());
            out = standardStream_.get();
        }
        report_ = std::make_unique<RunReport>(out);
        return {};
    }
    const std::string name = cornerQuoted(run_.reportName);
    const fs::path& path = run_.report;
    // One that is the source of another run is refused before any run starts.
    if ((!run_.paths.sourceIsStandardInput && isSameFile(path, run_.paths.source)) ||
        (!run_.paths.targetIsStandardOutput &&
         (isSameFile(path, run_.paths.target) ||
          fs::absolute(path).lexically_normal() ==
              fs::absolute(run_.paths.target).lexically_normal()))) {
        return "報告檔" + name + "與來源檔或目的檔是同一個檔案";
    }
    std::error_code error;
    const auto status = fs::status(path, error);
    if (fs::is_directory(status)) return "報告檔" + name + "是資料夾";
    if (!force_ && fs::is_regular_file(status)) {
        return "報告檔" + name + "已存在，未覆寫（要覆寫請加上 -f）";
    }
    file_.emplace(path, force_);
    if (!file_->open())
        return "無法建立報告檔" + name + reasonAfter(creationReason(path, file_->error()));
    report_ = std::make_unique<RunReport>(&file_->stream());
    return {};
}

std::string RunWitness::finishStandardOutput() {
    std::error_code reason;
    bool written = false;
    if (standardBuffer_) {
        written = standardStream_->good() && standardBuffer_->close(false);
        reason = standardBuffer_->error();
    } else {
        written = standardOutput_.flush().good();
    }
    if (written) return {};
    return "寫入報告檔" + cornerQuoted(run_.reportName) + "時發生錯誤" +
           (reason ? "：" + systemReasonText(reason) : std::string());
}

std::string RunWitness::finish(const RunTotals& totals) {
    report_->finish(totals);
    if (run_.reported && run_.reportIsStandardOutput) return finishStandardOutput();
    if (!file_) return {};
    const CommitResult finished = file_->finishWriting();
    return finished == CommitResult::Committed ? std::string() : placingFailure(finished);
}

std::string RunWitness::placingFailure(CommitResult result) const {
    const std::string name = cornerQuoted(run_.reportName);
    switch (result) {
        case CommitResult::Committed:
            return {};
        case CommitResult::WriteFailed:
            return "寫入報告檔" + name + "時發生錯誤" + reasonAfter(file_->error());
        case CommitResult::TargetExists:
            return "報告檔" + name + "已存在，未覆寫（要覆寫請加上 -f）";
        case CommitResult::ReplaceFailed:
            return "無法取代報告檔" + name + reasonAfter(file_->error());
        case CommitResult::FolderMoved:
            return "報告檔" + name + "所在的資料夾在轉換中被移動或刪除，未寫出報告檔";
    }
    return {};
}

}  // namespace qxgpx::cli
