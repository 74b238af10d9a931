/*
 * Exercises planes stored as ax + by + cz + d = 0, where the side the normal points to counts as
 * above, and the builder that derives a plane from points added one at a time. Most planes are
 * perpendicular to an axis, so the expected coefficients can be read off: z = 5 is (0, 0, 1, -5),
 * or (0, 0, -1, 5) when reversed. Orientation, box, and clipping rules are laid out as tables of
 * cases run through one loop. Many boundary cases sit just either side of the length tolerance of
 * 0.001.
 */
#include "geometry/plane.h"

#include <cmath>
#include <limits>

#include "geometry/boundingbox.h"
#include "geometry/ray3d.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::UnitNear;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Component of a unit normal that leans equally towards two axes.
const double kH = std::sqrt(0.5);

::testing::AssertionResult PlaneNear(const CPlane& p, double a, double b, double c, double d,
                                     double eps = 1e-12)
{
    // Compares the four coefficients one by one, so a reversed plane is not near although it holds
    // the same points. A NaN coefficient fails as well, since every comparison has to be true.
    if (std::fabs(p.m_a - a) <= eps && std::fabs(p.m_b - b) <= eps && std::fabs(p.m_c - c) <= eps &&
        std::fabs(p.m_d - d) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.m_a << ", " << p.m_b << ", " << p.m_c << ", " << p.m_d
                                         << ") is not (" << a << ", " << b << ", " << c << ", " << d << ")";
}

// Grows an empty box by two opposite corners.
CBoundingBox3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    CBoundingBox3d b;
    b.Add(CPoint3d(x0, y0, z0));
    b.Add(CPoint3d(x1, y1, z1));
    return b;
}

TEST(PlaneTest, Construction)
{
    EXPECT_TRUE(PlaneNear(CPlane(), 0, 0, 1, 0));
    CPlane p(1, 2, 3, 4);
    p.SetDefault();
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, 0));
    // A zero normal cannot be brought to unit length, so the coefficients stay as given, d
    // included.
    p.Set(0, 0, 0, 5);
    EXPECT_TRUE(PlaneNear(p, 0, 0, 0, 5));
    // Normalising divides d as well, which keeps the plane in place: 2z + 4 = 0 becomes z + 2 = 0.
    p.Set(0, 0, 2, 4);
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, 2));
    // The normal (3, 0, 4) has length 5, so d becomes 10 / 5 = 2.
    EXPECT_TRUE(PlaneNear(CPlane(3, 0, 4, 10), 0.6, 0, 0.8, 2));
    // From a point and a normal, d is minus their dot product, here -3.
    EXPECT_TRUE(PlaneNear(CPlane(CPoint3d(1, 2, 3), CUnitVector3d(0, 0, 1)), 0, 0, 1, -3));
    // Points running counter-clockwise as seen from above give an upward normal. Exchanging the
    // last two, as in the next check, flips the normal and the sign of d.
    EXPECT_TRUE(PlaneNear(CPlane(CPoint3d(0, 0, 5), CPoint3d(1, 0, 5), CPoint3d(0, 1, 5)), 0, 0, 1, -5));
    EXPECT_TRUE(PlaneNear(CPlane(CPoint3d(0, 0, 5), CPoint3d(0, 1, 5), CPoint3d(1, 0, 5)), 0, 0, -1, 5));
    // Collinear points: a zero normal and d = 0.
    EXPECT_TRUE(PlaneNear(CPlane(CPoint3d(1, 1, 1), CPoint3d(2, 2, 2), CPoint3d(3, 3, 3)), 0, 0, 0, 0));
    double e[4];
    EXPECT_EQ(CPlane(0, 1, 0, -2).GetEquation(e), e);
    EXPECT_EQ(e[1], 1.0);
    EXPECT_EQ(e[3], -2.0);
    CPlane broken;
    // Written straight to the member, since this puts the bad value in without going through Set
    // and its normalising.
    broken.m_b = kNaN;
    EXPECT_FALSE(broken.IsValid());
    EXPECT_TRUE(broken.m_c == 1.0 && CPlane().IsValid());
}

TEST(PlaneTest, PointsDistancesAndProjections)
{
    const CPlane p(0, 0, 1, -5);
    EXPECT_EQ(p.SignedDistanceTo(CPoint3d(1, 1, 2)), -3.0);
    EXPECT_EQ(p.DistanceTo(CPoint3d(1, 1, 2)), 3.0);
    // The point returned is the foot of the perpendicular from the origin, -d times the normal.
    EXPECT_TRUE(PointNear(p.GetPoint(), 0, 0, 5));
    // With |d| below the length tolerance the plane counts as passing through the origin, and
    // exactly the origin is returned, hence the eps of 0.
    EXPECT_TRUE(PointNear(CPlane(0, 0, 1, -0.0005).GetPoint(), 0, 0, 0, 0));
    EXPECT_TRUE(PointNear(p.ProjectPoint(CPoint3d(1, 2, 9)), 1, 2, 5));
    // Dropping the part along the normal leaves (1, 0, 0) times a factor, which is brought back to
    // unit length.
    EXPECT_TRUE(UnitNear(p.ProjectDirection(CUnitVector3d(1, 0, 1)), 1, 0, 0));
    // A direction along the normal has nothing left after projection. The result is the zero
    // vector, so callers cannot count on unit length here.
    EXPECT_TRUE(UnitNear(p.ProjectDirection(CUnitVector3d(0, 0, -1)), 0, 0, 0, 0));
    const CRay3d projected = p.ProjectRay(CRay3d(CPoint3d(1, 1, 1), CUnitVector3d(0, 1, 1)));
    EXPECT_TRUE(PointNear(projected.m_origin, 1, 1, 5));
    EXPECT_TRUE(UnitNear(projected.m_direction, 0, 1, 0));
}

TEST(PlaneTest, MovingAndReversing)
{
    CPlane p;
    // Moving by v lowers d by the dot product of the normal and v: 0 - 3 = -3.
    p += CVector3d(0, 0, 3);
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, -3));
    p.Offset(2);
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, -5));
    // The 7s lie within the plane and have no effect; only z counts, so d goes from -5 to -4.
    p -= CVector3d(7, 7, 1);
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, -4));
    p.Reverse();
    EXPECT_TRUE(PlaneNear(p, 0, 0, -1, 4));
    // The stored normal is not normalised by the move; the dot product uses a unit copy.
    CPlane q;
    q.m_c = 2.0;
    q += CVector3d(0, 0, 3);
    // The unit copy gives a dot product of 3 and so d = -3. The stored normal of length 2 would
    // have given -6.
    EXPECT_EQ(q.m_c, 2.0);
    EXPECT_EQ(q.m_d, -3.0);
}

// Coefficients before and after orienting.
struct OrientCase
{
    double in[4], out[4];
};

TEST(PlaneTest, OrientTable)
{
    // Away from the origin the orientation is the one with positive d. When |d| is below 0.001 its
    // sign is ignored and the normal decides, with z ranking before y as the last row shows. A d
    // of exactly 0.001 already counts as away from the origin, so that row stays unchanged.
    const OrientCase cases[] = {
        {{0, 0, -1, 0}, {0, 0, 1, 0}},      {{0, -1, 0, 0.0005}, {0, 1, 0, -0.0005}},
        {{0, 0, 1, -5}, {0, 0, -1, 5}},     {{0, 0, -1, 5}, {0, 0, -1, 5}},
        {{-1, 0, 0, 0}, {1, 0, 0, 0}},      {{-1, 0, 0, 0.001}, {-1, 0, 0, 0.001}},
        {{0, kH, -kH, 0}, {0, -kH, kH, 0}},
    };
    for (const OrientCase& c : cases)
    {
        CPlane p;
        p.m_a = c.in[0];
        p.m_b = c.in[1];
        p.m_c = c.in[2];
        p.m_d = c.in[3];
        // Read before Orient changes the plane: the query must give, from the unoriented state,
        // the same normal that Orient then stores.
        const CUnitVector3d oriented = p.GetOrientedNormal();
        p.Orient();
        EXPECT_TRUE(PlaneNear(p, c.out[0], c.out[1], c.out[2], c.out[3]));
        EXPECT_TRUE(UnitNear(oriented, c.out[0], c.out[1], c.out[2]));
    }
}

TEST(PlaneTest, IsEqualInEitherOrientation)
{
    const CPlane p(0, 0, 1, -5), reversed(0, 0, -1, 5);
    // The second argument asks for equal orientation as well. Without it, planes holding the same
    // points match even with opposite normals.
    EXPECT_TRUE(p.IsEqual(reversed, false, 0.001));
    EXPECT_FALSE(p.IsEqual(reversed, true, 0.001));
    EXPECT_TRUE(p.IsEqual(CPlane(0, 0, 1, -5.0009), true, 0.001));
    EXPECT_FALSE(p.IsEqual(CPlane(0, 0, 1, -5.0011), true, 0.001));
    // Through the origin the orientation is told by the normals.
    EXPECT_TRUE(CPlane(0, 0, 1, 0).IsEqual(CPlane(0, 0, -1, 0.0002), false, 0.001));
    // Both have d = 0, so comparing d alone would wrongly match these perpendicular planes.
    EXPECT_FALSE(CPlane(0, 0, 1, 0).IsEqual(CPlane(0, 1, 0, 0), false, 0.001));
    CPlane broken = p;
    broken.m_d = kNaN;
    EXPECT_FALSE(p.IsEqual(broken, false, 0.001));
    EXPECT_FALSE(p.IsEqual(broken, true, 0.001));
}

TEST(PlaneTest, ToPlaneCoordinatesIgnoresOrientation)
{
    // The same plane z = 5 with its two normals. Both orient to (0, 0, -1), and seen from that
    // side x runs the other way, so (2, 3, 5) gives (-2, 3) for both.
    const CPlane up(0, 0, 1, -5), down(0, 0, -1, 5);
    for (const CPlane& p : {up, down})
    {
        const CPoint2d q = p.ToPlaneCoordinates(CPoint3d(2, 3, 5));
        EXPECT_NEAR(q.x, -2.0, 1e-12);
        EXPECT_NEAR(q.y, 3.0, 1e-12);
    }
    // Both orient to (1, 0, 0), where y and z serve as the plane coordinates without a change of
    // sign.
    for (const CPlane& p : {CPlane(1, 0, 0, 0), CPlane(-1, 0, 0, 0)})
    {
        const CPoint2d q = p.ToPlaneCoordinates(CPoint3d(0, 2, 7));
        EXPECT_NEAR(q.x, 2.0, 1e-12);
        EXPECT_NEAR(q.y, 7.0, 1e-12);
    }
}

struct ClassifyCase
{
    CPlane plane;
    CBoundingBox3d box;
    int side;
};

TEST(PlaneTest, ClassifyBoxes)
{
    const CPlane z0(0, 0, 1, 0), down(0, 0, -1, 0), tilted(1, 1, 0, -3);
    // An empty box is above whatever the normal, and mere contact counts as straddling. The plane
    // tilted is x + y = 3: over the boxes x + y runs from 0 to 2 (below), 4 to 6 (above) and 2 to
    // 6 (straddling).
    const ClassifyCase cases[] = {
        {z0, Box(0, 0, 1, 1, 1, 2), kPlaneAbove},
        {z0, Box(0, 0, -2, 1, 1, -1), kPlaneBelow},
        {z0, Box(0, 0, -1, 1, 1, 1), kPlaneStraddles},
        {z0, Box(0, 0, 0, 1, 1, 1), kPlaneStraddles},  // touching from above
        {z0, Box(0, 0, -1, 1, 1, 0), kPlaneStraddles}, // touching from below
        {z0, CBoundingBox3d(), kPlaneAbove},           // empty
        {down, Box(0, 0, 1, 1, 1, 2), kPlaneBelow},
        {down, CBoundingBox3d(), kPlaneAbove},
        {tilted, Box(0, 0, 0, 1, 1, 1), kPlaneBelow},
        {tilted, Box(2, 2, 0, 3, 3, 1), kPlaneAbove},
        {tilted, Box(1, 1, 0, 3, 3, 1), kPlaneStraddles},
    };
    for (const ClassifyCase& c : cases)
        EXPECT_EQ(c.plane.Classify(c.box), c.side) << c.box.GetMin() << c.box.GetMax();
}

struct BelowCase
{
    CPlane plane;
    CBoundingBox3d box;
    bool below;
};

TEST(PlaneTest, IsBelowBoxes)
{
    const CPlane z0(0, 0, 1, 0), down(0, 0, -1, 0), x2(1, 0, 0, -2), tilted(1, 1, 0, -3);
    // The highest corner along the normal decides, and it must be at least 0.001 below the plane.
    // For tilted, the corner (2.1, 0.8) has x + y = 2.9 and distance -0.1 / sqrt(2), about -0.07,
    // so the box is below; (2.2, 1) gives 3.2 and is not.
    const BelowCase cases[] = {
        {z0, Box(0, 0, -2, 1, 1, -1), true},
        {z0, Box(0, 0, -2, 1, 1, -0.001), true},
        {z0, Box(0, 0, -2, 1, 1, -0.0005), false}, // within the tolerance of the plane
        {z0, Box(0, 0, -1, 1, 1, 1), false},
        {down, Box(0, 0, 1, 1, 1, 2), true},
        {down, Box(0, 0, -1, 1, 1, 2), false},
        {x2, Box(0, 0, 0, 1.5, 1, 1), true},
        {x2, Box(0, 0, 0, 2.5, 1, 1), false},
        {tilted, Box(0, 0, 0, 1, 1, 1), true},
        {tilted, Box(0, 0, 0, 2.1, 0.8, 1), true}, // near the plane, wholly below
        {tilted, Box(1, 1, 0, 3, 3, 1), false},    // straddling
        {tilted, Box(0, 0, 0, 2.2, 1, 1), false},  // one corner just above
        {tilted, Box(-10, -10, -10, -9, -9, -9), true},
    };
    for (const BelowCase& c : cases)
        EXPECT_EQ(c.plane.IsBelow(c.box), c.below) << c.box.GetMin() << c.box.GetMax();
}

// Segment ends before clipping, the result code, and the ends expected afterwards.
struct ClipCase
{
    CPoint3d p1, p2;
    int result;
    CPoint3d q1, q2;
};

TEST(PlaneTest, ClipSegmentKeepsThePartBelow)
{
    const CPlane z0(0, 0, 1, 0);
    // Code 1 means wholly above and -1 wholly below, both leaving the ends alone; 0 means the end
    // above was moved onto the plane. A segment that starts on the plane and goes down counts as
    // below. In the last row z runs from -1 to 1, so the cut is halfway, at (1, 0, 0).
    const ClipCase cases[] = {
        {{0, 0, 1}, {0, 0, 2}, 1, {0, 0, 1}, {0, 0, 2}},
        {{0, 0, -1}, {0, 0, -2}, -1, {0, 0, -1}, {0, 0, -2}},
        {{0, 0, 0}, {5, 0, -2}, -1, {0, 0, 0}, {5, 0, -2}},
        {{0, 0, 1}, {0, 0, -3}, 0, {0, 0, 0}, {0, 0, -3}},
        {{0, 0, -1}, {2, 0, 1}, 0, {0, 0, -1}, {1, 0, 0}},
    };
    for (const ClipCase& c : cases)
    {
        // ClipSegment changes its arguments in place, so it is given copies.
        CPoint3d a = c.p1, b = c.p2;
        EXPECT_EQ(z0.ClipSegment(a, b), c.result);
        EXPECT_TRUE(PointNear(a, c.q1.m_x, c.q1.m_y, c.q1.m_z));
        EXPECT_TRUE(PointNear(b, c.q2.m_x, c.q2.m_y, c.q2.m_z));
    }
}

TEST(PlaneTest, LineIntersections)
{
    const CPlane z2(0, 0, 1, -2);
    double t = -1;
    EXPECT_TRUE(z2.Intersect(CRay3d(CPoint3d(1, 1, 0), CUnitVector3d(0, 0, 1)), t));
    EXPECT_DOUBLE_EQ(t, 2.0);
    CPoint3d p;
    EXPECT_TRUE(z2.Intersect(CRay3d(CPoint3d(1, 1, 5), CUnitVector3d(0, 0, -1)), p));
    EXPECT_TRUE(PointNear(p, 1, 1, 2));
    // The direction is used as given, without normalising.
    CUnitVector3d raw;
    raw.m_z = 2.0;
    // The dot product of normal and direction is 2, so the parameter is 2 / 2 = 1, and one step of
    // length 2 ends on z = 2.
    EXPECT_TRUE(z2.Intersect(CPoint3d(), raw, p));
    EXPECT_TRUE(PointNear(p, 0, 0, 2));

    // The parallel test is the fixed 1e-6, not the length tolerance.
    CRay3d grazing;
    grazing.m_direction.m_x = 1.0;
    grazing.m_direction.m_z = 0.5e-6;
    t = 42;
    // The dot product is 0.5e-6, under the limit, so the ray counts as parallel and t keeps its
    // old value. With 2e-6 below, far less than 0.001, an intersection is found.
    EXPECT_FALSE(CPlane().Intersect(grazing, t));
    EXPECT_EQ(t, 42.0);
    grazing.m_direction.m_z = 2e-6;
    EXPECT_TRUE(CPlane().Intersect(grazing, t));
}

TEST(PlaneTest, TwoPlanesMeetInALine)
{
    CRay3d line;
    // The direction is the cross product of the normals in call order, (0, 0, 1) x (1, 0, 0) = (0,
    // 1, 0), so exchanging the planes would reverse it. The origin is the point of the line with y
    // = 0, its dominant axis.
    EXPECT_TRUE(CPlane(0, 0, 1, -2).Intersect(CPlane(1, 0, 0, -3), line));
    EXPECT_TRUE(PointNear(line.m_origin, 3, 0, 2));
    EXPECT_TRUE(UnitNear(line.m_direction, 0, 1, 0));
    // Opposite normals are parallel too, so there is no line.
    EXPECT_FALSE(CPlane(0, 0, 1, -2).Intersect(CPlane(0, 0, -1, 7), line));

    CRay3d same;
    EXPECT_TRUE(same.SetToPlaneIntersection(CPlane(0, 0, 1, -2), CPlane(1, 0, 0, -3)));
    EXPECT_TRUE(PointNear(same.m_origin, 3, 0, 2));
    EXPECT_TRUE(UnitNear(same.m_direction, 0, 1, 0));
    EXPECT_FALSE(same.SetToPlaneIntersection(CPlane(0, 0, 1, -2), CPlane(0, 0, 1, 5)));
    // A line with its dominant axis along z: the origin has z = 0.
    EXPECT_TRUE(same.SetToPlaneIntersection(CPlane(1, 0, 0, -1), CPlane(0, 1, 0, -2)));
    EXPECT_TRUE(PointNear(same.m_origin, 1, 2, 0));
    EXPECT_TRUE(UnitNear(same.m_direction, 0, 0, 1));
}

TEST(PlaneTest, FitToPoints)
{
    // An easily recognised plane, used to show that a refused fit leaves the old coefficients in
    // place.
    CPlane p(1, 0, 0, 9);
    const CPoint3d two[] = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(p.FitToPoints(2, two));
    EXPECT_TRUE(PlaneNear(p, 1, 0, 0, 9));

    // The winding sets the normal: clockwise as seen from above gives a downward one, and z = 1 is
    // then stored as (0, 0, -1, 1).
    const CPoint3d clockwise[] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    EXPECT_TRUE(p.FitToPoints(4, clockwise));
    EXPECT_TRUE(PlaneNear(p, 0, 0, -1, 1));
    const CPoint3d counter[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    EXPECT_TRUE(p.FitToPoints(4, counter));
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, -1));

    // The points lie on x + z = 1. Dividing by sqrt(2) gives kH, 0, kH and d = -kH.
    const CPoint3d tilted[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    EXPECT_TRUE(p.FitToPoints(4, tilted));
    EXPECT_TRUE(PlaneNear(p, kH, 0, kH, -kH));

    const CPoint3d collinear[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    p = CPlane(1, 0, 0, 9);
    EXPECT_FALSE(p.FitToPoints(4, collinear));
    EXPECT_TRUE(PlaneNear(p, 1, 0, 0, 9));

    // Not flat: false, with the fitted plane written.
    const CPoint3d bent[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.1}};
    // Unlike the two refusals above, this one overwrites p, so a false result does not tell
    // whether the plane was kept. Raising one corner by 0.1 tilts the fit only slightly, hence a c
    // close to 1.
    EXPECT_FALSE(p.FitToPoints(4, bent));
    EXPECT_GT(p.m_c, 0.99);
}

TEST(PlaneTest, SetFromPolygon)
{
    CPlane p(1, 0, 0, 9);
    const CPoint3d square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The points come before the count here, the other way round from FitToPoints.
    EXPECT_TRUE(p.SetFromPolygon(square, 4));
    EXPECT_TRUE(PlaneNear(p, 0, 0, 1, 0));
    const CPoint3d clockwise[] = {{0, 0, 3}, {0, 1, 3}, {1, 1, 3}, {1, 0, 3}};
    EXPECT_TRUE(p.SetFromPolygon(clockwise, 4));
    EXPECT_TRUE(PlaneNear(p, 0, 0, -1, 3));
    const CPoint3d tilted[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    EXPECT_TRUE(p.SetFromPolygon(tilted, 4));
    EXPECT_TRUE(PlaneNear(p, kH, 0, kH, -kH));
    const CPoint3d collinear[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    // Points on one line, or all in one place, enclose no area and give no normal.
    EXPECT_FALSE(p.SetFromPolygon(collinear, 3));
    const CPoint3d same[] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_FALSE(p.SetFromPolygon(same, 3));
    EXPECT_FALSE(p.SetFromPolygon(square, 0));
}

TEST(PlaneBuilderTest, CollectsThreeIndependentPoints)
{
    CPlaneBuilder builder;
    CPlane plane;
    EXPECT_FALSE(builder.GetPlane(plane));
    // True means the builder was still collecting, not that the point was kept; GetCount tells
    // that.
    EXPECT_TRUE(builder.AddPoint(CPoint3d(0, 0, 0)));
    EXPECT_TRUE(builder.AddPoint(CPoint3d(0.0005, 0, 0))); // too close to the first: ignored
    EXPECT_EQ(builder.GetCount(), 1);
    EXPECT_TRUE(builder.AddPoint(CPoint3d(1, 0, 0)));
    EXPECT_EQ(builder.GetCount(), 2);
    EXPECT_TRUE(builder.AddPoint(CPoint3d(5, 1e-5, 0))); // squared distance off the line 1e-10: ignored
    EXPECT_EQ(builder.GetCount(), 2);
    EXPECT_FALSE(builder.GetPlane(plane));
    // The squared distance off the line is now 4e-10, enough to fix the plane, where 1e-10 was
    // not.
    EXPECT_TRUE(builder.AddPoint(CPoint3d(5, 2e-5, 0)));
    EXPECT_EQ(builder.GetCount(), 3);
    // With three points held, further ones are refused with false and the plane no longer changes.
    EXPECT_FALSE(builder.AddPoint(CPoint3d(0, 5, 5)));
    EXPECT_EQ(builder.GetCount(), 3);
    EXPECT_TRUE(builder.GetPlane(plane));
    EXPECT_TRUE(PlaneNear(plane, 0, 0, 1, 0, 1e-9));

    CPlaneBuilder clockwise;
    // The order of adding sets the normal: clockwise as seen from above, so it points down.
    for (const CPoint3d& p : {CPoint3d(0, 0, 2), CPoint3d(0, 1, 2), CPoint3d(1, 1, 2)})
        clockwise.AddPoint(p);
    EXPECT_TRUE(clockwise.GetPlane(plane));
    EXPECT_TRUE(PlaneNear(plane, 0, 0, -1, 2));
}

} // namespace
} // namespace tavrel::geometry
