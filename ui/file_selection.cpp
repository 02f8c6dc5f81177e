#include "ui/file_selection.h"

#include <algorithm>

#include <QFileInfo>
#include <QLineEdit>

namespace qxgpx {
namespace {

// The descriptions are the ones the user sees; the lower-case patterns let the dialog find
// log.csv as well as LOG.CSV where names are case-sensitive.
const QString kSourceTitle = QStringLiteral("開啟資料來源");
const QString kSourceFilter = QStringLiteral("Trelvix CSV檔(*.CSV)|*.CSV;*.csv|所有檔案(*.*)|*.*");
const QString kTargetTitle = QStringLiteral("設定輸出檔案");
const QString kTargetFilter = QStringLiteral("GPS標準交換檔(*.GPX)|*.GPX;*.gpx");
const QString kOverwriteTitle = QStringLiteral("檔案已存在");
const QString kOverwriteText = QStringLiteral("是否要覆蓋此檔?");

}  // namespace

QString fName(const QString& path) {
    QString result = path;
    const qsizetype separator = std::max(result.lastIndexOf(u'\\'), result.lastIndexOf(u'/'));
    if (separator >= 0) result = result.mid(separator + 1);
    const qsizetype dot = result.lastIndexOf(u'.');
    if (dot >= 0) result.truncate(dot);
    return result;
}

bool Exist(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

FileSelection::FileSelection(QLineEdit& source, QLineEdit& target, FileDialog& dialog,
                             Question& question)
    : source_(source), target_(target), dialog_(dialog), question_(question) {}

void FileSelection::browse(int index) {
    if (index == 0) {
        browseSource();
    } else if (index == 1) {
        browseTarget();
    }
}

void FileSelection::setTarget(const QString& path) {
    target_.setText(path);
    if (Exist(target_.text()) && !question_.askYesNo(kOverwriteTitle, kOverwriteText)) {
        target_.clear();
    }
}

void FileSelection::browseSource() {
    state_.fileName.clear();
    if (const auto chosen = choose(FileDialogMode::Open, kSourceTitle, kSourceFilter, source_)) {
        source_.setText(*chosen);
    }
}

void FileSelection::browseTarget() {
    if (!source_.text().isEmpty()) state_.fileName = fName(source_.text()) + QStringLiteral(".gpx");
    if (const auto chosen = choose(FileDialogMode::Save, kTargetTitle, kTargetFilter, target_)) {
        setTarget(*chosen);
    }
}

std::optional<QString> FileSelection::choose(FileDialogMode mode, const QString& title,
                                             const QString& filter, QLineEdit& box) {
    state_.title = title;
    state_.filter = filter;
    std::optional<QString> chosen = dialog_.choose(mode, state_);
    if (!chosen) {
        box.clear();
        return std::nullopt;
    }
    state_.fileName = *chosen;
    return chosen;
}

}  // namespace qxgpx
