#include "core/report/zone_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/base/time_zone.h"
#include "core/drive/conversion_driver_factory.h"
#include "core/report/run_report.h"
#include "tests/core/fakes.h"

namespace qxgpx::testing {
namespace {

struct Checked {
    std::string warning;  // zoneMismatchText of the run's figures
    std::string report;   // the report's CSV
    std::string gpx;
};

// Converts `log` in `zone` on `threads` threads with a report told of the zone.
Checked checkedRun(const std::string& log, const std::string& zone, int threads) {
    FakeSettings settings;
    settings.fixed = true;
    settings.zoneLabel = zone;
    std::ostringstream out, csv;
    RecordingSink sink;
    RunReport report(&csv);
    report.tellZone(zone, TimeZone::find(zone) != nullptr || zone == kAutoZone);
    const auto driver = makeConversionDriver(threads, settings.start(), settings.live(), sink, out);
    driver->setListener(&report);
    driver->start();
    driver->feed(log);
    driver->finish();
    report.finish(driver->totals());
    return {zoneMismatchText(report.figures(), zone), csv.str(), out.str()};
}

// Two points a minute apart at a place, the local times of `day` ("2024-07-10").
std::string logAt(const std::string& day, const std::string& latitude,
                  const std::string& longitude) {
    return day + " 10:00:00," + longitude + ",," + latitude + ",,12.0,35.0\n" + day + " 10:01:00," +
           longitude + ",," + latitude + "1,,12.5,30.0\n";
}

struct PlaceCase {
    const char* city;
    const char* day;
    const char* latitude;
    const char* longitude;
    const char* right;  // zones whose offset there that day is the real one
    const char* rightToo;
    const char* wrong;    // and one whose is not
    const char* warning;  // what is said of the wrong one
};

// July is summer in the north and winter in the south; Kathmandu's quarter hour and
// Reykjavik's and Honolulu's year without daylight saving each have their own case.
const PlaceCase kPlaces[] = {
    {"Taipei", "2024-07-10", "25.0330", "121.5654", "Asia/Taipei", "+08:00", "Europe/Berlin",
     "軌跡位於 Asia/Taipei（當時 UTC+08:00），與所選時區 Europe/Berlin 不同，時間可能差 6 小時"},
    {"Berlin", "2024-07-10", "52.5200", "13.4050", "Europe/Berlin", "+02:00", "+08:00",
     "軌跡位於 Europe/Berlin（當時 UTC+02:00），與所選時區 +08:00 不同，時間可能差 6 小時"},
    {"BerlinInWinter", "2024-01-10", "52.5200", "13.4050", "Europe/Berlin", "+01:00", "+02:00",
     "軌跡位於 Europe/Berlin（當時 UTC+01:00），與所選時區 +02:00 不同，時間可能差 1 小時"},
    {"Madrid", "2024-07-10", "40.4168", "-3.7038", "Europe/Madrid", "+02:00", "+00:00",
     "軌跡位於 Europe/Madrid（當時 UTC+02:00），與所選時區 +00:00 不同，時間可能差 2 小時"},
    {"NewYork", "2024-07-10", "40.7128", "-74.0060", "America/New_York", "-04:00",
     "America/Chicago",
     "軌跡位於 America/New_York（當時 UTC-04:00），與所選時區 America/Chicago 不同，"
     "時間可能差 1 小時"},
    {"Sydney", "2024-07-10", "-33.8688", "151.2093", "Australia/Sydney", "+10:00", "+11:00",
     "軌跡位於 Australia/Sydney（當時 UTC+10:00），與所選時區 +11:00 不同，時間可能差 1 小時"},
    {"Kathmandu", "2024-07-10", "27.7172", "85.3240", "Asia/Kathmandu", "+05:45", "+05:30",
     "軌跡位於 Asia/Kathmandu（當時 UTC+05:45），與所選時區 +05:30 不同，時間可能差 15 分"},
    {"Reykjavik", "2024-07-10", "64.1466", "-21.9426", "Atlantic/Reykjavik", "UTC", "+01:00",
     "軌跡位於 Atlantic/Reykjavik（當時 UTC+00:00），與所選時區 +01:00 不同，時間可能差 1 小時"},
    {"Honolulu", "2024-07-10", "21.3069", "-157.8583", "Pacific/Honolulu", "-10:00",
     "America/Los_Angeles",
     "軌跡位於 Pacific/Honolulu（當時 UTC-10:00），與所選時區 America/Los_Angeles 不同，"
     "時間可能差 3 小時"},
};

TEST(ZoneCheck, WarnsOfAZoneOtherThanThePlacesAndNotOfTheRightOnes) {
    for (const PlaceCase& c : kPlaces) {
        const std::string log = logAt(c.day, c.latitude, c.longitude);
        for (const char* right : {c.right, c.rightToo}) {
            const Checked checked = checkedRun(log, right, 1);
            EXPECT_EQ(checked.warning, "") << c.city << " in " << right;
            EXPECT_EQ(checked.report.find("時區提醒"), std::string::npos)
                << c.city << " in " << right;
        }
        for (const int threads : {1, 4}) {
            const Checked checked = checkedRun(log, c.wrong, threads);
            EXPECT_EQ(checked.warning, c.warning) << c.city << " on " << threads << " threads";
            EXPECT_NE(checked.report.find("\r\n時區提醒,\"" + std::string(c.warning) + "\"\r\n"),
                      std::string::npos)
                << c.city << "\n"
                << checked.report;
        }
    }
}

TEST(AutoZone, GivesEachPlaceTheTimesOfItsOwnZoneAtEveryThreadCount) {
    for (const PlaceCase& c : kPlaces) {
        const std::string log = logAt(c.day, c.latitude, c.longitude);
        const std::string right = checkedRun(log, c.right, 1).gpx;
        for (const int threads : {1, 4}) {
            const Checked automatic = checkedRun(log, "auto", threads);
            EXPECT_EQ(automatic.gpx, right) << c.city << " on " << threads << " threads";
            EXPECT_EQ(automatic.warning, "") << c.city;
        }
    }
}

TEST(AutoZone, TakesEachTracksZoneFromWhereItStarts) {
    // Three countries, a day each, every day's log starting at 10:00 on the local clock.
    const std::string log = logAt("2024-07-10", "25.0330", "121.5654") +
                            logAt("2024-07-11", "27.7172", "85.3240") +
                            logAt("2024-07-12", "52.5200", "13.4050");
    const Checked one = checkedRun(log, "auto", 1);
    for (const char* time :
         {"<time>2024-07-10T02:00:00Z</time>", "<time>2024-07-11T04:15:00Z</time>",
          "<time>2024-07-12T08:00:00Z</time>", "<time>2024-07-12T08:01:00Z</time>"}) {
        EXPECT_NE(one.gpx.find(time), std::string::npos) << time << "\n" << one.gpx;
    }
    EXPECT_NE(one.report.find(",Asia/Taipei（UTC+08:00）\r\n"), std::string::npos) << one.report;
    EXPECT_NE(one.report.find(",Asia/Kathmandu（UTC+05:45）\r\n"), std::string::npos);
    EXPECT_NE(one.report.find(",Europe/Berlin（UTC+02:00）\r\n"), std::string::npos);
    EXPECT_EQ(one.warning, "");
    const Checked four = checkedRun(log, "auto", 4);
    EXPECT_EQ(four.gpx, one.gpx);
    EXPECT_EQ(four.report, one.report);
}

TEST(AutoZone, MeasuresAPauseInTheZoneOfTheTrackGoingOn) {
    // Across the border from Berlin (+02:00) to Lisbon (+01:00) in 50 minutes on the clocks:
    // 10:00 in Berlin, then 09:50 in Lisbon. The Lisbon row is read in Berlin's zone, 10
    // minutes before the last, which is no pause of an hour: it stays in the Berlin track.
    const std::string log =
        "2024-07-10 10:00:00,13.4050,,52.5200,,12.0,35.0\n"
        "2024-07-10 09:50:00,-9.1393,,38.7223,,12.0,35.0\n";
    const Checked checked = checkedRun(log, "auto", 1);
    EXPECT_NE(checked.gpx.find("<time>2024-07-10T07:50:00Z</time>"), std::string::npos)
        << checked.gpx;
    EXPECT_EQ(checked.report.find("ZUVLOG_2024071002"), std::string::npos) << checked.report;
}

TEST(ZoneCheck, SaysSoOnceForTheFirstTrackThatDiffers) {
    // A drive from Taipei to Kathmandu read in +08:00: the second track is the one that is off.
    const std::string log = logAt("2024-07-10", "25.0330", "121.5654") +
                            logAt("2024-07-11", "27.7172", "85.3240") +
                            logAt("2024-07-12", "52.5200", "13.4050");
    const Checked checked = checkedRun(log, "+08:00", 1);
    EXPECT_EQ(checked.warning,
              "軌跡位於 Asia/Kathmandu（當時 UTC+05:45），與所選時區 +08:00 不同，時間可能差 2 "
              "小時 15 分");
    std::size_t told = 0;
    for (std::size_t at = 0; (at = checked.report.find("時區提醒", at)) != std::string::npos;
         ++at) {
        ++told;
    }
    EXPECT_EQ(told, 1u) << checked.report;
}

TEST(ZoneCheck, TellsNothingOfARunWithoutPoints) {
    EXPECT_EQ(checkedRun("no log at all\n", "+08:00", 1).warning, "");
    EXPECT_EQ(zoneMismatchText(TripFigures(), "+08:00"), "");
}

TEST(ZoneCheck, DifferenceTextsInHoursAndMinutes) {
    using namespace std::chrono;
    EXPECT_EQ(offsetDifferenceText(hours(6)), "6 小時");
    EXPECT_EQ(offsetDifferenceText(-hours(12)), "12 小時");
    EXPECT_EQ(offsetDifferenceText(hours(2) + minutes(15)), "2 小時 15 分");
    EXPECT_EQ(offsetDifferenceText(-minutes(30)), "30 分");
}

}  // namespace
}  // namespace qxgpx::testing
