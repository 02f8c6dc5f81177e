#pragma once

#include <functional>
#include <string>

#include "tests/support/fake_services.h"
#include "window/window_rules.h"
#include "window/window_view.h"

namespace qxgpx::testing {

// A window of plain fields over the rules. Its boxes report their changes back, as a
// toolkit's do; `duringRun` is called where a window would handle its pending events.
class FakeWindow final : public WindowView {
  public:
    FakeChooser chooser;
    FakeQuestion question;
    FakeOpener opener;
    WindowRules rules{*this, WindowServices{chooser, question, opener}};

    std::string source;
    std::string target;
    std::string step = "60";
    bool convertEnabled = true;
    std::string status;
    bool statusCentred = false;
    std::string points;
    std::function<void()> duringRun;
    int handlings = 0;

    FakeWindow() { rules.start(); }

    // Types a whole text into a box, as a person replacing it does.
    void typeSource(const std::string& text) { setSourceText(text); }
    void typeTarget(const std::string& text) { setTargetText(text); }
    void typeStep(const std::string& text) { setStepText(text); }

    std::string sourceText() const override { return source; }
    std::string targetText() const override { return target; }
    void setSourceText(const std::string& text) override {
        source = text;
        rules.pathChanged();
    }
    void setTargetText(const std::string& text) override {
        target = text;
        rules.pathChanged();
    }
    void setStepText(const std::string& text) override {
        step = text;
        rules.stepChanged(text);
    }
    void setConvertEnabled(bool enabled) override { convertEnabled = enabled; }
    void showStatus(const std::string& text, bool centred) override {
        status = text;
        statusCentred = centred;
    }
    void showPoints(const std::string& text) override { points = text; }
    void handlePendingEvents() override {
        ++handlings;
        if (duringRun) duringRun();
    }
};

}  // namespace qxgpx::testing
