#pragma once

#include <optional>

#include <QString>

#include "ui/platform.h"

class QLineEdit;

namespace qxgpx {

// Returns the file name of a path without its folder and its last extension. Both "\" and
// "/" end a folder: "C:\gps\log.0128.csv" -> "log.0128", "/home/me/gps.logs/track" -> "track".
QString fName(const QString& path);

// Tells whether the path names an existing file that is not a folder, hidden or not; false
// when it cannot be looked up.
bool Exist(const QString& path);

// Fills the source and target boxes through one shared file dialog, and asks before an
// existing target is kept in the target box.
class FileSelection {
  public:
    FileSelection(QLineEdit& source, QLineEdit& target, FileDialog& dialog, Question& question);

    // Chooses the source (0) or the target (1); any other index does nothing. A cancelled
    // dialog empties that box.
    void browse(int index);

    // Puts a path in the target box; when it names an existing file and the user does not
    // want it overwritten, empties the box instead.
    void setTarget(const QString& path);

    const FileDialogState& dialogState() const { return state_; }

  private:
    QLineEdit& source_;
    QLineEdit& target_;
    FileDialog& dialog_;
    Question& question_;
    FileDialogState state_;

    void browseSource();
    void browseTarget();
    // Shows the dialog with this title and filter; a cancel empties `box` and gives nothing.
    std::optional<QString> choose(FileDialogMode mode, const QString& title, const QString& filter,
                                  QLineEdit& box);
};

}  // namespace qxgpx
