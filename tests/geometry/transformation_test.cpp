/*
 * Checks an affine mapping kept as a 3x3 matrix M in row order, a translation t and a scale s,
 * which takes a point p to s·(M·p + t), so the translation is scaled too. The flags m_bIsIdentity
 * and m_bIsRigid travel with the numbers; a test that writes into a default object clears the
 * identity flag first, because the object would otherwise still claim to change nothing. Products
 * apply the right factor first. The tests run from array exchange and composition through inverses
 * and the mapping of boxes, planes and vectors to frame repair and interpolation.
 */
#include "geometry/transformation.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "tests/geometry/geometry_test_helpers.h"

namespace tavrel::geometry
{
namespace
{

using test::PointNear;
using test::UnitNear;
using test::VectorNear;

const double kPi = std::numbers::pi;

CBoundingBox3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    CBoundingBox3d b;
    b.Add(CPoint3d(x0, y0, z0));
    b.Add(CPoint3d(x1, y1, z1));
    return b;
}

TEST(TransformationTest, ArrayForm)
{
    double a[16];
    EXPECT_EQ(CTransformation().GetMatrix(a), a);
    // Entries 0, 5, 10 and 15 form the diagonal of the 4x4 array.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], (i % 5 == 0) ? 1.0 : 0.0) << i;

    // Entries 12 to 14 hold the translation, and entry 15 is the reciprocal of the scale, so 2
    // gives 0.5. The sevens sit in places 3, 7 and 11, which are ignored on input and come back as
    // 0.
    const double in[16] = {0, 1, 0, 7, -1, 0, 0, 7, 0, 0, 1, 7, 1, 2, 3, 2};
    CTransformation T(in);
    EXPECT_FALSE(T.m_bIsIdentity);
    // The 3x3 part is a quarter turn, yet the array form does not claim it is rigid; SetComponents
    // does make that claim for a rotation, even with a scale of 2.
    EXPECT_FALSE(T.m_bIsRigid);
    EXPECT_EQ(T.m_scale, 0.5);
    // M(r, c) = a[4c + r]; stored row by row.
    EXPECT_EQ(T.m_matrix[1], -1.0);
    EXPECT_EQ(T.m_matrix[3], 1.0);
    // 0.5·((0, 1, 0) + (1, 2, 3)) = (0.5, 1.5, 1.5).
    EXPECT_TRUE(PointNear(T * CPoint3d(1, 0, 0), 0.5, 1.5, 1.5));
    T.GetMatrix(a);
    const double out[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 2};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], out[i]) << i;

    const float f[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    CTransformation F;
    F.Set(f);
    EXPECT_TRUE(PointNear(F * CPoint3d(1, 1, 1), 3, 2, 2));
    float g[16];
    F.GetMatrix(g);
    EXPECT_EQ(g[12], 1.0f);
    EXPECT_EQ(g[15], 1.0f);
}

TEST(TransformationTest, BasicMappings)
{
    EXPECT_TRUE(PointNear(CTransformation::Translation(CVector3d(1, 2, 3)) * CPoint3d(0, 0, 0), 1, 2, 3));
    EXPECT_TRUE(PointNear(CTransformation::Translation(CPoint3d(1, 2, 3)) * CPoint3d(1, 1, 1), 2, 3, 4));
    // A vector is a difference of points, so the translation drops out.
    EXPECT_TRUE(VectorNear(CTransformation::Translation(CVector3d(1, 2, 3)) * CVector3d(1, 1, 1), 1, 1, 1));
    EXPECT_TRUE(PointNear(CTransformation::Scaling(2) * CPoint3d(1, 1, 1), 2, 2, 2));
    EXPECT_TRUE(PointNear(CTransformation::Scaling(1, 2, 3) * CPoint3d(1, 1, 1), 1, 2, 3));
    const CTransformation about = CTransformation::Scaling(CPoint3d(1, 1, 1), 2);
    EXPECT_TRUE(PointNear(about * CPoint3d(1, 1, 1), 1, 1, 1));
    // Scaling about c takes p to c + 2·(p − c), here x = 1 + 2·(2 − 1) = 3.
    EXPECT_TRUE(PointNear(about * CPoint3d(2, 1, 1), 3, 1, 1));
    EXPECT_TRUE(PointNear(CTransformation::Scaling(CPoint3d(1, 0, 0), 2, 3, 4) * CPoint3d(2, 1, 1), 3, 3, 4));
    EXPECT_TRUE(
        PointNear(CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), kPi / 2) * CPoint3d(1, 0, 0),
                  0, 1, 0, 1e-15));
    EXPECT_TRUE(PointNear(CTransformation::Rotation(CPoint3d(1, 0, 0), CUnitVector3d(0, 0, 1), kPi) *
                              CPoint3d(2, 0, 0),
                          0, 0, 0, 1e-15));
    EXPECT_TRUE(
        PointNear(CTransformation::Rotation(CPoint3d(), CUnitVector3d(1, 0, 0), kPi / 2) * CPoint3d(0, 1, 0),
                  0, 0, 1, 1e-15));
    EXPECT_TRUE(PointNear(CTransformation::Scaling(2) * CTransformation::Translation(CVector3d(1, 0, 0)) *
                              CPoint3d(0, 0, 0),
                          2, 0, 0));
}

TEST(TransformationTest, CompositionOrder)
{
    const CTransformation A = CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), kPi / 2);
    const CTransformation B = CTransformation::Translation(CVector3d(1, 0, 0));
    const CPoint3d p(1, 2, 3);
    // A(B(p)): (2, 2, 3) turned a quarter about z is (−2, 2, 3).
    EXPECT_TRUE(PointNear((A * B) * p, -2, 2, 3, 1e-15));
    EXPECT_TRUE(PointNear(A * (B * p), -2, 2, 3, 1e-15));
    // The other order turns first: (1, 2, 3) becomes (−2, 1, 3) and then moves to (−1, 1, 3).
    EXPECT_TRUE(PointNear((B * A) * p, -1, 1, 3, 1e-15));
    EXPECT_TRUE((A * B).m_bIsRigid);
    EXPECT_FALSE((A * CTransformation::Scaling(1, 2, 3)).m_bIsRigid);
    // Scales and translations compose: s_A·s_B·(M_A M_B p + M_A t_B + t_A / s_B).
    const CTransformation S = CTransformation::Scaling(2) * CTransformation::Translation(CVector3d(0, 0, 1));
    const CTransformation C = S * CTransformation::Scaling(3);
    // The point is tripled to (3, 3, 3), lifted to (3, 3, 4) and doubled to (6, 6, 8).
    EXPECT_TRUE(PointNear(C * CPoint3d(1, 1, 1), 6, 6, 8));
    const CTransformation I;
    const CTransformation copy = I * B;
    EXPECT_TRUE(copy == B);
    // The product must not inherit the flag of I, or the translation of B could be skipped later.
    EXPECT_FALSE(copy.m_bIsIdentity);
}

TEST(TransformationTest, InverseUndoesScaleRotationAndTranslation)
{
    CTransformation T = CTransformation::Rotation(CPoint3d(), CUnitVector3d(1, 1, 1), 0.8);
    T.m_translation[0] = 1.0;
    // Solving q = s·(M·p + t) for p gives the scale 1/s and the translation −s·M⁻¹·t. With s = 1 a
    // forgotten factor s would go unnoticed, while here it doubles the translation.
    T.m_scale = 2.0;
    const CTransformation inv = T.GetInverse();
    EXPECT_TRUE((inv * T).IsIdentity());
    EXPECT_TRUE((T * inv).IsIdentity());
    EXPECT_TRUE(PointNear(inv * (T * CPoint3d(3, -1, 2)), 3, -1, 2, 1e-12));

    // The rows are not of unit length, so transposing the matrix would not invert it.
    CTransformation general = CTransformation::Scaling(2, 3, 4);
    general.m_translation[2] = 5.0;
    EXPECT_TRUE((general.GetInverse() * general).IsIdentity());

    // A zero along y makes the determinant 0. InvertMatrix reports that, and Invert leaves the
    // object as it was.
    CTransformation flat = CTransformation::Scaling(1, 0, 1);
    const CTransformation before = flat;
    EXPECT_FALSE(flat.InvertMatrix());
    flat.Invert();
    EXPECT_TRUE(flat == before);

    CTransformation zeroScale = CTransformation::Translation(CVector3d(1, 2, 3));
    zeroScale.m_scale = 0.0;
    // There is no 1/s for s = 0, so the whole object stays put, translation included, rather than
    // ending up half inverted.
    zeroScale.Invert();
    EXPECT_EQ(zeroScale.m_scale, 0.0);
    EXPECT_EQ(zeroScale.m_translation[1], 2.0);
}

TEST(TransformationTest, Boxes)
{
    // An empty box has no corners to map and has to stay empty.
    CBoundingBox3d empty;
    CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), 1.0).Transform(empty);
    EXPECT_TRUE(empty.IsEmpty());

    const CBoundingBox3d turned =
        CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), kPi / 2) * Box(0, 0, 0, 2, 1, 1);
    // The quarter turn takes (x, y) to (−y, x), so y from 0 to 1 turns into x from −1 to 0.
    EXPECT_TRUE(PointNear(turned.GetMin(), -1, 0, 0, 1e-15));
    EXPECT_TRUE(PointNear(turned.GetMax(), 0, 2, 1, 1e-15));

    // A negative scale swaps the lower and upper corners, so the result has to be put in order
    // again: z from 0 to 3 becomes −3 to 0.
    const CBoundingBox3d flipped = CTransformation::Scaling(-1) * Box(0, 0, 0, 1, 2, 3);
    EXPECT_TRUE(PointNear(flipped.GetMin(), -1, -2, -3));
    EXPECT_TRUE(PointNear(flipped.GetMax(), 0, 0, 0));

    // 45° about z: the box of the turned square, not the square.
    const double r = std::sqrt(0.5);
    const CBoundingBox3d diamond =
        CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), kPi / 4) * Box(0, 0, 0, 1, 1, 1);
    // Corners (0, 1) and (1, 0) land at x = −r and x = r, and (1, 1) lands at y = 2r.
    EXPECT_TRUE(PointNear(diamond.GetMin(), -r, 0, 0, 1e-15));
    EXPECT_TRUE(PointNear(diamond.GetMax(), r, 2 * r, 1, 1e-15));
}

TEST(TransformationTest, Planes)
{
    // The default plane is z = 0; lifted by 5 it reads z − 5 = 0.
    const CPlane moved = CTransformation::Translation(CVector3d(0, 0, 5)) * CPlane();
    EXPECT_NEAR(moved.m_c, 1.0, 1e-15);
    EXPECT_NEAR(moved.m_d, -5.0, 1e-15);

    // x + z = 1 stretched 2 along z is x + z/2 = 1.
    CPlane p(1, 0, 1, -1);
    CTransformation::Scaling(1, 1, 2).Transform(p);
    // The normal (1, 0, 0.5) has length √5/2. Dividing all four coefficients by it gives (2, 0, 1,
    // −2)/√5; leaving out m_d would shift the plane.
    const double k = 1.0 / std::sqrt(5.0);
    EXPECT_NEAR(p.m_a, 2 * k, 1e-15);
    EXPECT_NEAR(p.m_b, 0.0, 1e-15);
    EXPECT_NEAR(p.m_c, k, 1e-15);
    EXPECT_NEAR(p.m_d, -2 * k, 1e-15);

    // Raw coefficients are not normalised: 2z = 0 becomes 2z − 10 = 0, with the factor 2 kept.
    double raw[4] = {0, 0, 2, 0};
    CTransformation::Translation(CVector3d(0, 0, 5)).Transform(raw);
    EXPECT_EQ(raw[2], 2.0);
    EXPECT_EQ(raw[3], -10.0);

    // A scaled transformation keeps the plane through the image points.
    CPlane q(0, 0, 1, -1);
    CTransformation::Scaling(3).Transform(q);
    EXPECT_NEAR(q.m_d, -3.0, 1e-15);
}

TEST(TransformationTest, AxesScalesAndFrames)
{
    CTransformation T = CTransformation::Scaling(2, 3, 4);
    EXPECT_TRUE(VectorNear(T.GetScales(), 2, 3, 4));
    T.m_scale = 0.5;
    // An axis scale includes m_scale: 3·0.5 = 1.5.
    EXPECT_DOUBLE_EQ(T.GetYScale(), 1.5);
    EXPECT_TRUE(VectorNear(CTransformation().GetScales(), 1, 1, 1));
    EXPECT_EQ(CTransformation::Scaling(0, 1, 1).GetXScale(), 0.0);

    const CTransformation R = CTransformation::Rotation(CPoint3d(1, 0, 0), CUnitVector3d(0, 0, 1), kPi / 2);
    EXPECT_TRUE(UnitNear(R.GetXAxis(), 0, 1, 0, 1e-15));
    EXPECT_TRUE(UnitNear(R.GetYAxis(), -1, 0, 0, 1e-15));
    EXPECT_TRUE(UnitNear(R.GetZAxis(), 0, 0, 1, 1e-15));
    // This is the image of (0, 0, 0). Seen from the centre it is (−1, 0, 0), which turns into (0,
    // −1, 0), and adding the centre gives (1, −1, 0).
    EXPECT_TRUE(PointNear(R.GetOrigin(), 1, -1, 0, 1e-15));
    CTransformation scaledOrigin = CTransformation::Translation(CVector3d(1, 2, 3));
    scaledOrigin.m_scale = 2;
    EXPECT_TRUE(PointNear(scaledOrigin.GetOrigin(), 2, 4, 6));

    // The given vector becomes the z axis, and x and y are chosen to complete a right-handed
    // frame. Hence (1, 2, 3) maps to (5, 0, 0) + 1·(0, 1, 0) + 2·(0, 0, 1) + 3·(1, 0, 0) = (8, 1,
    // 2).
    const CTransformation frame(CPoint3d(5, 0, 0), CUnitVector3d(1, 0, 0));
    EXPECT_TRUE(frame.m_bIsRigid);
    EXPECT_FALSE(frame.m_bIsIdentity);
    EXPECT_TRUE(UnitNear(frame.GetXAxis(), 0, 1, 0));
    EXPECT_TRUE(UnitNear(frame.GetYAxis(), 0, 0, 1));
    EXPECT_TRUE(PointNear(frame * CPoint3d(1, 2, 3), 8, 1, 2));

    // The three vectors are the images of the x, y and z axes, that is, the columns of the matrix.
    const CTransformation axes(CVector3d(0, 1, 0), CVector3d(-1, 0, 0), CVector3d(0, 0, 1),
                               CPoint3d(1, 1, 1));
    EXPECT_TRUE(axes.m_bIsRigid);
    EXPECT_TRUE(PointNear(axes * CPoint3d(1, 0, 0), 1, 2, 1));
}

TEST(TransformationTest, RotationAboutZAndMirroring)
{
    EXPECT_NEAR(CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), 0.3).GetRotationAboutZAxis(),
                0.3, 1e-12);
    // A negative turn is reported as its positive equivalent below 2π.
    EXPECT_NEAR(CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), -0.3).GetRotationAboutZAxis(),
                2 * kPi - 0.3, 1e-12);
    EXPECT_NEAR(CTransformation().GetRotationAboutZAxis(), 0.0, 1e-15);
    EXPECT_TRUE(CTransformation::Scaling(-1, 1, 1).IsMirrored());
    // Two flipped axes amount to half a turn about z, with determinant 1.
    EXPECT_FALSE(CTransformation::Scaling(-1, -1, 1).IsMirrored());
    EXPECT_FALSE(CTransformation::Rotation(CPoint3d(), CUnitVector3d(1, 2, 3), 2.0).IsMirrored());
}

TEST(TransformationTest, IdentityAndOrthonormalTests)
{
    CTransformation T;
    // With the flag cleared the numbers themselves decide. An offset of 0.0009 passes while 0.001
    // already fails, so the bound is strict.
    T.m_bIsIdentity = false;
    T.m_translation[0] = 0.0009;
    EXPECT_TRUE(T.IsIdentity());
    T.m_translation[0] = 0.001;
    EXPECT_FALSE(T.IsIdentity());
    EXPECT_TRUE(T.IsIdentityMatrix());
    T.m_matrix[1] = 0.001;
    EXPECT_FALSE(T.IsIdentityMatrix());

    EXPECT_TRUE(CTransformation::Rotation(CPoint3d(), CUnitVector3d(1, 2, 3), 2.0).IsOrthonormal());
    EXPECT_FALSE(CTransformation::Scaling(1, 2, 1).IsOrthonormal());
    // Perpendicular axes may differ in length; being orthonormal asks for unit length as well.
    EXPECT_TRUE(CTransformation::Scaling(1, 2, 1).AreAxesPerpendicular());
    CTransformation shear;
    shear.m_bIsIdentity = false;
    // The y axis becomes (1, 1, 0), 45° from x. Such a shear is still a usable mapping, so IsValid
    // accepts it, unlike a scale that is not a number.
    shear.m_matrix[1] = 1.0;
    EXPECT_FALSE(shear.AreAxesPerpendicular());
    EXPECT_TRUE(shear.IsValid());
    shear.m_scale = std::nan("");
    EXPECT_FALSE(shear.IsValid());

    CTransformation a = CTransformation::Translation(CVector3d(1, 2, 3));
    CTransformation b = a;
    b.m_translation[2] = 3.0009;
    // The flags take no part in the comparison, which allows 0.0009 in the translation but not
    // 0.0011.
    b.m_bIsRigid = false;
    EXPECT_TRUE(a == b);
    b.m_translation[2] = 3.0011;
    EXPECT_TRUE(a != b);
}

TEST(TransformationTest, SetComponents)
{
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double zero[3] = {0, 0, 0};
    // Starting from a scaling shows that the flags are worked out afresh from the new components.
    CTransformation T = CTransformation::Scaling(3);
    EXPECT_TRUE(T.SetComponents(identity, zero, 1.0));
    EXPECT_TRUE(T.m_bIsIdentity);
    EXPECT_TRUE(T.m_bIsRigid);

    // A rotation whose rows are off by less than the tolerance: rigid, and made orthonormal.
    const double drift[9] = {1.0002, 0, 0, 0, 0, -1, 0, 1, 0};
    const double t[3] = {1, 2, 3};
    EXPECT_TRUE(T.SetComponents(drift, t, 2.0));
    EXPECT_FALSE(T.m_bIsIdentity);
    EXPECT_TRUE(T.m_bIsRigid);
    EXPECT_EQ(T.m_matrix[0], 1.0);
    EXPECT_EQ(T.m_scale, 2.0);
    EXPECT_EQ(T.m_translation[1], 2.0);

    const double sheared[9] = {1, 0.5, 0, 0, 1, 0, 0, 0, 1};
    // A sheared matrix is stored as given and not repaired; the return value and the cleared rigid
    // flag tell the caller.
    EXPECT_FALSE(T.SetComponents(sheared, t, 1.0));
    EXPECT_FALSE(T.m_bIsRigid);
    EXPECT_EQ(T.m_matrix[1], 0.5);
}

TEST(TransformationTest, OrthonormalizeKeepsTheZAxis)
{
    CTransformation T;
    T.m_bIsIdentity = false;
    T.m_matrix[0] = 1.0;
    T.m_matrix[3] = 0.01; // x axis leaning towards y
    EXPECT_TRUE(T.Orthonormalize());
    EXPECT_TRUE(UnitNear(T.GetZAxis(), 0, 0, 1));
    EXPECT_TRUE(T.IsOrthonormal());
    EXPECT_TRUE(T.AreAxesPerpendicular());

    CTransformation M = CTransformation::Scaling(-1, 1, 1);
    M.m_matrix[1] = 0.01;
    EXPECT_TRUE(M.Orthonormalize());
    EXPECT_TRUE(M.IsMirrored());
    // Mirrored: the y axis keeps its direction and x is rebuilt from it.
    const double n = std::sqrt(1.0001);
    EXPECT_TRUE(UnitNear(M.GetYAxis(), 0.01 / n, 1 / n, 0, 1e-12));
    // Here y × z is (1, −0.01, 0)/n, so the rebuilt x axis takes the opposite sign to keep the
    // frame mirrored.
    EXPECT_TRUE(UnitNear(M.GetXAxis(), -1 / n, 0.01 / n, 0, 1e-12));
}

// An exact frame keeps its bytes: no entry turns into a negative zero, so a file read and written again
// holds the same numbers.
TEST(TransformationTest, OrthonormalizingAnExactFrameKeepsItsBytes)
{
    // The last frame flips x and has determinant −1, so the mirrored case is covered along with
    // the turns.
    const double quarterTurns[][9] = {{0, -1, 0, 1, 0, 0, 0, 0, 1},
                                      {0, 1, 0, -1, 0, 0, 0, 0, 1},
                                      {1, 0, 0, 0, 0, -1, 0, 1, 0},
                                      {-1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const double t[3] = {0, 5, 0};
    for (const auto& m : quarterTurns)
    {
        CTransformation T;
        EXPECT_TRUE(T.SetComponents(m, t, 1.0));
        // Comparing numbers would let −0.0 pass as 0.0, but their bytes differ. Since m is a
        // reference to the array, sizeof covers all nine doubles.
        EXPECT_EQ(std::memcmp(T.m_matrix, m, sizeof m), 0)
            << T.m_matrix[0] << ' ' << T.m_matrix[3] << ' ' << T.m_matrix[6] << ' ' << T.m_matrix[1] << ' '
            << T.m_matrix[4] << ' ' << T.m_matrix[7];
    }
}

TEST(TransformationTest, UnitVectorsAndNormals)
{
    CUnitVector3d u(1, 1, 0);
    // A direction is mapped by the matrix itself, (1, 1, 0) to (2, 1, 0), unlike a plane normal,
    // and is then brought back to unit length.
    CTransformation::Scaling(2, 1, 1).Transform(u);
    EXPECT_TRUE(UnitNear(u, 2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0, 1e-15));
    CUnitVector3d v(1, 0, 0);
    // The vector collapses to zero length and cannot be normalised, so it ends up as the zero
    // vector.
    CTransformation::Scaling(0, 1, 1).Transform(v);
    EXPECT_FALSE(v.IsNonZero());
}

TEST(TransformationTest, Interpolate)
{
    const CTransformation A = CTransformation::Translation(CVector3d(2, 0, 0));
    CTransformation B = CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), kPi / 2);
    B.m_translation[1] = 4.0;
    // Close to either end that end is returned unblended. A blend at 0.0005 would give 2·0.9995 =
    // 1.999 for the x translation, and one at 0.9995 would give 3.998 for y, further from 4 than
    // the comparison tolerates.
    const CTransformation near0 = CTransformation::Interpolate(A, B, 0.0005);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(near0.m_matrix[i], A.m_matrix[i]);
    EXPECT_EQ(near0.m_translation[0], 2.0);
    EXPECT_TRUE(CTransformation::Interpolate(A, B, 0.9995) == B);

    const CTransformation half = CTransformation::Interpolate(A, B, 0.5);
    // The translations (2, 0, 0) and (0, 4, 0) are averaged to (1, 2, 0), while the rotation goes
    // halfway to 45°.
    EXPECT_NEAR(half.m_translation[0], 1.0, 1e-15);
    EXPECT_NEAR(half.m_translation[1], 2.0, 1e-15);
    EXPECT_TRUE(UnitNear(half.GetXAxis(), std::sqrt(0.5), std::sqrt(0.5), 0, 1e-12));
    EXPECT_TRUE(half.m_bIsRigid);

    // From a rotation to the identity: the blend is still applied, not skipped by a copied flag.
    const CTransformation back = CTransformation::Interpolate(B, CTransformation(), 0.5);
    EXPECT_FALSE(back.m_bIsIdentity);
    EXPECT_TRUE(UnitNear(back.GetXAxis(), std::sqrt(0.5), std::sqrt(0.5), 0, 1e-12));
    // The 45° turn takes (1, 0, 0) to (√0.5, √0.5, 0), and half of the translation 4 adds 2 in y.
    EXPECT_TRUE(PointNear(back * CPoint3d(1, 0, 0), std::sqrt(0.5), std::sqrt(0.5) + 2.0, 0, 1e-12));
}

} // namespace
} // namespace tavrel::geometry
