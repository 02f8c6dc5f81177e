#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/window_services.h"

// Fakes of the window's services, for every window's tests: standard C++ alone, since the
// Win32 window's tests build with mingw-w64.
namespace qxgpx::testing {

// Answers file dialogs from a queue of canned choices, where nothing stands for Cancel, and
// remembers what each dialog was shown with. With no choice left, the dialog is cancelled.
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
        std::optional<std::string> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

// Answers Yes or No from a queue (No when it is empty) and remembers every question.
class FakeQuestion final : public YesNoQuestion {
  public:
    struct Asked {
        std::string title;
        std::string text;
    };
    std::deque<bool> answers;
    std::vector<Asked> asked;

    bool askYesNo(const std::string& title, const std::string& text) override {
        asked.push_back({title, text});
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Remembers the addresses it was asked to open and says whether it could; keeps the last
// failure report for the test to call, as the opener would later.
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

}  // namespace qxgpx::testing
