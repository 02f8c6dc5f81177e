#include <gtest/gtest.h>

#include "cli/wildcards.h"
#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::cli {
namespace {

struct SplitCase {
    std::string argument;
    std::optional<WildcardSource> split;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.argument; }

class WildcardSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WildcardSplit, FindsThePatternInTheLastPartOnly) {
    const std::optional<WildcardSource> split = wildcardSource(GetParam().argument);
    ASSERT_EQ(split.has_value(), GetParam().split.has_value());
    if (!split) return;
    EXPECT_EQ(split->folder, GetParam().split->folder);
    EXPECT_EQ(split->pattern, GetParam().split->pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardSplit,
    ::testing::Values(SplitCase{"*.csv", WildcardSource{"", "*.csv"}},
                      SplitCase{"我的 旅行\\第?天.csv", WildcardSource{"我的 旅行\\", "第?天.csv"}},
                      SplitCase{"gps/day*", WildcardSource{"gps/", "day*"}},
                      SplitCase{"C:*.csv", WildcardSource{"C:", "*.csv"}},
                      SplitCase{"log.csv", std::nullopt}, SplitCase{"-", std::nullopt},
                      SplitCase{"我的 旅行.csv", std::nullopt},
                      // A wildcard in a folder's name is no pattern: the name stands.
                      SplitCase{"day*\\log.csv", std::nullopt}));

struct MatchCase {
    std::string pattern;
    std::string name;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.pattern << " ~ " << c.name; }

class WildcardMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMatch, TakesStarAndQuestionMarkByCharacter) {
    EXPECT_EQ(matchesWildcard(GetParam().pattern, GetParam().name), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildcardMatch,
    ::testing::Values(
        MatchCase{"*.csv", "log.csv", true}, MatchCase{"*.csv", ".csv", true},
        MatchCase{"*.csv", "log.csv.bak", false}, MatchCase{"*.csv", "logcsv", false},
        MatchCase{"*.CSV", "log.csv", true}, MatchCase{"LOG?.csv", "log1.csv", true},
        // ? is one character, whatever its bytes in UTF-8; * takes none or several.
        MatchCase{"第?天.csv", "第一天.csv", true}, MatchCase{"第?天.csv", "第十一天.csv", false},
        MatchCase{"第*天.csv", "第十一天.csv", true}, MatchCase{"第*天.csv", "第天.csv", true},
        MatchCase{"?", "旅", true}, MatchCase{"??", "旅", false}, MatchCase{"*", "", true},
        MatchCase{"?", "", false},
        // Only the last * backtracks, and that finds the match.
        MatchCase{"*a*b", "aXbXaXb", true}, MatchCase{"*a*b*c", "abcabc", true},
        MatchCase{"*aab", "aaab", true}, MatchCase{"a*a", "a", false}, MatchCase{"a*", "ba", false},
        MatchCase{"*.*", "noext", false}, MatchCase{"* *.csv", "第二天 早上.csv", true},
        // A to Z alone are folded: other letters keep their case.
        MatchCase{"É*", "école", false}));

TEST(WildcardNames, KeepsTheMatchesSortedByByteAfterTheFolderAsWritten) {
    const WildcardSource source{"我的 旅行\\", "*.csv"};
    const std::vector<std::string> names = {"第二天 早上.csv", ".",         "..",
                                            "回程.csv",        "B.csv",     ".hidden.csv",
                                            "a.csv",           "notes.txt", "第一天.csv"};
    EXPECT_EQ(
        matchingNames(source, names),
        (std::vector<std::string>{"我的 旅行\\B.csv", "我的 旅行\\a.csv", "我的 旅行\\回程.csv",
                                  "我的 旅行\\第一天.csv", "我的 旅行\\第二天 早上.csv"}));
    EXPECT_EQ(matchingNames({"", ".*"}, names), (std::vector<std::string>{".hidden.csv"}));
    EXPECT_EQ(matchingNames({"", "*.gpx"}, names), std::vector<std::string>{});
}

// The names of a real folder: on Windows the program's own expansion, elsewhere the shell's,
// so an argument reaches the program as it is.
TEST(WildcardExpansion, GivesTheFolderNamesOnWindowsAndTheArgumentElsewhere) {
    qxgpx::testing::TemporaryFolder folder;
    const std::string trip = utf8Text(folder.path()) + "/我的 旅行/";
    std::filesystem::create_directory(pathFromUtf8(trip));
    for (const char* name : {"第一天.csv", "第二天 早上.csv", "回程.csv", "說明.txt"}) {
        qxgpx::testing::writeFile(pathFromUtf8(trip + name), "x");
    }
#ifdef _WIN32
    EXPECT_EQ(expandWildcards(trip + "*.csv"),
              (std::vector<std::string>{trip + "回程.csv", trip + "第一天.csv",
                                        trip + "第二天 早上.csv"}));
    EXPECT_EQ(expandWildcards(trip + "第?天.csv"), (std::vector<std::string>{trip + "第一天.csv"}));
#else
    EXPECT_EQ(expandWildcards(trip + "*.csv"), std::vector<std::string>{trip + "*.csv"});
#endif
    EXPECT_EQ(expandWildcards(trip + "*.gpx"), std::vector<std::string>{trip + "*.gpx"});
    EXPECT_EQ(expandWildcards(trip + "回程.csv"), std::vector<std::string>{trip + "回程.csv"});
}

}  // namespace
}  // namespace qxgpx::cli
