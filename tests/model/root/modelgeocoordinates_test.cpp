#include "model/root/modelgeocoordinates.h"

#include <gtest/gtest.h>

#include "model/options/shadowinfo.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::geometry::CPoint3d;

namespace
{

class ModelGeoCoordinatesTest : public UnrecordedModelTest
{
};

TEST_F(ModelGeoCoordinatesTest, WithoutModelOrShadowInformationTheLocationIsTheOrigin)
{
    const CGeoLatLong none = GetModelLatLong(nullptr);
    EXPECT_EQ(none.m_dLatitude, 0.0);
    EXPECT_EQ(none.m_dLongitude, 0.0);

    m_pModel->GetShadowInfo()->SetLatitude(40.0);
    CShadowInfo* pKept = m_pModel->m_pShadowInfo;
    m_pModel->m_pShadowInfo = nullptr;
    const CGeoLatLong missing = GetModelLatLong(m_pModel);
    EXPECT_EQ(missing.m_dLatitude, 0.0);
    EXPECT_EQ(missing.m_dLongitude, 0.0);
    // The origin of the model is then at latitude and longitude 0, north along y.
    const CPoint3d north = LatLongToModelPoint(CGeoLatLong(0.001, 0.0), m_pModel);
    EXPECT_NEAR(north.m_x, 0.0, 1e-6);
    EXPECT_GT(north.m_y, 0.0);
    m_pModel->m_pShadowInfo = pKept;
}

// The model's location (its shadow place) maps to the model origin, and the conversions around it
// turn with the north angle and invert each other, through UTM too.
TEST_F(ModelGeoCoordinatesTest, ModelPointsConvertAroundTheShadowPlaceAndNorthAngle)
{
    CShadowInfo* pInfo = m_pModel->GetShadowInfo();
    pInfo->SetLatitude(47.37);
    pInfo->SetLongitude(8.54);
    const CGeoLatLong place = GetModelLatLong(m_pModel);
    EXPECT_DOUBLE_EQ(place.m_dLatitude, 47.37);
    EXPECT_DOUBLE_EQ(place.m_dLongitude, 8.54);

    const CPoint3d origin = LatLongToModelPoint(place, m_pModel);
    EXPECT_NEAR(origin.m_x, 0.0, 1e-6);
    EXPECT_NEAR(origin.m_y, 0.0, 1e-6);

    for (double northAngle : {0.0, 30.0, -75.0})
    {
        pInfo->SetNorthAngle(northAngle);
        const CGeoLatLong nearby(47.371, 8.542);
        const CPoint3d p = LatLongToModelPoint(nearby, m_pModel);
        EXPECT_EQ(p.m_z, 0.0);
        const CPoint3d expected = LatLongToModelPoint(nearby, place, pInfo->GetNorthAngle());
        EXPECT_NEAR(p.m_x, expected.m_x, 1e-6) << northAngle;
        EXPECT_NEAR(p.m_y, expected.m_y, 1e-6) << northAngle;
        const CGeoLatLong back = ModelPointToLatLong(CPoint3d(p.m_x, p.m_y, 120.0), m_pModel);
        EXPECT_NEAR(back.m_dLatitude, nearby.m_dLatitude, 1e-9) << northAngle;
        EXPECT_NEAR(back.m_dLongitude, nearby.m_dLongitude, 1e-9) << northAngle;

        const CUTMCoordinate utm = ModelPointToUTM(p, m_pModel);
        EXPECT_EQ(utm.m_nZone, 32);
        // Through the grid and back within the series' precision, a few hundredths of an inch.
        const CPoint3d again = UTMToModelPoint(utm, m_pModel);
        EXPECT_NEAR(again.m_x, p.m_x, 0.05) << northAngle;
        EXPECT_NEAR(again.m_y, p.m_y, 0.05) << northAngle;
    }
}

} // namespace
