#pragma once

#include <string>

namespace qxgpx {

// What the window's rules read from and do to a window, whatever its toolkit. Texts are
// UTF-8. A setter of a box's text reports the change back as typing would, or not at all:
// the rules apply what follows from their own changes themselves.
class WindowView {
  public:
    virtual ~WindowView() = default;

    virtual std::string sourceText() const = 0;
    virtual std::string targetText() const = 0;
    virtual void setSourceText(const std::string& text) = 0;
    virtual void setTargetText(const std::string& text) = 0;
    virtual void setStepText(const std::string& text) = 0;
    virtual void setConvertEnabled(bool enabled) = 0;
    // Shows a text in labStatus, left-aligned or centred.
    virtual void showStatus(const std::string& text, bool centred) = 0;
    // Shows a text in labPoint.
    virtual void showPoints(const std::string& text) = 0;
    // Paints and handles whatever the user did meanwhile; called during a run only.
    virtual void handlePendingEvents() = 0;
};

}  // namespace qxgpx
