/*
 * Tests the 4 by 4 matrix against independent calculations in double precision. Matrices are
 * stored row by row and points are row vectors multiplied from the left, so the translation sits
 * in elements 12 to 14 and the left factor of a product acts first. The helpers widen a matrix to
 * doubles, multiply such arrays and compare element by element, which keeps the code under test
 * out of its own expected values. The tests go from products and inverses through rotations and
 * views to projections. Most tolerances are around 1e-5, to allow for float rounding.
 */
#include "engine/math/qxMatrix44.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace Qon::Math;

namespace
{

using D16 = std::array<double, 16>;

// Widening a float to a double is exact, so later sums over these values add almost no rounding of
// their own.
D16 toD(const qxMatrix44f& m)
{
    D16 r;
    for (int i = 0; i < 16; ++i)
        r[i] = m.m[i];
    return r;
}

D16 productD(const D16& a, const D16& b)
{
    // The braces zero the array, which the sums below need because they add to it. Element (i, j)
    // is at 4 * i + j, so each sum takes row i of a and column j of b.
    D16 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

void expectMatrixNear(const qxMatrix44f& m, const D16& expected, double tolerance, const char* what)
{
    // The label and the element number go into the message because many callers run this in a loop
    // over cases.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], tolerance) << what << ", element " << i;
}

const D16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-vector point through a double matrix with the homogeneous divide.
std::array<double, 3> projectD(const qxMatrix44f& m, double x, double y, double z)
{
    double out[4];
    // Column c takes x, y and z times the first three rows plus the last row, since the point's
    // fourth coordinate is 1. out[3] is the divisor below, so the point must not lie where it
    // becomes zero.
    for (int c = 0; c < 4; ++c)
        out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + m.m[12 + c];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

qxMatrix44f fromD(const D16& d)
{
    // Narrows to float, so the results of productD can go through the same comparison as the
    // matrices.
    qxMatrix44f m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(d[i]);
    return m;
}

} // namespace

TEST(qxMatrix44Test, NewMatrixIsIdentityAndSetFillsRows)
{
    qxMatrix44f m;
    EXPECT_EQ(m, qxMatrix44f::identityMatrix);
    m.set({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], float(i + 1));
    // The arguments are row, then column: (2, 1) is element 4 * 2 + 1 = 9, which holds 10.
    EXPECT_EQ(m(2, 1), 10.0f);
    qxMatrix44f copy;
    copy.rawCopyMatrix(m.m);
    EXPECT_EQ(copy, m);
    EXPECT_EQ(qxMatrix44f::zeroMatrix.m[0], 0.0f);
    EXPECT_EQ(qxMatrix44f::zeroMatrix.m[15], 0.0f);
}

TEST(qxMatrix44Test, ProductAppliesLeftOperandFirst)
{
    qxMatrix44f translate, scale, m;
    translate.setTranslation(1, 0, 0);
    scale.makeScale(2, 2, 2);
    m.multiply(translate, scale);
    qxVec3f p;
    // The origin tells the two orders apart: translating first gives 2, scaling first would leave
    // the point at 0 and then move it to 1.
    p.transformPoint(qxVec3f(0, 0, 0), m);
    EXPECT_EQ(p, qxVec3f(2, 0, 0)); // moved to x = 1, then doubled

    // One-operand form: this = m x this, so m applies before what the matrix held.
    qxMatrix44f pre = scale;
    pre.multiply(translate);
    p.transformPoint(qxVec3f(0, 0, 0), pre);
    EXPECT_EQ(p, qxVec3f(2, 0, 0));

    // Either operand may be the destination.
    qxMatrix44f a = translate;
    // The destination is also the left operand here and the right one below. Writing results
    // straight into it would spoil elements that are still to be read.
    a.multiply(a, scale);
    EXPECT_EQ(a, m);
    qxMatrix44f b = scale;
    b.multiply(translate, b);
    EXPECT_EQ(b, m);

    // A general product against the double sum over k of a(i, k) b(k, j).
    qxMatrix44f g1(1, 2, 3, 4, 0, 1, 5, 2, 3, 0, 1, 1, 2, 2, 0, 1),
        g2(2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 5, 0, 2, 1);
    // Neither factor has a plain last column, so the fourth column of the product is tested as
    // well, which translations and scales leave at (0, 0, 0, 1).
    qxMatrix44f g;
    g.multiply(g1, g2);
    expectMatrixNear(g, productD(toD(g1), toD(g2)), 1e-5, "product");
}

TEST(qxMatrix44Test, InverseTimesMatrixIsIdentity)
{
    qxMatrix44f rotated;
    rotated.makeRotationRadians(0.7f, qxVec3f(1, 2, 3));
    rotated.setTranslation(4, -5, 6);
    qxMatrix44f projection;
    projection.makePerspectiveProjection(-1, 2, -1.5f, 1, 0.5f, 40);
    // The third matrix permutes the axes and has zeros at the start of its diagonal, so an
    // elimination without row exchanges would divide by zero. The projection has a zero in the
    // last corner and needs the full inverse, not the affine one.
    const qxMatrix44f cases[] = {
        qxMatrix44f(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1),
        qxMatrix44f(1, 2, 3, 4, 0, 1, 5, 2, 3, 0, 1, 1, 2, 2, 0, 1),
        qxMatrix44f(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1),
        rotated,
        projection,
    };
    for (const auto& m : cases)
    {
        qxMatrix44f inv;
        ASSERT_EQ(inv.invert(m), Qon::kSuccess);
        // Both products are formed in double, so the tolerance covers the rounding of the inverse
        // and not that of a float product.
        expectMatrixNear(fromD(productD(toD(m), toD(inv))), kIdentity, 2e-5, "m x inverse");
        expectMatrixNear(fromD(productD(toD(inv), toD(m))), kIdentity, 2e-5, "inverse x m");
    }
}

TEST(qxMatrix44Test, InverseOfHandWorkedMatrices)
{
    struct Case
    {
        qxMatrix44f m;
        D16 inverse;
    };
    // The last column is (0, 0, 0, 1) in all three, which is what makes them fit for invertAffine
    // too. In the first, the translation of the inverse is -1/2, -2/4 and -3/8.
    const Case cases[] = {
        // Scale (2, 4, 8) then translation (1, 2, 3): the inverse scales by the reciprocals and moves
        // back by -t / s.
        {qxMatrix44f(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1),
         {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1}},
        // The 2 by 2 block [[1, 2], [3, 4]] inverts to [[-2, 1], [1.5, -0.5]].
        {qxMatrix44f(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         {-2, 1, 0, 0, 1.5, -0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // A shear of y into x is undone by the opposite shear.
        {qxMatrix44f(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         {1, 0, 0, 0, -3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases)
    {
        qxMatrix44f inv;
        ASSERT_EQ(inv.invert(c.m), Qon::kSuccess);
        expectMatrixNear(inv, c.inverse, 1e-6, "invert");
        qxMatrix44f affine;
        ASSERT_EQ(affine.invertAffine(c.m), Qon::kSuccess);
        expectMatrixNear(affine, c.inverse, 1e-6, "invertAffine");
        qxMatrix44f inPlace = c.m;
        // Source and destination are the same object, so the inverse must not overwrite elements
        // it still has to read.
        ASSERT_EQ(inPlace.invert(inPlace), Qon::kSuccess);
        expectMatrixNear(inPlace, c.inverse, 1e-6, "in place");
    }
}

TEST(qxMatrix44Test, SingularMatrixFailsAndLeavesTargetUnchanged)
{
    const qxMatrix44f singular[] = {
        qxMatrix44f(1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1), // row 1 = 2 row 0
        qxMatrix44f(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1), // flattened y
        qxMatrix44f::zeroMatrix,
    };
    for (const auto& m : singular)
    {
        // The nines make a partly written result visible: a failed inversion must report failure
        // and leave the target as it was, for both functions.
        qxMatrix44f target(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
        const qxMatrix44f before = target;
        EXPECT_EQ(target.invert(m), Qon::kFailure);
        EXPECT_EQ(target, before);
        EXPECT_EQ(target.invertAffine(m), Qon::kFailure);
        EXPECT_EQ(target, before);
        // The comparison is exact because the entries are small whole numbers, whose products and
        // sums a float holds without rounding.
        EXPECT_EQ(m.determinant(), 0.0f);
    }
}

TEST(qxMatrix44Test, DeterminantAndAdjoint)
{
    struct Case
    {
        qxMatrix44f m;
        double determinant;
    };
    // The first determinant is 2 * 4 * 8 = 64, on which the translation has no influence. The last
    // matrix exchanges two axes, which turns the sign to -1.
    const Case cases[] = {
        {qxMatrix44f(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1), 64},
        {qxMatrix44f(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -2},
        // Cofactor expansion along the first row: 1 (7) - 2 (-9) + 3 (11) - 4 (32).
        {qxMatrix44f(1, 2, 3, 4, 0, 1, 5, 2, 3, 0, 1, 1, 2, 2, 0, 1), -70},
        {qxMatrix44f(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(c.m.determinant(), c.determinant, 1e-5);
        qxMatrix44f adj;
        adj.adjoint(c.m);
        D16 expected{};
        for (int i = 0; i < 4; ++i)
            expected[5 * i] = c.determinant;
        expectMatrixNear(fromD(productD(toD(c.m), toD(adj))), expected, 1e-4, "m x adjoint");
    }
}

TEST(qxMatrix44Test, TransposeTranslationAndScale)
{
    qxMatrix44f m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16), t;
    t.transpose(m);
    // Element (1, 0) comes from (0, 1), which holds 2, and (3, 2) from (2, 3), which holds 12.
    EXPECT_EQ(t(1, 0), 2.0f);
    EXPECT_EQ(t(3, 2), 12.0f);
    // The form without an argument transposes in place, and a second transpose restores the first
    // matrix.
    t.transpose();
    EXPECT_EQ(t, m);

    qxMatrix44f a;
    // The rotation makes the order matter: were the linear part a plain identity, moving before or
    // after it would give the same result and the checks below would prove less.
    a.makeRotationRadians(0.5f, qxVec3f(0, 0, 1));
    a.setTranslation(1, 2, 3);
    EXPECT_EQ(a.getTranslation(), qxVec3f(1, 2, 3));

    // postTranslation moves after the matrix: the translation row gains t.
    qxMatrix44f post = a;
    post.postTranslation(qxVec3f(10, 20, 30));
    qxMatrix44f shift, expected;
    shift.setTranslation(10, 20, 30);
    expected.multiply(a, shift);
    expectMatrixNear(post, toD(expected), 1e-6, "postTranslation");

    // preScale scales before the matrix: scale(s) x a.
    qxMatrix44f pre = a;
    pre.preScale(qxVec3f(2, 3, 4));
    qxMatrix44f scale;
    scale.makeScale(2, 3, 4);
    expected.multiply(scale, a);
    expectMatrixNear(pre, toD(expected), 1e-6, "preScale");

    // setScale writes the diagonal only.
    qxMatrix44f s = a;
    // Overwrites elements 0, 5 and 10 and keeps the rest, so on a rotated matrix the result is not
    // the rotation with a new scale. The sine in m[1] shows that it stays.
    s.setScale(qxVec3f(7, 8, 9));
    EXPECT_EQ(s.m[0], 7.0f);
    EXPECT_EQ(s.m[5], 8.0f);
    EXPECT_EQ(s.m[10], 9.0f);
    EXPECT_EQ(s.m[1], a.m[1]);
    EXPECT_EQ(s.getTranslation(), qxVec3f(1, 2, 3));
}

TEST(qxMatrix44Test, RotationAboutAnAxisAgainstRodrigues)
{
    struct Case
    {
        float angle;
        qxVec3f axis;
    };
    // The axes (1, 1, 1) and (0.2, -0.5, 2) are not of unit length, so the function has to
    // normalise them; the expected values use an axis normalised in double. A negative angle is
    // included.
    const Case cases[] = {
        {1.5707964f, {0, 0, 1}}, {0.3f, {1, 0, 0}}, {-2.0f, {1, 1, 1}}, {3.0f, {0.2f, -0.5f, 2}}};
    const qxVec3f vectors[] = {{1, 0, 0}, {0, 1, 0}, {0.3f, -2, 5}};
    for (const auto& c : cases)
    {
        qxMatrix44f m;
        m.makeRotationRadians(c.angle, c.axis);
        double len = std::sqrt(double(c.axis.dot(c.axis)));
        double k[3] = {c.axis.x / len, c.axis.y / len, c.axis.z / len};
        for (const auto& v : vectors)
        {
            // v cos a + (k x v) sin a + k (k . v)(1 - cos a)
            double cs = std::cos(c.angle), sn = std::sin(c.angle), kv = k[0] * v.x + k[1] * v.y + k[2] * v.z;
            double kxv[3] = {k[1] * v.z - k[2] * v.y, k[2] * v.x - k[0] * v.z, k[0] * v.y - k[1] * v.x};
            qxVec3f r;
            r.transformVector(v, m);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(r[i], v[i] * cs + kxv[i] * sn + k[i] * kv * (1 - cs), 1e-5);
        }
    }
}

TEST(qxMatrix44Test, RotationFromOneDirectionOntoAnother)
{
    // The third pair has equal directions and the last two have opposite ones. Their cross product
    // is zero, so it gives no rotation axis and these need a choice of their own.
    const std::pair<qxVec3f, qxVec3f> cases[] = {{{1, 0, 0}, {0, 1, 0}},
                                                 {{0, 0, 2}, {1, 1, 0}},
                                                 {{1, 2, 3}, {1, 2, 3}},
                                                 {{1, 0, 0}, {-3, 0, 0}},
                                                 {{0, 1, 0}, {0, -1, 0}}};
    for (const auto& [from, to] : cases)
    {
        qxMatrix44f m;
        m.makeRotation(from, to);
        qxVec3f r, expected = to;
        r.transformVector(from, m);
        // A rotation keeps the length of what it turns, so the target is scaled to it: (0, 0, 2)
        // onto (1, 1, 0) must give about (1.414, 1.414, 0).
        expected *= from.length() / to.length();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i], expected[i], 1e-5);
        // The determinant tells a rotation from a mirror image. For opposite directions, negating
        // all the axes would also take one onto the other, but with determinant -1.
        EXPECT_NEAR(m.determinant(), 1.0, 1e-5);
    }
}

TEST(qxMatrix44Test, EulerAnglesRoundTrip)
{
    // x first, then y, then z.
    const qxVec3f degrees[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, -60}, {10, 20, 30}, {-170, 80, 120}};
    for (const auto& d : degrees)
    {
        qxMatrix44f m, x, y, z, xy, expected;
        m.setRotation(d.x, d.y, d.z);
        x.makeRotationRadians(d.x * 0.017453292f, qxVec3f::XVector);
        y.makeRotationRadians(d.y * 0.017453292f, qxVec3f::YVector);
        z.makeRotationRadians(d.z * 0.017453292f, qxVec3f::ZVector);
        // The left factor acts first, so x times y times z turns about x, then y, then z. The
        // constant converts degrees to radians.
        xy.multiply(x, y);
        expected.multiply(xy, z);
        expectMatrixNear(m, toD(expected), 1e-5, "setRotation");
        qxVec3f back;
        m.getRotation(back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], d[i], 1e-3);
        // A scale in the rows does not change the angles.
        m.preScale(qxVec3f(2, 3, 0.5f));
        m.getRotation(back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], d[i], 1e-3);
    }
    // setRotation keeps the translation.
    qxMatrix44f t;
    t.setTranslation(1, 2, 3);
    t.setRotation(0, 90, 0);
    EXPECT_EQ(t.getTranslation(), qxVec3f(1, 2, 3));
    // At 90 degrees about y, x and z rotations merge; the matrix is still reproduced.
    qxMatrix44f lock, again;
    lock.setRotation(25, 90, 0);
    qxVec3f angles;
    lock.getRotation(angles);
    // The angles read back need not be 25, 90 and 0, since other pairs of x and z give the same
    // rotation here. So the matrix rebuilt from them is compared, not the angles.
    again.setRotation(angles.x, angles.y, angles.z);
    expectMatrixNear(again, toD(lock), 1e-4, "gimbal lock");
}

TEST(qxMatrix44Test, LookAtAgainstDoubleFormula)
{
    struct Case
    {
        qxVec3f eye, center, up;
    };
    // The up vectors need not be perpendicular to the view nor of unit length: the third case has
    // a slanted view, and the last an up vector of length 2.
    const Case cases[] = {{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
                          {{1, 2, 3}, {4, 2, 3}, {0, 0, 1}},
                          {{-3, 7, 2}, {0.5f, -1, 4}, {0, 1, 0}},
                          {{10, 10, 10}, {0, 0, 0}, {0, 0, 2}}};
    for (const auto& c : cases)
    {
        qxMatrix44f m;
        m.makeLookAt(c.eye, c.center, c.up);
        double f[3] = {double(c.center.x) - c.eye.x, double(c.center.y) - c.eye.y,
                       double(c.center.z) - c.eye.z};
        double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (double& v : f)
            v /= fl;
        // The side vector is forward x up. It is normalised because up is neither a unit vector
        // nor at right angles to f in each case; the true up s x f then has unit length without a
        // further step.
        double s[3] = {f[1] * c.up.z - f[2] * c.up.y, f[2] * c.up.x - f[0] * c.up.z,
                       f[0] * c.up.y - f[1] * c.up.x};
        double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (double& v : s)
            v /= sl;
        double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
        auto dotEye = [&](const double* v) { return v[0] * c.eye.x + v[1] * c.eye.y + v[2] * c.eye.z; };
        // Side, up and backward form the columns, and the last row moves the eye to the origin.
        // For the eye at (0, 0, 5) looking at the origin, f is (0, 0, -1) and dotEye(f) is -5, so
        // the eye's z becomes 5 - 5 = 0 and the centre's -5.
        D16 expected = {s[0], u[0], -f[0], 0, s[1],       u[1],       -f[1],     0,
                        s[2], u[2], -f[2], 0, -dotEye(s), -dotEye(u), dotEye(f), 1};
        expectMatrixNear(m, expected, 1e-5, "makeLookAt");

        // The eye goes to the origin and the centre onto the negative z axis at its distance.
        qxVec3f e, ctr;
        e.transformPoint(c.eye, m);
        ctr.transformPoint(c.center, m);
        EXPECT_NEAR(e.length(), 0, 1e-5);
        EXPECT_NEAR(ctr.x, 0, 1e-5);
        EXPECT_NEAR(ctr.y, 0, 1e-5);
        EXPECT_NEAR(ctr.z, -fl, 1e-4);

        qxMatrix44f byDirection;
        // The direction is passed with its full length, so the function must normalise it to match
        // the same expected matrix.
        byDirection.makeLookAtDirection(c.eye, c.center - c.eye, c.up);
        expectMatrixNear(byDirection, expected, 1e-5, "makeLookAtDirection");
    }
    // An up vector along the view direction still gives a rotation.
    qxMatrix44f degenerate;
    // Forward and up are both +y, so their cross product is zero and gives no side vector. The
    // check asks only for determinant 1, since no particular roll is defined.
    degenerate.makeLookAt(qxVec3f(0, 0, 0), qxVec3f(0, 5, 0), qxVec3f(0, 1, 0));
    EXPECT_NEAR(degenerate.determinant(), 1.0, 1e-5);
}

TEST(qxMatrix44Test, PerspectiveProjectionAgainstFrustumFormula)
{
    struct Case
    {
        float l, r, b, t, n, f;
    };
    const Case cases[] = {
        {-1, 1, -1, 1, 1, 10}, {-2, 1, -0.5f, 1.5f, 0.5f, 100}, {-0.1f, 0.1f, -0.075f, 0.075f, 0.1f, 1000}};
    for (const auto& c : cases)
    {
        qxMatrix44f m;
        m.makePerspectiveProjection(c.l, c.r, c.b, c.t, c.n, c.f);
        double l = c.l, r = c.r, b = c.b, t = c.t, n = c.n, f = c.f;
        D16 expected = {2 * n / (r - l),
                        0,
                        0,
                        0,
                        0,
                        2 * n / (t - b),
                        0,
                        0,
                        (r + l) / (r - l),
                        (t + b) / (t - b),
                        -(f + n) / (f - n),
                        -1,
                        0,
                        0,
                        -2 * f * n / (f - n),
                        0};
        expectMatrixNear(m, expected, 1e-5 * std::max(1.0, f), "frustum");

        // Near corners map to the corners of the clip cube at z = -1; the far centre to z = 1.
        auto nearCorner = projectD(m, c.r, c.t, -c.n);
        EXPECT_NEAR(nearCorner[0], 1, 1e-5);
        EXPECT_NEAR(nearCorner[1], 1, 1e-5);
        EXPECT_NEAR(nearCorner[2], -1, 1e-4);
        auto lowerLeft = projectD(m, c.l, c.b, -c.n);
        EXPECT_NEAR(lowerLeft[0], -1, 1e-5);
        EXPECT_NEAR(lowerLeft[1], -1, 1e-5);
        // The frustum widens in proportion to the distance, so the right border at the far plane
        // is r f / n: for r = 1, n = 1 and f = 10 that is x = 10.
        auto farPoint = projectD(m, c.r * c.f / c.n, 0, -c.f);
        EXPECT_NEAR(farPoint[0], 1, 1e-4);
        EXPECT_NEAR(farPoint[2], 1, 1e-4);

        float l2, r2, b2, t2, n2, f2;
        // Recovers the six planes from the matrix alone. Some accuracy is lost on the way, so the
        // tolerances scale with the distances instead of being fixed.
        ASSERT_TRUE(m.getFrustumParameters(l2, r2, b2, t2, n2, f2));
        EXPECT_NEAR(l2, c.l, 1e-4 * std::abs(c.f));
        EXPECT_NEAR(r2, c.r, 1e-4 * std::abs(c.f));
        EXPECT_NEAR(b2, c.b, 1e-4 * std::abs(c.f));
        EXPECT_NEAR(t2, c.t, 1e-4 * std::abs(c.f));
        EXPECT_NEAR(n2, c.n, 1e-4 * c.n);
        EXPECT_NEAR(f2, c.f, 1e-3 * c.f);
    }
}

TEST(qxMatrix44Test, PerspectiveProjectionFromFieldsOfView)
{
    struct Case
    {
        float fovX, fovY, aspect, n, f;
        double right, top; // at the near plane
    };
    // A positive horizontal field wins and the vertical one is ignored: in the second case right =
    // 2 tan 45 = 2 and top = 2 / 2 = 1, whatever the 30 says. When the horizontal field is zero or
    // negative, top comes from the vertical field and right = top * aspect.
    const Case cases[] = {
        // 90 degrees across: right = n tan 45 = n; the vertical half-angle follows from the aspect.
        {90, 0, 1, 1, 10, 1, 1},
        {90, 30, 2, 2, 50, 2, 1},
        // No horizontal field: the vertical one decides and the horizontal follows.
        {0, 90, 2, 1, 10, 2, 1},
        {-1, 60, 1.5f, 0.5f, 20, 0.5 * std::tan(M_PI / 6) * 1.5, 0.5 * std::tan(M_PI / 6)},
    };
    for (const auto& c : cases)
    {
        qxMatrix44f m, expected;
        m.makePerspectiveProjection(c.fovX, c.fovY, c.aspect, c.n, c.f);
        // Fields of view give a frustum symmetric about the view axis, so the left and bottom
        // borders are the negated right and top.
        expected.makePerspectiveProjection(float(-c.right), float(c.right), float(-c.top), float(c.top), c.n,
                                           c.f);
        expectMatrixNear(m, toD(expected), 1e-5, "fields of view");
        qxMatrix44f radians;
        // The zero and negative fields pass through the conversion with their sign, so they select
        // the vertical field here as well.
        radians.makePerspectiveProjectionRadians(c.fovX * 0.017453292f, c.fovY * 0.017453292f, c.aspect, c.n,
                                                 c.f);
        expectMatrixNear(radians, toD(m), 1e-6, "radians");
    }
}

TEST(qxMatrix44Test, OrthographicProjectionAgainstFormula)
{
    struct Case
    {
        float l, r, b, t, n, f;
    };
    // With near 1 and far -1 the first box gives exactly the identity. The second maps 0..640 and
    // 0..480 onto -1..1, and the third is off centre in both directions.
    const Case cases[] = {{-1, 1, -1, 1, 1, -1}, {0, 640, 0, 480, -1, 1}, {-5, 15, -2, 8, 0.5f, 70}};
    for (const auto& c : cases)
    {
        qxMatrix44f m;
        m.makeOrthographicProjection(c.l, c.r, c.b, c.t, c.n, c.f);
        double l = c.l, r = c.r, b = c.b, t = c.t, n = c.n, f = c.f;
        D16 expected = {2 / (r - l),
                        0,
                        0,
                        0,
                        0,
                        2 / (t - b),
                        0,
                        0,
                        0,
                        0,
                        -2 / (f - n),
                        0,
                        -(r + l) / (r - l),
                        -(t + b) / (t - b),
                        -(f + n) / (f - n),
                        1};
        expectMatrixNear(m, expected, 1e-6, "ortho");
        // Takes the right, bottom and far borders together, which must land on (1, -1, 1). The
        // last column is (0, 0, 0, 1), so the divisor stays 1 and depth is linear.
        auto corner = projectD(m, c.r, c.b, -c.f);
        EXPECT_NEAR(corner[0], 1, 1e-5);
        EXPECT_NEAR(corner[1], -1, 1e-5);
        EXPECT_NEAR(corner[2], 1, 1e-5);
        float l2, r2, b2, t2, n2, f2;
        // The same function reads both kinds of projection, and it must return near and far in the
        // order given, also for the box where near is the larger.
        ASSERT_TRUE(m.getFrustumParameters(l2, r2, b2, t2, n2, f2));
        EXPECT_NEAR(l2, c.l, 1e-3);
        EXPECT_NEAR(r2, c.r, 1e-3);
        EXPECT_NEAR(b2, c.b, 1e-3);
        EXPECT_NEAR(t2, c.t, 1e-3);
        EXPECT_NEAR(n2, c.n, 1e-3);
        EXPECT_NEAR(f2, c.f, 1e-3);
    }
    float a, b, c, d, e, f;
    // The last column (4, 8, 12, 16) fits neither a perspective nor an orthographic matrix, so the
    // call must report false; the six outputs are not looked at.
    qxMatrix44f notProjection(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_FALSE(notProjection.getFrustumParameters(a, b, c, d, e, f));
}

TEST(qxMatrix44Test, TransformPointsAndVectorsInPlace)
{
    qxMatrix44f m;
    m.makeScale(2, 3, 4);
    // Writes the translation row and keeps the scale set before it; makeScale in second place is
    // not tried here.
    m.setTranslation(1, 1, 1);
    qxVec3f v[3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    qxVec3f out[3];
    m.transformPoints(v, out, 3);
    // Points get the translation: (1, 1, 1) becomes (2 + 1, 3 + 1, 4 + 1).
    EXPECT_EQ(out[2], qxVec3f(3, 4, 5));
    // Source and destination are the same array, and vectors ignore the translation, so (1, 0, 0)
    // becomes (2, 0, 0) and not (3, 1, 1).
    m.transformVectors(v, v, 3);
    EXPECT_EQ(v[0], qxVec3f(2, 0, 0));
    EXPECT_EQ(v[2], qxVec3f(2, 3, 4));

    qxMatrix44d d;
    d.copyMatrix(qxMatrix44d::identityMatrix);
    d.setTranslation(0.5, 0.25, 0.125);
    qxMatrix44d dinv;
    ASSERT_EQ(dinv.invert(d), Qon::kSuccess);
    // The offsets are powers of two, which the inverse negates without rounding, so equality can
    // be asked for.
    EXPECT_EQ(dinv.getTranslation(), qxVec3d(-0.5, -0.25, -0.125));
}
