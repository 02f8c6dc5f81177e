#pragma once

#include <functional>
#include <optional>
#include <string>

// The platform services the window's rules use, in UTF-8 whatever the toolkit. Each window
// hands in its own forms of them; tests hand in fakes.
namespace qxgpx {

enum class FileChoiceMode { Open, Save };

// What the one file dialog keeps between its uses; the rules set the title, filter and file
// name before each use, the dialog keeps the folder it was last in.
struct FileChoiceState {
    std::string title;
    // Pipe-separated: description|patterns|description|patterns, patterns separated by ";".
    std::string filter;
    // The proposed name, bare or with a folder.
    std::string fileName;
    std::string folder;
};

// Lets the user choose a file.
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // Returns the chosen path, or nothing when the dialog was cancelled. Asks nothing about
    // an existing file and adds no extension to a typed name.
    virtual std::optional<std::string> choose(FileChoiceMode mode, FileChoiceState& state) = 0;
};

// Asks the user a question that is answered Yes or No.
class YesNoQuestion {
  public:
    virtual ~YesNoQuestion() = default;
    // Returns true for Yes.
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
};

// Opens a web address in the user's browser.
class AddressOpener {
  public:
    virtual ~AddressOpener() = default;
    using Failed = std::function<void(const std::string& reason)>;
    // Returns false when the address could not be handed to a browser. When it was handed to
    // a program that reports later that it failed, `failed` is called with a Traditional
    // Chinese reason.
    virtual bool open(const std::string& address, Failed failed) = 0;
};

struct WindowServices {
    FileChooser& fileChooser;
    YesNoQuestion& question;
    AddressOpener& opener;
};

}  // namespace qxgpx
