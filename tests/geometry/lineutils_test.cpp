/*
 * Checks the free functions for lines, segments, arcs and polygons, and the random helpers. Many
 * cases lie just on either side of the length tolerance, such as 0.0009 and 0.0011, so a changed
 * tolerance or a changed comparison shows up. Where a function may leave output unwritten, the
 * test first fills it with 9s to tell old values from new ones.
 */
#include "geometry/lineutils.h"

#include <cstdlib>
#include <numbers>

#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;

TEST(LineUtilsTest, ProjectionParameter)
{
    // The parameter is dot(p - a, b - a) / |b - a|², 0 at the first point and 1 at the second, and
    // it is not clamped: here 3 * 2 / 4 = 1.5.
    EXPECT_DOUBLE_EQ(GetProjectionParameter(CPoint3d(0, 0, 0), CPoint3d(2, 0, 0), CPoint3d(3, 5, 0)), 1.5);
    EXPECT_DOUBLE_EQ(GetProjectionParameter(CPoint3d(1, 1, 1), CPoint3d(1, 1, 5), CPoint3d(0, 0, 2)), 0.25);
    // A segment shorter than the tolerance gives 0 for every point.
    for (const CPoint3d& p : {CPoint3d(5, 0, 0), CPoint3d(-3, 2, 1), CPoint3d(0.0009, 0, 0)})
        EXPECT_EQ(GetProjectionParameter(CPoint3d(0, 0, 0), CPoint3d(0.0009, 0, 0), p), 0.0);
    EXPECT_DOUBLE_EQ(GetProjectionParameter(CPoint2d(0, 0), CPoint2d(0, 4), CPoint2d(7, 1)), 0.25);
    EXPECT_EQ(GetProjectionParameter(CPoint2d(0, 0), CPoint2d(0, 0.0009), CPoint2d(7, 1)), 0.0);
}

// onSegment asks for the point to be within the tolerance of the segment. nearSegment asks only
// that its foot falls between the ends, with the tolerance as slack, so (1, 10, 0) still counts.
struct OnSegmentCase
{
    CPoint3d p;
    bool onSegment, nearSegment;
};

TEST(LineUtilsTest, PointOnAndNearSegment)
{
    const CPoint3d a(0, 0, 0), b(2, 0, 0);
    const OnSegmentCase cases[] = {
        {{1, 0.0005, 0}, true, true},   {{1, 0.0011, 0}, false, true}, {{1, 10, 0}, false, true},
        {{-0.0005, 0, 0}, true, true},  {{-0.01, 0, 0}, false, false}, {{2.0009, 0, 0}, true, true},
        {{2.0011, 0, 0}, false, false}, {{0, 0, 0}, true, true},
    };
    for (const OnSegmentCase& c : cases)
    {
        // The argument orders differ: this function takes the segment first, the next one takes
        // the point first. All are CPoint3d, so a mix-up would compile.
        EXPECT_EQ(IsPointOnSegment(a, b, c.p, g_lengthTolerance), c.onSegment) << c.p;
        EXPECT_EQ(IsPointNearSegment(c.p, a, b), c.nearSegment) << c.p;
    }
    EXPECT_TRUE(IsPointOnSegment(a, b, CPoint3d(1, 0.05, 0), 0.1));
}

TEST(LineUtilsTest, PointNearLine)
{
    const CPoint3d a(0, 0, 0), b(1, 0, 0);
    // The line has no ends here, so x = 50 far past b does not matter; only the 0.0009 across the
    // line does.
    EXPECT_TRUE(IsPointNearLine(a, b, CPoint3d(50, 0.0009, 0), 0.001));
    EXPECT_FALSE(IsPointNearLine(a, b, CPoint3d(50, 0.0011, 0), 0.001));
    EXPECT_TRUE(IsPointNearLine(a, b, CPoint3d(-50, 0, 0.05), 0.1));
    // A degenerate line accepts every point.
    EXPECT_TRUE(IsPointNearLine(a, CPoint3d(0.0005, 0, 0), CPoint3d(100, 100, 100), 0.001));
}

TEST(LineUtilsTest, PointOnLine2d)
{
    double t = -1;
    EXPECT_TRUE(IsPointOnLine(CPoint2d(0, 0), CPoint2d(2, 0), CPoint2d(1, 0.0005), &t));
    EXPECT_DOUBLE_EQ(t, 0.5);
    // t may leave the range 0 to 1, since the line goes on past its points: x = 3 over a length of
    // 2 gives 1.5.
    EXPECT_TRUE(IsPointOnLine(CPoint2d(0, 0), CPoint2d(2, 0), CPoint2d(3, 0), &t));
    EXPECT_DOUBLE_EQ(t, 1.5);
    // The parameter is optional, so null is passed when only the answer matters.
    EXPECT_FALSE(IsPointOnLine(CPoint2d(0, 0), CPoint2d(2, 0), CPoint2d(1, 0.0011), nullptr));
}

TEST(LineUtilsTest, ClosestPointsOfLines)
{
    double t1 = 0, t2 = 0;
    const CPoint3d p1(0, 0, 0), p2(5, -3, 2);
    // The first line is the x axis, the second runs along y through (5, -3, 2). They are closest
    // at (5, 0, 0) and (5, 0, 2), so t1 = 5, t2 = 0 - (-3) = 3 and the gap is 2.
    EXPECT_TRUE(GetClosestPointParameters(p1, CUnitVector3d(1, 0, 0), p2, CUnitVector3d(0, 1, 0), t1, t2));
    EXPECT_DOUBLE_EQ(t1, 5.0);
    EXPECT_DOUBLE_EQ(t2, 3.0);
    CPoint3d q1, q2;
    EXPECT_TRUE(GetClosestPoints(p1, CUnitVector3d(1, 0, 0), p2, CUnitVector3d(0, 1, 0), q1, q2));
    EXPECT_TRUE(PointNear(q1, 5, 0, 0));
    EXPECT_TRUE(PointNear(q2, 5, 0, 2));
    EXPECT_DOUBLE_EQ(GetDistanceBetweenLines(p1, CUnitVector3d(1, 0, 0), p2, CUnitVector3d(0, 1, 0)), 2.0);

    // Parallel (here opposite) lines: t1 = 0 and t2 the foot of p1 on the second line.
    const CPoint3d p3(3, 4, 0);
    EXPECT_FALSE(GetClosestPointParameters(p1, CUnitVector3d(1, 0, 0), p3, CUnitVector3d(-1, 0, 0), t1, t2));
    EXPECT_EQ(t1, 0.0);
    EXPECT_DOUBLE_EQ(t2, 3.0);
    // False reports parallel lines, yet both points are still set, to a matching pair that is 4
    // apart.
    EXPECT_FALSE(GetClosestPoints(p1, CUnitVector3d(1, 0, 0), p3, CUnitVector3d(-1, 0, 0), q1, q2));
    EXPECT_TRUE(PointNear(q1, 0, 0, 0));
    EXPECT_TRUE(PointNear(q2, 0, 4, 0));
    EXPECT_DOUBLE_EQ(GetDistanceBetweenLines(p1, CUnitVector3d(1, 0, 0), p3, CUnitVector3d(-1, 0, 0)), 4.0);
}

// p and d give the line; result tells where on the segment the closest point lies, or that the two
// are parallel.
struct ClosestOnSegmentCase
{
    CPoint3d p;
    CUnitVector3d d;
    int result;
    CPoint3d out;
};

TEST(LineUtilsTest, ClosestPointOnSegment)
{
    const CPoint3d a(0, 0, 0), b(2, 0, 0);
    // A parallel line has no single closest point, so the end nearer to p is taken: x = 5 gives b
    // and x = -5 gives a.
    const ClosestOnSegmentCase cases[] = {
        {{1, -1, 5}, {0, 0, 1}, kClosestInterior, {1, 0, 0}},
        {{0.5, 3, -1}, {0, 1, 1}, kClosestInterior, {0.5, 0, 0}},
        {{-1, -1, 5}, {0, 0, 1}, kClosestAtStart, {0, 0, 0}},
        {{3, -1, 5}, {0, 0, 1}, kClosestAtEnd, {2, 0, 0}},
        {{5, 1, 0}, {1, 0, 0}, kClosestParallel, {2, 0, 0}},
        {{-5, 1, 0}, {1, 0, 0}, kClosestParallel, {0, 0, 0}},
        {{1, 1, 0}, {-1, 0, 0}, kClosestParallel, {2, 0, 0}}, // a tie gives b
    };
    for (const ClosestOnSegmentCase& c : cases)
    {
        CPoint3d out(9, 9, 9);
        EXPECT_EQ(GetClosestPointOnSegment(a, b, c.p, c.d, out), c.result) << c.p;
        EXPECT_TRUE(PointNear(out, c.out.m_x, c.out.m_y, c.out.m_z)) << c.p;
    }
}

TEST(LineUtilsTest, PointsOnArc)
{
    CPoint3d out[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    // The points are spread evenly from angle 0 to the full sweep, both included: three points
    // over pi stand at 0, pi/2 and pi, two units from the centre (1, 1, 0).
    GetPointsOnArc(CPoint3d(1, 1, 0), CVector3d(1, 0, 0), CVector3d(0, 1, 0), 2.0, std::numbers::pi, 3, out);
    EXPECT_TRUE(PointNear(out[0], 3, 1, 0, 1e-12));
    EXPECT_TRUE(PointNear(out[1], 1, 3, 0, 1e-12));
    EXPECT_TRUE(PointNear(out[2], -1, 1, 0, 1e-12));

    CPoint3d single[2] = {{9, 9, 9}, {9, 9, 9}};
    // One point lands at angle 0, with no step to divide by count - 1. The axis is used at its own
    // length, so (0, 0, 2) with radius 1 gives z = 2.
    GetPointsOnArc(CPoint3d(), CVector3d(0, 0, 2), CVector3d(0, 1, 0), 1.0, 1.0, 1, single);
    EXPECT_TRUE(PointNear(single[0], 0, 0, 2));
    EXPECT_TRUE(PointNear(single[1], 9, 9, 9, 0));
    // A count of 0 writes nothing, so the slot keeps its 9s.
    GetPointsOnArc(CPoint3d(), CVector3d(1, 0, 0), CVector3d(0, 1, 0), 1.0, 1.0, 0, single + 1);
    EXPECT_TRUE(PointNear(single[1], 9, 9, 9, 0));
}

struct PolygonCase
{
    CPoint2d p;
    int expected;
};

TEST(LineUtilsTest, ClassifyPointInSquare)
{
    const CPoint2d square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // A vertex goes before an edge: (0, 0) is on two edges but is reported as a vertex. (0.0005,
    // 3.9995) is 0.0007 from the corner (0, 4), within the tolerance. The outside points at y = 0
    // and y = 4 are level with a horizontal edge but beyond its ends.
    const PolygonCase cases[] = {
        {{0, 0}, kPointOnVertex},     {{4, 4}, kPointOnVertex},    {{0.0005, 3.9995}, kPointOnVertex},
        {{2, 0}, kPointOnEdge},       {{0, 2}, kPointOnEdge},      {{4, 2}, kPointOnEdge},
        {{2, 4.0005}, kPointOnEdge},  {{2, 3.9995}, kPointOnEdge}, {{2, 2}, kPointInside},
        {{0.01, 0.01}, kPointInside}, {{-1, 0}, kPointOutside},    {{6, 0}, kPointOutside},
        {{5, 2}, kPointOutside},      {{2, -0.01}, kPointOutside}, {{-1, 4}, kPointOutside},
    };
    for (const PolygonCase& c : cases)
        EXPECT_EQ(ClassifyPointInPolygon(c.p, square, 4), c.expected) << c.p.x << ", " << c.p.y;
    // No points means no inside, and a null array is accepted with count 0.
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(), nullptr, 0), kPointOutside);
}

TEST(LineUtilsTest, ClassifyPointWithVertexOnTheRay)
{
    // The vertex (4, 2) lies on the horizontal ray from the test points.
    const CPoint2d triangle[] = {{0, 0}, {4, 2}, {0, 4}};
    // Two edges share the vertex the ray hits. It has to count as one crossing; counting none or
    // two would give outside.
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(1, 2), triangle, 3), kPointInside);
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(5, 2), triangle, 3), kPointOutside);
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(-1, 2), triangle, 3), kPointOutside);
    // A concave outline: the notch vertex (2, 2) is on the ray from (1, 2).
    const CPoint2d notch[] = {{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}};
    // Both edges at the notch go up from it, so the ray only touches them, adding none or two
    // crossings. The edge x = 4 then makes the count odd.
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(1, 2), notch, 5), kPointInside);
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(3, 2), notch, 5), kPointInside);
    EXPECT_EQ(ClassifyPointInPolygon(CPoint2d(2, 3), notch, 5), kPointOutside);
}

TEST(LineUtilsTest, RandomValuesStayInRange)
{
    // A fixed seed makes the sequence repeatable with the same C library, so a failure can be
    // reproduced.
    std::srand(7);
    bool sawMinusOne = false, sawZero = false;
    for (int i = 0; i < 1000; ++i)
    {
        const double d = RandomInRange(2.0, 5.0);
        EXPECT_GE(d, 2.0);
        EXPECT_LE(d, 5.0);
        // Integer arguments select the int version, where both limits are possible results.
        const int k = RandomInRange(-1, 1);
        EXPECT_TRUE(k == -1 || k == 0 || k == 1);
        // Seeing -1 as well as 0 shows that the lower limit is reached and negative results are
        // not all rounded to 0.
        sawMinusOne |= k == -1;
        sawZero |= k == 0;
    }
    EXPECT_TRUE(sawMinusOne);
    EXPECT_TRUE(sawZero);
}

} // namespace
} // namespace tavrel::geometry
