// Files as users have them on every system: Chinese names, binary standard streams, UTF-8
// messages. Run on Linux and, in the Windows build, under wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {

const std::filesystem::path kProgram = QXGPX_CONVERT_PROGRAM;

struct NameCase {
    const char* name;
    std::vector<std::string> folders;
    std::string source;
    std::vector<std::string> arguments;
    std::string target;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ChineseFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ChineseFileNames, AreReadAndWrittenUnderTheirOwnNames) {
    const NameCase& c = GetParam();
    TemporaryFolder folder;
    for (const std::string& name : c.folders) std::filesystem::create_directory(folder / name);
    writeFile(folder / c.source, workedExampleLog());

    const ProgramResult finish = runProgram({kProgram, c.arguments, folder.path()});

    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    // A folder of -d is joined with the system's separator.
    std::string err = finish.err;
    std::replace(err.begin(), err.end(), '\\', '/');
    EXPECT_EQ(err, c.source + " → " + c.target +
                       "：2 條軌跡，寫入 3 點，共 0.1 公里，0 小時 01 分，略過 1 行\n");
    std::vector<std::string> expected{c.source, c.target};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesUnder(folder.path()), expected);
    EXPECT_EQ(readFile(folder / c.target), workedExampleGpx());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChineseFileNames,
    ::testing::Values(
        NameCase{"Output", {}, "測試.csv", {"測試.csv", "-o", "輸出.gpx"}, "輸出.gpx"},
        NameCase{"BesideTheSource", {}, "測試.csv", {"測試.csv"}, "測試.gpx"},
        NameCase{"IntoAFolder",
                 {"行程", "軌跡"},
                 "行程/二月 記錄.csv",
                 {"-d", "軌跡", "行程/二月 記錄.csv"},
                 "軌跡/二月 記錄.gpx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChineseFileNames, AppearInMessagesAsUtf8) {
    TemporaryFolder folder;
    const ProgramResult finish =
        runProgram({kProgram, {"不存在.csv", "-o", "輸出.gpx"}, folder.path()});
    EXPECT_EQ(finish.exitStatus, 1);
    EXPECT_EQ(finish.err, "qxgpx-convert：找不到來源檔「不存在.csv」\n");
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{});
}

// Standard input and output carry bytes: no line end is doubled, and a Ctrl-Z byte (the end
// of a text stream on Windows) is one more line passed over.
TEST(StandardStreams, AreBinary) {
    TemporaryFolder folder;
    std::string log = workedExampleLog();
    log.insert(log.find('\n') + 1, "\x1a\r\n");
    const ProgramResult finish = runProgram({kProgram, {"-", "-o", "-"}, folder.path(), log});
    EXPECT_EQ(finish.exitStatus, 0) << finish.err;
    EXPECT_EQ(finish.out, workedExampleGpx());
}

#ifdef _WIN32
// NUL is in every folder on Windows, with any extension: written in place, with no -f, and
// no file made.
TEST(WindowsDeviceNames, AreWrittenInPlace) {
    for (const std::string target : {"NUL", "nul.gpx"}) {
        TemporaryFolder folder;
        writeFile(folder / "測試.csv", workedExampleLog());
        const ProgramResult finish =
            runProgram({kProgram, {"測試.csv", "-o", target}, folder.path()});
        EXPECT_EQ(finish.exitStatus, 0) << target << ": " << finish.err;
        EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"測試.csv"}) << target;
    }
}
#endif

}  // namespace
}  // namespace qxgpx::testing
