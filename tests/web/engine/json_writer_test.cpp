#include "web/engine/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qxgpx::web {
namespace {

TEST(JsonWriter, PutsCommasBetweenElementsAtEveryDepth) {
    JsonWriter json;
    json.beginObject();
    json.key("tracks").integer(2).key("empty").beginArray().endArray();
    json.key("rows").beginArray();
    json.beginObject().key("a").integer(1).key("b").boolean(true).endObject();
    json.beginObject().endObject();
    json.beginArray().integer(-3).boolean(false).string("x").endArray();
    json.endArray();
    json.key("last").string("").endObject();
    EXPECT_EQ(json.text(),
              R"({"tracks":2,"empty":[],"rows":[{"a":1,"b":true},{},[-3,false,"x"]],"last":""})");
}

TEST(JsonWriter, EscapesWhatAStringCannotHoldAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\gps\\log.csv", R"("C:\\gps\\log.csv")"},
        {"a\tb", R"("a\u0009b")"},
        {"line\nnext\r", R"("line\u000anext\u000d")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"\x1f", R"("\u001f")"},
        {"航段 2008-01-28", R"("航段 2008-01-28")"},
        {"\\x80 as shown", R"("\\x80 as shown")"},
    };
    for (const Case& c : cases) {
        JsonWriter json;
        json.string(c.text);
        EXPECT_EQ(json.text(), c.written) << c.text;
    }
}

TEST(JsonWriter, WritesNumbersWholeAndFixed) {
    JsonWriter json;
    json.beginArray();
    json.integer(0).integer(std::numeric_limits<std::int64_t>::max());
    json.integer(std::numeric_limits<std::int64_t>::min());
    json.fixed(121.5, 6).fixed(-121.5654, 6).fixed(0.0000004, 6).fixed(25.0333333, 6).fixed(2.5, 0);
    json.fixed(std::nan(""), 6).fixed(std::numeric_limits<double>::infinity(), 6);
    json.endArray();
    EXPECT_EQ(
        json.text(),
        "[0,9223372036854775807,-9223372036854775808,121.500000,-121.565400,0.000000,25.033333,2,"
        "null,null]");
}

// The fixed-point numbers are printf's, digit for digit: halves rounded to even, negative zero
// and what rounds to it signed, and numbers beyond the integers' reach.
TEST(JsonWriter, WritesFixedNumbersAsPrintfDoes) {
    std::vector<std::pair<double, int>> cases = {{121.0078125, 6},
                                                 {121.0078135, 6},
                                                 {0.5, 0},
                                                 {1.5, 0},
                                                 {2.5, 0},
                                                 {-2.5, 0},
                                                 {0.0, 6},
                                                 {-0.0, 6},
                                                 {-0.0000001, 6},
                                                 {0.0000005, 6},
                                                 {1e-30, 6},
                                                 {1e20, 2},
                                                 {9007199254740991.0, 1},
                                                 {4503599627370496.5, 0},
                                                 {18446744.073709551615, 12},
                                                 {123.456, 18},
                                                 {123.456, 19},
                                                 {-180.0, 6},
                                                 {179.999999999, 6},
                                                 {0.1, 1},
                                                 {0.05, 1},
                                                 {1e-7, 0},
                                                 {99.9999995, 6}};
    // The picture's numbers: floats over the degrees' range.
    std::uint32_t seed = 1;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        cases.emplace_back(static_cast<float>(seed / 4294967296.0 * 360.0 - 180.0), 6);
    }
    for (const auto& [number, decimals] : cases) {
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*f", decimals, number);
        JsonWriter json;
        json.fixed(number, decimals);
        ASSERT_EQ(json.text(), expected) << decimals << " decimals";
    }
}

}  // namespace
}  // namespace qxgpx::web
