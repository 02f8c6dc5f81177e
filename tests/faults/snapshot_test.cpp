// The snapshot that the fault tests compare before and after a run: it must see into what a
// test made unreadable for the run, for every user the tests run as, and leave every mode as
// it found it.
#include <gtest/gtest.h>

#include "tests/faults/program.h"
#include "tests/support/gpx_schema_check.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

// Checks that a snapshot sees content behind locked modes, puts those modes back and records links
// without following them. The fixture writes its files and locks them before each test, so a test
// that changes one must unlock first and lock again. A snapshot maps each relative path to a
// description, compared whole or by entry.
class SnapshotTest : public ::testing::Test {
  protected:
    TemporaryFolder folder;

    void SetUp() override {
        fs::create_directory(folder / "private");
        writeFile(folder / "private/day.csv", "a day\n");
        writeFile(folder / "secret.csv", "a secret\n");
        lock();
    }
    void lock() {
        // Without the search bit an ordinary user can list the folder's names but not open
        // day.csv.
        fs::permissions(folder / "private", fs::perms(0600));
        fs::permissions(folder / "secret.csv", fs::perms::none);
    }
    void unlock() {
        fs::permissions(folder / "private", fs::perms(0755));
        fs::permissions(folder / "secret.csv", fs::perms(0644));
    }
};

TEST_F(SnapshotTest, SeesIntoWhatTheTestLockedAndLeavesItsModes) {
    const auto seen = snapshot(folder.path());
    ASSERT_EQ(seen.size(), 3u);
    // The mode appears in decimal: octal 0600 gives "384 folder".
    EXPECT_EQ(seen.at("private"), std::to_string(0600) + " folder");
    EXPECT_EQ(seen.at("private/day.csv").find("unreadable"), std::string::npos);
    // Searching from position 0 only makes this a prefix check; "a secret\n" is 9 bytes.
    EXPECT_EQ(seen.at("secret.csv").rfind("0 file of 9 bytes", 0), 0u) << seen.at("secret.csv");
    EXPECT_EQ(fs::status(folder / "private").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(folder / "secret.csv").permissions(), fs::perms::none);
}

TEST_F(SnapshotTest, TellsAChangeBehindALock) {
    const auto before = snapshot(folder.path());
    unlock();
    writeFile(folder / "private/day.csv", "a changed day\n");
    // With the modes equal again, they cannot account for the difference.
    lock();
    EXPECT_NE(snapshot(folder.path()), before);
}

TEST(SnapshotOfLinks, KeepsALinkApartFromWhatItPointsTo) {
    TemporaryFolder folder;
    writeFile(folder / "log.csv", "a log\n");
    fs::create_symlink("log.csv", folder / "link.gpx");
    // Points back at its own folder, so following it would add entries beyond the three expected.
    fs::create_directory_symlink(folder.path(), folder / "here");
    const auto seen = snapshot(folder.path());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen.at("link.gpx").find("link to log.csv"), std::string::npos);
    EXPECT_NE(seen.at("here").find("link to " + folder.path().string()), std::string::npos);
    EXPECT_NE(seen.at("log.csv").find("file of 6 bytes"), std::string::npos);
}

}  // namespace
}  // namespace qxgpx::testing
