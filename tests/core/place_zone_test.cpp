#include "core/base/place_zone.h"
#include "core/base/zone_grid_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace qxgpx {
namespace {

struct Place {
    const char* where;
    double latitude;
    double longitude;
    std::string_view zone;
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << place.where << " (" << place.latitude << ", " << place.longitude << ")";
}

std::string caseName(const testing::TestParamInfo<Place>& info) {
    std::string name;
    for (const char c : std::string_view(info.param.where)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            name += c;
        }
    }
    return name;
}

class PlaceZone : public testing::TestWithParam<Place> {};

TEST_P(PlaceZone, IsTheZoneInForceThere) {
    const Place& place = GetParam();
    EXPECT_EQ(placeZoneName(place.latitude, place.longitude), place.zone);
}

// City centres, many kilometres from any border: the grid's answer is the zone there. Among
// them the offsets of a quarter and three quarters of an hour, both hemispheres and both sides
// of the date line.
INSTANTIATE_TEST_SUITE_P(
    CityCentres, PlaceZone,
    testing::Values(Place{"Taipei", 25.0330, 121.5654, "Asia/Taipei"},
                    Place{"Berlin", 52.5200, 13.4050, "Europe/Berlin"},
                    Place{"Madrid", 40.4168, -3.7038, "Europe/Madrid"},
                    Place{"New York", 40.7128, -74.0060, "America/New_York"},
                    Place{"Sydney", -33.8688, 151.2093, "Australia/Sydney"},
                    Place{"Kathmandu", 27.7172, 85.3240, "Asia/Kathmandu"},
                    Place{"Reykjavik", 64.1466, -21.9426, "Atlantic/Reykjavik"},
                    Place{"Honolulu", 21.3069, -157.8583, "Pacific/Honolulu"},
                    Place{"Kolkata", 22.5726, 88.3639, "Asia/Kolkata"},
                    Place{"Waitangi, Chatham Islands", -43.9535, -176.5597, "Pacific/Chatham"},
                    Place{"Adelaide", -34.9285, 138.6007, "Australia/Adelaide"},
                    Place{"St. John's, Newfoundland", 47.5615, -52.7126, "America/St_Johns"},
                    Place{"Tehran", 35.6892, 51.3890, "Asia/Tehran"},
                    Place{"Tokyo", 35.6762, 139.6503, "Asia/Tokyo"},
                    Place{"London", 51.5074, -0.1278, "Europe/London"},
                    Place{"Sao Paulo", -23.5505, -46.6333, "America/Sao_Paulo"},
                    Place{"Anchorage", 61.2181, -149.9003, "America/Anchorage"},
                    Place{"Lord Howe Island", -31.5553, 159.0821, "Australia/Lord_Howe"},
                    Place{"Kiritimati", 1.8721, -157.4278, "Pacific/Kiritimati"}),
    caseName);

// Names the grid's data spelled as tzdata did then, given as tzdata names them now.
INSTANTIATE_TEST_SUITE_P(RenamedSince, PlaceZone,
                         testing::Values(Place{"Kyiv", 50.4501, 30.5234, "Europe/Kyiv"},
                                         Place{"Yangon", 16.8409, 96.1735, "Asia/Yangon"},
                                         Place{"Nuuk", 64.1814, -51.6941, "America/Nuuk"},
                                         Place{"Montreal", 45.5019, -73.5674, "America/Toronto"}),
                         caseName);

// Open sea, outside every territorial water: the nautical zone of the longitude, whose
// boundaries are the meridians at 7.5 degrees and odd multiples of it.
INSTANTIATE_TEST_SUITE_P(
    AtSea, PlaceZone,
    testing::Values(Place{"North Atlantic", 30.0, -40.0, "Etc/GMT+3"},
                    Place{"Equatorial Atlantic", 0.0, -30.0, "Etc/GMT+2"},
                    Place{"Gulf of Guinea", 0.0, 0.0, "Etc/GMT"},
                    Place{"South Pacific", -40.0, -100.0, "Etc/GMT+7"},
                    Place{"Indian Ocean", -30.0, 80.0, "Etc/GMT-5"},
                    Place{"Pacific west of 180", 0.0, 179.0, "Etc/GMT-12"},
                    Place{"Pacific east of 180", 0.0, -179.0, "Etc/GMT+12"},
                    // The zone boundary lies inside a grid cell: the longitude decides.
                    Place{"Atlantic just west of -37.5", 30.0, -37.51, "Etc/GMT+3"},
                    Place{"Atlantic just east of -37.5", 30.0, -37.49, "Etc/GMT+2"},
                    // The grid holds the stations of Antarctica alone; the ice is "at sea".
                    Place{"South Pole plateau", -85.0, 0.0, "Etc/GMT"}),
    caseName);

// Within a cell or two of a border the grid picks whichever zone covers most of the cell, and
// its data are as old as tzdata 2017a: these say what the grid says, for a reader to see what
// it can and cannot tell, not what is in force there. Kehl, Basel and Detroit get a neighbour
// of the same offsets; Ciudad Juarez, a zone of its own since tzdata 2022g, gets the zone that
// covered it then, an hour apart from it in the summers since.
INSTANTIATE_TEST_SUITE_P(
    NearBorders, PlaceZone,
    testing::Values(Place{"Strasbourg", 48.5734, 7.7521, "Europe/Paris"},
                    Place{"Kehl, across the Rhine", 48.5700, 7.8150, "Europe/Paris"},
                    Place{"Basel", 47.5600, 7.5900, "Europe/Berlin"},
                    Place{"Detroit", 42.3314, -83.0458, "America/Toronto"},
                    Place{"El Paso", 31.7619, -106.4850, "America/Denver"},
                    Place{"Ciudad Juarez", 31.6904, -106.4245, "America/Ojinaga"},
                    // 25 km off the coast, beyond the cell of the coastline.
                    Place{"Taiwan Strait", 24.5, 119.5, "Etc/GMT-8"}),
    caseName);

TEST(PlaceZoneName, IsNothingOffTheGlobe) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        double latitude;
        double longitude;
    } positions[] = {
        {90.0001, 0}, {-90.0001, 0},  {0, 180.0001},   {0, -180.0001}, {kNaN, 0},
        {0, kNaN},    {kInfinity, 0}, {0, -kInfinity}, {1000, 121.5},  {25.0, 360.0 + 121.5}};
    for (const auto& position : positions) {
        EXPECT_EQ(placeZoneName(position.latitude, position.longitude), std::nullopt)
            << position.latitude << ", " << position.longitude;
    }
}

TEST(PlaceZoneName, HasAZoneOnTheEdgesOfTheGlobe) {
    EXPECT_EQ(placeZoneName(90, 0), "Etc/GMT");
    // The station at the South Pole keeps New Zealand's time (tzdata's Antarctica/South_Pole,
    // a link to Pacific/Auckland).
    EXPECT_EQ(placeZoneName(-90, 0), "Pacific/Auckland");
    EXPECT_EQ(placeZoneName(0, 180), "Etc/GMT-12");
    EXPECT_EQ(placeZoneName(0, -180), "Etc/GMT+12");
}

TEST(NauticalZoneName, ChangesOnTheOddMultiplesOf7Point5Degrees) {
    const struct {
        double longitude;
        std::string_view zone;
    } cases[] = {
        {-180, "Etc/GMT+12"}, {-172.5000001, "Etc/GMT+12"}, {-172.5, "Etc/GMT+11"},
        {-120, "Etc/GMT+8"},  {-7.5000001, "Etc/GMT+1"},    {-7.5, "Etc/GMT"},
        {0, "Etc/GMT"},       {7.4999999, "Etc/GMT"},       {7.5, "Etc/GMT-1"},
        {120, "Etc/GMT-8"},   {172.4999999, "Etc/GMT-11"},  {172.5, "Etc/GMT-12"},
        {180, "Etc/GMT-12"},
    };
    for (const auto& c : cases) EXPECT_EQ(nauticalZoneName(c.longitude), c.zone) << c.longitude;
    EXPECT_EQ(nauticalZoneName(180.0001), std::nullopt);
    EXPECT_EQ(nauticalZoneName(-180.0001), std::nullopt);
    EXPECT_EQ(nauticalZoneName(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

std::uint32_t littleEndian(std::size_t offset, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t k = count; k-- > 0;) value = (value << 8) | zone_grid::kTable[offset + k];
    return value;
}

// The table as built holds what the lookup takes for granted: each row's runs within the
// table, beginning at column 0 with columns rising, neighbours of different zones, every
// zone a name of the list, and every name in use.
TEST(ZoneGrid, IsWholeAndConsistent) {
    const std::size_t runs =
        (zone_grid::kTableSize - zone_grid::kRowStartBytes) / zone_grid::kRunBytes;
    ASSERT_EQ(zone_grid::kRowStartBytes + runs * zone_grid::kRunBytes, zone_grid::kTableSize);
    ASSERT_EQ(littleEndian(0, 4), 0u);
    ASSERT_EQ(littleEndian(4 * zone_grid::kRows, 4), runs);
    std::set<std::uint32_t> used;
    for (int row = 0; row < zone_grid::kRows; ++row) {
        const std::uint32_t first = littleEndian(4 * static_cast<std::size_t>(row), 4);
        const std::uint32_t end = littleEndian(4 * static_cast<std::size_t>(row) + 4, 4);
        ASSERT_LT(first, end) << "row " << row;
        std::uint32_t previousColumn = 0;
        std::uint32_t previousZone = 0;
        for (std::uint32_t index = first; index < end; ++index) {
            const std::uint32_t run =
                littleEndian(zone_grid::kRowStartBytes + zone_grid::kRunBytes * index, 3);
            const std::uint32_t column = run & ((1u << zone_grid::kColumnBits) - 1);
            const std::uint32_t zone = run >> zone_grid::kColumnBits;
            if (index == first) {
                ASSERT_EQ(column, 0u) << "row " << row;
            } else {
                ASSERT_GT(column, previousColumn) << "row " << row;
                ASSERT_NE(zone, previousZone) << "row " << row << " column " << column;
            }
            ASSERT_LT(column, static_cast<std::uint32_t>(zone_grid::kColumns)) << "row " << row;
            ASSERT_LE(zone, zone_grid::kNameCount) << "row " << row << " column " << column;
            used.insert(zone);
            previousColumn = column;
            previousZone = zone;
        }
    }
    used.erase(zone_grid::kAtSea);
    EXPECT_EQ(used.size(), zone_grid::kNameCount);
}

TEST(ZoneGrid, NamesAreSortedAndDistinct) {
    ASSERT_GT(zone_grid::kNameCount, 0u);
    for (std::size_t k = 1; k < zone_grid::kNameCount; ++k) {
        EXPECT_LT(zone_grid::kNames[k - 1], zone_grid::kNames[k]);
    }
}

}  // namespace
}  // namespace qxgpx
