/*
 * Checks evaluation, tangents, halving and flattening of a cubic curve against values worked out
 * by hand. Where a hand value would be tedious, the Bernstein sum supplies the expected point, so
 * an error in the curve's own evaluation can't hide in the expectation. Most tests share one
 * constant arch; the drawing tests pass a recording sink to Draw, then inspect the number, place
 * and order of the points it received.
 */
#include "geometry/bezier3d.h"

#include <limits>
#include <vector>

#include "geometry/lineutils.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::UnitNear;

class Recorder : public IBezier3dDraw
{
public:
    void LineTo(const CPoint3d& p) override { points.push_back(p); }
    std::vector<CPoint3d> points;
};

// The Bernstein form, independent of de Casteljau's construction.
CPoint3d Bernstein(const CBezier3d& b, double t)
{
    // The weights sum to 1 for any t. At t = 0.25 they are 0.421875, 0.421875, 0.140625 and
    // 0.015625, which puts the arch at (0.15625, 0.5625, 0).
    const double s = 1 - t;
    const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
    return CPoint3d(w0 * b.m_p0.m_x + w1 * b.m_p1.m_x + w2 * b.m_p2.m_x + w3 * b.m_p3.m_x,
                    w0 * b.m_p0.m_y + w1 * b.m_p1.m_y + w2 * b.m_p2.m_y + w3 * b.m_p3.m_y,
                    w0 * b.m_p0.m_z + w1 * b.m_p1.m_z + w2 * b.m_p2.m_z + w3 * b.m_p3.m_z);
}

// Here x = 3t² - 2t³ and y = 3t(1 - t). x grows steadily over [0, 1], so a point on the arch
// belongs to one parameter, which the ordering test relies on.
const CBezier3d kArch(CPoint3d(0, 0, 0), CPoint3d(0, 1, 0), CPoint3d(1, 1, 0), CPoint3d(1, 0, 0));

TEST(Bezier3dTest, PointsAndTangents)
{
    EXPECT_TRUE(PointNear(kArch.GetPoint(0), 0, 0, 0));
    EXPECT_TRUE(PointNear(kArch.GetPoint(1), 1, 0, 0));
    EXPECT_TRUE(PointNear(kArch.GetPoint(0.5), 0.5, 0.75, 0));
    EXPECT_TRUE(PointNear(kArch.GetPoint(0.25), 0.15625, 0.5625, 0));
    for (double t : {0.1, 0.6, 0.9})
    {
        const CPoint3d b = Bernstein(kArch, t);
        EXPECT_TRUE(PointNear(kArch.GetPoint(t), b.m_x, b.m_y, b.m_z, 1e-15)) << t;
    }
    EXPECT_TRUE(UnitNear(kArch.GetTangent(0), 0, 1, 0));
    EXPECT_TRUE(UnitNear(kArch.GetTangent(0.5), 1, 0, 0));
    EXPECT_TRUE(UnitNear(kArch.GetTangent(1), 0, -1, 0));
    const CRay3d ray = kArch.GetTangentRay(0.5);
    EXPECT_TRUE(PointNear(ray.m_origin, 0.5, 0.75, 0));
    EXPECT_TRUE(UnitNear(ray.m_direction, 1, 0, 0));
    // A curve collapsed to a point has no tangent.
    EXPECT_FALSE(CBezier3d().GetTangent(0.5).IsNonZero());
}

TEST(Bezier3dTest, SplitAtTheMiddle)
{
    CBezier3d left, right;
    // Repeated midpoints: (0, 0.5), (0.5, 1), (1, 0.5), then (0.25, 0.75), (0.75, 0.75), then the
    // shared end (0.5, 0.75).
    kArch.Split(left, right);
    EXPECT_TRUE(PointNear(left.m_p0, 0, 0, 0));
    EXPECT_TRUE(PointNear(left.m_p1, 0, 0.5, 0));
    EXPECT_TRUE(PointNear(left.m_p2, 0.25, 0.75, 0));
    EXPECT_TRUE(PointNear(left.m_p3, 0.5, 0.75, 0));
    EXPECT_TRUE(PointNear(right.m_p0, 0.5, 0.75, 0));
    EXPECT_TRUE(PointNear(right.m_p1, 0.75, 0.75, 0));
    EXPECT_TRUE(PointNear(right.m_p2, 1, 0.5, 0));
    EXPECT_TRUE(PointNear(right.m_p3, 1, 0, 0));
    // The halves are the same curve.
    const CPoint3d a = left.GetPoint(0.5), b = Bernstein(kArch, 0.25);
    // The left half covers 0 to 0.5 of the arch, so its parameter 0.5 is 0.25 of the whole.
    EXPECT_TRUE(PointNear(a, b.m_x, b.m_y, b.m_z, 1e-15));
}

TEST(Bezier3dTest, EndDirectionConstructor)
{
    // The ends are 3 apart and each inner point lies 1 from its end. The second one steps back
    // against the end direction, so that the curve arrives along it.
    const CBezier3d b(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), CPoint3d(3, 0, 0), CUnitVector3d(0, 1, 0));
    EXPECT_TRUE(PointNear(b.m_p1, 1, 0, 0));
    EXPECT_TRUE(PointNear(b.m_p2, 3, -1, 0));
    EXPECT_TRUE(UnitNear(b.GetTangent(0), 1, 0, 0));
    EXPECT_TRUE(UnitNear(b.GetTangent(1), 0, 1, 0));
    // With coinciding ends the inner points fall onto them, whatever the directions.
    const CBezier3d still(CPoint3d(1, 2, 3), CUnitVector3d(1, 0, 0), CPoint3d(1, 2, 3),
                          CUnitVector3d(0, 1, 0));
    EXPECT_TRUE(PointNear(still.m_p1, 1, 2, 3));
    EXPECT_TRUE(PointNear(still.m_p2, 1, 2, 3));
}

TEST(Bezier3dTest, FlatnessAndStraightCurves)
{
    // The third point strays 0.0005 from the chord, under the tolerance, so Draw emits just the
    // end point.
    const CBezier3d straight(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(2, 0.0005, 0), CPoint3d(3, 0, 0));
    EXPECT_TRUE(straight.IsFlat(0.001));
    EXPECT_FALSE(kArch.IsFlat(0.001));
    Recorder r;
    straight.Draw(&r, 0.001);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_TRUE(PointNear(r.points[0], 3, 0, 0));

    // Closed: the ends closer than the tolerance count as flat at once.
    const CBezier3d loop(CPoint3d(0, 0, 0), CPoint3d(5, 5, 0), CPoint3d(-5, 5, 0), CPoint3d(0.0005, 0, 0));
    Recorder closed;
    loop.Draw(&closed, 0.001);
    ASSERT_EQ(closed.points.size(), 1u);
    EXPECT_TRUE(PointNear(closed.points[0], 0.0005, 0, 0));
    // A null sink must be accepted; the check is that the call returns.
    kArch.Draw(nullptr, 0.001);
}

TEST(Bezier3dTest, DrawEmitsPointsOnTheCurveInOrder)
{
    Recorder r;
    kArch.Draw(&r, 0.001);
    ASSERT_GT(r.points.size(), 4u);
    EXPECT_TRUE(PointNear(r.points.back(), 1, 0, 0));
    EXPECT_FALSE(PointNear(r.points.front(), 0, 0, 0, 1e-12)); // P0 itself is never emitted
    // Halving only: every emitted point is the curve at a dyadic parameter, in increasing order.
    double last = 0.0;
    for (const CPoint3d& p : r.points)
    {
        // Finds the nearest of 1025 samples. Landing within 1e-12 of one requires a parameter that
        // is a multiple of 1/1024, so this holds for up to ten halvings.
        double best = -1, bestDistance = 1e9;
        for (int k = 0; k <= 1024; ++k)
        {
            const double d = Bernstein(kArch, k / 1024.0).Distance(p);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = k / 1024.0;
            }
        }
        EXPECT_LT(bestDistance, 1e-12);
        // Samples are 1/1024 apart, so the slack admits a repeated parameter but no step
        // backwards.
        EXPECT_GT(best, last - 1e-12);
        last = best;
    }
}

TEST(Bezier3dTest, DrawingEndsForCurvesThatNeverFlatten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const CBezier3d broken(CPoint3d(0, 0, 0), CPoint3d(nan, 1, 0), CPoint3d(1, 1, 0), CPoint3d(1, 0, 0));
    Recorder r;
    broken.Draw(&r, 0.001);
    // Halving to depth n leaves at most 2^n pieces with one point each, so this bounds the work
    // for a NaN coordinate.
    EXPECT_LE(r.points.size(), size_t{1} << CBezier3d::kMaxDrawDepth);
    const CBezier3d infinite(CPoint3d(0, 0, 0), CPoint3d(inf, 1, 0), CPoint3d(1, 1, 0), CPoint3d(1, 0, 0));
    Recorder s;
    infinite.Draw(&s, 0.001);
    EXPECT_LE(s.points.size(), size_t{1} << CBezier3d::kMaxDrawDepth);
    // A tolerance of 0 is never met: the depth limit alone ends the halving, at the curve's end.
    Recorder t;
    kArch.Draw(&t, 0.0);
    EXPECT_EQ(t.points.size(), size_t{1} << CBezier3d::kMaxDrawDepth);
    EXPECT_TRUE(PointNear(t.points.back(), 1, 0, 0));
}

} // namespace
} // namespace tavrel::geometry
