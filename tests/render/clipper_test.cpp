/*
 * Checks the clipping of polygons and model faces against a Polytope, a set of planes that each
 * keep their positive side. Vertex lists are clipped directly first, which shows the new corners,
 * their normals and what is appended. A further test covers the outcodes, one bit per plane, and
 * the limit of 32 planes. Whole faces then go through ClipFace, where positions and areas show
 * what was kept.
 */
#include "render/clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/korvanta/Polytope.h"
#include "tests/support/facemodel_helpers.h"

namespace korvanta::graphics
{
namespace
{

using Qon::korvanta::Polytope;
using Qon::Math::qxVec3f;

PrimitiveVertex V(float x, float y, float z, float nx = 0, float ny = 0, float nz = 1)
{
    return PrimitiveVertex{qxVec3f(x, y, z), qxVec3f(nx, ny, nz)};
}

// Keeps x >= 0 and y >= 0.
Polytope Corner()
{
    Polytope polytope;
    polytope.AddPlane(1, 0, 0, 0);
    polytope.AddPlane(0, 1, 0, 0);
    return polytope;
}

double TriangleArea(const std::vector<PrimitiveVertex>& v)
{
    // Sums signed areas in the xy plane and ignores z. Counterclockwise triangles count as
    // positive, so a reversed one would lower the sum.
    double area = 0.0;
    for (size_t i = 0; i + 3 <= v.size(); i += 3)
    {
        const qxVec3f a = v[i + 1].position - v[i].position, b = v[i + 2].position - v[i].position;
        area += 0.5 * (a.x * b.y - a.y * b.x);
    }
    return area;
}

TEST(Clipper, ATriangleWithOneCornerOutsideBecomesAQuadrilateralAndTwoFanTriangles)
{
    Polytope polytope;
    polytope.AddPlane(1, 0, 0, 0);
    // The normals differ so that the new corners show they are interpolated, not renormalised.
    const PrimitiveVertex triangle[] = {V(-1, 0, 0, 1, 0, 0), V(1, 0, 0, 0, 0, 1), V(1, 2, 0, 0, 0, 1)};
    std::vector<PrimitiveVertex> out;
    // The sides are cut at (0, 0) and (0, 1), leaving (0, 0), (1, 0), (1, 2) and (0, 1). The
    // result is 2 here, against 1 for a triangle kept whole and 0 when nothing is left.
    ASSERT_EQ(ClipPolygon(polytope, triangle, triangle + 3, out), 2);
    ASSERT_EQ(out.size(), 4u);
    for (const PrimitiveVertex& v : out)
        EXPECT_GE(v.position.x, 0.0f);
    // The crossing on the side from (-1, 0) to (1, 0) lies halfway: its normal is the plain mean.
    bool bFound = false;
    for (const PrimitiveVertex& v : out)
        if (v.position.x == 0.0f && v.position.y == 0.0f)
        {
            bFound = true;
            // The mean of (1, 0, 0) and (0, 0, 1) is (0.5, 0, 0.5); at unit length both parts
            // would be about 0.707.
            EXPECT_FLOAT_EQ(v.normal.x, 0.5f);
            EXPECT_FLOAT_EQ(v.normal.z, 0.5f);
        }
    EXPECT_TRUE(bFound);

    Primitive fan;
    AppendTriangleFan(out, fan);
    EXPECT_EQ(fan.size(), 6u);
    // The cut-off corner is the triangle (-1, 0), (0, 0), (0, 1).
    EXPECT_NEAR(TriangleArea(fan.vertices()), 2.0 - 0.5, 1e-6);
}

TEST(Clipper, OutcodesDecideWholePolygonsWithoutSteps)
{
    const Polytope polytope = Corner();
    struct Case
    {
        const char* name;
        std::vector<PrimitiveVertex> polygon;
        int expected;
    };
    // Bit 0 stands for x < 0 and bit 1 for y < 0. The last case has the codes 1, 3 and 2, which
    // share no bit, so it cannot be rejected at once. Cutting at x = 0 leaves points with y <=
    // -0.5, and the second plane removes those.
    const Case cases[] = {
        {"inside, one corner on a plane", {V(0, 1, 0), V(2, 1, 0), V(2, 3, 0)}, 1},
        {"outside one plane", {V(-1, 1, 0), V(-2, 1, 0), V(-2, 3, 0)}, 0},
        // No single plane has every corner outside, yet nothing is inside: the steps empty it.
        {"outside beside the corner", {V(-1, 0.5f, 0), V(-1, -1, 0), V(0.5f, -1, 0)}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The vertex already in the list must survive, because ClipPolygon appends to its output.
        std::vector<PrimitiveVertex> out{V(9, 9, 9)};
        EXPECT_EQ(ClipPolygon(polytope, c.polygon.data(), c.polygon.data() + c.polygon.size(), out),
                  c.expected);
        if (c.expected == 1)
        {
            ASSERT_EQ(out.size(), c.polygon.size() + 1);
            for (size_t i = 0; i < c.polygon.size(); ++i)
                EXPECT_EQ(out[i + 1].position, c.polygon[i].position);
        }
        else
        {
            EXPECT_EQ(out.size(), 1u) << "nothing appended";
        }
    }
}

TEST(Clipper, APolytopeHoldsThirtyTwoPlanesAndOutcodesUseOneBitEach)
{
    Polytope polytope;
    // Plane i keeps z >= i, and AddPlane returns the index it filled.
    for (int i = 0; i < Polytope::kMaxPlanes; ++i)
        EXPECT_EQ(polytope.AddPlane(0, 0, 1, -i), i);
    testing::internal::CaptureStderr();
    // A full polytope prints the failure, returns -1 and keeps its 32 planes.
    EXPECT_EQ(polytope.AddPlane(1, 0, 0, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `NumPlanes() < 32'"),
              std::string::npos);
    EXPECT_EQ(polytope.NumPlanes(), 32);

    // ComputeOutcode writes a distance for each plane, so the buffer needs room for all 32.
    std::vector<float> distances(32);
    EXPECT_EQ(polytope.ComputeOutcode(qxVec3f(0, 0, -1), distances.data()), 0xFFFFFFFFu);
    EXPECT_EQ(polytope.ComputeOutcode(qxVec3f(0, 0, 31), distances.data()), 0u) << "31 is on the last plane";
    // Only plane 31 is negative here, 30.5 - 31 = -0.5, so bit 31 alone is set. A distance of
    // exactly 0, as at z = 31, leaves its bit clear.
    EXPECT_EQ(polytope.ComputeOutcode(qxVec3f(0, 0, 30.5f), distances.data()), 0x80000000u);
    EXPECT_FLOAT_EQ(distances[31], -0.5f);

    // A volume built from more planes keeps the first 32.
    std::vector<Polytope::Plane> many(40, Polytope::Plane{0, 0, 1, 0});
    const Polytope built(many);
    EXPECT_EQ(built.NumPlanes(), 32);
    EXPECT_EQ(built.ComputeOutcode(qxVec3f(0, 0, -1), distances.data()), 0xFFFFFFFFu);
}

class ClipperFaces : public kvtest::FaceModelTest
{
};

TEST_F(ClipperFaces, PolygonFacesStayOnePolygonAndTriangulatedFacesComeBackAsTriangles)
{
    const Polytope polytope = []
    {
        Polytope p;
        p.AddPlane(-1, 0, 0, 1.5); // x <= 1.5
        p.AddPlane(0, -1, 0, 1.5); // y <= 1.5
        return p;
    }();
    CFace* square = Face({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    Primitive polygon;
    ClipFace(polytope, square, &polygon);
    EXPECT_EQ(polygon.type(), PRIMITIVE_TYPE_POLYGON);
    // The 2 by 2 square is trimmed to 1.5 by 1.5 and still has four corners.
    EXPECT_EQ(polygon.size(), 4u);
    for (const PrimitiveVertex& v : polygon.vertices())
        EXPECT_TRUE(v.position.x <= 1.5f && v.position.y <= 1.5f);

    CFace* holed = Face({{10, 0, 0}, {13, 0, 0}, {13, 3, 0}, {10, 3, 0}});
    Hole(holed, {{11, 1, 0}, {11, 2, 0}, {12, 2, 0}, {12, 1, 0}});
    Polytope left;
    left.AddPlane(-1, 0, 0, 11.5); // x <= 11.5
    Primitive triangles;
    ClipFace(left, holed, &triangles);
    EXPECT_EQ(triangles.type(), PRIMITIVE_TYPE_TRIANGLES);
    EXPECT_EQ(triangles.size() % 3, 0u);
    // The ring left of x = 11.5: 1.5 x 3 less the hole's 0.5 x 1.
    EXPECT_NEAR(TriangleArea(triangles.vertices()), 4.0, 1e-5);

    testing::internal::CaptureStderr();
    // The target is valid, so the null face alone trips the joint check, and the call returns
    // after reporting it.
    ClipFace(left, nullptr, &triangles);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(face != NULL) && (clipped_polygon != NULL)"),
              std::string::npos);
}

} // namespace
} // namespace korvanta::graphics
