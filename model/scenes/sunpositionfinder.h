// Where the sun stands for a place and an instant (altitude and azimuth from a compact model of the
// earth's orbit), the direction towards it in model coordinates, sunrise and sunset by bisection, and
// CLocalTime, the local clock time in which the shadow settings keep their date and time.
#pragma once

#include <cstdint>

#include "foundation/CString.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

// A local clock time as the seconds from 1970-01-01 00:00 to it read as if it were UTC, so a value
// means the same wall-clock time on every machine. Its calendar fields always come from the UTC
// breakdown. The sun operations read the same value as a true UTC instant. 32 bits, as stored.
class CLocalTime
{
public:
    CLocalTime() = default;
    explicit CLocalTime(int32_t seconds) : m_time(seconds) {}

    int32_t GetTime() const { return m_time; }
    void SetTime(int32_t seconds) { m_time = seconds; }
    bool operator==(const CLocalTime& other) const = default;

private:
    int32_t m_time = 0;
};

int GetYearOfTime(CLocalTime time);
int GetMonthOfTime(CLocalTime time);
int GetDayOfTime(CLocalTime time);
int GetHourOfTime(CLocalTime time);
int GetMinuteOfTime(CLocalTime time);
int GetSecondOfTime(CLocalTime time);
// hour x 60 + minute.
int GetMinutesOfDayOfTime(CLocalTime time);
double GetDayFractionOfTime(CLocalTime time);
// 1 for January 1; leap years are the years divisible by 4 (no century rule).
int GetDayOfYearOfTime(CLocalTime time);
int GetDaysInYearOfTime(CLocalTime time);
// The same rule for a year number: 366 when it is divisible by 4, else 365.
int GetDaysInYear(int year);
bool IsLeapYearOfTime(CLocalTime time);
// The month and day of a day of the time's year; past the last day, month 13 and day 1.
void GetMonthAndDayOfDayOfYear(CLocalTime time, int dayOfYear, int& month, int& day);
// strftime of the UTC breakdown; "%#c" when no format is given.
CString FormatTimeDateText(CLocalTime time, LPCTSTR format = nullptr);
// The same with "%I:%M %p" by default.
CString FormatTimeOfDayText(CLocalTime time, LPCTSTR format = nullptr);
// The value of the fields (month 1 to 12; fields out of range are normalised, February 30 becomes March
// 1 or 2) through the UTC inverse conversion. Answers the conversion's 64-bit result; -1, and time
// untouched, when it fails or the instant lies outside the 32 bits the value is stored in.
int64_t MakeTimeUTC(CLocalTime& time, int year, int month, int day, int hour, int minute, int second);
// June 21, 13:30:00 of the year of the host's current local date.
void GetDefaultShadowTime(CLocalTime& time);

// Stateless: every operation is static. Angles in degrees; longitude positive east, latitude
// positive north; azimuth clockwise from north in [0, 360).
class CSunPositionFinder
{
public:
    // A function of a day fraction whose sign change the horizon search looks for.
    class CEvaluator
    {
    public:
        virtual ~CEvaluator() = default;
        virtual double operator()(double x) const = 0;
    };

    // The sine of the sun's altitude at the day start plus x days (cut to whole seconds).
    class CSunPositionEvaluator : public CEvaluator
    {
    public:
        CSunPositionEvaluator(double longitude, double latitude, CLocalTime dayStart)
            : m_longitude(longitude), m_latitude(latitude), m_dayStart(dayStart)
        {
        }
        double operator()(double x) const override;

    private:
        double m_longitude;
        double m_latitude;
        CLocalTime m_dayStart;
    };

    static void GetSunPosition(double longitude, double latitude, CLocalTime instant, double& altitude,
                               double& azimuth);
    // The unit vector from the ground towards the sun, for a horizontal north direction.
    static void DirectionFromAltitudeAzimuth(double altitude, double azimuth,
                                             const tavrel::geometry::CVector3d& north,
                                             tavrel::geometry::CUnitVector3d& direction);
    static void GetSunDirection(double longitude, double latitude, CLocalTime instant,
                                const tavrel::geometry::CVector3d& north,
                                tavrel::geometry::CUnitVector3d& direction);
    // The instant the sun's centre crosses the horizon between two local day fractions of the UTC date
    // of time (time-zone offset in hours); false, time unchanged, when it does not cross.
    static bool FindHorizonCrossing(double longitude, double latitude, double start, double end,
                                    double timeZone, CLocalTime& time);
    static bool FindSunRise(double longitude, double latitude, double timeZone, CLocalTime& time);
    static bool FindSunSet(double longitude, double latitude, double timeZone, CLocalTime& time);

    // The whole days from 1975-01-01 (day 0) to the UTC date of the instant.
    static int GetDayNumber(CLocalTime instant);
};
