#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include "core/terms/run_failure.h"

// The run's source looked up and opened, one way for a run and for the check of
// core/run/source_check.h, so that both tell a failure alike.
namespace qxgpx {

// A file is read to its size; a FIFO or a device, such as a process substitution's pipe, is
// read as standard input is, its size unknown.
enum class SourceKind { File, Stream };

// Looks the source up: its kind, or why a run cannot read it.
std::variant<SourceKind, RunFailure> lookUpSource(const std::filesystem::path& source,
                                                  const std::string& name);

// Opens the source for reading, or returns why it could not.
std::variant<std::FILE*, RunFailure> openSourceFile(const std::filesystem::path& source,
                                                    const std::string& name);

}  // namespace qxgpx
