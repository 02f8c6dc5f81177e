// The file name of a path without its folder and its last extension.

#include "core/base/file_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qxgpx {
namespace {

struct NameCase {
    std::string path;
    std::string name;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class FileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileName, LosesItsFolderAndLastExtension) {
    EXPECT_EQ(fName(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileName,
                         ::testing::Values(NameCase{"C:\\gps\\log.0128.csv", "log.0128"},
                                           NameCase{"C:\\gps\\track", "track"},
                                           NameCase{".csv", ""},
                                           NameCase{"/home/me/gps.logs/track", "track"},
                                           NameCase{"C:/gps\\day.1/log.csv", "log"},
                                           NameCase{"log.csv", "log"}, NameCase{"C:\\gps\\", ""},
                                           NameCase{"", ""},
                                           NameCase{"D:\\軌跡\\航段.一.csv", "航段.一"}));

}  // namespace
}  // namespace qxgpx
