// Where the targets and sources of one command lead, each folder looked up once: the same
// file however it is spelled, through links to folders and to files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cli/run_plan.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"

namespace qxgpx::testing {
namespace {
namespace fs = std::filesystem;

TEST(PathLeads, FollowsFolderAndNameLinksAsOneLookAtEachPathWould) {
#ifdef _WIN32
    GTEST_SKIP() << "links need rights a test on Windows does not have";
#else
    TemporaryFolder folder;
    fs::create_directories(folder / "實際");
    fs::create_directories(folder / "其他");
    writeFile(folder / "實際/day.csv", "x");
    fs::create_directory_symlink("實際", folder / "連結");
    writeFile(folder / "其他/目標.gpx", "y");
    fs::create_symlink("../其他/目標.gpx", folder / "實際/link.gpx");
    fs::create_symlink("../其他/無.gpx", folder / "實際/斷.gpx");
    const fs::path root = fs::canonical(folder.path());
    struct Case {
        const char* asked;
        const char* leadsTo;  // below the folder
    };
    // In one order through one lookup, so that a folder already looked up serves the next.
    const Case cases[] = {
        {"實際/day.csv", "實際/day.csv"},
        {"實際/missing.gpx", "實際/missing.gpx"},
        {"實際/link.gpx", "其他/目標.gpx"},
        {"連結/day.csv", "實際/day.csv"},
        {"連結/link.gpx", "其他/目標.gpx"},
        // A link to no file is where it stands, the file it would make unlooked for.
        {"實際/斷.gpx", "實際/斷.gpx"},
        {"連結/../實際/day.csv", "實際/day.csv"},
        {"實際/./day.csv", "實際/day.csv"},
        {"沒有/x.gpx", "沒有/x.gpx"},
        {"實際/..", ""},
    };
    cli::PathLeads leads;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const std::u8string below(c.leadsTo, c.leadsTo + std::strlen(c.leadsTo));
        const fs::path expected =
            below.empty() ? root : (root / fs::path(below)).lexically_normal();
        const fs::path asked = folder / c.asked;
        EXPECT_EQ(leads.of(asked).lexically_normal(), expected);
        // As a path followed whole, alone.
        EXPECT_EQ(leads.of(asked), cli::whereItLeads(asked));
    }
#endif
}

}  // namespace
}  // namespace qxgpx::testing
