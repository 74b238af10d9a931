/*
 * Exercises the homogeneous 3x3 matrix, the 4x4 matrix and the square/quad mapping functions on
 * small literal matrices whose results can be worked out by hand. Elements are stored column by
 * column, so in the 3x3 case elements 6 and 7 hold the translation and elements 2, 5 and 8 form
 * the projective row. M3 builds the inputs, and MapPoint judges a matrix by where it sends points,
 * which ignores a common factor in the elements. Where arithmetic is exact the tolerance is 0,
 * otherwise it is just wide enough for rounding.
 */
#include "geometry/matrix3x3.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;

// Takes the elements in storage order, columns first. Callers pass exactly nine values, because
// the loop fills v without looking at the length.
CMatrix3x3 M3(std::initializer_list<double> e)
{
    double v[9];
    int i = 0;
    for (double x : e)
        v[i++] = x;
    return CMatrix3x3(v);
}

// Maps (x, y) through a homogeneous matrix and divides by q.
CPoint3d MapPoint(const CMatrix3x3& m, double x, double y)
{
    CPoint3d p(x, y, 1);
    m.Transform(p);
    // Transform leaves q in m_z, which must not be zero here. The result has z = 1, hence the 1
    // given as third coordinate in the PointNear calls on mapped points.
    return CPoint3d(p.m_x / p.m_z, p.m_y / p.m_z, 1);
}

TEST(Matrix3x3Test, AffineAndIdentityTests)
{
    CMatrix3x3 m;
    EXPECT_TRUE(m.IsAffine());
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_FALSE(m.IsProjective());
    // Element 2 is in the projective row: q becomes 0.5x + 1 and depends on the point, so the
    // matrix is no longer affine.
    m[2] = 0.5;
    EXPECT_FALSE(m.IsAffine());
    EXPECT_TRUE(m.IsProjective());
    m.SetIdentity();
    // With elements 2 and 5 also zero, q would be 0 for every point, so a zero corner rules out an
    // affine matrix too.
    m[8] = 0;
    EXPECT_FALSE(m.IsAffine());
    m.SetIdentity();
    m[0] = 1 + 1e-6; // the diagonal is compared non-strictly
    m[1] = 0.9e-6;
    EXPECT_TRUE(m.IsIdentity());
    // Off the diagonal the limit is strict: 0.9e-6 still passed as zero, exactly 1e-6 does not.
    m[1] = 1e-6;
    EXPECT_FALSE(m.IsIdentity());
    EXPECT_TRUE(CMatrix3x3().IsValid());
    m[4] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(m.IsValid());
}

TEST(Matrix3x3Test, NormalizeAndEquality)
{
    CMatrix3x3 m = M3({2, 4, 0, 6, 8, 0, 10, 12, 2});
    EXPECT_TRUE(m.Normalize());
    // Halving is exact in binary, so a tolerance of 0.0 can be used. It also shows that the
    // comparison accepts a difference equal to the tolerance.
    EXPECT_TRUE(m.IsEqual(M3({1, 2, 0, 3, 4, 0, 5, 6, 1}), 0.0));
    CMatrix3x3 flat = M3({1, 0, 0, 0, 1, 0, 0, 0, 1e-7});
    // A corner of 1e-7 is too small to divide by: the call reports failure and leaves the corner
    // as it was.
    EXPECT_FALSE(flat.Normalize());
    EXPECT_EQ(flat[8], 1e-7);
    EXPECT_TRUE(M3({1, 0, 0, 0, 1, 0, 0, 0, 1}).IsEqual(M3({1.001, 0, 0, 0, 1, 0, 0, 0, 1}), 0.0011));
    EXPECT_FALSE(M3({1, 0, 0, 0, 1, 0, 0, 0, 1}).IsEqual(M3({1.002, 0, 0, 0, 1, 0, 0, 0, 1}), 0.001));
    // A comparison with NaN is false, so even a tolerance as wide as 1.0 must not make the
    // matrices equal.
    EXPECT_FALSE(CMatrix3x3().IsEqual(M3({std::nan(""), 0, 0, 0, 1, 0, 0, 0, 1}), 1.0));
}

TEST(Matrix3x3Test, ScaleRotationAndProducts)
{
    CMatrix3x3 s;
    s.SetScale(2, 3);
    EXPECT_TRUE(PointNear(MapPoint(s, 1, 1), 2, 3, 1));
    CMatrix3x3 r;
    r.SetRotation(std::numbers::pi / 2);
    // The cosine of the double nearest to pi / 2 is about 6e-17 and not 0, hence a tolerance of
    // 1e-15.
    EXPECT_TRUE(PointNear(MapPoint(r, 1, 0), 0, 1, 1, 1e-15));

    // R = Multiply(A, B) applies A first, then B.
    const CMatrix3x3 shift = M3({1, 0, 0, 0, 1, 0, 1, 0, 1});
    CMatrix3x3 R;
    // The origin tells the two orders apart. Shifted first it goes to (1, 0) and then turns to (0,
    // 1); turned first it stays put and then shifts to (1, 0).
    CMatrix3x3::Multiply(shift, r, R);
    EXPECT_TRUE(PointNear(MapPoint(R, 0, 0), 0, 1, 1, 1e-15));
    CMatrix3x3::Multiply(r, shift, R);
    EXPECT_TRUE(PointNear(MapPoint(R, 0, 0), 1, 0, 1, 1e-15));

    const double v[3] = {1, 0, 1};
    double out[3];
    CMatrix3x3::Multiply(v, shift, out);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[2], 1.0);

    // The product operator normalises an affine result.
    const CMatrix3x3 doubled = M3({2, 0, 0, 0, 2, 0, 0, 0, 2});
    // The raw product is shift with every element doubled, corner included. Dividing by that
    // corner of 2 gives shift back.
    const CMatrix3x3 p = doubled * shift;
    EXPECT_TRUE(p.IsEqual(shift, 1e-15));
}

TEST(Matrix3x3Test, Inverse)
{
    EXPECT_TRUE(
        M3({2, 0, 0, 0, 4, 0, 0, 0, 1}).GetInverse().IsEqual(M3({0.5, 0, 0, 0, 0.25, 0, 0, 0, 1}), 1e-15));
    // The zero matrix gives its adjugate, not normalised because it is not affine.
    EXPECT_TRUE(M3({0, 0, 0, 0, 0, 0, 0, 0, 0}).GetInverse().IsEqual(M3({0, 0, 0, 0, 0, 0, 0, 0, 0}), 0.0));
    // Shear [1 1 0; 0 1 0; 0 0 1]: row 0, column 1 is e[3].
    const CMatrix3x3 shear = M3({1, 0, 0, 1, 1, 0, 0, 0, 1});
    CMatrix3x3 inverse = shear;
    inverse.Invert();
    EXPECT_TRUE(inverse.IsEqual(M3({1, 0, 0, -1, 1, 0, 0, 0, 1}), 0.0));
    // The shear adds y to x and takes (2, 1) to (3, 1), so its inverse must take (3, 1) back to
    // (2, 1).
    EXPECT_TRUE(PointNear(MapPoint(inverse, 3, 1), 2, 1, 1, 0));

    // Nearly singular (det 1e-8 below 1e-6): the adjugate, still the inverse up to a factor.
    const CMatrix3x3 tiny = M3({1e-4, 0, 0, 0, 1e-4, 0, 0, 0, 1});
    const CMatrix3x3 adj = tiny.GetInverse();
    EXPECT_TRUE(adj.IsEqual(M3({1e-4, 0, 0, 0, 1e-4, 0, 0, 0, 1e-8}), 1e-20));
    // The adjugate gives (1e-8, 2e-8) with q = 1e-8. The missing division by the determinant
    // cancels in the division by q, leaving (1, 2).
    EXPECT_TRUE(PointNear(MapPoint(adj, 1e-4, 2e-4), 1, 2, 1, 1e-9));

    CMatrix3x3 a;
    // The determinant is 2 * 3 * 1 = 6. The adjugate is 6 times the inverse, whose translation is
    // (-1/2, -1/3), so elements 6 and 7 are -3 and -2.
    const double det = M3({2, 0, 0, 0, 3, 0, 1, 1, 1}).GetAdjoint(a);
    EXPECT_EQ(det, 6.0);
    EXPECT_TRUE(a.IsEqual(M3({3, 0, 0, 0, 2, 0, -3, -2, 6}), 0.0));
}

TEST(Matrix3x3Test, Embedding4x4)
{
    const CMatrix3x3 m = M3({1, 2, 3, 4, 5, 6, 7, 8, 9});
    CMatrix4x4 out;
    EXPECT_EQ(&m.GetMatrix4x4(out), &out);
    // A row and a column taken from the identity are put in at index 2, so z passes through
    // unchanged. Old index 2 becomes 3: the 3 moves from element 2 to 3 and the corner 9 to
    // element 15.
    const double expected[16] = {1, 2, 0, 3, 4, 5, 0, 6, 0, 0, 1, 0, 7, 8, 0, 9};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[i], expected[i]) << i;
        EXPECT_EQ(CMatrix4x4(m)[i], expected[i]) << i;
    }
    CMatrix3x3 back;
    EXPECT_FALSE(back.SetFromMatrix4x4(out)); // projective row (3, 6, 9): taken as is
    EXPECT_TRUE(back.IsEqual(m, 0.0));
    EXPECT_TRUE(back.SetFromMatrix4x4(CMatrix4x4()));
    EXPECT_TRUE(back.IsIdentity());
    // The z row and column are dropped, leaving an affine matrix with corner 2. It is then
    // normalised, so the translation (4, 6) becomes (2, 3).
    const double scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 4, 6, 0, 2};
    EXPECT_TRUE(back.SetFromMatrix4x4(CMatrix4x4(scaled)));
    EXPECT_TRUE(back.IsEqual(M3({1, 0, 0, 0, 1, 0, 2, 3, 1}), 0.0));
}

TEST(Matrix3x3Test, SquareToQuad)
{
    CMatrix3x3 m;
    const double square[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // The result code tells the kind of mapping: 0 for affine, 1 for projective, -1 when there is
    // none.
    EXPECT_EQ(GetSquareToQuadMatrix(square, m), 0);
    EXPECT_TRUE(m.IsIdentity());

    // A trapezium with sides of 2 and 1. Its alternating corner sum in x is 0 - 2 + 1 - 0 = -1,
    // and an affine map needs 0, so a projective one is required.
    const double quad[8] = {0, 0, 2, 0, 1, 1, 0, 1};
    EXPECT_EQ(GetSquareToQuadMatrix(quad, m), 1);
    const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            PointNear(MapPoint(m, corners[i][0], corners[i][1]), quad[2 * i], quad[2 * i + 1], 1, 1e-12))
            << i;

    const double line[8] = {0, 0, 1, 0, 2, 0, 3, 0};
    // The nines act as markers: four points on a line enclose no area, and the refused call must
    // not write to the matrix.
    CMatrix3x3 untouched = M3({9, 9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(GetSquareToQuadMatrix(line, untouched), -1);
    EXPECT_EQ(untouched[0], 9.0);
}

TEST(Matrix3x3Test, QuadToRect)
{
    CMatrix3x3 m;
    const double quad[8] = {0, 0, 2, 0, 1, 1, 0, 1};
    // The rectangle is given as x0, y0, x1, y1. This one has no width and the next no height, and
    // both are refused.
    EXPECT_EQ(GetQuadToRectMatrix(1, 1, 1, 2, quad, m), -1);
    EXPECT_EQ(GetQuadToRectMatrix(0, 1, 1, 1, quad, m), -1);
    EXPECT_EQ(GetQuadToRectMatrix(10, 20, 12, 24, quad, m), 1);
    const double rect[4][2] = {{10, 20}, {12, 20}, {12, 24}, {10, 24}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(PointNear(MapPoint(m, quad[2 * i], quad[2 * i + 1]), rect[i][0], rect[i][1], 1, 1e-9))
            << i;

    // Here the alternating corner sums are 1 - 3 + 4 - 2 = 0 and 1 - 1 + 2 - 2 = 0, so an affine
    // map is enough and the centre (2.5, 1.5) lands on the centre (0.5, 0.5).
    const double parallelogram[8] = {1, 1, 3, 1, 4, 2, 2, 2};
    EXPECT_EQ(GetQuadToRectMatrix(0, 0, 1, 1, parallelogram, m), 0);
    EXPECT_TRUE(PointNear(MapPoint(m, 4, 2), 1, 1, 1, 1e-12));
    EXPECT_TRUE(PointNear(MapPoint(m, 2.5, 1.5), 0.5, 0.5, 1, 1e-12));
}

TEST(Matrix4x4Test, TransformAndProductOrder)
{
    // Column-major: translation (1, 2, 3) in m[12..14].
    const double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const double s[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const CMatrix4x4 T(t), S(s);
    double v[4] = {1, 1, 1, 1};
    T.Transform(v);
    EXPECT_EQ(v[0], 2.0);
    EXPECT_EQ(v[2], 4.0);
    // T * S applies S first.
    double w[4] = {1, 1, 1, 1};
    (T * S).Transform(w);
    // Scaling gives (2, 2, 2), then the translation gives (3, 4, 5). The reverse order below gives
    // (2, 3, 4) and then (4, 6, 8).
    EXPECT_EQ(w[0], 3.0);
    EXPECT_EQ(w[1], 4.0);
    double x[4] = {1, 1, 1, 1};
    (S * T).Transform(x);
    EXPECT_EQ(x[0], 4.0);
    EXPECT_EQ(x[2], 8.0);
}

TEST(Matrix4x4Test, Inverse)
{
    const double m[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1};
    CMatrix4x4 inv;
    EXPECT_TRUE(CMatrix4x4(m).GetInverse(inv));
    // The inverse translation is the negated original divided by the scales: -1/2, -2/4 and -3/8.
    const double expected[16] = {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -0.5, -0.5, -0.375, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inv[i], expected[i], 1e-15) << i;

    // Rows 0 and 1 exchanged: succeeds by pivoting.
    const double swap[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The first diagonal element is 0, so elimination cannot start without exchanging rows. The
    // matrix is its own inverse, which is why the result is compared with the input.
    EXPECT_TRUE(CMatrix4x4(swap).GetInverse(inv));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inv[i], swap[i]) << i;

    // A general matrix times its inverse is the identity.
    const double g[16] = {1, 2, 0, 1, 3, 1, 2, 0, 0, 4, 1, 2, 5, 0, 1, 3};
    EXPECT_TRUE(CMatrix4x4(g).GetInverse(inv));
    const CMatrix4x4 product = CMatrix4x4(g) * inv;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12) << i;

    const double zeroColumn[16] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Filled with other values first, so the identity found after the failed call must have been
    // written by that call. Indices divisible by 5 are the diagonal.
    inv = CMatrix4x4(g);
    EXPECT_FALSE(CMatrix4x4(zeroColumn).GetInverse(inv));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inv[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
}

} // namespace
} // namespace tavrel::geometry
