// Sources that are streams, not files: a FIFO, a device and a process substitution are read
// as standard input is, to the same GPX as the file they carry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

TEST(StreamSource, FifoIsReadToItsEnd) {
    TemporaryFolder folder;
    ASSERT_EQ(mkfifo((folder / "log.fifo").c_str(), 0600), 0);
    // Far more than a FIFO holds, so that the program reads while it is written.
    const std::string log = longLog(40000);
    std::thread writer([&] {
        // Opened once the program reads, so that a program that never does fails the test
        // instead of leaving this thread waiting.
        int end = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (end < 0 && std::chrono::steady_clock::now() < deadline) {
            end = open((folder / "log.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (end >= 0) fcntl(end, F_SETFL, 0);
        for (std::size_t at = 0; end >= 0 && at < log.size();) {
            const ssize_t put = ::write(end, log.data() + at, log.size() - at);
            if (put <= 0) break;
            at += static_cast<std::size_t>(put);
        }
        if (end >= 0) close(end);
    });
    const ProgramResult finish =
        runConvert({.arguments = {"log.fifo", "-o", "out.gpx"}, .folder = folder.path()});
    writer.join();
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;

    writeFile(folder / "log.csv", log);
    ASSERT_EQ(runConvert({.arguments = {"log.csv", "-o", "file.gpx"}, .folder = folder.path()})
                  .exitStatus,
              0);
    EXPECT_EQ(readFile(folder / "out.gpx"), readFile(folder / "file.gpx"));
}

TEST(StreamSource, ProcessSubstitutionIsRead) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", workedExampleLog());
    const ProgramResult finish =
        runProgram({.program = "/bin/bash",
                    .arguments = {"-c", "\"$P\" -q <(cat log.csv) -o out.gpx"},
                    .folder = folder.path(),
                    .environment = {"P=" + convertProgram()}});
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(finish.err, "");
    EXPECT_EQ(readFile(folder / "out.gpx"), workedExampleGpx());
}

TEST(StreamSource, DeviceIsRead) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    TemporaryFolder folder;
    // A null device of the test's own, never the system's.
    ASSERT_EQ(mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    writeFile(folder / "empty.csv", "");
    const ProgramResult device =
        runConvert({.arguments = {"null", "-o", "out.gpx"}, .folder = folder.path()});
    const ProgramResult file =
        runConvert({.arguments = {"empty.csv", "-o", "file.gpx"}, .folder = folder.path()});
    // Read as the empty file it gives, whatever a run makes of that.
    EXPECT_EQ(device.exitStatus, file.exitStatus) << device.err;
    EXPECT_EQ(device.err.find("不是檔案"), std::string::npos) << device.err;
    ASSERT_EQ(fs::exists(folder / "out.gpx"), fs::exists(folder / "file.gpx"));
    if (fs::exists(folder / "file.gpx")) {
        EXPECT_EQ(readFile(folder / "out.gpx"), readFile(folder / "file.gpx"));
    }
}

}  // namespace
}  // namespace qxgpx::testing
