#include "tests/support/test_data.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/built_path.h"

namespace qxgpx::testing {

std::string testData(std::string_view name) {
    const std::string path =
        builtPath("QXGPX_TEST_DATA", QXGPX_TEST_DATA) + "/" + std::string(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing test fixture " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qxgpx::testing
