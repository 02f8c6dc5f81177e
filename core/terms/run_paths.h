#pragma once

#include <filesystem>

namespace qxgpx {

// Where a run reads and writes, as paths made from UTF-8 (see core/base/path_text.h); messages
// show them in UTF-8. "-" means nothing special here: a front end that wants standard input
// or output says so.
struct RunPaths {
    std::filesystem::path source;
    std::filesystem::path target;
    bool sourceIsStandardInput = false;
    bool targetIsStandardOutput = false;
    // False: an existing target is never replaced, even one that appears during the run.
    bool replaceExisting = true;
};

}  // namespace qxgpx
