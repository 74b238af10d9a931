/*
 * Checks the sun's altitude and azimuth, the direction vector made from them and the search for
 * sunrise and sunset, together with the calendar helpers for CLocalTime. Times are built and read
 * back as UTC; a zone offset enters only in the sunrise and sunset search. Angles are in degrees,
 * with azimuth running from north through east. The expected numbers are fixed, and the one test
 * that depends on the present year sets a virtual clock.
 */
#include "model/scenes/sunpositionfinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/base/clock.h"
#include "tests/support/model_helpers.h"

namespace
{

using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

// Builds a UTC time for the tests. A refused date, returned as -1, is recorded as a failure, but
// the function still returns, so the caller goes on with whatever the time holds.
CLocalTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    CLocalTime time;
    EXPECT_NE(MakeTimeUTC(time, year, month, day, hour, minute, second), -1);
    return time;
}

// Degrees, with west negative. 105.283 / 15 is about 7 hours, which is why noon here falls near
// 19:00 UTC.
constexpr double kBoulderLongitude = -105.283;
constexpr double kBoulderLatitude = 40.017;

TEST(SunPositionTest, AltitudeAndAzimuthOverBoulder)
{
    struct Case
    {
        // UTC, not local time.
        int hour, minute;
        double altitude, azimuth;
    };
    const Case cases[] = {
        {20, 30, 65.30, 234.37}, // afternoon, south-west
        {19, 0, 73.41, 177.53},  // about noon, south
        {14, 0, 25.38, 79.83},   // morning, east
    };
    for (const Case& c : cases)
    {
        double altitude = 0.0;
        double azimuth = 0.0;
        CSunPositionFinder::GetSunPosition(kBoulderLongitude, kBoulderLatitude,
                                           At(2026, 6, 21, c.hour, c.minute), altitude, azimuth);
        EXPECT_NEAR(altitude, c.altitude, 0.05) << c.hour << ":" << c.minute;
        EXPECT_NEAR(azimuth, c.azimuth, 0.05) << c.hour << ":" << c.minute;
    }
}

TEST(SunPositionTest, DaysCountFrom1975)
{
    EXPECT_EQ(CSunPositionFinder::GetDayNumber(At(1975, 1, 1)), 0);
    // The time of day is dropped: the last second of the first day still counts as day 0.
    EXPECT_EQ(CSunPositionFinder::GetDayNumber(At(1975, 1, 1, 23, 59, 59)), 0);
    EXPECT_EQ(CSunPositionFinder::GetDayNumber(At(1975, 1, 2)), 1);
    // 25 years of 365 days plus 6 leap days make 9131, and 31 + 29 days of January and February
    // bring it to 9191.
    EXPECT_EQ(CSunPositionFinder::GetDayNumber(At(2000, 3, 1)), 9191);
    EXPECT_EQ(CSunPositionFinder::GetDayNumber(At(2000, 2, 29)), 9190);
    // Earlier days count negative: five years of 365 days and one leap day give 1826.
    EXPECT_EQ(CSunPositionFinder::GetDayNumber(At(1970, 1, 1)), -1826);
}

TEST(SunPositionTest, DirectionFollowsNorth)
{
    CUnitVector3d direction;
    // Due north on the horizon along the north direction.
    CSunPositionFinder::DirectionFromAltitudeAzimuth(0.0, 0.0, CVector3d(0, 1, 0), direction);
    EXPECT_NEAR(direction.Y(), 1.0, 1e-12);
    CSunPositionFinder::DirectionFromAltitudeAzimuth(0.0, 0.0, CVector3d(1, 0, 0), direction);
    EXPECT_NEAR(direction.X(), 1.0, 1e-12);
    EXPECT_NEAR(direction.Y(), 0.0, 1e-12);
    // East with north +Y is +X; every direction turns by -90 degrees for a north of +X.
    for (double azimuth : {0.0, 45.0, 90.0, 200.0})
    {
        CUnitVector3d withY;
        CUnitVector3d withX;
        CSunPositionFinder::DirectionFromAltitudeAzimuth(30.0, azimuth, CVector3d(0, 1, 0), withY);
        CSunPositionFinder::DirectionFromAltitudeAzimuth(30.0, azimuth, CVector3d(1, 0, 0), withX);
        // The turn maps (x, y) to (y, -x). For azimuth 90 and altitude 30, north +Y gives about
        // (0.866, 0, 0.5) and north +X gives (0, -0.866, 0.5).
        EXPECT_NEAR(withX.X(), withY.Y(), 1e-12) << azimuth;
        EXPECT_NEAR(withX.Y(), -withY.X(), 1e-12) << azimuth;
        // Height depends on the altitude alone, here sin 30 = 0.5, whatever the north or azimuth.
        EXPECT_NEAR(withX.Z(), std::sin(30.0 * std::numbers::pi / 180.0), 1e-12);
    }
    CSunPositionFinder::DirectionFromAltitudeAzimuth(10.0, 90.0, CVector3d(0, 1, 0), direction);
    // The horizontal part is cos 10, about 0.985, and due east puts all of it on X.
    EXPECT_GT(direction.X(), 0.98);
    // Below the horizon the direction points down.
    CSunPositionFinder::DirectionFromAltitudeAzimuth(-20.0, 90.0, CVector3d(0, 1, 0), direction);
    EXPECT_LT(direction.Z(), 0.0);
    // A north that is not horizontal is reported; a direction comes all the same.
    std::string out = CapturedOutput(
        [&]
        { CSunPositionFinder::DirectionFromAltitudeAzimuth(30.0, 0.0, CVector3d(0, 1, 0.5), direction); });
    // Matches the asserted expression as text, so rewording that condition in the source means
    // changing this line too.
    EXPECT_NE(out.find("failed assertion `north.Z() == 0.0'"), std::string::npos);
    EXPECT_TRUE(direction.IsValid());

    CUnitVector3d noon;
    CSunPositionFinder::GetSunDirection(kBoulderLongitude, kBoulderLatitude, At(2026, 6, 21, 19, 0),
                                        CVector3d(0, 1, 0), noon);
    EXPECT_LT(noon.Y(), 0.0); // the sun is south
    // The arcsine of Z recovers the altitude, which must agree with the 19:00 row of the table
    // above.
    EXPECT_NEAR(std::asin(noon.Z()) * 180.0 / std::numbers::pi, 73.41, 0.05);
}

TEST(SunPositionTest, SunriseAndSunsetByBisection)
{
    // Boulder in summer, six hours behind UTC: the sun's centre crosses the horizon (no refraction)
    // about 11:37 UTC in the morning and 02:26 UTC in the evening.
    CLocalTime rise = At(2026, 6, 21, 12, 0);
    // The time is both input and output: it selects the day to search and receives the crossing.
    // With an offset of -6, 12:00 UTC is 06:00 local on the 21st.
    ASSERT_TRUE(CSunPositionFinder::FindSunRise(kBoulderLongitude, kBoulderLatitude, -6.0, rise));
    EXPECT_EQ(GetDayOfTime(rise), 21);
    EXPECT_NEAR(GetMinutesOfDayOfTime(rise), 11 * 60 + 37, 2);
    double altitude = 0.0;
    double azimuth = 0.0;
    CSunPositionFinder::GetSunPosition(kBoulderLongitude, kBoulderLatitude, rise, altitude, azimuth);
    EXPECT_NEAR(altitude, 0.0, 0.25); // within a minute of the crossing
    // In the northern summer the sun rises north of east, and so sets north of west.
    EXPECT_LT(azimuth, 90.0);

    // A new start time is needed because the search has overwritten the first one.
    CLocalTime set = At(2026, 6, 21, 12, 0);
    ASSERT_TRUE(CSunPositionFinder::FindSunSet(kBoulderLongitude, kBoulderLatitude, -6.0, set));
    // 02:26 UTC on the 22nd is 20:26 local on the 21st: the search covers the local day, while the
    // result is in UTC.
    EXPECT_EQ(GetDayOfTime(set), 22);
    EXPECT_NEAR(GetMinutesOfDayOfTime(set), 2 * 60 + 26, 2);
    CSunPositionFinder::GetSunPosition(kBoulderLongitude, kBoulderLatitude, set, altitude, azimuth);
    EXPECT_NEAR(altitude, 0.0, 0.25);
    EXPECT_GT(azimuth, 270.0);

    // Polar day: no crossing, the time is left alone.
    CLocalTime polar = At(2026, 6, 21, 12, 0);
    EXPECT_FALSE(CSunPositionFinder::FindSunRise(0.0, 80.0, 0.0, polar));
    EXPECT_EQ(polar, At(2026, 6, 21, 12, 0));
    // An offset that is not a number, or is absurdly large, also returns false.
    EXPECT_FALSE(CSunPositionFinder::FindSunRise(0.0, 80.0, std::nan(""), polar));
    EXPECT_FALSE(CSunPositionFinder::FindSunRise(0.0, 40.0, 1e300, polar));

    // The evaluator takes a fraction of the day and returns the sine of the altitude, so its sign
    // tells whether the sun is above the horizon. 19/24 stands for 19:00 and gives about 0.958.
    CSunPositionFinder::CSunPositionEvaluator evaluator(kBoulderLongitude, kBoulderLatitude, At(2026, 6, 21));
    EXPECT_NEAR(evaluator(19.0 / 24.0), std::sin(73.41 * std::numbers::pi / 180.0), 1e-3);
}

TEST(LocalTimeTest, CalendarFieldsComeFromTheUTCBreakdown)
{
    const CLocalTime time = At(2026, 6, 21, 20, 30, 15);
    EXPECT_EQ(GetYearOfTime(time), 2026);
    EXPECT_EQ(GetMonthOfTime(time), 6);
    EXPECT_EQ(GetDayOfTime(time), 21);
    EXPECT_EQ(GetHourOfTime(time), 20);
    EXPECT_EQ(GetMinuteOfTime(time), 30);
    EXPECT_EQ(GetSecondOfTime(time), 15);
    // 20 * 60 + 30; the 15 seconds are dropped here but count in the day fraction.
    EXPECT_EQ(GetMinutesOfDayOfTime(time), 1230);
    EXPECT_DOUBLE_EQ(GetDayFractionOfTime(time), 20 / 24.0 + 30 / 24.0 / 60.0 + 15 / 24.0 / 60.0 / 60.0);
    EXPECT_EQ(FormatTimeOfDayText(time), CString(u"08:30 PM"));
    EXPECT_EQ(FormatTimeDateText(time, u"%Y-%m-%d %H:%M"), CString(u"2026-06-21 20:30"));
    // The default format is not pinned down, only that it yields some text.
    EXPECT_FALSE(FormatTimeDateText(time).IsEmpty());
}

TEST(LocalTimeTest, DaysOfTheYear)
{
    struct Case
    {
        int year;
        int dayOfYear;
        int month, day;
    };
    // Day 60 is 29 February in a leap year and 1 March otherwise. One day past the end of the year
    // comes out as month 13, day 1.
    const Case cases[] = {
        {2024, 1, 1, 1},    {2024, 59, 2, 28}, {2024, 60, 2, 29},   {2024, 61, 3, 1},   {2024, 366, 12, 31},
        {2024, 367, 13, 1}, {2023, 60, 3, 1},  {2023, 365, 12, 31}, {2023, 366, 13, 1},
    };
    for (const Case& c : cases)
    {
        int month = 0;
        int day = 0;
        // Only the year of the time passed in matters; its month and day are arbitrary.
        GetMonthAndDayOfDayOfYear(At(c.year, 5, 5), c.dayOfYear, month, day);
        EXPECT_EQ(month, c.month) << c.year << " day " << c.dayOfYear;
        EXPECT_EQ(day, c.day) << c.year << " day " << c.dayOfYear;
        // Month 13 is no calendar date, so the way back is checked only for real months.
        if (c.month <= 12)
        {
            EXPECT_EQ(GetDayOfYearOfTime(At(c.year, c.month, c.day)), c.dayOfYear);
        }
    }
    EXPECT_EQ(GetDaysInYearOfTime(At(2024, 1, 1)), 366);
    EXPECT_EQ(GetDaysInYearOfTime(At(2023, 1, 1)), 365);
    // Divisible by 4 is a leap year here, the century rule is not applied: 2100 has 366 days (a time in
    // 2100 itself lies beyond the 32 bits a stored time has).
    EXPECT_EQ(GetDaysInYear(2100), 366);
    EXPECT_EQ(GetDaysInYear(2000), 366);
    EXPECT_EQ(GetDaysInYear(1999), 365);
}

TEST(LocalTimeTest, MakingTimesNormalisesAndRefusesWhat32BitsCannotHold)
{
    CLocalTime time;
    // The return value is the count of seconds since 1970, the same number the time then holds.
    EXPECT_EQ(MakeTimeUTC(time, 1970, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(time.GetTime(), 0);
    // Surplus days roll over: day 30 is two past a February of 28 days, giving 2 March, and one
    // past a February of 29, giving 1 March.
    MakeTimeUTC(time, 2023, 2, 30, 0, 0, 0);
    EXPECT_EQ(GetMonthOfTime(time), 3);
    EXPECT_EQ(GetDayOfTime(time), 2);
    MakeTimeUTC(time, 2024, 2, 30, 0, 0, 0);
    EXPECT_EQ(GetDayOfTime(time), 1);

    // A refused date returns -1, reports the assertion and must leave the earlier value in place.
    const CLocalTime before = time;
    std::string out = CapturedOutput([&] { EXPECT_EQ(MakeTimeUTC(time, 2040, 1, 1, 0, 0, 0), -1); });
    EXPECT_NE(out.find("failed assertion `bFits'"), std::string::npos);
    EXPECT_EQ(time, before);
    // The largest 32-bit signed value, 2^31 - 1, is still accepted.
    EXPECT_EQ(MakeTimeUTC(time, 2038, 1, 19, 3, 14, 7), 2147483647);
}

TEST(LocalTimeTest, TheDefaultShadowTimeIsMidsummerOfThisYear)
{
    platform::VirtualClockScope clock(1904000000.0); // 2030-05-02 UTC
    CLocalTime time;
    // Only the year comes from the clock; the month, day and 13:30 are fixed.
    GetDefaultShadowTime(time);
    EXPECT_EQ(GetYearOfTime(time), 2030);
    EXPECT_EQ(GetMonthOfTime(time), 6);
    EXPECT_EQ(GetDayOfTime(time), 21);
    EXPECT_EQ(GetMinutesOfDayOfTime(time), 13 * 60 + 30);
}

} // namespace
