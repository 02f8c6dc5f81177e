/*
 * Runs the built converter as a child process on small logs in a temporary folder and judges it
 * from outside: by exit status, standard output, standard error and the files left behind.
 * ConvertProgramTest holds the folder and the helpers, and the parameterized fixtures derive from
 * it to add tables of command lines. A test lays out its files, calls convert(), then compares the
 * result with literal text, with the GPX of a default run, or with a run at another job count.
 * Messages are matched as the Chinese text printed, so rewording one in the program means changing
 * it here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

// The build passes the program's path in as a macro, so the tests run that binary and link none of
// its code through this constant.
const fs::path kProgram = QXGPX_CONVERT_PROGRAM;
const fs::path kSmallLog = fs::path(QXGPX_TEST_DATA) / "cli_small.csv";
// Stands in for a file that was there before the run. It is no GPX, so finding it unchanged proves
// that the program left the target alone, and a converted log cannot be mistaken for it.
const std::string kOldTarget = "the user's earlier file\n";

// Counts matches by searching again one character after each hit, so overlapping ones count too:
// "aa" is found twice in "aaa". The strings searched for here cannot overlap themselves, which
// makes the result a plain count of lines, tags or messages.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Takes its list by value and returns the sorted copy, so a test can name the expected files in
// whatever order reads best and still compare them with filesUnder() by ==.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Googletest builds a new fixture object for each test, and with it a new folder, so tests cannot
// see each other's files. The runs within one test do share the folder: a second run there meets
// the targets of the first and needs -f, or a removal, to write them again.
class ConvertProgramTest : public ::testing::Test {
  protected:
    TemporaryFolder folder;

    // Puts a copy of the small fixture log at `name`, making its folders.
    void placeLog(const std::string& name) {
        // For a bare name such as "log.csv" the parent is the temporary folder itself, and
        // create_directories then has nothing to do. For "in/log.csv" it makes "in" first, without
        // which the file could not be created.
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        writeFile(path, readFile(kSmallLog));
    }

    // Runs the program with the temporary folder as its working folder, so arguments can be
    // relative names and the messages repeat them without the folder's changing path. `input`
    // becomes standard input, and `errorOnTerminal` puts standard error on a pseudo-terminal,
    // where the live line is expected.
    ProgramResult convert(std::vector<std::string> arguments, std::string input = {},
                          bool errorOnTerminal = false) {
        return runProgram(
            {kProgram, std::move(arguments), folder.path(), std::move(input), errorOnTerminal});
    }

    // The GPX the program writes for the fixture log with default settings.
    std::string referenceGpx() {
        // A folder of its own keeps this run's log.csv and log.gpx out of the test's folder, whose
        // list of files is checked afterwards. It also means that no earlier target is in the way,
        // so the reference is made without -f.
        TemporaryFolder other;
        writeFile(other / "log.csv", readFile(kSmallLog));
        const ProgramResult result = runProgram({kProgram, {"log.csv"}, other.path(), "", false});
        // ASSERT_EQ returns from the function without a value and so works only in one returning
        // void. Here a failed run is recorded and the function carries on to read the target.
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return readFile(other / "log.gpx");
    }
};

// One command line and what it must leave behind. Logs and folders are made before the run, and
// `targets` holds the expected GPX files relative to the temporary folder, spelled with forward
// slashes.
struct NamingCase {
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of letters, digits or underscores, as googletest demands.
    std::string name;
    std::vector<std::string> logs;
    std::vector<std::string> folders;
    std::vector<std::string> arguments;
    std::vector<std::string> targets;
};

// Googletest finds this overload through the argument's namespace and prints the case by name;
// without it, a struct it cannot print is shown as raw bytes.
void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one ConvertProgramTest already has.
class TargetNamingTest : public ConvertProgramTest,
                         public ::testing::WithParamInterface<NamingCase> {};

TEST_P(TargetNamingTest, WritesEachTargetWhereItsNameSaysAndNothingElse) {
    const NamingCase& c = GetParam();
    for (const auto& log : c.logs) placeLog(log);
    for (const auto& name : c.folders) fs::create_directories(folder / name);

    const ProgramResult result = convert(c.arguments);

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Standard error is a file here: a summary per file all the same, and no live line.
    EXPECT_EQ(
        occurrences(result.err, "：2 條軌跡，寫入 4 點，共 0.4 公里，0 小時 03 分，略過 1 行\n"),
        c.targets.size())
        << result.err;
    // Redrawing the live line begins with a carriage return, so one of them here would mean that
    // progress meant for a terminal had gone into a file.
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    // A folder of -d is joined with the system's separator.
    std::string err = result.err;
    // Works on a copy, so the failure messages still show the text exactly as the program wrote
    // it.
    std::replace(err.begin(), err.end(), '\\', '/');
    for (const auto& target : c.targets) {
        EXPECT_NE(err.find(" → " + target + "："), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.out, "");
    // The sources plus the targets must be the whole content of the folder. The comparison
    // therefore also fails if a source disappears, a temporary file stays behind or a target lands
    // in a second place.
    std::vector<std::string> expected = c.logs;
    expected.insert(expected.end(), c.targets.begin(), c.targets.end());
    EXPECT_EQ(filesUnder(folder.path()), sorted(expected));
    for (const auto& target : c.targets) {
        EXPECT_TRUE(isValidGpxFile(folder / target));
        // The fixture has five points and the default filter drops the one at 07:02, which leaves
        // four. The space after the tag name keeps the search to opening tags.
        EXPECT_EQ(occurrences(readFile(folder / target), "<trkpt "), 4u) << target;
    }
}

// Only what follows the last dot of the file name is replaced: "in/log.2008.CSV" becomes
// "in/log.2008.gpx", and the dot in the folder "gps.logs" does not count as an extension of
// "track". With -d the source's own folder is dropped, so "in/a.csv" goes to "out/a.gpx". A name
// given with -o is used as it stands, extension included.
INSTANTIATE_TEST_SUITE_P(
    Targets, TargetNamingTest,
    ::testing::Values(
        NamingCase{"BesideTheSource", {"in/log.csv"}, {}, {"in/log.csv"}, {"in/log.gpx"}},
        NamingCase{
            "LastExtensionOnly", {"in/log.2008.CSV"}, {}, {"in/log.2008.CSV"}, {"in/log.2008.gpx"}},
        NamingCase{
            "NoExtension", {"gps.logs/track"}, {}, {"gps.logs/track"}, {"gps.logs/track.gpx"}},
        NamingCase{"SeveralSources",
                   {"a.csv", "in/b.txt"},
                   {},
                   {"a.csv", "in/b.txt"},
                   {"a.gpx", "in/b.gpx"}},
        NamingCase{"IntoADirectory",
                   {"in/a.csv", "in/b.txt"},
                   {"out"},
                   {"-d", "out", "in/a.csv", "in/b.txt"},
                   {"out/a.gpx", "out/b.gpx"}},
        NamingCase{"NamedByOutput",
                   {"in/log.csv"},
                   {"x"},
                   {"in/log.csv", "-o", "x/named.xml"},
                   {"x/named.xml"}}),
    [](const auto& info) { return info.param.name; });

// A route through the program: from a file or standard input, to a file or standard output. An
// empty `target` selects the checks for standard output.
struct StreamCase {
    std::string name;
    std::vector<std::string> arguments;
    bool fromStandardInput;
    std::string target;  // empty: standard output
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class StandardStreamTest : public ConvertProgramTest,
                           public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StandardStreamTest, GivesTheSameGpxAsFileToFile) {
    const StreamCase& c = GetParam();
    const std::string expected = referenceGpx();
    // Stops here if the reference is empty; otherwise a program that wrote nothing at all would
    // match it and pass.
    ASSERT_FALSE(expected.empty());
    if (!c.fromStandardInput) placeLog("log.csv");

    const ProgramResult result =
        convert(c.arguments, c.fromStandardInput ? readFile(kSmallLog) : std::string());

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Compares the whole of standard error, not a part of it. The summary belongs there even when
    // the GPX goes to standard output, because a single line of it in that stream would spoil the
    // XML.
    EXPECT_EQ(result.err, std::string(c.fromStandardInput ? "標準輸入" : "log.csv") + " → " +
                              (c.target.empty() ? "標準輸出" : c.target) +
                              "：2 條軌跡，寫入 4 點，共 0.4 公里，0 小時 03 分，略過 1 行\n");
    if (c.target.empty()) {
        EXPECT_EQ(result.out, expected);
        EXPECT_TRUE(isValidGpxText(result.out));
    } else {
        // With a file as the target, standard output has to stay empty, so that nothing is written
        // twice.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(readFile(folder / c.target), expected);
    }
    // Standard input and standard output leave no file, so the expected list holds zero, one or
    // two names. For "-" to standard output it is empty, which also rules out a temporary file
    // left behind.
    std::vector<std::string> files;
    if (!c.fromStandardInput) files.push_back("log.csv");
    if (!c.target.empty()) files.push_back(c.target);
    EXPECT_EQ(filesUnder(folder.path()), sorted(files));
}

// A "-" as the source goes to standard output by default, and -d does not change that: there is no
// source name from which a file name in the folder could be made. With -o the output goes to the
// named file, and "-o -" sends a file's GPX to standard output.
INSTANTIATE_TEST_SUITE_P(
    Streams, StandardStreamTest,
    ::testing::Values(StreamCase{"InputToOutput", {"-"}, true, ""},
                      StreamCase{"InputToOutputDespiteDirectory", {"-d", ".", "-"}, true, ""},
                      StreamCase{"InputToFile", {"-", "-o", "in.gpx"}, true, "in.gpx"},
                      StreamCase{"FileToOutput", {"log.csv", "-o", "-"}, false, ""}),
    [](const auto& info) { return info.param.name; });

// Nothing to convert is a failure, never an empty GPX: not even its head reaches the output.
TEST_F(ConvertProgramTest, NoLogOnStandardInputWritesNothingToStandardOutput) {
    // The input is a header line and a line of prose, so it has lines but not one point. That is a
    // different case from an empty input, which the table of failing files covers with empty.csv.
    const ProgramResult result = convert({"-"}, "日期,經度,緯度\r\n這不是記錄\r\n");

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "qxgpx-convert：來源檔「標準輸入」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)\n");
}

// Parameterized over the spelling of the option, so the short and the long form go through the
// same checks. The refusal without the option needs no parameter and stays on the base fixture.
class ForceTest : public ConvertProgramTest, public ::testing::WithParamInterface<std::string> {};

TEST_F(ConvertProgramTest, RefusesAnExistingTargetAndLeavesItUntouched) {
    placeLog("log.csv");
    writeFile(folder / "log.gpx", kOldTarget);

    const ProgramResult result = convert({"log.csv"});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("「log.gpx」已存在"), std::string::npos) << result.err;
    // The refusal has to mention -f, so the user learns from the message how to overwrite the
    // file.
    EXPECT_NE(result.err.find("-f"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(folder / "log.gpx"), kOldTarget);
    EXPECT_EQ(filesUnder(folder.path()), sorted({"log.csv", "log.gpx"}));
}

TEST_P(ForceTest, OverwritesAnExistingTarget) {
    placeLog("log.csv");
    writeFile(folder / "log.gpx", kOldTarget);

    const ProgramResult result = convert({GetParam(), "log.csv"});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Comparing the whole file with the reference shows that the old text was replaced completely,
    // with no remainder of it before or after the GPX.
    EXPECT_EQ(readFile(folder / "log.gpx"), referenceGpx());
    EXPECT_TRUE(isValidGpxFile(folder / "log.gpx"));
}

// No name generator is given, because "-f" and "--force" contain dashes, which a test name may not
// have. Googletest numbers the cases 0 and 1 instead.
INSTANTIATE_TEST_SUITE_P(Spellings, ForceTest, ::testing::Values("-f", "--force"));

// Eight sources, of which six fail, each for a different reason. The good ones stand first and
// last, so z.csv is converted only if the run goes on after every failure before it.
TEST_F(ConvertProgramTest, ConvertsTheGoodFilesWhenOthersFail) {
    placeLog("a.csv");
    placeLog("c.csv");
    writeFile(folder / "c.gpx", kOldTarget);        // refused: exists
    writeFile(folder / "same.gpx", "not a log\n");  // refused: it is its own target
    fs::create_directory(folder / "folder.csv");    // no file to read
    placeLog("dir.csv");
    fs::create_directory(folder / "dir.gpx");  // no file to replace
    placeLog("z.csv");
    writeFile(folder / "empty.csv", "");  // nothing to convert

    const ProgramResult result = convert({"a.csv", "missing.csv", "c.csv", "same.gpx", "folder.csv",
                                          "dir.csv", "empty.csv", "z.csv"});

    EXPECT_EQ(result.exitStatus, 1);
    // Each failure must quote the file that caused it. That is the source for missing.csv,
    // folder.csv and empty.csv, but the target for c.csv and dir.csv, whose logs are fine and
    // whose targets c.gpx and dir.gpx are in the way.
    for (const char* name :
         {"missing.csv", "c.gpx", "same.gpx", "folder.csv", "dir.gpx", "empty.csv"}) {
        EXPECT_NE(result.err.find(std::string("「") + name + "」"), std::string::npos)
            << name << " is not named in:\n"
            << result.err;
    }
    EXPECT_EQ(occurrences(result.err, "qxgpx-convert："), 6u) << result.err;
    EXPECT_NE(result.err.find("a.csv → a.gpx："), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("z.csv → z.gpx："), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("共 8 個檔案：2 個完成，6 個失敗\n"), std::string::npos)
        << result.err;
    // same.gpx and dir.gpx exist as well, but they fail for other reasons and need other messages:
    // telling the user that same.gpx exists would suggest -f, which is no remedy when source and
    // target are one file.
    EXPECT_EQ(occurrences(result.err, "已存在"), 1u) << "only c.gpx is refused as existing:\n"
                                                     << result.err;
    EXPECT_TRUE(isValidGpxFile(folder / "a.gpx"));
    EXPECT_TRUE(isValidGpxFile(folder / "z.gpx"));
    EXPECT_EQ(readFile(folder / "c.gpx"), kOldTarget);
    EXPECT_EQ(readFile(folder / "same.gpx"), "not a log\n");
    // folder.csv and dir.gpx are folders and so do not appear in this list of files. There is no
    // empty.gpx either: a log without points leaves no target.
    EXPECT_EQ(filesUnder(folder.path()), sorted({"a.csv", "a.gpx", "c.csv", "c.gpx", "dir.csv",
                                                 "empty.csv", "same.gpx", "z.csv", "z.gpx"}));
}

// Both names lead to in/log.gpx. -f allows overwriting files from before the run, but not the
// output of another source in the same run, since one of the two conversions would then be lost
// while both were reported as done.
TEST_F(ConvertProgramTest, NeverWritesOneTargetFromTwoSourcesEvenWhenForced) {
    placeLog("in/log.csv");
    // A valid log with a single point, different from the fixture. Had it been converted,
    // in/log.gpx would differ from the reference that is checked below.
    writeFile(folder / "in/log.txt", "2008-01-28 07:00:00,121.5000,,25.0000,,12.0,35.0\n");

    const ProgramResult result = convert({"-f", "in/log.csv", "in/log.txt"});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("「in/log.gpx」"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(folder / "in/log.gpx"), referenceGpx());
}

#ifndef _WIN32
// A link to no file leads to the file it makes only once that is written: the next source's
// target, that file by its own name, is still the one written already.
TEST_F(ConvertProgramTest, NeverWritesOneTargetFromTwoSourcesThroughALinkToNoFile) {
    // The two logs are equal copies, so the content of out/log.gpx cannot tell which one was
    // written. The message about the other source decides that, and the reference only shows that
    // the file is whole.
    placeLog("in/log.csv");
    placeLog("out/log.csv");
    fs::create_symlink("../out/log.gpx", folder / "in/log.gpx");

    // One job fixes the order: in/log.csv is written through the link before out/log.csv has its
    // turn, so the file behind the link exists by then.
    const ProgramResult result = convert({"-f", "-j", "1", "in/log.csv", "out/log.csv"});

    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("「out/log.gpx」已由這次的另一個來源檔寫出"), std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(folder / "out/log.gpx"), referenceGpx());
    // The link must survive: the output goes to the file it points to and does not replace the
    // link itself.
    EXPECT_TRUE(fs::is_symlink(folder / "in/log.gpx"));
}
#endif

TEST_F(ConvertProgramTest, SideBySideGivesTheFilesAndMessagesOfOneAtATime) {
    // Sources that fail in every way, two that share a target, standard input, and enough
    // good ones to keep every thread busy, converted once a file at a time and once side by
    // side into a copy of the same folder.
    const std::vector<std::string> sources = {
        "a.csv", "missing.csv", "b.csv", "c.csv",    "in/log.csv", "folder.csv", "in/log.txt",
        "d.csv", "-",           "e.csv", "same.gpx", "f.csv",      "g.csv",      "h.csv"};
    // Lays out the same files in both folders. Names given to the program are relative, so its
    // messages can be compared although the two folders have different paths.
    auto prepare = [&](const fs::path& root) {
        for (const char* name : {"a.csv", "b.csv", "c.csv", "in/log.csv", "in/log.txt", "d.csv",
                                 "e.csv", "f.csv", "g.csv", "h.csv"}) {
            fs::create_directories((root / name).parent_path());
            writeFile(root / name, readFile(kSmallLog));
        }
        writeFile(root / "c.gpx", kOldTarget);
        writeFile(root / "same.gpx", "not a log\n");
        fs::create_directory(root / "folder.csv");
    };
    TemporaryFolder oneAtATime;
    prepare(folder.path());
    prepare(oneAtATime.path());
    std::vector<std::string> alone = {"-j", "1"};
    alone.insert(alone.end(), sources.begin(), sources.end());
    std::vector<std::string> sideBySide = {"-j", "4"};
    sideBySide.insert(sideBySide.end(), sources.begin(), sources.end());

    const ProgramResult expected =
        runProgram({kProgram, alone, oneAtATime.path(), readFile(kSmallLog), false});
    const ProgramResult result = convert(sideBySide, readFile(kSmallLog));

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.exitStatus, expected.exitStatus);
    // Equal text means equal order as well: with four jobs the files may finish in a different
    // order, but the messages have to come out in the order of the sources.
    EXPECT_EQ(result.err, expected.err);
    EXPECT_EQ(result.out, expected.out);
    // The five failures are missing.csv, c.csv with its existing target, folder.csv, in/log.txt,
    // which shares a target with in/log.csv, and same.gpx. The other nine of the fourteen sources
    // succeed.
    EXPECT_EQ(occurrences(result.err, "qxgpx-convert："), 5u) << result.err;
    const std::vector<std::string> files = filesUnder(folder.path());
    // Asserted before the loop, because the loop reads each name from both folders and makes sense
    // only if the lists agree.
    ASSERT_EQ(files, filesUnder(oneAtATime.path()));
    for (const std::string& name : files) {
        if (fs::is_regular_file(folder / name)) {
            EXPECT_EQ(readFile(folder / name), readFile(oneAtATime / name)) << name;
        }
    }
}

// Returns the runs of four or more Latin letters in a message, leaving out the program's
// name, option names and quoted names, which are the user's: CLI11 speaks English.
std::string englishWords(std::string text) {
    // The order matters. The pattern for options would also match "-convert" inside
    // "qxgpx-convert" and leave "qxgpx" behind, five letters that would be reported as English, so
    // the program's name has to go first. Each match becomes a space, which keeps the words on
    // either side apart.
    for (const std::regex& mine :
         {std::regex("qxgpx-convert"), std::regex("--?[a-z][a-z-]*"), std::regex("「[^」]*」")}) {
        text = std::regex_replace(text, mine, " ");
    }
    std::string words;
    // Four letters is the lower bound, so abbreviations such as GPX or UTC may stand in a Chinese
    // message, while words like "option" or "required" are caught.
    const std::regex word("[A-Za-z]{4,}");
    // The iterator refers to `text` itself, so the string must not change during the loop. A
    // default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        words += it->str() + " ";
    }
    return words;
}

// A command line that must be refused before any conversion. `named` is the part of the message
// that shows that the right argument was blamed.
struct UsageCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string named;  // what the message must quote
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageErrorTest : public ConvertProgramTest,
                       public ::testing::WithParamInterface<UsageCase> {};

// Both logs exist and could be converted, so the check that no new file appeared shows that a
// single bad argument stops the whole run, not just one source.
TEST_P(UsageErrorTest, ExitsWithTwoAndConvertsNothing) {
    placeLog("log.csv");
    placeLog("b.csv");

    const ProgramResult result = convert(GetParam().arguments);

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().named), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("請用 qxgpx-convert --help 查看用法"), std::string::npos)
        << result.err;
    // The parser's own messages are English. An empty result here shows that each case of the
    // table has its Chinese text and none falls through to the library's wording.
    EXPECT_EQ(englishWords(result.err), "") << result.err;
    EXPECT_EQ(filesUnder(folder.path()), sorted({"b.csv", "log.csv"}));
}

// Numbers must be used up completely: "12abc" is not read as 12, nor "1,5" as 1, and "nan" is
// refused too. An option is reported by its long name even if the short one was typed, as with
// "-s" and "--step". In "--max= log.csv" the empty value is an error; the next argument must not
// be taken for it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrorTest,
    ::testing::Values(
        UsageCase{"NoSource", {}, "沒有指定來源檔"},
        UsageCase{"ZoneNotOffered", {"-z", "+08:15", "log.csv"}, "時區「+08:15」"},
        UsageCase{"ZoneBeyondEveryZone", {"--zone=+14:30", "log.csv"}, "時區「+14:30」"},
        UsageCase{"ZoneNameUnknown",
                  {"-z", "Europe/Atlantis", "log.csv"},
                  "時區「Europe/Atlantis」不是可選的時區"},
        UsageCase{
            "ZoneNameInOtherCase", {"-z", "europe/berlin", "log.csv"}, "時區「europe/berlin」"},
        UsageCase{"MinimumNoNumber", {"--min", "abc", "log.csv"}, "最低速度「abc」"},
        UsageCase{"MaximumWithCommaDecimal", {"--max", "1,5", "log.csv"}, "最高速度「1,5」"},
        UsageCase{"MaximumNotANumber", {"--max", "nan", "log.csv"}, "最高速度「nan」"},
        UsageCase{"StepZero", {"--step", "0", "log.csv"}, "間隔分鐘數「0」"},
        UsageCase{"StepWithText", {"-s", "12abc", "log.csv"}, "間隔分鐘數「12abc」"},
        UsageCase{"OutputWithTwoSources", {"-o", "x.gpx", "log.csv", "b.csv"}, "-o"},
        UsageCase{"OutputAndDirectory", {"-o", "x.gpx", "-d", ".", "log.csv"}, "-d"},
        UsageCase{"DirectoryMissing", {"-d", "nowhere", "log.csv"}, "「nowhere」"},
        UsageCase{"DirectoryIsAFile", {"-d", "b.csv", "log.csv"}, "「b.csv」不是資料夾"},
        UsageCase{"StandardInputTwice", {"-", "-"}, "標準輸入"},
        UsageCase{"UnknownOption", {"--bogus", "log.csv"}, "不認得的選項「--bogus」"},
        UsageCase{"UnknownShortOptions", {"-x", "-y", "log.csv"}, "不認得的選項「-x」「-y」"},
        UsageCase{"OptionWithoutValue", {"log.csv", "--zone"}, "選項 --zone 後面缺少值"},
        UsageCase{"ShortOptionWithoutValue", {"log.csv", "-s"}, "選項 --step 後面缺少值"},
        UsageCase{
            "ZoneTwice", {"--zone", "+08:00", "-z", "+09:00", "log.csv"}, "選項 --zone 只能給一次"},
        UsageCase{
            "OutputTwice", {"-o", "a.gpx", "-o", "b.gpx", "log.csv"}, "選項 --output 只能給一次"},
        UsageCase{"EmptyZoneWithEqualsSign", {"--zone=", "log.csv"}, "選項 --zone 的值是空的"},
        UsageCase{
            "EmptyMaximumWithEqualsSign", {"--max=", "log.csv", "b.csv"}, "選項 --max 的值是空的"},
        UsageCase{"EmptyMaximumLast", {"log.csv", "--max="}, "選項 --max 的值是空的"},
        UsageCase{"EmptyOutput", {"-o", "", "log.csv"}, "選項 --output 的值是空的"},
        UsageCase{"EmptyDirectory", {"-d", "", "log.csv"}, "選項 --directory 的值是空的"},
        UsageCase{"EmptyStep", {"--step", "", "log.csv"}, "選項 --step 的值是空的"},
        UsageCase{"EmptySource", {"log.csv", ""}, "來源檔的名稱是空的"},
        UsageCase{"JobsZero", {"-j", "0", "log.csv"}, "同時執行數「0」"},
        UsageCase{"JobsBeyondLimit", {"--jobs=65", "log.csv"}, "同時執行數「65」"},
        UsageCase{"JobsNotAWholeNumber", {"-j", "2.5", "log.csv"}, "同時執行數「2.5」"},
        UsageCase{"JobsTwice", {"-j", "2", "-j", "3", "log.csv"}, "選項 --jobs 只能給一次"},
        UsageCase{"ReportWithTwoSources", {"--report", "r.csv", "log.csv", "b.csv"}, "--reports"},
        UsageCase{"ReportAndReports", {"--report", "r.csv", "--reports", "log.csv"}, "不能同時"},
        UsageCase{"ReportToTheGpxsOutput", {"--report", "-", "log.csv", "-o", "-"}, "標準輸出"},
        UsageCase{"ReportsBesideStandardOutput", {"--reports", "-"}, "標準輸出"},
        UsageCase{"EmptyReport", {"--report=", "log.csv"}, "選項 --report 的值是空的"},
        UsageCase{"ShiftWithoutSign",
                  {"--shift", "00:05:30", "log.csv"},
                  "時間平移「00:05:30」無法辨識：開頭須是 + 或 -"},
        UsageCase{"ShiftOfOneMinuteDigit",
                  {"--shift=+5:30", "log.csv"},
                  "時間平移「+5:30」無法辨識：須寫成 ±時:分:秒 或 ±分:秒"},
        UsageCase{"ShiftOfSixtySeconds",
                  {"--shift=-00:00:60", "log.csv"},
                  "時間平移「-00:00:60」無法辨識：分與秒須在 00 到 59 之間"},
        UsageCase{"EmptyShift", {"--shift=", "log.csv"}, "選項 --shift 的值是空的"},
        UsageCase{"ShiftTwice",
                  {"--shift=+00:01", "--shift=+00:02", "log.csv"},
                  "選項 --shift 只能給一次"},
        UsageCase{"JumpLimitNoNumber", {"--max-jump", "fast", "log.csv"}, "跳點速度上限「fast」"},
        UsageCase{"JumpLimitZero", {"--max-jump", "0", "log.csv"}, "跳點速度上限「0」必須是大於 0"},
        UsageCase{"JumpLimitNegative", {"--max-jump=-5", "log.csv"}, "跳點速度上限「-5」"},
        UsageCase{"EmptyJumpLimit", {"--max-jump=", "log.csv"}, "選項 --max-jump 的值是空的"},
        UsageCase{"JumpLimitTwice",
                  {"--max-jump", "100", "--max-jump", "200", "log.csv"},
                  "選項 --max-jump 只能給一次"}),
    [](const auto& info) { return info.param.name; });

// Options and the trace they must leave in the GPX of the fixture log. `tracks` counts tracks
// without points too: with --step 1 each of the five points starts its own track, the filter then
// empties one, and five tracks with four points remain.
struct SettingsCase {
    std::string name;
    std::vector<std::string> options;
    std::size_t tracks;
    std::size_t points;
    std::string present;
    // May be empty, which means that nothing is required to be absent.
    std::string absent;
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class SettingsReachTheRunTest : public ConvertProgramTest,
                                public ::testing::WithParamInterface<SettingsCase> {};

// Checks that each option gets from the command line into the conversion. With --zone=-03:30,
// local 07:00 becomes 10:30Z; with +05:45 it is 01:15Z. The longest gap is 147 minutes, from 07:03
// to 09:30, so --step 149 gives one track, although the log spans 150. --max 35 drops the points
// at 35 and 40 km/h, so the limit itself is already too fast.
TEST_P(SettingsReachTheRunTest, ChangesTheGpxWritten) {
    const SettingsCase& c = GetParam();
    placeLog("log.csv");
    std::vector<std::string> arguments = c.options;
    arguments.push_back("log.csv");

    const ProgramResult result = convert(arguments);

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string gpx = readFile(folder / "log.gpx");
    EXPECT_TRUE(isValidGpxFile(folder / "log.gpx"));
    // The closing bracket is part of the search, so "<trkpt" and "<trkseg>" are not counted as
    // tracks.
    EXPECT_EQ(occurrences(gpx, "<trk>"), c.tracks);
    EXPECT_EQ(occurrences(gpx, "<trkpt "), c.points);
    EXPECT_NE(gpx.find(c.present), std::string::npos) << c.present;
    // The test is needed because find("") succeeds at position 0, so an empty `absent` would fail
    // the check.
    if (!c.absent.empty()) {
        EXPECT_EQ(gpx.find(c.absent), std::string::npos) << c.absent;
    }
}

// The fixture: 07:00 at 35 km/h, 07:01 at 1, 07:02 at 0 (lat 25.0020), 07:03 at 30,
// then 09:30 at 40.
INSTANTIATE_TEST_SUITE_P(
    Options, SettingsReachTheRunTest,
    ::testing::Values(
        SettingsCase{"Defaults", {}, 2, 4, "<time>2008-01-27T23:00:00Z</time>", "25.0020"},
        SettingsCase{"NoFilterWritesTheSlowPoint", {"--no-filter"}, 2, 5, "lat=\"25.0020\"", ""},
        SettingsCase{"StepOneSplitsEveryMinute",
                     {"--step", "1"},
                     5,
                     4,
                     "<name>ZUVLOG_2008012805</name>",
                     ""},
        SettingsCase{
            "LongStepKeepsOneTrack", {"-s", "149"}, 1, 4, "ZUVLOG_2008012801", "ZUVLOG_2008012802"},
        SettingsCase{"ZoneBehindUtc",
                     {"--zone=-03:30"},
                     2,
                     4,
                     "<time>2008-01-28T10:30:00Z</time>",
                     "2008-01-27T23:00:00Z"},
        SettingsCase{"ZoneOfUtc",
                     {"-z", "+00:00"},
                     2,
                     4,
                     "<time>2008-01-28T07:00:00Z</time>",
                     "2008-01-27T23:00:00Z"},
        SettingsCase{"ZoneByNameInWinter",
                     {"-z", "Europe/Berlin"},
                     2,
                     4,
                     "<time>2008-01-28T06:00:00Z</time>",
                     "2008-01-27T23:00:00Z"},
        SettingsCase{"ZoneOfNepal",
                     {"-z", "+05:45"},
                     2,
                     4,
                     "<time>2008-01-28T01:15:00Z</time>",
                     "2008-01-27T23:00:00Z"},
        SettingsCase{"LowerMinimumMovesOn", {"--min", "0.5"}, 2, 5, "lat=\"25.0020\"", ""},
        SettingsCase{"MaximumDropsItsOwnSpeed",
                     {"--max", "35"},
                     2,
                     2,
                     "lat=\"25.0010\"",
                     "lat=\"25.0000\""}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConvertProgramTest, OnATerminalShowsTheLiveLineAndASummaryPerFile) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so nothing below runs on Windows, though it still has to
    // compile there.
    GTEST_SKIP() << "a pseudo-terminal is POSIX; the console of Windows is not tested";
#endif
    placeLog("a.csv");
    placeLog("b.csv");

    const ProgramResult result = convert({"a.csv", "b.csv"}, {}, true);

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The carriage return takes the cursor back to the start of the line, and the counter gives
    // the current file and the number of files.
    EXPECT_NE(result.err.find("\r[1/2] "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\r[2/2] "), std::string::npos) << result.err;
    // The summary is searched for without its line end, unlike in the runs whose standard error is
    // a file: a terminal usually turns "\n" into "\r\n" on output.
    EXPECT_NE(
        result.err.find("a.csv → a.gpx：2 條軌跡，寫入 4 點，共 0.4 公里，0 小時 03 分，略過 1 行"),
        std::string::npos)
        << result.err;
    EXPECT_NE(
        result.err.find("b.csv → b.gpx：2 條軌跡，寫入 4 點，共 0.4 公里，0 小時 03 分，略過 1 行"),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("共 2 個檔案：2 個完成，0 個失敗"), std::string::npos) << result.err;
}

TEST_F(ConvertProgramTest, QuietOnATerminalShowsOnlyErrors) {
#ifdef _WIN32
    GTEST_SKIP() << "a pseudo-terminal is POSIX; the console of Windows is not tested";
#endif
    placeLog("a.csv");

    const ProgramResult result = convert({"-q", "a.csv", "missing.csv"}, {}, true);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(isValidGpxFile(folder / "a.gpx"));
    // Looks for a carriage return followed by an escape byte, not for the carriage return alone,
    // because the terminal itself may add one at the end of the error line.
    EXPECT_EQ(result.err.find("\r\x1b"), std::string::npos) << result.err;
    // With -q the summary of a good file disappears too, though the file is written. The error
    // about missing.csv still has to come through.
    EXPECT_EQ(result.err.find("a.gpx"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("「missing.csv」"), std::string::npos) << result.err;
}

// `liveLine` and `escapes` are separate because a terminal can have the first without the second:
// a carriage return is enough to redraw a line.
struct TerminalKindCase {
    const char* name;
    bool errorOnTerminal;
    // The whole assignment, passed to the program as an entry of its environment.
    std::string term;  // "TERM=…"
    bool liveLine;     // "\r[1/2] " redrawn in place
    bool escapes;      // any ESC byte
};

void PrintTo(const TerminalKindCase& c, std::ostream* out) { *out << c.name; }

class TerminalKindTest : public ConvertProgramTest,
                         public ::testing::WithParamInterface<TerminalKindCase> {};

// Escape sequences only where the terminal reads them: a dumb one (Emacs' shell, an editor's
// output pane) shows them as text.
TEST_P(TerminalKindTest, SendsEscapeSequencesOnlyToATerminalThatTakesThem) {
#ifdef _WIN32
    GTEST_SKIP() << "a pseudo-terminal is POSIX; the console of Windows is not tested";
#endif
    const TerminalKindCase& c = GetParam();
    placeLog("a.csv");
    placeLog("b.csv");

    // Members are named because `input` is left out and keeps its default. Designated initializers
    // have to follow the order in which ProgramRequest's members are declared, so a new one must
    // be placed accordingly.
    const ProgramResult result = runProgram({.program = kProgram,
                                             .arguments = {"a.csv", "b.csv"},
                                             .folder = folder.path(),
                                             .errorOnTerminal = c.errorOnTerminal,
                                             .environment = {c.term}});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Compares two booleans, so a live line that appears where none is expected fails just like
    // one that is absent.
    EXPECT_EQ(result.err.find("\r[1/2] ") != std::string::npos, c.liveLine) << result.err;
    EXPECT_EQ(result.err.find('\x1b') != std::string::npos, c.escapes) << result.err;
    EXPECT_NE(result.err.find("共 2 個檔案：2 個完成，0 個失敗"), std::string::npos) << result.err;
}

// An empty TERM is treated like "dumb": live line, but no escape sequences. The last case has a
// capable TERM and a file as standard error and must get neither, so the variable alone does not
// turn them on.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalKindTest,
    ::testing::Values(TerminalKindCase{"Terminal", true, "TERM=xterm-256color", true, true},
                      TerminalKindCase{"DumbTerminal", true, "TERM=dumb", true, false},
                      TerminalKindCase{"TerminalOfNoKind", true, "TERM=", true, false},
                      TerminalKindCase{"File", false, "TERM=xterm-256color", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertProgramTest, InterruptionLeavesTheTargetAsItWasAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "signals and a pipe fed while the program runs are POSIX";
#endif
    // -f is given below, so this file may be replaced. It survives only if the program does not
    // touch the target before the conversion is complete.
    writeFile(folder / "out.gpx", kOldTarget);
    RunningProgram program({kProgram, {"-f", "-", "-o", "out.gpx"}, folder.path(), "", false});
    // The run makes its temporary file before it reads; by then the signal is caught.
    ASSERT_TRUE(program.holdsFileIn(folder.path(), 0)) << "no temporary file appeared";

    // The order of these calls is the test: the signal goes out while the program has no input
    // yet, and only then does the whole log follow. The run thus has a convertible log at hand and
    // must still end as interrupted.
    program.sendSignal(SIGINT);
    program.write(readFile(kSmallLog));
    const ProgramResult result = program.wait();

    // Follows the shells' convention for a process ended by a signal: with SIGINT as 2 the status
    // is 130, which differs from the 1 of a failed file and the 2 of a usage error.
    EXPECT_EQ(result.exitStatus, 128 + SIGINT) << result.err;
    EXPECT_NE(result.err.find("「標準輸入」時被中斷，目的檔「out.gpx」未變更"), std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(folder / "out.gpx"), kOldTarget);
    // The target is the one file left, so the temporary file seen before the signal has been
    // removed.
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"out.gpx"});
}

// The report of the fixture log: its header line, the line passed over, the totals and a row
// for each track.
const std::string kSmallReport =
    "\xEF\xBB\xBF行號,原因,內容\r\n"
    "1,第一欄不是日期,\"Date Time,Longitude,,Latitude,,Altitude,Speed\"\r\n"
    "\r\n"
    "軌跡,2\r\n"
    "寫入點數,4\r\n"
    "略過行數,1\r\n"
    "篩掉的點：太快,0\r\n"
    "篩掉的點：停下時的重複點,1\r\n"
    "篩掉的點：速度不是數字,0\r\n"
    "距離（公里）,0.450\r\n"
    "時間,0:03:00\r\n"
    "\r\n"
    "軌跡名稱,第一點,最後一點,點數,距離（公里）,時間,最高速度（公里每小時）\r\n"
    "ZUVLOG_2008012801,2008-01-28 07:00:00,2008-01-28 07:03:00,3,0.450,0:03:00,35.0\r\n"
    "ZUVLOG_2008012802,2008-01-28 09:30:00,2008-01-28 09:30:00,1,0.000,0:00:00,40.0\r\n";

// Runs at one and at four jobs, since the report must not depend on how the work is divided. -f is
// needed because each pass finds the r.csv and log.gpx of the one before.
TEST_F(ConvertProgramTest, ReportGoesToItsFileOrStandardOutputBesideAnUnchangedGpx) {
    placeLog("log.csv");
    for (const std::string jobs : {"1", "4"}) {
        const ProgramResult toFile = convert({"-f", "-j", jobs, "--report", "r.csv", "log.csv"});
        ASSERT_EQ(toFile.exitStatus, 0) << toFile.err;
        EXPECT_EQ(readFile(folder / "r.csv"), kSmallReport);
        EXPECT_EQ(readFile(folder / "log.gpx"), referenceGpx());

        const ProgramResult toOutput = convert({"-f", "-j", jobs, "--report", "-", "log.csv"});
        ASSERT_EQ(toOutput.exitStatus, 0) << toOutput.err;
        EXPECT_EQ(toOutput.out, kSmallReport);
    }
    // From standard input to a file, the report on standard output.
    const ProgramResult piped =
        convert({"-f", "--report", "-", "-", "-o", "piped.gpx"}, readFile(kSmallLog));
    // Of the two dashes, the first is the value of --report and the second is the source. Both
    // standard streams are in use, so the GPX needs the file named by -o.
    ASSERT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.out, kSmallReport);
    EXPECT_EQ(readFile(folder / "piped.gpx"), referenceGpx());
}

TEST_F(ConvertProgramTest, CleaningListsEachPointItLeftOutAndSaysSoInTheSummary) {
    // A spike, a repeated time and a step back in the first track; a second track whose one
    // point is too fast for the filter.
    writeFile(folder / "jumpy.csv",
              "Date Time,Lon,,Lat,,Alt,Speed\r\n"
              "2008-01-28 10:00:00,121.5,E,25.000,N,10,30\r\n"
              "2008-01-28 10:00:10,121.5,E,25.100,N,10,30\r\n"
              "2008-01-28 10:00:00,121.5,E,25.000,N,10,30\r\n"
              "2008-01-28 10:00:20,121.5,E,25.001,N,10,30\r\n"
              "2008-01-28 10:00:15,121.5,E,25.002,N,10,30\r\n"
              "2008-01-28 12:00:00,121.5,E,25.002,N,10,95\r\n");
    std::string gpxAlone;
    for (const std::string jobs : {"1", "4"}) {
        const ProgramResult result =
            convert({"-f", "-j", jobs, "--max-jump", "200", "--drop-repeated-times",
                     "--drop-empty-tracks", "--report", "r.csv", "jumpy.csv"});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.err.find("1 條軌跡，寫入 2 點"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("略過 1 行，清掉 3 點，1 條空軌跡未寫出"), std::string::npos)
            << result.err;
        const std::string report = readFile(folder / "r.csv");
        EXPECT_NE(report.find("1,第一欄不是日期,\"Date Time,Lon,,Lat,,Alt,Speed\"\r\n"
                              "3,跳點：與上一點之間的速度超過上限,\"2008-01-28T02:00:10Z,121.5,"
                              "25.100\"\r\n"
                              "4,時間與上一點相同,\"2008-01-28T02:00:00Z,121.5,25.000\"\r\n"
                              "6,時間早於上一點,\"2008-01-28T02:00:15Z,121.5,25.002\"\r\n"
                              "\r\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("\r\n清掉的點：跳點,1\r\n清掉的點：時間與上一點相同,1\r\n"
                              "清掉的點：時間早於上一點,1\r\n未寫出的空軌跡,1\r\n"),
                  std::string::npos)
            << report;
        const std::string gpx = readFile(folder / "jumpy.gpx");
        EXPECT_EQ(gpx.find("ZUVLOG_2008012802"), std::string::npos) << gpx;
        // The first pass, with one job, sets the standard, and the pass with four jobs is compared
        // with it byte by byte.
        if (gpxAlone.empty()) gpxAlone = gpx;
        EXPECT_TRUE(gpx == gpxAlone) << "-j " << jobs << " wrote other bytes";
    }
    // Without the options, the summary and the report are as they always were.
    const ProgramResult plain = convert({"-f", "--report", "r.csv", "jumpy.csv"});
    // The same log without cleaning: of its six points only the one at 95 km/h is filtered, so
    // five remain, and the second track is written although it is empty.
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    EXPECT_NE(plain.err.find("2 條軌跡，寫入 5 點"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.err.find("清掉"), std::string::npos) << plain.err;
    EXPECT_EQ(readFile(folder / "r.csv").find("清掉"), std::string::npos);
}

// A named zone adds an eighth column to the table of tracks; the report of the default run has
// seven. The offset is the one in force on the track's date, so Berlin in January shows +01:00.
TEST_F(ConvertProgramTest, ReportInANamedZoneEndsEachTrackWithItsZoneAndOffset) {
    placeLog("log.csv");
    // The fixture's January in Tokyo, which keeps no summer time, and in Berlin, which does.
    struct Case {
        const char* zone;
        const char* offset;
    };
    for (const Case& c : {Case{"Asia/Tokyo", "UTC+09:00"}, Case{"Europe/Berlin", "UTC+01:00"}}) {
        const ProgramResult result = convert({"-q", "-z", c.zone, "--report", "-", "log.csv"});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::string zone = std::string(",") + c.zone + "（" + c.offset + "）\r\n";
        const std::string expected =
            "軌跡名稱,第一點,最後一點,點數,距離（公里）,時間,最高速度（公里每小時）,時區\r\n"
            "ZUVLOG_2008012801,2008-01-28 07:00:00,2008-01-28 07:03:00,3,0.450,0:03:00,35.0" +
            zone +
            "ZUVLOG_2008012802,2008-01-28 09:30:00,2008-01-28 09:30:00,1,0.000,0:00:00,40.0" + zone;
        // Cuts the report at the head of the track table. The comparison then runs to the end of
        // the text, so an extra row or a trailing line would fail it.
        const std::size_t table = result.out.find("軌跡名稱,");
        ASSERT_NE(table, std::string::npos) << result.out;
        EXPECT_EQ(result.out.substr(table), expected) << c.zone;
        // These runs go without -f, so the second zone would be refused if the first one's log.gpx
        // were still there.
        fs::remove(folder / "log.gpx");
    }
}

TEST_F(ConvertProgramTest, AZoneOtherThanThePlacesIsToldOnceInTheSummaryAndTheReport) {
    // The fixture lies in Taipei: +08:00 and Asia/Taipei agree with it, Berlin's zone does not.
    placeLog("log.csv");
    // Starts with the separator because it continues the summary line and does not form a line of
    // its own. The 7 hours are the difference between Taipei's +08:00 and Berlin's +01:00 in
    // January; a fixture dated in summer would give 6.
    const std::string warning =
        "；軌跡位於 Asia/Taipei（當時 UTC+08:00），與所選時區 Europe/Berlin 不同，時間可能差 7 "
        "小時\n";
    for (const std::string jobs : {"1", "4"}) {
        const ProgramResult wrong =
            convert({"-f", "-j", jobs, "-z", "Europe/Berlin", "--report", "r.csv", "log.csv"});
        ASSERT_EQ(wrong.exitStatus, 0) << wrong.err;
        // Joined to the end of the summary, the text must occur exactly once, also when four jobs
        // share the work.
        EXPECT_EQ(occurrences(wrong.err, "略過 1 行" + warning), 1u) << wrong.err;
        EXPECT_EQ(occurrences(readFile(folder / "r.csv"), "\r\n時區提醒,\"軌跡位於 Asia/Taipei"),
                  1);
        // A bare offset and a zone name both count as agreeing if they give the place's time, so
        // neither may cause the reminder.
        for (const char* right : {"+08:00", "Asia/Taipei"}) {
            const ProgramResult agreed =
                convert({"-f", "-j", jobs, "-z", right, "--report", "r.csv", "log.csv"});
            ASSERT_EQ(agreed.exitStatus, 0) << agreed.err;
            EXPECT_EQ(occurrences(agreed.err, "軌跡位於"), 0u) << right << agreed.err;
            EXPECT_EQ(occurrences(readFile(folder / "r.csv"), "時區提醒"), 0u) << right;
        }
    }
}

// Instead of checking shifted values one by one, the test writes a second log with the corrected
// times, converts it without a shift and demands the same GPX and the same report from the shifted
// run.
TEST_F(ConvertProgramTest, AClockShiftWritesWhatTheRightClockWouldHaveAndSaysSoInTheSummary) {
    placeLog("log.csv");
    // The fixture as a logger whose clock was right would have written it, worked out by hand.
    struct Case {
        // A list, because the option may be one argument, "--shift=+17:00:00", or two, "--shift"
        // and "-07:00:01"; the second form also shows that a value starting with a minus is not
        // taken for an option.
        std::vector<std::string> shift;
        const char* summary;
        const char* times[5];
    };
    const Case cases[] = {
        // Over local midnight into the next day: the tracks are named after it.
        {{"--shift=+17:00:00"},
         "；時間平移 +17:00:00\n",
         {"2008-01-29 00:00:00", "2008-01-29 00:01:00", "2008-01-29 00:02:00",
          "2008-01-29 00:03:00", "2008-01-29 02:30:00"}},
        // Back over midnight: the first track starts the day before, the second does not.
        {{"--shift", "-07:00:01"},
         "；時間平移 -07:00:01\n",
         {"2008-01-27 23:59:59", "2008-01-28 00:00:59", "2008-01-28 00:01:59",
          "2008-01-28 00:02:59", "2008-01-28 02:29:59"}},
    };
    const std::string log = readFile(folder / "log.csv");
    for (const Case& c : cases) {
        std::string right = log;
        // Skips the header line. Each time has 19 characters, as many as the one it replaces, so
        // the rest of the line stays as it was, and the next line begins after the following line
        // feed. For +17:00:00, 07:00:00 becomes 00:00:00 of the next day.
        std::size_t at = right.find("\n") + 1;
        for (const char* time : c.times) {
            right.replace(at, 19, time);
            at = right.find("\n", at) + 1;
        }
        writeFile(folder / "right.csv", right);
        // The oracle run has no shift, so its output depends only on the corrected times. It uses
        // -f because the second case writes the same names again.
        const ProgramResult oracle =
            convert({"-q", "-f", "--report", "right.report.csv", "right.csv"});
        ASSERT_EQ(oracle.exitStatus, 0) << oracle.err;
        for (const std::string jobs : {"1", "4"}) {
            std::vector<std::string> arguments = {"-f", "-j", jobs, "--report", "r.csv", "log.csv"};
            arguments.insert(arguments.end(), c.shift.begin(), c.shift.end());
            const ProgramResult shifted = convert(arguments);
            ASSERT_EQ(shifted.exitStatus, 0) << shifted.err;
            EXPECT_EQ(readFile(folder / "log.gpx"), readFile(folder / "right.gpx")) << c.summary;
            // The report's local times are the right clock's too.
            EXPECT_EQ(readFile(folder / "r.csv"), readFile(folder / "right.report.csv"));
            EXPECT_EQ(occurrences(shifted.err, std::string("略過 1 行") + c.summary), 1u)
                << shifted.err;
        }
    }
    // Without a shift the summary says nothing of one.
    const ProgramResult plain = convert({"-f", "log.csv"});
    // The shift belongs to a single run: the same log converted without the option gives the
    // reference GPX again.
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    EXPECT_EQ(occurrences(plain.err, "時間平移"), 0u) << plain.err;
    EXPECT_EQ(readFile(folder / "log.gpx"), referenceGpx());
}

TEST_F(ConvertProgramTest, AutoZoneGivesTheSameBytesAtEveryJobCount) {
    // A day each in Taipei, Kathmandu and Berlin, logged at 1 Hz from 10:00 on the local clock:
    // rows enough for the parallel reader to cut the log into pieces.
    struct Day {
        // Latitude comes before longitude here, but the log has them the other way round, so the
        // loop below writes `longitude` first.
        const char* date;
        const char* latitude;
        const char* longitude;
        const char* firstUtc;
    };
    const Day days[] = {{"2024-07-10", "25.0330", "121.5654", "2024-07-10T02:00:00Z"},
                        {"2024-07-11", "27.7172", "85.3240", "2024-07-11T04:15:00Z"},
                        {"2024-07-12", "52.5200", "13.4050", "2024-07-12T08:00:00Z"}};
    std::string log;
    for (const Day& day : days) {
        for (int second = 0; second < 3000; ++second) {
            // 3000 seconds from 10:00:00 stay within the hour.
            // Appended, not inserted: GCC 12 misreads an insert into a short string as an overlap.
            const auto two = [](int value) {
                // Pads to two digits, so 7 gives "07" and 49 gives "49". The clock thus runs from
                // 10:00:00 to 10:49:59 with a fixed width.
                std::string text(value < 10 ? "0" : "");
                return text += std::to_string(value);
            };
            std::string clock = "10:";
            clock += two(second / 60);
            clock += ':';
            clock += two(second % 60);
            log += std::string(day.date) + " " + clock + "," + day.longitude + ",E," +
                   day.latitude + ",N,12," + std::to_string(10 + second % 7) + "\r\n";
        }
    }
    writeFile(folder / "trip.csv", log);
    std::string gpx, report;
    for (const std::string jobs : {"1", "4"}) {
        const ProgramResult result =
            convert({"-f", "-j", jobs, "-z", "auto", "--report", "r.csv", "trip.csv"});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(occurrences(result.err, "軌跡位於"), 0u) << result.err;
        // The run with one job supplies the texts that the run with four jobs must repeat.
        if (jobs == "1") {
            gpx = readFile(folder / "trip.gpx");
            report = readFile(folder / "r.csv");
        } else {
            // EXPECT_TRUE with == instead of EXPECT_EQ, which on a mismatch would print both files
            // with their thousands of points.
            EXPECT_TRUE(readFile(folder / "trip.gpx") == gpx) << "the GPX differs at -j 4";
            EXPECT_EQ(readFile(folder / "r.csv"), report);
        }
    }
    // Each day has to be read in the zone of its own place: 10:00 is 02:00Z in Taipei, 04:15Z in
    // Kathmandu and, with summer time, 08:00Z in Berlin. A single zone for the whole log would get
    // at most one of them right.
    for (const Day& day : days) {
        EXPECT_EQ(occurrences(gpx, std::string("<time>") + day.firstUtc + "</time>"), 1u)
            << day.firstUtc;
    }
    EXPECT_EQ(occurrences(report, "Asia/Kathmandu（UTC+05:45）"), 1u) << report;
}

// The report takes the target's name with ".report.csv" in place of the extension: a.gpx has
// a.report.csv beside it. With -d it moves along with the target, so in/b.csv gives
// out/b.report.csv.
TEST_F(ConvertProgramTest, ReportsGoBesideEachTargetOrIntoTheFolder) {
    placeLog("a.csv");
    placeLog("in/b.csv");
    fs::create_directories(folder / "out");
    for (const std::string jobs : {"1", "2"}) {
        const ProgramResult beside = convert({"-f", "-j", jobs, "--reports", "a.csv", "in/b.csv"});
        ASSERT_EQ(beside.exitStatus, 0) << beside.err;
        EXPECT_EQ(readFile(folder / "a.report.csv"), kSmallReport);
        EXPECT_EQ(readFile(folder / "in/b.report.csv"), kSmallReport);

        const ProgramResult inFolder =
            convert({"-f", "-j", jobs, "--reports", "-d", "out", "a.csv", "in/b.csv"});
        ASSERT_EQ(inFolder.exitStatus, 0) << inFolder.err;
        EXPECT_EQ(readFile(folder / "out/a.report.csv"), kSmallReport);
        EXPECT_EQ(readFile(folder / "out/b.report.csv"), kSmallReport);
    }
    // Both ways of running were used, so both sets of files are there, and nothing else.
    EXPECT_EQ(filesUnder(folder.path()),
              sorted({"a.csv", "a.gpx", "a.report.csv", "in/b.csv", "in/b.gpx", "in/b.report.csv",
                      "out/a.gpx", "out/a.report.csv", "out/b.gpx", "out/b.report.csv"}));
}

TEST_F(ConvertProgramTest, AReportThatCannotBeWrittenFailsTheFileAndLeavesEveryFileAsItWas) {
    placeLog("log.csv");
    writeFile(folder / "r.csv", kOldTarget);

    // No -f here: an existing report is protected just as an existing target is. The list of files
    // further down shows that log.gpx was not written either, so the failure stops the GPX as well
    // as the report.
    const ProgramResult existing = convert({"--report", "r.csv", "log.csv"});
    EXPECT_EQ(existing.exitStatus, 1);
    EXPECT_NE(existing.err.find("報告檔「r.csv」已存在"), std::string::npos) << existing.err;
    EXPECT_EQ(readFile(folder / "r.csv"), kOldTarget);

    // -f does not help when the report would overwrite the log being read, or, in the next run,
    // the GPX being written.
    const ProgramResult source = convert({"-f", "--report", "log.csv", "log.csv"});
    EXPECT_EQ(source.exitStatus, 1);
    EXPECT_NE(source.err.find("報告檔「log.csv」與來源檔或目的檔是同一個檔案"), std::string::npos)
        << source.err;
    const ProgramResult target = convert({"-f", "--report", "log.gpx", "log.csv"});
    EXPECT_EQ(target.exitStatus, 1);
    EXPECT_EQ(readFile(folder / "log.csv"), readFile(kSmallLog));
    // After three failed runs the folder still holds just the two files from the start; none of
    // them left a GPX or a temporary file.
    EXPECT_EQ(filesUnder(folder.path()), sorted({"log.csv", "r.csv"}));

    // The counterpart to the first run: with -f alone added, the old report is replaced, so it was
    // its existence that had caused the refusal.
    const ProgramResult forced = convert({"-f", "--report", "r.csv", "log.csv"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_EQ(readFile(folder / "r.csv"), kSmallReport);
}

}  // namespace
}  // namespace qxgpx::testing
