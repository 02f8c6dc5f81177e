// The manual page qxgpx-convert(1), written by hand in Traditional Chinese, against the
// program's own --help.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gpx_schema_check.h"
#include "tests/support/program_runner.h"

namespace qxgpx::testing {
namespace {

const std::filesystem::path kPage = QXGPX_MANUAL_PAGE;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The options as --help lists them: "-o, --output 目的檔", "--version".
std::set<std::string> helpOptions(const std::string& help) {
    std::set<std::string> options;
    bool inOptions = false;
    for (const std::string& line : linesOf(help)) {
        if (line == "選項：") inOptions = true;
        if (!inOptions) continue;
        if (line.empty()) break;
        // An option is set in by two or six spaces; its description's next lines by more.
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos || start > 6 || line[start] != '-') continue;
        options.insert(line.substr(start, line.find("  ", start) - start));
    }
    return options;
}

// The options under the page's 選項, each the bold head of a .TP entry.
std::set<std::string> pageOptions(const std::string& page) {
    std::set<std::string> options;
    bool inOptions = false;
    std::string previous;
    for (const std::string& line : linesOf(page)) {
        if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH 選項";
        if (inOptions && previous == ".TP" && line.rfind(".B ", 0) == 0) {
            std::string head = line.substr(3);
            for (auto at = head.find("\\-"); at != std::string::npos; at = head.find("\\-", at)) {
                head.erase(at, 1);
            }
            options.insert(head);
        }
        previous = line;
    }
    return options;
}

TEST(ManualPage, NamesEveryOptionOfTheHelpAndNoOther) {
    const ProgramResult help = runProgram({QXGPX_CONVERT_PROGRAM, {"--help"}, "."});
    ASSERT_EQ(help.exitStatus, 0) << help.err;
    const std::set<std::string> fromHelp = helpOptions(help.out);
    ASSERT_GE(fromHelp.size(), 10u) << help.out;
    EXPECT_EQ(pageOptions(readFile(kPage)), fromHelp);
}

TEST(ManualPage, HasItsSectionsInChineseInTheUsualOrder) {
    std::vector<std::string> sections;
    for (const std::string& line : linesOf(readFile(kPage))) {
        if (line.rfind(".SH ", 0) == 0) sections.push_back(line.substr(4));
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"名稱", "用法", "說明", "選項", "結束狀態",
                                                  "範例", "檔案", "另見"}));
}

#ifndef _WIN32
// As man shows it: every line broken where it may be, no warning, and no space that the
// joining of source lines would put after a full-width mark.
TEST(ManualPage, ReadsWithoutASpaceAfterFullWidthPunctuation) {
    const std::string command =
        "groff -man -Tutf8 -K utf8 -ww -P-cbou -rLL=78n '" + kPage.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string shown;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        shown.append(buffer, got);
    }
    const int status = pclose(pipe);
    if (status != 0 && shown.find("not found") != std::string::npos) {
        GTEST_SKIP() << "groff is missing: " << shown;
    }
    ASSERT_EQ(status, 0) << shown;
    EXPECT_EQ(shown.find("warning"), std::string::npos) << shown;
    EXPECT_NE(shown.find("--jobs"), std::string::npos) << shown;
    for (const std::string mark : {"，", "。", "；", "：", "、", "）", "」"}) {
        EXPECT_EQ(shown.find(mark + " "), std::string::npos) << "a space after " << mark << ":\n"
                                                             << shown;
    }
}
#endif

}  // namespace
}  // namespace qxgpx::testing
