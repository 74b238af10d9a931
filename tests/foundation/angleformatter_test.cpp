/*
 * Checks how degrees become text with a fixed number of decimals, with a leading tilde when
 * rounding changed the value, and how such text is read back. Parse gives degrees, while
 * ParseSlope and ParseRatio give radians. The last test repeats the main paths with a comma as
 * decimal separator, in a child process so that the setting cannot reach other tests.
 */
#include "foundation/angleformatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "tests/foundation/decimalseparator_helpers.h"

namespace
{

std::string Text(const CString& s)
{
    return s.ToUTF8();
}

} // namespace

TEST(CAngleFormatter, FormatTable)
{
    // Halves round away from zero, so 2.5 gives 3 and -45.5 gives -46. At one decimal -0.04 keeps
    // its minus, while -0.4 without decimals becomes a plain 0.
    struct Case
    {
        double value;
        int precision;
        // The tilde has a small tolerance: at three decimals an excess of 0.00000005 goes
        // unmarked, but 0.0000002 is marked.
        const char* text;
    } cases[] = {
        {12.34, 1, "~ 12.3"},     {45, 1, "45.0"},           {45, 0, "45"},          {45.4, 0, "~ 45"},
        {-45.5, 0, "~ -46"},      {-12.25, 1, "~ -12.3"},    {90, 2, "90.00"},       {-0.04, 1, "~ -0.0"},
        {0.04, 1, "~ 0.0"},       {-0.4, 0, "~ 0"},          {0.5, 0, "~ 1"},        {2.5, 0, "~ 3"},
        {1.00000005, 3, "1.000"}, {1.0000002, 3, "~ 1.000"}, {359.99, 1, "~ 360.0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Text(CAngleFormatter(c.precision).Format(c.value)), c.text)
            << c.value << " at " << c.precision;
    }
    EXPECT_EQ(Text(CAngleFormatter(1).FormatRadians(std::numbers::pi / 2)), "90.0");
    EXPECT_EQ(Text(CAngleFormatter(2).FormatDegrees(30)), "30.00");
    EXPECT_EQ(Text(FormatNumber(CAngleFormatter(4), 1.5)), "1.5000");
}

// Large values at high precision go beyond 32-bit integers; the text must still be the value.
TEST(CAngleFormatter, LargeValuesDoNotOverflow)
{
    EXPECT_EQ(Text(CAngleFormatter(0).Format(3e9)), "3000000000");
    EXPECT_EQ(Text(CAngleFormatter(0).Format(-4999999999.75)), "~ -5000000000");
    EXPECT_EQ(Text(CAngleFormatter(3).Format(123456789.123)), "123456789.123");
    // The value is small, but scaled by six decimals it is 4000500000, beyond 32 bits; 1e20 below
    // exceeds 64 bits even unscaled.
    EXPECT_EQ(Text(CAngleFormatter(6).Format(-4000.5)), "-4000.500000");
    EXPECT_EQ(Text(CAngleFormatter(2).Format(1e20)), "100000000000000000000.00");
    EXPECT_EQ(Text(CAngleFormatter(9).Format(2.5)), "2.500000000");
    EXPECT_EQ(Text(CAngleFormatter(400).Format(1.0)).substr(0, 6), "1.0000");
}

TEST(CAngleFormatter, ActivePrecision)
{
    CNotificationSuspender quiet;
    CUnitsOptions options;
    options.MakeCurrent();
    CAngleFormatter::SetDefaultPrecision(3);
    EXPECT_EQ(CAngleFormatter::GetDefaultPrecision(), 3);
    EXPECT_EQ(CAngleFormatter().m_nPrecision, 3);
    EXPECT_EQ(Text(CAngleFormatter().Format(10)), "10.000");
    // An explicit 0 is a precision of its own and does not fall back to the default of 3.
    EXPECT_EQ(CAngleFormatter(0).m_nPrecision, 0);
}

TEST(CAngleFormatter, ParseAndSlopes)
{
    CAngleFormatter formatter(1);
    double value = 99;
    EXPECT_TRUE(formatter.Parse(u"~ 30", &value));
    EXPECT_EQ(value, 30);
    EXPECT_TRUE(formatter.Parse(u"-12.5deg", &value));
    EXPECT_EQ(value, -12.5);
    EXPECT_FALSE(formatter.Parse(u"abc", &value));
    // A failed parse still writes its result: the -12.5 from before is replaced by 0.
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(ParseNumber(formatter, u"~45", &value));
    EXPECT_EQ(value, 45);

    // Without a colon the text is read as degrees, and 30 degrees are pi / 6.
    EXPECT_TRUE(formatter.ParseSlope(u"30", &value));
    EXPECT_DOUBLE_EQ(value, 0.5235987755982989);
    // With a colon the result is the angle of rise over run, here atan(1 / 12); a run of 0, as in
    // the next case, gives a right angle.
    EXPECT_TRUE(formatter.ParseSlope(u"~ 1:12", &value));
    EXPECT_DOUBLE_EQ(value, 0.08314123188844123);
    EXPECT_TRUE(formatter.ParseSlope(u"1:0", &value));
    EXPECT_DOUBLE_EQ(value, std::numbers::pi / 2);
    EXPECT_TRUE(formatter.ParseSlope(u"0:0", &value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(formatter.ParseSlope(u"x:", &value)); // missing numbers count as 0
    EXPECT_EQ(value, 0);
    // Nothing before the colon is refused, whereas the x above is accepted and counts as 0.
    EXPECT_FALSE(formatter.ParseSlope(u":5", &value));
    EXPECT_FALSE(formatter.ParseSlope(u"", &value));
    EXPECT_TRUE(formatter.ParseRatio(CString("-1:1"), &value));
    EXPECT_DOUBLE_EQ(value, -std::numbers::pi / 4);
    // ParseRatio insists on a colon and does not take a lone number as degrees, as ParseSlope
    // does.
    EXPECT_FALSE(formatter.ParseRatio(CString("12"), &value));

    // What is written reads back to the shown value.
    for (double degrees : {0.0, 12.34, -45.55, 359.99, 1e7 + 0.25})
    {
        const CString text = formatter.Format(degrees);
        ASSERT_TRUE(formatter.Parse(text, &value)) << Text(text);
        // One decimal moves a value by at most 0.05: 12.34 returns as 12.3. The extra 1e-9 absorbs
        // binary error in cases such as -45.55, which lies on a half.
        EXPECT_NEAR(value, degrees, 0.05 + 1e-9) << Text(text);
    }
}

TEST(CAngleFormatter, CommaSeparator)
{
    // In this style the child runs the test program afresh instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithDecimalSeparator(",",
                                        []
                                        {
                                            // Mismatches are collected as text and returned,
                                            // because a failed EXPECT inside the child would not
                                            // reach the parent's results.
                                            std::string failures;
                                            CAngleFormatter formatter(1);
                                            CheckText(failures, "12.5", Text(formatter.Format(12.5)), "12,5");
                                            double radians = 0;
                                            if (!formatter.ParseRatio(CString("1,5:12"), &radians) ||
                                                radians != std::atan2(1.5, 12))
                                                failures += "1,5:12\n";
                                            // The comma has to work on both sides of the colon, so
                                            // the run is tried after the rise.
                                            if (!formatter.ParseRatio(CString("1:12,5"), &radians) ||
                                                radians != std::atan2(1, 12))
                                                failures += "1:12,5\n";
                                            double degrees = 0;
                                            if (!formatter.Parse(u"~ 22,5", &degrees) || degrees != 22.5)
                                                failures += "22,5\n";
                                            return failures;
                                        }),
                testing::ExitedWithCode(0), "");
}
