/*
 * Converts positions between latitude and longitude in degrees, UTM or UPS grid metres and model
 * points in inches, and writes and reads latitude and longitude texts. Conversions that start from
 * latitude and longitude use the process-wide current datum, so SetCurrentDatum must run before
 * them; those that start from a grid coordinate use the datum stored in it. Latitude decides
 * between the two grids, and zone 0 marks a UPS result for the way back. Model points use a
 * simpler flat projection around a geo-location, on a sphere with the current ellipsoid's
 * equatorial radius.
 */
#include "foundation/geocoordinates.h"

using tavrel::geometry::CPoint3d;

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <string>

namespace
{

const double kDegreesToRadians = 0.017453292519943295;
// Scale on a zone's central meridian: 1000 m along it become 999.6 m of grid, which spreads the
// distortion over the zone's width.
const double kUTMScale = 0.9996;
// Scale at the pole itself, the UPS counterpart of kUTMScale.
const double kUPSScale = 0.994;
// Added to both UPS axes, so the pole lies at 2,000,000 / 2,000,000 and coordinates around it stay
// positive.
const double kUPSFalseOrigin = 2000000.0;
// The easting of a central meridian; points west of it get smaller values instead of negative
// ones.
const double kUTMFalseEasting = 500000.0;
// Added south of the equator only, where the distance from the equator is negative. LatLongToUTM
// adds it and UTMToLatLong takes it off again.
const double kUTMSouthernFalseNorthing = 10000000.0;

// An index into g_geoDatums. SetCurrentDatum is the one place that changes it, and it stores valid
// rows only.
int s_currentDatum = 100; // WGS 84

// The ellipsoid constants the projection formulas share, worked out from a table row by
// EllipsoidOfDatum.
struct Ellipsoid
{
    // Equatorial radius in metres; grid results come out in the same unit.
    double a;
    double e2; // first eccentricity squared
    double e;
    double ep2; // second eccentricity squared
};

// An index outside the table falls back to WGS 84, because the index may come from a caller's
// coordinate and is used to read the table.
Ellipsoid EllipsoidOfDatum(int datum)
{
    if (datum < 0 || datum >= kGeoDatumCount)
        datum = 100;
    const CGeoEllipsoid& row = g_geoEllipsoids[g_geoDatums[datum].ellipsoid];
    // The table holds the inverse flattening. For WGS 84, 1 / 298.257223563 gives f = 0.00335281,
    // so e2 is 0.00669438 and ep2 is 0.00673950.
    const double f = 1.0 / row.inverseFlattening;
    const double e2 = 2.0 * f - f * f;
    return {row.a, e2, std::sqrt(e2), e2 / (1.0 - e2)};
}

// sqrt((1 + e)^(1 + e) (1 - e)^(1 - e)) of the polar stereographic formulas.
double PolarFactor(double e)
{
    // LatLongToUPS divides by this factor and UPSToLatLong multiplies by it. It is 1 for a sphere
    // (e = 0) and about 1.00336 for WGS 84.
    return std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
}

} // namespace

// Name, equatorial radius in metres, inverse flattening. The datum rows below refer to these rows
// by position, so inserting or reordering one means renumbering them; WGS 84, for example, is row
// 20. Datum rows are positional too: row 100 is the default, and grid coordinates store a row
// number.
const CGeoEllipsoid g_geoEllipsoids[kGeoEllipsoidCount] = {
    {"Airy 1830", 6377563.396, 299.3249646},
    {"Modified Airy", 6377340.189, 299.3249646},
    {"Australian National", 6378160.0, 298.25},
    {"Bessel 1841", 6377397.155, 299.1528128},
    {"Clarke 1866", 6378206.4, 294.9786982},
    {"Clarke 1880", 6378249.145, 293.465},
    {"Everest (India 1830)", 6377276.345, 300.8017},
    {"Everest (1948)", 6377304.063, 300.8017},
    {"Modified Fischer 1960", 6378155.0, 298.3},
    {"Everest (Pakistan)", 6377309.613, 300.8017},
    {"Indonesian 1974", 6378160.0, 298.247},
    {"GRS 80", 6378137.0, 298.257222101},
    {"Helmert 1906", 6378200.0, 298.3},
    {"Hough 1960", 6378270.0, 297.0},
    {"International 1924", 6378388.0, 297.0},
    {"Krassovsky 1940", 6378245.0, 298.3},
    {"South American 1969", 6378160.0, 298.25},
    {"Everest (Malaysia 1969)", 6377295.664, 300.8017},
    {"Everest (Sabah Sarawak)", 6377298.556, 300.8017},
    {"WGS 72", 6378135.0, 298.26},
    {"WGS 84", 6378137.0, 298.257223563},
    {"Bessel 1841 (Namibia)", 6377483.865, 299.1528128},
    {"Everest (India 1956)", 6377301.243, 300.8017},
};

// Name, ellipsoid index, shift to WGS 84 (dx, dy, dz in metres).
const CGeoDatum g_geoDatums[kGeoDatumCount] = {
    {"Adindan", 5, -162, -12, 206},
    {"Afgooye", 15, -43, -163, 45},
    {"Ain el Abd 1970", 14, -143, -236, 7},
    {"Anna 1 Astro 1965", 2, -491, -22, 435},
    {"Arc 1950", 5, -143, -90, -294},
    {"Arc 1960", 5, -160, -6, -302},
    {"Ascension Island 58", 14, -205, 107, 53},
    {"Astro B4 Sorol Atoll", 14, 114, -116, -333},
    {"Astro Beacon E", 14, 145, 75, -272},
    {"Astro DOS 71/4", 14, -324, 551, -491},
    {"Astronomic Stn 52", 14, 124, -234, -25},
    {"Australian Geod 66", 2, -128, -52, 153},
    {"Australian Geod 84", 2, -134, -48, 149},
    {"Bellevue (IGN)", 14, -127, -769, 472},
    {"Bermuda 1957", 4, -73, 213, 296},
    {"Bogota Observatory", 14, 307, 304, -318},
    {"Campo Inchauspe", 14, -148, 136, 90},
    {"Canton Astro 1966", 14, 298, -304, -375},
    {"Cape", 5, -136, -108, -292},
    {"Cape Canaveral", 4, -2, 151, 181},
    {"Carthage", 5, -263, 6, 431},
    {"CH-1903", 3, 674, 15, 405},
    {"Chatham 1971", 14, 175, -38, 113},
    {"Chua Astro", 14, -134, 229, -29},
    {"Corrego Alegre", 14, -206, 172, -6},
    {"Djakarta (Batavia)", 3, -377, 681, -50},
    {"DOS 1968", 14, 230, -199, -752},
    {"Easter Island 1967", 14, 211, 147, 111},
    {"European 1950", 14, -87, -98, -121},
    {"European 1979", 14, -86, -98, -119},
    {"Finland Hayford", 14, 0, 0, 0}, // no three-parameter shift published
    {"Gandajika Base", 14, -133, -321, 50},
    {"Geodetic Datum 49", 14, 84, -22, 209},
    {"Guam 1963", 4, -100, -248, 259},
    {"GUX 1 Astro", 14, 252, -209, -751},
    {"Hjorsey 1955", 14, -73, 47, -83},
    {"Hong Kong 1963", 14, -156, -271, -189},
    {"Indian Bangladesh", 6, 0, 0, 0}, // no three-parameter shift published
    {"Indian Thailand", 6, 209, 818, 290},
    {"Ireland 1965", 1, 506, -122, 611},
    {"ISTS 073 Astro 69", 14, 208, -435, -229},
    {"Johnston Island", 14, 189, -79, -202},
    {"Kandawala", 6, -97, 787, 86},
    {"Kerguelen Island", 14, 145, -187, 103},
    {"Kertau 1948", 7, -11, 851, 5},
    {"L.C. 5 Astro", 4, 42, 124, 147},
    {"Liberia 1964", 5, -90, 40, 88},
    {"Luzon Mindanao", 4, -133, -77, -51},
    {"Luzon Philippines", 4, -133, -77, -51},
    {"Mahe 1971", 5, 41, -220, -134},
    {"Marco Astro", 14, -289, -124, 60},
    {"Massawa", 3, 639, 405, 60},
    {"Merchich", 5, 31, 146, 47},
    {"Midway Astro 1961", 14, 912, -58, 1227},
    {"Minna", 5, -92, -93, 122},
    {"NAD27 Alaska", 4, -8, 160, 176},
    {"NAD27 Bahamas", 4, -8, 160, 176},
    {"NAD27 Canada", 4, -8, 160, 176},
    {"NAD27 Canal Zone", 4, -8, 160, 176},
    {"NAD27 Caribbean", 4, -8, 160, 176},
    {"NAD27 Central", 4, -8, 160, 176},
    {"NAD27 CONUS", 4, -8, 160, 176},
    {"NAD27 Cuba", 4, -8, 160, 176},
    {"NAD27 Greenland", 4, -8, 160, 176},
    {"NAD27 Mexico", 4, -8, 160, 176},
    {"NAD27 San Salvador", 4, -8, 160, 176},
    {"NAD83", 11, 0, 0, 0},
    {"Nahrwn Masirah Ilnd", 5, -243, -192, 477},
    {"Nahrwn Saudi Arbia", 5, -243, -192, 477},
    {"Nahrwn United Arab", 5, -243, -192, 477},
    {"Naparima BWI", 14, -10, 375, 165},
    {"Observatorio 1966", 14, -425, -169, 81},
    {"Old Egyptian", 12, -130, 110, -13},
    {"Old Hawaiian", 4, 61, -285, -181},
    {"Oman", 5, -345, 3, 223},
    {"Ord Srvy Grt Britn", 0, 375, -111, 431},
    {"Pico De Las Nieves", 14, -307, -92, 127},
    {"Pitcairn Astro 1967", 14, 185, 165, 42},
    {"Prov So Amrican 56", 14, -288, 175, -376},
    {"Prov So Chilean 63", 14, 16, 196, 93},
    {"Puerto Rico", 4, 11, 72, -101},
    {"Qatar National", 14, -128, -283, 22},
    {"Qornoq", 14, 164, 138, -189},
    {"Reunion", 14, 94, -948, -1262},
    {"Rome 1940", 14, -225, -65, 9},
    {"RT 90", 3, 0, 0, 0}, // no three-parameter shift published
    {"Santo (DOS)", 14, 170, 42, 84},
    {"Sao Braz", 14, -203, 141, 53},
    {"Sapper Hill 1943", 14, -355, 21, 72},
    {"Schwarzeck", 21, 616, 97, -251},
    {"South American 69", 16, -57, 1, -41},
    {"South Asia", 8, 7, -10, -26},
    {"Southeast Base", 14, -499, -249, 314},
    {"Southwest Base", 14, -104, 167, -38},
    {"Timbalai 1948", 18, -679, 667, -49},
    {"Tokyo", 3, -128, 481, 664},
    {"Tristan Astro 1968", 14, -632, 438, -609},
    {"Viti Levu 1916", 5, 51, 391, -36},
    {"Wake-Eniwetok 60", 13, 102, 52, -38},
    {"WGS 72", 19, 0, 0, 5},
    {"WGS 84", 20, 0, 0, 0},
    {"Zanderij", 14, -265, 120, -358},
};

// The name must equal a table name exactly, including case. An empty or unknown name leaves the
// current datum as it was, with no sign to the caller. Coordinates converted earlier keep the
// datum they were made with.
void SetCurrentDatum(const CString& name)
{
    if (name.IsEmpty())
        return;
    const std::string key = name.ToUTF8();
    for (int i = 0; i < kGeoDatumCount; ++i)
    {
        if (key == g_geoDatums[i].name)
        {
            s_currentDatum = i;
            return;
        }
    }
}

// Distance in metres along the meridian from the equator to phi (radians), negative to the south,
// by a series in e2 up to its third power. At the pole the sine terms vanish, and for WGS 84 about
// 6,367,449.1 times pi / 2 remains, or 10,001,966 m.
double GetMeridianArc(double phi, double a, double e2)
{
    if (phi == 0.0)
        return 0.0;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    return a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
}

// Answers metres from the central meridian lon0 and from latitude lat0, without false origins;
// LatLongToUTM adds those. The series is cut off after the sixth power of A, so it is meant for
// points close to lon0. The longitude difference is taken as given, without wrapping at 180
// degrees.
void LatLongToTransverseMercator(double lat, double lon, double lat0, double lon0, double k0, double* x,
                                 double* y)
{
    const Ellipsoid el = EllipsoidOfDatum(s_currentDatum);
    const double phi = lat * kDegreesToRadians;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double tanPhi = std::tan(phi);
    // Radius of curvature across the meridian at this latitude; it turns the angle A into metres.
    const double N = el.a / std::sqrt(1.0 - el.e2 * sinPhi * sinPhi);
    const double T = tanPhi * tanPhi;
    const double C = el.ep2 * cosPhi * cosPhi;
    // The longitude difference in radians, shrunk by the cosine of the latitude. On the central
    // meridian it is 0, so x is 0 and y is just the scaled arc. On the equator 3 degrees west of
    // it, A is -0.05236 and x about -333,979 m, a UTM easting of 166,021.
    const double A = cosPhi * (lon - lon0) * kDegreesToRadians;
    const double A2 = A * A;
    const double M = GetMeridianArc(phi, el.a, el.e2);
    // The arc up to the origin latitude is subtracted so that y counts from there; LatLongToUTM
    // passes latitude 0, which makes it 0.
    const double M0 = GetMeridianArc(lat0 * kDegreesToRadians, el.a, el.e2);

    *x = k0 * N *
         (A + (1.0 - T + C) * A2 * A / 6.0 +
          (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * el.ep2) * A2 * A2 * A / 120.0);
    *y = k0 * (M - M0 +
               N * tanPhi *
                   (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A2 * A2 / 24.0 +
                    (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * el.ep2) * A2 * A2 * A2 / 720.0));
}

// The inverse of LatLongToTransverseMercator. Both x and y must come without their false origins,
// and the ellipsoid is that of datumSource, whatever datum is current. It first finds the latitude
// on the central meridian at the same y, then corrects it for the distance x.
void TransverseMercatorToLatLong(const CUTMCoordinate& datumSource, double x, double y, double lat0,
                                 double lon0, double k0, double* lat, double* lon)
{
    const Ellipsoid el = EllipsoidOfDatum(datumSource.m_nDatum);
    const double e2 = el.e2;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    // Dividing by k0 undoes the grid scale, leaving the true arc length from the equator.
    const double M = GetMeridianArc(lat0 * kDegreesToRadians, el.a, e2) + y / k0;
    // The divisor is the factor of phi in GetMeridianArc, so a change to that series must be made
    // here as well.
    const double mu = M / (el.a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
    const double root = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - root) / (1.0 + root);
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_3 * e1;
    // Reverses the meridian arc by a series instead of an iteration: phi1 is the latitude whose
    // arc from the equator is M.
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu) +
                        (1097.0 * e1_4 / 512.0) * std::sin(8.0 * mu);

    const double sinPhi1 = std::sin(phi1);
    const double cosPhi1 = std::cos(phi1);
    const double tanPhi1 = std::tan(phi1);
    const double C1 = el.ep2 * cosPhi1 * cosPhi1;
    const double T1 = tanPhi1 * tanPhi1;
    const double w = 1.0 - e2 * sinPhi1 * sinPhi1;
    const double N1 = el.a / std::sqrt(w);
    // Radius of curvature along the meridian, as N1 is across it; the latitude correction needs
    // their ratio.
    const double R1 = el.a * (1.0 - e2) / std::pow(w, 1.5);
    // The distance from the central meridian as an angle. With x = 0 all corrections vanish,
    // leaving phi1 and lon0.
    const double D = x / (N1 * k0);
    const double D2 = D * D;

    const double phi =
        phi1 - (N1 * tanPhi1 / R1) *
                   (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * el.ep2) * D2 * D2 / 24.0 +
                    (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * el.ep2 - 3.0 * C1 * C1) * D2 *
                        D2 * D2 / 720.0);
    // Dividing by the cosine widens the angle to a longitude difference, since meridians converge:
    // at 60 degrees it doubles.
    const double lambda =
        (D - (1.0 + 2.0 * T1 + C1) * D2 * D / 6.0 +
         (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * el.ep2 + 24.0 * T1 * T1) * D2 * D2 * D / 120.0) /
        cosPhi1;
    *lat = phi / kDegreesToRadians;
    *lon = lon0 + lambda / kDegreesToRadians;
}

// Polar stereographic projection for the areas outside UTM's latitudes. The absolute latitude lets
// one formula serve both poles; only the direction of the northing differs. Longitude 0 runs
// towards smaller northings in the north and larger ones in the south.
void LatLongToUPS(double lat, double lon, double* easting, double* northing)
{
    const Ellipsoid el = EllipsoidOfDatum(s_currentDatum);
    const double phi = std::fabs(lat * kDegreesToRadians);
    const double lambda = lon * kDegreesToRadians;
    const double esin = el.e * std::sin(phi);
    // Falls to 0 at the pole, so rho is 0 there and both coordinates equal the false origin.
    const double t =
        std::tan(std::numbers::pi / 4.0 - phi / 2.0) / std::pow((1.0 - esin) / (1.0 + esin), el.e / 2.0);
    const double rho = 2.0 * el.a * kUPSScale * t / PolarFactor(el.e);
    *easting = kUPSFalseOrigin + rho * std::sin(lambda);
    *northing = lat > 0 ? kUPSFalseOrigin - rho * std::cos(lambda) : kUPSFalseOrigin + rho * std::cos(lambda);
}

// The inverse of LatLongToUPS, with the ellipsoid of datumSource. Easting and northing do not tell
// the hemisphere, so the caller must pass it; it decides the sign of the latitude and the
// direction in which longitude is measured.
void UPSToLatLong(const CUTMCoordinate& datumSource, bool southern, double easting, double northing,
                  double* lat, double* lon)
{
    const Ellipsoid el = EllipsoidOfDatum(datumSource.m_nDatum);
    const double dx = easting - kUPSFalseOrigin;
    const double dy = northing - kUPSFalseOrigin;
    const double rho = std::sqrt(dx * dx + dy * dy);
    // Solves the rho formula of LatLongToUPS for t, so the scale and PolarFactor must be the same
    // in both.
    const double t = rho * PolarFactor(el.e) / (2.0 * el.a * kUPSScale);

    double phi = 0.0;
    // The latitude stands on both sides of the equation, so it is refined from 0 until the
    // relative change is at most 1e-8; twenty passes are the upper limit. At the pole t is 0, the
    // first pass gives 90 degrees and the second confirms it.
    for (int i = 0; i < 20; ++i)
    {
        const double esin = el.e * std::sin(phi);
        const double next =
            std::numbers::pi / 2.0 - 2.0 * std::atan(t * std::pow((1.0 - esin) / (1.0 + esin), el.e / 2.0));
        const bool converged = std::fabs((next - phi) / next) <= 1e-8;
        phi = next;
        if (converged)
            break;
    }
    *lat = (southern ? -phi : phi) / kDegreesToRadians;
    *lon = (southern ? std::atan2(dx, dy) : std::atan2(dx, -dy)) / kDegreesToRadians;
}

// Chooses UTM from 80 south to 84 north, both included, and UPS beyond. The band letter, zone,
// hemisphere flag and false origins set here must agree with what UTMToLatLong undoes.
CUTMCoordinate LatLongToUTM(const CGeoLatLong& latLong)
{
    const double lat = latLong.m_dLatitude;
    const double lon = latLong.m_dLongitude;
    CUTMCoordinate result;
    if (lat >= -80.0 && lat <= 84.0)
    {
        // Bands are 8 degrees high, counted from 80 south. Latitude 48.86 gives 128 / 8 = 16.
        int k = int(std::trunc(lat + 80.0)) / 8;
        // The last band is 12 degrees high: latitudes from 80 to 84 would give 20 and stay in band
        // 19.
        if (k > 19)
            k = 19;
        char band = char('C' + k);
        if (band > 'H')
            ++band;
        if (band > 'N')
            ++band;
        // Zones are regular strips of 6 degrees, and floor keeps western longitudes in the right
        // one: -0.5 gives the meridian -3, while truncation would give 3.
        const double centralMeridian = std::floor(lon / 6.0) * 6.0 + 3.0;
        double x = 0.0;
        double y = 0.0;
        LatLongToTransverseMercator(lat, lon, 0.0, centralMeridian, kUTMScale, &x, &y);
        // Meridian 3 gives 186 / 6 = zone 31. Longitudes from -180 up to, but not including, 180
        // give zones 1 to 60.
        result.m_nZone = int16_t(std::trunc((centralMeridian + 183.0) / 6.0));
        result.m_cBand = band;
        result.m_dEasting = x + kUTMFalseEasting;
        result.m_dNorthing = lat < 0 ? y + kUTMSouthernFalseNorthing : y;
    }
    else
    {
        // Zone 0 is how UTMToLatLong recognises a UPS coordinate. The letter tells the pole and
        // the side: A and B in the south, Y and Z in the north, the first of each pair for western
        // longitudes.
        result.m_nZone = 0;
        if (lat < -80.0)
            result.m_cBand = lon < 0 ? 'A' : 'B';
        else
            result.m_cBand = lon < 0 ? 'Y' : 'Z';
        LatLongToUPS(lat, lon, &result.m_dEasting, &result.m_dNorthing);
    }
    // Stored so that the way back uses the same ellipsoid, even if the current datum changes in
    // between.
    result.m_nDatum = s_currentDatum;
    // Bands up to M lie south of the equator, including A and B of the south pole; N is the first
    // northern band.
    result.m_bSouthern = result.m_cBand <= 'M';
    return result;
}

// Works from the zone, the hemisphere flag and the datum; the band letter is not looked at, so a
// coordinate filled in by hand needs the flag set correctly.
CGeoLatLong UTMToLatLong(const CUTMCoordinate& coordinate)
{
    CGeoLatLong result;
    if (coordinate.m_nZone == 0)
    {
        UPSToLatLong(coordinate, coordinate.m_bSouthern != 0, coordinate.m_dEasting, coordinate.m_dNorthing,
                     &result.m_dLatitude, &result.m_dLongitude);
        return result;
    }
    const double x = coordinate.m_dEasting - kUTMFalseEasting;
    const double y =
        coordinate.m_bSouthern ? coordinate.m_dNorthing - kUTMSouthernFalseNorthing : coordinate.m_dNorthing;
    // Zone to central meridian, the reverse of the step in LatLongToUTM: 31 * 6 - 183 = 3.
    TransverseMercatorToLatLong(coordinate, x, y, 0.0, coordinate.m_nZone * 6.0 - 183.0, kUTMScale,
                                &result.m_dLatitude, &result.m_dLongitude);
    return result;
}

CGeoLatLong::CGeoLatLong(const CUTMCoordinate& coordinate) : CGeoLatLong(UTMToLatLong(coordinate)) {}

namespace
{

enum
{
    kWestText = 10011,
    kNorthText = 10012,
    kEastText = 10013,
    kSouthText = 10014
};

// The sign is shown by the hemisphere text alone: -33.8688 becomes 33.8688 followed by
// negativeText. Zero takes positiveText.
CString FormatAngleWithHemisphere(double degrees, UINT positiveText, UINT negativeText)
{
    // Always a period: these texts are not localised numbers.
    char number[64];
    std::snprintf(number, sizeof(number), "%.4f", std::fabs(degrees));
    CString hemisphere;
    hemisphere.LoadString(degrees >= 0 ? positiveText : negativeText);
    return CString(number) + hemisphere;
}

// Kilometres per model inch and back.
const double kInchesPerKilometre = 100000.0 / 2.54;
const double kRadiansToDegrees = 57.29577951308232;

// The table is read without a range check because s_currentDatum is valid at all times. For WGS 84
// the answer is 6378.137.
double SphereRadiusKilometres()
{
    return g_geoEllipsoids[g_geoDatums[s_currentDatum].ellipsoid].a / 1000.0;
}

} // namespace

CString FormatLatitude(double latitude)
{
    return FormatAngleWithHemisphere(latitude, kNorthText, kSouthText);
}

CString FormatLongitude(double longitude)
{
    return FormatAngleWithHemisphere(longitude, kEastText, kWestText);
}

CString FormatLatitude(const CGeoLatLong& latLong)
{
    return FormatLatitude(latLong.m_dLatitude);
}

CString FormatLongitude(const CGeoLatLong& latLong)
{
    return FormatLongitude(latLong.m_dLongitude);
}

// Reads as strtod does: leading blanks are skipped, reading stops at the first character that
// cannot continue the number, and a text without one gives 0. A degree sign after 12.5 therefore
// does no harm.
double ReadLeadingNumber(std::u16string_view text)
{
    // Only ASCII can belong to a number; anything else stops the reading where it stands.
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t unit : text)
    {
        if (unit == 0)
            break;
        narrow.push_back(unit < 0x80 ? char(unit) : '\x7F');
    }
    // A fixed C locale makes the period the decimal separator whatever the user's settings. It is
    // created at the first call and kept for the life of the process.
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(narrow.c_str(), nullptr, s_cLocale);
}

namespace
{

// Accepts a signed number with an optional hemisphere letter at the very end. A value beyond the
// limit is stored clamped and answered with false: 100S with limit 90 stores -90. An empty text
// answers false and leaves value untouched.
bool ParseCoordinate(const CString& text, TCHAR positive, TCHAR negative, double limit, double* value)
{
    const int length = text.GetLength();
    if (length == 0)
        return false;
    std::u16string_view units(static_cast<LPCTSTR>(text), size_t(length));
    double sign = 1.0;
    const TCHAR last = units.back();
    // Adding 32 turns an ASCII capital into its small letter, so both cases are accepted.
    if (last == positive || last == positive + 32)
        units.remove_suffix(1);
    else if (last == negative || last == negative + 32)
    {
        units.remove_suffix(1);
        sign = -1.0;
    }
    // The letter multiplies the typed sign instead of replacing it: 33.5S gives -33.5, and -33.5S
    // gives 33.5.
    double result = sign * ReadLeadingNumber(units);
    bool valid = true;
    // This test must come first, since NaN fails both comparisons below and would pass as valid.
    if (std::isnan(result)) // a typed "nan" is no place
        result = 0.0, valid = false;
    else if (result > limit)
        result = limit, valid = false;
    else if (result < -limit)
        result = -limit, valid = false;
    *value = result;
    return valid;
}

} // namespace

bool ParseLatitude(const CString& text, double* latitude)
{
    return ParseCoordinate(text, u'N', u'S', 90.0, latitude);
}

// The limit of 360 admits longitudes counted eastwards all the way round. They are not brought
// into the range -180 to 180: 270 stays 270.
bool ParseLongitude(const CString& text, double* longitude)
{
    return ParseCoordinate(text, u'E', u'W', 360.0, longitude);
}

// Treats the surroundings of the geo-location as a plane, with the geo-location at the model
// origin and Z = 0. The offsets are then turned counterclockwise by northAngle degrees. With angle
// 0, one degree north is 111.32 km, or Y of about 4,382,657 inches; with angle 90, north points
// along negative X.
CPoint3d LatLongToModelPoint(const CGeoLatLong& latLong, const CGeoLatLong& geoLocation, double northAngle)
{
    const double radius = SphereRadiusKilometres();
    const double dLat = (latLong.m_dLatitude - geoLocation.m_dLatitude) * kDegreesToRadians;
    const double dLon = (latLong.m_dLongitude - geoLocation.m_dLongitude) * kDegreesToRadians;
    // The geo-location's latitude scales east-west distances, so both directions use the same factor.
    const double east =
        radius * dLon * std::cos(geoLocation.m_dLatitude * kDegreesToRadians) * kInchesPerKilometre;
    const double north = radius * dLat * kInchesPerKilometre;
    const double angle = northAngle * kDegreesToRadians;
    return CPoint3d(east * std::cos(angle) - north * std::sin(angle),
                    east * std::sin(angle) + north * std::cos(angle), 0.0);
}

// The exact reverse of LatLongToModelPoint when geo-location, northAngle and current datum are the
// same; a change to one function must be mirrored in the other. The point's Z is ignored.
CGeoLatLong ModelPointToLatLong(const CPoint3d& point, const CGeoLatLong& geoLocation, double northAngle)
{
    const double radius = SphereRadiusKilometres();
    // The opposite angle turns the point back, so that its parts lie along east and north again.
    const double angle = -northAngle * kDegreesToRadians;
    const double east = (point.X() * std::cos(angle) - point.Y() * std::sin(angle)) / kInchesPerKilometre;
    const double north = (point.X() * std::sin(angle) + point.Y() * std::cos(angle)) / kInchesPerKilometre;
    const double dLat = north / radius;
    // Uses the cosine of the geo-location's latitude, not the point's, to match the forward
    // direction. The geo-location must not be a pole, where that cosine vanishes.
    const double dLon = east / (radius * std::cos(geoLocation.m_dLatitude * kDegreesToRadians));
    return CGeoLatLong(geoLocation.m_dLatitude + dLat * kRadiansToDegrees,
                       geoLocation.m_dLongitude + dLon * kRadiansToDegrees);
}

// The zone and band follow from where the point itself lies, so two points of one model can fall
// into different zones.
CUTMCoordinate ModelPointToUTM(const CPoint3d& point, const CGeoLatLong& geoLocation, double northAngle)
{
    return LatLongToUTM(ModelPointToLatLong(point, geoLocation, northAngle));
}

// The grid step uses the coordinate's own datum and the model step the current one; returning to
// the point ModelPointToUTM started from needs both to be the same.
CPoint3d UTMToModelPoint(const CUTMCoordinate& coordinate, const CGeoLatLong& geoLocation, double northAngle)
{
    return LatLongToModelPoint(UTMToLatLong(coordinate), geoLocation, northAngle);
}
