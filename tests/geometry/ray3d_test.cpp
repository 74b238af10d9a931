/*
 * Checks rays made of an origin and a unit direction, so that a parameter is a signed distance
 * from the origin. After construction and projection come the relations to lines, planes, other
 * rays, segments and boxes, and finally the mapping by a transformation. The segment test treats
 * the ray as a full line in both directions, whereas the box test looks forward only. In the two
 * tables the expected outputs are compared on a hit and ignored on a miss.
 */
#include "geometry/ray3d.h"

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::UnitNear;

CBoundingBox3d UnitBox()
{
    CBoundingBox3d b;
    b.Add(CPoint3d(0, 0, 0));
    b.Add(CPoint3d(1, 1, 1));
    return b;
}

TEST(Ray3dTest, ConstructionAndParameters)
{
    const CRay3d def;
    EXPECT_TRUE(PointNear(def.m_origin, 0, 0, 0, 0));
    EXPECT_TRUE(UnitNear(def.m_direction, 0, 0, 1, 0));
    EXPECT_TRUE(def.IsValid());

    CRay3d r;
    EXPECT_TRUE(r.Set(CPoint3d(1, 0, 0), CPoint3d(1, 0, 5)));
    EXPECT_TRUE(UnitNear(r.m_direction, 0, 0, 1));
    EXPECT_TRUE(PointNear(r.GetPoint(2), 1, 0, 2));
    // (7, 7, −3) − (1, 0, 0) projected on +z is −3: a point behind the origin gets a negative
    // parameter, not zero.
    EXPECT_DOUBLE_EQ(r.GetParameter(CPoint3d(7, 7, -3)), -3.0);
    EXPECT_TRUE(PointNear(r.ProjectPoint(CPoint3d(7, 7, -3)), 1, 0, -3));

    // Coinciding points give no direction. Set reports this and also clears the direction left by
    // the earlier call, so the ray becomes invalid instead of keeping a stale one.
    EXPECT_FALSE(r.Set(CPoint3d(2, 2, 2), CPoint3d(2, 2, 2)));
    EXPECT_FALSE(r.m_direction.IsNonZero());
    EXPECT_FALSE(r.IsValid());
}

TEST(Ray3dTest, LineRelations)
{
    const CRay3d xAxis(CPoint3d(), CUnitVector3d(1, 0, 0));
    // The sense of the direction and the place of the origin do not matter here; a sideways offset
    // of 0.0005 is tolerated, 0.002 is not.
    EXPECT_TRUE(CRay3d(CPoint3d(5, 0.0005, 0), CUnitVector3d(-1, 0, 0)).IsSameLine(xAxis));
    EXPECT_FALSE(CRay3d(CPoint3d(5, 0.002, 0), CUnitVector3d(-1, 0, 0)).IsSameLine(xAxis));
    EXPECT_FALSE(CRay3d(CPoint3d(5, 0, 0), CUnitVector3d(1, 0.1, 0)).IsSameLine(xAxis));

    EXPECT_TRUE(xAxis.LiesInPlane(CPlane()));
    EXPECT_TRUE(CRay3d(CPoint3d(0, 0, 0.0009), CUnitVector3d(1, 0, 0)).LiesInPlane(CPlane()));
    EXPECT_FALSE(CRay3d(CPoint3d(0, 0, 0.0011), CUnitVector3d(1, 0, 0)).LiesInPlane(CPlane()));
    // The origin lies in the plane but the direction climbs out of it, so both have to be tested.
    EXPECT_FALSE(CRay3d(CPoint3d(), CUnitVector3d(1, 0, 0.01)).LiesInPlane(CPlane()));

    double t = 0;
    EXPECT_TRUE(CRay3d(CPoint3d(0, 0, 5), CUnitVector3d(0, 0, -1)).Intersect(CPlane(), t));
    EXPECT_DOUBLE_EQ(t, 5.0);
    CPoint3d p;
    // The x axis lies inside the plane z = 0, so there is no single crossing point to return.
    EXPECT_FALSE(xAxis.Intersect(CPlane(), p));
}

TEST(Ray3dTest, TwoRays)
{
    const CRay3d xAxis(CPoint3d(), CUnitVector3d(1, 0, 0));
    CPoint3d p, q;
    EXPECT_TRUE(xAxis.GetClosestPoints(CRay3d(CPoint3d(3, -2, 0.0005), CUnitVector3d(0, 1, 0)), p, q));
    EXPECT_TRUE(PointNear(p, 3, 0, 0));
    EXPECT_TRUE(PointNear(q, 3, 0, 0.0005));

    EXPECT_TRUE(xAxis.Intersect(CRay3d(CPoint3d(3, -2, 0.0005), CUnitVector3d(0, 1, 0)), p));
    // The reported point is midway between the two closest points: z = 0.0005/2.
    EXPECT_TRUE(PointNear(p, 3, 0, 0.00025));
    EXPECT_FALSE(xAxis.Intersect(CRay3d(CPoint3d(3, -2, 0.5), CUnitVector3d(0, 1, 0)), p));
    // The midpoint is written even on a miss, so only the return value tells whether the rays
    // meet.
    EXPECT_TRUE(PointNear(p, 3, 0, 0.25));
    // Parallel lines: this origin and its foot on the other line, even when they coincide.
    EXPECT_FALSE(xAxis.GetClosestPoints(CRay3d(CPoint3d(4, 2, 0), CUnitVector3d(1, 0, 0)), p, q));
    EXPECT_TRUE(PointNear(p, 0, 0, 0));
    EXPECT_TRUE(PointNear(q, 0, 2, 0));
    EXPECT_FALSE(xAxis.Intersect(CRay3d(CPoint3d(4, 0, 0), CUnitVector3d(-1, 0, 0)), p));
    EXPECT_TRUE(PointNear(p, 0, 0, 0));
}

struct SegmentCase
{
    CPoint3d a, b;
    bool hit;
    double t;
};

TEST(Ray3dTest, IntersectSegmentTable)
{
    const CRay3d ray(CPoint3d(), CUnitVector3d(1, 0, 0));
    // The closest approach of the two lines decides, and it must fall between a and b, give or
    // take the tolerance. In the fourth row it is (2, 0, 0), 0.0005 before a, which still counts.
    // For a parallel segment on the line, t belongs to a, here 5.
    const SegmentCase cases[] = {
        {{2, -1, 0}, {2, 1, 0}, true, 2},
        {{3, -1, 5}, {3, 1, 5}, true, 3},          // skew: the closest point counts, the gap is not tested
        {{2, 1, 0}, {2, 3, 0}, false, 0},          // the closest point lies before a
        {{2, 0.0005, 0}, {2, 3, 0}, true, 2},      // ... but within the tolerance of a
        {{4, 0.0005, 0}, {4, 0.0005, 0}, true, 4}, // degenerate segment on the line
        {{4, 0.01, 0}, {4, 0.01, 0}, false, 0},
        {{5, 0, 0}, {6, 0, 0}, true, 5},     // parallel, on the line
        {{5, 1, 0}, {6, 1, 0}, false, 0},    // parallel, off the line
        {{-3, -1, 0}, {-3, 1, 0}, true, -3}, // behind the origin still meets the line
    };
    for (const SegmentCase& c : cases)
    {
        double t = 99;
        EXPECT_EQ(ray.IntersectSegment(c.a, c.b, t), c.hit) << c.a << c.b;
        if (c.hit)
        {
            EXPECT_NEAR(t, c.t, 1e-12) << c.a << c.b;
        }
    }
}

struct BoxHitCase
{
    CPoint3d origin;
    CUnitVector3d direction;
    bool hit;
    CPoint3d point;
    int face;
};

TEST(Ray3dTest, FirstHitOnBox)
{
    // Faces 1 and 2 are low and high x, 3 and 4 low and high y, 5 and 6 low and high z; 0 means
    // the origin is already inside and is itself the hit. The diagonal ray meets the edge x = 0, y
    // = 0 and reports the x face. In the last row x = 0 is reached at y = 0.5 + 2 = 2.5, outside
    // the box.
    const BoxHitCase cases[] = {
        {{0.5, 0.5, 0.5}, {1, 0, 0}, true, {0.5, 0.5, 0.5}, 0},
        {{-1, 0.5, 0.5}, {1, 0, 0}, true, {0, 0.5, 0.5}, 1},
        {{2, 0.5, 0.5}, {-1, 0, 0}, true, {1, 0.5, 0.5}, 2},
        {{0.5, -2, 0.5}, {0, 1, 0}, true, {0.5, 0, 0.5}, 3},
        {{0.5, 3, 0.5}, {0, -1, 0}, true, {0.5, 1, 0.5}, 4},
        {{0.5, 0.5, -3}, {0, 0, 1}, true, {0.5, 0.5, 0}, 5},
        {{0.5, 0.5, 3}, {0, 0, -1}, true, {0.5, 0.5, 1}, 6},
        {{-1, -1, 0.5}, {1, 1, 0}, true, {0, 0, 0.5}, 1},
        {{-1, 0.5, 0.5}, {-1, 0, 0}, false, {}, 0}, // pointing away
        {{-1, 2, 0.5}, {1, 0, 0}, false, {}, 0},    // passing beside
        {{-1, 0.5, 0.5}, {1, 2, 0}, false, {}, 1},  // reaches x = 0 above the box
    };
    const CBoundingBox3d box = UnitBox();
    for (const BoxHitCase& c : cases)
    {
        CPoint3d p(9, 9, 9);
        int face = -1;
        EXPECT_EQ(CRay3d(c.origin, c.direction).Intersect(box, p, face), c.hit) << c.origin;
        if (c.hit)
        {
            EXPECT_EQ(face, c.face) << c.origin;
            EXPECT_TRUE(PointNear(p, c.point.m_x, c.point.m_y, c.point.m_z)) << c.origin;
        }
    }
    CPoint3d p;
    int face = 5;
    // An empty box cannot be hit, and face is reset from 5 to 0.
    EXPECT_FALSE(CRay3d().Intersect(CBoundingBox3d(), p, face));
    EXPECT_EQ(face, 0);
}

TEST(Ray3dTest, Transform)
{
    CRay3d r(CPoint3d(1, 0, 0), CUnitVector3d(1, 0, 0));
    // The right factor acts first: (1, 0, 0) is doubled to (2, 0, 0) and then lifted to (2, 0, 5).
    const CTransformation T = CTransformation::Translation(CVector3d(0, 0, 5)) * CTransformation::Scaling(2);
    r.Transform(T);
    EXPECT_TRUE(PointNear(r.m_origin, 2, 0, 5));
    EXPECT_TRUE(UnitNear(r.m_direction, 1, 0, 0));

    CRay3d s(CPoint3d(1, 0, 0), CUnitVector3d(1, 0, 0));
    // The direction stays a unit vector, so the stretch is returned instead: parameter t on the
    // old ray corresponds to 2t on the new one.
    EXPECT_DOUBLE_EQ(T.Transform(s), 2.0);
    EXPECT_TRUE(PointNear(s.m_origin, 2, 0, 5));
    const CRay3d copy = T * CRay3d(CPoint3d(), CUnitVector3d(0, 1, 0));
    EXPECT_TRUE(PointNear(copy.m_origin, 0, 0, 5));
    EXPECT_TRUE(UnitNear(copy.m_direction, 0, 1, 0));
    CRay3d unchanged;
    EXPECT_EQ(CTransformation().Transform(unchanged), 1.0);
}

} // namespace
} // namespace tavrel::geometry
