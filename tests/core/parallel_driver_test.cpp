#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include "core/base/read_alignment_p.h"
#include "core/drive/conversion_driver_factory.h"
#include "core/drive/parallel/parallel_driver_p.h"
#include "core/log/line_splitter.h"
#include "tests/core/fakes.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {

constexpr std::size_t kPiece = ParallelDriver::kPieceSize;
constexpr std::size_t kKept = LineSplitter::kMaxLineLength;

struct Outcome {
    std::string gpx;
    std::vector<std::string> calls;
    RunTotals totals;
    bool good = true;
};

// How the bytes reach the driver: feed() in chunks of a size (0: all at once), read
// straight into its room in steps of at most a size, as a run reads a stream, or read by the
// driver's workers from a file in parts of their own.
struct Feeding {
    bool intoRoom = false;
    std::size_t chunk = 0;
    bool fromFile = false;
};

// Has the driver read `log` from a file of its own, in parts.
void convertFile(ConversionDriver& driver, const std::string& log) {
    const TemporaryFolder folder;
    const auto path = folder.path() / "log.csv";
    {
        std::ofstream file(path, std::ios::binary);
        file << log;
    }
    std::FILE* const file = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::uint64_t lastRead = 0;
    const std::error_code error = driver.convertFile(file, [&](std::uint64_t bytes) {
        EXPECT_GE(bytes, lastRead) << "the bytes read only grow";
        lastRead = bytes;
    });
    std::fclose(file);
    EXPECT_FALSE(error) << error.message();
}

// Converts `log` on `threads` threads; `configure` may set up the sink, e.g. to stop.
Outcome convert(const std::string& log, int threads, Feeding feeding, FakeSettings settings = {},
                const std::function<void(RecordingSink&, ConversionDriver&)>& configure = {}) {
    // The threaded driver is only for settings that never change, which tell so.
    settings.fixed = true;
    std::ostringstream out;
    RecordingSink sink;
    const auto driver = makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
    if (configure) configure(sink, *driver);
    driver->start();
    std::size_t at = 0;
    if (feeding.fromFile) {
        EXPECT_EQ(driver->readsFileParts(), threads > 1 && kThreadsAvailable);
        if (driver->readsFileParts()) {
            convertFile(*driver, log);
            at = log.size();
        }
    }
    while (at < log.size() && !driver->stopped()) {
        std::size_t size = feeding.chunk == 0 ? log.size() - at : feeding.chunk;
        size = std::min(size, log.size() - at);
        if (feeding.intoRoom) {
            const std::span<char> room = driver->lend();
            size = std::min(size, room.size());
            std::memcpy(room.data(), log.data() + at, size);
            driver->commit(size);
        } else {
            driver->feed(std::string_view(log).substr(at, size));
        }
        at += size;
    }
    driver->finish();
    return {out.str(), sink.calls, driver->totals(), driver->outputGood()};
}

void expectSame(const Outcome& threaded, const Outcome& alone, const std::string& what) {
    EXPECT_EQ(threaded.gpx.size(), alone.gpx.size()) << what;
    EXPECT_TRUE(threaded.gpx == alone.gpx) << what << ": the GPX differs";
    EXPECT_EQ(threaded.calls, alone.calls) << what;
    EXPECT_EQ(threaded.totals.tracks, alone.totals.tracks) << what;
    EXPECT_EQ(threaded.totals.pointsWritten, alone.totals.pointsWritten) << what;
    EXPECT_EQ(threaded.totals.linesPassedOver, alone.totals.linesPassedOver) << what;
}

// Rows a few seconds apart with pauses that start tracks, speeds that the filter keeps and
// drops, some lines for the exact reader, and the given line end; or, `sameLength`, plain
// rows all of one length.
std::string rows(std::size_t count, const std::string& end, std::size_t firstRow = 0,
                 bool sameLength = false) {
    std::string log;
    for (std::size_t i = firstRow; i < firstRow + count; ++i) {
        const std::size_t seconds = i * 7 + (i / 5000) * 7200;
        const std::size_t day = 1 + seconds / 86400 % 28;
        const std::size_t clock = seconds % 86400;
        char line[128];
        const char* form =
            sameLength    ? "2008-02-%02zu %02zu:%02zu:%02zu,121.5%zu,E,25.0,N,9.4,%02zu"
            : i % 97 == 0 ? "2008-02-%02zu %02zu:%02zu:%02zu,121.5,,,1,E,25.0,N,1%zu,%zu"
            : i % 89 == 0 ? "garbage %02zu %02zu %02zu %02zu %zu %zu"
                          : "2008-02-%02zu %02zu:%02zu:%02zu,121.5%zu,E,25.0,N,9.4,%zu";
        std::snprintf(line, sizeof line, form, day, clock / 3600, clock / 60 % 60, clock % 60,
                      i % 10, i % 90);
        log += line;
        log += end;
    }
    return log;
}

// A first line of a length that puts the end of the first piece on `at` bytes into a row of
// `rowLength` bytes, so that a cut falls exactly there.
std::string headerPlacing(std::size_t at, std::size_t rowLength) {
    std::size_t length = (kPiece - at) % rowLength;
    while (length < 3) length += rowLength;
    return std::string(length - 2, 'h') + "\r\n";
}

struct LogCase {
    const char* name;
    std::string log;
};

std::vector<LogCase> logs() {
    const std::size_t crlfRow = rows(1, "\r\n", 3, true).size();
    std::vector<LogCase> cases = {
        {"CrLf", rows(20000, "\r\n")},
        {"Lf", rows(20000, "\n")},
        {"LoneCr", rows(20000, "\r")},
        {"PieceEndsInCrOfCrLf", headerPlacing(crlfRow - 1, crlfRow) + rows(20000, "\r\n", 3, true)},
        {"PieceEndsBeforeCrLf", headerPlacing(crlfRow - 2, crlfRow) + rows(20000, "\r\n", 3, true)},
        {"NoEndAfterTheLastLine", rows(10000, "\n") + "2008-03-01 00:00:00,121.5,E,25.0,N,9,30"},
        {"Empty", ""},
    };
    // Lines as long as the splitter keeps, one more, and far longer, one of them a row.
    std::string longLines = rows(3000, "\r\n");
    longLines += std::string(kKept, 'x') + "\r\n";
    longLines += rows(3000, "\r\n", 3000);
    longLines += std::string(kKept + 1, 'y') + "\r";
    longLines += '\n';
    longLines += rows(3000, "\r\n", 6000);
    longLines += "2008-03-01 00:00:00,121.5,E,25.0,N,9,30," + std::string(3 * kKept, 'z') + "\r";
    longLines += rows(3000, "\r\n", 9000);
    longLines += std::string(kKept + kPiece / 2, 'w');
    cases.push_back({"LinesBeyondTheKeptLength", longLines});
    return cases;
}

class ThreadedEngine : public ::testing::TestWithParam<LogCase> {};

TEST_P(ThreadedEngine, WritesTheSameGpxNotificationsAndTotals) {
    const std::string& log = GetParam().log;
    // The speed extension is written from the field's text, whether the filter reads it or not.
    // A clock shift moves the times and the names' dates the threads write alike.
    for (const auto& [filter, speeds, shift] :
         {std::tuple{true, false, ""}, std::tuple{false, false, ""}, std::tuple{false, true, ""},
          std::tuple{true, false, "-10:30:05"}}) {
        FakeSettings settings;
        settings.filter = filter;
        settings.speedExtension = speeds;
        settings.shift = shift;
        const Outcome alone = convert(log, 1, {}, settings);
        ASSERT_GT(alone.gpx.size(), 0u);
        // Every row of the logs but the lines kept whole has a speed.
        EXPECT_EQ(alone.gpx.find("<gpxtpx:speed>") != std::string::npos,
                  speeds && alone.gpx.find("<trkpt") != std::string::npos);
        for (int threads : {2, 4}) {
            for (Feeding feeding : {Feeding{false, 0}, Feeding{false, 4099}, Feeding{true, 10007},
                                    Feeding{false, 0, true}}) {
                expectSame(convert(log, threads, feeding, settings), alone,
                           std::to_string(threads) + " threads, chunk " +
                               std::to_string(feeding.chunk) + (feeding.intoRoom ? " read" : "") +
                               (feeding.fromFile ? " from a file" : "") +
                               (filter ? "" : ", no filter") + (speeds ? ", speed extension" : "") +
                               (*shift == '\0' ? "" : ", shifted"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, ThreadedEngine, ::testing::ValuesIn(logs()),
                         [](const auto& info) { return std::string(info.param.name); });

// A line at the line limit, or past it, whose bytes after a row's seven fields are of one
// kind, ended in one way, between usual rows.
struct LimitCase {
    std::string name;
    std::string log;
    std::string around;  // the log without that line
    bool isRow;          // at the limit, where it is read as any line is
};

std::vector<LimitCase> limitCases() {
    const std::string row = "2008-03-01 00:00:00,121.5,E,25.0,N,9,30";
    const std::string elevationStart = "2008-03-01 00:00:00,121.5,E,25.0,N,9.";
    // Each makes a line of `n` bytes that is a row when read whole.
    const std::vector<std::pair<std::string, std::function<std::string(std::size_t)>>> kinds = {
        {"EighthField",
         [&](std::size_t n) { return row + "," + std::string(n - row.size() - 1, 'z'); }},
        // Runs that leave a comma each once ",,," is removed, so more fields; and commas alone.
        {"CommaRuns",
         [&](std::size_t n) {
             std::string line = row;
             while (line.size() < n) line += ",,,,x";
             return line.substr(0, n);
         }},
        {"TrailingCommas", [&](std::size_t n) { return row + std::string(n - row.size(), ','); }},
        {"LongField",
         [&](std::size_t n) {
             return elevationStart + std::string(n - elevationStart.size() - 3, '0') + ",30";
         }},
        {"TrailingSpaces", [&](std::size_t n) { return row + std::string(n - row.size(), ' '); }},
    };
    const std::vector<std::pair<std::string, std::size_t>> lengths = {
        {"AtTheLimit", kKept}, {"OneByteOver", kKept + 1}, {"FarOver", 2 * kKept + kPiece / 2}};
    // No end: the log's last line.
    const std::vector<std::pair<std::string, std::string>> ends = {
        {"CrLf", "\r\n"}, {"Lf", "\n"}, {"Cr", "\r"}, {"NoEnd", ""}};
    std::vector<LimitCase> cases;
    for (const auto& [kind, make] : kinds) {
        for (const auto& [lengthName, length] : lengths) {
            for (const auto& [endName, end] : ends) {
                const std::string before = rows(300, end.empty() ? "\n" : end);
                const std::string after = end.empty() ? "" : rows(300, end, 300);
                cases.push_back({kind + lengthName + endName, before + make(length) + end + after,
                                 before + after, length <= kKept});
            }
        }
    }
    return cases;
}

class LineLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LineLimit, PassesOverEveryLinePastItWhateverItHolds) {
    const LimitCase& c = GetParam();
    FakeSettings settings;
    settings.filter = false;  // every row read is a point
    const RunTotals around = convert(c.around, 1, {}, settings).totals;
    ASSERT_GT(around.pointsWritten, 0);
    const std::int64_t row = c.isRow ? 1 : 0;
    // Alone, fed at once, in chunks as a pipe gives them and read into the room; on threads
    // from a stream and from a file in parts.
    const std::vector<std::pair<int, Feeding>> drivers = {
        {1, Feeding{false, 0}},           {1, Feeding{false, 4099}}, {1, Feeding{true, 10007}},
        {4, Feeding{false, 0}},           {4, Feeding{true, 10007}}, {4, Feeding{false, 0, true}},
        {2, Feeding{false, 65537, true}},
    };
    for (const auto& [threads, feeding] : drivers) {
        const std::string what = std::to_string(threads) + " threads, chunk " +
                                 std::to_string(feeding.chunk) + (feeding.intoRoom ? " read" : "") +
                                 (feeding.fromFile ? " from a file" : "");
        const RunTotals totals = convert(c.log, threads, feeding, settings).totals;
        EXPECT_EQ(totals.pointsWritten, around.pointsWritten + row) << what;
        EXPECT_EQ(totals.linesPassedOver, around.linesPassedOver + 1 - row) << what;
        EXPECT_EQ(totals.longLinesPassedOver, 1 - row) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LineLimit, ::testing::ValuesIn(limitCases()),
                         [](const auto& info) { return info.param.name; });

TEST(ThreadedEngineStop, LeavesTheRestUnreadAsAloneAtAnyPoint) {
    const std::string log = rows(20000, "\r\n");
    for (std::int32_t stopAt : {1, 777, 4999, 9001}) {
        auto stopping = [stopAt](RecordingSink& sink, ConversionDriver& driver) {
            std::int32_t points = 0;
            sink.onPoint = [&driver, stopAt, points](std::int32_t) mutable {
                if (++points == stopAt) driver.stop();
            };
        };
        const Outcome alone = convert(log, 1, {}, {}, stopping);
        ASSERT_LT(alone.totals.pointsWritten, 20000) << stopAt;
        for (int threads : {2, 4}) {
            const Outcome threaded = convert(log, threads, {true, 1 << 20}, {}, stopping);
            EXPECT_EQ(threaded.calls, alone.calls) << stopAt;
            EXPECT_EQ(threaded.totals.pointsWritten, alone.totals.pointsWritten) << stopAt;
            EXPECT_EQ(threaded.totals.linesPassedOver, alone.totals.linesPassedOver) << stopAt;
            EXPECT_EQ(threaded.gpx.find("</gpx>"), std::string::npos) << "no tail after a stop";
        }
    }
}

// Records what a listener is told, and stops the driver at the `stopAt`th notification of
// the kind asked for.
struct StoppingListener : RunListener {
    enum class At { PassedOver, Track, Point };
    std::vector<std::string>& calls;
    ConversionDriver* driver = nullptr;
    At at = At::Point;
    int stopAt = 0;
    int seen = 0;

    StoppingListener(std::vector<std::string>& into, At where, int count)
        : calls(into), at(where), stopAt(count) {}
    void count(At kind) {
        if (kind == at && ++seen == stopAt) driver->stop();
    }
    void linePassedOver(std::int64_t number, PassOverReason, std::string_view) override {
        calls.push_back("passed over " + std::to_string(number));
        count(At::PassedOver);
    }
    void trackStarted(std::string_view name) override {
        calls.push_back("track " + std::string(name));
        count(At::Track);
    }
    void pointWritten(const WrittenPoint& point) override {
        calls.push_back("point " + std::string(point.latitude));
        count(At::Point);
    }
};

TEST(ThreadedEngineStop, InsideAListenersNotificationTellsNothingMoreThanAlone) {
    // Lines passed over among rows, and runs of them at the ends of pieces.
    std::string log = rows(20000, "\r\n");
    for (std::size_t at = 100000; at < log.size(); at += ParallelDriver::kPieceSize) {
        log.insert(log.find('\n', at) + 1, "bad\r\nworse\r\n");
    }
    using At = StoppingListener::At;
    for (auto [at, count] : {std::pair{At::PassedOver, 1}, std::pair{At::PassedOver, 60},
                             std::pair{At::Track, 2}, std::pair{At::Point, 3001}}) {
        std::vector<std::string> alone;
        for (int threads : {1, 2, 4}) {
            std::vector<std::string> calls;
            StoppingListener listener(calls, at, count);
            const Outcome outcome = convert(log, threads, {true, 1 << 16}, {},
                                            [&listener](RecordingSink&, ConversionDriver& driver) {
                                                listener.driver = &driver;
                                                driver.setListener(&listener);
                                            });
            EXPECT_EQ(outcome.gpx.find("</gpx>"), std::string::npos) << "no tail after a stop";
            calls.insert(calls.end(), outcome.calls.begin(), outcome.calls.end());
            if (threads == 1) {
                ASSERT_EQ(listener.seen, count);
                alone = calls;
            } else {
                EXPECT_TRUE(calls == alone)
                    << threads << " threads, stopped at " << count << ": " << calls.size()
                    << " notifications, alone " << alone.size() << ", last "
                    << (calls.empty() ? "" : calls.back()) << ", alone "
                    << (alone.empty() ? "" : alone.back());
            }
        }
    }
}

// Takes `room` bytes, then fails every write, as a disk that fills.
class FillingBuffer : public std::streambuf {
  public:
    explicit FillingBuffer(std::size_t room) : room_(room) {}

  protected:
    std::streamsize xsputn(const char*, std::streamsize size) override {
        if (static_cast<std::size_t>(size) > room_) {
            room_ = 0;
            return 0;
        }
        room_ -= static_cast<std::size_t>(size);
        return size;
    }
    int_type overflow(int_type ch) override {
        return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(ch) : traits_type::eof();
    }

  private:
    std::size_t room_;
};

TEST(ThreadedEngineOutput, TellsOfAStreamThatFailsAndWritesNoMore) {
    const std::string log = rows(20000, "\r\n");
    for (int threads : {1, 3}) {
        FillingBuffer full(1 << 20);
        std::ostream out(&full);
        FakeSettings settings;
        settings.fixed = true;
        RecordingSink sink;
        const auto driver =
            makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
        driver->start();
        bool failedWhileFed = false;
        for (std::size_t at = 0; at < log.size(); at += 1 << 20) {
            driver->feed(std::string_view(log).substr(at, 1 << 20));
            failedWhileFed = failedWhileFed || !driver->outputGood();
        }
        driver->finish();
        EXPECT_TRUE(failedWhileFed || !driver->outputGood()) << threads;
        EXPECT_FALSE(driver->outputGood()) << threads;
        EXPECT_FALSE(out.good()) << threads;
    }
}

TEST(EngineRoom, LiesWhereTheSystemCopiesTheSourceFastest) {
    // Steps of odd sizes, so that pieces start at every offset; LF alone, so that no piece
    // ends between a CR and its LF, which the room then skips through a scratch buffer.
    const std::string log = rows(20000, "\n");
    for (int threads : {1, 3}) {
        for (std::size_t step : {1000, 4097, 65537}) {
            FakeSettings settings;
            settings.fixed = true;
            std::ostringstream out;
            RecordingSink sink;
            const auto driver =
                makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
            driver->start();
            for (std::size_t at = 0; at < log.size();) {
                const std::span<char> room = driver->lend();
                const auto address = reinterpret_cast<std::uintptr_t>(room.data());
                ASSERT_EQ((address - at) % kReadAlignment, 0u)
                    << threads << " threads, step " << step << ", at " << at;
                const std::size_t size = std::min({step, room.size(), log.size() - at});
                std::memcpy(room.data(), log.data() + at, size);
                driver->commit(size);
                at += size;
            }
            driver->finish();
            EXPECT_TRUE(out.str() == convert(log, 1, {}).gpx) << threads << ", " << step;
        }
    }
}

}  // namespace
}  // namespace qxgpx::testing
