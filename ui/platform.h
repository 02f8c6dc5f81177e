#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace qxgpx {

enum class FileDialogMode { Open, Save };

// What one file dialog keeps between its uses; the caller sets the title, filter and file
// name before each use, the dialog keeps the folder it was last in.
struct FileDialogState {
    QString title;
    // Pipe-separated: description|patterns|description|patterns, patterns separated by ";".
    QString filter;
    // The proposed name, bare or with a folder.
    QString fileName;
    QString folder;
};

// Lets the user choose a file.
class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // Returns the chosen path, or nothing when the dialog was cancelled. Asks nothing about
    // an existing file and adds no extension to a typed name.
    virtual std::optional<QString> choose(FileDialogMode mode, FileDialogState& state) = 0;
};

// Asks the user a question that is answered Yes or No.
class Question {
  public:
    virtual ~Question() = default;
    // Returns true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
};

// Opens a web address in the user's browser.
class Browser {
  public:
    virtual ~Browser() = default;
    using Failed = std::function<void(const QString& reason)>;
    // Returns false when the address could not be handed to a browser. When it was handed to
    // a program that reports later that it failed, `failed` is called with a Traditional
    // Chinese reason.
    virtual bool open(const QString& address, Failed failed) = 0;
};

// The platform services the window uses, handed in by whoever creates it.
struct Platform {
    FileDialog& fileDialog;
    Question& question;
    Browser& browser;
};

}  // namespace qxgpx
