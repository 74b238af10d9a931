/*
 * Checks time construction, calendar breakdown, formatting and time spans against the C library's
 * own mktime and against fixed texts. The fixture pins the time zone to UTC, so local and GMT
 * results agree and the expected seconds hold on any machine. Bad input is reported on stderr
 * while the call still returns a value, so many checks capture that stream around a single call
 * and then look at both.
 */
#include "foundation/ctime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Copies exactly GetLength() characters, so the length is compared along with the text.
std::u16string U(const CString& s)
{
    return std::u16string(static_cast<LPCTSTR>(s), size_t(s.GetLength()));
}

class CTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        // The C library keeps its zone settings until told to read TZ again.
        tzset();
    }
};

TEST_F(CTimeTest, CalendarPartsAndDosWords)
{
    CTime t(2007, 3, 15, 12, 0, 0, -1);
    struct tm parts = {};
    // struct tm counts years from 1900 and months from 0, so 107 and 2 stand for March 2007.
    parts.tm_year = 107;
    parts.tm_mon = 2;
    parts.tm_mday = 15;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    EXPECT_EQ(t.GetTime(), std::mktime(&parts));
    // DOS packing: 0x366F holds 27 years after 1980, month 3 and day 15, and 0x6000 holds hour 12
    // in its top five bits.
    CTime dos(WORD(0x366F), WORD(0x6000));
    EXPECT_EQ(dos, t);
    EXPECT_EQ(U(dos.Format(u"%Y-%m-%d %H:%M:%S")), u"2007-03-15 12:00:00");
    EXPECT_EQ(t.GetYear(), 2007);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDayOfWeek(), 5); // a Thursday
}

// The one routine behind every calendar-parts constructor: months count from 1, and the edges of
// the range are taken without an assertion while one step past them prints one.
TEST_F(CTimeTest, LocalTimeFromPartsCountsMonthsFromOne)
{
    struct Case
    {
        int year, month, day;
        const char16_t* text;
        bool asserts;
    };
    const Case cases[] = {
        {2007, 1, 1, u"2007-01-01", false},  {2007, 1, 31, u"2007-01-31", false},
        {2007, 2, 28, u"2007-02-28", false}, {2007, 12, 31, u"2007-12-31", false},
        {2008, 2, 29, u"2008-02-29", false}, {1970, 1, 1, u"1970-01-01", false},
        {2007, 0, 15, u"2006-12-15", true},  {2007, 13, 15, u"2008-01-15", true},
        {2007, 4, 31, u"2007-05-01", false}, // mktime carries a day past the month's end
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        // Month 0 becomes tm_mon -1, which mktime carries back to December 2006; month 13 becomes
        // 12 and carries on to January 2008.
        const time_t t = LocalTimeFromParts(c.year, c.month, c.day, 6, 7, 8, -1);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.find("nMonth >= 1 && nMonth <= 12") != std::string::npos, c.asserts) << c.month;
        struct tm parts = {};
        parts.tm_year = c.year - 1900;
        parts.tm_mon = c.month - 1;
        parts.tm_mday = c.day;
        parts.tm_hour = 6;
        parts.tm_min = 7;
        parts.tm_sec = 8;
        parts.tm_isdst = -1;
        EXPECT_EQ(t, std::mktime(&parts)) << c.month;
        EXPECT_EQ(U(CTime(t).Format(u"%Y-%m-%d %H:%M:%S")), std::u16string(c.text) + u" 06:07:08") << c.month;
        // The capture has ended by here, so a constructor call with a bad month would print its
        // assertion on the real stderr.
        if (!c.asserts)
        {
            EXPECT_EQ(CTime(c.year, c.month, c.day, 6, 7, 8).GetTime(), t) << c.month;
        }
    }
}

// Beyond the 32-bit range the routine still answers the time; CTime alone makes it invalid.
TEST_F(CTimeTest, OnlyCTimeCutsTimesToThirtyTwoBits)
{
    const time_t late = LocalTimeFromParts(2100, 1, 1, 0, 0, 0, 0);
    // This is above 2147483647, the largest signed 32-bit value.
    EXPECT_EQ(late, time_t(4102444800LL));
    testing::internal::CaptureStderr();
    EXPECT_EQ(CTime(2100, 1, 1, 0, 0, 0, 0).GetTime(), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("m_time != -1"), std::string::npos);
}

TEST_F(CTimeTest, BreakdownAndFormat)
{
    // 2007-05-01 12:00:00 UTC, hence tm_mon 4 below.
    CTime t(time_t(1178020800));
    struct tm parts;
    ASSERT_EQ(t.GetGmtTm(&parts), &parts);
    EXPECT_EQ(parts.tm_hour, 12);
    EXPECT_EQ(parts.tm_mon, 4);
    EXPECT_EQ(U(t.FormatGmt("%d.%m.%Y")), u"01.05.2007");
    EXPECT_EQ(U(t.Format(u"%Y-%m-%d")), u"2007-05-01");
    // CTime answers an empty text when the result is too long, while CTimeSpan in SpanText cuts it
    // to 127 characters.
    std::u16string tooLong(130, u'x');
    EXPECT_TRUE(t.Format(tooLong.c_str()).IsEmpty());
}

TEST_F(CTimeTest, BadPartsPrintAssertionsAndOutOfRangeTimesAreInvalid)
{
    testing::internal::CaptureStderr();
    // Year, month and day are all out of range, and one call reports all three: a failed check
    // does not end the constructor.
    CTime t(1899, 13, 0, 0, 0, 0);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("nDay >= 1 && nDay <= 31"), std::string::npos);
    EXPECT_NE(out.find("nMonth >= 1 && nMonth <= 12"), std::string::npos);
    EXPECT_NE(out.find("nYear >= 1900"), std::string::npos);
    EXPECT_EQ(CTime(time_t(1) << 40).GetTime(), -1);
}

TEST_F(CTimeTest, SpanText)
{
    // 86400 + 3600 + 60 + 1 seconds, one of each unit.
    CTimeSpan span(90061);
    EXPECT_EQ(U(span.Format(u"%D days %H:%M:%S")), u"1 days 01:01:01");
    // A doubled percent sign prints one, and a single one at the very end prints nothing.
    EXPECT_EQ(U(span.Format("100%% %")), u"100% ");
    testing::internal::CaptureStderr();
    // An unknown letter is reported, then printed without its percent sign.
    EXPECT_EQ(U(span.Format(u"%Q")), u"Q");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FALSE"), std::string::npos);
    std::u16string tooLong(300, u'x');
    testing::internal::CaptureStderr();
    EXPECT_EQ(span.Format(tooLong.c_str()).GetLength(), 127);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CTime(time_t(100)) - CTime(time_t(40)), CTimeSpan(60));
}

} // namespace
