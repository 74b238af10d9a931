/*
 * Exercises 2D polygons: the bounds kept while points are added, copying, reversal, point
 * classification, containment, comparison and indexing out of range. The helpers build each
 * polygon through AddPoint, so its bounds are filled in along with its points. A polygon also
 * carries a caller's pointer, which the tests follow by address only. Coordinates are compared
 * within the length tolerance of 0.001.
 */
#include "geometry/polygon2d.h"

#include <string>

#include "geometry/lineutils.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

CPolygon2d Polygon(std::initializer_list<CPoint2d> points)
{
    CPolygon2d p;
    for (const CPoint2d& q : points)
        p.AddPoint(q);
    return p;
}

// Goes counter-clockwise from the lower left corner when x0 < x1 and y0 < y1.
CPolygon2d Rect(double x0, double y0, double x1, double y1)
{
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(Polygon2dTest, AddPointKeepsBounds)
{
    CPolygon2d p;
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_TRUE(p.GetBounds().IsEmpty());
    EXPECT_EQ(p.GetUserData(), nullptr);
    p.AddPoint(CPoint2d(1, 5));
    p.AddPoint(CPoint2d(-2, 3));
    EXPECT_EQ(p.GetCount(), 2);
    EXPECT_EQ(p.GetBounds().XRange().m_min, -2.0);
    EXPECT_EQ(p.GetBounds().YRange().m_max, 5.0);
    int tag = 0;
    p.SetUserData(&tag);
    // Clear drops points and bounds but keeps the user pointer, so an emptied polygon is still
    // tied to its caller's data.
    p.Clear();
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_TRUE(p.GetBounds().IsEmpty());
    EXPECT_EQ(p.GetUserData(), &tag);
}

TEST(Polygon2dTest, CopiesCarryTheUserValue)
{
    int tag = 0;
    CPolygon2d p = Rect(0, 0, 1, 1);
    p.SetUserData(&tag);
    const CPolygon2d copy(p);
    EXPECT_EQ(copy.GetUserData(), &tag);
    EXPECT_TRUE(copy == p);
    CPolygon2d assigned;
    assigned = p;
    EXPECT_EQ(assigned.GetUserData(), &tag);
    EXPECT_EQ(assigned.GetCount(), 4);
    CPolygon2d& self = assigned;
    // Assigning a polygon to itself must not lose the points, as clearing the target before
    // copying would.
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 4);
}

TEST(Polygon2dTest, Reverse)
{
    CPolygon2d tri = Polygon({{0, 0}, {1, 0}, {1, 1}});
    tri.Reverse();
    EXPECT_TRUE(tri == Polygon({{1, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(tri[0].x, 1.0);
    EXPECT_EQ(tri[2].x, 0.0);
    CPolygon2d four = Polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    // An even count has no middle point that stays in place, unlike the triangle above, so the
    // inner pair must be exchanged too.
    four.Reverse();
    EXPECT_EQ(four[0].x, 3.0);
    EXPECT_EQ(four[1].x, 2.0);
    CPolygon2d empty;
    empty.Reverse();
    EXPECT_EQ(empty.GetCount(), 0);
    CPolygon2d one = Polygon({{4, 5}});
    one.Reverse();
    EXPECT_EQ(one[0].y, 5.0);
}

TEST(Polygon2dTest, Classify)
{
    const CPolygon2d square = Rect(0, 0, 4, 4);
    EXPECT_EQ(square.Classify(CPoint2d(2, 2)), kPointInside);
    EXPECT_EQ(square.Classify(CPoint2d(2, 0)), kPointOnEdge);
    // A corner also lies on two edges; the vertex result takes precedence.
    EXPECT_EQ(square.Classify(CPoint2d(4, 4)), kPointOnVertex);
    // Just outside, but within 0.001 of the edge. A quick test against the exact bounds would
    // reject this point, so they must be widened by the tolerance first.
    EXPECT_EQ(square.Classify(CPoint2d(4.0009, 2)), kPointOnEdge);
    EXPECT_EQ(square.Classify(CPoint2d(4.0011, 2)), kPointOutside); // outside the enlarged bounds
    EXPECT_EQ(square.Classify(CPoint2d(-10, 2)), kPointOutside);
    EXPECT_EQ(CPolygon2d().Classify(CPoint2d()), kPointOutside);
}

// The last two fields are the answers expected without and with boundary contact allowed.
struct ContainsCase
{
    const char* name;
    CPolygon2d outer, inner;
    bool strict, withBoundary;
};

TEST(Polygon2dTest, ContainsTable)
{
    // A square with a V cut into its top edge, down to (2, 2). Being concave, it can hold all
    // corners of another polygon without holding the polygon.
    const CPolygon2d notch = Polygon({{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}});
    const ContainsCase cases[] = {
        {"square inside", Rect(0, 0, 4, 4), Rect(1, 1, 2, 2), true, true},
        {"square sharing a corner and edges", Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), false, true},
        {"itself", Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), false, true},
        {"overlapping", Rect(0, 0, 4, 4), Rect(3, 3, 5, 5), false, false},
        {"apart", Rect(0, 0, 4, 4), Rect(10, 10, 11, 11), false, false},
        {"larger", Rect(1, 1, 2, 2), Rect(0, 0, 4, 4), false, false},
        // All corners of the square lie inside, but the notch vertex (2, 2) lies inside the square.
        {"square over a notch", notch, Rect(1, 1.5, 3, 2.5), false, false},
        {"square below the notch", notch, Rect(1, 0.5, 3, 1.5), true, true},
    };
    for (const ContainsCase& c : cases)
    {
        EXPECT_EQ(c.outer.Contains(c.inner, false), c.strict) << c.name;
        EXPECT_EQ(c.outer.Contains(c.inner, true), c.withBoundary) << c.name;
    }
}

TEST(Polygon2dTest, EqualityWhateverTheStart)
{
    const CPolygon2d tri = Polygon({{0, 0}, {1, 0}, {1, 1}});
    // The same cycle begun at another point is equal, but the direction must match.
    EXPECT_TRUE(tri == Polygon({{1, 0}, {1, 1}, {0, 0}}));
    EXPECT_TRUE(tri == Polygon({{1, 1}, {0, 0}, {1, 0}}));
    EXPECT_FALSE(tri == Polygon({{1, 1}, {1, 0}, {0, 0}})); // reversed
    EXPECT_TRUE(tri == Polygon({{0.0005, 0}, {1, 0.0005}, {1, 1}}));
    EXPECT_FALSE(tri == Polygon({{0, 0}, {1, 0}}));
    EXPECT_FALSE(tri == Polygon({{0, 0}, {1, 0}, {2, 2}}));
    // Two empty polygons do not count as equal, so comparing with an empty one is no test for
    // emptiness.
    EXPECT_FALSE(CPolygon2d() == CPolygon2d());
    EXPECT_TRUE(tri != Polygon({{5, 5}, {1, 0}, {1, 1}}));
}

TEST(Polygon2dTest, IndexOutOfRangeNeverLeavesThePoints)
{
    CPolygon2d p = Polygon({{1, 2}, {3, 4}});
    const CPolygon2d& constant = p;
    // A failed range assertion prints its message and lets the program go on, so the output is
    // captured for the check below.
    testing::internal::CaptureStderr();
    const CPoint2d beyond = constant[2];
    const CPoint2d negative = constant[-1];
    p[5] = CPoint2d(9, 9); // lands in scratch storage, not in the polygon
    // Reads (0, 0) although the line before wrote 9s through a bad index: the scratch point is
    // reset on each such access.
    const CPoint2d again = p[7];
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed assertion `0 <= i && i < (int) m_points.size()'"), std::string::npos) << log;
    EXPECT_EQ(beyond.x, 0.0);
    EXPECT_EQ(negative.y, 0.0);
    EXPECT_EQ(again.x, 0.0);
    EXPECT_EQ(p.GetCount(), 2);
    EXPECT_EQ(p[1].x, 3.0);
    // The stray write of (9, 9) must not have widened the bounds either.
    EXPECT_EQ(p.GetBounds().XRange().m_max, 3.0);
}

} // namespace
} // namespace tavrel::geometry
