#include "foundation/ctime.h"
#include "foundation/tavreltime.h"
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using tavrel::utils::TavrelTime;

namespace
{

// Runs the body with TZ set, restoring the previous zone afterwards.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

const time_t k20070501Noon = 1178020800; // 2007-05-01 12:00:00 UTC

TEST(TavrelTimeTest, Iso8601WithZIsUtcWhateverTheZone)
{
    for (const char* zone : {"UTC", "EST5EDT", "CET-1CEST"})
    {
        ZoneGuard guard(zone);
        TavrelTime t;
        EXPECT_EQ(t.SetFromISO8601("2007-05-01T12:00:00Z"), k20070501Noon) << zone;
    }
}

TEST(TavrelTimeTest, Iso8601WithoutZIsLocal)
{
    ZoneGuard guard("EST5EDT");
    TavrelTime t;
    EXPECT_EQ(t.SetFromISO8601("2007-05-01T12:00:00"), k20070501Noon + 4 * 3600);
    EXPECT_EQ(t.Format("%H:%M:%S"), "12:00:00");
}

TEST(TavrelTimeTest, BadAndEmptyText)
{
    ZoneGuard guard("UTC");
    TavrelTime t;
    testing::internal::CaptureStderr();
    time_t bad = t.SetFromISO8601("2007-05-01 12:00:00");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("successful_parse"), std::string::npos);
    EXPECT_EQ(bad, time_t(-2208988800LL)); // 1900-01-01 00:00:00 UTC
    // Empty text means now, read from the platform's clock (whose second need not have turned when
    // the C library's coarse clock has): a clock of the test's own makes it exact.
    const platform::VirtualClockScope clock(1797548993.75);
    EXPECT_EQ(t.SetFromISO8601(""), time_t(1797548993));
    EXPECT_EQ(t.SetFromISO8601(nullptr), time_t(1797548993));
}

TEST(TavrelTimeTest, FieldsSettersAndText)
{
    ZoneGuard guard("UTC");
    TavrelTime t(2007, 4, 1, 12, 0, 0, -1);
    EXPECT_EQ(t.GetTime(), k20070501Noon);
    t.SetHour(25); // rolls over into the next day
    EXPECT_EQ(t.Format("%Y-%m-%d %H"), "2007-05-02 01");
    t.SetMinute(30);
    t.SetSecond(15);
    EXPECT_EQ(t.Format("%H:%M:%S"), "01:30:15");
    EXPECT_EQ(t.ToString(), "Wed May  2 01:30:15 2007");
    struct tm parts;
    ASSERT_EQ(t.GetLocalTm(&parts), &parts);
    EXPECT_EQ(parts.tm_mday, 2);
    std::string tooLong(200, 'x');
    EXPECT_EQ(t.Format(tooLong.c_str()), "");

    TavrelTime d(2007, 0, 10, 8, 0, 0);
    d.SetDayOfYear(365);
    EXPECT_EQ(d.Format("%Y-%m-%d"), "2007-12-31");
    d.SetDayOfYear(0);
    EXPECT_EQ(d.Format("%Y-%m-%d %H"), "2007-01-01 08");
}

// TavrelTime counts months from 0 and hands them to the shared routine, which counts from 1: each
// month must land on the same instant as CTime's, and only a month past 11 may print an assertion.
TEST(TavrelTimeTest, MonthsFromZeroMeetCTimeMonthsFromOne)
{
    ZoneGuard guard("CET-1CEST");
    for (int month = 0; month < 12; ++month)
    {
        testing::internal::CaptureStderr();
        TavrelTime t(2007, month, 31, 23, 59, 59);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << month;
        EXPECT_EQ(t.GetTime(), CTime(2007, month + 1, 31, 23, 59, 59).GetTime()) << month;
        EXPECT_EQ(t.GetTime(), LocalTimeFromParts(2007, month + 1, 31, 23, 59, 59, -1)) << month;
        struct tm parts;
        t.GetLocalTm(&parts);
        // A 31st that the month lacks carries into the next month's first day.
        const bool longMonth =
            month == 0 || month == 2 || month == 4 || month == 6 || month == 7 || month == 9 || month == 11;
        EXPECT_EQ(parts.tm_mon, longMonth ? month : month + 1) << month;
    }
    EXPECT_EQ(TavrelTime(2007, 0, 10, 8, 0, 0).Format("%Y-%m-%d %H"), "2007-01-10 08");
    EXPECT_EQ(TavrelTime(2007, 11, 10, 8, 0, 0).Format("%Y-%m-%d %H"), "2007-12-10 08");
    testing::internal::CaptureStderr();
    TavrelTime past(2007, 12, 10, 8, 0, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nMonth >= 1 && nMonth <= 12"), std::string::npos);
    EXPECT_EQ(past.Format("%Y-%m-%d"), "2008-01-10");
    testing::internal::CaptureStderr();
    TavrelTime before(2007, -1, 10, 8, 0, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nMonth >= 1 && nMonth <= 12"), std::string::npos);
    EXPECT_EQ(before.Format("%Y-%m-%d"), "2006-12-10");
}

// Beyond 2038 the time stays whole, where a CTime would be invalid.
TEST(TavrelTimeTest, PartsBeyondThirtyTwoBitsStayWhole)
{
    ZoneGuard guard("UTC");
    EXPECT_EQ(TavrelTime(2100, 0, 1, 0, 0, 0, 0).GetTime(), time_t(4102444800LL));
}

TEST(TavrelTimeTest, UtcAndLocalAreInverse)
{
    ZoneGuard guard("CET-1CEST");
    time_t t = k20070501Noon;
    EXPECT_EQ(tavrel::utils::UTCToLocal(&t), t + 2 * 3600);
    time_t local = tavrel::utils::UTCToLocal(&t);
    EXPECT_EQ(tavrel::utils::LocalToUTC(&local), t);
    EXPECT_EQ(tavrel::utils::ArchiveTime(t), t);
}

} // namespace
