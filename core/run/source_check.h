#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/terms/run_failure.h"

namespace qxgpx {

// Returns why a run could not open `source` as its source, told as the run tells it with
// `name` as the file's name, or nothing when a run could. A file is opened and closed again;
// a FIFO or a device is only looked up, since opening it would wait for a writer or take
// what it gives.
std::optional<RunFailure> sourceFailure(const std::filesystem::path& source,
                                        const std::string& name);

}  // namespace qxgpx
