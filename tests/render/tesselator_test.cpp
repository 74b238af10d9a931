/*
 * Hands model faces to Tesselator and checks the primitive it fills: a simple face becomes one
 * polygon, while a hole, a concave outline or a spur gives a list of triangles. Expected vertex
 * counts, areas and normals are worked out by hand from small coordinates. The last test covers
 * input that GLU refuses and calls the primitive callbacks directly, which write to the record
 * named in the latest Tesselate call.
 */
#include "render/tesselator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/algorithms/vertexnormalcalculator.h"
#include "platform/glu/tessellator.h"
#include "tests/support/facemodel_helpers.h"

namespace korvanta::graphics
{
namespace
{

using tavrel::geometry::CPoint3d;

// Compares each component by itself, not the distance between the points. A NaN component fails,
// since every comparison with NaN is false.
bool Near(const Qon::Math::qxVec3f& v, double x, double y, double z, double tol = 1e-6)
{
    return std::fabs(v.x - x) < tol && std::fabs(v.y - y) < tol && std::fabs(v.z - z) < tol;
}

class TesselatorTest : public kvtest::FaceModelTest
{
};

TEST_F(TesselatorTest, AConvexQuadIsOnePolygonInLoopOrderWithThePlaneNormal)
{
    const std::vector<P> corners{{0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {0, 1, 1}};
    // The plane (0, 0, 1, -1) is z - 1 = 0, which holds the four corners at z = 1 and has the
    // normal (0, 0, 1) expected below.
    CFace* face =
        Face({corners[0], corners[1], corners[2], corners[3]}, tavrel::geometry::CPlane(0, 0, 1, -1));
    ASSERT_TRUE(Tesselator::IsSimpleFace(face));
    Primitive record;
    Tesselator().Tesselate(face, &record);
    EXPECT_EQ(record.type(), PRIMITIVE_TYPE_POLYGON);
    ASSERT_EQ(record.size(), 4u);
    // The loop may start at any corner; from there the order is the loop's.
    size_t start = 0;
    // If no vertex matches, start stops at 4 and the assertion after the loop ends the test before
    // the record is indexed from it.
    while (start < 4 && !Near(record.vertices()[start].position, 0, 0, 1))
        ++start;
    ASSERT_LT(start, 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        // The index wraps round the loop: with start 2, the corners 0 to 3 are compared with
        // vertices 2, 3, 0 and 1.
        const PrimitiveVertex& v = record.vertices()[(start + k) % 4];
        EXPECT_TRUE(Near(v.position, corners[k].m_x, corners[k].m_y, corners[k].m_z)) << k;
        EXPECT_TRUE(Near(v.normal, 0, 0, 1)) << k;
    }
}

TEST_F(TesselatorTest, HolesAndConcaveOutlinesBecomeTrianglesWithNormals)
{
    CFace* holed = Face({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
    Hole(holed, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    CFace* concave = Face({{10, 0, 0}, {13, 0, 0}, {13, 3, 0}, {12, 3, 0}, {12, 1, 0}, {10, 1, 0}});
    struct Case
    {
        CFace* face;
        size_t vertices;
    };
    // An outline with n corners in all and h holes splits into n + 2h - 2 triangles. The holed
    // square has 8 + 2 - 2 = 8, so 24 vertices; the L shape has 6 - 2 = 4, so 12.
    for (const Case& c : {Case{holed, 24}, Case{concave, 12}})
    {
        EXPECT_FALSE(Tesselator::IsSimpleFace(c.face));
        Primitive record;
        Tesselator().Tesselate(c.face, &record);
        EXPECT_EQ(record.type(), PRIMITIVE_TYPE_TRIANGLES);
        EXPECT_EQ(record.size() % 3, 0u);
        EXPECT_EQ(record.size(), c.vertices);
        for (const PrimitiveVertex& v : record.vertices())
            EXPECT_TRUE(Near(v.normal, 0, 0, 1));
    }

    // One tesselator serves face after face.
    Tesselator tesselator;
    // Each face gets its own record, and the second must hold 12 vertices, not 36: nothing of the
    // first face may carry over.
    Primitive first, second;
    tesselator.Tesselate(holed, &first);
    tesselator.Tesselate(concave, &second);
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(second.size(), 12u);
}

TEST_F(TesselatorTest, ASpurOutOfATriangleAddsNothingToItsTriangles)
{
    // The triangle (0, 0), (2, 0), (0, 2) with a spur out to (-1, -1) and back, listed from the spur's
    // tip, whose edge is the first one made: the triangles cover the triangle and nothing more.
    CFace* spur = Face({{-1, -1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}});
    Primitive record;
    Tesselator().Tesselate(spur, &record);
    ASSERT_EQ(record.type(), PRIMITIVE_TYPE_TRIANGLES);
    ASSERT_EQ(record.size() % 3, 0u);
    double area = 0.0;
    const std::vector<PrimitiveVertex>& v = record.vertices();
    for (size_t i = 0; i + 3 <= v.size(); i += 3)
    {
        const Qon::Math::qxVec3f a = v[i + 1].position - v[i].position, b = v[i + 2].position - v[i].position;
        // Half the z of the cross product is a signed area, so a triangle wound the other way
        // would subtract. The sum must be 2 * 2 / 2 = 2.
        area += 0.5 * (a.x * b.y - a.y * b.x);
    }
    EXPECT_NEAR(area, 2.0, 1e-6);
    // The area alone would miss a flat sliver along the spur. The triangle has x + y >= 0
    // throughout, while the spur's tip gives -2.
    for (const PrimitiveVertex& corner : v)
        EXPECT_GE(corner.position.x + corner.position.y, -1e-6) << "inside the triangle's side of the spur";
}

TEST_F(TesselatorTest, ASmoothConvexFaceCarriesItsCornerNormals)
{
    // A fold along the smooth edge x = 0 between a top facing +z and a side facing -x.
    CFace* top = Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Face({{0, 0, 0}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}},
         tavrel::geometry::CPlane(P(0, 0, 0), P(0, 1, 0), P(0, 1, -1)));
    E({0, 0, 0}, {0, 1, 0})->SetSmooth(true);
    // The normals are calculated after the edge is made smooth, because the blend across the fold
    // depends on that flag.
    m_pModel->GetRootComponent()->GetVertexNormals()->Calculate(m_pModel->GetRootComponent());
    ASSERT_TRUE(top->HasSmoothShading());
    Primitive record;
    Tesselator().Tesselate(top, &record);
    ASSERT_EQ(record.type(), PRIMITIVE_TYPE_POLYGON);
    ASSERT_EQ(record.size(), 4u);
    // On the fold the normals (0, 0, 1) and (-1, 0, 0) add up to (-1, 0, 1), which at unit length
    // is (-h, 0, h) with h about 0.707. The corners at x = 1 touch no smooth edge and keep the
    // face's normal.
    const double h = std::sqrt(0.5);
    for (const PrimitiveVertex& v : record.vertices())
    {
        if (v.position.x == 0.0f)
            EXPECT_TRUE(Near(v.normal, -h, 0, h)) << v.position.y;
        else
            EXPECT_TRUE(Near(v.normal, 0, 0, 1)) << v.position.y;
    }
}

TEST_F(TesselatorTest, WhatGLUCannotTakeLeavesTheRecordEmptyOrPartial)
{
    // Beyond GLU's coordinate limit, and a loop whose corners all lie on one line.
    CFace* huge = Face({{0, 0, 0}, {1e200, 0, 0}, {1e200, 1e200, 0}, {0, 1e200, 0}});
    // The hole keeps the face from being a simple one, so it has to go through GLU instead of
    // being copied out as a polygon.
    Hole(huge, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    Primitive record;
    Tesselator().Tesselate(huge, &record);
    // An empty record passes too, as 0 % 3 is 0; what is ruled out is a triangle cut short.
    EXPECT_EQ(record.size() % 3, 0u);
    EXPECT_NE(record.type(), PRIMITIVE_TYPE_POLYGON);

    // A kind this record cannot hold is reported; its vertices are still kept.
    Tesselator tesselator;
    Primitive fan;
    // The null face adds no vertices but makes fan the record that the direct calls below write
    // to, as the final size of 1 shows.
    tesselator.Tesselate(nullptr, &fan);
    testing::internal::CaptureStderr();
    tesselator.BeginPrimitive(platform::glu::kTriangleFan);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed assertion `0'"), std::string::npos);
    tesselator.AddVertex(CPoint3d(1, 2, 3));
    EXPECT_EQ(fan.type(), PRIMITIVE_TYPE_NONE);
    ASSERT_EQ(fan.size(), 1u);
    EXPECT_TRUE(Near(fan.vertices()[0].position, 1, 2, 3));
}

} // namespace
} // namespace korvanta::graphics
