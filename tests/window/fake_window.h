#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/window_rules.h"
#include "window/window_services.h"
#include "window/window_view.h"

namespace qxgpx::testing {

// Answers file dialogs from a queue of canned choices and remembers what each dialog was
// shown with. With no choice left, the dialog is cancelled.
class FakeChooser final : public FileChooser {
  public:
    struct Shown {
        FileChoiceMode mode;
        FileChoiceState state;
    };
    std::vector<Shown> shown;
    std::deque<std::optional<std::string>> answers;

    std::optional<std::string> choose(FileChoiceMode mode, FileChoiceState& state) override {
        shown.push_back({mode, state});
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Answers Yes or No from a queue (No when it is empty) and remembers every question.
class FakeQuestion final : public YesNoQuestion {
  public:
    std::deque<bool> answers;
    std::vector<std::pair<std::string, std::string>> asked;

    bool askYesNo(const std::string& title, const std::string& text) override {
        asked.emplace_back(title, text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Remembers the addresses it was asked to open and keeps the last failure report.
class FakeOpener final : public AddressOpener {
  public:
    bool opens = true;
    std::vector<std::string> opened;
    Failed reportFailure;

    bool open(const std::string& address, Failed failed) override {
        opened.push_back(address);
        reportFailure = std::move(failed);
        return opens;
    }
};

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
