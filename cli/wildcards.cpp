/*
 * Splits a source argument after its last separator into a folder and a pattern, and picks the
 * folder's names that the pattern matches. wildcardSource makes the pair that matchingNames takes;
 * matchingNames rules out dot names, then asks matchesWildcard about the rest. Matching works on
 * whole UTF-8 characters, as views into the caller's text. Nothing here reads a folder: the caller
 * passes the names in.
 */
#include "cli/wildcards.h"

#include <algorithm>

namespace qxgpx::cli {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

bool isWildcard(char c) { return c == '*' || c == '?'; }

// Splits UTF-8 text into its characters, each a lead byte and its continuation bytes.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
        // The first byte is taken whatever it is, so the loop advances even at a stray
        // continuation byte.
        std::size_t end = start + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameCharacter(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

}  // namespace

std::optional<WildcardSource> wildcardSource(std::string_view argument) {
    const auto cut = std::find_if(argument.rbegin(), argument.rend(), isSeparator);
    // The distance from the separator to the front counts the separator too: "gps\*.csv" gives 4,
    // hence "gps\" and "*.csv". Without a separator it is 0 and the folder is empty.
    const std::size_t folderSize = static_cast<std::size_t>(argument.rend() - cut);
    const std::string_view pattern = argument.substr(folderSize);
    if (std::none_of(pattern.begin(), pattern.end(), isWildcard)) return std::nullopt;
    return WildcardSource{std::string(argument.substr(0, folderSize)), std::string(pattern)};
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    const std::vector<std::string_view> p = characters(pattern);
    const std::vector<std::string_view> n = characters(name);
    // On a mismatch, back to the last * seen, which takes one character more: for * and ?
    // alone that finds every match, in linear space.
    std::size_t i = 0;
    std::size_t j = 0;
    // p.size() stands for no * seen yet, in which case a mismatch is final.
    std::size_t star = p.size();
    std::size_t starMatch = 0;
    while (j < n.size()) {
        if (i < p.size() && p[i] == "*") {
            star = i++;
            starMatch = j;
        } else if (i < p.size() && (p[i] == "?" || sameCharacter(p[i], n[j]))) {
            ++i;
            ++j;
        } else if (star != p.size()) {
            // With "*ab" and "aab", b fails against the second a; the * then takes the first a,
            // and "ab" is tried again from there.
            i = star + 1;
            j = ++starMatch;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == "*") ++i;
    return i == p.size();
}

std::vector<std::string> matchingNames(const WildcardSource& source,
                                       std::vector<std::string> folderNames) {
    const bool dotNames = !source.pattern.empty() && source.pattern.front() == '.';
    std::erase_if(folderNames, [&](const std::string& name) {
        return name == "." || name == ".." || (!dotNames && name.starts_with('.')) ||
               !matchesWildcard(source.pattern, name);
    });
    std::sort(folderNames.begin(), folderNames.end());
    for (std::string& name : folderNames) name.insert(0, source.folder);
    return folderNames;
}

}  // namespace qxgpx::cli
