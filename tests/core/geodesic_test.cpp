#include "core/base/geodesic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qxgpx::testing {
namespace {

struct GeodesicCase {
    std::string name;
    double latitude1, longitude1, latitude2, longitude2;
    double metres;  // GeographicLib's Geodesic.WGS84.Inverse (python3-geographiclib 2.0)
};

void PrintTo(const GeodesicCase& c, std::ostream* out) { *out << c.name; }

class GeodesicTest : public ::testing::TestWithParam<GeodesicCase> {};

// Far within the 0.01 % asked: a millionth, or a micrometre for the same point.
TEST_P(GeodesicTest, AgreesWithGeographicLib) {
    const GeodesicCase& c = GetParam();
    const double forth = geodesicDistance(c.latitude1, c.longitude1, c.latitude2, c.longitude2);
    const double back = geodesicDistance(c.latitude2, c.longitude2, c.latitude1, c.longitude1);
    const double tolerance = std::fmax(c.metres * 1e-6, 1e-6);
    EXPECT_NEAR(forth, c.metres, tolerance);
    EXPECT_NEAR(back, c.metres, tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Places, GeodesicTest,
    ::testing::Values(
        GeodesicCase{"near the north pole, across it", 89.9, 0, 89.9, 180, 22338.795683},
        GeodesicCase{"near the north pole, a short step", 89.99995, 10, 89.9999, 100, 12.487767},
        GeodesicCase{"the south pole itself", -90, 0, -89.5, 45, 55846.975448},
        GeodesicCase{"across the antimeridian", 25.0, 179.9995, 25.0004, -179.9998, 83.407651},
        GeodesicCase{"across the antimeridian, far", -33.9, 151.2, -17.7, -149.5, 6125986.495494},
        GeodesicCase{"at the equator, a step", 0, 10, 0, 10.0001, 11.131949},
        GeodesicCase{"along the equator, far", 0, 0, 0, 120, 13358338.895193},
        GeodesicCase{"over the equator", -0.0003, 36.8, 0.0004, 36.8002, 80.540361},
        GeodesicCase{"a usual step", 25.0331, 121.5654, 25.0332, 121.5656, 23.024452},
        GeodesicCase{"a jump across the sea", 25.03, 121.56, 22.3, 114.17, 812069.860914},
        GeodesicCase{"nearly antipodal", 10, 20, -10.1, -160.2, 19989724.584659},
        GeodesicCase{"antipodal on the equator", 0, 0, 0, 180, 20003931.458625},
        GeodesicCase{"nearly antipodal on the equator", 0, 0, 0.3, 179.6, 19961041.795117},
        GeodesicCase{"antipodal off the equator", 30, 0, -30, 180, 20003931.458625},
        GeodesicCase{"the same point", 25.5, 121.5, 25.5, 121.5, 0}),
    [](const auto& info) {
        std::string name;
        for (const char c : info.param.name)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
}  // namespace qxgpx::testing
