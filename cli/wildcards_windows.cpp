// Wildcards on Windows: the program's own, over the folder's names (see cli/wildcards.h).
#include <windows.h>

#include "cli/wildcards.h"
#include "core/base/path_text.h"

namespace qxgpx::cli {

std::vector<std::string> expandWildcards(const std::string& argument) {
    const std::optional<WildcardSource> source = wildcardSource(argument);
    if (!source) return {argument};
    // Every name of the folder, matched here rather than by the system, whose matching also
    // takes the short 8.3 names (*.csv would match "log.csvx" as LOG~1.CSV) and takes
    // "*.*" for names without a dot.
    const std::wstring query = (pathFromUtf8(source->folder) / L"*").wstring();
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(query.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {argument};
    std::vector<std::string> names;
    do {
        names.push_back(utf8Text(std::filesystem::path(found.cFileName)));
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    std::vector<std::string> matched = matchingNames(*source, std::move(names));
    if (matched.empty()) return {argument};
    return matched;
}

}  // namespace qxgpx::cli
