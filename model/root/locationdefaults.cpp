#include "model/root/locationdefaults.h"

double g_defaultLongitude = -105.283;
double g_defaultLatitude = 40.017;
double g_defaultTimeZone = -7.0;

// Functions, not globals, so that no other start-up code sees a string not yet made.
CString& DefaultLocationCountry()
{
    static CString country;
    return country;
}

CString& DefaultLocationCity()
{
    static CString city;
    return city;
}
