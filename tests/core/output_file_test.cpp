#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/files/output_file.h"
#include "tests/support/gpx_schema_check.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#endif

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

const std::string kOldTarget = "the user's earlier file\n";
const std::string kNew = "<gpx/>\r\n";

// Open descriptors of this process, or -1 where the system does not list them.
int openDescriptors() {
#ifdef _WIN32
    return -1;
#else
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
#endif
}

// The bytes the file system holds for a file, or -1 where the system does not tell.
std::int64_t bytesHeld(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return -1;
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
#endif
}

// 3.3 MB, past the first reservations (1 MiB, then 3 and 7 in all), in runs whose bytes
// change from one to the next, so that a byte lost or doubled anywhere shows.
std::string reservedText() {
    std::string text;
    for (int i = 0; text.size() < (3U << 20) + 12345; ++i) {
        const std::size_t size = i % 7 == 0 ? 300000 : 97;
        for (std::size_t k = 0; k < size; ++k) {
            text.push_back(static_cast<char>('!' + (i + k) % 90));
        }
    }
    return text;
}

// What a file of `size` bytes may hold on disk: its blocks, and no reserved rest.
bool holdsNoReservedRest(const fs::path& path, std::size_t size) {
    const std::int64_t held = bytesHeld(path);
    return held < 0 || held <= static_cast<std::int64_t>(size) + (64 << 10);
}

TEST(FileStreamBuffer, ReservingAheadWritesTheSameBytesAndGivesBackTheRest) {
    TemporaryFolder folder;
    const fs::path path = folder / "預留.gpx";
    std::FILE* file = createNewFile(path);
    ASSERT_NE(file, nullptr);
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::string text = reservedText();
    FileStreamBuffer buffer(file);
    buffer.reserveAhead();
    std::ostream out(&buffer);
    for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
        const std::size_t size =
            std::min(text.size() - at, i % 5 == 0 ? std::size_t{700000} : 4001);
        out.write(text.data() + at, static_cast<std::streamsize>(size));
        at += size;
        if (i % 11 == 0) {
            ASSERT_TRUE(buffer.flush());
        }
    }
    ASSERT_TRUE(out.good());
    // Asked for at least once; where the system refuses it, the writes go on unreserved.
    EXPECT_GT(buffer.reservedSoFar(), 0u);
    const bool reserved = bytesHeld(path) > static_cast<std::int64_t>(text.size()) + (1 << 20);
    EXPECT_TRUE(buffer.close(true));
    EXPECT_EQ(readFile(path), text);
    if (reserved) {
        EXPECT_TRUE(holdsNoReservedRest(path, text.size())) << bytesHeld(path) << " bytes held";
    }
}

// A file that stays under the first reservation, and the last write of a larger one, would
// only give back what they reserved.
TEST(FileStreamBuffer, ReservesNothingForASmallFileOrTheLastWrite) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t piece;        // bytes a write
        std::size_t flushedUpTo;  // a flush after each piece that ends here or before
        bool reserves;
    };
    const Case cases[] = {
        {"小檔一次寫出", 200000, 200000, 0, false},
        {"小檔分次寫出", (1 << 20) - 1, 100000, 1 << 20, false},
        {"大檔一次寫出", 3 << 20, 3 << 20, 0, false},
        {"大檔最後一次寫出的部分", 1300000, 100000, 1100000, false},
        {"大檔分次寫出", 3 << 20, 300000, 3 << 20, true},
    };
    const std::string text = reservedText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const fs::path path = folder / "小.gpx";
        std::FILE* file = createNewFile(path);
        ASSERT_NE(file, nullptr);
        std::setvbuf(file, nullptr, _IONBF, 0);
        FileStreamBuffer buffer(file);
        buffer.reserveAhead();
        std::ostream out(&buffer);
        for (std::size_t at = 0; at < c.size; at += c.piece) {
            const std::size_t size = std::min(c.piece, c.size - at);
            out.write(text.data() + at, static_cast<std::streamsize>(size));
            if (at + size <= c.flushedUpTo) {
                ASSERT_TRUE(buffer.flush());
            }
        }
        ASSERT_TRUE(buffer.flushLast());
        EXPECT_EQ(buffer.reservedSoFar() > 0, c.reserves) << buffer.reservedSoFar();
        EXPECT_TRUE(buffer.close(true));
        EXPECT_EQ(readFile(path), text.substr(0, c.size));
    }
}

#ifndef _WIN32
TEST(FileStreamBuffer, WritesOnWhereNothingCanBeReserved) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* file = fdopen(ends[1], "wb");
    if (file == nullptr) {
        close(ends[0]);
        close(ends[1]);
        FAIL() << "fdopen";
    }
    std::string received;
    std::thread reader([&received, from = ends[0]] {
        char chunk[1 << 16];
        for (ssize_t got; (got = read(from, chunk, sizeof chunk)) > 0;) {
            received.append(chunk, static_cast<std::size_t>(got));
        }
        close(from);
    });
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::string text = reservedText();
    FileStreamBuffer buffer(file);
    buffer.reserveAhead();  // a pipe refuses it
    std::ostream out(&buffer);
    for (std::size_t at = 0; at < text.size(); at += 300000) {
        out << std::string_view(text).substr(at, 300000);
    }
    EXPECT_TRUE(out.good());
    EXPECT_TRUE(buffer.close(true));
    reader.join();
    EXPECT_EQ(received, text);
}
#endif

TEST(OutputFile, CommitsExactlyTheBytesWrittenInTheirOwnBlocks) {
    TemporaryFolder folder;
    const fs::path target = folder / "軌跡.gpx";
    const std::string text = reservedText();
    OutputFile file(target);
    ASSERT_TRUE(file.open());
    // In pieces, as a conversion writes, so that more is reserved than written.
    for (std::size_t at = 0; at < text.size(); at += 100000) {
        file.stream() << std::string_view(text).substr(at, 100000);
    }
    ASSERT_EQ(file.commit(), CommitResult::Committed);
    EXPECT_EQ(readFile(target), text);
    EXPECT_TRUE(holdsNoReservedRest(target, text.size())) << bytesHeld(target) << " bytes held";
}

TEST(CreateNewFile, MakesAFileOnlyWhereNoneIs) {
    TemporaryFolder folder;
    writeFile(folder / "taken", kOldTarget);
    errno = 0;
    EXPECT_EQ(createNewFile(folder / "taken"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(folder / "taken"), kOldTarget) << "an existing file is never truncated";

    std::FILE* file = createNewFile(folder / "新檔.gpx");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(std::fputs("\r\n", file), 0);
    std::fclose(file);
    EXPECT_EQ(readFile(folder / "新檔.gpx"), "\r\n") << "binary: line ends kept as written";
}

struct CommitCase {
    const char* name;
    bool targetExists;
    bool mayReplace;
    CommitResult result;
    std::string targetAfter;  // empty: no target
};

void PrintTo(const CommitCase& c, std::ostream* out) { *out << c.name; }

class OutputFileCommit : public ::testing::TestWithParam<CommitCase> {};

TEST_P(OutputFileCommit, PutsTheFileInPlaceOnlyWhereAllowedAndLeavesNoTemporaryFile) {
    const CommitCase& c = GetParam();
    TemporaryFolder folder;
    const fs::path target = folder / "輸出.gpx";
    const int before = openDescriptors();
    {
        OutputFile file(target, c.mayReplace);
        ASSERT_TRUE(file.open());
        file.stream() << kNew;
        // Another program makes the target while the run goes on.
        if (c.targetExists) writeFile(target, kOldTarget);
        EXPECT_EQ(file.commit(), c.result);
        EXPECT_EQ(openDescriptors(), before) << "closed by commit, whatever it returned";
    }
    EXPECT_EQ(filesUnder(folder.path()), c.targetAfter.empty()
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{"輸出.gpx"});
    if (!c.targetAfter.empty()) {
        EXPECT_EQ(readFile(target), c.targetAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileCommit,
    ::testing::Values(
        CommitCase{"NewTarget", false, false, CommitResult::Committed, kNew},
        CommitCase{"NewTargetMayReplace", false, true, CommitResult::Committed, kNew},
        CommitCase{"AppearedTargetKept", true, false, CommitResult::TargetExists, kOldTarget},
        CommitCase{"AppearedTargetReplaced", true, true, CommitResult::Committed, kNew}),
    [](const auto& info) { return std::string(info.param.name); });

// What stands at the name once the file is finished and before it is put in place: a new
// target appears only whole, as it is put in place, and what appeared meanwhile is replaced
// or kept as for a file that was there from the start.
struct PlacingCase {
    const char* name;
    bool mayReplace;
    enum Meanwhile { Nothing, AFile, AFolder } meanwhile;
    CommitResult result;
    std::string targetAfter;  // empty: no file at the name
};

void PrintTo(const PlacingCase& c, std::ostream* out) { *out << c.name; }

class OutputFilePlacing : public ::testing::TestWithParam<PlacingCase> {};

TEST_P(OutputFilePlacing, PutsANewTargetInPlaceWholeOrNotAtAll) {
    const PlacingCase& c = GetParam();
    TemporaryFolder folder;
    const fs::path target = folder / "輸出.gpx";
    const int before = openDescriptors();
    {
        OutputFile file(target, c.mayReplace);
        ASSERT_TRUE(file.open());
        file.stream() << kNew;
        ASSERT_EQ(file.finishWriting(), CommitResult::Committed);
        EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "no target before it is whole";
        if (c.meanwhile == PlacingCase::AFile) writeFile(target, kOldTarget);
        if (c.meanwhile == PlacingCase::AFolder) fs::create_directory(target);
        EXPECT_EQ(file.putInPlace(), c.result);
        EXPECT_EQ(openDescriptors(), before) << "closed once put in place, or not";
    }
    if (c.meanwhile == PlacingCase::AFolder) {
        EXPECT_TRUE(fs::is_directory(target));
        fs::remove(target);
        EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{}) << "nothing left";
        return;
    }
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"輸出.gpx"});
    EXPECT_EQ(readFile(target), c.targetAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFilePlacing,
    ::testing::Values(
        PlacingCase{"New", false, PlacingCase::Nothing, CommitResult::Committed, kNew},
        PlacingCase{"NewMayReplace", true, PlacingCase::Nothing, CommitResult::Committed, kNew},
        PlacingCase{"FileAppearedKept", false, PlacingCase::AFile, CommitResult::TargetExists,
                    kOldTarget},
        PlacingCase{"FileAppearedReplaced", true, PlacingCase::AFile, CommitResult::Committed,
                    kNew},
        PlacingCase{"FolderAppearedKept", false, PlacingCase::AFolder, CommitResult::TargetExists,
                    ""},
        PlacingCase{"FolderAppearedNotReplaced", true, PlacingCase::AFolder,
                    CommitResult::ReplaceFailed, ""}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A folder removed while its target is written takes no file, whether it went before the file
// was finished or between that and its placing; nothing is left open.
TEST(OutputFile, InAFolderRemovedMeanwhileIsNotPutInPlace) {
    for (const bool removedBeforeFinishing : {true, false}) {
        SCOPED_TRACE(removedBeforeFinishing ? "removed before finishing" : "before placing");
        TemporaryFolder parent;
        const fs::path folder = parent / "out";
        fs::create_directory(folder);
        const int before = openDescriptors();
        {
            OutputFile file(folder / "a.gpx");
            ASSERT_TRUE(file.open());
            file.stream() << kNew;
            if (removedBeforeFinishing) {
                ASSERT_TRUE(fs::remove(folder));
                EXPECT_EQ(file.finishWriting(), CommitResult::FolderMoved);
            } else {
                ASSERT_EQ(file.finishWriting(), CommitResult::Committed);
                ASSERT_TRUE(fs::remove(folder));
                EXPECT_EQ(file.putInPlace(), CommitResult::FolderMoved);
            }
            EXPECT_EQ(openDescriptors(), before);
        }
        EXPECT_FALSE(fs::exists(folder));
    }
}
#endif

TEST(OutputFile, ClosesItsFileOnEveryPath) {
    TemporaryFolder folder;
    const int before = openDescriptors();
    {
        OutputFile failed(folder / "a.gpx");
        ASSERT_TRUE(failed.open());
        failed.stream().setstate(std::ios::badbit);
        EXPECT_EQ(failed.commit(), CommitResult::WriteFailed);
        EXPECT_EQ(openDescriptors(), before) << "a bad stream still closes the file";
    }
    {
        OutputFile abandoned(folder / "b.gpx");
        ASSERT_TRUE(abandoned.open());
        abandoned.stream() << kNew;
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{});
}

#ifdef _WIN32
// The usual case on Windows: a map viewer holds the old file open.
TEST(OutputFile, TargetHeldOpenByAnotherProgramIsNotReplaced) {
    TemporaryFolder folder;
    const fs::path target = folder / "輸出.gpx";
    writeFile(target, kOldTarget);
    const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        OutputFile file(target);
        ASSERT_TRUE(file.open());
        file.stream() << kNew;
        EXPECT_EQ(file.commit(), CommitResult::ReplaceFailed);
    }
    CloseHandle(held);
    EXPECT_EQ(readFile(target), kOldTarget);
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"輸出.gpx"});
}
#endif

}  // namespace
}  // namespace qxgpx::testing

namespace qxgpx::testing {
namespace {

// A file put in place revocably and then revoked leaves the name as it was: the earlier file
// back, or no file; confirmed, the new one stays. Either way nothing else is left.
struct RevocableCase {
    const char* name;
    bool earlier;  // a file is there to be replaced
    bool mayReplace;
    bool revoke;
};

void PrintTo(const RevocableCase& c, std::ostream* out) { *out << c.name; }

class RevocablePlacement : public ::testing::TestWithParam<RevocableCase> {};

TEST_P(RevocablePlacement, RevokedLeavesTheNameAsItWasAndConfirmedKeepsTheNewFile) {
    const RevocableCase& c = GetParam();
    TemporaryFolder folder;
    if (c.earlier) writeFile(folder / "r.csv", kOldTarget);
    {
        OutputFile file(folder / "r.csv", c.mayReplace);
        ASSERT_TRUE(file.open());
        file.stream() << kNew;
        ASSERT_EQ(file.finishWriting(), CommitResult::Committed);
        ASSERT_EQ(file.putInPlaceRevocably(), CommitResult::Committed);
        EXPECT_EQ(readFile(folder / "r.csv"), kNew) << "in place until revoked";
        if (c.revoke) {
            file.revokePlacement();
        } else {
            file.confirmPlacement();
        }
    }
    if (c.revoke && !c.earlier) {
        EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{});
    } else {
        EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"r.csv"});
        EXPECT_EQ(readFile(folder / "r.csv"), c.revoke ? kOldTarget : kNew);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RevocablePlacement,
    ::testing::Values(RevocableCase{"ReplacedThenRevoked", true, true, true},
                      RevocableCase{"ReplacedThenConfirmed", true, true, false},
                      RevocableCase{"NewThenRevoked", false, true, true},
                      RevocableCase{"NewThenConfirmed", false, true, false},
                      RevocableCase{"NewNotReplacingThenRevoked", false, false, true},
                      RevocableCase{"NewNotReplacingThenConfirmed", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that is taken when replacing is not allowed keeps its file, and nothing is left.
TEST(RevocablePlacement, OfANameTakenMeanwhileKeepsTheFileThere) {
    TemporaryFolder folder;
    OutputFile file(folder / "r.csv", false);
    ASSERT_TRUE(file.open());
    file.stream() << kNew;
    ASSERT_EQ(file.finishWriting(), CommitResult::Committed);
    writeFile(folder / "r.csv", kOldTarget);
    EXPECT_EQ(file.putInPlaceRevocably(), CommitResult::TargetExists);
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"r.csv"});
    EXPECT_EQ(readFile(folder / "r.csv"), kOldTarget);
}

// One identity for every path of one file, another for another file, none for no file.
TEST(FileIdentityOf, TellsFilesApartHoweverTheyAreSpelled) {
    TemporaryFolder folder;
    writeFile(folder / "a.csv", kOldTarget);
    writeFile(folder / "b.csv", kOldTarget);
    fs::create_hard_link(folder / "a.csv", folder / "hard.csv");
    const auto a = identityOf(folder / "a.csv");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(identityOf(folder / "hard.csv"), a) << "a hard link";
    EXPECT_EQ(identityOf(folder / "." / "a.csv"), a) << "another spelling";
    EXPECT_NE(identityOf(folder / "b.csv"), a) << "another file of the same bytes";
    EXPECT_FALSE(identityOf(folder / "none.csv").has_value());
#ifndef _WIN32
    fs::create_symlink("a.csv", folder / "link.csv");
    EXPECT_EQ(identityOf(folder / "link.csv"), a) << "a link";
#endif
}

}  // namespace
}  // namespace qxgpx::testing
