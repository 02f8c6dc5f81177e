#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qxgpx::cli {

// Wildcards in source arguments, which on Windows no shell expands for the program.

// A source argument whose last part holds * or ?: the folder before it, as written with its
// separator ("" for the working folder, "gps\", "C:"), and that pattern.
struct WildcardSource {
    std::string folder;
    std::string pattern;
};

// Returns the folder and pattern of an argument whose last part holds a wildcard, or nothing:
// an argument without one, or with one only in a folder's name, is a name as it stands.
std::optional<WildcardSource> wildcardSource(std::string_view argument);

// Tells whether `name` matches `pattern`: * any run of characters (none too), ? one character
// (one code point of UTF-8, however many bytes), any other character itself, A to Z as a to
// z, since the file systems of Windows tell no case apart.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// Returns the names of a folder that the pattern matches, each after the folder as written,
// sorted as a shell in the C locale sorts them: byte by byte, which for UTF-8 is the order of
// the code points. Names starting with "." only for a pattern starting with "."; never "."
// and "..".
std::vector<std::string> matchingNames(const WildcardSource& source,
                                       std::vector<std::string> folderNames);

// Returns the sources an argument names: on Windows, the names its wildcards match in their
// folder, or the argument itself when they match none, so that it is told as a missing
// source; elsewhere the argument itself, whose wildcards the shell has expanded or the user
// quoted. From cli/wildcards_posix.cpp or cli/wildcards_windows.cpp.
std::vector<std::string> expandWildcards(const std::string& argument);

}  // namespace qxgpx::cli
