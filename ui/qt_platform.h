#pragma once

#include <QStringList>

#include "ui/platform.h"

namespace qxgpx {

// Turns a pipe-separated filter list into Qt's "description (patterns)" name filters. "*.*"
// becomes "*", since it means every file, with or without a dot.
QStringList qtNameFilters(const QString& pipeSeparated);

// Returns a file size as the file dialogs show it: "512 位元組", "1.5 KB", "117.7 MB".
QString fileSizeText(qint64 bytes);

// Shows Qt's file dialog over the active window.
class QtFileDialog final : public FileDialog {
  public:
    std::optional<QString> choose(FileDialogMode mode, FileDialogState& state) override;
};

// Shows a message box with Yes and No over the active window.
class QtQuestion final : public Question {
  public:
    bool askYesNo(const QString& title, const QString& text) override;
};

// Hands the address to the desktop's browser, without a shell; an address without a scheme
// is taken as https. On Linux and the BSDs it runs xdg-open and watches its exit status.
class QtBrowser final : public Browser {
  public:
    bool open(const QString& address, Failed failed) override;
};

// The Qt services, all in one place for the program's entry.
class QtPlatform {
  public:
    Platform platform() { return Platform{fileDialog_, question_, browser_}; }

  private:
    QtFileDialog fileDialog_;
    QtQuestion question_;
    QtBrowser browser_;
};

}  // namespace qxgpx
