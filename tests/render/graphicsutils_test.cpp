/*
 * Checks the helpers that carry boxes, planes, normals, matrices and colours between the model's
 * types and the engine's, and those that lay out vertex arrays. The fixture is the plain pipeline
 * one, which starts the engine before the pooled objects here are made but opens no drawing
 * surface. Matrices act on row vectors, so a translation sits in elements 12 to 14. Null or
 * impossible arguments are expected to come back as a report or a null pointer.
 */
#include "render/graphicsutils.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/gfx/qxVertexArray.h"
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
    // The target starts out larger than the source on each side, so a conversion that extended the
    // old box instead of replacing it would leave a 9 behind.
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
    // A point at z = 2 goes to 2 * 3 + 1 = 7. The plane's raw image is (0, 0, 1/3, -7/3), and
    // dividing by the normal's length of 1/3 gives (0, 0, 1, -7).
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
    // Moved like a direction, (0, 1, 0) would become (2, 1, 0), whose product with the in-plane
    // (1, 0, 0) is 2. The product is zero when a normal goes through the inverse transpose.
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
    // (1, 1, 1) moved by (4, 5, 6) is (5, 6, 7). The way back through ToTransformation must move a
    // point alike, hence y = 6 below.
    moved.transformPoint(qxVec3f(1, 1, 1), m);
    EXPECT_FLOAT_EQ(moved.x, 5.0f);
    EXPECT_FLOAT_EQ(moved.z, 7.0f);
    tavrel::geometry::CTransformation back;
    ToTransformation(m, back);
    tavrel::geometry::CPoint3d p(1, 1, 1);
    back.Transform(p);
    EXPECT_DOUBLE_EQ(p.Y(), 6.0);

    float colour[4];
    // Channels are divided by 255, with alpha last: 51 / 255 = 0.2 and 102 / 255 = 0.4.
    ColorToVec4f(colour, tavrel::utils::CColor(255, 0, 51, 102));
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.2f);
    EXPECT_FLOAT_EQ(colour[3], 0.4f);
    // A float holds -1.25 and 1e10 exactly, so narrowing loses nothing and the results can be
    // compared for equality.
    const double in[4] = {0.5, -1.25, 3.0, 1e10};
    float out[4];
    ToVec4f(out, in);
    EXPECT_EQ(out[1], -1.25f);
    EXPECT_EQ(out[3], 1e10f);
}

TEST_F(GraphicsUtilsTest, ArraysMadeForWritingHoldWhatIsWrittenInTheLayoutAsked)
{
    // The points as the positions of a fresh geometry, every one where it belongs; none at all gives an
    // empty array.
    const qxVec3f points[] = {{1, 2, 3}, {-4, 5.5f, 6}, {7, 8, -9}};
    for (unsigned int count : {3u, 0u})
    {
        SCOPED_TRACE(count);
        Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(points, count);
        Qon::Gfx::qxVertexArray* vertices = geometry->getVertexArray();
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ((unsigned int)vertices->getVertexFormat(), Qon::Gfx::qxVertexFormat::kPositions);
        // Three floats of four bytes, with no gap between positions.
        EXPECT_EQ(vertices->getStride(), 12);
        ASSERT_EQ(vertices->getVertexCount(), count);
        for (unsigned int i = 0; i < count; ++i)
        {
            qxVec3f p;
            ASSERT_TRUE(vertices->getPosition(i, p));
            EXPECT_EQ(p, points[i]) << i;
        }
    }

    // A geometry that held vertices of another layout takes the one asked, at the count asked: nothing
    // of the old vertices stays for a writer to miss.
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry;
    geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    const unsigned int coloured = Qon::Gfx::qxVertexFormat::kPositions | Qon::Gfx::qxVertexFormat::kColors;
    // The old layout has colours and more vertices than are asked for next, so a leftover of
    // either would show.
    ASSERT_EQ(geometry->configureVertexArray(Qon::Gfx::qxVertexFormat(coloured), 9, 0, nullptr), 1);
    const unsigned int lit = Qon::Gfx::qxVertexFormat::kPositions | Qon::Gfx::qxVertexFormat::kNormals;
    Qon::Gfx::qxVertexArray* vertices = ConfigureVertexArrayForWriting(geometry.get(), lit, 4, 1);
    // The result is the geometry's own array, so what is written through it lands in the geometry.
    ASSERT_EQ(vertices, geometry->getVertexArray());
    EXPECT_EQ((unsigned int)vertices->getVertexFormat(), lit);
    EXPECT_EQ(vertices->getVertexCount(), 4u);
    // Twelve bytes of position and twelve of normal.
    EXPECT_EQ(vertices->getStride(), 24);
    EXPECT_EQ(vertices->getFlags(), 1u);
    unsigned int colour = 0;
    EXPECT_FALSE(vertices->getColor(0, colour));
    // A size the array cannot take makes none.
    EXPECT_EQ(ConfigureVertexArrayForWriting(geometry.get(), lit, 0xFFFFFFFFu), nullptr);
    // Both failures give a null pointer, so a caller has to test the result before writing through
    // it.
    EXPECT_EQ(ConfigureVertexArrayForWriting(nullptr, lit, 4), nullptr);
}

} // namespace korvanta::graphics
