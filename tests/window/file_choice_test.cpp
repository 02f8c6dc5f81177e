// Choosing the two paths: the existence test, the dialogs' titles, filters and proposed
// names, cancel and the overwrite question.

#include "window/file_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/path_text.h"
#include "tests/support/gpx_schema_check.h"
#include "tests/window/fake_window.h"

namespace qxgpx::testing {
namespace {

const std::string kSourceFilter = "Trelvix CSV檔(*.CSV)|*.CSV;*.csv|所有檔案(*.*)|*.*";
const std::string kTargetFilter = "GPS標準交換檔(*.GPX)|*.GPX;*.gpx";

struct NameCase {
    std::string path;
    std::string name;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

TEST(Exist, IsTrueForEveryFileThatIsNoFolder) {
    TemporaryFolder folder;
    writeFile(folder / "track.gpx", "x");
    writeFile(folder / "航跡.gpx", "x");
    std::filesystem::create_directory(folder / "sub.gpx");
    EXPECT_TRUE(Exist(utf8Text(folder / "track.gpx")));
    EXPECT_TRUE(Exist(utf8Text(folder / "航跡.gpx")));
    EXPECT_FALSE(Exist(utf8Text(folder / "sub.gpx")));
    EXPECT_FALSE(Exist(utf8Text(folder / "missing.gpx")));
    EXPECT_FALSE(Exist(utf8Text(folder / "missing" / "track.gpx")));
    EXPECT_FALSE(Exist(""));
}

TEST(Browse, TheSourceDialogStartsEmptyAndFillsTheBox) {
    FakeWindow window;
    window.chooser.answers.push_back("/data/gps/log.0128.csv");
    window.rules.browse(0);
    ASSERT_EQ(window.chooser.shown.size(), 1u);
    const auto& shown = window.chooser.shown.front();
    EXPECT_EQ(shown.mode, FileChoiceMode::Open);
    EXPECT_EQ(shown.state.title, "開啟資料來源");
    EXPECT_EQ(shown.state.filter, kSourceFilter);
    EXPECT_EQ(shown.state.fileName, "");
    EXPECT_EQ(window.source, "/data/gps/log.0128.csv");
    EXPECT_TRUE(window.question.asked.empty());
    window.rules.browse(2);
    EXPECT_EQ(window.chooser.shown.size(), 1u);
}

class ProposedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposedName, IsTheSourceNameWithoutItsFolder) {
    FakeWindow window;
    window.typeSource(GetParam().path);
    window.chooser.answers.push_back("/nowhere/chosen.gpx");
    window.rules.browse(1);
    ASSERT_EQ(window.chooser.shown.size(), 1u);
    const auto& shown = window.chooser.shown.front();
    EXPECT_EQ(shown.mode, FileChoiceMode::Save);
    EXPECT_EQ(shown.state.title, "設定輸出檔案");
    EXPECT_EQ(shown.state.filter, kTargetFilter);
    EXPECT_EQ(shown.state.fileName, GetParam().name);
    EXPECT_EQ(window.target, "/nowhere/chosen.gpx");
    // A target that does not exist is taken without a question.
    EXPECT_TRUE(window.question.asked.empty());
    EXPECT_TRUE(window.convertEnabled);
}

INSTANTIATE_TEST_SUITE_P(Sources, ProposedName,
                         ::testing::Values(NameCase{"C:\\gps\\log.0128.csv", "log.0128.gpx"},
                                           NameCase{"C:\\gps\\track", "track.gpx"},
                                           NameCase{".csv", ".gpx"},
                                           NameCase{"/home/me/gps.logs/track", "track.gpx"}));

TEST(Browse, WithAnEmptySourceTheTargetDialogKeepsItsLastName) {
    FakeWindow window;
    window.chooser.answers.push_back("/data/gps/first.csv");
    window.rules.browse(0);
    window.typeSource("");
    window.chooser.answers.push_back("/out/one.gpx");
    window.rules.browse(1);
    window.chooser.answers.push_back(std::nullopt);
    window.rules.browse(1);
    ASSERT_EQ(window.chooser.shown.size(), 3u);
    EXPECT_EQ(window.chooser.shown[1].state.fileName, "/data/gps/first.csv");
    EXPECT_EQ(window.chooser.shown[2].state.fileName, "/out/one.gpx");
}

TEST(Browse, TheDialogKeepsTheFolderItWasLastIn) {
    struct MovingChooser final : FileChooser {
        std::vector<std::string> folders;
        std::optional<std::string> choose(FileChoiceMode, FileChoiceState& state) override {
            folders.push_back(state.folder);
            state.folder = "/data/gps";
            return "/data/gps/log.csv";
        }
    } chooser;
    FakeQuestion question;
    FakeOpener opener;
    FakeWindow view;
    WindowRules rules(view, WindowServices{chooser, question, opener});
    rules.browse(0);
    rules.browse(1);
    EXPECT_EQ(chooser.folders, (std::vector<std::string>{"", "/data/gps"}));
}

TEST(Browse, CancelEmptiesTheBoxAndDisablesConvert) {
    for (int index : {0, 1}) {
        FakeWindow window;
        window.typeSource("in.csv");
        window.typeTarget("out.gpx");
        ASSERT_TRUE(window.convertEnabled);
        window.chooser.answers.push_back(std::nullopt);
        window.rules.browse(index);
        EXPECT_EQ(index == 0 ? window.source : window.target, "") << index;
        EXPECT_NE(index == 0 ? window.target : window.source, "") << index;
        EXPECT_FALSE(window.convertEnabled) << index;
    }
}

TEST(Browse, AnExistingTargetIsKeptOnlyAfterYes) {
    for (bool answer : {true, false}) {
        TemporaryFolder folder;
        const std::string existing = utf8Text(folder / "航跡.gpx");
        writeFile(pathFromUtf8(existing), "old");
        FakeWindow window;
        window.typeSource("in.csv");
        window.chooser.answers.push_back(existing);
        window.question.answers.push_back(answer);
        window.rules.browse(1);
        ASSERT_EQ(window.question.asked.size(), 1u);
        EXPECT_EQ(window.question.asked.front().title, "檔案已存在");
        EXPECT_EQ(window.question.asked.front().text, "是否要覆蓋此檔?");
        EXPECT_EQ(window.target, answer ? existing : "");
        EXPECT_EQ(window.convertEnabled, answer);
        EXPECT_EQ(readFile(pathFromUtf8(existing)), "old");
    }
}

}  // namespace
}  // namespace qxgpx::testing
