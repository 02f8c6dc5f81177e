/*
 * Serves the rules' requests for a file, a yes or no, and a web address with Qt dialogs and the
 * desktop, converting between UTF-8 and QString at the edge of each method. A file choice puts
 * LocalizedFileModel between the dialog and its file system model, fits the detail columns to the
 * texts that proxy yields, then applies filter, folder and name before running. fileSizeText
 * supplies both the sizes shown and the samples the columns are measured with, so the two agree.
 * The dialogs block until answered, whereas a browser's failure can arrive through the callback
 * after open has returned true.
 */
#include "ui/qt_services.h"

#include <algorithm>
#include <array>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QTreeView>
#include <QUrl>

namespace qxgpx {

QStringList qtNameFilters(const QString& pipeSeparated) {
    const QStringList parts = pipeSeparated.split(u'|');
    QStringList filters;
    // A last part without a partner is skipped: "A|*.a|B" yields the one filter "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
        }
        // The dialog shows only the description, which already names its patterns; the
        // patterns in the last parentheses are what it matches with.
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

namespace {

// Speaks the dialog's sizes, dates and folder type in the default locale, Traditional Chinese:
// QFileSystemModel writes them in the system's, English under a C or English locale.
class LocalizedFileModel final : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces display texts alone. Other roles, such as icons, and the name in column 0 pass
    // through, as does everything when the source is not a QFileSystemModel.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole || index.column() == 0) {
            return QIdentityProxyModel::data(index, role);
        }
        // The index belongs to this proxy; isDir, size and lastModified need one of the file
        // system model's own.
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
            case 1:
                return folder ? QString() : fileSizeText(files->size(source));
            case 2:
                return folder ? QStringLiteral("資料夾") : QIdentityProxyModel::data(index, role);
            case 3:
                return QLocale().toString(files->lastModified(source),
                                          QStringLiteral("yyyy/M/d AP h:mm"));
            default:
                return QIdentityProxyModel::data(index, role);
        }
    }
};

// Widens the size, type and date columns of the detail view for their Chinese texts: Qt sizes
// them for English samples ("128.88 GB", "10/29/81 02:02PM"), which cut "1023 位元組" and
// "2026/12/28 下午 12:59" short. The type column follows what the folder holds.
void fitDetailColumns(QFileDialog& dialog, const QFileSystemModel* files) {
    // The name is the one Qt's widget dialog gives its detail list. Without such a view there are
    // no columns to fit.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    QHeaderView* header = view->header();
    const QFontMetrics metrics(view->font());
    // The cell's margins and a little room, as the delegate lays a text out.
    const int margin = metrics.horizontalAdvance(QStringLiteral("MM"));
    // Never narrows a column, so the order of the calls does not matter and a wider setting stays.
    auto widen = [header](int column, int width) {
        if (header->sectionSize(column) < width) header->resizeSection(column, width);
    };
    const QDateTime longestDate(QDate(2026, 12, 28), QTime(12, 59));
    // 1023 is the largest count still written in bytes, and 1023 shifted by 30 is the largest
    // whole number of GB before TB takes over. The cast to qint64 keeps the shift from overflowing
    // an int.
    widen(1, margin + std::max(metrics.horizontalAdvance(fileSizeText(1023)),
                               metrics.horizontalAdvance(fileSizeText(qint64(1023) << 30))));
    widen(3, margin + metrics.horizontalAdvance(
                          QLocale().toString(longestDate, QStringLiteral("yyyy/M/d AP h:mm"))));
    widen(2, margin + metrics.horizontalAdvance(QStringLiteral("資料夾")));
    if (files == nullptr) return;
    // With the view as context the connection ends when the view is destroyed, so the captured
    // pointers are not used after that.
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view, widen] {
        // QTreeView makes sizeHintForColumn protected, while its base class has it public, hence
        // the cast.
        widen(2, static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(2));
    });
}

}  // namespace

QString fileSizeText(qint64 bytes) {
    if (bytes < 1024) return QStringLiteral("%1 位元組").arg(bytes);
    constexpr std::array<const char16_t*, 4> kUnits = {u"KB", u"MB", u"GB", u"TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes only get a larger number of TB. 123417395 bytes
    // start as about 120524.8 KB, are divided once more and come out as 117.7 MB.
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    return QLocale().toString(value, 'f', 1) + u' ' + QString::fromUtf16(kUnits[unit]);
}

std::optional<std::string> QtServices::choose(FileChoiceMode mode, FileChoiceState& state) {
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(state.title));
    dialog.setAcceptMode(mode == FileChoiceMode::Open ? QFileDialog::AcceptOpen
                                                      : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(QString());
#ifndef Q_OS_WIN
    // A desktop's own dialog would speak the desktop's language, not the window's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    // The dialog is the parent and deletes the proxy with itself.
    auto* localized = new LocalizedFileModel(&dialog);
    dialog.setProxyModel(localized);
    // Must follow setProxyModel, which is what gives the proxy its source model; before that the
    // cast would yield null and the type column would not follow the folder.
    fitDetailColumns(dialog, qobject_cast<const QFileSystemModel*>(localized->sourceModel()));
    dialog.setNameFilters(qtNameFilters(QString::fromStdString(state.filter)));
    if (!state.folder.empty()) dialog.setDirectory(QString::fromStdString(state.folder));
    if (!state.fileName.empty()) dialog.selectFile(QString::fromStdString(state.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    // Reached only after a choice, so cancelling keeps the earlier folder. The folder keeps Qt's
    // forward slashes; the returned path gets the platform's separators.
    state.folder = dialog.directory().absolutePath().toStdString();
    return QDir::toNativeSeparators(chosen.front()).toStdString();
}

bool QtServices::askYesNo(const std::string& title, const std::string& text) {
    // owner_ turns null by itself when its widget is destroyed, and the box then simply has no
    // parent.
    QMessageBox box(
        QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
        QMessageBox::Yes | QMessageBox::No,
        QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : owner_.data());
    return box.exec() == QMessageBox::Yes;
}

bool QtServices::open(const std::string& utf8Address, Failed failed) {
    const QString address = QString::fromStdString(utf8Address);
    const bool hasScheme = address.contains(QStringLiteral("://"));
    const QUrl url(hasScheme ? address : QStringLiteral("https://") + address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QDesktopServices starts xdg-open detached and never learns that the browser failed.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    // Fully encoded, so spaces and non-ASCII letters reach the program as percent escapes, in a
    // single argument.
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    // The process has no parent and must outlive this call, so its end is handled here. Whatever
    // `failed` captures has to be still alive at that time.
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         // Deleted later, not at once, because the process is still emitting this
                         // signal.
                         opener->deleteLater();
                         // The exit code means something only after a normal exit; a crash falls
                         // through to the general reason below.
                         if (status == QProcess::NormalExit && code == 0) return;
                         // xdg-open's exit statuses.
                         if (status == QProcess::NormalExit && code == 3) {
                             failed("找不到可開啟網址的瀏覽器");
                         } else if (status == QProcess::NormalExit && code == 4) {
                             failed("瀏覽器無法開啟網址");
                         } else {
                             failed("開啟網址的程式 xdg-open 失敗");
                         }
                     });
    opener->start();
    // A process that never started emits no finished signal, so it is deleted here and the false
    // result alone reports the failure. The wait blocks the calling thread until the start is
    // settled or times out.
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    return true;
#else
    (void)failed;
    return QDesktopServices::openUrl(url);
#endif
}

}  // namespace qxgpx
