#include "cli/converter.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
#include "core/base/clock_shift.h"
#include "core/files/output_file.h"
#include "core/report/zone_check.h"
#include "core/run/conversion_run.h"
#include "core/terms/run_failure.h"

namespace qxgpx::cli {
namespace fs = std::filesystem;

namespace {

// Many runs one after another each take and free the same buffers: kept by the allocator
// instead of given back to the system and faulted in anew, they cost a small file a fifth
// less. The peak stays that of the largest run.
void keepFreedMemoryForTheNextRun() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

bool interrupted(const Console& console) {
    return console.interrupted != nullptr && console.interrupted->load() != 0;
}

// Returns why `run` must not start, or an empty text. A target that is the source itself or
// a folder is left to the run, which refuses it with its own reason.
// Where the target leads identifies it however it is spelled, so that two sources cannot
// write one file. Looked up as the run starts and again once it wrote the target, which a
// link to no file leads to only then.
// Where the target leads once written: known as the run starts unless its name was a link or
// could not be looked up, which is looked up again.
struct TargetLead {
    fs::path ledTo;
    bool lookAgain = true;

    fs::path once(const PlannedRun& run, PathLeads& leads) const {
        return lookAgain ? leads.of(run.paths.target) : ledTo;
    }
};

std::string refusal(const PlannedRun& run, bool force, const std::set<fs::path>& written,
                    PathLeads& leads, TargetLead& lead) {
    if (run.paths.targetIsStandardOutput || namesOwnDescriptor(run.paths.target)) return {};
    lead.ledTo = leads.of(run.paths.target, lead.lookAgain);
    if (written.count(lead.ledTo) != 0) {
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

// Returns the summary's note of the clock shift, or "" when none was given.
std::string shiftNote(const CommandLine& line) {
    if (line.shift.empty()) return {};
    return "時間平移 " + clockShiftText(line.settings.shift);
}

// How a run that started ended.
struct FileEnd {
    bool finished = false;  // its target is in place
    bool failed = false;    // it failed, or its report could not be written: both kept
    bool stopped = false;   // the program is to end: its target is as it was
};

// Converts one file whose target is allowed and whose report is open, and tells on `messages`
// how it ended: a finished run's summary or a stopped run's interruption. A failed run, its
// report's failure included, has told its reason through `progress`.
FileEnd convertFile(ConversionRun& run, const PlannedRun& planned, RunWitness& witness,
                    TerminalProgress& progress, const CommandLine& line, const Console& console,
                    std::ostream& messages) {
    if (!line.quiet || planned.reported) run.listenWith(&witness.listener());
    witness.tellZone(line.zone, line.settings.namedZone != nullptr || line.settings.autoZone);
    witness.tellCleaning(line.settings);
    // The GPX and its report are put in place together, or neither is.
    run.commitWith(&witness);
    progress.stopOnInterruption(run, console.interrupted);
    FileEnd end;
    switch (run.run()) {
        case RunOutcome::Finished:
            end.finished = true;
            // Only the live line needs a terminal: the summary goes to a file or a pipe too.
            if (!line.quiet) {
                messages << formatSummary(
                    planned.sourceName, planned.targetName, run.totals(), witness.figures(),
                    zoneMismatchText(witness.figures(), line.zone), shiftNote(line));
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
class SideBySideRuns {
  public:
    SideBySideRuns(const CommandLine& line, const Console& console,
                   const std::vector<PlannedRun>& runs);
    // Converts every source and returns the exit status.
    int convertAll();

  private:
    struct Result {
        bool done = false;
        bool started = false;
        bool failed = false;
        bool stopped = false;
        std::string messages;
    };

    const CommandLine& line_;
    const Console& console_;
    const std::vector<PlannedRun>& runs_;
    const LiveLine liveLine_;
    const int count_;
    std::vector<int> waitsFor_;  // the earlier run with the same target, or -1
    std::vector<Result> results_;
    std::set<fs::path> written_;
    PathLeads leads_;
    std::mutex lock_;  // guards results_, written_, leads_, next_ and working_
    std::condition_variable changed_;
    std::mutex lineLock_;  // guards the terminal's line
    SharedLineBuffer sharedLine_;
    int next_ = 0;
    int working_ = 0;

    // Takes one run after another until none is left or the program is to end.
    void work();
    // Converts run `i` unless it is refused or the program is to end, and keeps in its result
    // how it went; `held` holds lock_ on the way in and out.
    void convertOne(int i, std::unique_lock<std::mutex>& held, std::ostream& messages,
                    std::ostream& lineStream);
    // Prints each run's messages once it and every run before it are done, counting the
    // failed ones; true when the program is to end.
    bool printInOrder(int& failed);
};

SideBySideRuns::SideBySideRuns(const CommandLine& line, const Console& console,
                               const std::vector<PlannedRun>& runs)
    : line_(line),
      console_(console),
      runs_(runs),
      liveLine_(liveLineFor(console.errIsTerminal, console.errTakesEscapes, line.quiet)),
      count_(static_cast<int>(runs.size())),
      waitsFor_(runs.size(), -1),
      results_(runs.size()),
      sharedLine_(console.err, lineLock_) {
    for (int i = 0; i < count_; ++i) {
        if (runs[i].paths.targetIsStandardOutput) continue;
        for (int j = i - 1; j >= 0; --j) {
            if (!runs[j].paths.targetIsStandardOutput &&
                runs[j].targetLeadsTo == runs[i].targetLeadsTo) {
                waitsFor_[i] = j;
                break;
            }
        }
    }
}

void SideBySideRuns::work() {
    std::ostream lineStream(&sharedLine_);
    for (;;) {
        std::unique_lock<std::mutex> held(lock_);
        if (next_ == count_ || interrupted(console_)) {
            --working_;
            changed_.notify_all();
            return;
        }
        const int i = next_++;
        // The run it waits for was taken before it, so it is running or done.
        changed_.wait(held, [&] { return waitsFor_[i] < 0 || results_[waitsFor_[i]].done; });
        std::ostringstream messages;
        convertOne(i, held, messages, lineStream);
        results_[i].messages = messages.str();
        results_[i].done = true;
        changed_.notify_all();
    }
}

void SideBySideRuns::convertOne(int i, std::unique_lock<std::mutex>& held, std::ostream& messages,
                                std::ostream& lineStream) {
    const PlannedRun& planned = runs_[i];
    Result& result = results_[i];
    RunWitness witness(planned, line_.force, console_.out, console_.outFile);
    TargetLead lead;
    const std::string reason = interrupted(console_)
                                   ? std::string()
                                   : refusal(planned, line_.force, written_, leads_, lead);
    held.unlock();

    if (interrupted(console_)) {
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
        if (liveLine_ != LiveLine::Off) {
            progress.emplace(messages, lineStream, liveLine_, i + 1, count_);
        } else {
            progress.emplace(messages, LiveLine::Off, i + 1, count_);
        }
        ConversionRun run(planned.paths, line_.settings, nullptr, *progress);
        const FileEnd end =
            convertFile(run, planned, witness, *progress, line_, console_, messages);
        result.failed = end.failed;
        result.stopped = end.stopped;
        if (end.finished && !planned.paths.targetIsStandardOutput) {
            held.lock();
            written_.insert(lead.once(planned, leads_));
            held.unlock();
        }
    }
    held.lock();
}

bool SideBySideRuns::printInOrder(int& failed) {
    bool stopped = false;
    for (int i = 0; i < count_; ++i) {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return results_[i].done || working_ == 0; });
        if (!results_[i].done) return true;  // never taken: the program was interrupted
        const Result& result = results_[i];
        if (result.failed) ++failed;
        stopped = stopped || result.stopped || (!result.started && !result.failed);
        const std::lock_guard<std::mutex> holdLine(lineLock_);
        if (!result.messages.empty()) console_.err << lineClearing(liveLine_, terminalColumns());
        console_.err << result.messages << std::flush;
    }
    return stopped;
}

int SideBySideRuns::convertAll() {
    const int threads = std::min(line_.jobs, count_);
    working_ = threads;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back([this] { work(); });
    int failed = 0;
    const bool stopped = printInOrder(failed);
    for (std::thread& worker : workers) worker.join();
    // A signal after every run had ended changed nothing.
    if (stopped) return kInterrupted;
    if (!line_.quiet && count_ > 1) {
        const std::lock_guard<std::mutex> holdLine(lineLock_);
        console_.err << lineClearing(liveLine_, terminalColumns());
        console_.err << formatBatchSummary(count_, failed);
    }
    return failed == 0 ? kAllConverted : kSomeFailed;
}

// Writes the text of --help or --version; one that cannot be written is told, and ends the
// program with a failure, so that a script sees that it has nothing.
int writeInformation(const std::string& text, const Console& console) {
    bool written = false;
    std::error_code reason;
    if (console.outFile != nullptr) {
        // Through the C file, every write checked, so that the system's reason is known.
        console.out.flush();
        FileStreamBuffer buffer(console.outFile);
        std::ostream stream(&buffer);
        stream << text;
        written = stream.good() && buffer.close(false);
        reason = buffer.error();
    } else {
        written = (console.out << text << std::flush).good();
    }
    if (written) return kAllConverted;
    reportError(console.err, "寫入標準輸出時發生錯誤" +
                                 (reason ? "：" + systemReasonText(reason) : std::string()));
    return kSomeFailed;
}

}  // namespace

int convertAll(const CommandLine& line, const Console& console) {
    const LiveLine liveLine =
        liveLineFor(console.errIsTerminal, console.errTakesEscapes, line.quiet);
    const std::vector<PlannedRun> runs = planRuns(line);
    const int count = static_cast<int>(runs.size());
    std::set<fs::path> written;
    PathLeads leads;
    int failed = 0;
    if (const std::string clash = sourceClash(runs); !clash.empty()) {
        reportError(console.err, clash);
        return kUsageError;
    }

    if (count > 1) keepFreedMemoryForTheNextRun();
    if (line.jobs > 1 && count > 1) return SideBySideRuns(line, console, runs).convertAll();
    for (int i = 0; i < count; ++i) {
        if (interrupted(console)) return kInterrupted;
        const PlannedRun& planned = runs[i];
        TargetLead lead;
        if (const std::string reason = refusal(planned, line.force, written, leads, lead);
            !reason.empty()) {
            reportError(console.err, reason);
            ++failed;
            continue;
        }
        RunWitness witness(planned, line.force, console.out, console.outFile);
        if (const std::string why = witness.open(); !why.empty()) {
            reportError(console.err, why);
            ++failed;
            continue;
        }
        TerminalProgress progress(console.err, liveLine, i + 1, count);
        ConversionRun run(planned.paths, line.settings, nullptr, progress);
        // One file at a time: its rows on every thread allowed.
        run.useThreads(line.jobs);
        const FileEnd end =
            convertFile(run, planned, witness, progress, line, console, console.err);
        if (end.finished && !planned.paths.targetIsStandardOutput) {
            written.insert(lead.once(planned, leads));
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
        return writeInformation(information->text, console);
    }
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << error->message << std::flush;
        return kUsageError;
    }
    return convertAll(std::get<CommandLine>(parsed), console);
}

}  // namespace qxgpx::cli
