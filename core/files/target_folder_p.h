#pragma once

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qxgpx {

// What putting a finished file in place of a name came to.
enum class PlaceResult {
    Placed,
    NameTaken,    // replacing was not allowed and a file of that name is there
    Refused,      // the system refused the rename
    FolderMoved,  // the folder is no longer where its path leads
};

// The folder a target is written in, held from the start of a run to its end: on POSIX
// systems by descriptor, so that the temporary file is found and removed even when the
// folder is renamed or removed meanwhile (core/files/target_folder_posix.cpp); on Windows by path
// (core/files/target_folder_windows.cpp).
//
// The temporary file is anonymous where the file system allows it (O_TMPFILE): nothing is
// left of it whatever ends the program until it is given its short fixed name just before it
// is put in place. Elsewhere it has that name from the start.
class TargetFolder {
  public:
    TargetFolder() = default;
    ~TargetFolder();
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    // Takes hold of the folder; false when it cannot be opened.
    bool open(const std::filesystem::path& folder);
    // Creates the temporary file, open for writing, unbuffered; null when that fails.
    std::FILE* createTemporary();
    // Gives the owner, group and mode of `name` in the folder to the temporary file, as
    // far as the process may.
    void keepAttributesOf(std::FILE* file, const std::filesystem::path& name);
    // Gives an anonymous temporary file its name, so that it outlives `file`'s closing;
    // true at once for one named from the start.
    bool nameTemporary(std::FILE* file);
    // Tells whether the temporary file is still anonymous: nameTemporary() is still to come.
    bool temporaryIsAnonymous() const { return temporaryAnonymous_; }
    // Links the anonymous temporary file `file` straight to `name`, when no file of that name
    // exists: the name appears with the whole file, and the link fails (NameTaken) if one
    // appeared, so no rename is needed. Refused where the system refuses the link.
    PlaceResult linkTemporaryTo(std::FILE* file, const std::filesystem::path& name);
    // Renames the named temporary file over `name`; with `mayReplace` false only when no
    // file of that name exists.
    PlaceResult moveTemporaryTo(const std::filesystem::path& name, bool mayReplace);
    // Keeps the file of `name`, if there is one, under a temporary name of its own, so that
    // restoreAside() can put it back after the temporary file is moved over it; with
    // `mayReplace` false there is nothing to keep. False when it cannot be kept.
    bool setAside(const std::filesystem::path& name, bool mayReplace);
    // Puts back what `name` held before setAside(): the file kept aside, or, once the
    // temporary file has been moved there (`placed`), no file at all.
    void restoreAside(const std::filesystem::path& name, bool placed);
    // Removes the name of the file kept aside, once the new file is there for good.
    void dropAside();
    // Tells whether the folder was removed, which takes no more names, by one look at the folder
    // held: what a file given its name now would find.
    bool isRemoved() const;
    // Tells whether the folder's path no longer leads to it: renamed, removed or replaced.
    bool hasMoved() const;
    // Removes `name` from the folder: a file just linked there that is not to stay.
    void removeName(const std::filesystem::path& name);
    // Removes the temporary file's name, if it has one.
    void removeTemporary();
    // Makes the last rename durable.
    void flush();
    // Lets go of the folder, once the temporary file is in place or removed.
    void release();
    // Returns the system's error of the last call here that failed.
    std::error_code error() const { return error_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path temporaryName_;  // empty while the file has no name
    bool temporaryAnonymous_ = false;
    std::filesystem::path asideName_;  // of the earlier file kept aside, or empty
    bool asideMoved_ = false;          // kept by renaming it, where the folder takes no links
    bool asideNeeded_ = false;         // between setAside() and restoreAside() or dropAside()
    std::error_code error_;
    // Where the folder is held by descriptor (POSIX systems): it, and which folder the path
    // led to at the start.
    int descriptor_ = -1;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;

    // Notes for a fatal signal's handler (core/files/temporary_names_p.h), or -1.
    int temporaryNote_ = -1;
    int asideNote_ = -1;

    // Notes the temporary file as put in place.
    PlaceResult placed();
    // Gives the temporary file its name, noted for a fatal signal's handler.
    void nameTemporaryAs(const std::filesystem::path& name);
    // Forgets the temporary file's name.
    void forgetTemporaryName();
};

// How many names a temporary file tries before it gives up.
inline constexpr int kTemporaryNameAttempts = 100;
// Returns a random serial for a temporary file's name.
unsigned nextTemporarySerial();

// Returns the short name of a temporary file: a serial that tells it from others in the same
// folder, and a fixed frame that fits wherever a name fits.
std::filesystem::path temporaryFileName(unsigned serial);

}  // namespace qxgpx
