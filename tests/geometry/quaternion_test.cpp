/*
 * Checks quaternions stored as x, y, z, w against matrices, axis and angle pairs and blends. The
 * angle constructor puts the axis times sin(angle/2) into x, y, z and cos(angle/2) into w, and the
 * expected values for turns follow from that. QuatNear compares signed components, so q and −q
 * count as different although they are the same rotation; a test where the sign may change has to
 * allow for it.
 */
#include "geometry/quaternion.h"

#include <cmath>
#include <numbers>

#include "geometry/matrix3x3.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

const double kPi = std::numbers::pi;

::testing::AssertionResult QuatNear(const Quaternion& q, double x, double y, double z, double w,
                                    double eps = 1e-12)
{
    if (std::fabs(q.x - x) <= eps && std::fabs(q.y - y) <= eps && std::fabs(q.z - z) <= eps &&
        std::fabs(q.w - w) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

CMatrix3x3 Diagonal(double a, double b, double c)
{
    const double e[9] = {a, 0, 0, 0, b, 0, 0, 0, c};
    return CMatrix3x3(e);
}

TEST(QuaternionTest, FromAxisAngleAndMatrix)
{
    const double h = std::sqrt(0.5);
    const Quaternion q(kPi / 2, CUnitVector3d(0, 0, 1));
    // The half angle is π/4, and sin(π/4) = cos(π/4) = √0.5.
    EXPECT_TRUE(QuatNear(q, 0, 0, h, h));
    CMatrix3x3 m;
    q.GetMatrix(m);
    const double expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-15) << i;
}

struct MatrixCase
{
    CMatrix3x3 m;
    double x, y, z, w;
};

TEST(QuaternionTest, MatrixBranches)
{
    const double h = std::sqrt(0.5);
    const double rz[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    // The half turns have trace −1 and w = 0, so a formula that divides by w cannot serve them;
    // between them they make x, y and z the largest component. The quarter turn has trace 1, which
    // gives w = √(1 + 1)/2 = √0.5.
    const MatrixCase cases[] = {
        {Diagonal(1, 1, 1), 0, 0, 0, 1},
        {Diagonal(1, -1, -1), 1, 0, 0, 0}, // half a turn about x: the
                                           // trace branch is not taken
        {Diagonal(-1, 1, -1), 0, 1, 0, 0},
        {Diagonal(-1, -1, 1), 0, 0, 1, 0},
        {CMatrix3x3(rz), 0, 0, h, h},
    };
    for (const MatrixCase& c : cases)
        EXPECT_TRUE(QuatNear(Quaternion(c.m), c.x, c.y, c.z, c.w));
}

TEST(QuaternionTest, MatrixRoundTrip)
{
    const Quaternion q(1.1, CUnitVector3d(1, 2, 3));
    CMatrix3x3 m;
    q.GetMatrix(m);
    const Quaternion back(m);
    // A matrix fixes its quaternion only up to sign, so the comparison adopts the sign that came
    // back.
    const double sign = back.w * q.w < 0 ? -1.0 : 1.0;
    EXPECT_TRUE(QuatNear(back, sign * q.x, sign * q.y, sign * q.z, sign * q.w, 1e-12));
}

TEST(QuaternionTest, Slerp)
{
    const Quaternion q(0.7, CUnitVector3d(1, 0, 1));
    // Equal ends enclose an angle of zero, where spherical weights would divide by sin 0.
    for (double t : {0.0, 0.3, 1.0})
    {
        const Quaternion s = Quaternion::Slerp(q, q, t);
        EXPECT_TRUE(QuatNear(s, q.x, q.y, q.z, q.w)) << t;
    }
    const Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    // The dot product is −1, so the start is negated and both ends become −q.
    EXPECT_TRUE(QuatNear(Quaternion::Slerp(q, minus, 0.5), -q.x, -q.y, -q.z, -q.w));
    // With q1·q2 < 0 the start is −q1, the same rotation as q1.
    const Quaternion far(2.5, CUnitVector3d(0, 1, 0));
    const Quaternion opposite(-far.x, -far.y, -far.z, -far.w);
    const Quaternion a(0.2, CUnitVector3d(0, 1, 0));
    // The half angles are 0.1 and 1.25, so the product is −cos(1.15) ≈ −0.41. If it were positive,
    // the check below would say nothing about the flip.
    ASSERT_LT(a.x * opposite.x + a.y * opposite.y + a.z * opposite.z + a.w * opposite.w, 0.0);
    EXPECT_TRUE(QuatNear(Quaternion::Slerp(a, opposite, 0.0), -a.x, -a.y, -a.z, -a.w));

    // Halfway between 0 and π/2 about z is π/4.
    const Quaternion mid = Quaternion::Slerp(Quaternion(0, CUnitVector3d(0, 0, 1)),
                                             Quaternion(kPi / 2, CUnitVector3d(0, 0, 1)), 0.5);
    EXPECT_TRUE(QuatNear(mid, 0, 0, std::sin(kPi / 8), std::cos(kPi / 8)));
}

TEST(QuaternionTest, NearlyEqualRotationsBlendLinearly)
{
    // 1e-4 radians apart: 1 − c ≈ 1.25e-9, below 1e-6, so the weights are 1 − t and t.
    const Quaternion q1(0, CUnitVector3d(0, 0, 1)), q2(1e-4, CUnitVector3d(0, 0, 1));
    const Quaternion s = Quaternion::Slerp(q1, q2, 0.5);
    EXPECT_NEAR(s.z, 0.5 * std::sin(0.5e-4), 1e-15);
    // The blend is not renormalised: its length is cos(0.25e-4), slightly under 1, and dividing by
    // that would give the spherical value.
    EXPECT_NEAR(s.w, 0.5 * (1.0 + std::cos(0.5e-4)), 1e-15);
    // The spherical blend would give cos(0.25e-4), 3e-10 away.
    EXPECT_GT(std::fabs(s.w - std::cos(0.25e-4)), 1e-10);
}

TEST(QuaternionTest, AxisAngleAndMagnitude)
{
    const Quaternion q(kPi / 3, CUnitVector3d(1, 1, 0));
    CVector3d axis;
    double angle = 0;
    q.GetAxisAngle(axis, angle);
    EXPECT_NEAR(angle, kPi / 3, 1e-12);
    EXPECT_TRUE(test::VectorNear(axis, std::sqrt(0.5), std::sqrt(0.5), 0, 1e-12));

    Quaternion r(0, 3, 0, 4);
    EXPECT_EQ(r.Magnitude(), 5.0);
    r /= 5.0;
    EXPECT_TRUE(QuatNear(r, 0, 0.6, 0, 0.8));
    Quaternion n(0, 0, 6, 8);
    EXPECT_TRUE(QuatNear(n.Normalize(), 0, 0, 0.6, 0.8));
}

} // namespace
} // namespace tavrel::geometry
