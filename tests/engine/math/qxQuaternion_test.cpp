/*
 * Checks the quaternion type against references computed another way: matrices built from axis and
 * angle, the product of two matrices, the spherical interpolation formula in double precision, and
 * Euler angles passed through a matrix. The axisAngle helper builds the inputs, and the table of
 * turns feeds the matrix, round trip and product tests. Where only the rotation matters the sign
 * of the quaternion is ignored; the checks against the slerp formula compare single components,
 * because there the sign is part of the result.
 */
#include "engine/math/qxQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qon::Math;

namespace
{

// The axis need not be a unit vector, since its length is divided out, but it must not be zero.
// Components are stored x, y, z, w. For angle 1 about (1, 2, 3), s = sin(0.5) / sqrt(14) = 0.128,
// so x, y, z are 0.128, 0.256, 0.384 and w is 0.878.
qxQuaternionf axisAngle(double angle, double ax, double ay, double az)
{
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    double s = std::sin(angle / 2) / len;
    return {float(ax * s), float(ay * s), float(az * s), float(std::cos(angle / 2))};
}

void expectMatricesNear(const qxMatrix44f& a, const qxMatrix44f& b, double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Both arguments must have unit length. The dot product is then the cosine of half the angle
// between the rotations, so a tolerance of 1e-5 corresponds to about 0.009 radians.
void expectSameRotation(const qxQuaternionf& a, const qxQuaternionf& b, double tolerance)
{
    // q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0, tolerance);
}

struct AxisAngle
{
    double angle, x, y, z;
};

// Covers the identity, a negative angle, axes that are not normalised, and two turns of almost pi,
// where w is nearly 0. The product test picks entries 2, 6 and 7 by index, so the order matters.
const AxisAngle kRotations[] = {{0.0, 0, 0, 1},  {1.5707963, 0, 0, 1}, {0.4, 1, 0, 0},
                                {-2.5, 0, 1, 0}, {3.1415926, 1, 0, 0}, {3.1415926, 0, 1, 1},
                                {1.0, 1, 2, 3},  {2.9, -1, 0.5, 0.25}};

} // namespace

TEST(qxQuaternionTest, MatrixMatchesAxisAngleRotation)
{
    for (const auto& r : kRotations)
    {
        qxMatrix44f fromQuaternion, expected;
        axisAngle(r.angle, r.x, r.y, r.z).getMatrix(fromQuaternion);
        // The axis is passed unnormalised, so entries such as (1, 2, 3) agree only if the matrix
        // code divides out its length too.
        expected.makeRotationRadians(float(r.angle), qxVec3f(float(r.x), float(r.y), float(r.z)));
        expectMatricesNear(fromQuaternion, expected, 1e-5);
    }
    // getRotationMatrix writes the upper 3 by 3 only.
    qxMatrix44f m;
    // The translation and m[3] lie outside the upper 3 by 3, so they serve as markers that must
    // survive the call.
    m.setTranslation(1, 2, 3);
    m.m[3] = 7;
    axisAngle(1.0, 0, 0, 1).getRotationMatrix(m);
    EXPECT_EQ(m.getTranslation(), qxVec3f(1, 2, 3));
    EXPECT_EQ(m.m[3], 7.0f);
    EXPECT_NEAR(m.m[1], std::sin(1.0), 1e-6);
}

TEST(qxQuaternionTest, SetMatrixRoundTrip)
{
    for (const auto& r : kRotations)
    {
        qxQuaternionf q = axisAngle(r.angle, r.x, r.y, r.z), back;
        qxMatrix44f m;
        m.makeRotationRadians(float(r.angle), qxVec3f(float(r.x), float(r.y), float(r.z)));
        m.setTranslation(5, 6, 7);
        m.preScale(qxVec3f(2, 2, 2)); // a uniform scale in the rows is ignored
        back.setMatrix(m);
        expectSameRotation(back, q, 1e-5);
        EXPECT_NEAR(back.length(), 1, 1e-6);
    }
}

TEST(qxQuaternionTest, ProductAppliesFirstOperandFirst)
{
    for (const auto& a : kRotations)
        for (const auto& b : {kRotations[2], kRotations[6], kRotations[7]})
        {
            qxQuaternionf qa = axisAngle(a.angle, a.x, a.y, a.z), qb = axisAngle(b.angle, b.x, b.y, b.z), q;
            q.multiply(qa, qb);
            qxMatrix44f ma, mb, product, fromQuaternion;
            qa.getMatrix(ma);
            qb.getMatrix(mb);
            product.multiply(ma, mb);
            q.getMatrix(fromQuaternion);
            expectMatricesNear(fromQuaternion, product, 1e-5);
            // This comes last because it overwrites qa, from which ma and q were computed.
            qa.multiply(qa, qb); // the result may replace an operand
            expectSameRotation(qa, q, 1e-6);
        }
}

TEST(qxQuaternionTest, SlerpAgainstSphericalFormula)
{
    struct Case
    {
        qxQuaternionf a, b;
    };
    // The last pair has a dot product of about -0.79, an angle of about 2.48 radians. Negating one
    // end to take the shorter arc would change the components and fail the comparison.
    const Case cases[] = {
        {axisAngle(0, 0, 0, 1), axisAngle(1.5707963, 0, 0, 1)},
        {axisAngle(0.3, 1, 0, 0), axisAngle(2.0, 0, 1, 0)},
        {axisAngle(1.0, 1, 2, 3), axisAngle(-1.2, 3, -1, 0.5)},
        // An obtuse pair: the path follows the arc between them as given.
        {axisAngle(0.2, 0, 0, 1), qxQuaternionf(0.1f, -0.3f, -0.6f, -0.7348469f)},
    };
    const float ts[] = {0, 0.1f, 0.25f, 0.5f, 0.8f, 1};
    for (const auto& c : cases)
    {
        // The reference divides by sin(omega), so no case may pair equal or opposite quaternions.
        // For the first case omega is pi / 4, and at t = 0.5 each weight is 0.5412, giving z =
        // 0.7071 * 0.5412 = 0.3827, the sine of 22.5 degrees.
        double omega = std::acos(double(c.a.dot(c.b)));
        for (float t : ts)
        {
            qxQuaternionf q;
            q.slerp(t, c.a, c.b);
            double wa = std::sin((1 - t) * omega) / std::sin(omega),
                   wb = std::sin(t * omega) / std::sin(omega);
            EXPECT_NEAR(q.x, c.a.x * wa + c.b.x * wb, 1e-5) << "t " << t;
            EXPECT_NEAR(q.y, c.a.y * wa + c.b.y * wb, 1e-5) << "t " << t;
            EXPECT_NEAR(q.z, c.a.z * wa + c.b.z * wb, 1e-5) << "t " << t;
            EXPECT_NEAR(q.w, c.a.w * wa + c.b.w * wb, 1e-5) << "t " << t;
        }
    }
    // About one axis, slerp turns by the same fraction of the angle: t = 0.3 of 100 degrees is 30.
    qxQuaternionf q;
    q.slerp(0.3f, axisAngle(0, 0, 1, 0), axisAngle(100 * M_PI / 180, 0, 1, 0));
    expectSameRotation(q, axisAngle(30 * M_PI / 180, 0, 1, 0), 1e-6);
}

TEST(qxQuaternionTest, SlerpOfNearlyEqualAndOppositeQuaternions)
{
    qxQuaternionf a = axisAngle(0.5, 1, 1, 0), q;
    // With equal ends the angle is 0 and the plain formula would be 0 / 0.
    q.slerp(0.5f, a, a);
    expectSameRotation(q, a, 1e-6);
    EXPECT_NEAR(q.length(), 1, 1e-6);

    // -a is the same rotation reached after a full extra turn; the path stays on the unit sphere.
    qxQuaternionf minusA(-a.x, -a.y, -a.z, -a.w);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        q.slerp(t, a, minusA);
        EXPECT_NEAR(q.length(), 1, 1e-5);
        EXPECT_FALSE(std::isnan(q.w));
    }
    // The dot product is taken without fabs here: at t = 1 the result must be minusA itself and
    // not a, although both are the same rotation.
    q.slerp(1, a, minusA);
    EXPECT_NEAR(q.dot(minusA), 1, 1e-5);
}

TEST(qxQuaternionTest, LerpIsNormalised)
{
    qxQuaternionf a = axisAngle(0, 0, 0, 1), b = axisAngle(1.5707963, 0, 0, 1), q;
    q.lerp(0.5f, a, b);
    // Half way between (0, 0, 0, 1) and (0, 0, s, s), s = sqrt(1/2), renormalised.
    double s = std::sqrt(0.5), len = std::sqrt((s / 2) * (s / 2) + ((1 + s) / 2) * ((1 + s) / 2));
    // In numbers, (0.3536, 0.8536) divided by its length 0.9239 gives z = 0.3827 and w = 0.9239, a
    // turn of 45 degrees.
    EXPECT_NEAR(q.z, s / 2 / len, 1e-6);
    EXPECT_NEAR(q.w, (1 + s) / 2 / len, 1e-6);
    q.lerp(0, a, b);
    EXPECT_EQ(q, a);
}

TEST(qxQuaternionTest, EulerAnglesAsTheMatricesUseThem)
{
    // Several triples can describe one rotation; these must come back in the same form, for
    // instance 170 and not -190.
    const qxVec3f degrees[] = {{0, 0, 0}, {30, 0, 0}, {10, 20, 30}, {-45, 60, 170}};
    for (const auto& d : degrees)
    {
        qxMatrix44f m;
        m.setRotation(d.x, d.y, d.z);
        qxQuaternionf q;
        q.setMatrix(m);
        qxVec3f back, radians;
        q.getRotation(back);
        q.getRotationRadians(radians);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(back[i], d[i], 1e-3);
            EXPECT_NEAR(radians[i], d[i] * M_PI / 180, 1e-5);
        }
    }
}
