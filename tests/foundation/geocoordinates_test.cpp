/*
 * Checks conversion between latitude/longitude, UTM or polar UPS grid coordinates and points in a
 * building model, along with the datum table and the texts of coordinates. The current datum is
 * shared state: SetCurrentDatum changes it for later LatLongToUTM calls, and each grid coordinate
 * records the datum it was made with, which the inverse then uses. The PROJ library serves as an
 * independent reference for the projection and the ellipsoids. The remaining checks use round
 * trips, known values and limits.
 */
#include "foundation/geocoordinates.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{

const double kMetresPerDegree = 111320.0; // of latitude, near enough to express angle errors in metres

// The datum current during one test; WGS 84 again afterwards.
class GeoTest : public ::testing::Test
{
protected:
    // The setting outlives a test, so without this a datum chosen here would change the results of
    // whichever test runs next.
    void TearDown() override { SetCurrentDatum(CString("WGS 84")); }
};

// Reference conversions by PROJ on the ellipsoid of a datum of our table.
class ProjReference
{
public:
    // Each object owns one PROJ context. A copy would destroy the same context twice, which is why
    // copying is disabled.
    ProjReference() : m_context(proj_context_create()) {}
    ~ProjReference() { proj_context_destroy(m_context); }
    ProjReference(const ProjReference&) = delete;
    ProjReference& operator=(const ProjReference&) = delete;

    // Grid coordinate of lat/lon for UTM (zone > 0) or UPS (zone 0) on the datum's ellipsoid.
    bool Forward(int datum, int zone, bool southern, double lat, double lon, double* easting,
                 double* northing)
    {
        // Answers false without touching the outputs when PROJ rejects the definition. The object
        // made here belongs to this function and is destroyed before it returns.
        PJ* p = Create(datum, zone, southern);
        if (!p)
            return false;
        // PROJ expects longitude before latitude, both in radians, and answers easting in x and
        // northing in y.
        PJ_COORD r = proj_trans(p, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
        proj_destroy(p);
        *easting = r.xy.x;
        *northing = r.xy.y;
        return true;
    }

    // The ellipsoid PROJ's database gives for a geographic coordinate system.
    bool EllipsoidOf(const char* crs, double* a, double* inverseFlattening)
    {
        PJ* p = proj_create(m_context, crs);
        if (!p)
            return false;
        PJ* ellipsoid = proj_get_ellipsoid(m_context, p);
        int computed = 0;
        // The semi-minor axis is not asked for, hence the null. The computed flag only says
        // whether PROJ derived that axis, and is not used.
        const bool ok = ellipsoid && proj_ellipsoid_get_parameters(m_context, ellipsoid, a, nullptr,
                                                                   &computed, inverseFlattening);
        // PROJ accepts null here, so a failed ellipsoid lookup needs no separate path.
        proj_destroy(ellipsoid);
        proj_destroy(p);
        return ok;
    }

private:
    // Only the ellipsoid's size and shape reach PROJ, not the datum's shifts, so the comparison is
    // of the projection formulas alone. Seventeen significant digits carry each double over
    // exactly. The caller destroys the result, which may be null.
    PJ* Create(int datum, int zone, bool southern)
    {
        const CGeoEllipsoid& e = g_geoEllipsoids[g_geoDatums[datum].ellipsoid];
        char definition[200];
        if (zone > 0)
            std::snprintf(definition, sizeof(definition), "+proj=utm +zone=%d %s +a=%.17g +rf=%.17g", zone,
                          southern ? "+south" : "", e.a, e.inverseFlattening);
        else
            std::snprintf(definition, sizeof(definition), "+proj=ups %s +a=%.17g +rf=%.17g",
                          southern ? "+south" : "", e.a, e.inverseFlattening);
        return proj_create(m_context, definition);
    }

    PJ_CONTEXT* m_context;
};

// Compares names exactly, including case, and answers -1 for an unknown one, so callers check the
// result before using it as an index.
int DatumIndex(const char* name)
{
    for (int i = 0; i < kGeoDatumCount; ++i)
        if (std::string(name) == g_geoDatums[i].name)
            return i;
    return -1;
}

} // namespace

TEST_F(GeoTest, UTMEdgeCasesOnWGS84)
{
    // Zones are 6 degrees wide from -180: (3 + 180) / 6 is 30.5, so this is zone 31. Its central
    // meridian is 3 degrees east, where the easting is exactly 500000.
    CUTMCoordinate origin = LatLongToUTM(CGeoLatLong(0, 3));
    EXPECT_EQ(origin.m_nZone, 31);
    EXPECT_EQ(origin.m_cBand, 'N');
    // The row number of WGS 84 in the datum table.
    EXPECT_EQ(origin.m_nDatum, 100);
    EXPECT_NEAR(origin.m_dEasting, 500000.0, 1e-6);
    EXPECT_NEAR(origin.m_dNorthing, 0.0, 1e-6);
    EXPECT_FALSE(origin.m_bSouthern);

    CUTMCoordinate south = LatLongToUTM(CGeoLatLong(-10, 3));
    EXPECT_EQ(south.m_cBand, 'L');
    EXPECT_TRUE(south.m_bSouthern);
    EXPECT_NEAR(south.m_dEasting, 500000.0, 1e-6);
    // Southern northings are counted from 10000000 at the equator, so this point lies about
    // 1105412.5 metres south of it on the grid.
    EXPECT_NEAR(south.m_dNorthing, 8894587.5, 0.5);
    EXPECT_NEAR(UTMToLatLong(south).m_dLatitude, -10.0, 1e-9);
}

TEST_F(GeoTest, BandsAndZonesAtTheirLimits)
{
    struct Case
    {
        // Expected zone and band for points on each side of a limit. Latitudes -80 and 84 still
        // belong to UTM; just beyond them the zone is 0 and the sign of the longitude picks A or B
        // in the south, Y or Z in the north. Bands are 8 degrees high and skip the letter O, so N
        // is followed by P at 8 degrees, while X runs from 72 to 84.
        double lat, lon;
        int zone;
        char band;
    } cases[] = {
        {-80, 10, 32, 'C'},    {-80.0001, 10, 0, 'B'}, {-80.0001, -10, 0, 'A'}, {84, 10, 32, 'X'},
        {84.0001, 10, 0, 'Z'}, {84.0001, -10, 0, 'Y'}, {0, -180, 1, 'N'},       {0, 179.99, 60, 'N'},
        {0, 180, 61, 'N'},     {-0.5, 0, 31, 'M'},     {7.9, 0, 31, 'N'},       {8, 0, 31, 'P'},
        {71.9, 0, 31, 'W'},    {72, 0, 31, 'X'},       {-71.9, 0, 31, 'D'},     {-8.5, 0, 31, 'L'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon);
        CUTMCoordinate u = LatLongToUTM(CGeoLatLong(c.lat, c.lon));
        EXPECT_EQ(u.m_nZone, c.zone);
        EXPECT_EQ(u.m_cBand, c.band);
        // Band letters rise from south to north, so M is the last southern one and the polar
        // letters A and B fit the same rule.
        EXPECT_EQ(u.m_bSouthern != 0, c.band <= 'M');
    }
    // UPS just beyond the UTM limit has real grid values.
    CUTMCoordinate north = LatLongToUTM(CGeoLatLong(84.0001, 10));
    // The pole sits at 2000000, 2000000 on the UPS grid. A point about 6 degrees away is some 660
    // km from it, which at longitude 10 is mostly northing, so values left at the pole's would
    // fail.
    EXPECT_GT(std::fabs(north.m_dEasting - 2000000.0), 1000.0);
    EXPECT_GT(std::fabs(north.m_dNorthing - 2000000.0), 600000.0);
}

TEST_F(GeoTest, RoundTripOnEveryDatumWhateverIsCurrentLater)
{
    // Covers both hemispheres, both polar caps up to a hundredth of a degree from the pole, and a
    // point right beside the equator and the zero meridian.
    const double points[][2] = {{0, 3},   {47.3, 8.5}, {-33.9, 151.2}, {83.9, -20},   {-79.9, 120},
                                {85, 10}, {-85, -45},  {89.99, 100},   {-89.5, -170}, {0.0001, -0.0001}};
    for (int datum = 0; datum < kGeoDatumCount; ++datum)
    {
        SetCurrentDatum(CString(g_geoDatums[datum].name));
        for (const auto& p : points)
        {
            // Needed again for each point, because the previous pass left Tokyo as the current
            // datum.
            SetCurrentDatum(CString(g_geoDatums[datum].name));
            CUTMCoordinate u = LatLongToUTM(CGeoLatLong(p[0], p[1]));
            ASSERT_EQ(u.m_nDatum, datum) << g_geoDatums[datum].name;
            SetCurrentDatum(CString("Tokyo")); // the inverse uses the coordinate's datum
            CGeoLatLong back(u);
            EXPECT_NEAR(back.m_dLatitude, p[0], 1e-6) << g_geoDatums[datum].name;
            EXPECT_NEAR(back.m_dLongitude, p[1], 1e-6) << g_geoDatums[datum].name;
        }
    }
}

// Points inside their zones, checked against PROJ on several ellipsoids: easting and northing within
// a millimetre, and the way back within a millimetre of the starting point.
TEST_F(GeoTest, AgreesWithProjWithinAMillimetre)
{
    struct Case
    {
        const char* datum;
        double lat, lon;
    } cases[] = {
        {"WGS 84", 0, 3},
        {"WGS 84", 40.7128, -74.006},
        {"WGS 84", 51.5, -0.12},
        {"WGS 84", -33.86, 151.21},
        {"WGS 84", 60, 5},
        {"WGS 84", 83.9, 20},
        {"WGS 84", -79.9, -60},
        {"WGS 84", 1, 5.99},
        {"WGS 84", -45, -70.5},
        {"WGS 84", 85, 10},
        {"WGS 84", 89.9, -120},
        {"WGS 84", -85, 45},
        {"WGS 84", -80.5, -170},
        {"European 1950", 48.85, 2.35},
        {"European 1950", 41.9, 12.5},
        {"NAD27 CONUS", 37.77, -122.42},
        {"NAD27 CONUS", 25.76, -80.19},
        {"Tokyo", 35.68, 139.69},
        {"Ord Srvy Grt Britn", 55.95, -3.19},
        {"Arc 1950", -17.83, 31.05},
        {"South American 69", -23.55, -46.63},
        {"Kertau 1948", 3.14, 101.69},
        {"WGS 72", -89, 0},
        {"NAD83", 86, -60},
    };
    ProjReference proj;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.datum << " " << c.lat << ", " << c.lon);
        const int datum = DatumIndex(c.datum);
        // SetCurrentDatum keeps the old datum when it does not know a name, so a misspelt case
        // would otherwise be checked on the wrong ellipsoid.
        ASSERT_GE(datum, 0);
        SetCurrentDatum(CString(c.datum));
        CUTMCoordinate u = LatLongToUTM(CGeoLatLong(c.lat, c.lon));
        double easting = 0, northing = 0;
        // Zone and hemisphere are taken from our own result, so this compares the grid values
        // within that zone; the choice of zone is checked in BandsAndZonesAtTheirLimits.
        ASSERT_TRUE(proj.Forward(datum, u.m_nZone, u.m_bSouthern, c.lat, c.lon, &easting, &northing));
        EXPECT_NEAR(u.m_dEasting, easting, 0.001);
        EXPECT_NEAR(u.m_dNorthing, northing, 0.001);

        // The way back starts from PROJ's values rather than ours, so matching errors in the two
        // directions cannot cancel out. Zone, hemisphere and datum stay those of our result.
        CUTMCoordinate fromProj = u;
        fromProj.m_dEasting = easting;
        fromProj.m_dNorthing = northing;
        CGeoLatLong back = UTMToLatLong(fromProj);
        EXPECT_NEAR((back.m_dLatitude - c.lat) * kMetresPerDegree, 0.0, 0.001);
        // A degree of longitude shrinks with the cosine of the latitude, so the same angle error
        // means fewer metres near the poles.
        EXPECT_NEAR((back.m_dLongitude - c.lon) * kMetresPerDegree * std::cos(c.lat * M_PI / 180), 0.0,
                    0.001);
    }
}

// The ellipsoids of the datum table are those of PROJ's database for the same datums.
TEST(GeoDatums, EllipsoidsAgreeWithProjDatabase)
{
    struct Case
    {
        // Each row pairs a name in our table with the code of the same datum in PROJ's database.
        const char* datum;
        const char* crs;
    } cases[] = {
        {"European 1950", "EPSG:4230"},
        {"NAD27 CONUS", "EPSG:4267"},
        {"NAD83", "EPSG:4269"},
        {"Tokyo", "EPSG:4301"},
        {"Ord Srvy Grt Britn", "EPSG:4277"},
        {"WGS 72", "EPSG:4322"},
        {"WGS 84", "EPSG:4326"},
        {"Arc 1960", "EPSG:4210"},
        {"CH-1903", "EPSG:4149"},
        {"Australian Geod 66", "EPSG:4202"},
        {"South American 69", "EPSG:4618"},
        {"Timbalai 1948", "EPSG:4298"},
        {"Kertau 1948", "EPSG:4245"},
        {"Kandawala", "EPSG:4244"},
        {"Afgooye", "EPSG:4205"},
        {"Ireland 1965", "EPSG:4299"},
        {"Old Egyptian", "EPSG:4229"},
        {"Wake-Eniwetok 60", "EPSG:4732"},
        {"Schwarzeck", "EPSG:4293"},
        {"Hong Kong 1963", "EPSG:4739"},
        {"Indian Thailand", "EPSG:4240"},
    };
    ProjReference proj;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.datum);
        const int datum = DatumIndex(c.datum);
        ASSERT_GE(datum, 0);
        double a = 0, rf = 0;
        ASSERT_TRUE(proj.EllipsoidOf(c.crs, &a, &rf));
        const CGeoEllipsoid& e = g_geoEllipsoids[g_geoDatums[datum].ellipsoid];
        // Lengths are in metres, so the axis must agree within a millimetre.
        EXPECT_NEAR(e.a, a, 0.001);
        EXPECT_NEAR(e.inverseFlattening, rf, 1e-6);
    }
}

TEST(GeoDatums, TableRowsAndSelection)
{
    // Grid coordinates store the row number as m_nDatum, so rows must keep their places: a row
    // added in the middle would turn index 100 into some other datum.
    EXPECT_STREQ(g_geoDatums[0].name, "Adindan");
    EXPECT_EQ(g_geoDatums[0].dx, -162);
    EXPECT_STREQ(g_geoDatums[28].name, "European 1950");
    EXPECT_STREQ(g_geoDatums[61].name, "NAD27 CONUS");
    EXPECT_EQ(g_geoDatums[61].dy, 160);
    EXPECT_STREQ(g_geoDatums[66].name, "NAD83");
    EXPECT_STREQ(g_geoDatums[75].name, "Ord Srvy Grt Britn");
    EXPECT_STREQ(g_geoDatums[95].name, "Tokyo");
    EXPECT_EQ(g_geoDatums[95].ellipsoid, 3);
    EXPECT_STREQ(g_geoDatums[99].name, "WGS 72");
    EXPECT_EQ(g_geoDatums[99].dz, 5);
    EXPECT_STREQ(g_geoDatums[100].name, "WGS 84");
    EXPECT_STREQ(g_geoDatums[101].name, "Zanderij");
    for (const CGeoDatum& d : g_geoDatums)
    {
        // These values are used directly as indices into the ellipsoid table.
        EXPECT_GE(d.ellipsoid, 0);
        EXPECT_LT(d.ellipsoid, kGeoEllipsoidCount);
    }

    // Names must match in case, so this call changes nothing. The expected 100 relies on WGS 84
    // being current when the test starts, the state GeoTest leaves behind.
    SetCurrentDatum(CString("tokyo"));
    EXPECT_EQ(LatLongToUTM(CGeoLatLong(35, 139)).m_nDatum, 100);
    SetCurrentDatum(CString(""));
    EXPECT_EQ(LatLongToUTM(CGeoLatLong(35, 139)).m_nDatum, 100);
    SetCurrentDatum(CString("Tokyo"));
    EXPECT_EQ(LatLongToUTM(CGeoLatLong(35, 139)).m_nDatum, 95);
    // An unknown name keeps the last valid choice, here Tokyo, and does not fall back to WGS 84.
    SetCurrentDatum(CString("No Such Datum"));
    EXPECT_EQ(LatLongToUTM(CGeoLatLong(35, 139)).m_nDatum, 95);
    // This test does not use the GeoTest fixture, so it has to restore the datum itself.
    SetCurrentDatum(CString("WGS 84"));
}

TEST_F(GeoTest, MeridianArc)
{
    const double a = 6378137.0;
    const double f = 1 / 298.257223563;
    // The squared eccentricity, derived from the flattening.
    const double e2 = 2 * f - f * f;
    EXPECT_EQ(GetMeridianArc(0.0, a, e2), 0.0);
    // A quarter of the meridian of WGS 84.
    EXPECT_NEAR(GetMeridianArc(M_PI / 2, a, e2), 10001965.729, 0.01);
    // The arc is signed: the same distance south of the equator comes out negative.
    EXPECT_NEAR(GetMeridianArc(-M_PI / 4, a, e2), -GetMeridianArc(M_PI / 4, a, e2), 1e-6);
}

TEST_F(GeoTest, Texts)
{
    CString north, south, east, west;
    // The hemisphere suffixes come from the string table, so the expected texts follow whatever
    // wording is loaded.
    north.LoadString(10012);
    south.LoadString(10014);
    east.LoadString(10013);
    west.LoadString(10011);
    // The number has four decimals and no sign, since the suffix shows the side: -33.865 gives
    // 33.8650 with the southern suffix. Zero longitude counts as east.
    EXPECT_EQ(FormatLatitude(CGeoLatLong(40.7128, -74.006)), CString("40.7128") + north);
    EXPECT_EQ(FormatLatitude(CGeoLatLong(-33.865, 0)), CString("33.8650") + south);
    EXPECT_EQ(FormatLongitude(CGeoLatLong(40.7128, -74.006)), CString("74.0060") + west);
    EXPECT_EQ(FormatLongitude(CGeoLatLong(0, 0)), CString("0.0000") + east);
    EXPECT_EQ(FormatLatitude(-33.8688), CString("33.8688") + south);
    EXPECT_EQ(FormatLongitude(151.2093), CString("151.2093") + east);
}

// Typed coordinates: a hemisphere letter of either case gives the sign; beyond the limit is clamped
// and refused.
TEST_F(GeoTest, ParsedTexts)
{
    const struct
    {
        const char16_t* text;
        bool latitude;
        bool ok;
        // The value expected even when the text is refused: 91N is stored as 90, and 361w becomes
        // -361 and is held at -360. A number too large for a double, such as 1e999, ends at the
        // limit as well. Trailing text that is no hemisphere letter of that axis is ignored, so
        // 45.5W read as a latitude stays positive.
        double value;
    } cases[] = {
        {u"45.5N", true, true, 45.5},    {u"45.5s", true, true, -45.5},   {u"91N", true, false, 90.0},
        {u"-91", true, false, -90.0},    {u"", true, false, 0.0},         {u"12abc", true, true, 12.0},
        {u"nan", true, true, 0.0},       {u"45.5W", true, true, 45.5},    {u"nanS", true, false, 0.0},
        {u"120W", false, true, -120.0},  {u"400E", false, false, 360.0},  {u"10e", false, true, 10.0},
        {u"1e999", false, false, 360.0}, {u"361w", false, false, -360.0}, {u"", false, false, 0.0},
    };
    for (const auto& c : cases)
    {
        double value = 0.0;
        const bool ok =
            c.latitude ? ParseLatitude(CString(c.text), &value) : ParseLongitude(CString(c.text), &value);
        EXPECT_EQ(ok, c.ok) << CString(c.text).ToUTF8();
        EXPECT_EQ(value, c.value) << CString(c.text).ToUTF8();
    }
}

TEST_F(GeoTest, ModelPointsAroundTheGeoLocation)
{
    const CGeoLatLong site(46.95, 7.45);
    // 0.001 degree north of the site: about 111 m, that is about 4380 inches along the turned north.
    CGeoLatLong nearby(46.951, 7.45);
    tavrel::geometry::CPoint3d p = LatLongToModelPoint(nearby, site, 0.0);
    EXPECT_NEAR(p.X(), 0.0, 1e-9);
    // The earth radius in kilometres times the angle in radians gives about 0.1113 km; times
    // 100000 / 2.54 inches per kilometre that is about 4382.7.
    EXPECT_NEAR(p.Y(), 6378.137 * 0.001 * M_PI / 180 * 100000 / 2.54, 1e-6);
    EXPECT_EQ(p.Z(), 0.0);

    const CGeoLatLong points[] = {{46.951, 7.45}, {46.94, 7.46}, {46.95, 7.44}, {46.9612, 7.4377}};
    for (double northAngle : {0.0, 30.0, -135.0, 271.5})
    {
        for (const CGeoLatLong& g : points)
        {
            tavrel::geometry::CPoint3d model = LatLongToModelPoint(g, site, northAngle);
            CGeoLatLong back = ModelPointToLatLong(model, site, northAngle);
            // Both directions of this conversion work around the same site, so only rounding may
            // remain.
            EXPECT_NEAR(back.m_dLatitude, g.m_dLatitude, 1e-12);
            EXPECT_NEAR(back.m_dLongitude, g.m_dLongitude, 1e-12);

            CUTMCoordinate u = ModelPointToUTM(model, site, northAngle);
            tavrel::geometry::CPoint3d again = UTMToModelPoint(u, site, northAngle);
            // Going through the UTM grid adds the projection and its inverse, so the tolerance is
            // wider: a hundredth of an inch.
            EXPECT_NEAR(again.X(), model.X(), 0.01);
            EXPECT_NEAR(again.Y(), model.Y(), 0.01);
        }
    }
    // Turning north by 90 degrees turns the model point with it.
    tavrel::geometry::CPoint3d turned = LatLongToModelPoint(nearby, site, 90.0);
    // A quarter turn takes (0, y) to (-y, 0), so positive angles turn counterclockwise in the
    // model plane.
    EXPECT_NEAR(turned.X(), -p.Y(), 1e-6);
    EXPECT_NEAR(turned.Y(), 0.0, 1e-6);
}
