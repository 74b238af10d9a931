// Geographic coordinates: latitude and longitude on the standard datums, Universal Transverse
// Mercator and Universal Polar Stereographic grid coordinates, the local mapping between
// geographic and model coordinates around a geo-location, and display texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "geometry/point3d.h"

struct CGeoEllipsoid
{
    const char* name;
    double a; // semi-major axis, metres
    double inverseFlattening;
};

// A datum: its ellipsoid and its three-parameter shift to WGS 84 in whole metres (kept for
// reference; the conversions use the ellipsoid only).
struct CGeoDatum
{
    const char* name;
    int16_t ellipsoid;
    int16_t dx;
    int16_t dy;
    int16_t dz;
};

inline constexpr int kGeoEllipsoidCount = 23;
inline constexpr int kGeoDatumCount = 102;
extern const CGeoEllipsoid g_geoEllipsoids[kGeoEllipsoidCount];
extern const CGeoDatum g_geoDatums[kGeoDatumCount];

class CUTMCoordinate;

// Degrees; north and east positive.
class CGeoLatLong
{
public:
    CGeoLatLong() = default;
    CGeoLatLong(double latitude, double longitude) : m_dLatitude(latitude), m_dLongitude(longitude) {}
    explicit CGeoLatLong(const CUTMCoordinate& coordinate);

    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
};

// A UTM coordinate (zone 1 to 60) or, with zone 0, a UPS coordinate (bands A and B in the south,
// Y and Z in the north). Easting and northing in metres.
class CUTMCoordinate
{
public:
    int32_t m_nDatum = 100;
    int16_t m_nZone = 0;
    char m_cBand = 'N';
    double m_dEasting = 0.0;
    double m_dNorthing = 0.0;
    BOOL m_bSouthern = FALSE;
};

// Selects the datum of that exact name for the forward conversions; an unknown or empty name
// changes nothing. WGS 84 is current at start.
void SetCurrentDatum(const CString& name);

double GetMeridianArc(double latitudeRadians, double a, double e2);
// Transverse Mercator on the current datum, angles in degrees, metres out without false origin.
void LatLongToTransverseMercator(double lat, double lon, double lat0, double lon0, double k0, double* x,
                                 double* y);
void TransverseMercatorToLatLong(const CUTMCoordinate& datumSource, double x, double y, double lat0,
                                 double lon0, double k0, double* lat, double* lon);
void LatLongToUPS(double lat, double lon, double* easting, double* northing);
void UPSToLatLong(const CUTMCoordinate& datumSource, bool southern, double easting, double northing,
                  double* lat, double* lon);

// UTM from 80 degrees south to 84 north, UPS beyond, on the current datum.
CUTMCoordinate LatLongToUTM(const CGeoLatLong& latLong);
// The inverse, on the coordinate's own datum.
CGeoLatLong UTMToLatLong(const CUTMCoordinate& coordinate);

// "40.7128" followed by the hemisphere text of the string tables.
CString FormatLatitude(double latitude);
CString FormatLongitude(double longitude);
CString FormatLatitude(const CGeoLatLong& latLong);
CString FormatLongitude(const CGeoLatLong& latLong);
// A trailing N or S (E or W), either case, gives the sign; the number is read like atof. Empty text
// fails; a value beyond 90 (360) is clamped to it and fails.
bool ParseLatitude(const CString& text, double* latitude);
bool ParseLongitude(const CString& text, double* longitude);
// The leading number of the text as the C library's atof reads it (0 when there is none), in the
// C locale; the text ends at its first NUL.
double ReadLeadingNumber(std::u16string_view text);

// Model points (inches) near a geo-location: a local approximation on a sphere of the current
// datum's semi-major axis, x east and y north, turned about the vertical axis by the north angle
// (degrees). z is 0 and ignored on the way back.
tavrel::geometry::CPoint3d LatLongToModelPoint(const CGeoLatLong& latLong, const CGeoLatLong& geoLocation,
                                               double northAngle);
CGeoLatLong ModelPointToLatLong(const tavrel::geometry::CPoint3d& point, const CGeoLatLong& geoLocation,
                                double northAngle);
CUTMCoordinate ModelPointToUTM(const tavrel::geometry::CPoint3d& point, const CGeoLatLong& geoLocation,
                               double northAngle);
tavrel::geometry::CPoint3d UTMToModelPoint(const CUTMCoordinate& coordinate, const CGeoLatLong& geoLocation,
                                           double northAngle);
