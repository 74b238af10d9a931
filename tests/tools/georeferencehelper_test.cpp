/*
 * Checks how a model's geo-reference dictionary is switched on and off, filled from the shadow
 * place, copied to another model and turned into display text. The fixture opens an undo operation
 * before the body of its tests and commits it afterwards, so the helpers run inside it. Results
 * are read back by key through two small readers, or from the shadow information, which supplies
 * the place when a model is switched on.
 */
#include "tools/georeferencehelper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/CString.h"
#include "geometry/transformation.h"
#include "model/entity/attributenamed.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tools/geotransform.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::utils::CTypedValue;

namespace
{

// A model whose shadow information is missing, as an old or damaged file may leave it.
class CModelWithoutShadows : public CKorvantaModel
{
public:
    CShadowInfo* GetShadowInfo() const override { return nullptr; }
};

// Starts from NaN, which equals nothing, so a read that stores no number fails the comparison
// instead of passing by accident.
double DictionaryDouble(CAttributeNamed* dictionary, const char16_t* key)
{
    double value = std::nan("");
    dictionary->GetValue(CString(key)).GetDouble(value);
    return value;
}

bool DictionaryHas(CAttributeNamed* dictionary, const char16_t* key)
{
    return dictionary->GetValue(CString(key)).GetType() != tavrel::utils::kVtEmpty;
}

CString Resource(unsigned id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Inside an open operation, as the location panel runs these.
class GeoReferenceHelperTest : public ModelTest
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
};

TEST_F(GeoReferenceHelperTest, SwitchingOnMakesAManualLocation)
{
    CShadowInfo* shadow = m_pModel->GetShadowInfo();
    shadow->SetLatitude(51.5);
    shadow->SetLongitude(-0.12);
    // The place set just above must turn up unchanged in the new dictionary: the switch takes it
    // from the shadow information.
    SetUsesGeoReferencing(m_pModel, true);
    CAttributeNamed* dictionary = m_pModel->GetGeoReferenceDictionary();
    ASSERT_NE(dictionary, nullptr);
    EXPECT_TRUE(m_pModel->UsesGeoReferencing());
    EXPECT_TRUE(m_pModel->IsLocationManual());
    EXPECT_EQ(DictionaryDouble(dictionary, u"Latitude"), 51.5);
    EXPECT_EQ(DictionaryDouble(dictionary, u"Longitude"), -0.12);
    for (const char16_t* key : {u"TimeStamp", u"ModelTranslationZ", u"ZValueCentered"})
        EXPECT_FALSE(DictionaryHas(dictionary, key));
    EXPECT_TRUE(g_bUndoRecording);

    // Switching off a geo-referenced model touches that one key only.
    ApplyGeoReference(m_pModel, CGeoTransform(10.0, 20.0), 2.0, true);
    // Counted while the dictionary is full, so an equal count afterwards shows that the number of
    // keys did not change. The centered mark left by the height of 2.0 stays at -2.0, since
    // heights are stored negated.
    const size_t keys = dictionary->GetValues().size();
    SetUsesGeoReferencing(m_pModel, false);
    EXPECT_FALSE(m_pModel->UsesGeoReferencing());
    EXPECT_FALSE(m_pModel->IsLocationManual());
    EXPECT_EQ(dictionary->GetValues().size(), keys);
    EXPECT_EQ(DictionaryDouble(dictionary, u"ZValueCentered"), -2.0);

    // A null model is reported on stderr and the call returns. The text is compared whole, with
    // the number after the colon, so a change to the message in the helper must be matched here.
    testing::internal::CaptureStderr();
    SetUsesGeoReferencing(nullptr, true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tools/georeferencehelper:137: failed assertion `model'\n");
}

TEST_F(GeoReferenceHelperTest, ManualLocationFromTheShadowPlace)
{
    StoreLocationFromShadowInfo(nullptr, m_pModel->GetShadowInfo());
    CAttributeNamed dictionary(u"GeoReference");
    // Without shadow information the place falls back to 40.017, -105.283.
    StoreLocationFromShadowInfo(&dictionary, nullptr);
    EXPECT_EQ(DictionaryDouble(&dictionary, u"Latitude"), 40.017);
    EXPECT_EQ(DictionaryDouble(&dictionary, u"Longitude"), -105.283);
    // The stored north angle is the projection's, not the shadow north.
    m_pModel->GetShadowInfo()->SetNorthAngle(45.0);
    // Only the shadow's north angle was changed, so the angle expected is still the one for
    // 40.017, -105.283, roughly 0.18 degrees; a copied shadow north would show up as 45.
    StoreLocationFromShadowInfo(&dictionary, m_pModel->GetShadowInfo());
    EXPECT_EQ(DictionaryDouble(&dictionary, u"GeoReferenceNorthAngle"),
              CGeoTransform(40.017, -105.283).GetNorthAngle());
}

TEST_F(GeoReferenceHelperTest, CopyCarriesThePlaceByTranslationOnly)
{
    // The target outlives no operation of the active model, so nothing of it is recorded there.
    CUndoSuspend noRecording(true);
    // Declared after the suspension and so destroyed before it ends, which keeps the target's
    // destruction unrecorded too.
    CKorvantaModel target;
    CTransformation still;
    EXPECT_FALSE(CopyGeoReference(m_pModel, &target, still)); // source not geo-referenced

    CShadowInfo* shadow = m_pModel->GetShadowInfo();
    shadow->SetLatitude(45.0);
    shadow->SetLongitude(9.0);
    ApplyGeoReference(m_pModel, CGeoTransform(45.0, 9.0), 30.0, true);
    // A turn of 0.5 about z and a doubling in size are refused before the target gets a
    // dictionary, as the null check after the loop shows.
    for (const CTransformation& placement :
         {CTransformation::Rotation(CPoint3d(0, 0, 0), tavrel::geometry::CUnitVector3d(0, 0, 1), 0.5),
          CTransformation::Scaling(2.0)})
        EXPECT_FALSE(CopyGeoReference(m_pModel, &target, placement));
    EXPECT_EQ(target.GetGeoReferenceDictionary(), nullptr);

    ASSERT_TRUE(CopyGeoReference(m_pModel, &target, still));
    CAttributeNamed* copied = target.GetGeoReferenceDictionary();
    ASSERT_NE(copied, nullptr);
    EXPECT_NEAR(DictionaryDouble(copied, u"Latitude"), 45.0, 1e-6);
    EXPECT_NEAR(DictionaryDouble(copied, u"Longitude"), 9.0, 1e-6);
    EXPECT_EQ(DictionaryDouble(copied, u"ModelTranslationZ"), -30.0);
    EXPECT_EQ(DictionaryDouble(copied, u"ZValueCentered"), -30.0);
    EXPECT_TRUE(target.UsesGeoReferencing());
    EXPECT_NEAR(target.GetShadowInfo()->GetLatitude(), 45.0, 1e-6);

    // A kilometre north and 10 inches up: the new place lies north, the height adds.
    const CTransformation moved = CTransformation::Translation(CVector3d(0.0, 39370.0787401575, 10.0));
    ASSERT_TRUE(CopyGeoReference(m_pModel, &target, moved));
    // One degree of latitude is about 111.13 km here, so 1 km adds about 0.009 degrees. The
    // pointer fetched after the first copy is read again, so the second copy must write into the
    // same dictionary; the heights give -(30 + 10) = -40.
    EXPECT_NEAR(DictionaryDouble(copied, u"Latitude"), 45.0 + 1.0 / 111.13, 2e-4);
    EXPECT_NEAR(DictionaryDouble(copied, u"Longitude"), 9.0, 1e-6);
    EXPECT_EQ(DictionaryDouble(copied, u"ModelTranslationZ"), -40.0);
}

TEST_F(GeoReferenceHelperTest, LocationText)
{
    const CString format = Resource(58073);
    const CString plain = Resource(58075);
    const CString geo = Resource(58074);
    EXPECT_NE(plain, geo);
    auto expected = [&format](const CString& label, const CString& country, const CString& city,
                              const CString& latitude, const CString& longitude)
    {
        CString text;
        text.Format(static_cast<LPCTSTR>(format), static_cast<LPCTSTR>(label), static_cast<LPCTSTR>(country),
                    static_cast<LPCTSTR>(city), static_cast<LPCTSTR>(latitude),
                    static_cast<LPCTSTR>(longitude));
        return text;
    };
    const CString na(u"N/A");

    CModelWithoutShadows bare;
    EXPECT_EQ(CString(FormatModelLocation(&bare)), expected(plain, na, na, na, na));
    // The label follows the use flag, even where there is no shadow information to supply a place.
    SetUsesGeoReferencing(&bare, true);
    EXPECT_EQ(CString(FormatModelLocation(&bare)), expected(geo, na, na, na, na));

    CShadowInfo* shadow = m_pModel->GetShadowInfo();
    // SetLocation takes the longitude before the latitude, while the text shows the latitude
    // first, with four decimals and a suffix from the resources: 35.68 becomes 35.6800.
    shadow->SetLocation(CString(u"Japan"), CString(u"Tokyo"), 139.7, 35.68, 9.0);
    EXPECT_EQ(CString(FormatModelLocation(m_pModel)),
              expected(plain, CString(u"Japan"), CString(u"Tokyo"), CString("35.6800") + Resource(10012),
                       CString("139.7000") + Resource(10013)));

    testing::internal::CaptureStderr();
    EXPECT_EQ(CString(FormatModelLocation(nullptr)), expected(plain, na, na, na, na));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "macapp/MacUIServices:22: failed assertion `model != NULL'\n");
}

TEST(GeoReferenceHelper, PreparingAChangeAlwaysAgrees)
{
    EXPECT_TRUE(PrepareGeoLocationChange());
}

} // namespace
