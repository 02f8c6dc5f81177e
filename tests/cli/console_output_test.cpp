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
    EXPECT_EQ(pending, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutEscapes,
                         ::testing::Values(EscapeCase{{"\rZUVLOG_2008012801  第 3 點\x1b[K"},
                                                      "\rZUVLOG_2008012801  第 3 點"},
                                           EscapeCase{{"plain text\n"}, "plain text\n"},
                                           EscapeCase{{"\x1b[2K\x1b[1;31mred\x1b[0m"}, "red"},
                                           EscapeCase{{"a\x1b", "[K", "b"}, "ab"},
                                           EscapeCase{{"a\x1b[", "12;", "3Hb"}, "ab"}));

}  // namespace
}  // namespace qxgpx::cli
