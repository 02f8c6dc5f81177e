#pragma once

#include <optional>
#include <string>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "window/window_services.h"

namespace qxgpx {

// Turns a pipe-separated filter list into Qt's "description (patterns)" name filters. "*.*"
// becomes "*", since it means every file, with or without a dot.
QStringList qtNameFilters(const QString& pipeSeparated);

// Returns a file size as the file dialogs show it: "512 位元組", "1.5 KB", "117.7 MB".
QString fileSizeText(qint64 bytes);

// Qt's own services for the window, over the active window; they take and give UTF-8, as the
// rules do.
class QtServices final : public FileChooser, public YesNoQuestion, public AddressOpener {
  public:
    WindowServices services() { return WindowServices{*this, *this, *this}; }
    // The window the question belongs to where no window is active yet, as when a file the
    // program was started with is asked about before the window has the focus.
    void setOwner(QWidget* owner) { owner_ = owner; }

    // Qt's file dialog.
    std::optional<std::string> choose(FileChoiceMode mode, FileChoiceState& state) override;
    // A message box with Yes and No.
    bool askYesNo(const std::string& title, const std::string& text) override;
    // Hands the address to the desktop's browser, without a shell; an address without a
    // scheme is taken as https. On Linux and the BSDs it runs xdg-open and watches its exit
    // status.
    bool open(const std::string& address, Failed failed) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace qxgpx
