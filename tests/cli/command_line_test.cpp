#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <variant>

#include "cli/command_line.h"
#include "cli/run_plan.h"
#include "core/base/path_text.h"
#include "core/base/time_zone.h"
#include "core/terms/version.h"

namespace qxgpx::cli {

// Found by GoogleTest through the type's namespace, to print a command line in a failure.
void PrintTo(const CommandLine& line, std::ostream* out);

void PrintTo(const CommandLine& line, std::ostream* out) {
    *out << "{sources:";
    for (const auto& source : line.sources) *out << " [" << source << "]";
    *out << ", output [" << line.output << "], directory [" << line.directory << "], step ["
         << line.step << "], zone [" << line.zone << "], filter " << line.filter << ", min ["
         << line.minSpeed << "], max [" << line.maxSpeed << "], speed extension "
         << line.speedExtension << ", shift [" << line.shift << "], force " << line.force
         << ", quiet " << line.quiet << ", jobs " << line.jobs << "}";
}

namespace {

CommandLine withSources(std::vector<std::string> sources) {
    CommandLine line;
    line.sources = std::move(sources);
    return line;
}

CommandLine parsedOrFail(const std::vector<std::string>& arguments) {
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        ADD_FAILURE() << "refused: " << error->message;
    }
    const auto* line = std::get_if<CommandLine>(&parsed);
    return line != nullptr ? *line : CommandLine{};
}

struct AcceptedCase {
    std::string name;
    std::vector<std::string> arguments;
    CommandLine expected;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

class AcceptedCommandLineTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLineTest, GivesTheValuesTyped) {
    CommandLine expected = GetParam().expected;
    // The settings as a run reads the texts (their reading has tests of its own).
    expected.settings = std::get<RunSettings>(
        readRunSettings({expected.filter, expected.maxSpeed, expected.minSpeed, expected.step,
                         expected.zone, expected.speedExtension, expected.shift}));
    EXPECT_EQ(parsedOrFail(GetParam().arguments), expected);
}

TEST(CommandLineSettings, AreReadIntoTypedValuesWithTheSpeedsReadEvenWithoutTheFilter) {
    const CommandLine line = parsedOrFail(
        {"-s", "2.5", "-z", "-03:30", "--no-filter", "--min", "1.5", "--max", "120", "a.csv"});
    EXPECT_FALSE(line.settings.filterEnabled);
    EXPECT_EQ(line.settings.minSpeed, 1.5f);
    EXPECT_EQ(line.settings.maxSpeed, 120.0f);
    EXPECT_EQ(line.settings.stepMinutes, 2);
    EXPECT_EQ(line.settings.zone, std::chrono::seconds(-12600));
    EXPECT_EQ(line.settings.namedZone, nullptr);
    EXPECT_FALSE(line.settings.speedExtension);
    EXPECT_TRUE(parsedOrFail({"--speed-extension", "a.csv"}).settings.speedExtension);
}

TEST(CommandLineSettings, ReadTheClockShiftAttachedOrApartWithItsSign) {
    EXPECT_EQ(parsedOrFail({"a.csv"}).settings.shift, std::chrono::seconds(0));
    for (const auto& [arguments, shift] :
         {std::pair{std::vector<std::string>{"--shift=-00:05:30", "a.csv"}, -330},
          std::pair{std::vector<std::string>{"--shift", "-00:05:30", "a.csv"}, -330},
          std::pair{std::vector<std::string>{"a.csv", "--shift", "+1:00:00"}, 3600},
          std::pair{std::vector<std::string>{"--shift", "+05:30", "a.csv"}, 330}}) {
        const CommandLine line = parsedOrFail(arguments);
        EXPECT_EQ(line.settings.shift, std::chrono::seconds(shift)) << arguments[1];
        EXPECT_FALSE(line.shift.empty());
        EXPECT_EQ(line.sources, std::vector<std::string>{"a.csv"});
    }
}

TEST(CommandLineSettings, TakeEachCleaningOnlyWhenAskedFor) {
    const RunSettings none = parsedOrFail({"a.csv"}).settings;
    EXPECT_EQ(none.maxJump, std::nullopt);
    EXPECT_FALSE(none.dropRepeatedTimes);
    EXPECT_FALSE(none.dropEmptyTracks);
    struct Case {
        std::vector<std::string> arguments;
        std::optional<double> maxJump;
        bool repeatedTimes;
        bool emptyTracks;
    };
    for (const Case& c :
         {Case{{"--max-jump", "250.5", "a.csv"}, 250.5, false, false},
          Case{{"--max-jump=1e3", "a.csv"}, 1000.0, false, false},
          Case{{"--drop-repeated-times", "a.csv"}, std::nullopt, true, false},
          Case{{"--drop-empty-tracks", "a.csv"}, std::nullopt, false, true},
          Case{{"a.csv", "--drop-empty-tracks", "--max-jump", "90", "--drop-repeated-times"},
               90.0,
               true,
               true}}) {
        const RunSettings settings = parsedOrFail(c.arguments).settings;
        EXPECT_EQ(settings.maxJump, c.maxJump) << c.arguments[0];
        EXPECT_EQ(settings.dropRepeatedTimes, c.repeatedTimes) << c.arguments[0];
        EXPECT_EQ(settings.dropEmptyTracks, c.emptyTracks) << c.arguments[0];
    }
}

TEST(CommandLineSettings, NameTheZoneWhoseRulesTheRunFollows) {
    const CommandLine line = parsedOrFail({"-z", "America/New_York", "a.csv"});
    ASSERT_NE(line.settings.namedZone, nullptr);
    EXPECT_EQ(line.settings.namedZone, TimeZone::find("America/New_York"));
}

CommandLine everyOption() {
    CommandLine line = withSources({"log.csv"});
    line.output = "x.gpx";
    line.step = "5";
    line.zone = "+09:30";
    line.filter = false;
    line.minSpeed = "1.5";
    line.maxSpeed = "120";
    line.speedExtension = true;
    line.force = true;
    line.quiet = true;
    line.jobs = 3;
    return line;
}

CommandLine shortOptions() {
    CommandLine line = withSources({"a.csv", "b.csv"});
    line.directory = ".";
    line.step = "1";
    line.zone = "-03:30";
    line.force = true;
    line.quiet = true;
    line.jobs = 1;
    return line;
}

CommandLine withZone(std::string zone) {
    CommandLine line = withSources({"log.csv"});
    line.zone = std::move(zone);
    return line;
}

CommandLine standardStreams() {
    CommandLine line = withSources({"-"});
    line.output = "-";
    return line;
}

INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLineTest,
    ::testing::Values(
        AcceptedCase{"Defaults", {"log.csv"}, withSources({"log.csv"})},
        AcceptedCase{
            "EveryLongOption",
            {"--output", "x.gpx", "--step", "5", "--zone", "+09:30", "--no-filter", "--min", "1.5",
             "--max", "120", "--speed-extension", "--force", "--quiet", "--jobs", "3", "log.csv"},
            everyOption()},
        AcceptedCase{
            "ShortOptions",
            {"-s", "1", "-z", "-03:30", "-f", "-q", "-j", "1", "-d", ".", "a.csv", "b.csv"},
            shortOptions()},
        AcceptedCase{"ZoneWithEqualsSign", {"--zone=-03:30", "log.csv"}, withZone("-03:30")},
        AcceptedCase{"ZoneAttachedToShortOption", {"-z-12:30", "log.csv"}, withZone("-12:30")},
        AcceptedCase{"ZoneByName", {"-z", "Europe/Berlin", "log.csv"}, withZone("Europe/Berlin")},
        AcceptedCase{"ZoneOfUtcByName", {"--zone", "UTC", "log.csv"}, withZone("UTC")},
        AcceptedCase{
            "ZoneByLinkName", {"-z", "Asia/Calcutta", "log.csv"}, withZone("Asia/Calcutta")},
        AcceptedCase{"OffsetOfNepal", {"-z", "+05:45", "log.csv"}, withZone("+05:45")},
        AcceptedCase{"OffsetOfEucla", {"-z", "+08:45", "log.csv"}, withZone("+08:45")},
        AcceptedCase{"OffsetOfChatham", {"-z", "+12:45", "log.csv"}, withZone("+12:45")},
        AcceptedCase{"OffsetOfChathamInSummer", {"-z", "+13:45", "log.csv"}, withZone("+13:45")},
        AcceptedCase{"OffsetOfKiribati", {"-z", "+14:00", "log.csv"}, withZone("+14:00")},
        AcceptedCase{"StandardStreams", {"-", "-o", "-"}, standardStreams()},
        AcceptedCase{"SourceAfterDoubleDash", {"--", "-odd.csv"}, withSources({"-odd.csv"})}),
    [](const auto& info) { return info.param.name; });

struct InformationCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string expected;
};

void PrintTo(const InformationCase& c, std::ostream* out) { *out << c.name; }

class InformationRequestTest : public ::testing::TestWithParam<InformationCase> {};

TEST_P(InformationRequestTest, PrintsTheTextWhateverElseIsWrong) {
    const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);
    const auto* information = std::get_if<InformationRequest>(&parsed);
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, InformationRequestTest,
    ::testing::Values(InformationCase{"Help", {"--help"}, helpText()},
                      InformationCase{"ShortHelpWithBadZone", {"-z", "bad", "-h"}, helpText()},
                      InformationCase{"Version",
                                      {"--version"},
                                      "qxgpx-convert " + std::string(kVersion) + "（時區資料 " +
                                          std::string(timeZoneDataVersion()) + "）\n"}),
    [](const auto& info) { return info.param.name; });

TEST(HelpText, NamesEveryOption) {
    for (const char* option : {"--output", "--directory", "--step", "--zone", "--no-filter",
                               "--min", "--max", "--speed-extension", "--shift", "--max-jump",
                               "--drop-repeated-times", "--drop-empty-tracks", "--force", "--quiet",
                               "--jobs", "--report", "--reports", "--help", "--version"}) {
        EXPECT_NE(helpText().find(option), std::string::npos) << option;
    }
}

// Each system's help speaks of its own ways to stop a program and what can outlast it.
TEST(HelpText, SpeaksOfTheSystemItRunsOn) {
#ifdef _WIN32
    const std::vector<std::string> told = {"主控台",     "Ctrl+C",     "關閉主控台視窗",
                                           "工作管理員", "按下任意鍵", "qxgpx-convert *.csv"};
    const std::vector<std::string> foreign = {"SIGKILL", "kill -9", "終端機", "訊號"};
#else
    const std::vector<std::string> told = {"終端機", "Ctrl-C", "SIGKILL（kill -9）"};
    const std::vector<std::string> foreign = {"主控台", "工作管理員", "Ctrl+Break"};
#endif
    for (const std::string& text : told) {
        EXPECT_NE(helpText().find(text), std::string::npos) << text;
    }
    for (const std::string& text : foreign) {
        EXPECT_EQ(helpText().find(text), std::string::npos) << text;
    }
    EXPECT_EQ(helpText().find("\n\n\n"), std::string::npos) << "one blank line between paragraphs";
}

struct TargetCase {
    std::string source;
    std::string directory;
    std::string expected;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.source << " in [" << c.directory << "]";
}

class DefaultTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DefaultTargetTest, ReplacesTheLastExtension) {
    EXPECT_EQ(defaultTarget(GetParam().source, GetParam().directory).generic_string(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Naming, DefaultTargetTest,
                         ::testing::Values(TargetCase{"in/log.csv", "", "in/log.gpx"},
                                           TargetCase{"in/log.2008.csv", "", "in/log.2008.gpx"},
                                           TargetCase{"LOG.CSV", "", "LOG.gpx"},
                                           TargetCase{"track", "", "track.gpx"},
                                           TargetCase{"gps.logs/track", "", "gps.logs/track.gpx"},
                                           TargetCase{".hidden", "", ".hidden.gpx"},
                                           TargetCase{"in/log.csv", "out", "out/log.gpx"},
                                           TargetCase{"/var/log.csv", "out/", "out/log.gpx"}));

struct PlanCase {
    std::string name;
    std::vector<std::string> arguments;
    RunPaths expected;
    std::string targetName;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class RunPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RunPlanTest, PairsTheSourceWithItsTarget) {
    const std::vector<PlannedRun> runs = planRuns(parsedOrFail(GetParam().arguments));
    ASSERT_EQ(runs.size(), 1u);
    const RunPaths& expected = GetParam().expected;
    EXPECT_EQ(runs[0].paths.sourceIsStandardInput, expected.sourceIsStandardInput);
    EXPECT_EQ(runs[0].paths.targetIsStandardOutput, expected.targetIsStandardOutput);
    if (!expected.sourceIsStandardInput) {
        EXPECT_EQ(runs[0].paths.source, expected.source);
    }
    if (!expected.targetIsStandardOutput) {
        EXPECT_EQ(runs[0].paths.target, expected.target);
    }
    EXPECT_EQ(runs[0].targetName, GetParam().targetName);
}

INSTANTIATE_TEST_SUITE_P(
    StandardStreams, RunPlanTest,
    ::testing::Values(
        PlanCase{"FileBesideFile", {"in/log.csv"}, {"in/log.csv", "in/log.gpx"}, "in/log.gpx"},
        PlanCase{"ChineseNames",
                 {"行程/測試.csv"},
                 {pathFromUtf8("行程/測試.csv"), pathFromUtf8("行程/測試.gpx")},
                 "行程/測試.gpx"},
        PlanCase{"OutputNamesTheTarget",
                 {"in/log.csv", "-o", "x.xml"},
                 {"in/log.csv", "x.xml"},
                 "x.xml"},
        PlanCase{"InputToOutput", {"-"}, {"", "", true, true}, "標準輸出"},
        PlanCase{
            "InputToOutputEvenWithDirectory", {"-d", ".", "-"}, {"", "", true, true}, "標準輸出"},
        PlanCase{"InputToFile", {"-", "-o", "x.gpx"}, {"", "x.gpx", true, false}, "x.gpx"},
        PlanCase{"FileToOutput", {"log.csv", "-o", "-"}, {"log.csv", "", false, true}, "標準輸出"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qxgpx::cli
