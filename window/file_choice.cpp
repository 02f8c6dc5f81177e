#include "window/file_choice.h"

#include <filesystem>
#include <system_error>

#include "core/base/path_text.h"

namespace qxgpx {
namespace {

// The descriptions are the ones the user sees; the lower-case patterns let the dialog find
// log.csv as well as LOG.CSV where names are case-sensitive.
constexpr const char* kSourceTitle = "開啟資料來源";
constexpr const char* kSourceFilter = "Trelvix CSV檔(*.CSV)|*.CSV;*.csv|所有檔案(*.*)|*.*";
constexpr const char* kTargetTitle = "設定輸出檔案";
constexpr const char* kTargetFilter = "GPS標準交換檔(*.GPX)|*.GPX;*.gpx";
constexpr const char* kOverwriteTitle = "檔案已存在";
constexpr const char* kOverwriteText = "是否要覆蓋此檔?";

}  // namespace

bool Exist(const std::string& path) {
    if (path.empty()) return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(pathFromUtf8(path), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string proposedTargetName(const std::string& source) { return fName(source) + ".gpx"; }

FileChoice::FileChoice(WindowView& view, FileChooser& chooser, YesNoQuestion& question,
                       std::function<void()> pathsChanged)
    : view_(view), chooser_(chooser), question_(question), pathsChanged_(std::move(pathsChanged)) {}

void FileChoice::browse(int index) {
    if (index == 0) {
        browseSource();
    } else if (index == 1) {
        browseTarget();
    }
}

void FileChoice::setTarget(const std::string& path) {
    setBox(1, path);
    if (Exist(view_.targetText()) && !question_.askYesNo(kOverwriteTitle, kOverwriteText)) {
        setBox(1, {});
    }
}

void FileChoice::openSource(const std::string& path) {
    // Full, so that the dialogs' changes of the working folder leave its meaning alone.
    std::error_code error;
    std::filesystem::path source = std::filesystem::absolute(pathFromUtf8(path), error);
    if (error) source = pathFromUtf8(path);
    const std::filesystem::path folder = source.parent_path();
    setBox(0, utf8Text(source));
    state_.folder = utf8Text(folder);
    setTarget(utf8Text(folder / pathFromUtf8(proposedTargetName(utf8Text(source)))));
}

void FileChoice::browseSource() {
    state_.fileName.clear();
    if (const auto chosen = choose(FileChoiceMode::Open, kSourceTitle, kSourceFilter, 0)) {
        setBox(0, *chosen);
    }
}

void FileChoice::browseTarget() {
    const std::string source = view_.sourceText();
    if (!source.empty()) state_.fileName = proposedTargetName(source);
    if (const auto chosen = choose(FileChoiceMode::Save, kTargetTitle, kTargetFilter, 1)) {
        setTarget(*chosen);
    }
}

void FileChoice::setBox(int index, const std::string& text) {
    if (index == 0) {
        view_.setSourceText(text);
    } else {
        view_.setTargetText(text);
    }
    pathsChanged_();
}

std::optional<std::string> FileChoice::choose(FileChoiceMode mode, const char* title,
                                              const char* filter, int index) {
    state_.title = title;
    state_.filter = filter;
    std::optional<std::string> chosen = chooser_.choose(mode, state_);
    if (!chosen) {
        setBox(index, {});
        return std::nullopt;
    }
    state_.fileName = *chosen;
    return chosen;
}

}  // namespace qxgpx
