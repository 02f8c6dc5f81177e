#include "core/terms/run_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace qxgpx {
namespace {

using std::chrono::seconds;

SettingTexts defaultTexts() { return {true, "80", "2", "60", "+08:00"}; }

struct ReadCase {
    const char* name;
    SettingTexts texts;
    // Either the failure as the user reads it, or the settings read.
    std::optional<std::string> failure;
    RunSettings read{};
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

SettingTexts with(void (*change)(SettingTexts&)) {
    SettingTexts texts = defaultTexts();
    change(texts);
    return texts;
}

class ReadRunSettings : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRunSettings, GivesTypedValuesOrNamesWhatCannotStartARun) {
    const ReadCase& c = GetParam();
    const auto read = readRunSettings(c.texts);
    if (c.failure) {
        const auto* failure = std::get_if<RunFailure>(&read);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failureText(*failure), *c.failure);
    } else {
        const auto* settings = std::get_if<RunSettings>(&read);
        ASSERT_NE(settings, nullptr) << failureText(std::get<RunFailure>(read));
        EXPECT_EQ(settings->filterEnabled, c.read.filterEnabled);
        EXPECT_EQ(settings->maxSpeed, c.read.maxSpeed);
        EXPECT_EQ(settings->minSpeed, c.read.minSpeed);
        EXPECT_EQ(settings->stepMinutes, c.read.stepMinutes);
        EXPECT_EQ(settings->zone, c.read.zone);
        EXPECT_EQ(settings->namedZone, c.read.namedZone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadRunSettings,
    ::testing::Values(
        ReadCase{"Defaults", defaultTexts(), std::nullopt, {true, 80.0f, 2.0f, 60, seconds(28800)}},
        ReadCase{"UnreadableMinimum", with([](SettingTexts& t) { t.minSpeed = "abc"; }),
                 "最低速度「abc」不是數字"},
        ReadCase{"EmptyMaximum", with([](SettingTexts& t) { t.maxSpeed = ""; }),
                 "最高速度「」不是數字"},
        ReadCase{"MinimumNamedBeforeMaximumAndZone", with([](SettingTexts& t) {
                     t.minSpeed = "x";
                     t.maxSpeed = "y";
                     t.zone = "+8";
                 }),
                 "最低速度「x」不是數字"},
        ReadCase{"FilterOffLeavesSpeedsUnread",
                 with([](SettingTexts& t) {
                     t.filterEnabled = false;
                     t.minSpeed = "abc";
                     t.maxSpeed = "八十";
                 }),
                 std::nullopt,
                 {false, std::nullopt, std::nullopt, 60, seconds(28800)}},
        ReadCase{"FilterOffStillNeedsAZone", with([](SettingTexts& t) {
                     t.filterEnabled = false;
                     t.minSpeed = "abc";
                     t.zone = "+8";
                 }),
                 "時區「+8」無法辨識"},
        ReadCase{"BlanksAroundNumbers",
                 with([](SettingTexts& t) {
                     t.minSpeed = " 1.5 ";
                     t.maxSpeed = "\t120";
                     t.stepMinutes = "  7";
                 }),
                 std::nullopt,
                 {true, 120.0f, 1.5f, 7, seconds(28800)}},
        ReadCase{"StepRoundsHalfToEvenAndZoneBehind",
                 with([](SettingTexts& t) {
                     t.stepMinutes = "2.5";
                     t.zone = "-03:30";
                 }),
                 std::nullopt,
                 {true, 80.0f, 2.0f, 2, seconds(-12600)}},
        ReadCase{"StepOfNoPositiveNumberIsOneMinute",
                 with([](SettingTexts& t) { t.stepMinutes = "-5"; }),
                 std::nullopt,
                 {true, 80.0f, 2.0f, 1, seconds(28800)}},
        ReadCase{"StepLeadingNumberRoundsUp",
                 with([](SettingTexts& t) { t.stepMinutes = "3.5abc"; }),
                 std::nullopt,
                 {true, 80.0f, 2.0f, 4, seconds(28800)}},
        ReadCase{"ZoneByName",
                 with([](SettingTexts& t) { t.zone = "Europe/Berlin"; }),
                 std::nullopt,
                 {true, 80.0f, 2.0f, 60, seconds(0), TimeZone::find("Europe/Berlin")}},
        ReadCase{"ZoneOfUtcByName",
                 with([](SettingTexts& t) { t.zone = "UTC"; }),
                 std::nullopt,
                 {true, 80.0f, 2.0f, 60, seconds(0), TimeZone::find("UTC")}},
        ReadCase{"ZoneOfNoName", with([](SettingTexts& t) { t.zone = "Mars/Olympus_Mons"; }),
                 "時區「Mars/Olympus_Mons」無法辨識"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RereadSetting, TakesTheChangedTextAndKeepsTheLastValueOfOneThatCannotBeRead) {
    RunSettings settings = std::get<RunSettings>(readRunSettings(defaultTexts()));
    SettingTexts texts = defaultTexts();
    texts.maxSpeed = "50";
    texts.zone = "+00:00";
    rereadSetting(settings, texts, SettingField::MaxSpeed);
    EXPECT_EQ(settings.maxSpeed, 50.0f);
    EXPECT_EQ(settings.zone, seconds(28800)) << "only the field named is read";

    texts.maxSpeed = "5x";
    texts.minSpeed = "";
    texts.zone = "bad";
    texts.stepMinutes = "0";
    texts.filterEnabled = false;
    for (const SettingField field :
         {SettingField::MaxSpeed, SettingField::MinSpeed, SettingField::Zone,
          SettingField::StepMinutes, SettingField::Filter}) {
        rereadSetting(settings, texts, field);
    }
    EXPECT_EQ(settings.maxSpeed, 50.0f);
    EXPECT_EQ(settings.minSpeed, 2.0f);
    EXPECT_EQ(settings.zone, seconds(28800));
    EXPECT_EQ(settings.stepMinutes, 1);
    EXPECT_FALSE(settings.filterEnabled);
}

TEST(RereadSetting, ChangedTextsAloneAreReadAndToldOf) {
    const SettingTexts before = defaultTexts();
    RunSettings settings = std::get<RunSettings>(readRunSettings(before));
    settings.minSpeed = 7.0f;  // a value no text gives, to show which fields are read again
    EXPECT_FALSE(rereadChangedSettings(settings, before, before));
    EXPECT_EQ(settings.minSpeed, 7.0f);

    SettingTexts now = before;
    now.zone = "+13:30";
    now.maxSpeed = "fast";
    EXPECT_TRUE(rereadChangedSettings(settings, before, now));
    EXPECT_EQ(settings.zone, seconds(48600));
    EXPECT_EQ(settings.maxSpeed, 80.0f);
    EXPECT_EQ(settings.minSpeed, 7.0f);
}

TEST(RereadSetting, OfTheZoneTurnsBetweenALabelAndAName) {
    RunSettings settings = std::get<RunSettings>(readRunSettings(defaultTexts()));
    SettingTexts texts = defaultTexts();
    texts.zone = "America/New_York";
    rereadSetting(settings, texts, SettingField::Zone);
    EXPECT_EQ(settings.namedZone, TimeZone::find("America/New_York"));
    ASSERT_NE(settings.namedZone, nullptr);
    texts.zone = "Nowhere/Land";
    rereadSetting(settings, texts, SettingField::Zone);
    EXPECT_EQ(settings.namedZone, TimeZone::find("America/New_York")) << "kept";
    texts.zone = "-03:30";
    rereadSetting(settings, texts, SettingField::Zone);
    EXPECT_EQ(settings.namedZone, nullptr);
    EXPECT_EQ(settings.zone, seconds(-12600));
}

TEST(ZoneOffered, IsALabelAnOffsetSomeZoneUsesOrAName) {
    for (const char* offered :
         {"+08:00", "-12:30", "+13:30", "+05:45", "+08:45", "+12:45", "+13:45", "+14:00", "-12:00",
          "-09:30", "UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Asia/Calcutta"}) {
        EXPECT_TRUE(zoneOffered(offered)) << offered;
    }
    for (const char* refused : {"+08:15", "+14:30", "-13:00", "+23:00", "+8:00", "08:00", "utc",
                                "Europe/Atlantis", "", "Asia/"}) {
        EXPECT_FALSE(zoneOffered(refused)) << refused;
    }
}

TEST(StepTextKept, WhenItBeginsWithANumberAboveZero) {
    for (const char* kept : {"12abc", "0.5", "  7", "90"}) EXPECT_TRUE(stepTextKept(kept)) << kept;
    for (const char* replaced : {"", "0", "-5", "-0.1", "abc", "   "}) {
        EXPECT_FALSE(stepTextKept(replaced)) << replaced;
    }
}

}  // namespace
}  // namespace qxgpx
