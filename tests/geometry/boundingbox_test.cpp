/*
 * Pins down the tolerance and emptiness rules of ranges and of the 2D and 3D boxes built from
 * them. An empty range is stored inverted, so adding a value or uniting needs no special case,
 * while containment and intersection differ in how they treat it. The tests start from single
 * ranges and move on to boxes, segments and face planes. Bounds are mostly compared exactly, and
 * values such as 0.0009 and 0.0011 sit on either side of the global length tolerance of 0.001.
 */
#include "geometry/boundingbox.h"

#include <limits>

#include "geometry/range.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::ToleranceGuard;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Relies on a new box being empty; otherwise its initial bounds would be merged with the two
// points.
CBoundingBox3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    CBoundingBox3d b;
    b.Add(CPoint3d(x0, y0, z0));
    b.Add(CPoint3d(x1, y1, z1));
    return b;
}

TEST(RangeTest, EmptyAndOneValue)
{
    CRange r;
    EXPECT_TRUE(r.IsEmpty());
    // The inverted bounds make the first Add replace both ends: min(1e30, 4) and max(-1e30, 4) are
    // both 4.
    EXPECT_EQ(r.m_min, 1e30);
    EXPECT_EQ(r.m_max, -1e30);
    EXPECT_TRUE(r.IsValid());
    // Widening must not turn an empty range into a real one.
    r.Expand(1.0);
    EXPECT_TRUE(r.IsEmpty());
    r.Add(4.0);
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.m_min, 4.0);
    EXPECT_EQ(r.m_max, 4.0);
    r.Expand(1.0);
    EXPECT_EQ(r.m_min, 3.0);
    EXPECT_EQ(r.m_max, 5.0);
    EXPECT_FALSE(CRange(kNaN, 1).IsValid());
}

// Intersects and Intersect are listed separately because they disagree near the ends. [9.9995, 20]
// meets [0, 10] but reaches in by 0.0005, so Intersect refuses it. [5, 5.0005] is just as short,
// yet succeeds: what counts is how far the ranges reach past each other's ends, not the length of
// the overlap.
struct RangeCase
{
    CRange other;
    bool strictlyContains, intersects, intersect;
    double outMin, outMax;         // of Intersect when it succeeds
    double overlapMin, overlapMax; // of GetIntersection (empty when it does not intersect)
};

// All against [0, 10] with the tolerance 0.001.
TEST(RangeTest, ContainmentAndIntersectionTable)
{
    // The bounds of an empty range, which a failed Intersect must leave in its output.
    const double E0 = 1e30, E1 = -1e30;
    const RangeCase cases[] = {
        {{0.001, 5}, true, true, true, 0.001, 5, 0.001, 5},
        {{0.0009, 5}, false, true, true, 0.0009, 5, 0.0009, 5},
        {{1, 9.998}, true, true, true, 1, 9.998, 1, 9.998},
        {{1, 9.9991}, false, true, true, 1, 9.9991, 1, 9.9991},
        {{9.9995, 20}, false, true, false, E0, E1, 9.9995, 10},
        {{5, 5.0005}, true, true, true, 5, 5.0005, 5, 5.0005},
        {{10, 20}, false, true, false, E0, E1, 10, 10},
        {{-5, -0.5}, false, false, false, E0, E1, E0, E1},
        {{-5, 15}, false, true, true, 0, 10, 0, 10},
        {{}, true, false, false, E0, E1, E0, E1}, // no emptiness test on a range
    };
    // Strict containment needs a margin of 0.001 at both ends: 0.001 and 9.998 pass, 0.0009 and
    // 9.9991 don't. The empty range passes too, since 1e30 is above the lower limit and -1e30
    // below the upper one.
    const CRange r(0, 10);
    for (const RangeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.other.m_min << ", " << c.other.m_max << "]");
        EXPECT_EQ(r.StrictlyContains(c.other), c.strictlyContains);
        EXPECT_EQ(r.Intersects(c.other), c.intersects);
        // Starts non-empty, so a failing call that left the output alone would be noticed.
        CRange out(7, 8);
        EXPECT_EQ(r.Intersect(c.other, out), c.intersect);
        EXPECT_EQ(out.m_min, c.outMin);
        EXPECT_EQ(out.m_max, c.outMax);
        const CRange overlap = r.GetIntersection(c.other);
        EXPECT_EQ(overlap.m_min, c.overlapMin);
        EXPECT_EQ(overlap.m_max, c.overlapMax);
    }
    EXPECT_TRUE(r.StrictlyContains(0.001));
    EXPECT_FALSE(r.StrictlyContains(0.0009));
    // Comparisons with NaN are false, so the test must be written to accept on success rather than
    // reject on failure.
    EXPECT_FALSE(r.StrictlyContains(kNaN));
}

TEST(BoundingBox3dTest, OnePointBox)
{
    const CBoundingBox3d b = CBoundingBox3d() + CPoint3d(1, 2, 3);
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_TRUE(PointNear(b.GetMin(), 1, 2, 3, 0));
    EXPECT_TRUE(PointNear(b.GetMax(), 1, 2, 3, 0));
    EXPECT_EQ(b.GetDiagonal(), 0.0);
    // Even a box of zero size accepts points within the tolerance of it.
    EXPECT_TRUE(b.Contains(CPoint3d(1.0009, 2, 3)));
    EXPECT_FALSE(b.Contains(CPoint3d(1.0011, 2, 3)));
}

TEST(BoundingBox3dTest, ContainsIsStrictOnTheEnlargedBox)
{
    // At the origin the boundary is exact: max + 0.001 itself is outside.
    const CBoundingBox3d b = Box(-1, -1, -1, 0, 0, 0);
    EXPECT_FALSE(b.Contains(CPoint3d(0.001, 0, 0)));
    EXPECT_TRUE(b.Contains(CPoint3d(0.0009, 0, 0)));
    EXPECT_TRUE(b.Contains(CPoint3d(-1.0009, -0.5, -0.5)));
    EXPECT_FALSE(b.Contains(CPoint3d(kNaN, 0, 0)));
    // The origin lies in no empty box, although it is within the tolerance of many real ones.
    EXPECT_FALSE(CBoundingBox3d().Contains(CPoint3d()));
    ToleranceGuard guard;
    // The tolerance is read at the time of the call: the same box now accepts 0.009. Later tests
    // count on 0.001, so the guard has to be in place before this write.
    g_lengthTolerance = 0.01;
    EXPECT_TRUE(b.Contains(CPoint3d(0.009, 0, 0)));
}

TEST(BoundingBox3dTest, EmptyBoxes)
{
    CBoundingBox3d empty;
    EXPECT_TRUE(empty.IsEmpty());
    empty.Expand(1.0);
    EXPECT_TRUE(empty.IsEmpty());
    // Taken straight from the inverted bounds, the diagonal would be enormous instead of 0.
    EXPECT_EQ(empty.GetDiagonal(), 0.0);
    EXPECT_TRUE(empty.IsValid());
    EXPECT_FALSE(empty.Intersects(empty));

    const CBoundingBox3d b = Box(0, 0, 0, 4, 4, 4);
    // Unlike a single range, the 3D box refuses an empty argument.
    EXPECT_FALSE(b.StrictlyContains(empty));
    CBoundingBox2d b2;
    b2.Add(CPoint2d(0, 0));
    b2.Add(CPoint2d(4, 4));
    // The 2D form does no emptiness test: the empty ranges pass the margin test.
    EXPECT_TRUE(b2.StrictlyContains(CBoundingBox2d()));

    CBoundingBox3d u = b;
    u += empty;
    EXPECT_TRUE(PointNear(u.GetMin(), 0, 0, 0, 0));
    EXPECT_TRUE(PointNear(u.GetMax(), 4, 4, 4, 0));

    // A box whose y range is empty adds only its x and z ranges.
    CBoundingBox3d partial = Box(-2, 0, 10, -1, 0, 11);
    partial.m_range[1].SetEmpty();
    u += partial;
    // x becomes [-2, 4] and z [0, 11], while y keeps [0, 4]: the union works axis by axis and does
    // not skip a box because one axis is empty.
    EXPECT_TRUE(PointNear(u.GetMin(), -2, 0, 0, 0));
    EXPECT_TRUE(PointNear(u.GetMax(), 4, 4, 11, 0));
}

TEST(BoundingBox3dTest, AccessorsAndCorners)
{
    const CBoundingBox3d b = Box(0, 1, 2, 3, 5, 7);
    EXPECT_EQ(b.GetMin(0), 0.0);
    EXPECT_EQ(b.GetMax(1), 5.0);
    // An axis index other than 0 or 1, here 7 and -1, selects z.
    EXPECT_EQ(b.GetMin(7), 2.0);
    EXPECT_EQ(b.GetMax(-1), 7.0);
    EXPECT_TRUE(PointNear(b.GetCenter(), 1.5, 3, 4.5));
    EXPECT_TRUE(PointNear(b.Center(), 1.5, 3, 4.5));
    // The bits of the index choose the maximum per axis: 1 for x, 2 for y, 4 for z. Corner 4 is
    // therefore (0, 1, 7).
    EXPECT_TRUE(PointNear(b.GetCorner(0), 0, 1, 2, 0));
    EXPECT_TRUE(PointNear(b.GetCorner(1), 3, 1, 2, 0));
    EXPECT_TRUE(PointNear(b.GetCorner(2), 0, 5, 2, 0));
    EXPECT_TRUE(PointNear(b.GetCorner(4), 0, 1, 7, 0));
    EXPECT_TRUE(PointNear(b.GetCorner(7), 3, 5, 7, 0));
    // 3² + 4² + 5² = 50
    EXPECT_DOUBLE_EQ(b.GetDiagonalSquared(), 50.0);
    CBoundingBox3d e = b;
    // Each component widens its own axis at both ends: x [0, 3] becomes [-1, 4], z [2, 7] becomes
    // [0, 9].
    e.Expand(CVector3d(1, 0, 2));
    EXPECT_TRUE(PointNear(e.GetMin(), -1, 1, 0, 0));
    EXPECT_TRUE(PointNear(e.GetMax(), 4, 5, 9, 0));
}

TEST(BoundingBox3dTest, IntersectStopsAtFirstFailingAxis)
{
    const CBoundingBox3d a = Box(0, 0, 0, 10, 10, 10);
    CBoundingBox3d out;
    // Per axis, the larger minimum and the smaller maximum: x [5, 10], y [0, 5], z [9, 10].
    EXPECT_TRUE(a.Intersect(Box(5, -5, 9, 15, 5, 20), out));
    EXPECT_TRUE(PointNear(out.GetMin(), 5, 0, 9, 0));
    EXPECT_TRUE(PointNear(out.GetMax(), 10, 5, 10, 0));

    // y fails; x is already written, z stays empty.
    EXPECT_FALSE(a.Intersect(Box(5, 10.0005, 5, 15, 20, 6), out));
    EXPECT_EQ(out.m_range[0].m_min, 5.0);
    EXPECT_TRUE(out.m_range[1].IsEmpty());
    // The output still held z [9, 10] from the call before, so old contents must not survive a
    // failure. After false, the box is partly written and not usable as a result.
    EXPECT_TRUE(out.m_range[2].IsEmpty());
    EXPECT_TRUE(a.Intersects(Box(5, 10.0005, 5, 15, 20, 6)) == false);
    // Sharing the single point (10, 10, 10) is enough.
    EXPECT_TRUE(a.Intersects(Box(10, 10, 10, 11, 11, 11)));

    // The overlap is flat, with x = [10, 10], and is still returned.
    const CBoundingBox3d overlap = a.GetIntersection(Box(10, 2, -3, 12, 3, 20));
    EXPECT_TRUE(PointNear(overlap.GetMin(), 10, 2, 0, 0));
    EXPECT_TRUE(PointNear(overlap.GetMax(), 10, 3, 10, 0));
}

TEST(BoundingBox3dTest, StrictContainment)
{
    const CBoundingBox3d a = Box(0, 0, 0, 10, 10, 10);
    EXPECT_TRUE(a.StrictlyContains(CPoint3d(0.001, 5, 9.998)));
    EXPECT_FALSE(a.StrictlyContains(CPoint3d(0.0009, 5, 5)));
    EXPECT_TRUE(a.StrictlyContains(Box(1, 1, 1, 9, 9, 9)));
    // One shared face, x = 0, is enough to fail.
    EXPECT_FALSE(a.StrictlyContains(Box(0, 1, 1, 9, 9, 9)));
}

struct SegmentBoxCase
{
    CPoint3d p0, p1;
    bool expected;
};

TEST(BoundingBox3dTest, IntersectsSegmentTable)
{
    const CBoundingBox3d b = Box(0, 0, 0, 1, 1, 1);
    // Overlapping extents are not enough. The segment from (-1, 0.5) to (0.5, 2.5) overlaps the
    // box in x and y, but has reached y = 1.83 by x = 0. The last two rows follow x + y = 2, which
    // touches the corner (1, 1), and x + y = 2.1, which passes it.
    const SegmentBoxCase cases[] = {
        {{-1, 0.5, 0.5}, {2, 0.5, 0.5}, true},     // through, ends outside on opposite sides
        {{-1, 0, 0}, {-2, 5, 5}, false},           // both below x.min
        {{0.5, 0.5, 0.5}, {5, 5, 5}, true},        // one end inside
        {{5, 5, 5}, {0.5, 0.5, 0.5}, true},        // the other end inside
        {{-1, 0.5, 2}, {2, 0.5, 2}, false},        // passes above in z
        {{-1, -1, 0.5}, {2, 2, 0.5}, true},        // diagonal through a corner region
        {{-1, 0.5, 0.5}, {0.5, 2.5, 0.5}, false},  // misses past the x.min, y.max edge
        {{-1, 0, 0.5}, {1, 2, 0.5}, true},         // touches the edge x = 0, y = 1
        {{0.5, 1.5, 0.5}, {1.5, 0.5, 0.5}, true},  // touches the corner (1, 1) in xy
        {{0.6, 1.5, 0.5}, {1.5, 0.6, 0.5}, false}, // passes the corner outside
    };
    for (const SegmentBoxCase& c : cases)
        EXPECT_EQ(b.IntersectsSegment(c.p0, c.p1), c.expected) << c.p0 << " " << c.p1;
    // The segment runs through the origin, so a box treated as a point there would be hit.
    EXPECT_FALSE(CBoundingBox3d().IntersectsSegment(CPoint3d(-1, 0, 0), CPoint3d(1, 0, 0)));
}

TEST(BoundingBox3dTest, FacePlanes)
{
    const CBoundingBox3d b = Box(0, 0, 0, 2, 4, 6);
    // The row is the face number; it holds the point, then the normal. Odd faces are the minimum
    // side and even ones the maximum, in the order x, y, z, with normals pointing outwards. The
    // point is the box centre moved onto the face: face 4 gives (1, 4, 3). Face 0 gives the centre
    // itself.
    const double expected[7][6] = {
        {1, 2, 3, 9, 9, 9}, {0, 2, 3, -1, 0, 0}, {2, 2, 3, 1, 0, 0}, {1, 0, 3, 0, -1, 0},
        {1, 4, 3, 0, 1, 0}, {1, 2, 0, 0, 0, -1}, {1, 2, 6, 0, 0, 1},
    };
    for (int face = 0; face <= 6; ++face)
    {
        CPoint3d point;
        CUnitVector3d normal;
        normal.m_x = normal.m_y = normal.m_z = 9; // left alone for face 0
        b.GetFacePlane(face, point, normal);
        const double* e = expected[face];
        EXPECT_TRUE(PointNear(point, e[0], e[1], e[2])) << face;
        EXPECT_TRUE(test::UnitNear(normal, e[3], e[4], e[5])) << face;
    }
}

TEST(BoundingBox2dTest, PointsAndUnion)
{
    // The two points give x [1, 3] and y [2, 5]; neither point is a corner with both minima or
    // both maxima.
    CBoundingBox2d b;
    b += CPoint2d(1, 5);
    b.Add(CPoint2d(3, 2));
    EXPECT_EQ(b.XRange().m_min, 1.0);
    EXPECT_EQ(b.YRange().m_max, 5.0);
    EXPECT_EQ(b.GetCenter().x, 2.0);
    EXPECT_EQ(b.GetCenter().y, 3.5);
    EXPECT_EQ(b.GetCorner(3).x, 3.0);
    EXPECT_EQ(b.GetCorner(3).y, 5.0);
    // The sides are 2 and 3, so the squared diagonal is 4 + 9 = 13.
    EXPECT_DOUBLE_EQ(b.GetDiagonal(), std::sqrt(13.0));
    EXPECT_TRUE(b.Contains(CPoint2d(3.0009, 2)));
    EXPECT_FALSE(b.Contains(CPoint2d(3.0011, 2)));
    CBoundingBox2d other;
    other.Add(CPoint2d(-1, 0));
    const CBoundingBox2d u = b + other;
    EXPECT_EQ(u.XRange().m_min, -1.0);
    EXPECT_EQ(u.YRange().m_min, 0.0);
    EXPECT_EQ(u.YRange().m_max, 5.0);
    EXPECT_TRUE(b.Intersects(u));
    CBoundingBox2d out;
    // The union encloses b, so the overlap is b again. A minimum of 1 rather than -1 also shows
    // that the + above left b unchanged.
    EXPECT_TRUE(u.Intersect(b, out));
    EXPECT_EQ(out.XRange().m_min, 1.0);
}

} // namespace
} // namespace tavrel::geometry
