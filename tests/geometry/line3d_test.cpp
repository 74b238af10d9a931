/*
 * Checks CLine3d, an origin and unit direction with a parameter range from m_tmin to m_tmax, where
 * -1e30 and 1e30 mark open ends. The first tests build infinite lines, half-lines and segments and
 * read their ends back. The next ones change them through Reverse, the end setters and
 * SetDirection, checking which points stay in place. The rest meet a line with the unit box, which
 * must leave it unchanged, and with a plane, which shortens it in place.
 */
#include "geometry/line3d.h"

#include <limits>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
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

TEST(Line3dTest, Construction)
{
    const CLine3d def;
    EXPECT_EQ(def.m_tmin, -1e30);
    EXPECT_EQ(def.m_tmax, 1e30);
    EXPECT_TRUE(UnitNear(def.m_direction, 0, 0, 1, 0));

    const CRay3d ray(CPoint3d(1, 2, 3), CUnitVector3d(1, 0, 0));
    // The two flags open the start and the end. A bounded start sits at 0 and a bounded end at 1,
    // so with both flags false the ray becomes a segment one unit long.
    const CLine3d segment(ray, false, false);
    EXPECT_EQ(segment.m_tmin, 0.0);
    EXPECT_EQ(segment.m_tmax, 1.0);
    const CLine3d halfOpen(ray, true, false);
    EXPECT_EQ(halfOpen.m_tmin, -1e30);
    EXPECT_EQ(halfOpen.m_tmax, 1.0);

    // The direction is normalised and the length goes into m_tmax, so parameters are distances:
    // from x = 1 to x = 4 gives 3.
    const CLine3d twoPoints(CPoint3d(1, 0, 0), CPoint3d(4, 0, 0));
    EXPECT_TRUE(UnitNear(twoPoints.m_direction, 1, 0, 0));
    EXPECT_EQ(twoPoints.m_tmin, 0.0);
    EXPECT_DOUBLE_EQ(twoPoints.m_tmax, 3.0);
    EXPECT_FALSE(twoPoints.IsDegenerate());

    // Equal points give no direction, so the vector stays zero and the range is 0 to 0.
    const CLine3d point(CPoint3d(2, 2, 2), CPoint3d(2, 2, 2));
    EXPECT_FALSE(point.m_direction.IsNonZero());
    EXPECT_EQ(point.m_tmax, 0.0);
    EXPECT_TRUE(point.IsDegenerate());
    // The points differ, but 0.0009 is below the length tolerance and counts as degenerate.
    EXPECT_TRUE(CLine3d(CPoint3d(), CPoint3d(0.0009, 0, 0)).IsDegenerate());
}

TEST(Line3dTest, EndsAndRays)
{
    const CLine3d segment(CPoint3d(1, 0, 0), CPoint3d(4, 0, 0));
    CPoint3d p;
    EXPECT_TRUE(segment.GetStartPoint(p));
    EXPECT_TRUE(PointNear(p, 1, 0, 0));
    EXPECT_TRUE(segment.GetEndPoint(p));
    EXPECT_TRUE(PointNear(p, 4, 0, 0));
    CRay3d ray;
    // A ray needs exactly one open end: the segment has none and the default line has two, so both
    // calls return false.
    EXPECT_FALSE(segment.GetRay(ray));
    EXPECT_FALSE(CLine3d().GetRay(ray));
    EXPECT_FALSE(CLine3d().GetStartPoint(p));
    EXPECT_FALSE(CLine3d().GetEndPoint(p));

    const CRay3d base(CPoint3d(1, 0, 0), CUnitVector3d(0, 1, 0));
    EXPECT_TRUE(CLine3d(base, false, true).GetRay(ray));
    EXPECT_TRUE(PointNear(ray.m_origin, 1, 0, 0));
    EXPECT_TRUE(UnitNear(ray.m_direction, 0, 1, 0));
    // Here the start is open, so the ray begins at the bounded end, (1, 0, 0) + 1 * (0, 1, 0) =
    // (1, 1, 0), and runs against the line's direction to cover the same points.
    EXPECT_TRUE(CLine3d(base, true, false).GetRay(ray));
    EXPECT_TRUE(PointNear(ray.m_origin, 1, 1, 0));
    EXPECT_TRUE(UnitNear(ray.m_direction, 0, -1, 0));
}

TEST(Line3dTest, ReverseKeepsThePoints)
{
    CLine3d segment(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0));
    segment.Reverse();
    CPoint3d s, e;
    EXPECT_TRUE(segment.GetStartPoint(s));
    EXPECT_TRUE(segment.GetEndPoint(e));
    // The direction flips and the ends trade places, so the same points are covered from 5 back to
    // 0.
    EXPECT_TRUE(UnitNear(segment.m_direction, -1, 0, 0));
    EXPECT_TRUE(PointNear(s, 5, 0, 0));
    EXPECT_TRUE(PointNear(e, 0, 0, 0));

    // A half-line stays the same half-line: its bounded start becomes the bounded end.
    CLine3d half(CRay3d(CPoint3d(), CUnitVector3d(1, 0, 0)), false, true);
    half.Reverse();
    EXPECT_FALSE(half.HasStart());
    EXPECT_TRUE(half.HasEnd());
    EXPECT_TRUE(half.GetEndPoint(e));
    EXPECT_TRUE(PointNear(e, 0, 0, 0));
    CRay3d ray;
    // The start is open after the reversal, so GetRay turns the direction once more and gives the
    // ray the half-line was built from.
    EXPECT_TRUE(half.GetRay(ray));
    EXPECT_TRUE(PointNear(ray.m_origin, 0, 0, 0));
    EXPECT_TRUE(UnitNear(ray.m_direction, 1, 0, 0));

    CLine3d infinite;
    infinite.Reverse();
    // The open marks must change sign as well as place; swapping them alone would leave m_tmin at
    // 1e30, above m_tmax.
    EXPECT_EQ(infinite.m_tmin, -1e30);
    EXPECT_EQ(infinite.m_tmax, 1e30);
    EXPECT_TRUE(UnitNear(infinite.m_direction, 0, 0, -1));
}

TEST(Line3dTest, MovingTheEnds)
{
    CLine3d a(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0));
    // The new end lies before the start, which would put m_tmax below m_tmin. The line turns round
    // instead: the start stays at 0 and the direction becomes (-1, 0, 0).
    a.SetEndPoint(CPoint3d(-3, 0, 0));
    CPoint3d s, e;
    a.GetStartPoint(s);
    a.GetEndPoint(e);
    EXPECT_TRUE(PointNear(s, 0, 0, 0));
    EXPECT_TRUE(PointNear(e, -3, 0, 0));
    EXPECT_TRUE(UnitNear(a.m_direction, -1, 0, 0));
    EXPECT_LE(a.m_tmin, a.m_tmax);

    CLine3d b(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0));
    // The mirror case: the new start at x = 8 is beyond the end at 5, which must not move.
    b.SetStartPoint(CPoint3d(8, 0, 0));
    b.GetStartPoint(s);
    b.GetEndPoint(e);
    EXPECT_TRUE(PointNear(s, 8, 0, 0));
    EXPECT_TRUE(PointNear(e, 5, 0, 0));
    EXPECT_LE(b.m_tmin, b.m_tmax);

    CLine3d c(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0));
    c.SetEndPoint(CPoint3d(2, 1, 0)); // projected onto the line
    c.GetEndPoint(e);
    EXPECT_TRUE(PointNear(e, 2, 0, 0));
}

TEST(Line3dTest, SetDirectionKeepsTheBoundedEnd)
{
    CLine3d segment(CPoint3d(1, 0, 0), CPoint3d(4, 0, 0));
    // The start is the pivot when it is bounded. The length 3 is kept, so the end swings from (4,
    // 0, 0) to (1, 3, 0).
    EXPECT_TRUE(segment.SetDirection(CUnitVector3d(0, 1, 0)));
    CPoint3d s, e;
    segment.GetStartPoint(s);
    segment.GetEndPoint(e);
    EXPECT_TRUE(PointNear(s, 1, 0, 0));
    EXPECT_TRUE(PointNear(e, 1, 3, 0));

    // Only the end is bounded, at (1, 0, 0). It becomes the new origin with m_tmax 0, so turning
    // the line cannot move it.
    CLine3d endOnly(CRay3d(CPoint3d(), CUnitVector3d(1, 0, 0)), true, false);
    EXPECT_TRUE(endOnly.SetDirection(CUnitVector3d(0, 0, 1)));
    EXPECT_TRUE(PointNear(endOnly.m_origin, 1, 0, 0));
    EXPECT_EQ(endOnly.m_tmax, 0.0);
    EXPECT_EQ(endOnly.m_tmin, -1e30);

    CLine3d infinite;
    // There is no end to hold, which false reports, but the direction is set all the same.
    EXPECT_FALSE(infinite.SetDirection(CUnitVector3d(1, 0, 0)));
    EXPECT_TRUE(UnitNear(infinite.m_direction, 1, 0, 0));
}

TEST(Line3dTest, Outcodes)
{
    const CBoundingBox3d box = UnitBox();
    const CPoint3d p(-1, 2, 0.5);
    // Bits 1, 2 and 4 mean below the box in x, y and z; 8 and 16 mean above it in x and y. The
    // last argument picks the axes, 1 for x, 2 for y and 4 for z, so mask 2 keeps only the 16.
    EXPECT_EQ(CLine3d::ComputeOutcode(box, p, 7), 1 | 16);
    EXPECT_EQ(CLine3d::ComputeOutcode(box, p, 1), 1);
    EXPECT_EQ(CLine3d::ComputeOutcode(box, p, 2), 16);
    EXPECT_EQ(CLine3d::ComputeOutcode(box, p, 4), 0);
    EXPECT_EQ(CLine3d::ComputeOutcode(box, CPoint3d(2, -1, -1), 7), 8 | 2 | 4);
    // Coordinates equal to the box limits set no bit, so the faces count as inside.
    EXPECT_EQ(CLine3d::ComputeOutcode(box, CPoint3d(1, 0, 1), 7), 0);
}

struct BoxCase
{
    const char* name;
    CLine3d line;
    bool meets;
};

TEST(Line3dTest, IntersectsBoxTable)
{
    const CRay3d down(CPoint3d(0.5, 0.5, 7), CUnitVector3d(0, 0, -1));
    const CRay3d beside(CPoint3d(0, 2, 0.5), CUnitVector3d(1, 0, 0));
    const CRay3d alongX(CPoint3d(-1, 0.5, 0.5), CUnitVector3d(1, 0, 0));
    const CRay3d backX(CPoint3d(-1, 0.5, 0.5), CUnitVector3d(-1, 0, 0));
    // In the half-lines that end, the end is one unit past the origin: from x = -2 it is at -1,
    // short of the box, and from x = 1 it is at 2, beyond it. The segment passing a corner has y =
    // 1.83 when it reaches x = 0, so it misses.
    const BoxCase cases[] = {
        {"infinite line down through the box", CLine3d(down, true, true), true},
        {"infinite line beside the box", CLine3d(beside, true, true), false},
        {"segment through", CLine3d(CPoint3d(-1, 0.5, 0.5), CPoint3d(2, 0.5, 0.5)), true},
        {"segment before", CLine3d(CPoint3d(-2, 0.5, 0.5), CPoint3d(-1, 0.5, 0.5)), false},
        {"segment inside", CLine3d(CPoint3d(0.2, 0.2, 0.2), CPoint3d(0.8, 0.7, 0.6)), true},
        {"half-line towards the box", CLine3d(alongX, false, true), true},
        {"half-line away from the box", CLine3d(backX, false, true), false},
        {"half-line ending before the box",
         CLine3d(CRay3d(CPoint3d(-2, 0.5, 0.5), CUnitVector3d(1, 0, 0)), true, false), false},
        {"half-line ending beyond the box",
         CLine3d(CRay3d(CPoint3d(1, 0.5, 0.5), CUnitVector3d(1, 0, 0)), true, false), true},
        {"segment passing a corner", CLine3d(CPoint3d(-1, 0.5, 0.5), CPoint3d(0.5, 2.5, 0.5)), false},
        {"segment cutting a corner", CLine3d(CPoint3d(-0.5, 0.25, 0.5), CPoint3d(0.5, 1.25, 0.5)), true},
        {"skew segment over the box", CLine3d(CPoint3d(-1, -1, 2), CPoint3d(2, 2, 2)), false},
    };
    const CBoundingBox3d box = UnitBox();
    for (const BoxCase& c : cases)
    {
        // Keeps the range for comparison, since neither query may shorten the line it is asked
        // about.
        const CLine3d before = c.line;
        EXPECT_EQ(c.line.IntersectsBox(box), c.meets) << c.name;
        EXPECT_EQ(c.line.ClipToBox(box), c.meets) << c.name;
        EXPECT_EQ(c.line.m_tmin, before.m_tmin);
        EXPECT_EQ(c.line.m_tmax, before.m_tmax);
    }
}

// start and end are the ends expected after the call, also when result is false.
struct ClipCase
{
    const char* name;
    CPoint3d a, b;
    bool result;
    CPoint3d start, end;
};

TEST(Line3dTest, ClipToPlaneKeepsThePositiveSide)
{
    const CPlane z0;
    // False does not mean untouched: the row with 0.0005 left above is cut at z = 0 but returns
    // false, as the rest is shorter than the tolerance. Lines wholly below keep their ends. A
    // parallel line passes down to the tolerance, so -0.0005 is kept and -0.002 is not.
    const ClipCase cases[] = {
        {"rising through", {0, 0, -1}, {0, 0, 1}, true, {0, 0, 0}, {0, 0, 1}},
        {"rising, 0.0005 left above", {0, 0, -1}, {0, 0, 0.0005}, false, {0, 0, 0}, {0, 0, 0.0005}},
        {"all below", {0, 0, -2}, {0, 0, -1}, false, {0, 0, -2}, {0, 0, -1}},
        {"all above", {0, 0, 1}, {0, 0, 2}, true, {0, 0, 1}, {0, 0, 2}},
        {"falling through", {0, 0, 1}, {0, 0, -1}, true, {0, 0, 1}, {0, 0, 0}},
        {"falling, all below", {0, 0, -1}, {0, 0, -2}, false, {0, 0, -1}, {0, 0, -2}},
        {"parallel above", {0, 0, 1}, {1, 0, 1}, true, {0, 0, 1}, {1, 0, 1}},
        {"parallel just below", {0, 0, -0.0005}, {1, 0, -0.0005}, true, {0, 0, -0.0005}, {1, 0, -0.0005}},
        {"parallel below", {0, 0, -0.002}, {1, 0, -0.002}, false, {0, 0, -0.002}, {1, 0, -0.002}},
    };
    for (const ClipCase& c : cases)
    {
        CLine3d line(c.a, c.b);
        EXPECT_EQ(line.ClipToPlane(z0), c.result) << c.name;
        CPoint3d s, e;
        line.GetStartPoint(s);
        line.GetEndPoint(e);
        EXPECT_TRUE(PointNear(s, c.start.m_x, c.start.m_y, c.start.m_z, 1e-12)) << c.name;
        EXPECT_TRUE(PointNear(e, c.end.m_x, c.end.m_y, c.end.m_z, 1e-12)) << c.name;
    }
}

TEST(Line3dTest, Validity)
{
    EXPECT_TRUE(CLine3d().IsValid());
    CLine3d broken;
    // Ordered comparisons with NaN are false, so a check that only looks for m_tmin > m_tmax would
    // let this through.
    broken.m_tmin = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(broken.IsValid());
    // Coincident points leave a zero direction, which makes the line invalid as well as
    // degenerate.
    EXPECT_FALSE(CLine3d(CPoint3d(), CPoint3d()).IsValid());
}

} // namespace
} // namespace tavrel::geometry
