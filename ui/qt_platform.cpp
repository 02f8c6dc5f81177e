#include "ui/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace qxgpx {

QStringList qtNameFilters(const QString& pipeSeparated) {
    const QStringList parts = pipeSeparated.split(u'|');
    QStringList filters;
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

std::optional<QString> QtFileDialog::choose(FileDialogMode mode, FileDialogState& state) {
    QFileDialog dialog(QApplication::activeWindow(), state.title);
    dialog.setAcceptMode(mode == FileDialogMode::Open ? QFileDialog::AcceptOpen
                                                      : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setDefaultSuffix(QString());
    dialog.setNameFilters(qtNameFilters(state.filter));
    if (!state.folder.isEmpty()) dialog.setDirectory(state.folder);
    if (!state.fileName.isEmpty()) dialog.selectFile(state.fileName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    state.folder = dialog.directory().absolutePath();
    return QDir::toNativeSeparators(chosen.front());
}

bool QtQuestion::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    return box.exec() == QMessageBox::Yes;
}

bool QtBrowser::open(const QString& address, Failed failed) {
    const bool hasScheme = address.contains(QStringLiteral("://"));
    const QUrl url(hasScheme ? address : QStringLiteral("https://") + address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QDesktopServices starts xdg-open detached and never learns that the browser failed.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status == QProcess::NormalExit && code == 0) return;
                         // xdg-open's exit statuses.
                         if (status == QProcess::NormalExit && code == 3) {
                             failed(QStringLiteral("找不到可開啟網址的瀏覽器"));
                         } else if (status == QProcess::NormalExit && code == 4) {
                             failed(QStringLiteral("瀏覽器無法開啟網址"));
                         } else {
                             failed(QStringLiteral("開啟網址的程式 xdg-open 失敗"));
                         }
                     });
    opener->start();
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
