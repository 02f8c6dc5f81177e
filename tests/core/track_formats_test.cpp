// The KML and GeoJSON writers: the formats' names, the texts they write, and whole files
// written from a small log whose tracks hold every kind of track and field that matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/drive/conversion_driver_factory.h"
#include "core/drive/parallel/parallel_driver_p.h"
#include "core/terms/track_format.h"
#include "core/track/track_text.h"
#include "tests/core/conversion_harness.h"

namespace qxgpx::testing {
namespace {

struct NameCase {
    const char* name;
    std::optional<TrackFormat> format;
};

const NameCase kNames[] = {
    {"log.gpx", TrackFormat::Gpx},
    {"log.kml", TrackFormat::Kml},
    {"LOG.KML", TrackFormat::Kml},
    {"trip.GeoJSON", TrackFormat::GeoJson},
    {"dir.kml/trip.geojson", TrackFormat::GeoJson},
    {"trip.json", std::nullopt},
    {"trip.kmz", std::nullopt},
    {"trip.kml.txt", std::nullopt},
    {"kml", std::nullopt},
    {".kml", std::nullopt},  // a hidden file's name, with no ending
    {"", std::nullopt},
};

class FormatOfName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FormatOfName, IsTheOneItsEndingNames) {
    EXPECT_EQ(trackFormatOfName(GetParam().name), GetParam().format);
}

INSTANTIATE_TEST_SUITE_P(Names, FormatOfName, ::testing::ValuesIn(kNames));

TEST(FormatWords, NameEachFormatOnceWithItsEndingAndMediaType) {
    for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Kml, TrackFormat::GeoJson}) {
        EXPECT_EQ(trackFormatOfWord(trackFormatWord(format)), format);
        // Appended, not "a" + a temporary, which mingw's GCC 12 warns of falsely (-Wrestrict).
        std::string name = "a";
        name += trackFormatExtension(format);
        EXPECT_EQ(trackFormatOfName(name), format);
    }
    EXPECT_EQ(trackFormatWord(TrackFormat::GeoJson), "geojson");
    EXPECT_EQ(trackFormatMediaType(TrackFormat::Gpx), "application/gpx+xml");
    EXPECT_EQ(trackFormatMediaType(TrackFormat::Kml), "application/vnd.google-earth.kml+xml");
    EXPECT_EQ(trackFormatMediaType(TrackFormat::GeoJson), "application/geo+json");
    for (const char* word : {"GPX", "Kml", "json", "", " kml"}) {
        EXPECT_EQ(trackFormatOfWord(word), std::nullopt) << word;
    }
}

struct DecimalCase {
    const char* log;
    const char* written;
};

// Every form of xsd:decimal the log's fields may take.
const DecimalCase kDecimals[] = {
    {"121.5", "121.5"}, {"25.000", "25.000"}, {"-3.25", "-3.25"}, {"+7.50", "7.50"},
    {"007.5", "7.5"},   {"-007", "-7"},       {"0.5", "0.5"},     {".5", "0.5"},
    {"-.5", "-0.5"},    {"12.", "12"},        {"0.", "0"},        {"00.", "0"},
    {"000", "0"},       {"0", "0"},           {"-0", "-0"},       {" 121.5\t", "121.5"},
    {"  +0.0 ", "0.0"}, {"10", "10"},
};

class PlainDecimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(PlainDecimal, KeepsTheDigitsInTheFormReadersTake) {
    std::string out = "[";
    appendPlainDecimal(out, GetParam().log);
    EXPECT_EQ(out, std::string("[") + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Decimals, PlainDecimal, ::testing::ValuesIn(kDecimals));

TEST(Escapes, AreEachFormatsOwn) {
    std::string xml;
    appendXmlEscaped(xml, "a&b<c>d\"e'f");
    EXPECT_EQ(xml, "a&amp;b&lt;c&gt;d\"e'f");
    std::string json;
    appendJsonEscaped(json, std::string("a\"b\\c/d\x01\x1f\te&<", 13));
    EXPECT_EQ(json, "a\\\"b\\\\c/d\\u0001\\u001f\\u0009e&<");
}

// Three tracks the same day, split by pauses of two hours: three points, the second without
// an elevation and the third with every field in an unusual form; none, its point above the
// speed limit; one.
const std::string kLog =
    "Date Time,Lon,,Lat,,Alt,Speed\r\n"
    "2008-01-28 10:00:00,121.5,E,25.0,N,10,30\r\n"
    "2008-01-28 10:00:05,121.6,E,25.1,N,,30\r\n"
    "2008-01-28 10:00:10, +0121.70 ,E,-025.,N,.5,30\r\n"
    "2008-01-28 12:00:00,121.8,E,25.3,N,12,120\r\n"
    "2008-01-28 14:00:00,121.9,E,25.4,N,-3.25,30\r\n";

std::string converted(const std::string& log, TrackFormat format, int threads = 1,
                      std::size_t feedSize = std::string::npos) {
    FakeSettings fake;
    RunSettings settings = fake.start();
    settings.format = format;
    RecordingSink sink;
    std::ostringstream out;
    const auto driver = makeConversionDriver(threads, settings, nullptr, sink, out);
    driver->start();
    for (std::size_t at = 0; at < log.size(); at += feedSize)
        driver->feed(log.substr(at, feedSize));
    driver->finish();
    EXPECT_TRUE(driver->outputGood());
    return out.str();
}

TEST(KmlFile, HoldsAPlacemarkEachTrackWithItsWhensThenItsCoordinates) {
    const std::vector<std::string> expected = {
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">)",
        "<Document>",
        "<Placemark>",
        " <name>ZUVLOG_2008012801</name>",
        " <gx:Track>",
        "  <altitudeMode>absolute</altitudeMode>",
        "  <when>2008-01-28T02:00:00Z</when>",
        "  <when>2008-01-28T02:00:05Z</when>",
        "  <when>2008-01-28T02:00:10Z</when>",
        "  <gx:coord>121.5 25.0 10</gx:coord>",
        "  <gx:coord>121.6 25.1</gx:coord>",
        "  <gx:coord>121.70 -25 0.5</gx:coord>",
        " </gx:Track>",
        "</Placemark>",
        "<Placemark>",
        " <name>ZUVLOG_2008012802</name>",
        " <gx:Track>",
        "  <altitudeMode>absolute</altitudeMode>",
        " </gx:Track>",
        "</Placemark>",
        "<Placemark>",
        " <name>ZUVLOG_2008012803</name>",
        " <gx:Track>",
        "  <altitudeMode>absolute</altitudeMode>",
        "  <when>2008-01-28T06:00:00Z</when>",
        "  <gx:coord>121.9 25.4 -3.25</gx:coord>",
        " </gx:Track>",
        "</Placemark>",
        "</Document>",
        "</kml>",
    };
    EXPECT_EQ(gpxLines(converted(kLog, TrackFormat::Kml)), expected);
}

TEST(GeoJsonFile, HoldsAFeatureEachTrackALineStringAPointOrNoGeometry) {
    const std::vector<std::string> expected = {
        R"({"type":"FeatureCollection","features":[)",
        R"({"type":"Feature","properties":{"name":"ZUVLOG_2008012801","coordTimes":[)",
        R"("2008-01-28T02:00:00Z",)",
        R"("2008-01-28T02:00:05Z",)",
        R"("2008-01-28T02:00:10Z")",
        R"(]},"geometry":{"type":"LineString","coordinates":[)",
        "[121.5,25.0,10],",
        "[121.6,25.1],",
        "[121.70,-25,0.5]",
        "]}},",
        // RFC 7946 wants two positions of a LineString: none has no geometry, one is a Point.
        R"({"type":"Feature","properties":{"name":"ZUVLOG_2008012802","coordTimes":[)",
        R"(]},"geometry":null},)",
        R"({"type":"Feature","properties":{"name":"ZUVLOG_2008012803","coordTimes":[)",
        R"("2008-01-28T06:00:00Z")",
        R"(]},"geometry":{"type":"Point","coordinates":[121.9,25.4,-3.25]}})",
        "]}",
    };
    EXPECT_EQ(gpxLines(converted(kLog, TrackFormat::GeoJson)), expected);
}

TEST(TrackFormats, OfALogWithoutRowsAreEmptyDocuments) {
    const std::string noRows = "Date Time,Lon,,Lat,,Alt,Speed\r\nnot a row\r\n";
    EXPECT_EQ(converted(noRows, TrackFormat::Kml),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
              "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\r\n"
              "<Document>\r\n</Document>\r\n</kml>\r\n");
    EXPECT_EQ(converted(noRows, TrackFormat::GeoJson),
              "{\"type\":\"FeatureCollection\",\"features\":[\r\n]}\r\n");
}

// Tells where two long files first differ, with a little of each from there: a failure of the
// whole texts would have the test compare their lines at length.
std::string firstDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    const auto [at, _] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const std::size_t offset = static_cast<std::size_t>(at - got.begin());
    return "at byte " + std::to_string(offset) + " of " + std::to_string(got.size()) + " (" +
           std::to_string(expected.size()) + " expected): [" + got.substr(offset, 60) + "] for [" +
           expected.substr(offset, 60) + "]";
}

TEST(TrackFormats, AreTheSameBytesOnAnyThreadsAndFeedsAndLeaveTheGpxAsItWas) {
    // Long tracks, so that what is held and what is flushed cross many feeds.
    std::string log = "Date Time,Lon,,Lat,,Alt,Speed\r\n";
    for (int i = 0; i < 6000; ++i) {
        // A new track every 1500 rows, two hours on.
        const int hour = 8 + (i / 1500) * 2;
        const int second = i % 1500;
        char row[96];
        std::snprintf(row, sizeof row, "2008-01-28 %02d:%02d:%02d,121.%06d,E,25.%06d,N,%d,30\r\n",
                      hour, second / 60, second % 60, i, 999999 - i, i % 97);
        log += row;
    }
    for (TrackFormat format : {TrackFormat::Gpx, TrackFormat::Kml, TrackFormat::GeoJson}) {
        const std::string alone = converted(log, format);
        EXPECT_EQ(firstDifference(converted(log, format, 4), alone), "") << trackFormatWord(format);
        EXPECT_EQ(firstDifference(converted(log, format, 4, 4093), alone), "")
            << trackFormatWord(format);
        EXPECT_EQ(firstDifference(converted(log, format, 1, 977), alone), "")
            << trackFormatWord(format);
    }
    FakeSettings fake;
    EXPECT_EQ(firstDifference(converted(log, TrackFormat::Gpx), convertText(log, fake).gpx), "");
}

// Tracks of every length met at the pieces' edges: none (its rows above the speed limit), one,
// two, a few and hundreds, in a log of many pieces, so that pieces begin and end inside tracks
// of each kind.
std::string logOfManyPieces() {
    std::string log = "Date Time,Lon,,Lat,,Alt,Speed\r\n";
    std::uint32_t random = 33;
    const auto next = [&random](std::uint32_t below) {
        random = random * 1664525u + 1013904223u;
        return (random >> 8) % below;
    };
    std::int64_t second = 0;
    const std::size_t wanted = 12 * ParallelDriver::kPieceSize;
    for (int track = 0; log.size() < wanted; ++track) {
        const std::uint32_t lengths[] = {0, 1, 2, 3, 40, 700};
        const std::uint32_t length = lengths[next(6)];
        second += 2 * 3600;  // a pause: a new track
        for (std::uint32_t i = 0; i < std::max(length, 1u); ++i, second += 5) {
            const std::int64_t day = second / 86400;
            const std::int64_t time = second % 86400;
            char row[128];
            std::snprintf(row, sizeof row,
                          "2008-%02d-%02d %02d:%02d:%02d,121.%06u,E,%s25.%06u,N,%s,%s\r\n",
                          static_cast<int>(1 + day / 28 % 12), static_cast<int>(1 + day % 28),
                          static_cast<int>(time / 3600), static_cast<int>(time / 60 % 60),
                          static_cast<int>(time % 60), next(1000000), next(3) == 0 ? "-" : "",
                          next(1000000), next(4) == 0 ? "" : "12.5", length == 0 ? "150" : "30");
            log += row;
        }
    }
    return log;
}

TEST(TrackFormats, AreTheSameBytesInPiecesOnThreadsAsAlone) {
    const std::string log = logOfManyPieces();
    for (TrackFormat format : {TrackFormat::Kml, TrackFormat::GeoJson, TrackFormat::Gpx}) {
        const std::string alone = converted(log, format);
        ASSERT_GT(alone.size(), log.size() / 2) << trackFormatWord(format);
        for (int threads : {2, 4, 8}) {
            EXPECT_EQ(firstDifference(converted(log, format, threads), alone), "")
                << trackFormatWord(format) << " on " << threads << " threads";
        }
        EXPECT_EQ(firstDifference(converted(log, format, 3, 65521), alone), "")
            << trackFormatWord(format);
    }
}

}  // namespace
}  // namespace qxgpx::testing
