// --format and the target's name: which format each run writes and what its target is named,
// and the files the program writes in each format, held to golden files of the example log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_plan.h"
#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"

namespace qxgpx::cli {
namespace {
namespace fs = std::filesystem;

// One command line and what planning it must give. The targets stand in the order of the planned
// runs, one entry for each, so a run to standard output adds an empty string and does not leave
// the list empty.
struct FormatCase {
    std::string name;
    std::vector<std::string> arguments;
    TrackFormat format;
    std::vector<std::string> targets;  // generic paths; empty for standard output
};

// GoogleTest finds this overload by the type's namespace and shows the case's name in a failure.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class FormatChoiceTest : public ::testing::TestWithParam<FormatCase> {};

// Only parses and plans: no conversion is run, so the files the cases name need not exist.
TEST_P(FormatChoiceTest, IsTheOptionsElseTheOutputNamesAndNamesTheTargets) {
    const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);
    const auto* line = std::get_if<CommandLine>(&parsed);
    // The message after << is evaluated only when the check fails, that is, when the parse gave no
    // CommandLine. Stopping here also keeps the null pointer from being used below.
    ASSERT_NE(line, nullptr) << std::get<UsageError>(parsed).message;
    EXPECT_EQ(line->settings.format, GetParam().format);
    std::vector<std::string> targets;
    for (const PlannedRun& run : planRuns(*line)) {
        // generic_string() writes forward slashes on every system, so "./a.geojson" is the same
        // expectation on Windows.
        targets.push_back(run.paths.targetIsStandardOutput ? ""
                                                           : run.paths.target.generic_string());
    }
    EXPECT_EQ(targets, GetParam().targets);
}

// The last argument makes each case's name part of its test's name, so names must be unique and
// made of letters and digits. Among the targets, "in/log.2008.csv" becomes "in/log.2008.kml": only
// the last extension is replaced.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatChoiceTest,
    ::testing::Values(
        FormatCase{"NoneIsGpx", {"log.csv"}, TrackFormat::Gpx, {"log.gpx"}},
        FormatCase{"OutputNamedKml", {"log.csv", "-o", "t.kml"}, TrackFormat::Kml, {"t.kml"}},
        FormatCase{"OutputNamedGeoJsonInCapitals",
                   {"log.csv", "-o", "T.GeoJSON"},
                   TrackFormat::GeoJson,
                   {"T.GeoJSON"}},
        FormatCase{
            "OutputOfAnotherNameIsGpx", {"log.csv", "-o", "t.json"}, TrackFormat::Gpx, {"t.json"}},
        // The option wins: a file named .kml that holds GPX, as asked.
        FormatCase{"OptionOverTheName",
                   {"log.csv", "-o", "t.kml", "--format", "gpx"},
                   TrackFormat::Gpx,
                   {"t.kml"}},
        FormatCase{"OptionOverTheNameTheOtherWay",
                   {"--format=geojson", "log.csv", "-o", "t.gpx"},
                   TrackFormat::GeoJson,
                   {"t.gpx"}},
        FormatCase{"OptionNamesTheTargetBeside",
                   {"--format", "kml", "in/log.2008.csv"},
                   TrackFormat::Kml,
                   {"in/log.2008.kml"}},
        FormatCase{"OptionNamesEveryTargetInTheFolder",
                   {"--format", "geojson", "-d", ".", "a.csv", "b/c.csv"},
                   TrackFormat::GeoJson,
                   {"./a.geojson", "./c.geojson"}},
        FormatCase{"StandardStreams", {"--format", "kml", "-"}, TrackFormat::Kml, {""}},
        FormatCase{"StandardOutputByOption", {"-o", "-", "log.csv"}, TrackFormat::Gpx, {""}}),
    [](const auto& info) { return info.param.name; });

TEST(FormatChoice, ReportBesideTheTargetOfAnyFormat) {
    const ParsedCommandLine parsed = parseCommandLine({"--reports", "--format", "kml", "log.csv"});
    // std::get throws if the command line was refused, which fails the test.
    const std::vector<PlannedRun> runs = planRuns(std::get<CommandLine>(parsed));
    ASSERT_EQ(runs.size(), 1u);
    // The report's name is built on the source's stem and does not carry the format:
    // "log.report.csv", though the target is KML.
    EXPECT_EQ(runs[0].report.generic_string(), "log.report.csv");
}

struct RefusedFormat {
    std::vector<std::string> arguments;
    std::string message;
};

// The option's word is matched by case, so "KML" is refused, while an output named "T.GeoJSON"
// still chooses its format. An empty value and a repeated option have messages of their own.
TEST(FormatChoice, RefusesAWordThatIsNoFormat) {
    const std::string hint = "請用 qxgpx-convert --help 查看用法。\n";
    const RefusedFormat cases[] = {
        {{"--format", "xml", "log.csv"},
         "qxgpx-convert：格式「xml」不是可選的格式：請用 gpx、kml 或 geojson\n" + hint},
        {{"--format", "KML", "log.csv"},
         "qxgpx-convert：格式「KML」不是可選的格式：請用 gpx、kml 或 geojson\n" + hint},
        {{"--format=", "log.csv"}, "qxgpx-convert：選項 --format 的值是空的\n" + hint},
        {{"--format", "kml", "--format", "gpx", "log.csv"},
         "qxgpx-convert：選項 --format 只能給一次\n" + hint},
    };
    for (const RefusedFormat& refused : cases) {
        const ParsedCommandLine parsed = parseCommandLine(refused.arguments);
        const auto* error = std::get_if<UsageError>(&parsed);
        // The label reads the second argument, so every case here needs at least two.
        ASSERT_NE(error, nullptr) << refused.arguments[1];
        EXPECT_EQ(error->message, refused.message);
    }
}

TEST(FormatChoice, IsNamedInTheHelp) {
    for (const char* text : {"--format", "gpx", "kml", "geojson", ".kml", ".geojson"}) {
        EXPECT_NE(helpText().find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace qxgpx::cli

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const fs::path kProgram = QXGPX_CONVERT_PROGRAM;
const fs::path kData = QXGPX_TEST_DATA;

// The golden file's name serves three times: as the file to compare with, as the source of the
// extension for the first run's output, and as the name of the third run's target. Its stem must
// therefore stay that of example.csv.
struct GoldenCase {
    std::string format;
    std::string golden;  // in tests/data
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.format; }

// GoogleTest makes a new fixture for each test, so the KML and GeoJSON cases never share a folder.
class FormatProgramTest : public ::testing::TestWithParam<GoldenCase> {
  protected:
    TemporaryFolder folder;

    ProgramResult convert(std::vector<std::string> arguments) {
        return runProgram({kProgram, std::move(arguments), folder.path(), "", false});
    }
};

// The golden files are checked by tests/cli/format_readers.py to hold the example's points.
TEST_P(FormatProgramTest, WritesTheGoldenFileByNameOptionAnyJobsAndToStandardOutput) {
    // The third run writes beside its source, so the source is copied; run on the original, it
    // would write into the test data.
    writeFile(folder / "example.csv", readFile(kData / "example.csv"));
    const std::string golden = readFile(kData / GetParam().golden);
    std::string byName = "by-name";
    // "example.kml" gives "by-name.kml", the only sign of the format that the first run gets.
    byName += fs::path(GetParam().golden).extension().string();
    // Three ways to the same bytes: by the output's name with one job, by the option against a
    // .gpx name with four, and by the option with no -o, which names the target "example.kml" or
    // "example.geojson", with three.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-q", "-j", "1", "example.csv", "-o", byName},
          std::vector<std::string>{"-q", "-f", "-j", "4", "--format", GetParam().format,
                                   "example.csv", "-o", "by-option.gpx"},
          std::vector<std::string>{"-q", "-f", "-j", "3", "--format", GetParam().format,
                                   "example.csv"}}) {
        const ProgramResult result = convert(arguments);
        // Stops at the first failed run, before any output is read.
        ASSERT_EQ(result.exitStatus, 0) << result.err;
    }
    EXPECT_EQ(readFile(folder / byName), golden);
    EXPECT_EQ(readFile(folder / "by-option.gpx"), golden);
    EXPECT_EQ(readFile(folder / GetParam().golden), golden);
    // Run without -q, so this also holds the program to writing nothing but the document to
    // standard output.
    const ProgramResult streamed =
        convert({"--format", GetParam().format, "example.csv", "-o", "-"});
    ASSERT_EQ(streamed.exitStatus, 0) << streamed.err;
    EXPECT_EQ(streamed.out, golden);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatProgramTest,
                         ::testing::Values(GoldenCase{"kml", "example.kml"},
                                           GoldenCase{"geojson", "example.geojson"}),
                         [](const auto& info) { return info.param.format; });

}  // namespace
}  // namespace qxgpx::testing
