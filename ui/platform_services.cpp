/*
 * Converts between the rules' UTF-8 strings and Qt's on each call and forwards it to the services
 * in platform_.
 */
#include "ui/platform_services.h"

namespace qxgpx {

std::optional<std::string> PlatformServices::choose(FileChoiceMode mode, FileChoiceState& state) {
    FileDialogState shown{QString::fromStdString(state.title), QString::fromStdString(state.filter),
                          QString::fromStdString(state.fileName),
                          QString::fromStdString(state.folder)};
    const std::optional<QString> chosen = platform_.fileDialog.choose(
        mode == FileChoiceMode::Open ? FileDialogMode::Open : FileDialogMode::Save, shown);
    // Copied back before the cancel test, so a folder the dialog changed is kept either way; its
    // changes to the other fields are dropped.
    state.folder = shown.folder.toStdString();
    if (!chosen) return std::nullopt;
    return chosen->toStdString();
}

bool PlatformServices::askYesNo(const std::string& title, const std::string& text) {
    return platform_.question.askYesNo(QString::fromStdString(title), QString::fromStdString(text));
}

bool PlatformServices::open(const std::string& address, AddressOpener::Failed failed) {
    // The lambda owns the callback, since the browser may report after this call has returned.
    return platform_.browser.open(
        QString::fromStdString(address),
        [failed = std::move(failed)](const QString& reason) { failed(reason.toStdString()); });
}

}  // namespace qxgpx
