/*
 * Exercises 3D and 2D points: equality within a tolerance, arithmetic, distances, projection onto
 * planes and lines, and perspective division. Equality depends on the global g_lengthTolerance,
 * which some tests change; they create a ToleranceGuard first, and the other tests count on the
 * start-up value of 0.001. The square of the tolerance is a separate global that does not follow
 * such changes. This is why 2D and 3D points can disagree about the same offsets once the
 * tolerance has been altered.
 */
#include "geometry/point3d.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "geometry/plane.h"
#include "geometry/point2d.h"
#include "geometry/ray3d.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::ToleranceGuard;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ToleranceTest, StartUpValues)
{
    EXPECT_EQ(g_lengthTolerance, 0.001);
    // The product need not be the same double as the literal 1e-6, so exact equality is asked
    // against the product and only closeness against the literal.
    EXPECT_EQ(g_lengthToleranceSquared, 0.001 * 0.001);
    EXPECT_NEAR(g_lengthToleranceSquared, 1e-6, 1e-21);
    EXPECT_EQ(g_zeroLengthSquared, 1e-20);
    // Equal addresses: two names for one variable, so a change through either is seen through
    // both.
    EXPECT_EQ(&g_zeroToleranceSquared, &g_zeroLengthSquared);
    EXPECT_EQ(DivideByZeroTol, 1e-10);
    EXPECT_FLOAT_EQ(g_floatLengthTolerance, 0.001f);
}

TEST(ToleranceTest, IsZeroIsStrict)
{
    EXPECT_TRUE(IsZero(0.0009));
    EXPECT_TRUE(IsZero(-0.0009));
    EXPECT_FALSE(IsZero(0.001));
    // Comparisons with NaN are false, so NaN does not pass as zero.
    EXPECT_FALSE(IsZero(kNaN));
}

TEST(ToleranceTest, SquaredToleranceKeepsItsStartUpValue)
{
    ToleranceGuard guard;
    g_lengthTolerance = 0.00025;
    // Still the square of 0.001 although the tolerance is now 0.00025. Code using both globals
    // would mix an old and a new limit.
    EXPECT_EQ(g_lengthToleranceSquared, 0.001 * 0.001);
}

// Offsets from the base point and whether the two points still count as equal.
struct EqualityCase
{
    double dx, dy, dz;
    bool pointsEqual;
};

// Points: strict per coordinate, then the distance below the tolerance.
TEST(Point3dTest, EqualityBoundaries)
{
    // Each offset must be below 0.001 and the sum of squares below 1e-6. Two offsets of 0.0007
    // give 9.8e-7 and pass, two of 0.0008 give 1.28e-6 and fail; three of 0.0005 give 7.5e-7,
    // three of 0.0006 give 1.08e-6.
    const EqualityCase cases[] = {
        {0.0, 0.0, 0.0, true},        {0.001, 0.0, 0.0, false},       {0.0009, 0.0, 0.0, true},
        {0.0, -0.0009, 0.0, true},    {0.0, 0.0, 0.001, false},       {0.0007, 0.0007, 0.0, true},
        {0.0008, 0.0008, 0.0, false}, {0.0005, 0.0005, 0.0005, true}, {0.0006, 0.0006, 0.0006, false},
        {kNaN, 0.0, 0.0, false},      {0.0, kInf, 0.0, false},
    };
    // At the origin the differences are exact, so the boundary itself is tested.
    const CPoint3d base;
    for (const EqualityCase& c : cases)
    {
        const CPoint3d other(base.m_x + c.dx, base.m_y + c.dy, base.m_z + c.dz);
        EXPECT_EQ(base == other, c.pointsEqual) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(base != other, !c.pointsEqual);
        EXPECT_EQ(base.IsEqual(other, g_lengthTolerance), c.pointsEqual);
    }
}

TEST(Point3dTest, EqualityFollowsToleranceChangedAtRunTime)
{
    ToleranceGuard guard;
    g_lengthTolerance = 0.00025;
    const CPoint3d o;
    EXPECT_TRUE(o == CPoint3d(0.0002, 0.0, 0.0));
    EXPECT_FALSE(o == CPoint3d(0.0003, 0.0, 0.0));
    // 0.0002² + 0.0002² = 8e-8 is not below 0.00025² = 6.25e-8: the distance test uses the new value too.
    EXPECT_FALSE(o == CPoint3d(0.0002, 0.0002, 0.0));
    g_lengthTolerance = 0.01;
    EXPECT_TRUE(o == CPoint3d(0.009, 0.0, 0.0));
    // 0.005² + 0.005² = 5e-5 is below 0.01² = 1e-4.
    EXPECT_TRUE(o == CPoint3d(0.005, 0.005, 0.0));
}

TEST(Point3dTest, ConstructionAndArithmetic)
{
    const CPoint3d p(1.0, 2.0, 3.0), q(3.0, 6.0, 9.0);
    EXPECT_TRUE(PointNear(CPoint3d(), 0, 0, 0));
    EXPECT_TRUE(PointNear(CPoint3d(0.5, p, 0.5, q), 2, 4, 6));
    // A weighted sum: 0.75 * 1 + 0.25 * 3 = 1.5 in x.
    EXPECT_TRUE(PointNear(CPoint3d(0.75, p, 0.25, q), 1.5, 3, 4.5));
    // The unit vector is normalised from (0, 0, 5) to (0, 0, 1), so the step is 2 and not 10: z =
    // 3 + 2.
    EXPECT_TRUE(PointNear(CPoint3d(p, 2.0, CUnitVector3d(0, 0, 5)), 1, 2, 5));
    EXPECT_TRUE(PointNear(CPoint3d(p, CVector3d(1, 1, 1)), 2, 3, 4));
    EXPECT_TRUE(PointNear(p + CVector3d(1, 0, 0), 2, 2, 3));
    EXPECT_TRUE(PointNear(p - CVector3d(1, 0, 0), 0, 2, 3));
    EXPECT_TRUE(PointNear(p + CUnitVector3d(0, 3, 0), 1, 3, 3));
    EXPECT_TRUE(PointNear(p + q, 4, 8, 12));
    // Adding two points is only an intermediate step; halving the sum gives the midpoint.
    EXPECT_TRUE(PointNear((p + q) / 2.0, 2, 4, 6));
    EXPECT_TRUE(test::VectorNear(q - p, 2, 4, 6));
    EXPECT_TRUE(PointNear(p.Offset(2.0, CVector3d(1, 0, 0)), 3, 2, 3));
    EXPECT_TRUE(PointNear(p.Offset(-1.0, CUnitVector3d(0, 0, 1)), 1, 2, 2));
    CPoint3d m = p;
    m += CVector3d(1, 1, 1);
    m -= CVector3d(0, 0, 2);
    EXPECT_TRUE(PointNear(m, 2, 3, 2));
}

TEST(Point3dTest, DistanceUnderZeroThresholdIsExactlyZero)
{
    // The squared distance 1e-22 is below g_zeroLengthSquared, 1e-20, and gives exactly 0. At 1e-9
    // the square is 1e-18 and the true distance comes back.
    EXPECT_EQ(CPoint3d().Distance(CPoint3d(1e-11, 0, 0)), 0.0);
    EXPECT_EQ(CPoint3d().DistanceSquared(CPoint3d(3, 4, 0)), 25.0);
    EXPECT_EQ(CPoint3d().Distance(CPoint3d(3, 4, 0)), 5.0);
    EXPECT_NEAR(CPoint3d().Distance(CPoint3d(1e-9, 0, 0)), 1e-9, 1e-24);
}

TEST(Point3dTest, GetCloserPrefersFirstOnTie)
{
    const CPoint3d p(0, 0, 0), a(1, 0, 0), b(-1, 0, 0), c(0.5, 0, 0);
    // Both candidates are 1 away. Exchanging them in the next check changes the answer, so on a
    // tie the argument order decides.
    EXPECT_TRUE(PointNear(p.GetCloser(a, b), 1, 0, 0));
    EXPECT_TRUE(PointNear(p.GetCloser(b, a), -1, 0, 0));
    EXPECT_TRUE(PointNear(p.GetCloser(a, c), 0.5, 0, 0));
}

TEST(Point3dTest, Validity)
{
    EXPECT_TRUE(CPoint3d(1, 2, 3).IsValid());
    EXPECT_FALSE(CPoint3d(kNaN, 0, 0).IsValid());
    EXPECT_FALSE(CPoint3d(0, kInf, 0).IsValid());
    EXPECT_FALSE(CPoint3d(0, 0, -kInf).IsValid());
    EXPECT_TRUE(CPoint2d(1, 2).IsValid());
    EXPECT_FALSE(CPoint2d(kNaN, 2).IsValid());
}

TEST(Point3dTest, PlaneAndRayQueries)
{
    const CPlane zIsOne(0, 0, 1, -1);
    EXPECT_TRUE(PointNear(CPoint3d(3, 4, 7).ProjectTo(zIsOne), 3, 4, 1));
    EXPECT_TRUE(CPoint3d(3, 4, 1.0009).IsOn(zIsOne));
    EXPECT_FALSE(CPoint3d(3, 4, 1.0011).IsOn(zIsOne));

    const CRay3d xAxis(CPoint3d(1, 0, 0), CUnitVector3d(1, 0, 0));
    const CPoint3d p(5, 3, 4);
    EXPECT_TRUE(PointNear(p.ProjectTo(xAxis), 5, 0, 0));
    // The point is off the x axis by 3 in y and 4 in z, hence 5.
    EXPECT_DOUBLE_EQ(p.DistanceTo(xAxis), 5.0);
    EXPECT_DOUBLE_EQ(p.DistanceSquaredTo(xAxis), 25.0);
    // The ray is treated as an endless line: x = -7 lies behind its origin and still counts as on
    // it.
    EXPECT_TRUE(CPoint3d(-7, 0.0009, 0).IsOn(xAxis));
    EXPECT_FALSE(CPoint3d(-7, 0.001, 0).IsOn(xAxis));
    EXPECT_EQ(GetDistanceToLine(CPoint3d(2, 1e-11, 0), CPoint3d(), CUnitVector3d(1, 0, 0)), 0.0);
    EXPECT_TRUE(IsPointOnLine(CPoint3d(9, 0, 0.0005), CPoint3d(), CUnitVector3d(1, 0, 0)));
}

TEST(Point3dTest, PerspectiveDivide)
{
    CPoint3d flat(2, 4, 0);
    EXPECT_FALSE(flat.PerspectiveDivide(1.0, true));
    EXPECT_TRUE(PointNear(flat, 2, 4, 0));
    CPoint3d nearlyFlat(2, 4, 5e-11);
    // Refused although d − z is almost 1 in this mode: z itself is tested, and 5e-11 counts as
    // zero.
    EXPECT_FALSE(nearlyFlat.PerspectiveDivide(1.0, false));

    // Onto the plane z = −1 through the origin: s = −d / z = 0.5.
    CPoint3d p(2, 4, -2);
    EXPECT_TRUE(p.PerspectiveDivide(1.0, true));
    EXPECT_TRUE(PointNear(p, 1, 2, -1));
    // Scaled by d / (d − z) = 1 / 3.
    CPoint3d q(2, 4, -2);
    EXPECT_TRUE(q.PerspectiveDivide(1.0, false));
    EXPECT_TRUE(PointNear(q, 2.0 / 3.0, 4.0 / 3.0, -2.0 / 3.0));
}

TEST(Point3dTest, StreamOutput)
{
    std::ostringstream os;
    os << CPoint3d(1, 2.5, -3) << " " << CVector3d(0, 0.25, 4);
    EXPECT_EQ(os.str(), "(1, 2.5, -3) (0, 0.25, 4)");
}

TEST(Point2dTest, EqualityUsesStartUpSquare)
{
    const CPoint2d o(0, 0);
    EXPECT_TRUE(o == CPoint2d(0.0007, 0.0007));
    EXPECT_FALSE(o == CPoint2d(0.0008, 0.0008));
    EXPECT_FALSE(o == CPoint2d(0.001, 0.0));
    EXPECT_TRUE(o == CPoint2d(0.0009, 0.0));
    EXPECT_FALSE(o == CPoint2d(kNaN, 0.0));
    EXPECT_TRUE(o != CPoint2d(0.0008, 0.0008));

    ToleranceGuard guard;
    g_lengthTolerance = 0.00025;
    // Coordinates compare with the new tolerance, the distance still with 1e-6: a 3D point would differ.
    EXPECT_TRUE(o == CPoint2d(0.0002, 0.0002));
    // The sum of squares 8e-8 lies between 0.00025² = 6.25e-8 and the start-up 1e-6, so the 3D
    // points differ where the 2D ones were equal.
    EXPECT_FALSE(CPoint3d() == CPoint3d(0.0002, 0.0002, 0));
    EXPECT_FALSE(o == CPoint2d(0.0003, 0.0));
    g_lengthTolerance = 0.01;
    // 0.0009² · 2 = 1.62e-6 is not below the start-up square.
    EXPECT_FALSE(o == CPoint2d(0.0009, 0.0009));
    // In 3D the limit is now 0.01² = 1e-4, so the same offsets are equal.
    EXPECT_TRUE(CPoint3d() == CPoint3d(0.0009, 0.0009, 0));
}

TEST(Point2dTest, Division)
{
    const CPoint2d p = CPoint2d(3, -6) / 3.0;
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.y, -2.0);
}

} // namespace
} // namespace tavrel::geometry
