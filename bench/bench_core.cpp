// Throughput of the conversion on a generated log of a million rows, with the window's default
// settings: in memory through the driver that makeConversionDriver returns, and file to file
// through ConversionRun.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "bench/log_generator.h"
#include "core/drive/conversion_driver_factory.h"
#include "core/report/run_report.h"
#include "core/run/conversion_run.h"
#include "core/terms/progress_sink.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kRows = 1'000'000;
constexpr std::uint64_t kSeed = 1;
// The size in which ConversionRun reads its source.
constexpr std::size_t kChunk = 1 << 20;

// The settings the command line runs with by default, with or without the filter.
qxgpx::RunSettings fixedSettings(bool filter) {
    return std::get<qxgpx::RunSettings>(
        qxgpx::readRunSettings({filter, "80", "2", "60", "+08:00"}));
}

class NoProgress final : public qxgpx::ProgressSink {
  public:
    void runStarted() override {}
    void trackStarted(const std::string&) override {}
    void pointWritten(std::int32_t) override {}
    void runFinished() override {}
    void runFailed(const std::string& reason) override { failure = reason; }

    std::string failure;
};

// Counts and forgets what is written, through a put area as a file's buffer would: small
// writes are copied into it, and one larger than the area passes it by, as the file's buffer
// hands such a write to the system without a copy.
class DiscardBuffer final : public std::streambuf {
  public:
    DiscardBuffer() { setp(area_, area_ + sizeof area_); }

    std::uint64_t written() const {
        return flushed_ + static_cast<std::uint64_t>(pptr() - pbase());
    }

  protected:
    int_type overflow(int_type ch) override {
        emptyArea();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) sputc(traits_type::to_char_type(ch));
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n < static_cast<std::streamsize>(sizeof area_)) return std::streambuf::xsputn(s, n);
        emptyArea();
        benchmark::DoNotOptimize(s);
        flushed_ += static_cast<std::uint64_t>(n);
        return n;
    }

  private:
    void emptyArea() {
        flushed_ += static_cast<std::uint64_t>(pptr() - pbase());
        setp(area_, area_ + sizeof area_);
    }

    char area_[1 << 16];
    std::uint64_t flushed_ = 0;
};

// The generated log, in memory and in a file of a folder removed at exit.
struct SourceLog {
    std::string text;
    fs::path folder;
    fs::path file;

    SourceLog() : text(qxgpx::bench::makeLog({.rows = kRows, .seed = kSeed})) {
        folder =
            fs::temp_directory_path() /
            ("qxgpx-bench-" + std::to_string(static_cast<unsigned long long>(
                                  fs::file_time_type::clock::now().time_since_epoch().count())));
        fs::create_directories(folder);
        file = folder / "source.csv";
        std::ofstream(file, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~SourceLog() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    SourceLog(const SourceLog&) = delete;
    SourceLog& operator=(const SourceLog&) = delete;
};

const SourceLog& sourceLog() {
    static const SourceLog log;
    return log;
}

// Reports bytes_per_second in MiB/s as the library does, and MB_per_second in units of
// 1,000,000 bytes, the unit of the throughput target.
void report(benchmark::State& state, std::uint64_t sourceBytes) {
    const auto bytes = state.iterations() * sourceBytes;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
    state.counters["MB_per_second"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}

// Converts the generated log in memory on `threads` threads, as often as the state asks.
void convertInMemory(benchmark::State& state, const qxgpx::RunSettings& settings, int threads) {
    const std::string_view text = sourceLog().text;
    NoProgress progress;
    std::uint64_t gpxBytes = 0;
    qxgpx::RunTotals totals;
    for (auto _ : state) {
        DiscardBuffer discard;
        std::ostream out(&discard);
        const auto driver = qxgpx::makeConversionDriver(threads, settings, nullptr, progress, out);
        driver->start();
        for (std::size_t at = 0; at < text.size(); at += kChunk) {
            driver->feed(text.substr(at, kChunk));
        }
        driver->finish();
        gpxBytes = discard.written();
        totals = driver->totals();
        benchmark::DoNotOptimize(gpxBytes);
    }
    report(state, text.size());
    state.counters["gpx_MB"] = static_cast<double>(gpxBytes) / 1e6;
    state.counters["tracks"] = static_cast<double>(totals.tracks);
    state.counters["points"] = static_cast<double>(totals.pointsWritten);
}

// Arguments: the driver's threads, and the speed filter on (1) or off (0).
void BM_EngineInMemory(benchmark::State& state) {
    convertInMemory(state, fixedSettings(state.range(1) != 0), static_cast<int>(state.range(0)));
}

// Arguments: the driver's threads, and the zone: the label +08:00 (0) or the zone named
// Europe/Berlin (1), whose rules decide each row's offset; filter on.
void BM_EngineInZone(benchmark::State& state) {
    const char* const zone = state.range(1) == 0 ? "+08:00" : "Europe/Berlin";
    const qxgpx::RunSettings settings =
        std::get<qxgpx::RunSettings>(qxgpx::readRunSettings({true, "80", "2", "60", zone}));
    convertInMemory(state, settings, static_cast<int>(state.range(0)));
}

// Arguments: the driver's threads, and each point's logged speed written (1, as
// --speed-extension) or not (0); filter on, +08:00. Both in one run, so that their times compare.
void BM_EngineSpeedExtension(benchmark::State& state) {
    qxgpx::RunSettings settings = fixedSettings(true);
    settings.speedExtension = state.range(1) != 0;
    convertInMemory(state, settings, static_cast<int>(state.range(0)));
}

// Arguments: the driver's threads, and the cleaning: none (0), or all three (1): a jump limit
// of 300 km/h, repeated and backward times and empty tracks left out; filter on.
void BM_EngineCleaning(benchmark::State& state) {
    qxgpx::RunSettings settings = fixedSettings(true);
    if (state.range(1) != 0) {
        settings.maxJump = 300.0;
        settings.dropRepeatedTimes = true;
        settings.dropEmptyTracks = true;
    }
    convertInMemory(state, settings, static_cast<int>(state.range(0)));
}

// A log of 1 % malformed lines, as a report lists them.
const std::string& malformedLog() {
    static const std::string text =
        qxgpx::bench::makeLog({.rows = kRows, .seed = kSeed, .malformedShare = 0.01});
    return text;
}

// Arguments: the driver's threads, and who listens: no one (0), the figures of the summary line
// alone (1), or a report as --report writes it (2), its CSV to a discarding stream.
void BM_EngineReporting(benchmark::State& state) {
    const std::string_view text = malformedLog();
    const qxgpx::RunSettings settings = fixedSettings(true);
    const int threads = static_cast<int>(state.range(0));
    const auto listening = state.range(1);
    NoProgress progress;
    qxgpx::RunTotals totals;
    for (auto _ : state) {
        DiscardBuffer discard, csvDiscard;
        std::ostream out(&discard), csv(&csvDiscard);
        qxgpx::RunReport report(listening == 2 ? &csv : nullptr);
        const auto driver = qxgpx::makeConversionDriver(threads, settings, nullptr, progress, out);
        if (listening != 0) driver->setListener(&report);
        driver->start();
        for (std::size_t at = 0; at < text.size(); at += kChunk) {
            driver->feed(text.substr(at, kChunk));
        }
        driver->finish();
        report.finish(driver->totals());
        totals = driver->totals();
        benchmark::DoNotOptimize(csvDiscard.written());
    }
    report(state, text.size());
    state.counters["passed_over"] = static_cast<double>(totals.linesPassedOver);
}

// Argument: the run's threads.
void BM_ConversionRunFileToFile(benchmark::State& state) {
    const SourceLog& log = sourceLog();
    const fs::path target = log.folder / "target.gpx";
    const qxgpx::RunSettings settings = fixedSettings(true);
    NoProgress progress;
    for (auto _ : state) {
        qxgpx::ConversionRun run(log.file.string(), target.string(), settings, nullptr, progress);
        run.useThreads(static_cast<int>(state.range(0)));
        if (run.run() != qxgpx::RunOutcome::Finished) {
            state.SkipWithError(("run failed: " + progress.failure).c_str());
            break;
        }
    }
    report(state, log.text.size());
    std::error_code error;
    const auto gpxBytes = fs::file_size(target, error);
    if (!error) state.counters["gpx_MB"] = static_cast<double>(gpxBytes) / 1e6;
}

BENCHMARK(BM_EngineInMemory)
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->ArgNames({"threads", "filter"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_EngineInZone)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"threads", "named"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_EngineSpeedExtension)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"threads", "speed"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_EngineCleaning)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"threads", "cleaning"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_EngineReporting)
    ->ArgsProduct({{1, 4}, {0, 1, 2}})
    ->ArgNames({"threads", "report"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_ConversionRunFileToFile)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
