/*
 * Checks plain and unit vectors against hand-worked numbers: comparison, arithmetic, normalising,
 * and the angles and axes derived from directions. Comparisons depend on the global
 * g_lengthTolerance, so the test that changes it declares a ToleranceGuard first. Where a unit
 * vector must hold components that normalising would alter, the test writes m_x, m_y and m_z
 * itself.
 */
#include "geometry/vector3d.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/unitvector3d.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::ToleranceGuard;
using test::UnitNear;
using test::VectorNear;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = std::numbers::pi;

struct VectorEqualityCase
{
    double dx, dy, dz;
    bool equal;
};

// Vectors and directions: each component non-strictly within the tolerance, no distance test.
TEST(Vector3dTest, EqualityBoundaries)
{
    // The cases sit around a tolerance of 0.001. The second is about 0.00113 away and the third
    // about 0.00156, yet both are equal because each component is judged alone. NaN fails every
    // ordered comparison, so it must come out unequal.
    const VectorEqualityCase cases[] = {
        {0.001, 0.0, 0.0, true},   {0.0008, 0.0008, 0.0, true}, {0.0009, 0.0009, 0.0009, true},
        {0.0011, 0.0, 0.0, false}, {0.0, 0.0, -0.0011, false},  {kNaN, 0.0, 0.0, false},
    };
    for (const VectorEqualityCase& c : cases)
    {
        EXPECT_EQ(CVector3d() == CVector3d(c.dx, c.dy, c.dz), c.equal) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_EQ(CVector3d() != CVector3d(c.dx, c.dy, c.dz), !c.equal);
        CUnitVector3d a, b;
        // Direct writes keep the small differences, which construction would scale up to length 1.
        // The default direction is 0, 0, 1, so a has to be cleared too.
        a.m_x = a.m_y = a.m_z = 0.0;
        b.m_x = c.dx;
        b.m_y = c.dy;
        b.m_z = c.dz;
        EXPECT_EQ(a.IsEqual(b, g_lengthTolerance), c.equal);
        EXPECT_EQ(a == b, c.equal);
    }
    // The point rule is stricter for the same differences.
    EXPECT_FALSE(CPoint3d() == CPoint3d(0.0008, 0.0008, 0.0));
}

TEST(Vector3dTest, EqualityFollowsToleranceChangedAtRunTime)
{
    ToleranceGuard guard;
    g_lengthTolerance = 0.00025;
    // Both components sit exactly on the new limit, although the distance is about 0.00035.
    EXPECT_TRUE(CVector3d() == CVector3d(0.00025, 0.00025, 0.0));
    EXPECT_FALSE(CVector3d() == CVector3d(0.0003, 0.0, 0.0));
}

TEST(Vector3dTest, Arithmetic)
{
    const CVector3d u(1, 2, 3), v(4, 5, 6), w(0, 0, 1);
    EXPECT_TRUE(VectorNear(CVector3d(2.0, u), 2, 4, 6));
    EXPECT_TRUE(VectorNear(CVector3d(2.0, u, -1.0, v), -2, -1, 0));
    EXPECT_TRUE(VectorNear(CVector3d(1.0, u, 1.0, v, 10.0, w), 5, 7, 19));
    EXPECT_TRUE(VectorNear(u + v, 5, 7, 9));
    EXPECT_TRUE(VectorNear(v - u, 3, 3, 3));
    EXPECT_TRUE(VectorNear(u * 2.0, 2, 4, 6));
    EXPECT_TRUE(VectorNear(3.0 * u, 3, 6, 9));
    EXPECT_TRUE(VectorNear(v / 2.0, 2, 2.5, 3));
    EXPECT_TRUE(VectorNear(-u, -1, -2, -3));
    CVector3d r = u;
    r += v;
    r -= w;
    r *= 2.0;
    r /= 4.0;
    // The sum and difference give 5, 7, 8, which is then doubled and quartered.
    EXPECT_TRUE(VectorNear(r, 2.5, 3.5, 4));
    r.Reverse();
    EXPECT_TRUE(VectorNear(r, -2.5, -3.5, -4));
    // (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4)
    EXPECT_TRUE(VectorNear(u.Cross(v), -3, 6, -3));
    EXPECT_TRUE(VectorNear(CrossProduct(v, u), 3, -6, 3));
    EXPECT_EQ(u.Dot(v), 32.0);
}

TEST(Vector3dTest, Normalisation)
{
    CVector3d zero;
    EXPECT_FALSE(zero.Normalize());
    // A length of 1e-11 counts as zero, while 1e-9 below still normalises. A failed Normalize also
    // clears the vector instead of leaving the tiny value.
    CVector3d tiny(1e-11, 0, 0);
    EXPECT_FALSE(tiny.Normalize());
    EXPECT_TRUE(VectorNear(tiny, 0, 0, 0, 0));
    CVector3d v(3, 4, 0);
    EXPECT_TRUE(v.Normalize());
    EXPECT_TRUE(VectorNear(v, 0.6, 0.8, 0));

    // Starts at a value no length can have, so the 0.0 below shows that the failing call wrote it.
    double length = -1.0;
    CVector3d a(1e-11, 0, 0);
    EXPECT_FALSE(a.Normalize(length));
    EXPECT_EQ(length, 0.0);
    EXPECT_TRUE(VectorNear(a, 0, 0, 0, 0));
    CVector3d b(1e-9, 0, 0);
    EXPECT_TRUE(b.Normalize(length));
    EXPECT_NEAR(length, 1e-9, 1e-24);
    EXPECT_TRUE(VectorNear(b, 1, 0, 0));
}

TEST(Vector3dTest, SetLength)
{
    CVector3d v(3, 4, 0);
    EXPECT_TRUE(v.SetLength(10));
    EXPECT_TRUE(VectorNear(v, 6, 8, 0));
    // A negative length reverses the vector: 6, 8, 0 has length 10, so the factor is -0.5.
    EXPECT_TRUE(v.SetLength(-5));
    EXPECT_TRUE(VectorNear(v, -3, -4, 0));
    CVector3d tiny(1e-11, 0, 0);
    EXPECT_FALSE(tiny.SetLength(1));
    // Unlike Normalize, a failed SetLength leaves the components as they were.
    EXPECT_EQ(tiny.m_x, 1e-11);
    EXPECT_TRUE(CVector3d(1, 2, 3).IsValid());
    EXPECT_FALSE(CVector3d(1, kNaN, 3).IsValid());
    EXPECT_EQ(CVector3d(3, 4, 0).Length(), 5.0);
    EXPECT_EQ(CVector3d(1e-11, 0, 0).Length(), 0.0);
}

TEST(UnitVector3dTest, ConstructionNormalises)
{
    EXPECT_TRUE(UnitNear(CUnitVector3d(), 0, 0, 1, 0));
    EXPECT_TRUE(UnitNear(CUnitVector3d(0, 0, 2), 0, 0, 1));
    EXPECT_TRUE(UnitNear(CUnitVector3d(CVector3d(3, 0, 4)), 0.6, 0, 0.8));
    EXPECT_TRUE(UnitNear(CUnitVector3d(CPoint3d(1, 1, 1), CPoint3d(1, 3, 1)), 0, 1, 0));
    CUnitVector3d assigned;
    assigned = CVector3d(0, -7, 0);
    EXPECT_TRUE(UnitNear(assigned, 0, -1, 0));

    // Zero has no direction, so the components stay zero rather than falling back to the default
    // 0, 0, 1; IsNonZero and IsValid both tell.
    const CUnitVector3d zero(0, 0, 0);
    EXPECT_TRUE(UnitNear(zero, 0, 0, 0, 0));
    EXPECT_FALSE(zero.IsNonZero());
    EXPECT_FALSE(zero.IsValid());
    EXPECT_TRUE(UnitNear(CUnitVector3d(1e-11, 0, 0), 0, 0, 0, 0));
    EXPECT_TRUE(UnitNear(CUnitVector3d(1e-9, 0, 0), 1, 0, 0));
    EXPECT_TRUE(CUnitVector3d(1, 1, 1).IsValid());
    EXPECT_FALSE(CUnitVector3d(kNaN, 0, 0).IsValid());
}

TEST(UnitVector3dTest, SetReturnsLength)
{
    CUnitVector3d u;
    EXPECT_EQ(u.Set(3, 4, 0), 5.0);
    EXPECT_TRUE(UnitNear(u, 0.6, 0.8, 0));
    EXPECT_EQ(u.Set(CPoint3d(1, 1, 1), CPoint3d(1, 1, 3)), 2.0);
    EXPECT_TRUE(UnitNear(u, 0, 0, 1));
    // Coincident points replace the direction left by the previous call with zero; the old one is
    // not kept.
    EXPECT_EQ(u.Set(CPoint3d(1, 1, 1), CPoint3d(1, 1, 1)), 0.0);
    EXPECT_FALSE(u.IsNonZero());
    EXPECT_EQ(u.Set(5e-11, 0, 0), 0.0);
    EXPECT_FALSE(u.IsNonZero());
}

TEST(UnitVector3dTest, Relations)
{
    const CUnitVector3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_TRUE(x.IsPerpendicularTo(y));
    EXPECT_FALSE(x.IsPerpendicularTo(CUnitVector3d(1, 0.01, 0)));
    EXPECT_TRUE(x.IsParallelTo(-x));
    EXPECT_TRUE(x.IsSameDirection(x));
    EXPECT_FALSE(x.IsSameDirection(-x));
    EXPECT_TRUE(x != -x);
    EXPECT_TRUE(VectorNear(x.Cross(y), 0, 0, 1));
    EXPECT_TRUE(VectorNear(CrossProduct(y, x), 0, 0, -1));
    EXPECT_TRUE(VectorNear(CrossProduct(x, CVector3d(0, 2, 0)), 0, 0, 2));
    EXPECT_TRUE(VectorNear(CrossProduct(CVector3d(0, 2, 0), z), 2, 0, 0));
    EXPECT_TRUE(VectorNear(2.0 * z, 0, 0, 2));
    EXPECT_TRUE(VectorNear(z * -3.0, 0, 0, -3));
    // Sums and differences of directions are normalised again: 1, 1, 0 has length √2, hence √0.5
    // for each part.
    const double h = std::sqrt(0.5);
    EXPECT_TRUE(UnitNear(x + y, h, h, 0));
    EXPECT_TRUE(UnitNear(x - y, h, -h, 0));
    CUnitVector3d r = z;
    r.Reverse();
    EXPECT_TRUE(UnitNear(r, 0, 0, -1));
}

TEST(UnitVector3dTest, AngleBetweenClampsRounding)
{
    CUnitVector3d a(1, 0, 0), b(1, 0, 0);
    b.m_x = 1.0000000000000002; // a dot product just above 1
    // Unclamped, acos of a value above 1 gives NaN; negating b tests the other end, just below -1.
    EXPECT_EQ(a.AngleBetween(b), 0.0);
    EXPECT_EQ(a.AngleBetween(-b), kPi);
    EXPECT_NEAR(a.AngleBetween(CUnitVector3d(0, 1, 0)), kPi / 2, 1e-15);
    EXPECT_NEAR(a.AngleBetween(CUnitVector3d(1, 1, 0)), kPi / 4, 1e-15);
}

struct AngleAboutAxisCase
{
    CVector3d axis, a, b;
    double expected;
};

TEST(UnitVector3dTest, AngleAboutAxis)
{
    // Angles run counter-clockwise about the axis from a to b and are not negative: x to -y about
    // +z is 3π/2, not -π/2. Flipping the axis turns π/2 into 3π/2. Neither a nor b need have
    // length 1.
    const AngleAboutAxisCase cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, 3 * kPi / 2},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, kPi / 2},
        {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, kPi},
        {{0, 0, 1}, {1, 0, 0}, {3, 0, 5}, 0.0}, // b's part across the axis is along a
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 2}, 0.0}, // b parallel to the axis
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 3 * kPi / 2},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, kPi / 2},
    };
    for (const AngleAboutAxisCase& c : cases)
        EXPECT_NEAR(AngleAboutAxis(c.axis, c.a, c.b), c.expected, 1e-12) << c.axis << c.a << c.b;
}

struct AxesCase
{
    CVector3d n;
    double x[3], y[3];
};

TEST(UnitVector3dTest, PerpendicularAxesOfNormal)
{
    // x, y and n form a right-handed set. The expected x is the direction of z × n for normals
    // away from the z axis, as in 0, 0, 1 × 1, 0, 0 = 0, 1, 0, and of y × n near it, where z × n
    // shrinks towards zero.
    const AxesCase cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0.0005, 0, 1}, {1, 0, -0.0005}, {0, 1, 0}}, // within the tolerance of +z: built from the y axis
    };
    for (const AxesCase& c : cases)
    {
        CUnitVector3d x, y;
        EXPECT_TRUE(GetPerpendicularAxes(c.n, x, y));
        // The last expected x is not scaled to length 1: it is about 1.25e-7 too long, which 1e-6
        // absorbs.
        EXPECT_TRUE(UnitNear(x, c.x[0], c.x[1], c.x[2], 1e-6)) << c.n;
        EXPECT_TRUE(UnitNear(y, c.y[0], c.y[1], c.y[2], 1e-6)) << c.n;
    }
    CUnitVector3d x, y;
    EXPECT_FALSE(GetPerpendicularAxes(CVector3d(), x, y));
}

} // namespace
} // namespace tavrel::geometry
