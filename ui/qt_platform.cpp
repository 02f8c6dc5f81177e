/*
 * Builds a fresh Qt file dialog, message box or URL for each request and gives back plain results:
 * a path or nothing, true or false. What lasts between file choices lives in the caller's
 * FileDialogState: title, filter, name and folder go in before the dialog runs, and the folder is
 * written back after a file is chosen.
 */
#include "ui/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace qxgpx {

QStringList qtNameFilters(const QString& pipeSeparated) {
    const QStringList parts = pipeSeparated.split(u'|');
    QStringList filters;
    // Goes by pairs; a description left without patterns is dropped, and an empty text, which
    // splits into one empty part, gives no filters. "GPX|*.gpx;*.xml" becomes "GPX (*.gpx *.xml)".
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
    // The folder is set before the name, so that a bare name is proposed inside it.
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
    // Escape or closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

bool QtBrowser::open(const QString& address) {
    const bool hasScheme = address.contains(QStringLiteral("://"));
    // The test is for "://" because "localhost:8080" alone would parse with "localhost" as its
    // scheme. Strict mode rejects a malformed address instead of repairing it.
    const QUrl url(hasScheme ? address : QStringLiteral("https://") + address, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && QDesktopServices::openUrl(url);
}

}  // namespace qxgpx
