#include <gtest/gtest.h>

#include "cli/console_output.h"

namespace qxgpx::cli {
namespace {

struct EscapeCase {
    std::vector<std::string> parts;  // written one after the other
    std::string shown;
};

// Names a case by its writes, their escape bytes spelled out.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.parts); }

class WithoutEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(WithoutEscapes, LeavesTheTextAndDropsEverySequenceEvenCutBetweenWrites) {
    std::string pending;
    std::string shown;
    for (const std::string& part : GetParam().parts) shown += withoutEscapes(part, pending);
    EXPECT_EQ(shown, GetParam().shown);
    // A sequence cut short would still wait here. With "a\x1b", "[K", "b" the lone escape is held
    // over, "[K" completes it, and "ab" is shown.
    EXPECT_EQ(pending, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutEscapes,
                         ::testing::Values(EscapeCase{{"\rZUVLOG_2008012801  第 3 點\x1b[K"},
                                                      "\rZUVLOG_2008012801  第 3 點"},
                                           EscapeCase{{"plain text\n"}, "plain text\n"},
                                           EscapeCase{{"\x1b[2K\x1b[1;31mred\x1b[0m"}, "red"},
                                           EscapeCase{{"a\x1b", "[K", "b"}, "ab"},
                                           EscapeCase{{"a\x1b[", "12;", "3Hb"}, "ab"}));

struct KeyAtEndCase {
    unsigned long processesOnConsole;
    bool inputIsConsole;
    bool writesToConsole;
    bool asks;
};

void PrintTo(const KeyAtEndCase& c, std::ostream* out) {
    *out << c.processesOnConsole << " on the console, input " << c.inputIsConsole << ", output "
         << c.writesToConsole;
}

class KeyAtEnd : public ::testing::TestWithParam<KeyAtEndCase> {};

// Only a console of the program's own, which closes with it, is held open; a shell sharing it
// keeps it open anyway, and without a key to read from it the program would never end.
TEST_P(KeyAtEnd, IsAskedForOnlyOnAConsoleOfItsOwn) {
    const KeyAtEndCase& c = GetParam();
    EXPECT_EQ(asksForKeyAtEnd(c.processesOnConsole, c.inputIsConsole, c.writesToConsole), c.asks);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyAtEnd,
                         ::testing::Values(KeyAtEndCase{1, true, true, true},
                                           KeyAtEndCase{2, true, true, false},
                                           KeyAtEndCase{0, true, true, false},
                                           KeyAtEndCase{1, false, true, false},
                                           KeyAtEndCase{1, true, false, false}));

}  // namespace
}  // namespace qxgpx::cli
