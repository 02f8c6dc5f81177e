#include "cli/converter.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

#include "cli/run_plan.h"
#include "cli/run_witness.h"
#include "cli/terminal_progress.h"
#include "core/conversion_run.h"
#include "core/output_file.h"
#include "core/run_failure.h"

namespace qxgpx::cli {
namespace fs = std::filesystem;

namespace {

bool interrupted(const Console& console) {
    return console.interrupted != nullptr && console.interrupted->load() != 0;
}

// Identifies a target however it is spelled, so that two sources cannot write one file.
fs::path identity(const fs::path& target) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(target, error);
    return error ? fs::absolute(target, error).lexically_normal() : path;
}

// Returns why `run` must not start, or an empty text. A target that is the source itself or
// a folder is left to the run, which refuses it with its own reason.
std::string refusal(const PlannedRun& run, bool force, const std::set<fs::path>& written) {
    if (run.paths.targetIsStandardOutput || namesOwnDescriptor(run.paths.target)) return {};
    if (written.count(identity(run.paths.target)) != 0) {
        return "目的檔" + cornerQuoted(run.targetName) + "已由這次的另一個來源檔寫出，不再覆寫";
    }
    // Only a regular file, reached through any links, is overwritten: a device or FIFO is
    // written in place and a link to no file makes that file.
    std::error_code error;
    if (force || !fs::is_regular_file(fs::status(run.paths.target, error))) return {};
    if (!run.paths.sourceIsStandardInput && isSameFile(run.paths.source, run.paths.target)) {
        return {};
    }
    return failureText({FailureKind::TargetExists, run.targetName});
}

std::string interruptionText(const PlannedRun& planned) {
    return "轉換" + cornerQuoted(planned.sourceName) + "時被中斷" +
           (planned.paths.targetIsStandardOutput
                ? std::string()
                : "，目的檔" + cornerQuoted(planned.targetName) + "未變更");
}

// How a run that started ended.
struct FileEnd {
    bool finished = false;  // its target is in place
    bool failed = false;    // it failed, or its report could not be written
    bool stopped = false;   // the program is to end: its target is as it was
};

// Converts one file whose target is allowed and whose report is open, and tells on `messages`
// how it ended: a finished run's summary, after its report's failure if any, or a stopped
// run's interruption.
FileEnd convertFile(ConversionRun& run, const PlannedRun& planned, RunWitness& witness,
                    TerminalProgress& progress, const CommandLine& line, const Console& console,
                    std::ostream& messages) {
    if (!line.quiet || planned.reported) run.listenWith(&witness.listener());
    progress.stopOnInterruption(run, console.interrupted);
    FileEnd end;
    switch (run.run()) {
        case RunOutcome::Finished:
            end.finished = true;
            if (const std::string failure = witness.finish(run.totals()); !failure.empty()) {
                reportError(messages, failure);
                end.failed = true;
            }
            // Only the live line needs a terminal: the summary goes to a file or a pipe too.
            if (!line.quiet) {
                messages << formatSummary(planned.sourceName, planned.targetName, run.totals(),
                                          witness.figures());
            }
            break;
        case RunOutcome::Failed:
            end.failed = true;
            break;
        case RunOutcome::Stopped:
            progress.clearLine();
            reportError(messages, interruptionText(planned));
            end.stopped = true;
            break;
    }
    return end;
}

// Passes every write to one stream under a lock, so that runs on several threads can each
// redraw the live line whole.
class SharedLineBuffer : public std::streambuf {
  public:
    SharedLineBuffer(std::ostream& target, std::mutex& lock) : target_(target), lock_(lock) {}

  protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        const std::lock_guard<std::mutex> hold(lock_);
        target_.write(text, size);
        return size;
    }
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        xsputn(&c, 1);
        return ch;
    }
    int sync() override {
        const std::lock_guard<std::mutex> hold(lock_);
        target_.flush();
        return 0;
    }

  private:
    std::ostream& target_;
    std::mutex& lock_;
};

// Converts the sources on `jobs` threads, each file on one. Runs that write the same target
// go one after the other, in the order given, so that each is refused or allowed as it would
// be alone; messages and summaries come out in the order of the sources.
int convertSideBySide(const CommandLine& line, const Console& console,
                      const std::vector<PlannedRun>& runs) {
    const bool live = console.errIsTerminal && !line.quiet;
    const int count = static_cast<int>(runs.size());

    // The earlier run with the same target, which a run waits for.
    std::vector<int> waitsFor(runs.size(), -1);
    std::vector<fs::path> identities(runs.size());
    for (int i = 0; i < count; ++i) {
        if (runs[i].paths.targetIsStandardOutput) continue;
        identities[i] = identity(runs[i].paths.target);
        for (int j = i - 1; j >= 0; --j) {
            if (!runs[j].paths.targetIsStandardOutput && identities[j] == identities[i]) {
                waitsFor[i] = j;
                break;
            }
        }
    }

    struct Result {
        bool done = false;
        bool started = false;
        bool failed = false;
        bool stopped = false;
        std::string messages;
    };
    std::vector<Result> results(runs.size());
    std::set<fs::path> written;
    std::mutex lock;  // guards results, written and the next run
    std::condition_variable changed;
    std::mutex lineLock;  // guards the terminal's line
    SharedLineBuffer sharedLine(console.err, lineLock);
    int next = 0;

    const int threads = std::min(line.jobs, count);
    int working = threads;
    auto work = [&] {
        std::ostream lineStream(&sharedLine);
        for (;;) {
            std::unique_lock<std::mutex> held(lock);
            if (next == count || interrupted(console)) {
                --working;
                changed.notify_all();
                return;
            }
            const int i = next++;
            const PlannedRun& planned = runs[i];
            // The run it waits for was taken before it, so it is running or done.
            changed.wait(held, [&] { return waitsFor[i] < 0 || results[waitsFor[i]].done; });
            Result& result = results[i];
            std::ostringstream messages;
            RunWitness witness(planned, line.force, console.out);
            const std::string reason =
                interrupted(console) ? std::string() : refusal(planned, line.force, written);
            held.unlock();

            if (interrupted(console)) {
                // Never started, as in a run one file after another.
            } else if (!reason.empty()) {
                reportError(messages, reason);
                result.failed = true;
            } else if (const std::string why = witness.open(); !why.empty()) {
                reportError(messages, why);
                result.failed = true;
            } else {
                result.started = true;
                std::optional<TerminalProgress> progress;
                if (live) {
                    progress.emplace(messages, lineStream, i + 1, count);
                } else {
                    progress.emplace(messages, false, i + 1, count);
                }
                ConversionRun run(planned.paths, line.settings, nullptr, *progress);
                const FileEnd end =
                    convertFile(run, planned, witness, *progress, line, console, messages);
                result.failed = end.failed;
                result.stopped = end.stopped;
                if (end.finished && !planned.paths.targetIsStandardOutput) {
                    held.lock();
                    written.insert(identities[i]);
                    held.unlock();
                }
            }
            held.lock();
            result.messages = messages.str();
            result.done = true;
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(work);

    // Prints each run's messages once it and every run before it are done.
    int failed = 0;
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return results[i].done || working == 0; });
        if (!results[i].done) {  // never taken: the program was interrupted
            stopped = true;
            break;
        }
        const Result& result = results[i];
        if (result.failed) ++failed;
        stopped = stopped || result.stopped || (!result.started && !result.failed);
        const std::lock_guard<std::mutex> holdLine(lineLock);
        if (live && !result.messages.empty()) console.err << "\r\x1b[K";
        console.err << result.messages << std::flush;
    }
    for (std::thread& worker : workers) worker.join();
    // A signal after every run had ended changed nothing.
    if (stopped) return kInterrupted;
    if (!line.quiet && count > 1) {
        const std::lock_guard<std::mutex> holdLine(lineLock);
        if (live) console.err << "\r\x1b[K";
        console.err << formatBatchSummary(count, failed);
    }
    return failed == 0 ? kAllConverted : kSomeFailed;
}

}  // namespace

int convertAll(const CommandLine& line, const Console& console) {
    const bool live = console.errIsTerminal && !line.quiet;
    const std::vector<PlannedRun> runs = planRuns(line);
    const int count = static_cast<int>(runs.size());
    std::set<fs::path> written;
    int failed = 0;

    if (line.jobs > 1 && count > 1) return convertSideBySide(line, console, runs);
    for (int i = 0; i < count; ++i) {
        if (interrupted(console)) return kInterrupted;
        const PlannedRun& planned = runs[i];
        if (const std::string reason = refusal(planned, line.force, written); !reason.empty()) {
            reportError(console.err, reason);
            ++failed;
            continue;
        }
        RunWitness witness(planned, line.force, console.out);
        if (const std::string why = witness.open(); !why.empty()) {
            reportError(console.err, why);
            ++failed;
            continue;
        }
        TerminalProgress progress(console.err, live, i + 1, count);
        ConversionRun run(planned.paths, line.settings, nullptr, progress);
        // One file at a time: its rows on every thread allowed.
        run.useThreads(line.jobs);
        const FileEnd end =
            convertFile(run, planned, witness, progress, line, console, console.err);
        if (end.finished && !planned.paths.targetIsStandardOutput) {
            written.insert(identity(planned.paths.target));
        }
        if (end.failed) ++failed;
        if (end.stopped) return kInterrupted;
    }
    if (!line.quiet && count > 1) console.err << formatBatchSummary(count, failed);
    return failed == 0 ? kAllConverted : kSomeFailed;
}

int runConverter(const std::vector<std::string>& arguments, const Console& console) {
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (const auto* information = std::get_if<InformationRequest>(&parsed)) {
        console.out << information->text << std::flush;
        return kAllConverted;
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << error->message << std::flush;
        return kUsageError;
    }
    return convertAll(std::get<CommandLine>(parsed), console);
}

}  // namespace qxgpx::cli
