/*
 * Checks the conversion between latitude/longitude and model inches, and the dictionary in which a
 * model keeps its geo-reference. The first group builds transforms for chosen places and compares
 * zones, offsets, north angles and round trips with worked values; one of these tests runs itself
 * in a child process to see when GDAL is loaded. The second group works on a fixture model inside
 * an open undo operation: a transform is applied or stored, then the keys, the shadow place and
 * the model's own queries are compared with it.
 */
#include "tools/geotransform.h"

#include <gtest/gtest.h>

#include <link.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "model/components/component.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/childrun.h"
#include "tests/support/model_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::utils::CTypedValue;

namespace
{

// Whether GDAL is among the libraries this process has loaded.
bool GdalLoaded()
{
    bool loaded = false;
    // The callback is run for the loaded shared objects one after another and returns 0 to go on,
    // since any other value ends the walk. Searching within the path lets both the directory and a
    // version suffix after ".so" vary.
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* found)
        {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libgdal.so") != nullptr)
                *static_cast<bool*>(found) = true;
            return 0;
        },
        &loaded);
    return loaded;
}

// GDAL and the many libraries it brings are loaded when a location is first projected, not as the
// program starts. Looked at in a process of this program's own, where nothing has projected a
// location before: the test runs itself again there.
TEST(GeoTransformLoading, GdalIsLoadedWhenALocationIsFirstProjected)
{
    static const char kChild[] = "KV_GEOTRANSFORM_LOADING_CHILD";
    // The variable tells the two runs apart: the parent finds it unset, starts the child and
    // returns, and the child finds it set and goes on to the checks below. Without it the child
    // would start a child of its own. The name given to runChild has to stay equal to this test's
    // name.
    if (std::getenv(kChild) == nullptr)
    {
        std::string err;
        const int status =
            testsupport::runChild("GeoTransformLoading.GdalIsLoadedWhenALocationIsFirstProjected",
                                  {std::string(kChild) + "=1"}, &err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run of its own failed: " << err;
        return;
    }
    EXPECT_FALSE(GdalLoaded());
    // The zone is plain arithmetic and must not load GDAL: (-105.283 + 180) / 6 is 12.45, which
    // lies in the 13th zone. The constructor two lines on is what loads it.
    EXPECT_EQ(CGeoTransform::UTMZone(-105.283), 13);
    EXPECT_FALSE(GdalLoaded());
    CGeoTransform transform(40.017, -105.283);
    EXPECT_TRUE(GdalLoaded());
    // Points are given as longitude, latitude, height, whereas the constructor takes the latitude
    // first. The output starts at 1 so that a zero can only come from the conversion.
    const double location[3] = {-105.283, 40.017, 0.0};
    double model[3] = {1, 1, 1};
    ASSERT_TRUE(transform.LatLongToModel(location, model));
    EXPECT_NEAR(model[0], 0.0, 1e-4);
    EXPECT_NEAR(model[1], 0.0, 1e-4);
}

// Model (0, 0, 0) is the location, and back again within 1e-6 degrees, in both hemispheres and
// at the ends of the longitude range.
TEST(GeoTransform, LocationIsTheModelOriginAndBack)
{
    // The pairs are latitude, longitude. They cover both hemispheres, both sides of the equator's
    // zone choice, and longitudes next to and at the ends of the range.
    const double places[][2] = {{40.017, -105.283}, {-33.86, 151.21}, {0.000001, 3.0}, {0.0, -0.5},
                                {51.5, 179.9},      {-45.0, -180.0},  {70.0, 20.0}};
    for (const auto& place : places)
    {
        SCOPED_TRACE(testing::Message() << place[0] << ", " << place[1]);
        CGeoTransform transform(place[0], place[1]);
        const double location[3] = {place[1], place[0], 0.0};
        double model[3] = {1, 1, 1};
        ASSERT_TRUE(transform.LatLongToModel(location, model));
        EXPECT_NEAR(model[0], 0.0, 1e-4);
        EXPECT_NEAR(model[1], 0.0, 1e-4);
        EXPECT_NEAR(model[2], 0.0, 1e-6);
        const double origin[3] = {0.0, 0.0, 0.0};
        double back[3] = {};
        ASSERT_TRUE(transform.ModelToLatLong(origin, back));
        EXPECT_NEAR(back[0], place[1], 1e-6);
        EXPECT_NEAR(back[1], place[0], 1e-6);
        EXPECT_NEAR(back[2], 0.0, 1e-6);
    }
}

// A kilometre east and north of the location is 39370 inches along +x and +y, and a point one metre
// up is 39.37 inches high: the model unit is the inch.
TEST(GeoTransform, ModelUnitIsTheInch)
{
    CGeoTransform transform(45.0, 9.0); // on the central meridian of zone 32
    const double up[3] = {9.0, 45.0, 1.0};
    double model[3] = {};
    ASSERT_TRUE(transform.LatLongToModel(up, model));
    EXPECT_NEAR(model[2], 39.3700787401575, 1e-6);

    // There is no outside value for the exact place, so the point is sent to degrees and back and
    // must return within a thousandth of an inch on both axes.
    const double east[3] = {39370.0787401575, 39370.0787401575, 0.0};
    double geo[3] = {};
    ASSERT_TRUE(transform.ModelToLatLong(east, geo));
    double round[3] = {};
    ASSERT_TRUE(transform.LatLongToModel(geo, round));
    EXPECT_NEAR(round[0], east[0], 1e-3);
    EXPECT_NEAR(round[1], east[1], 1e-3);
    EXPECT_GT(geo[0], 9.0);
    EXPECT_GT(geo[1], 45.0);
    // About 9 km per 0.01 degree of latitude at 45 degrees is 1 km per 0.009.
    EXPECT_NEAR(geo[1] - 45.0, 0.009, 0.0002);
}

TEST(GeoTransform, ZonesStayWithinOneToSixty)
{
    const struct
    {
        double longitude;
        int zone;
    } cases[] = {{-180.0, 1}, {179.9, 60}, {-105.283, 13}, {0.0, 31},  {-0.5, 30},
                 {180.0, 60}, {181.0, 1},  {-181.0, 60},   {540.0, 1}, {3.0, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(CGeoTransform::UTMZone(c.longitude), c.zone) << c.longitude;
    EXPECT_FALSE(CGeoTransform::IsNorthern(0.0));
    EXPECT_TRUE(CGeoTransform::IsNorthern(0.000001));
    // A comparison with NaN is false, so a NaN latitude counts as not northern.
    EXPECT_FALSE(CGeoTransform::IsNorthern(std::numeric_limits<double>::quiet_NaN()));
}

// Latitude 0 projects in the southern zone, whose northings carry the 10,000 km false northing;
// 0.000001 north projects in the northern one, a few centimetres from the equator.
TEST(GeoTransform, EquatorTakesTheSouthernHemisphere)
{
    CGeoTransform south(0.0, 3.0);
    CGeoTransform north(0.000001, 3.0);
    // The offsets are the projected place negated and turned into inches, which moves that place
    // to the model origin. In the south the 10,000,000 m false northing gives about -393,700,787;
    // in the north 0.000001 degrees is 0.11 m, or about -4.35. Longitude 3 is the central meridian
    // of zone 31, so the x offset is just the 500,000 m false easting.
    EXPECT_NEAR(south.GetOffsetY(), -10000000.0 * 39.3700787401575, 1.0);
    EXPECT_NEAR(north.GetOffsetY(), -0.110574 * 39.3700787401575, 0.1);
    EXPECT_NEAR(north.GetOffsetX(), -500000.0 * 39.3700787401575, 1e-3);
}

TEST(GeoTransform, NorthAngleAroundTheCentralMeridian)
{
    CGeoTransform onMeridian(45.0, 9.0);
    EXPECT_NEAR(onMeridian.GetNorthAngle(), 0.0, 1e-6);
    // The three longitudes lie in zone 32, whose central meridian is 9. Two degrees off it at
    // latitude 45 give 2 x 0.707, about 1.41 degrees: positive to the west, and to the east
    // wrapped into the range below 360 as about 358.59 instead of -1.41.
    CGeoTransform east(45.0, 11.0);
    EXPECT_GT(east.GetNorthAngle(), 358.0);
    EXPECT_LT(east.GetNorthAngle(), 360.0);
    CGeoTransform west(45.0, 7.0);
    EXPECT_GT(west.GetNorthAngle(), 0.0);
    EXPECT_LT(west.GetNorthAngle(), 2.0);
    // Grid convergence is about (longitude offset) x sin(latitude).
    EXPECT_NEAR(west.GetNorthAngle(), 2.0 * std::sin(45.0 / 57.29577951308232), 0.02);
}

TEST(GeoTransform, SetLocationRebuildsForTheNewPlace)
{
    CGeoTransform transform(40.017, -105.283);
    // The move goes from zone 13 in the north to zone 56 in the south, so a projection or offset
    // kept from the first place could not bring the origin back to the new one.
    transform.SetLocation(-33.86, 151.21);
    EXPECT_EQ(transform.GetLatitude(), -33.86);
    EXPECT_EQ(transform.GetLongitude(), 151.21);
    const double origin[3] = {0.0, 0.0, 0.0};
    double back[3] = {};
    ASSERT_TRUE(transform.ModelToLatLong(origin, back));
    EXPECT_NEAR(back[0], 151.21, 1e-6);
    EXPECT_NEAR(back[1], -33.86, 1e-6);
}

// A NaN location has no zone: nothing converts, offsets and north angle stay 0.
TEST(GeoTransform, NaNConvertsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN is enough, in either the latitude or the longitude. The 7s in the output show that a
    // refused conversion writes nothing.
    for (const auto& place : {std::pair{nan, 3.0}, std::pair{10.0, nan}})
    {
        CGeoTransform transform(place.first, place.second);
        const double in[3] = {3.0, 10.0, 0.0};
        double out[3] = {7, 7, 7};
        EXPECT_FALSE(transform.LatLongToModel(in, out));
        EXPECT_FALSE(transform.ModelToLatLong(in, out));
        EXPECT_EQ(out[0], 7);
        EXPECT_EQ(transform.GetNorthAngle(), 0.0);
        EXPECT_EQ(transform.GetOffsetX(), 0.0);
    }
}

// A point the projection cannot take answers false and leaves the output alone.
TEST(GeoTransform, FailedProjectionAnswersFalse)
{
    CGeoTransform transform(40.0, 3.0);
    const double nanPoint[3] = {std::numeric_limits<double>::quiet_NaN(), 40.0, 0.0};
    // Latitude 95 lies beyond the pole, so it is refused just as the NaN longitude is.
    const double pole[3] = {3.0, 95.0, 0.0};
    for (const double* in : {nanPoint, pole})
    {
        double out[3] = {7, 7, 7};
        EXPECT_FALSE(transform.LatLongToModel(in, out));
        EXPECT_EQ(out[0], 7);
        EXPECT_EQ(out[1], 7);
    }
    const double far[3] = {std::numeric_limits<double>::infinity(), 0.0, 0.0};
    double out[3] = {7, 7, 7};
    EXPECT_FALSE(transform.ModelToLatLong(far, out));
    EXPECT_EQ(out[0], 7);
}

TEST(GeoTransform, TimeZoneUsesDivisorTwelve)
{
    // The expected hours agree with the longitude divided by 12, cut toward zero, plus one: 139.7
    // / 12 is 11.64 and gives 12, -105.283 / 12 is -8.77 and gives -7. Cutting toward zero is why
    // -0.5 gives 1, like 0.5.
    const struct
    {
        double longitude;
        int hours;
    } cases[] = {{0.5, 1}, {-0.5, 1}, {-12.5, 0}, {-105.283, -7}, {139.7, 12}, {0.0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GeoReferenceTimeZone(c.longitude), c.hours) << c.longitude;
}

// ---- the "GeoReference" dictionary

// Inside an open operation, as the location panel runs these.
class GeoReferenceTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_pModel->GetUndoManager()->StartOperation(58088);
    }
    void TearDown() override
    {
        m_pModel->GetUndoManager()->CommitOperation(3, true);
        ModelTest::TearDown();
    }
    CAttributeNamed* Dictionary() const { return m_pModel->GetGeoReferenceDictionary(); }
    // The dictionary must exist before this is called, as the pointer is not checked; the tests
    // make it first through ApplyGeoReference or GetOrCreateGeoReferenceDictionary. It is looked
    // up anew on each call.
    CTypedValue Value(const char16_t* key) const { return Dictionary()->GetValue(CString(key)); }
    // Checks the stored type as well as the number, so a height or angle kept as an integer or a
    // string fails here even if it could be read as a double.
    double Double(const char16_t* key) const
    {
        double value = std::nan("");
        EXPECT_EQ(Value(key).GetType(), tavrel::utils::kVtDouble) << CString(key).GetNSString().utf8();
        Value(key).GetDouble(value);
        return value;
    }
    bool Has(const char16_t* key) const { return Value(key).GetType() != tavrel::utils::kVtEmpty; }
};

TEST_F(GeoReferenceTest, DictionaryIsMadeOnceOnTheRoot)
{
    EXPECT_EQ(GetOrCreateGeoReferenceDictionary(nullptr), nullptr);
    // A model without the dictionary already answers both queries: not geo-referenced, and manual.
    // Asking must not create the dictionary, hence the null check first.
    EXPECT_EQ(m_pModel->GetGeoReferenceDictionary(), nullptr);
    EXPECT_FALSE(m_pModel->UsesGeoReferencing());
    EXPECT_TRUE(m_pModel->IsLocationManual());
    CAttributeNamed* made = GetOrCreateGeoReferenceDictionary(m_pModel);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), CString(u"GeoReference"));
    EXPECT_EQ(GetOrCreateGeoReferenceDictionary(m_pModel), made);
    EXPECT_EQ(m_pModel->GetRootComponent()->GetAttributeContainer()->FindGeoReference(), made);

    const struct
    {
        // The source is compared without regard to case, and another text means not manual. The
        // use flag set after the loop is an integer, and 1 counts as true.
        CTypedValue source;
        bool manual;
    } sources[] = {
        {CTypedValue(u"Manual"), true}, {CTypedValue(u"mANUAL"), true}, {CTypedValue(u"Orvinia"), false}};
    for (const auto& c : sources)
    {
        made->SetValue(CString(u"LocationSource"), c.source);
        EXPECT_EQ(m_pModel->IsLocationManual(), c.manual);
    }
    made->SetValue(CString(u"UsesGeoReferencing"), CTypedValue(1));
    EXPECT_TRUE(m_pModel->UsesGeoReferencing());
}

TEST_F(GeoReferenceTest, ApplyWritesEveryKeyAndTheShadowPlace)
{
    // Fixes the time so that the stamp can be compared exactly. The value still fits the signed
    // 32-bit integer it is read back into, whose limit is 2,147,483,647.
    platform::VirtualClockScope clock(1800000000.0);
    CGeoTransform transform(40.017, -105.283);
    ApplyGeoReference(m_pModel, transform, 12.0, false);

    EXPECT_EQ(Double(u"Latitude"), 40.017);
    EXPECT_EQ(Double(u"Longitude"), -105.283);
    EXPECT_EQ(Value(u"LocationSource").GetType(), tavrel::utils::kVtString);
    EXPECT_FALSE(m_pModel->IsLocationManual());
    EXPECT_EQ(Value(u"UsesGeoReferencing").GetType(), tavrel::utils::kVtBool);
    EXPECT_TRUE(m_pModel->UsesGeoReferencing());
    EXPECT_EQ(Double(u"GeoReferenceNorthAngle"), transform.GetNorthAngle());
    EXPECT_EQ(Value(u"TimeStamp").GetType(), tavrel::utils::kVtInt);
    int stamp = 0;
    Value(u"TimeStamp").GetInt(stamp);
    EXPECT_EQ(stamp, 1800000000);
    EXPECT_EQ(Double(u"ModelTranslationX"), transform.GetOffsetX());
    EXPECT_EQ(Double(u"ModelTranslationY"), transform.GetOffsetY());
    // The height goes in negated, so 12 is stored as -12. With neither the centered nor the
    // ocean-floor flag given, both marks stay absent.
    EXPECT_EQ(Double(u"ModelTranslationZ"), -12.0);
    EXPECT_FALSE(Has(u"ZValueCentered"));
    EXPECT_FALSE(Has(u"onOceanFloor"));

    CShadowInfo* shadow = m_pModel->GetShadowInfo();
    EXPECT_EQ(shadow->GetCountry(), CString(u"N/A"));
    EXPECT_EQ(shadow->GetCity(), CString(u"N/A"));
    EXPECT_EQ(shadow->GetLatitude(), 40.017);
    EXPECT_EQ(shadow->GetLongitude(), -105.283);
    // The zone comes from the same divisor of 12 as GeoReferenceTimeZone: -105.283 gives -7.
    EXPECT_EQ(shadow->GetTZOffset(), -7.0);
    EXPECT_NEAR(shadow->GetNorthAngle(), transform.GetNorthAngle(), 1e-9);
}

TEST_F(GeoReferenceTest, CenteredAndOceanFloorMarks)
{
    CGeoTransform transform(10.0, 20.0);
    ApplyGeoReference(m_pModel, transform, 5.0, true);
    EXPECT_EQ(Double(u"ZValueCentered"), -5.0);
    EXPECT_EQ(Double(u"ModelTranslationZ"), -5.0);
    // Not centered now: the old mark stays.
    ApplyGeoReference(m_pModel, transform, 7.0, false);
    EXPECT_EQ(Double(u"ZValueCentered"), -5.0);
    EXPECT_EQ(Double(u"ModelTranslationZ"), -7.0);
    // The ocean-floor mark only for a height that is not centered.
    ApplyGeoReference(m_pModel, transform, 3.0, true, true);
    EXPECT_FALSE(Has(u"onOceanFloor"));
    ApplyGeoReference(m_pModel, transform, 3.0, false, true);
    EXPECT_EQ(Double(u"onOceanFloor"), -3.0);
    ApplyGeoReference(nullptr, transform, 3.0, false, true);
}

TEST_F(GeoReferenceTest, ManualLocationKeepsUseAndDropsTheHeight)
{
    StoreManualLocation(nullptr, CGeoTransform(1.0, 2.0));
    ApplyGeoReference(m_pModel, CGeoTransform(10.0, 20.0), 4.0, false, true);
    CAttributeNamed* dictionary = Dictionary();
    // Set by hand because the call above was not centered and left no mark; without it the later
    // check that the mark is dropped would prove nothing.
    dictionary->SetValue(CString(u"ZValueCentered"), CTypedValue(-4.0));
    const CGeoTransform manual(-33.86, 151.21);
    StoreManualLocation(dictionary, manual);
    EXPECT_TRUE(m_pModel->IsLocationManual());
    EXPECT_TRUE(m_pModel->UsesGeoReferencing());
    EXPECT_EQ(Double(u"Latitude"), -33.86);
    EXPECT_EQ(Double(u"Longitude"), 151.21);
    EXPECT_EQ(Double(u"GeoReferenceNorthAngle"), manual.GetNorthAngle());
    EXPECT_EQ(Double(u"ModelTranslationX"), manual.GetOffsetX());
    EXPECT_EQ(Double(u"ModelTranslationY"), manual.GetOffsetY());
    EXPECT_FALSE(Has(u"ZValueCentered"));
    EXPECT_FALSE(Has(u"ModelTranslationZ"));
    // Only the two height keys go: the time stamp and the ocean-floor mark of the earlier location
    // are left in place.
    EXPECT_TRUE(Has(u"TimeStamp"));
    EXPECT_TRUE(Has(u"onOceanFloor"));

    // Without the key, or with one that is no bool, the use is stored as a bool.
    const struct
    {
        CTypedValue stored;
        bool uses;
    } cases[] = {{CTypedValue(), false}, {CTypedValue(CPoint3d(1, 2, 3)), false}, {CTypedValue(1), true}};
    for (const auto& c : cases)
    {
        // The preceding pass has stored a bool under this key, so it is removed first; an empty
        // case value then means that the key is missing. A point cannot be read as a bool and
        // becomes false, while the integer 1 becomes true.
        dictionary->DeleteValue(CString(u"UsesGeoReferencing"));
        if (c.stored.GetType() != tavrel::utils::kVtEmpty)
            dictionary->SetValue(CString(u"UsesGeoReferencing"), c.stored);
        StoreManualLocation(dictionary, manual);
        EXPECT_EQ(Value(u"UsesGeoReferencing").GetType(), tavrel::utils::kVtBool);
        EXPECT_EQ(m_pModel->UsesGeoReferencing(), c.uses);
    }
}

TEST_F(GeoReferenceTest, HeightReadBack)
{
    double z = 99.0;
    EXPECT_FALSE(GetGeoReferenceZ(nullptr, &z));
    EXPECT_FALSE(GetGeoReferenceZ(m_pModel, &z));
    EXPECT_EQ(z, 99.0);

    const struct
    {
        // An empty value stands for a missing key. The result tells whether the centered mark is
        // there as a double, whatever its number, and is independent of the height: 3.0 without a
        // height still answers true. The height comes back with its sign turned, -12.5 as 12.5.
        // With the use flag off nothing is read and z keeps its 99.
        CTypedValue translation;
        CTypedValue centered;
        bool uses;
        bool result;
        double z;
    } cases[] = {
        {CTypedValue(-12.5), CTypedValue(-12.5), true, true, 12.5},
        {CTypedValue(-12.5), CTypedValue(), true, false, 12.5},
        {CTypedValue(), CTypedValue(3.0), true, true, 99.0},     // no height: z untouched
        {CTypedValue(u"x"), CTypedValue(), true, false, -99.0},  // no number: the start value, negated
        {CTypedValue(-12.5), CTypedValue(1), true, false, 12.5}, // centered only as a double
        {CTypedValue(-12.5), CTypedValue(-12.5), false, false, 99.0},
    };
    CAttributeNamed* dictionary = GetOrCreateGeoReferenceDictionary(m_pModel);
    for (const auto& c : cases)
    {
        // Both keys are cleared so that no case sees what the one before it stored.
        dictionary->DeleteValue(CString(u"ModelTranslationZ"));
        dictionary->DeleteValue(CString(u"ZValueCentered"));
        if (c.translation.GetType() != tavrel::utils::kVtEmpty)
            dictionary->SetValue(CString(u"ModelTranslationZ"), c.translation);
        if (c.centered.GetType() != tavrel::utils::kVtEmpty)
            dictionary->SetValue(CString(u"ZValueCentered"), c.centered);
        dictionary->SetValue(CString(u"UsesGeoReferencing"), CTypedValue(c.uses));
        z = 99.0;
        EXPECT_EQ(GetGeoReferenceZ(m_pModel, &z), c.result);
        EXPECT_EQ(z, c.z);
    }
}

TEST_F(GeoReferenceTest, CompletedAfterReading)
{
    m_pModel->CompleteGeoReference(); // nothing to complete
    EXPECT_EQ(Dictionary(), nullptr);
    CAttributeNamed* dictionary = GetOrCreateGeoReferenceDictionary(m_pModel);
    // Only the latitude is stored, so completing has to keep 1.5 and take the longitude, 8.25,
    // from the shadow information. The missing use flag becomes true and the missing source
    // becomes one that is not manual.
    dictionary->SetValue(CString(u"Latitude"), CTypedValue(1.5));
    m_pModel->GetShadowInfo()->SetLongitude(8.25);
    m_pModel->CompleteGeoReference();
    EXPECT_TRUE(m_pModel->UsesGeoReferencing());
    EXPECT_FALSE(m_pModel->IsLocationManual());
    EXPECT_EQ(Double(u"Latitude"), 1.5);
    EXPECT_EQ(Double(u"Longitude"), 8.25);
    // Stored values stay.
    dictionary->SetValue(CString(u"UsesGeoReferencing"), CTypedValue(false));
    // Both values are the opposite of what completing fills in, so a second run that overwrote
    // them would be seen.
    dictionary->SetValue(CString(u"LocationSource"), CTypedValue(u"Manual"));
    m_pModel->CompleteGeoReference();
    EXPECT_FALSE(m_pModel->UsesGeoReferencing());
    EXPECT_TRUE(m_pModel->IsLocationManual());
}

} // namespace
