/*
 * Splits the stored seconds of a CLocalTime into calendar fields, builds such values from fields,
 * and works out where the sun stands at an instant. The calendar functions go through Breakdown,
 * while the sun model takes 64-bit seconds, because the horizon search may probe instants beyond
 * the range of a CLocalTime. GetSunDirection chains the sun's position and its conversion to a
 * vector. FindSunRise and FindSunSet each hand half a local day to FindHorizonCrossing, which
 * bisects on the sign of the sun's altitude. Nothing is kept between calls.
 */
#include "model/scenes/sunpositionfinder.h"

#include <climits>
#include <cmath>
#include <ctime>

#include "foundation/cexception.h"
#include "foundation/ctime.h"

using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// One minute as a part of a day, the bracket width at which the horizon search stops.
constexpr double kOneMinute = 1.0 / 1440.0;
// Bounds the search bracket in days, so that FractionToSeconds casts only values that fit its
// integers.
constexpr double kMaxDays = 1.0e6;

struct tm Breakdown(CLocalTime time)
{
    struct tm parts = {};
    CTime(static_cast<time_t>(time.GetTime())).GetGmtTm(&parts);
    return parts;
}

bool IsLeapYear(int year)
{
    // A 32-bit time runs from December 1901 to January 2038, and within it the century rule
    // changes nothing, since 2000 is a leap year.
    return year % 4 == 0;
}

// The UTC breakdown of seconds that may lie beyond the 32-bit range (instants searched around a date).
struct tm BreakdownUTC(int64_t seconds)
{
    struct tm parts = {};
    const time_t t = static_cast<time_t>(seconds);
    gmtime_r(&t, &parts);
    return parts;
}

// Integer calendar arithmetic that counts the year from March, so that the leap day falls at its
// end. For 1975-01-01, a = -1, b = 336, c = 6774, e1 = 51 and e2 = 2474203, and 1 + 336 - 51 +
// 2474203 - 2474489 gives day 0.
int DayNumber(const struct tm& parts)
{
    const int year = parts.tm_year + 1900;
    const int month = parts.tm_mon + 1;
    const int day = parts.tm_mday;
    // The cast cuts towards zero: -1 for January and February, which then belong to the year
    // before, and 0 from March on.
    const int a = static_cast<int>((14.0 - month) / -12.0);
    // The days before the month, counted so that March gives 30, April 61 and May 91; the
    // differences are the lengths of March and April.
    const int b = static_cast<int>(std::floor(367.0 * (month - 2 - 12 * a) / 12.0));
    const int c = year + a + 4800;
    const int e1 = static_cast<int>(std::floor((3.0 * std::floor(c / 100.0) + 3.0) * 0.25));
    const int e2 = static_cast<int>(std::floor(c * 1461.0 * 0.25));
    return day + b - e1 + e2 - 2474489;
}

double DayFraction(const struct tm& parts)
{
    return parts.tm_hour / 24.0 + parts.tm_min / 24.0 / 60.0 + parts.tm_sec / 24.0 / 60.0 / 60.0;
}

// The sun's altitude and azimuth in degrees at an instant given as seconds since 1970 UTC. The
// constants are those of the model and are used exactly as written.
void SunPosition(double longitude, double latitude, int64_t seconds, double& altitude, double& azimuth)
{
    const double k = 0.0174532925;
    const struct tm parts = BreakdownUTC(seconds);
    // Days since the start of 1975 with the time of day as fraction; the orbital values below are
    // linear in it.
    const double d = DayNumber(parts) + DayFraction(parts);

    const double e = 0.01672 - 1.1e-9 * d;
    const double w = (282.5105 + 4.709e-5 * d) * k;
    const double m = (357.5166 + 0.98560026 * d) * k;
    const double ratio = (1.0 + e) / (1.0 - e);
    // A ratio that is not positive gives 0 here, where the square root would give no number.
    const double q = ratio > 0.0 ? std::sqrt(ratio) : 0.0;

    double eccentric = 2.0 * std::atan(q * std::tan(m / 2.0));
    // Solves Kepler's equation E = m + e sin E by repeated substitution. Each pass shrinks the
    // error by about the factor e, near 0.017, so nine passes reach the precision of a double, and
    // the value before the loop is only a start.
    for (int i = 0; i < 9; ++i)
        eccentric = m + e * std::sin(eccentric);
    const double trueAnomaly = 2.0 * std::atan(q * std::tan(eccentric / 2.0));
    const double L = w + trueAnomaly;

    const double obliquity = 0.4091051762;
    const double dec = std::asin(std::sin(L) * std::sin(obliquity));
    double ra = std::atan(std::tan(L) * std::cos(obliquity));
    // atan answers only between -90 and 90 degrees; the right ascension lies in the other half
    // turn when the cosine of L is negative.
    if (std::cos(L) < 0.0)
        ra += 3.14159265;

    const double sidereal = 100.0215 + 360.98564734 * d;
    // The hour angle with its sign reversed: positive while the sun is still east of the meridian,
    // 0 when it crosses it.
    const double H = ra - sidereal * k - longitude * k;
    const double phi = latitude * k;
    const double h = std::asin(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(H));

    const double num = std::cos(dec) * std::sin(H);
    const double den = std::sin(phi) * std::cos(dec) * std::cos(H) - std::cos(phi) * std::sin(dec);
    const double t = std::atan(num / den);
    // The sign of den picks the half turn that atan cannot tell. With H = 0 and den positive the
    // sun stands due south and az is 180 degrees; with den negative it stands due north and az is
    // 0.
    double az = den >= 0.0 ? 3.14159265 - t : -t;
    if (az < 0.0)
        az += 6.283185307;
    altitude = h / k;
    azimuth = az / k;
}

// The offset in seconds of a day fraction: days, hours, minutes and seconds each cut towards zero.
int64_t FractionToSeconds(double x)
{
    // Cutting each part towards zero treats both signs alike: 0.25 gives 21600 seconds and -0.25
    // gives -21600.
    const double days = std::trunc(x);
    const double g = (x - days) * 24.0;
    const double hours = std::trunc(g);
    const double minutes = std::trunc(g * 60.0 - hours * 60.0);
    const double seconds = std::trunc(g * 3600.0 - hours * 3600.0 - minutes * 60.0);
    return ((static_cast<int64_t>(days) * 24 + static_cast<int64_t>(hours)) * 60 +
            static_cast<int64_t>(minutes)) *
               60 +
           static_cast<int64_t>(seconds);
}

} // namespace

int GetYearOfTime(CLocalTime time)
{
    return Breakdown(time).tm_year + 1900;
}

int GetMonthOfTime(CLocalTime time)
{
    return Breakdown(time).tm_mon + 1;
}

int GetDayOfTime(CLocalTime time)
{
    return Breakdown(time).tm_mday;
}

int GetHourOfTime(CLocalTime time)
{
    return Breakdown(time).tm_hour;
}

int GetMinuteOfTime(CLocalTime time)
{
    return Breakdown(time).tm_min;
}

int GetSecondOfTime(CLocalTime time)
{
    return Breakdown(time).tm_sec;
}

int GetMinutesOfDayOfTime(CLocalTime time)
{
    const struct tm parts = Breakdown(time);
    return parts.tm_hour * 60 + parts.tm_min;
}

double GetDayFractionOfTime(CLocalTime time)
{
    return DayFraction(Breakdown(time));
}

int GetDayOfYearOfTime(CLocalTime time)
{
    const struct tm parts = Breakdown(time);
    int day = 0;
    for (int month = 0; month < parts.tm_mon; ++month)
        day += kMonthLengths[month];
    // The table gives February 28 days, so the leap day is added from March on (tm_mon counts from
    // 0). March 1, 2024 is 31 + 28 + 1 + 1 = 61.
    if (parts.tm_mon >= 2 && IsLeapYear(parts.tm_year + 1900))
        ++day;
    return day + parts.tm_mday;
}

int GetDaysInYearOfTime(CLocalTime time)
{
    return GetDaysInYear(GetYearOfTime(time));
}

int GetDaysInYear(int year)
{
    return IsLeapYear(year) ? 366 : 365;
}

bool IsLeapYearOfTime(CLocalTime time)
{
    return IsLeapYear(GetYearOfTime(time));
}

// Takes whole months off the day number until the rest fits into one. Day 60 leaves 29 after
// January: February 29 in a leap year, else 29 - 28 = 1, March 1. Only the year of time is used. A
// number of 0 or less already fits January and comes back as the day.
void GetMonthAndDayOfDayOfYear(CLocalTime time, int dayOfYear, int& month, int& day)
{
    const bool bLeap = IsLeapYearOfTime(time);
    month = 1;
    day = 1;
    int n = dayOfYear;
    for (int i = 0; i < 12; ++i)
    {
        const int length = kMonthLengths[i] + (i == 1 && bLeap ? 1 : 0);
        if (length >= n)
        {
            day = n;
            return;
        }
        n -= length;
        ++month;
    }
    day = 1;
}

CString FormatTimeDateText(CLocalTime time, LPCTSTR format)
{
    // An empty format counts as none, just like a null pointer.
    const bool bDefault = format == nullptr || *format == 0;
    return CTime(static_cast<time_t>(time.GetTime())).FormatGmt(bDefault ? u"%#c" : format);
}

CString FormatTimeOfDayText(CLocalTime time, LPCTSTR format)
{
    const bool bDefault = format == nullptr || *format == 0;
    return CTime(static_cast<time_t>(time.GetTime())).FormatGmt(bDefault ? u"%I:%M %p" : format);
}

int64_t MakeTimeUTC(CLocalTime& time, int year, int month, int day, int hour, int minute, int second)
{
    // struct tm counts years from 1900 and months from 0. timegm reads the fields as UTC, so the
    // machine's time zone has no part in the result.
    struct tm parts = {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = 0;
    const int64_t converted = timegm(&parts);
    if (converted == -1)
        return -1;
    // The value is stored in 32 bits: dates past January 2038 (or before December 1901) have none.
    const bool bFits = converted >= INT32_MIN && converted <= INT32_MAX;
    KV_ASSERT(bFits);
    if (!bFits)
        return -1;
    // Reached only after both checks, so a failed call leaves the caller's time as it was.
    time.SetTime(static_cast<int32_t>(converted));
    return converted;
}

void GetDefaultShadowTime(CLocalTime& time)
{
    struct tm local = {};
    // If the local date cannot be had, the year 2001 stands in.
    const int year = CTime::GetCurrentTime().GetLocalTm(&local) != nullptr ? local.tm_year + 1900 : 2001;
    MakeTimeUTC(time, year, 6, 21, 13, 30, 0);
}

// ---- the sun

int CSunPositionFinder::GetDayNumber(CLocalTime instant)
{
    return DayNumber(Breakdown(instant));
}

void CSunPositionFinder::GetSunPosition(double longitude, double latitude, CLocalTime instant,
                                        double& altitude, double& azimuth)
{
    SunPosition(longitude, latitude, instant.GetTime(), altitude, azimuth);
}

void CSunPositionFinder::DirectionFromAltitudeAzimuth(double altitude, double azimuth, const CVector3d& north,
                                                      CUnitVector3d& direction)
{
    // Only X and Y of the north vector enter the turn below, so it has to be horizontal.
    KV_ASSERT(north.Z() == 0.0);
    const double k = 0.0174532925199433;
    const double alt = altitude * k;
    const double az = azimuth * k;
    // Towards the sun when north is +Y and the sun stands due north; then turned clockwise by the
    // azimuth and from +Y to the north direction.
    const double y = std::cos(alt);
    const double z = std::sin(alt);
    // The angle from +Y counterclockwise to north, less the clockwise azimuth. With north at +Y
    // and an azimuth of 90 degrees the turn is -90 degrees, and the direction points along +X, to
    // the east.
    const double turn = std::atan2(-north.X(), north.Y()) - az;
    direction = CUnitVector3d(-y * std::sin(turn), y * std::cos(turn), z);
}

void CSunPositionFinder::GetSunDirection(double longitude, double latitude, CLocalTime instant,
                                         const CVector3d& north, CUnitVector3d& direction)
{
    double altitude = 0.0;
    double azimuth = 0.0;
    GetSunPosition(longitude, latitude, instant, altitude, azimuth);
    DirectionFromAltitudeAzimuth(altitude, azimuth, north, direction);
}

double CSunPositionFinder::CSunPositionEvaluator::operator()(double x) const
{
    double altitude = 0.0;
    double azimuth = 0.0;
    // The sum is formed in 64 bits, as the day start plus x may leave the 32-bit range.
    SunPosition(m_longitude, m_latitude, int64_t{m_dayStart.GetTime()} + FractionToSeconds(x), altitude,
                azimuth);
    // The sine has the same sign as the altitude and is 0 at the horizon, which is all that the
    // bisection needs.
    return std::sin(altitude * 3.141592653589793 / 180.0);
}

// Works in days from 00:00 UTC of the date in time. The time of day in time serves only as a first
// guess, and time is written only on success.
bool CSunPositionFinder::FindHorizonCrossing(double longitude, double latitude, double start, double end,
                                             double timeZone, CLocalTime& time)
{
    const struct tm parts = Breakdown(time);
    CLocalTime day0;
    if (MakeTimeUTC(day0, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, 0, 0, 0) == -1)
        return false;
    const CSunPositionEvaluator F(longitude, latitude, day0);
    // Local fractions become UTC fractions. At an offset of +2 hours a start of 0.0 becomes -1/12,
    // which is 22:00 UTC on the day before.
    double lo = timeZone / -24.0 + start;
    double hi = timeZone / -24.0 + end;
    // A bracket that is no number of days (a time-zone offset that is none) holds no crossing.
    if (!(std::fabs(lo) < kMaxDays && std::fabs(hi) < kMaxDays))
        return false;
    // A guess outside the bracket would break the bisection, so the middle replaces it.
    double x = DayFraction(parts);
    if (!(lo < x && x < hi))
        x = (lo + hi) / 2.0;
    const double flo = F(lo);
    const double fhi = F(hi);
    // The same sign at both ends means that the sun stays up, or down, as in a polar summer or
    // winter; there is then no crossing to close in on.
    if ((flo > 0.0 && fhi > 0.0) || (flo < 0.0 && fhi < 0.0))
        return false;
    // Tells which end to move: when the sun rises, a positive value lies after the crossing and
    // becomes the new upper end; otherwise a negative one does.
    const bool bRising = flo < 0.0 && fhi > 0.0;
    // Halving the bracket keeps the crossing inside. Half a day is 720 minutes, so ten halvings
    // bring it below one minute.
    do
    {
        const double fx = F(x);
        if (bRising ? fx > 0.0 : fx < 0.0)
            hi = x;
        else
            lo = x;
        x = (lo + hi) / 2.0;
    } while (hi - lo > kOneMinute);
    const int64_t seconds = int64_t{day0.GetTime()} + FractionToSeconds(x);
    // A crossing near the ends of the 32-bit range cannot be stored and counts as not found.
    if (seconds < INT32_MIN || seconds > INT32_MAX)
        return false;
    time.SetTime(static_cast<int32_t>(seconds));
    return true;
}

bool CSunPositionFinder::FindSunRise(double longitude, double latitude, double timeZone, CLocalTime& time)
{
    // From local midnight to local noon.
    return FindHorizonCrossing(longitude, latitude, 0.0, 0.5, timeZone, time);
}

bool CSunPositionFinder::FindSunSet(double longitude, double latitude, double timeZone, CLocalTime& time)
{
    // From local noon to the next local midnight.
    return FindHorizonCrossing(longitude, latitude, 0.5, 1.0, timeZone, time);
}
