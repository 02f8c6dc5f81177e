#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/line_splitter.h"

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

// Splits a whole block with a splitter of its own that starts as told.
void splitBlock(std::string_view block, LineSplitter::Start start,
                std::vector<std::string>& lines) {
    LineSplitter splitter(start);
    auto take = [&](std::string_view line, bool cut) {
        lines.push_back(std::string(line) + (cut ? "<cut>" : ""));
    };
    splitter.feed(block, take);
    splitter.finish(take);
}

// Takes the text in steps of `step` bytes into a block that is cut where cutAfterLastLine
// says, once it holds at least `least` bytes, and splits each block cut apart.
std::vector<std::string> splitInBlocks(const std::string& text, std::size_t step,
                                       std::size_t least) {
    std::vector<std::string> lines;
    std::string block;
    auto start = LineSplitter::Start::AtLine;
    std::size_t searched = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += step) {
        block += text.substr(pos, step);
        if (block.size() < least) continue;
        const auto cut = LineSplitter::cutAfterLastLine(block, start, searched);
        if (cut.dropAll) {
            block.clear();
            searched = 0;
        } else if (cut.size == 0) {
            searched = block.size();
        } else {
            splitBlock(std::string_view(block).substr(0, cut.size), start, lines);
            block.erase(0, cut.size);
            start = cut.next;
            searched = block.size();
        }
    }
    splitBlock(block, start, lines);
    return lines;
}

TEST(LineSplitter, BlocksCutAfterTheirLastLineGiveTheLinesOfTheWhole) {
    // Every line end at every block border: a CR as a block's last byte with its LF first in
    // the next, lone CRs, empty lines, and a last line without an end.
    const std::string text = "a\r\nbc\nd\re\r\r\n\nfgh\r\n\r\rij\n\r\nlast";
    for (std::size_t step = 1; step <= text.size(); ++step) {
        for (std::size_t least : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
            EXPECT_EQ(splitInBlocks(text, step, least), splitInChunks(text, text.size()))
                << "step " << step << ", least " << least;
        }
    }
}

TEST(LineSplitter, BlocksCutAfterTheirLastLineKeepOverlongLinesAsTheWholeDoes) {
    // Lines as long as kept, one more, and longer than several blocks, ended by CR with its
    // LF in the next step, or never ended.
    const std::size_t kept = LineSplitter::kMaxLineLength;
    const std::string text = std::string(kept, 'k') + "\r\nshort\n" + std::string(kept + 1, 'o') +
                             "\r\nnext\r" + std::string(3 * kept + 5, 'l') + "\r\n\nafter\n" +
                             std::string(kept + 7, 'e');
    const std::vector<std::string> whole = splitInChunks(text, text.size());
    ASSERT_EQ(whole.size(), 8u);
    for (std::size_t step : {std::size_t{4099}, std::size_t{65536}, kept + 3}) {
        EXPECT_EQ(splitInBlocks(text, step, 1 << 16), whole) << "step " << step;
    }
}

TEST(LineSplitter, StartsAfterACrOrInsideALineWhereverChunksEnd) {
    struct Case {
        LineSplitter::Start start;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {LineSplitter::Start::AfterCr, "\nab\n", {"ab"}},
        {LineSplitter::Start::AfterCr, "ab\n", {"ab"}},
        {LineSplitter::Start::AfterCr, "\r\nab", {"", "ab"}},
        {LineSplitter::Start::InsideLine, "rest\r\nab\ncd", {"ab", "cd"}},
        {LineSplitter::Start::InsideLine, "rest\r\r\nab", {"", "ab"}},
        {LineSplitter::Start::InsideLine, "\nab", {"ab"}},
        {LineSplitter::Start::InsideLine, "no end at all", {}},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk = 1; chunk <= c.text.size(); ++chunk) {
            std::vector<std::string> lines;
            LineSplitter splitter(c.start);
            auto take = [&](std::string_view line, bool) { lines.emplace_back(line); };
            for (std::size_t pos = 0; pos < c.text.size(); pos += chunk) {
                splitter.feed(std::string_view(c.text).substr(pos, chunk), take);
            }
            splitter.finish(take);
            EXPECT_EQ(lines, c.lines) << c.text << ", chunk " << chunk;
        }
    }
}

TEST(LineEnds, AreFoundFromEitherSideByBothFormsWhereverTheyLie) {
    // A CR, an LF or none at every position of spans of every length up to three SIMD
    // widths, among bytes next to them in value.
    for (std::size_t size = 0; size <= 48; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {
            for (const char mark : {'\r', '\n'}) {
                std::string text(size, '\x0b');
                for (std::size_t i = 0; i < size; i += 3) text[i] = '\x0c';
                if (at < size) text[at] = mark;
                const char* const begin = text.data();
                const char* const end = begin + size;
                const char* const first = at < size ? begin + at : end;
                EXPECT_EQ(findLineEnd(begin, end), first) << size << " " << at;
                EXPECT_EQ(findLineEndPortable(begin, end), first) << size << " " << at;
                const char* const last = at < size ? begin + at : nullptr;
                EXPECT_EQ(findLastLineEnd(begin, end), last) << size << " " << at;
                EXPECT_EQ(findLastLineEndPortable(begin, end), last) << size << " " << at;
            }
        }
    }
    // Of several in one SIMD width or word, the first and the last.
    std::string text = "ab\ncd\r\nef";
    text.append(40, 'x');
    text += "\rg\nh";
    const char* const end = text.data() + text.size();
    EXPECT_EQ(findLineEnd(text.data(), end), text.data() + 2);
    EXPECT_EQ(findLineEndPortable(text.data(), end), text.data() + 2);
    EXPECT_EQ(findLastLineEnd(text.data(), end), end - 2);
    EXPECT_EQ(findLastLineEndPortable(text.data(), end), end - 2);
}

// Splits as splitInChunks does, offering lines to a taker that takes those that begin with
// 't' and whose end it finds within the bytes offered, and marks them "<taken>".
std::vector<std::string> splitOfferingLines(const std::string& text, std::size_t chunk) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    auto takeLine = [&](const char* start) {
        const char* const end = findLineEnd(start, start + LineSplitter::kOfferedBytes);
        if (*start != 't' || end == start + LineSplitter::kOfferedBytes) return -1;
        lines.push_back(std::string(start, end) + "<taken>");
        return static_cast<int>(end - start);
    };
    auto take = [&](std::string_view line, bool cut) {
        lines.push_back(std::string(line) + (cut ? "<cut>" : ""));
    };
    for (std::size_t pos = 0; pos < text.size(); pos += chunk) {
        splitter.feed(std::string_view(text).substr(pos, chunk), takeLine, take);
    }
    splitter.finish(take);
    return lines;
}

TEST(LineSplitter, CutsLinesTakenWholeWhereTheyAreOfferedAsItCutsTheRest) {
    // Lines of every length around the bytes offered, half of them taken, with every end.
    std::string text;
    const char* const ends[] = {"\n", "\r", "\r\n"};
    for (std::size_t length = 0; length <= LineSplitter::kOfferedBytes + 2; ++length) {
        text += std::string(length, length % 2 == 0 ? 't' : 'x') + ends[length % 3];
        text += 't';
        text.append(length, '.');
        text += ends[(length + 1) % 3];
    }
    text += "t last";
    std::vector<std::string> expected = splitInChunks(text, text.size());
    for (std::size_t chunk : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              std::size_t{100}, std::size_t{129}, text.size()}) {
        std::vector<std::string> lines = splitOfferingLines(text, chunk);
        std::size_t taken = 0;
        for (std::string& line : lines) {
            if (line.ends_with("<taken>")) {
                line.resize(line.size() - 7);
                ++taken;
            }
        }
        EXPECT_EQ(lines, expected) << "chunk " << chunk;
        // Only lines that start far enough before a chunk's end are offered.
        const std::size_t least = chunk == text.size() ? 60 : chunk == 129 ? 20 : 0;
        EXPECT_GE(taken, least) << "chunk " << chunk;
    }
}

}  // namespace
}  // namespace qxgpx
