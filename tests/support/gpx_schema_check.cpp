#include "tests/support/gpx_schema_check.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "tests/support/built_path.h"

namespace qxgpx::testing {
namespace fs = std::filesystem;

namespace {

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
bool haveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}
#endif

}  // namespace

::testing::AssertionResult isValidGpxFile(const fs::path& file) {
    const fs::path schema = builtPath("QXGPX_GPX_SCHEMA", QXGPX_GPX_SCHEMA);
    if (!fs::exists(schema)) {
        return ::testing::AssertionFailure() << "the GPX schema " << schema << " is missing";
    }
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    // xmllint is a program of the build machine, out of reach of a Windows or WebAssembly
    // program: the file is kept for the test that validates every kept file afterwards.
    static std::random_device random;
    const fs::path kept = fs::path(QXGPX_SCHEMA_QUEUE) / ("written-" + std::to_string(random()) +
                                                          "-" + std::to_string(random()) + ".gpx");
    std::error_code error;
    fs::create_directories(kept.parent_path(), error);
    if (!fs::copy_file(file, kept, error)) {
        return ::testing::AssertionFailure() << "cannot keep " << file << " for the schema check";
    }
    return ::testing::AssertionSuccess();
#else
    if (!haveXmllint()) {
        return ::testing::AssertionFailure() << "xmllint is missing (package libxml2-utils)";
    }
    const fs::path report = file.string() + ".xmllint";
    const std::string command = "xmllint --noout --schema " + shellQuoted(schema.string()) + " " +
                                shellQuoted(file.string()) + " >" + shellQuoted(report.string()) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = readFile(report);
    fs::remove(report);
    if (status != 0) {
        return ::testing::AssertionFailure() << file << " is not valid GPX 1.1:\n" << output;
    }
    return ::testing::AssertionSuccess();
#endif
}

::testing::AssertionResult isValidGpxText(const std::string& gpx) {
    TemporaryFolder folder;
    const fs::path file = folder / "written.gpx";
    writeFile(file, gpx);
    return isValidGpxFile(file);
}

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    for (;;) {
        path_ = fs::temp_directory_path() / ("qxgpx-test-" + std::to_string(random()));
        if (fs::create_directory(path_)) break;
    }
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Folders a test made unenterable or read-only must be opened to their owner again to be
    // removed: the folder itself first, then each folder below before the walk enters it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

std::vector<std::string> filesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            const std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
            files.emplace_back(name.begin(), name.end());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace qxgpx::testing
