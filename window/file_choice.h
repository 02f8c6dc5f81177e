#pragma once

#include <functional>
#include <string>

#include "core/base/file_name.h"  // fName, for the window's users too
#include "window/window_services.h"
#include "window/window_view.h"

namespace qxgpx {

// Tells whether the UTF-8 path names an existing file that is not a folder, hidden or not;
// false when it cannot be looked up.
bool Exist(const std::string& path);

// Returns the name the save dialog proposes for the target of this source, without a
// folder: the source's file name with ".gpx" in place of its last extension.
std::string proposedTargetName(const std::string& source);

// Fills the source and target boxes through one shared file dialog, and asks before an
// existing target is kept in the target box.
class FileChoice {
  public:
    // `pathsChanged` applies what follows from a change of a path box.
    FileChoice(WindowView& view, FileChooser& chooser, YesNoQuestion& question,
               std::function<void()> pathsChanged);

    // Chooses the source (0) or the target (1); any other index does nothing. A cancelled
    // dialog empties that box.
    void browse(int index);

    // Puts a path in the target box; when it names an existing file and the user does not
    // want it overwritten, empties the box instead.
    void setTarget(const std::string& path);

    // Takes a file handed to the window as the source: puts its full path in the source box
    // and proposes the target beside it, under the name the save dialog proposes, asked about
    // as setTarget asks; the dialogs then open in its folder.
    void openSource(const std::string& path);

    const FileChoiceState& dialogState() const { return state_; }

  private:
    WindowView& view_;
    FileChooser& chooser_;
    YesNoQuestion& question_;
    std::function<void()> pathsChanged_;
    FileChoiceState state_;

    void browseSource();
    void browseTarget();
    void setBox(int index, const std::string& text);
    // Shows the dialog with this title and filter; a cancel empties the box of `index`.
    std::optional<std::string> choose(FileChoiceMode mode, const char* title, const char* filter,
                                      int index);
};

}  // namespace qxgpx
