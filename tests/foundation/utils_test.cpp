#include "foundation/utils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/application/sound.h"
#include "platform/views/screen.h"

namespace
{

TEST(UtilsTest, ParsesLeadingNumbers)
{
    EXPECT_DOUBLE_EQ(_ttof(u" 2.5e1mm"), 25.0);
    EXPECT_DOUBLE_EQ(_ttof(u"abc"), 0.0);
}

TEST(UtilsTest, CodedNumbersRoundTrip)
{
    for (int digits = 1; digits <= 5; ++digits)
    {
        for (int number : {0, 7, 42, 999, 12345, 99999})
        {
            if (number >= int(std::pow(10, digits)))
                continue;
            CString coded = FormatZeroPadded(number, digits);
            ASSERT_EQ(coded.GetLength(), digits);
            CString upper(coded);
            upper.MakeUpper();
            EXPECT_EQ(ParseDecimal(upper), number) << number << " in " << digits;
        }
    }
    CString seven = FormatZeroPadded(7, 3);
    EXPECT_NE(seven, CString(u"007"));
    CString notCoded(u"???");
    EXPECT_EQ(ParseDecimal(notCoded), 0);
    CString tooLong(u"kkkkkk");
    EXPECT_EQ(ParseDecimal(tooLong), 0);
    // A number past the digits is refused with the check that says so.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(FormatZeroPadded(100000, 5).IsEmpty());
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("failed assertion `number >= 0 && number < 100000'"),
        std::string::npos);
}

// The first DebugLog of a run empties the file: the check runs in a fresh process of its own.
void DebugLogRun()
{
    {
        std::ofstream stale("debug.log");
        stale << "stale";
    }
    DebugLog(u"one %d|", 1);
    DebugLog("two %s", u"2");
    DebugTrace("three");
    std::ifstream in("debug.log");
    std::stringstream text;
    text << in.rdbuf();
    std::fprintf(stderr, "[%s]", text.str().c_str());
    std::exit(text.str() == "one 1|two 2" ? 0 : 1);
}

TEST(UtilsTest, DebugLogEmptiesTheFileFirstThenAppends)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_utils_debuglog_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DebugLogRun(), testing::ExitedWithCode(0), "one 1\\|\ntwo 2\nthree\n\\[one 1\\|two 2\\]");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST(UtilsTest, TimesAndColours)
{
    double date = 0;
    time_t back = 0;
    EXPECT_TRUE(TimeToVariantDate(1178020800, &date));
    EXPECT_TRUE(VariantDateToTime(date, &back));
    EXPECT_EQ(back, 1178020800);
    EXPECT_EQ(GetWhiteColor().GetRGBA(), 0xFFFFFFFFu);
    EXPECT_EQ(GetBlackColor().GetRGBA(), 0xFF000000u);
}

TEST(UtilsTest, OpenTextSkipsAUtf16ByteOrderMark)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv_utils_bom_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path withBom = dir / "bom.txt", plain = dir / "plain.txt";
    std::ofstream(withBom, std::ios::binary)
        .write("\xFF\xFE"
               "A\0",
               4);
    std::ofstream(plain, std::ios::binary) << "xy";
    FILE* f = OpenTextSkippingBOM(withBom.u16string().c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'A');
    std::fclose(f);
    f = OpenTextSkippingBOM(plain.u16string().c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    EXPECT_EQ(OpenTextSkippingBOM((dir / "none").u16string().c_str()), nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace

TEST(PlatformUtilities, PrintsAndSystemAnswers)
{
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    LogPrintf("%s=%d\n", "depth", 25);
    DebugPrintf("%.2f|", 0.5);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0.50|");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "depth=25\n");
    EXPECT_EQ(GetSystemVersion(), 0);
    EXPECT_FALSE(GetFullUserName().empty());
}

TEST(PlatformUtilities, ScreenResolutionFollowsTheMainScreensPixelsPerPoint)
{
    struct Case
    {
        double scale;
        int dpi;
    };
    // 72 points to the inch; a fractional resolution is truncated.
    const Case cases[] = {{1.0, 72}, {2.0, 144}, {1.5, 108}, {1.25, 90}, {1.3, 93}};
    for (const Case& c : cases)
    {
        platform::Screen::setScreens({platform::Screen({0, 0, 800, 600}, {0, 0, 800, 570}, c.scale)});
        EXPECT_EQ(GetScreenDPI(), c.dpi) << c.scale;
    }
    platform::Screen::setScreens({});
    EXPECT_EQ(GetScreenDPI(), 72);
}

TEST(PlatformUtilities, SoundFilesGoToTheSoundHook)
{
    std::vector<std::filesystem::path> played;
    auto previous =
        platform::setSoundFileHook([&](const std::filesystem::path& file) { played.push_back(file); });
    PlaySoundFile(u"/sounds/caf\u00e9 done.aiff");
    PlaySoundFile(u"");
    PlaySoundFile(nullptr);
    platform::setSoundFileHook(previous);
    EXPECT_EQ(played, std::vector<std::filesystem::path>{"/sounds/caf\xc3\xa9 done.aiff"});
}
