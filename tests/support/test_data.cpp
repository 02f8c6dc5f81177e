#include "tests/support/test_data.h"

#include <cstdio>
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

std::string shortTracks(int tracks, int points) {
    std::string log;
    int minute = 0;
    for (int track = 0; track < tracks; ++track) {
        for (int point = 0; point < points; ++point, ++minute) {
            char line[80];
            std::snprintf(line, sizeof line,
                          "2008-01-%02d %02d:%02d:00,121.5000,,25.0000,,12.0,35.0\r\n",
                          1 + minute / 1440, minute / 60 % 24, minute % 60);
            log += line;
        }
        minute += 120;
    }
    return log;
}

std::string twoPointsAt(std::string_view day, std::string_view latitude,
                        std::string_view longitude) {
    std::string log;
    for (const char* clock : {" 10:00:00,", " 10:01:00,"}) {
        log.append(day).append(clock).append(longitude).append(",,").append(latitude);
        log += ",,12.0,35.0\r\n";
    }
    return log;
}

}  // namespace qxgpx::testing
