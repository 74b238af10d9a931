// Where a new model is placed on the globe until the user says otherwise. The preferences replace
// these from the regional defaults of the localised data file.
#pragma once

#include "foundation/CString.h"

// Empty until a regional default names them.
CString& DefaultLocationCountry();
CString& DefaultLocationCity();
extern double g_defaultLongitude; // degrees, -105.283
extern double g_defaultLatitude;  // degrees, 40.017
extern double g_defaultTimeZone;  // hours, -7.0
