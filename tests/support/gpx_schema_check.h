#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qxgpx::testing {

// Validates a written GPX file against the GPX 1.1 schema with xmllint; a missing schema or
// xmllint fails the check.
::testing::AssertionResult isValidGpxFile(const std::filesystem::path& file);

// The same for GPX text held in memory.
::testing::AssertionResult isValidGpxText(const std::string& gpx);

// A fresh, empty folder under the system's temporary folder, removed when destroyed.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `name` is UTF-8 on every system.
    std::filesystem::path operator/(const std::string& name) const {
        return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
    }

  private:
    std::filesystem::path path_;
};

// Every file below the folder, folders aside, as sorted relative UTF-8 paths with "/"
// separators.
std::vector<std::string> filesUnder(const std::filesystem::path& folder);

// Whole-file helpers for fixtures.
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace qxgpx::testing
