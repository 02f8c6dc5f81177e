#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/line_splitter.h"

namespace qxgpx {
namespace {

// Feeds the text in chunks of every size from 1 up, so that line ends fall on every boundary.
std::vector<std::string> splitInChunks(const std::string& text, std::size_t chunk) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto take = [&](std::string_view line, bool cut) {
        lines.push_back(std::string(line) + (cut ? "<cut>" : ""));
    };
    for (std::size_t pos = 0; pos < text.size(); pos += chunk) {
        splitter.feed(std::string_view(text).substr(pos, chunk), take);
    }
    splitter.finish(take);
    return lines;
}

TEST(LineSplitter, EndsLinesAtCrLfLfAndLoneCrWhereverChunksEnd) {
    const std::string text = "a\r\nb\nc\rd\r\r\ne\n\nlast";
    const std::vector<std::string> expected = {"a", "b", "c", "d", "", "e", "", "last"};
    for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
        EXPECT_EQ(splitInChunks(text, chunk), expected) << "chunk " << chunk;
    }
}

TEST(LineSplitter, GivesNoExtraLineAfterAFinalEnd) {
    EXPECT_EQ(splitInChunks("a\r\n", 2), std::vector<std::string>{"a"});
    EXPECT_EQ(splitInChunks("a\r", 1), std::vector<std::string>{"a"});
    EXPECT_TRUE(splitInChunks("", 1).empty());
}

TEST(LineSplitter, CutsOverlongLinesAndGoesOnAfterThem) {
    const std::string longLine(LineSplitter::kMaxLineLength + 10, 'x');
    for (std::size_t chunk : {std::size_t{4096}, longLine.size() + 5}) {
        const auto lines = splitInChunks(longLine + "\nnext\n" + longLine, chunk);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], std::string(LineSplitter::kMaxLineLength, 'x') + "<cut>");
        EXPECT_EQ(lines[1], "next");
        EXPECT_EQ(lines[2], lines[0]);
    }
}

}  // namespace
}  // namespace qxgpx
