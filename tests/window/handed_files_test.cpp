// Files handed to the window, by its command line or a drop: the source filled and the
// target proposed beside it as the save dialog proposes it, the question about an existing
// target, the reason of a file a run could not open, several files, and none taken during a
// run.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/support/test_data.h"
#include "tests/window/fake_window.h"

namespace qxgpx::testing {
namespace {

struct ProposalCase {
    std::string source;  // a file's name in a folder
    std::string target;  // the proposed target's name beside it
};

void PrintTo(const ProposalCase& c, std::ostream* out) { *out << '"' << c.source << '"'; }

class HandedFile : public ::testing::TestWithParam<ProposalCase> {};

// One call to openFiles must fill both boxes, and a later browse must propose the same target, so
// the two ways of naming it cannot drift apart unnoticed.
TEST_P(HandedFile, IsTheSourceWithTheTargetBesideItAsTheSaveDialogProposesIt) {
    const ProposalCase& c = GetParam();
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / c.source);
    writeFile(pathFromUtf8(source), workedExampleLog());
    FakeWindow window;
    window.rules.openFiles({source});

    EXPECT_EQ(window.source, source);
    EXPECT_EQ(window.target, utf8Text(folder / c.target));
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_TRUE(window.question.asked.empty());
    // A file taken without trouble leaves no message.
    EXPECT_EQ(window.status, "");
    // Nothing is converted until Convert is pressed.
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{c.source});

    // The save dialog opens beside the source, proposing the same name.
    window.rules.browse(1);
    ASSERT_EQ(window.chooser.shown.size(), 1u);
    EXPECT_EQ(window.chooser.shown.front().state.fileName, c.target);
    // Compared as paths, not as text, so on Windows the kind of separator makes no difference.
    EXPECT_EQ(pathFromUtf8(window.chooser.shown.front().state.folder), folder.path());
}

// The extension is replaced whatever its case, and only the last one: log.0128.CSV keeps .0128.
// Spaces stay, a name without an extension gains .gpx, and .csv alone becomes .gpx.
INSTANTIATE_TEST_SUITE_P(Names, HandedFile,
                         ::testing::Values(ProposalCase{"來源.csv", "來源.gpx"},
                                           ProposalCase{"log.0128.CSV", "log.0128.gpx"},
                                           ProposalCase{"我的 旅行.csv", "我的 旅行.gpx"},
                                           ProposalCase{"track", "track.gpx"},
                                           ProposalCase{".csv", ".gpx"}));

// Goes into a folder for the test's length, as a program started there is.
class InFolder {
  public:
    // The old folder is saved in the initializer, before the body changes it; the other way round
    // there would be nothing to go back to.
    explicit InFolder(const std::filesystem::path& folder)
        : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // The working folder belongs to the whole process, so it is put back even when the block is
    // left early. Windows also refuses to remove a folder that is still a process's working
    // folder, which would hinder the temporary folder's cleanup.
    ~InFolder() { std::filesystem::current_path(before_); }
    // A copy would put the folder back a second time, perhaps after another change.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path before_;
};

TEST(HandedFiles, ANameWithoutAFolderIsTakenInTheWorkingFolderAndShownWhole) {
    TemporaryFolder folder;
    writeFile(folder / "來源.csv", workedExampleLog());
    FakeWindow window;
    {
        // The canonical form has its links resolved, so the expected paths match even where the
        // temporary folder is reached through a link. The guard ends with this block, before the
        // run.
        InFolder inside(std::filesystem::canonical(folder.path()));
        window.rules.openFiles({"來源.csv"});
    }
    // Whole, so that a dialog that changes the working folder leaves both paths as they were.
    const std::filesystem::path whole = std::filesystem::canonical(folder.path());
    EXPECT_EQ(pathFromUtf8(window.source), whole / pathFromUtf8("來源.csv"));
    EXPECT_EQ(pathFromUtf8(window.target), whole / pathFromUtf8("來源.gpx"));

    // The working folder is the former one again by now, so the run finds its source and writes
    // beside it only if the boxes hold whole paths.
    window.rules.convert();
    EXPECT_EQ(window.status, "轉換完成!!!");
    EXPECT_EQ(readFile(whole / pathFromUtf8("來源.gpx")), workedExampleGpx());
}

// The answer touches the target alone: after a no the source stays filled, the target is empty and
// Convert is disabled for want of it. The file itself keeps its old content either way.
TEST(HandedFiles, AnExistingProposedTargetIsKeptOnlyAfterYes) {
    for (bool answer : {true, false}) {
        TemporaryFolder folder;
        const std::string source = utf8Text(folder / "來源.csv");
        const std::string existing = utf8Text(folder / "來源.gpx");
        writeFile(pathFromUtf8(source), workedExampleLog());
        writeFile(pathFromUtf8(existing), "old");
        FakeWindow window;
        // Queued before the call, since the question is asked inside openFiles.
        window.question.answers.push_back(answer);
        window.rules.openFiles({source});
        ASSERT_EQ(window.question.asked.size(), 1u) << answer;
        EXPECT_EQ(window.question.asked.front().title, "檔案已存在");
        EXPECT_EQ(window.question.asked.front().text, "是否要覆蓋此檔?");
        EXPECT_EQ(window.source, source);
        EXPECT_EQ(window.target, answer ? existing : "");
        EXPECT_EQ(window.convertEnabled, answer);
        EXPECT_EQ(readFile(pathFromUtf8(existing)), "old");
    }
}

// Both members are plain function pointers, so the lambdas given for them must capture nothing;
// the folder and the path reach them as arguments. The status is built from the path because the
// temporary folder's name is known only when the test runs.
struct RefusedCase {
    const char* name;
    // Makes what the given path names in the folder; returns the path as given.
    std::string (*prepare)(const TemporaryFolder& folder);
    // The status expected for that path.
    std::string (*status)(const std::string& path);
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

// The boxes are filled beforehand so that a refusal which emptied or replaced either one would
// show. Convert stays enabled because both earlier paths are still there.
TEST_P(RefusedFile, IsToldInTheStatusAndLeavesTheBoxesAsTheyWere) {
    const RefusedCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = c.prepare(folder);
    FakeWindow window;
    window.typeSource("earlier.csv");
    window.typeTarget("earlier.gpx");
    window.rules.openFiles({path});

    EXPECT_EQ(window.source, "earlier.csv");
    EXPECT_EQ(window.target, "earlier.gpx");
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_TRUE(window.question.asked.empty());
    // Where a run's failure shows.
    EXPECT_TRUE(window.statusCentred);
    EXPECT_EQ(window.status, c.status(path));
    // A refusal must create nothing. The folder made by the AFolder case is not expected in this
    // list, which is of files.
    EXPECT_TRUE(filesUnder(folder.path()).empty());
}

// A missing file and a file in a missing folder give the same message. An existing folder gets its
// own, even when its name ends in .csv.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFile,
    ::testing::Values(
        RefusedCase{"Missing", [](const TemporaryFolder& f) { return utf8Text(f / "缺少.csv"); },
                    [](const std::string& p) { return "找不到來源檔「" + p + "」"; }},
        RefusedCase{"InAMissingFolder",
                    [](const TemporaryFolder& f) {
                        return utf8Text(f / "沒有" / pathFromUtf8("來源.csv"));
                    },
                    [](const std::string& p) { return "找不到來源檔「" + p + "」"; }},
        RefusedCase{"AFolder",
                    [](const TemporaryFolder& f) {
                        std::filesystem::create_directory(f / "記錄.csv");
                        return utf8Text(f / "記錄.csv");
                    },
                    [](const std::string& p) { return "來源檔「" + p + "」不是檔案"; }}));

TEST(HandedFiles, AFileThatCannotBeOpenedIsToldWithTheSystemsReason) {
    TemporaryFolder folder;
    FakeWindow window;
#ifdef _WIN32
    // As a log open in a program that shares it with nobody.
    const std::string path = utf8Text(folder / "使用中.csv");
    // Written before the handle is opened, because afterwards this write would be refused as well.
    writeFile(pathFromUtf8(path), workedExampleLog());
    // A share mode of 0 makes Windows refuse every other opening of the file until the handle is
    // closed, so the call below meets a sharing violation.
    HANDLE held = CreateFileW(pathFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    window.rules.openFiles({path});
    // Closed before the checks, and before the temporary folder is removed, which an open handle
    // would prevent.
    CloseHandle(held);
    EXPECT_EQ(window.status, "無法開啟來源檔「" + path + "」：檔案正被其他程式使用");
#else
    // A name longer than any file system takes: refused to every user, root too.
    const std::string path = utf8Text(folder / (std::string(300, 'x') + ".csv"));
    window.rules.openFiles({path});
    EXPECT_EQ(window.status, "無法開啟來源檔「" + path + "」：檔名太長");
#endif
    EXPECT_EQ(window.source, "");
    EXPECT_FALSE(window.convertEnabled);
}

// Of three files the first fills the boxes and the status counts the others, 3 - 1 = 2. The status
// names the file without its folder.
TEST(HandedFiles, TheFirstOfSeveralIsTakenAndTheRestToldAsNotOpened) {
    TemporaryFolder folder;
    std::vector<std::string> files;
    for (const char* name : {"一.csv", "二.csv", "三.csv"}) {
        files.push_back(utf8Text(folder / name));
        writeFile(pathFromUtf8(files.back()), workedExampleLog());
    }
    FakeWindow window;
    window.rules.openFiles(files);
    EXPECT_EQ(window.source, files[0]);
    EXPECT_EQ(window.target, utf8Text(folder / "一.gpx"));
    EXPECT_EQ(window.status, "一次轉換一個檔案：已開啟「一.csv」，其餘 2 個未開啟");

    // Empty arguments count for nothing, and a file taken alone clears the note.
    window.rules.openFiles({"", files[1], ""});
    // Of the three arguments two are empty, so one file is left and there is nothing to report as
    // not opened.
    EXPECT_EQ(window.source, files[1]);
    EXPECT_EQ(window.target, utf8Text(folder / "二.gpx"));
    EXPECT_EQ(window.status, "");
    // With no file at all, or only empty names, the call changes neither the boxes nor the status.
    window.rules.openFiles({});
    window.rules.openFiles({""});
    EXPECT_EQ(window.source, files[1]);
    EXPECT_EQ(window.status, "");
}

// The second argument of filesDropped tells whether the drop landed on the target box. The steps
// share one window and build on each other, so their order matters, as does the running count of
// questions.
TEST(WindowDrop, OnTheTargetBoxAFileIsTheTargetAnywhereElseItIsOpenedAsAHandedFile) {
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "航跡.csv");
    const std::string existing = utf8Text(folder / "track.gpx");
    const std::string fresh = utf8Text(folder / "new.gpx");
    writeFile(pathFromUtf8(source), workedExampleLog());
    writeFile(pathFromUtf8(existing), "old");
    FakeWindow window;
    window.rules.filesDropped({fresh}, true);
    EXPECT_EQ(window.target, fresh);
    EXPECT_EQ(window.source, "");
    EXPECT_TRUE(window.question.asked.empty());
    // The assignment replaces the queue, leaving exactly one answer for the next question.
    window.question.answers = {false};
    window.rules.filesDropped({existing}, true);
    // A no empties the box; the path accepted just before does not come back.
    EXPECT_EQ(window.target, "");
    window.question.answers = {true};
    // The first of several files becomes the target here too, and only that one is asked about.
    window.rules.filesDropped({existing, fresh}, true);
    EXPECT_EQ(window.target, existing);
    EXPECT_EQ(window.question.asked.size(), 2u);
    // A folder cannot be a target: the box keeps its path, and the count checked further down
    // shows that no question was asked.
    window.rules.filesDropped({utf8Text(folder.path())}, true);
    EXPECT_EQ(window.target, existing);

    window.rules.filesDropped({source}, false);
    EXPECT_EQ(window.source, source);
    // A file opened this way replaces the target chosen earlier with the one proposed beside the
    // source. It does not exist yet, so the count of questions stays at 2.
    EXPECT_EQ(window.target, utf8Text(folder / "航跡.gpx"));
    EXPECT_TRUE(window.convertEnabled);
    EXPECT_EQ(window.question.asked.size(), 2u);

    window.rules.filesDropped({utf8Text(folder.path())}, false);
    EXPECT_EQ(window.source, source);
    EXPECT_EQ(window.status, "來源檔「" + utf8Text(folder.path()) + "」不是檔案");
}

// The run handles pending events while it works, and the fake calls duringRun there, so the three
// calls below re-enter the rules in the middle of convert. Each must leave both boxes alone.
TEST(HandedFiles, NoneIsTakenDuringARun) {
    TemporaryFolder folder;
    const std::string source = utf8Text(folder / "測試.csv");
    const std::string other = utf8Text(folder / "另一個.csv");
    writeFile(pathFromUtf8(source), workedExampleLog());
    writeFile(pathFromUtf8(other), workedExampleLog());
    FakeWindow window;
    window.rules.openFiles({source});
    // Copied before the run, to have the proposed path to compare with while events are handled
    // and afterwards.
    const std::string target = window.target;
    int handlings = 0;
    window.duringRun = [&] {
        ++handlings;
        window.rules.openFiles({other});
        window.rules.filesDropped({other}, false);
        window.rules.filesDropped({utf8Text(folder / "另一個.gpx")}, true);
        EXPECT_EQ(window.source, source);
        EXPECT_EQ(window.target, target);
        EXPECT_FALSE(window.convertEnabled);
    };
    window.rules.convert();
    // Without this the test would pass even if the run never handled events, as the checks inside
    // the callback would not have been reached.
    EXPECT_GE(handlings, 1);
    EXPECT_EQ(window.status, "轉換完成!!!");
    EXPECT_EQ(readFile(pathFromUtf8(target)), workedExampleGpx());
    // Only the first source has an output; a file taken during the run could have left a .gpx for
    // the other one.
    EXPECT_EQ(filesUnder(folder.path()),
              (std::vector<std::string>{"另一個.csv", "測試.csv", "測試.gpx"}));
}

}  // namespace
}  // namespace qxgpx::testing
