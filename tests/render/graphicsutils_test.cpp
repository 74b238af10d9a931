#include "render/graphicsutils.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxVolume.h"
#include "foundation/color.h"
#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

using Qon::Math::qxMatrix44f;
using Qon::Math::qxVec3f;

namespace
{
using GraphicsUtilsTest = PipelineTest;
}

TEST_F(GraphicsUtilsTest, BoxConvertsExactlyAndANullBoxIsReported)
{
    tavrel::geometry::CBoundingBox3d box;
    box.Add(tavrel::geometry::CPoint3d(0, 0, 0));
    box.Add(tavrel::geometry::CPoint3d(1, 2, 3));
    Qon::qxSmartPointer<Qon::Math::qxAABox> qx;
    qx.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    qx->set(qxVec3f(-9, -9, -9), qxVec3f(9, 9, 9));
    ToAABox(box, qx.get());
    EXPECT_EQ(qx->_min.x, 0.0f);
    EXPECT_EQ(qx->_min.y, 0.0f);
    EXPECT_EQ(qx->_min.z, 0.0f);
    EXPECT_EQ(qx->_max.x, 1.0f);
    EXPECT_EQ(qx->_max.y, 2.0f);
    EXPECT_EQ(qx->_max.z, 3.0f);

    std::string printed = CapturedOutput([&] { ToAABox(box, nullptr); });
    EXPECT_NE(printed.find("failed assertion `qx_box != NULL'"), std::string::npos);
}

TEST_F(GraphicsUtilsTest, PlanesAndNormalsMoveWithTheMatrix)
{
    const float plane[4] = {0.0f, 0.0f, 1.0f, -2.0f}; // z = 2
    float out[4];
    TransformPlane(out, plane, qxMatrix44f::identityMatrix);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], plane[i]) << i;

    // Scale z by 3 and move by (0, 0, 1): the plane becomes z = 7, its normal still of unit length.
    qxMatrix44f m = qxMatrix44f::identityMatrix;
    m[10] = 3.0f;
    m[14] = 1.0f;
    TransformPlane(out, plane, m);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(out[3], -7.0f);

    // A shear keeps the transformed normal perpendicular to transformed directions in the plane.
    qxMatrix44f shear = qxMatrix44f::identityMatrix;
    shear[4] = 2.0f; // x += 2 y
    qxVec3f normal;
    TransformNormal(normal, qxVec3f(0, 1, 0), shear);
    qxVec3f inPlane;
    inPlane.transformVector(qxVec3f(1, 0, 0), shear);
    EXPECT_NEAR(normal.x * inPlane.x + normal.y * inPlane.y + normal.z * inPlane.z, 0.0f, 1e-6f);
}

TEST_F(GraphicsUtilsTest, MatricesColoursAndPlanesConvertElementWise)
{
    tavrel::geometry::CTransformation move;
    move.SetTranslation(tavrel::geometry::CVector3d(4, 5, 6));
    qxMatrix44f m;
    ToMatrix44f(move, m);
    // Row vectors: the translation in the fourth row.
    EXPECT_FLOAT_EQ(m[12], 4.0f);
    EXPECT_FLOAT_EQ(m[13], 5.0f);
    EXPECT_FLOAT_EQ(m[14], 6.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    qxVec3f moved;
    moved.transformPoint(qxVec3f(1, 1, 1), m);
    EXPECT_FLOAT_EQ(moved.x, 5.0f);
    EXPECT_FLOAT_EQ(moved.z, 7.0f);
    tavrel::geometry::CTransformation back;
    ToTransformation(m, back);
    tavrel::geometry::CPoint3d p(1, 1, 1);
    back.Transform(p);
    EXPECT_DOUBLE_EQ(p.Y(), 6.0);

    float colour[4];
    ColorToVec4f(colour, tavrel::utils::CColor(255, 0, 51, 102));
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.2f);
    EXPECT_FLOAT_EQ(colour[3], 0.4f);
    const double in[4] = {0.5, -1.25, 3.0, 1e10};
    float out[4];
    ToVec4f(out, in);
    EXPECT_EQ(out[1], -1.25f);
    EXPECT_EQ(out[3], 1e10f);
}

} // namespace korvanta::graphics
