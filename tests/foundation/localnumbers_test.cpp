/*
 * Checks the number scanner and the decimal separator setting it depends on. ScanLocalizedDouble
 * reads the longest number at the start of a text and ignores what follows. The default separator
 * is checked in the test process itself, while changed settings run in child processes, so the
 * period that the other tests expect stays in force.
 */
#include "foundation/localnumbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/CString.h"
#include "tests/foundation/decimalseparator_helpers.h"

TEST(ScanLocalizedDouble, ReadsTheLeadingNumberWithAPeriod)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        double value;
    } cases[] = {
        {u"12.5", true, 12.5},
        {u"  12.5abc", true, 12.5},
        {u"\t-3", true, -3},
        {u"+4.5", true, 4.5},
        {u".5", true, 0.5},
        {u"5.", true, 5},
        {u"1e3", true, 1000},
        {u"2.5E-2x", true, 0.025},
        {u"1e", true, 1},
        {u"1e+", true, 1},
        {u"1,5", true, 1},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"-", false, 0},
        {u".", false, 0},
        {u"- 5", false, 0},
        {u"1e400", true, 1.7976931348623157e308},
        {u"1e-400", true, 0},
        {u"007", true, 7},
    };
    for (const Case& c : cases)
    {
        // Failure must store 0 as well as return false, and a start value of 99 makes a missing
        // write visible.
        double value = 99;
        EXPECT_EQ(ScanLocalizedDouble(c.text, &value), c.ok) << CString(c.text).ToUTF8();
        EXPECT_DOUBLE_EQ(value, c.value) << CString(c.text).ToUTF8();
    }
    double value = 99;
    EXPECT_FALSE(ScanLocalizedDouble(nullptr, &value));
    EXPECT_EQ(value, 0.0);
}

TEST(GetDecimalSeparator, PeriodWhenNotSet)
{
    EXPECT_EQ(GetDecimalSeparator(), u'.');
    EXPECT_EQ(GetDecimalSeparatorString(), NSString(u"."));
}

TEST(GetDecimalSeparator, FirstCharacterOfTheSetting)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunWithDecimalSeparator(",x",
                                        []
                                        {
                                            std::string failures;
                                            // The separator is the first character of the setting,
                                            // while the string form returns the setting whole.
                                            if (GetDecimalSeparator() != u',')
                                                failures += "separator is not ','\n";
                                            if (GetDecimalSeparatorString() != NSString(u",x"))
                                                failures += "separator text is not ',x'\n";
                                            double value = 0;
                                            if (!ScanLocalizedDouble(u" 1,5cm", &value) || value != 1.5)
                                                failures += "1,5 is not 1.5\n";
                                            // The period is now ordinary text, so scanning stops
                                            // after the 1.
                                            if (!ScanLocalizedDouble(u"1.5", &value) || value != 1.0)
                                                failures += "1.5 is not 1\n";
                                            return failures;
                                        }),
                testing::ExitedWithCode(0), "");
    // An empty setting has no first character, so the period is used instead.
    EXPECT_EXIT(
        RunWithDecimalSeparator(
            "",
            [] { return std::string(GetDecimalSeparator() == u'.' ? "" : "empty setting is not '.'\n"); }),
        testing::ExitedWithCode(0), "");
}
