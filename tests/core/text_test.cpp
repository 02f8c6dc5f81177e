#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/base/coordinates.h"
#include "core/base/int2str.h"
#include "core/base/number_reading.h"
#include "core/base/zone_label.h"
#include "core/terms/run_failure.h"

namespace qxgpx {
namespace {

TEST(Int2Str, PadsBelowTenAndKeepsTheSign) {
    EXPECT_EQ(Int2Str(8), "08");
    EXPECT_EQ(Int2Str(12), "12");
    EXPECT_EQ(Int2Str(0), "00");
    EXPECT_EQ(Int2Str(-3), "-03");
    EXPECT_EQ(Int2Str(-12), "-12");
    EXPECT_EQ(Int2Str(123), "123");
    EXPECT_EQ(Int2Str(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(ZoneLabels, RunFromMinusTwelveToPlusThirteenThirtyWithoutMinusZeroThirty) {
    const auto& labels = zoneLabels();
    ASSERT_EQ(labels.size(), 52u);
    EXPECT_EQ(labels.front(), "-12:00");
    EXPECT_EQ(labels[1], "-12:30");
    EXPECT_EQ(labels[22], "-01:00");
    EXPECT_EQ(labels[23], "-01:30");
    EXPECT_EQ(labels[24], "+00:00");
    EXPECT_EQ(labels[40], "+08:00");
    EXPECT_EQ(labels.back(), "+13:30");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "-00:30"), 0);
}

TEST(ZoneOffset, IsSubtractedAheadOfUtcAndAddedBehind) {
    using std::chrono::seconds;
    EXPECT_EQ(zoneOffset("+08:00"), seconds(8 * 3600));
    EXPECT_EQ(zoneOffset("-03:30"), seconds(-(3 * 3600 + 1800)));
    EXPECT_EQ(zoneOffset("-12:30"), seconds(-(12 * 3600 + 1800)));
    EXPECT_EQ(zoneOffset("+00:00"), seconds(0));
    for (const char* bad :
         {"", "08:00", "+8:00", "+08:0", "+24:00", "+08:60", "*08:00", "+08:00 "}) {
        EXPECT_FALSE(zoneOffset(bad)) << bad;
    }
}

struct FloatCase {
    const char* text;
    std::optional<float> expected;
};

void PrintTo(const FloatCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ParseDecimalFloat : public ::testing::TestWithParam<FloatCase> {};

TEST_P(ParseDecimalFloat, ReadsDecimalsOnly) {
    const auto& [text, expected] = GetParam();
    const auto value = parseDecimalFloat(text);
    ASSERT_EQ(value.has_value(), expected.has_value()) << text;
    if (expected) {
        EXPECT_EQ(*value, *expected) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDecimalFloat,
    ::testing::Values(FloatCase{"80", 80.0f}, FloatCase{" 2 ", 2.0f}, FloatCase{"\t1.5", 1.5f},
                      FloatCase{"+3", 3.0f}, FloatCase{"-0.5", -0.5f}, FloatCase{".5", 0.5f},
                      FloatCase{"5.", 5.0f}, FloatCase{"2e1", 20.0f}, FloatCase{"2.5E-1", 0.25f},
                      // Rounded once, straight to single precision.
                      FloatCase{"0.1", 0.1f}, FloatCase{"16777217", 16777216.0f},
                      FloatCase{"1e-60", 0.0f}, FloatCase{"", std::nullopt},
                      FloatCase{" ", std::nullopt}, FloatCase{"nan", std::nullopt},
                      FloatCase{"inf", std::nullopt}, FloatCase{"-infinity", std::nullopt},
                      FloatCase{"0x10", std::nullopt}, FloatCase{"1,5", std::nullopt},
                      FloatCase{"12abc", std::nullopt}, FloatCase{"1e", std::nullopt},
                      FloatCase{"--1", std::nullopt}, FloatCase{".", std::nullopt},
                      FloatCase{"1e39", std::nullopt}, FloatCase{"0.5e39", std::nullopt},
                      FloatCase{"0.0001e-42", 0.0f}, FloatCase{"100000e-52", 0.0f},
                      FloatCase{"1 2", std::nullopt}));

struct StepCase {
    const char* text;
    int minutes;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class StepMinutes : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepMinutes, RoundsTheLeadingNumberHalfToEvenWithinOneAndInt32) {
    EXPECT_EQ(stepMinutesFrom(GetParam().text), GetParam().minutes) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepMinutes,
    ::testing::Values(StepCase{"60", 60}, StepCase{"  15", 15}, StepCase{"12abc", 12},
                      StepCase{"2.5", 2}, StepCase{"3.5", 4}, StepCase{"2.51", 3},
                      StepCase{"1.5", 2}, StepCase{"0.5", 1}, StepCase{"0.4", 1}, StepCase{"0", 1},
                      StepCase{"-5", 1}, StepCase{"abc", 1}, StepCase{"", 1}, StepCase{"1e2", 100},
                      StepCase{"3000000000", 2147483647}, StepCase{"1e400", 2147483647},
                      StepCase{"-1e400", 1}, StepCase{"inf", 1}, StepCase{"0x20", 1}));

TEST(LeadingNumber, TakesTheNumberTheTextBeginsWith) {
    EXPECT_EQ(leadingNumber("12abc"), 12);
    EXPECT_EQ(leadingNumber(" -5"), -5);
    EXPECT_EQ(leadingNumber("0.5"), 0.5);
    EXPECT_EQ(leadingNumber("abc"), 0);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("1e"), 1);
}

struct CoordinateCase {
    const char* text;
    bool decimal;
    bool latitude;
    bool longitude;
};

void PrintTo(const CoordinateCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class Coordinates : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(Coordinates, AreDecimalsInRangeComparedOnTheText) {
    const auto& c = GetParam();
    EXPECT_EQ(isXsdDecimal(c.text), c.decimal) << c.text;
    EXPECT_EQ(isLatitude(c.text), c.latitude) << c.text;
    EXPECT_EQ(isLongitude(c.text), c.longitude) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Coordinates,
    ::testing::Values(
        CoordinateCase{"25.0123", true, true, true}, CoordinateCase{"121.5432", true, false, true},
        CoordinateCase{" -33.9 ", true, true, true}, CoordinateCase{"+5", true, true, true},
        CoordinateCase{".5", true, true, true}, CoordinateCase{"5.", true, true, true},
        CoordinateCase{"90", true, true, true}, CoordinateCase{"-90.000", true, true, true},
        CoordinateCase{"90.000000000000001", true, false, true},
        CoordinateCase{"0090", true, true, true}, CoordinateCase{"179.9999999", true, false, true},
        CoordinateCase{"180", true, false, false}, CoordinateCase{"-180.0", true, false, true},
        CoordinateCase{"-180.00001", true, false, false}, CoordinateCase{"", false, false, false},
        CoordinateCase{"1e2", false, false, false}, CoordinateCase{"abc", false, false, false},
        CoordinateCase{"1,5", false, false, false}, CoordinateCase{".", false, false, false},
        CoordinateCase{"-", false, false, false}, CoordinateCase{"1.2.3", false, false, false},
        CoordinateCase{"nan", false, false, false},
        // Eighteen digits are read by every schema processor, leading zeros aside.
        CoordinateCase{"25.1234567890123456", true, true, true},
        CoordinateCase{"25.12345678901234567", false, false, false},
        CoordinateCase{"00025.1234567890123456", true, true, true},
        CoordinateCase{"25.10000000000000000", false, false, false}));

struct ReasonCase {
    std::error_code error;
    std::string text;
};

void PrintTo(const ReasonCase& c, std::ostream* out) {
    *out << c.error.category().name() << " " << c.error.value();
}

class SystemReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SystemReason, IsTheSystemsOwnInChineseOrItsNumber) {
    EXPECT_EQ(systemReasonText(GetParam().error), GetParam().text);
}

std::error_code posix(int code) { return {code, std::generic_category()}; }

INSTANTIATE_TEST_SUITE_P(
    Errno, SystemReason,
    ::testing::Values(
        ReasonCase{posix(EACCES), "沒有權限"}, ReasonCase{posix(EPERM), "沒有權限"},
        ReasonCase{posix(ENOENT), "找不到資料夾"},
        ReasonCase{posix(ENOTDIR), "路徑中有一段不是資料夾"},
        ReasonCase{posix(EROFS), "唯讀的檔案系統"}, ReasonCase{posix(ENOSPC), "磁碟已滿"},
        // A file-size limit or a failing device is no full disk.
        ReasonCase{posix(EFBIG), "超過檔案大小的上限"},
        ReasonCase{posix(EIO), "裝置讀寫錯誤（磁碟、隨身碟或網路磁碟可能有問題）"},
        ReasonCase{posix(EMFILE), "同時開啟的檔案太多"},
        ReasonCase{posix(ENFILE), "系統同時開啟的檔案太多"},
        ReasonCase{posix(EBADF), "檔案未開啟或已關閉"},
        ReasonCase{posix(EAGAIN), "檔案是非阻塞模式，暫時無法讀寫"},
        ReasonCase{posix(EWOULDBLOCK), "檔案是非阻塞模式，暫時無法讀寫"},
        ReasonCase{posix(EINTR), "等候時被訊號中斷"}, ReasonCase{posix(EISDIR), "是資料夾"},
        ReasonCase{posix(EEXIST), "檔案已存在"}, ReasonCase{posix(EXDEV), "不在同一個磁碟區"},
        ReasonCase{posix(ENAMETOOLONG), "檔名太長"}, ReasonCase{posix(ELOOP), "連結循環"},
        ReasonCase{posix(EPIPE), "讀取端已關閉"}, ReasonCase{posix(ENXIO), "沒有讀取端"},
        ReasonCase{posix(ETXTBSY), "檔案正被其他程式使用"},
        ReasonCase{posix(EBUSY), "檔案正被其他程式使用"}, ReasonCase{posix(ENOMEM), "記憶體不足"},
        ReasonCase{posix(ENOTSUP), "檔案系統不支援這項操作"},
        ReasonCase{posix(EINVAL), "檔案或裝置不接受這項操作"},
        ReasonCase{posix(ESPIPE), "不能定位讀寫位置（管線或終端機）"},
        ReasonCase{posix(ETIMEDOUT), "連線逾時"}, ReasonCase{posix(ENOTCONN), "網路連線中斷"},
        // One a run never meets: its number, and what the system says of it.
        ReasonCase{posix(EDOM), "系統錯誤 " + std::to_string(EDOM) + "（" +
                                    std::string(std::strerror(EDOM)) + "）"}));

#ifdef EDQUOT
// Nor is a quota.
INSTANTIATE_TEST_SUITE_P(Quota, SystemReason,
                         ::testing::Values(ReasonCase{posix(EDQUOT), "已超過磁碟配額"}));
#endif

#ifdef _WIN32
std::error_code windows(DWORD code) { return {static_cast<int>(code), std::system_category()}; }

// The codes GetLastError gives, which are not errno values: 5 is no EIO, 32 no EPIPE.
INSTANTIATE_TEST_SUITE_P(
    Windows, SystemReason,
    ::testing::Values(
        ReasonCase{windows(ERROR_ACCESS_DENIED), "沒有權限"},
        ReasonCase{windows(ERROR_FILE_NOT_FOUND), "找不到檔案"},
        ReasonCase{windows(ERROR_PATH_NOT_FOUND), "找不到資料夾"},
        ReasonCase{windows(ERROR_INVALID_DRIVE), "找不到磁碟機"},
        ReasonCase{windows(ERROR_DIRECTORY), "路徑中有一段不是資料夾"},
        ReasonCase{windows(ERROR_WRITE_PROTECT), "唯讀的檔案系統"},
        ReasonCase{windows(ERROR_DISK_FULL), "磁碟已滿"},
        ReasonCase{windows(ERROR_HANDLE_DISK_FULL), "磁碟已滿"},
        ReasonCase{windows(1295), "已超過磁碟配額"},
        ReasonCase{windows(ERROR_FILE_TOO_LARGE), "超過檔案大小的上限"},
        ReasonCase{windows(ERROR_CRC), "裝置讀寫錯誤（磁碟、隨身碟或網路磁碟可能有問題）"},
        ReasonCase{windows(ERROR_IO_DEVICE), "裝置讀寫錯誤（磁碟、隨身碟或網路磁碟可能有問題）"},
        ReasonCase{windows(ERROR_NOT_READY), "裝置未就緒"},
        ReasonCase{windows(ERROR_TOO_MANY_OPEN_FILES), "同時開啟的檔案太多"},
        ReasonCase{windows(ERROR_INVALID_HANDLE), "檔案未開啟或已關閉"},
        ReasonCase{windows(ERROR_OPERATION_ABORTED), "讀寫被取消"},
        ReasonCase{windows(ERROR_ALREADY_EXISTS), "檔案已存在"},
        ReasonCase{windows(ERROR_FILE_EXISTS), "檔案已存在"},
        ReasonCase{windows(ERROR_NOT_SAME_DEVICE), "不在同一個磁碟區"},
        ReasonCase{windows(ERROR_FILENAME_EXCED_RANGE), "檔名太長"},
        ReasonCase{windows(ERROR_INVALID_NAME), "檔名含有不能使用的字元"},
        ReasonCase{windows(ERROR_CANT_RESOLVE_FILENAME), "連結循環"},
        ReasonCase{windows(ERROR_NO_DATA), "讀取端已關閉"},
        ReasonCase{windows(ERROR_BROKEN_PIPE), "讀取端已關閉"},
        ReasonCase{windows(ERROR_SHARING_VIOLATION), "檔案正被其他程式使用"},
        ReasonCase{windows(ERROR_LOCK_VIOLATION), "檔案正被其他程式使用"},
        ReasonCase{windows(ERROR_NOT_ENOUGH_MEMORY), "記憶體不足"},
        ReasonCase{windows(ERROR_NETNAME_DELETED), "網路連線中斷"}));

// One without a reason of its own is told by its number and the system's own text.
TEST(SystemReasonWindows, AnUnknownCodeGivesItsNumberAndTheSystemsText) {
    const std::string text = systemReasonText(windows(ERROR_INVALID_PARAMETER));
    const std::string start = "系統錯誤 87（";
    ASSERT_GT(text.size(), start.size() + std::string("）").size()) << text;
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_EQ(text.substr(text.size() - 3), "）");
    EXPECT_EQ(text.find('\r'), std::string::npos) << "no line end of the system's text";
}

// The runtime's errno after a Windows call keeps the system's code beside it, which tells a
// file in use from a denial where errno says EACCES for both.
TEST(LastLibraryError, TakesTheSystemsCodeBehindTheRuntimesOnce) {
    const std::wstring folder = L"C:\\qxgpx-no-such-folder\\x.gpx";
    EXPECT_EQ(_wfopen(folder.c_str(), L"wb"), nullptr);
    const std::error_code first = lastLibraryError();
    EXPECT_EQ(first, windows(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(systemReasonText(first), "找不到資料夾");
    errno = ENOSPC;
    EXPECT_EQ(lastLibraryError(), posix(ENOSPC)) << "the system's code is not taken twice";
}
#endif

// The reason follows the name: what failed, on which file, why.
TEST(FailureText, PutsTheSystemsReasonAfterTheName) {
    EXPECT_EQ(failureText({FailureKind::TargetWriteError, "a.gpx", posix(ENOSPC)}),
              "寫入目的檔「a.gpx」時發生錯誤：磁碟已滿");
    EXPECT_EQ(failureText({FailureKind::TargetWriteError, "a.gpx"}),
              "寫入目的檔「a.gpx」時發生錯誤")
        << "never blamed on the disk unless the system said so";
    EXPECT_EQ(failureText({FailureKind::SourceNotOpenable, "a.csv", posix(EACCES)}),
              "無法開啟來源檔「a.csv」：沒有權限");
    EXPECT_EQ(failureText({FailureKind::SourceNotALog, "a.png"}),
              "來源檔「a.png」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)");
}

}  // namespace
}  // namespace qxgpx
