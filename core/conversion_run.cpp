#include "conversion_run.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "gpx_track_writer.h"
#include "line_splitter.h"
#include "output_file.h"
#include "track_converter.h"

namespace qxgpx {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

std::string quoted(const std::string& path) { return "「" + path + "」"; }

// Closes a source file that the run opened itself.
struct SourceCloser {
    bool owned = false;
    void operator()(std::FILE* file) const {
        if (owned) std::fclose(file);
    }
};
using SourceHandle = std::unique_ptr<std::FILE, SourceCloser>;

}  // namespace

ConversionRun::ConversionRun(RunPaths paths, ConversionSettings& settings, ProgressSink& progress)
    : paths_(std::move(paths)), settings_(settings), progress_(progress) {}

ConversionRun::ConversionRun(std::string source, std::string target, ConversionSettings& settings,
                             ProgressSink& progress)
    : ConversionRun(RunPaths{std::move(source), std::move(target)}, settings, progress) {}

RunOutcome ConversionRun::run() {
    progress_.runStarted();
    const std::string sourceName = paths_.sourceIsStandardInput ? "標準輸入" : paths_.source;
    const std::string targetName = paths_.targetIsStandardOutput ? "標準輸出" : paths_.target;
    auto fail = [&](const std::string& reason) {
        progress_.runFailed(reason);
        return RunOutcome::Failed;
    };

    if (auto problem = TrackConverter::settingsProblem(settings_)) return fail(*problem);

    std::uint64_t sourceSize = 0;
    SourceHandle source(nullptr, SourceCloser{!paths_.sourceIsStandardInput});
    if (paths_.sourceIsStandardInput) {
        source.reset(stdin);
    } else {
        std::error_code error;
        const auto status = fs::status(paths_.source, error);
        if (error || !fs::exists(status)) return fail("找不到來源檔" + quoted(sourceName));
        if (!fs::is_regular_file(status)) return fail("來源檔" + quoted(sourceName) + "不是檔案");
        source.reset(openForReading(paths_.source));
        if (!source) return fail("無法開啟來源檔" + quoted(sourceName));
        const auto size = fs::file_size(paths_.source, error);
        if (!error) sourceSize = size;
    }

    std::optional<OutputFile> file;
    std::unique_ptr<FileStreamBuffer> standardOutput;
    std::unique_ptr<std::ostream> standardStream;
    std::ostream* out = nullptr;
    if (paths_.targetIsStandardOutput) {
        standardOutput = std::make_unique<FileStreamBuffer>(stdout);
        standardStream = std::make_unique<std::ostream>(standardOutput.get());
        out = standardStream.get();
    } else {
        std::error_code error;
        if (fs::is_directory(paths_.target, error)) {
            return fail("目的檔" + quoted(targetName) + "是資料夾");
        }
        if (!paths_.sourceIsStandardInput && isSameFile(paths_.source, paths_.target)) {
            return fail("來源檔與目的檔是同一個檔案" + quoted(targetName));
        }
        file.emplace(paths_.target, paths_.replaceExisting);
        if (!file->open()) return fail("無法建立目的檔" + quoted(targetName));
        out = &file->stream();
    }

    GpxTrackWriter writer(*out);
    TrackConverter converter(settings_, progress_, writer);
    LineSplitter lines;
    // Lines after a stop are left unread.
    auto takeLine = [&](std::string_view line, bool cut) {
        if (!stopRequested_) converter.takeLine(line, cut);
    };
    // Keeps the totals so far, however the run ends.
    auto endWith = [&](RunOutcome outcome, const std::string& reason = {}) {
        totals_ = converter.totals();
        return outcome == RunOutcome::Failed ? fail(reason) : outcome;
    };
    const std::string writeError = "寫入目的檔" + quoted(targetName) + "時發生錯誤(磁碟可能已滿)";
    converter.start();

    std::vector<char> chunk(kReadChunk);
    std::uint64_t bytesRead = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), source.get());
        if (got > 0) {
            bytesRead += got;
            lines.feed(std::string_view(chunk.data(), got), takeLine);
            progress_.sourceRead(bytesRead, sourceSize);
        }
        if (stopRequested_) return endWith(RunOutcome::Stopped);
        if (!out->good()) return endWith(RunOutcome::Failed, writeError);
        if (got < chunk.size()) {
            // A signal ends a blocked read at once; the front end decides whether to stop.
            if (std::ferror(source.get()) && errno == EINTR) {
                std::clearerr(source.get());
                progress_.sourceRead(bytesRead, sourceSize);
                if (stopRequested_) return endWith(RunOutcome::Stopped);
                continue;
            }
            if (std::ferror(source.get())) {
                return endWith(RunOutcome::Failed,
                               "讀取來源檔" + quoted(sourceName) + "時發生錯誤");
            }
            if (std::feof(source.get())) break;
        }
    }
    lines.finish(takeLine);
    source.reset();
    if (stopRequested_) return endWith(RunOutcome::Stopped);
    converter.finish();

    const CommitResult written =
        file ? file->commit()
             : (out->good() && standardOutput->close(false) ? CommitResult::Committed
                                                             : CommitResult::WriteFailed);
    switch (written) {
        case CommitResult::Committed:
            break;
        case CommitResult::WriteFailed:
            return endWith(RunOutcome::Failed, writeError);
        case CommitResult::TargetExists:
            return endWith(RunOutcome::Failed, "目的檔" + quoted(targetName) +
                                                   "已存在，未覆寫（要覆寫請加上 -f）");
        case CommitResult::ReplaceFailed:
            return endWith(RunOutcome::Failed, "無法取代目的檔" + quoted(targetName) +
                                                   "：檔案可能正被其他程式使用");
    }
    const RunOutcome finished = endWith(RunOutcome::Finished);
    progress_.runFinished();
    return finished;
}

}  // namespace qxgpx
