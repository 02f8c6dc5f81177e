#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QString>

#include "ui/platform.h"

namespace qxgpx::testing {

// Answers file dialogs from a queue of canned choices and remembers what each dialog was
// shown with. With no choice left, the dialog is cancelled.
class FakeFileDialog final : public FileDialog {
  public:
    struct Shown {
        FileDialogMode mode;
        FileDialogState state;
    };

    std::vector<Shown> shown;

    void chooseNext(const QString& path) { answers_.push_back({true, path}); }
    void cancelNext() { answers_.push_back({false, QString()}); }

    std::optional<QString> choose(FileDialogMode mode, FileDialogState& state) override {
        shown.push_back({mode, state});
        if (answers_.empty()) return std::nullopt;
        const Answer answer = answers_.front();
        answers_.pop_front();
        if (!answer.chosen) return std::nullopt;
        return answer.path;
    }

  private:
    struct Answer {
        bool chosen;
        QString path;
    };
    std::deque<Answer> answers_;
};

// Answers Yes or No from a queue and remembers every question.
class FakeQuestion final : public Question {
  public:
    struct Asked {
        QString title;
        QString text;
    };

    std::deque<bool> answers;
    std::vector<Asked> asked;

    bool askYesNo(const QString& title, const QString& text) override {
        asked.push_back({title, text});
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Remembers the addresses it was asked to open and says whether it could; keeps the last
// failure report for the test to call, as the opener would later.
class FakeBrowser final : public Browser {
  public:
    bool opens = true;
    std::vector<QString> opened;
    Failed reportFailure;

    bool open(const QString& address, Failed failed) override {
        opened.push_back(address);
        reportFailure = std::move(failed);
        return opens;
    }
};

}  // namespace qxgpx::testing
