/*
 * Checks the intersection of segments A and B, which yields a code, a point and a parameter on
 * each segment, 0 at its start and 1 at its end. The code is a sum of one bit per segment: 1, 2 or
 * 4 for the start, end or inside of A, and 8, 16 or 32 for the same places on B, so 36 is inside
 * both and 0 is a miss. One table drives the full form and the shorter overloads, which must agree
 * with it. A second test changes the global tolerance between two calls.
 */
#include "geometry/segmentintersection.h"

#include "geometry/lineutils.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;

struct SegmentCase
{
    const char* name;
    CPoint3d a0, a1, b0, b1;
    int code;
    // The point lies midway between the closest points of A and B. A degenerate segment stands for
    // its own midpoint: A from y = 0 to 0.0002 counts as y = 0.0001, and midway to B's end at y =
    // 0 is 0.00005.
    CPoint3d out;
    // Both are −1 on a miss, and a degenerate segment that is hit gets 0.
    double ta, tb;
};

TEST(SegmentIntersectionTest, CodesPointsAndParameters)
{
    // An end is matched within the tolerance, but its parameter is not clamped: with B starting at
    // x = 1.0005, A's end is reported with ta = 1.0005. Collinear segments that overlap yield one
    // point, not a range: for A from 0 to 2 and B from 1 to 3 it is B's start, at ta = 1/2. With A
    // from 2 to 1 and B from 0 to 2, A's end inside B is reported rather than the shared point at
    // 2.
    const SegmentCase cases[] = {
        {"cross inside both", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, 36, {1, 0, 0}, 0.5, 0.5},
        {"end of A, start of B", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, 10, {1, 0, 0}, 1, 0},
        {"inside A, start of B", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 1, 0}, 12, {1, 0, 0}, 0.5, 0},
        {"starts meet", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, 9, {0, 0, 0}, 0, 0},
        {"start of A, end of B", {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}, 17, {0, 1, 0}, 0, 1},
        {"lines miss by 0.01", {0, 0, 0}, {2, 0, 0}, {1, 0.01, 1}, {1, 0.01, -1}, 0, {}, -1, -1},
        {"skew within the tolerance",
         {0, 0, 0},
         {2, 0, 0},
         {1, -1, 0.0005},
         {1, 1, 0.0005},
         36,
         {1, 0, 0.00025},
         0.5,
         0.5},
        {"gap within the tolerance, parameter unclamped",
         {0, 0, 0},
         {1, 0, 0},
         {1.0005, 0, 0},
         {1.0005, 1, 0},
         10,
         {1.0005, 0, 0},
         1.0005,
         0},
        {"crossing beyond the end of A", {0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, 0, {}, -1, -1},
        {"collinear overlap reports B's start",
         {0, 0, 0},
         {2, 0, 0},
         {1, 0, 0},
         {3, 0, 0},
         12,
         {1, 0, 0},
         0.5,
         0},
        {"collinear, B's end inside A", {0, 0, 0}, {2, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 20, {1, 0, 0}, 0.5, 1},
        {"collinear, A inside B", {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {3, 0, 0}, 33, {1, 0, 0}, 0, 1.0 / 3.0},
        {"collinear, A's end inside B", {2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, 34, {1, 0, 0}, 1, 0.5},
        {"collinear, shared end and start", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, 10, {1, 0, 0}, 1, 0},
        {"collinear, shared ends", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, 18, {1, 0, 0}, 1, 1},
        {"collinear, disjoint", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0, {}, -1, -1},
        {"parallel lines", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 0, {}, -1, -1},
        {"identical", {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, 9, {0, 0, 0}, 0, 0},
        {"both degenerate, same place",
         {1, 1, 1},
         {1, 1, 1},
         {1, 1, 1.0004},
         {1, 1, 1.0004},
         9,
         {1, 1, 1.0002},
         0,
         0},
        {"both degenerate, apart", {1, 1, 1}, {1, 1, 1}, {1, 1, 1.002}, {1, 1, 1.002}, 0, {}, -1, -1},
        {"degenerate A inside B", {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, 33, {1, 0, 0}, 0, 0.5},
        {"degenerate A at B's end",
         {2, 0, 0},
         {2, 0.0002, 0},
         {0, 0, 0},
         {2, 0, 0},
         17,
         {2, 0.00005, 0},
         0,
         1},
        {"degenerate A off B", {1, 0.01, 0}, {1, 0.01, 0}, {0, 0, 0}, {2, 0, 0}, 0, {}, -1, -1},
        {"degenerate B at A's start", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, 9, {0, 0, 0}, 0, 0},
        {"degenerate B at A's end", {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, 10, {2, 0, 0}, 1, 0},
        {"degenerate B inside A", {0, 0, 0}, {2, 0, 0}, {0.5, 0, 0}, {0.5, 0, 0}, 12, {0.5, 0, 0}, 0.25, 0},
        {"degenerate B beyond A", {0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 0}, 0, {}, -1, -1},
    };
    for (const SegmentCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // These start values match no row: out has to keep them on a miss, while ta and tb must be
        // overwritten even then.
        CPoint3d out(7, 7, 7);
        double ta = 99, tb = 99;
        const int code = IntersectSegments(out, c.a0, c.a1, c.b0, c.b1, &ta, &tb);
        EXPECT_EQ(code, c.code);
        EXPECT_NEAR(ta, c.ta, 1e-12);
        EXPECT_NEAR(tb, c.tb, 1e-12);
        if (c.code)
        {
            EXPECT_TRUE(PointNear(out, c.out.m_x, c.out.m_y, c.out.m_z, 1e-12));
        }
        else
        {
            EXPECT_TRUE(PointNear(out, 7, 7, 7, 0)); // not written on a miss
        }

        // The short forms agree, and null parameter pointers are fine.
        CPoint3d other;
        EXPECT_EQ(IntersectSegments(other, c.a0, c.a1, c.b0, c.b1, nullptr, nullptr), c.code);
        EXPECT_EQ(IntersectSegments(other, c.a0, c.a1, c.b0, c.b1), c.code > 0);
        // The last argument of this form is an optional output point, so null asks for the yes or
        // no alone.
        EXPECT_EQ(IntersectSegments(c.a0, c.a1, c.b0, c.b1, nullptr), c.code > 0);
        CPoint3d viaPointer;
        EXPECT_EQ(IntersectSegments(c.a0, c.a1, c.b0, c.b1, &viaPointer), c.code > 0);
        if (c.code)
        {
            EXPECT_TRUE(PointNear(viaPointer, c.out.m_x, c.out.m_y, c.out.m_z, 1e-12));
        }
    }
}

TEST(SegmentIntersectionTest, ToleranceIsReadAtCallTime)
{
    // Keep this ahead of the assignment below: g_lengthTolerance is global, and a leftover 0.01
    // would loosen later tests.
    test::ToleranceGuard guard;
    const CPoint3d a0(0, 0, 0), a1(2, 0, 0), b0(1, -1, 0.005), b1(1, 1, 0.005);
    CPoint3d out;
    // The segments cross with a gap of 0.005, too wide at first and accepted once the tolerance is
    // 0.01.
    EXPECT_EQ(IntersectSegments(out, a0, a1, b0, b1, nullptr, nullptr), 0);
    g_lengthTolerance = 0.01;
    EXPECT_EQ(IntersectSegments(out, a0, a1, b0, b1, nullptr, nullptr), 36);
}

} // namespace
} // namespace tavrel::geometry
