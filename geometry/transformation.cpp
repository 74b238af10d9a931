/*
 * Builds, combines, inverts and applies affine maps kept as a matrix M, a translation t and a
 * uniform scale s that multiplies both. Setters fill these fields and the two flags; the Transform
 * overloads, products and inversion then read them. The identity flag lets work be skipped, and
 * the rigid flag, which speaks of M alone and not of s, lets InvertMatrix transpose instead of
 * dividing by a determinant. The fields are public, so code that writes M directly must also bring
 * the flags up to date, for example by clearing m_bIsIdentity and calling CheckRigid.
 */
#include "geometry/transformation.h"

#include <algorithm>
#include <cmath>

#include "geometry/boundingbox.h"
#include "geometry/matrix3x3.h"
#include "geometry/plane.h"
#include "geometry/quaternion.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{
// Below this determinant or scale a transformation is not inverted.
constexpr double kSingular = 1e-15;
} // namespace

CTransformation::CTransformation(const double a[16])
{
    Set(a);
}

CTransformation::CTransformation(const CVector3d& xAxis, const CVector3d& yAxis, const CVector3d& zAxis,
                                 const CPoint3d& origin)
{
    SetIdentity();
    SetColumn(0, xAxis);
    SetColumn(1, yAxis);
    SetColumn(2, zAxis);
    m_translation[0] = origin.m_x;
    m_translation[1] = origin.m_y;
    m_translation[2] = origin.m_z;
    m_bIsIdentity = false;
    // InvertMatrix will transpose M because of this flag, which gives the inverse only if the
    // three axes really are orthonormal.
    m_bIsRigid = true;
}

CTransformation::CTransformation(const CPoint3d& origin, const CUnitVector3d& zAxis)
{
    // The x and y axes depend on zAxis alone, so equal z axes give equal frames; (0, 0, 1) gives
    // the world axes. GetRotationAboutZAxis measures against this frame.
    CUnitVector3d x, y;
    GetPerpendicularAxes(CVector3d(zAxis), x, y);
    *this = CTransformation(CVector3d(x), CVector3d(y), CVector3d(zAxis), origin);
}

void CTransformation::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_matrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
    m_translation[0] = m_translation[1] = m_translation[2] = 0.0;
    m_scale = 1.0;
    m_bIsIdentity = true;
    m_bIsRigid = true;
}

void CTransformation::SetColumn(int c, const CVector3d& v)
{
    m_matrix[c] = v.m_x;
    m_matrix[3 + c] = v.m_y;
    m_matrix[6 + c] = v.m_z;
}

CVector3d CTransformation::MultiplyMatrix(const CVector3d& v) const
{
    const double* m = m_matrix;
    return CVector3d(m[0] * v.m_x + m[1] * v.m_y + m[2] * v.m_z, m[3] * v.m_x + m[4] * v.m_y + m[5] * v.m_z,
                     m[6] * v.m_x + m[7] * v.m_y + m[8] * v.m_z);
}

// M is stored by rows and the array by columns, so a[4] lands in m_matrix[1]. The entries a[3],
// a[7] and a[11] are not read.
template <typename T> void CTransformation::SetFromArray(const T a[16])
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m_matrix[3 * r + c] = a[4 * c + r];
    }
    m_translation[0] = a[12];
    m_translation[1] = a[13];
    m_translation[2] = a[14];
    // The homogeneous divisor becomes a factor: a[15] = 0.5 gives a scale of 2, applied to the
    // translation as well.
    m_scale = 1.0 / a[15];
    // The values are not examined here. An identity array still maps correctly, only without the
    // shortcuts.
    m_bIsIdentity = false;
    m_bIsRigid = false;
}

template <typename T> T* CTransformation::WriteArray(T a[16]) const
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            a[4 * c + r] = static_cast<T>(m_matrix[3 * r + c]);
    }
    a[3] = a[7] = a[11] = 0;
    a[12] = static_cast<T>(m_translation[0]);
    a[13] = static_cast<T>(m_translation[1]);
    a[14] = static_cast<T>(m_translation[2]);
    // The reciprocal undoes the one taken in SetFromArray, so a scale of 2 is written as 0.5 and
    // reads back as 2.
    a[15] = static_cast<T>(1.0 / m_scale);
    return a;
}

void CTransformation::Set(const double a[16])
{
    SetFromArray(a);
}

void CTransformation::Set(const float a[16])
{
    SetFromArray(a);
}

double* CTransformation::GetMatrix(double a[16]) const
{
    return WriteArray(a);
}

float* CTransformation::GetMatrix(float a[16]) const
{
    return WriteArray(a);
}

void CTransformation::SetTranslation(const CVector3d& v)
{
    // The whole transformation is replaced: an earlier rotation or scale is lost, not combined
    // with the translation.
    SetIdentity();
    m_translation[0] = v.m_x;
    m_translation[1] = v.m_y;
    m_translation[2] = v.m_z;
    m_bIsIdentity = false;
}

void CTransformation::SetTranslation(const CPoint3d& p)
{
    SetTranslation(CVector3d(p.m_x, p.m_y, p.m_z));
}

// A uniform factor goes into m_scale and leaves M the identity matrix, so the rigid flag set by
// SetIdentity stays true.
void CTransformation::SetScale(double s)
{
    SetIdentity();
    m_scale = s;
    m_bIsIdentity = false;
}

// Separate factors go onto the diagonal of M, which is then no longer orthonormal. The rigid flag
// must be cleared, or InvertMatrix would transpose the diagonal and change nothing.
void CTransformation::SetScale(double sx, double sy, double sz)
{
    SetIdentity();
    m_matrix[0] = sx;
    m_matrix[4] = sy;
    m_matrix[8] = sz;
    m_bIsIdentity = false;
    m_bIsRigid = false;
}

void CTransformation::SetRotation(const CPoint3d& p, const CUnitVector3d& axis, double angle)
{
    SetIdentity();
    const double c = std::cos(angle), k = std::sin(angle), ic = 1.0 - c;
    const double ux = axis.m_x, uy = axis.m_y, uz = axis.m_z;
    // Rodrigues: c·I + k·[u]× + (1 − c)·u uᵀ.
    const double m[9] = {
        c + ic * ux * ux,      ic * ux * uy - k * uz, ic * ux * uz + k * uy,
        ic * uy * ux + k * uz, c + ic * uy * uy,      ic * uy * uz - k * ux,
        ic * uz * ux - k * uy, ic * uz * uy + k * ux, c + ic * uz * uz,
    };
    std::copy(m, m + 9, m_matrix);
    // The translation p − M·p keeps the axis fixed. For a quarter turn about z through (1, 0, 0),
    // M·p is (0, 1, 0) and t is (1, −1, 0), so p maps to itself.
    const CVector3d mp = MultiplyMatrix(CVector3d(p.m_x, p.m_y, p.m_z));
    m_translation[0] = p.m_x - mp.m_x;
    m_translation[1] = p.m_y - mp.m_y;
    m_translation[2] = p.m_z - mp.m_z;
    m_bIsIdentity = false;
}

bool CTransformation::SetComponents(const double m9[9], const double t3[3], double s)
{
    std::copy(m9, m9 + 9, m_matrix);
    std::copy(t3, t3 + 3, m_translation);
    m_scale = s;
    // Cleared before the checks because IsOrthonormal, called from CheckRigid, returns true at
    // once while the flag is set.
    m_bIsIdentity = false;
    // Values within tolerance of the identity are snapped to it exactly. Otherwise CheckRigid may
    // still adjust a nearly orthonormal M, so the stored entries can differ slightly from m9.
    if (IsIdentity())
        SetIdentity();
    return CheckRigid();
}

CTransformation CTransformation::Translation(const CVector3d& v)
{
    CTransformation T;
    T.SetTranslation(v);
    return T;
}

CTransformation CTransformation::Translation(const CPoint3d& p)
{
    CTransformation T;
    T.SetTranslation(p);
    return T;
}

CTransformation CTransformation::Rotation(const CPoint3d& p, const CUnitVector3d& axis, double angle)
{
    CTransformation T;
    T.SetRotation(p, axis, angle);
    return T;
}

CTransformation CTransformation::Scaling(double s)
{
    CTransformation T;
    T.SetScale(s);
    return T;
}

CTransformation CTransformation::Scaling(double sx, double sy, double sz)
{
    CTransformation T;
    T.SetScale(sx, sy, sz);
    return T;
}

CTransformation CTransformation::Scaling(const CPoint3d& p, double s)
{
    // Read from right to left: p moves to the origin, the scale acts, p moves back. For p = (1, 0,
    // 0) and s = 2 the product has t = (−0.5, 0, 0) and scale 2, and 2·(1 − 0.5) = 1 leaves p in
    // place.
    return Translation(p) * Scaling(s) * Translation(CVector3d(-p.m_x, -p.m_y, -p.m_z));
}

CTransformation CTransformation::Scaling(const CPoint3d& p, double sx, double sy, double sz)
{
    return Translation(p) * Scaling(sx, sy, sz) * Translation(CVector3d(-p.m_x, -p.m_y, -p.m_z));
}

// The column is normalised, so the axis carries neither its own length nor m_scale; GetXScale
// gives the combined length.
CUnitVector3d CTransformation::GetXAxis() const
{
    return CUnitVector3d(Column(0));
}

CUnitVector3d CTransformation::GetYAxis() const
{
    return CUnitVector3d(Column(1));
}

CUnitVector3d CTransformation::GetZAxis() const
{
    return CUnitVector3d(Column(2));
}

CPoint3d CTransformation::GetOrigin() const
{
    // This is the image of (0, 0, 0). The scale acts after the translation, so m_translation alone
    // is the origin only when the scale is 1.
    return CPoint3d(m_scale * m_translation[0], m_scale * m_translation[1], m_scale * m_translation[2]);
}

// Measured on a transformed unit vector, so it joins the length of the matrix column with m_scale
// and is not negative even for a mirroring factor.
double CTransformation::GetXScale() const
{
    CVector3d v(1.0, 0.0, 0.0);
    Transform(v);
    return v.Length();
}

double CTransformation::GetYScale() const
{
    CVector3d v(0.0, 1.0, 0.0);
    Transform(v);
    return v.Length();
}

double CTransformation::GetZScale() const
{
    CVector3d v(0.0, 0.0, 1.0);
    Transform(v);
    return v.Length();
}

CVector3d CTransformation::GetScales() const
{
    return CVector3d(GetXScale(), GetYScale(), GetZScale());
}

// The angle runs from the x axis of the canonical frame on the same z axis to the actual x axis,
// so a quarter turn about world z gives π/2.
double CTransformation::GetRotationAboutZAxis() const
{
    const CUnitVector3d z = GetZAxis();
    const CTransformation frame(GetOrigin(), z);
    return AngleAboutAxis(CVector3d(z), CVector3d(frame.GetXAxis()), CVector3d(GetXAxis()));
}

// The triple product of the normalised columns is negative for a left-handed frame: factors (1, 1,
// −1) give x × y = (0, 0, 1) against z = (0, 0, −1), hence −1.
bool CTransformation::IsMirrored() const
{
    return CrossProduct(GetXAxis(), GetYAxis()).Dot(GetZAxis()) < 0.0;
}

bool CTransformation::IsIdentityMatrix() const
{
    const double t = g_lengthTolerance;
    for (int i = 0; i < 9; ++i)
    {
        // Written as a negated less-than so that a NaN entry fails the test. The same form is used
        // in the other comparisons here.
        if (!(std::fabs(m_matrix[i] - ((i % 4 == 0) ? 1.0 : 0.0)) < t))
            return false;
    }
    return true;
}

// Tests the values and not m_bIsIdentity, which lets SetComponents use it to decide that flag.
bool CTransformation::IsIdentity() const
{
    const double t = g_lengthTolerance;
    return IsIdentityMatrix() && std::fabs(m_translation[0]) < t && std::fabs(m_translation[1]) < t &&
           std::fabs(m_translation[2]) < t && std::fabs(m_scale - 1.0) < t;
}

bool CTransformation::IsOrthonormal() const
{
    if (m_bIsIdentity)
        return true;
    const double t = g_lengthTolerance;
    // Testing rows is enough, since a square matrix with orthonormal rows has orthonormal columns
    // too. Mirrored matrices also pass, and m_scale plays no part.
    const CVector3d rows[3] = {CVector3d(m_matrix[0], m_matrix[1], m_matrix[2]),
                               CVector3d(m_matrix[3], m_matrix[4], m_matrix[5]),
                               CVector3d(m_matrix[6], m_matrix[7], m_matrix[8])};
    for (const CVector3d& r : rows)
    {
        if (!(std::fabs(r.LengthSquared() - 1.0) < t))
            return false;
    }
    return std::fabs(rows[0].Dot(rows[1])) < t && std::fabs(rows[0].Dot(rows[2])) < t &&
           std::fabs(rows[1].Dot(rows[2])) < t;
}

// Works on normalised columns, so unequal scale factors along the axes pass here although
// IsOrthonormal rejects them.
bool CTransformation::AreAxesPerpendicular() const
{
    const CUnitVector3d x = GetXAxis(), y = GetYAxis(), z = GetZAxis();
    return x.IsPerpendicularTo(y) && x.IsPerpendicularTo(z) && y.IsPerpendicularTo(z);
}

bool CTransformation::IsValid() const
{
    for (double v : m_matrix)
    {
        if (!std::isfinite(v))
            return false;
    }
    for (double v : m_translation)
    {
        if (!std::isfinite(v))
            return false;
    }
    return std::isfinite(m_scale);
}

bool CTransformation::operator==(const CTransformation& T) const
{
    const double t = g_lengthTolerance;
    for (int i = 0; i < 9; ++i)
    {
        if (!(std::fabs(m_matrix[i] - T.m_matrix[i]) < t))
            return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (!(std::fabs(m_translation[i] - T.m_translation[i]) < t))
            return false;
    }
    return std::fabs(m_scale - T.m_scale) < t;
}

void CTransformation::Transform(CPoint3d& p) const
{
    if (m_bIsIdentity)
        return;
    const CVector3d v = MultiplyMatrix(CVector3d(p.m_x, p.m_y, p.m_z));
    p.Set(m_scale * (v.m_x + m_translation[0]), m_scale * (v.m_y + m_translation[1]),
          m_scale * (v.m_z + m_translation[2]));
}

void CTransformation::Transform(CVector3d& v) const
{
    if (m_bIsIdentity)
        return;
    // A vector is a difference of two points, so the translation cancels and is left out.
    v = m_scale * MultiplyMatrix(v);
}

void CTransformation::Transform(CUnitVector3d& u) const
{
    if (m_bIsIdentity)
        return;
    CVector3d v(u);
    Transform(v);
    // The assignment normalises again, which drops any change of length caused by M or the scale.
    u = v;
}

double CTransformation::Transform(CRay3d& ray) const
{
    if (m_bIsIdentity)
        return 1.0;
    CPoint3d o = ray.m_origin;
    // A second point one direction vector along the ray is carried over too; the distance between
    // the two images is the length factor, 2 for a uniform scale of 2.
    CPoint3d tip(ray.m_origin, 1.0, ray.m_direction);
    Transform(o);
    Transform(tip);
    const CVector3d d = tip - o;
    ray.m_origin = o;
    ray.m_direction = d;
    return d.Length();
}

void CTransformation::Transform(double plane[4]) const
{
    if (m_bIsIdentity)
        return;
    // Substituting p = inverse(p′) in the equation and dividing by the inverse's scale gives the
    // transposed inverse matrix for the normal. The plane z = 3 is (0, 0, 1, −3); under a scale of
    // 2 the inverse scale is 0.5, d becomes −6 and the plane is z = 6.
    const CTransformation inv = GetInverse();
    const double* N = inv.m_matrix;
    // Copied first because the array is overwritten while all four old values are still needed.
    const double a = plane[0], b = plane[1], c = plane[2], d = plane[3];
    plane[0] = N[0] * a + N[3] * b + N[6] * c;
    plane[1] = N[1] * a + N[4] * b + N[7] * c;
    plane[2] = N[2] * a + N[5] * b + N[8] * c;
    plane[3] =
        a * inv.m_translation[0] + b * inv.m_translation[1] + c * inv.m_translation[2] + d / inv.m_scale;
}

void CTransformation::Transform(CPlane& plane) const
{
    if (m_bIsIdentity)
        return;
    double e[4];
    plane.GetEquation(e);
    Transform(e);
    const double s = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    if (s > g_zeroLengthSquared)
    {
        const double l = std::sqrt(s);
        // The constant term is divided along with the normal; dividing only the normal would move
        // the plane.
        for (double& v : e)
            v /= l;
    }
    plane.m_a = e[0];
    plane.m_b = e[1];
    plane.m_c = e[2];
    plane.m_d = e[3];
}

void CTransformation::Transform(CBoundingBox3d& box) const
{
    // A box with an empty x range has no corners to map and is left untouched.
    if (m_bIsIdentity || box.XRange().IsEmpty())
        return;
    const CPoint3d lo = box.GetMin(), hi = box.GetMax();
    const double mins[3] = {lo.m_x, lo.m_y, lo.m_z}, maxs[3] = {hi.m_x, hi.m_y, hi.m_z};
    double newMin[3], newMax[3];
    // Two products per matrix entry instead of eight transformed corners.
    for (int i = 0; i < 3; ++i)
    {
        newMin[i] = newMax[i] = m_translation[i];
        for (int j = 0; j < 3; ++j)
        {
            // A negative entry swaps the ends of the range: −1 over [1, 2] gives −1 and −2, so the
            // smaller product goes to the minimum and the larger to the maximum.
            const double p = m_matrix[3 * i + j] * mins[j], q = m_matrix[3 * i + j] * maxs[j];
            newMin[i] += std::min(p, q);
            newMax[i] += std::max(p, q);
        }
    }
    CBoundingBox3d result;
    result.Add(CPoint3d(m_scale * newMin[0], m_scale * newMin[1], m_scale * newMin[2]));
    result.Add(CPoint3d(m_scale * newMax[0], m_scale * newMax[1], m_scale * newMax[2]));
    box = result;
}

CTransformation operator*(const CTransformation& A, const CTransformation& B)
{
    // Only an identity A is short-cut. An identity B takes the general path and yields A's values.
    if (A.m_bIsIdentity)
        return B;
    CTransformation R;
    const double* a = A.m_matrix;
    const double* b = B.m_matrix;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            R.m_matrix[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
    for (int i = 0; i < 3; ++i)
    {
        // A's translation is divided by B's scale because the common scale of the result, A's
        // times B's, multiplies it again later. Without the division it would be scaled by B as
        // well.
        R.m_translation[i] = a[3 * i] * B.m_translation[0] + a[3 * i + 1] * B.m_translation[1] +
                             a[3 * i + 2] * B.m_translation[2] + A.m_translation[i] / B.m_scale;
    }
    R.m_scale = A.m_scale * B.m_scale;
    // The product is not tested, so a transformation times its inverse has identity values with
    // the flag clear.
    R.m_bIsIdentity = false;
    R.m_bIsRigid = A.m_bIsRigid && B.m_bIsRigid;
    return R;
}

// Inverts M only; the translation and scale are left for Invert. On false M is unchanged.
bool CTransformation::InvertMatrix()
{
    double* m = m_matrix;
    // The inverse of an orthonormal matrix is its transpose, so three swaps suffice and no
    // determinant is needed.
    if (m_bIsRigid)
    {
        std::swap(m[1], m[3]);
        std::swap(m[2], m[6]);
        std::swap(m[5], m[7]);
        return true;
    }
    const double c0 = m[4] * m[8] - m[5] * m[7];
    const double c1 = m[5] * m[6] - m[3] * m[8];
    const double c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (!(std::fabs(det) >= kSingular))
        return false;
    // The cofactors of the first row form the first column of the adjugate. For the diagonal (2,
    // 4, 5), c0 is 20 and det is 40, so the first entry becomes 0.5.
    const double adj[9] = {
        c0, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        c1, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        c2, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3],
    };
    for (int i = 0; i < 9; ++i)
        m[i] = adj[i] / det;
    return true;
}

void CTransformation::Invert()
{
    // Both singular tests come before any field is changed, so a transformation that cannot be
    // inverted stays as it was. The caller gets no signal of this.
    if (m_bIsIdentity || !(std::fabs(m_scale) >= kSingular))
        return;
    if (!InvertMatrix())
        return;
    // M is already the inverse here while m_scale must still be the old value. With M the
    // identity, t = (3, 0, 0) and s = 2, the point 1 maps to 8; the inverse has t = −6 and s =
    // 0.5, and 0.5·(8 − 6) = 1.
    const CVector3d t = MultiplyMatrix(CVector3d(m_translation[0], m_translation[1], m_translation[2]));
    m_translation[0] = -m_scale * t.m_x;
    m_translation[1] = -m_scale * t.m_y;
    m_translation[2] = -m_scale * t.m_z;
    m_scale = 1.0 / m_scale;
}

CTransformation CTransformation::GetInverse() const
{
    CTransformation T = *this;
    T.Invert();
    return T;
}

// Replaces the columns by exact unit vectors at right angles, so lengths held in M are lost. The z
// direction is kept. The result is false when the remaining axis vanishes, and the columns are
// written even then.
bool CTransformation::Orthonormalize()
{
    if (IsIdentityMatrix())
    {
        for (int i = 0; i < 9; ++i)
            m_matrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
        return true;
    }
    CUnitVector3d X = GetXAxis(), Y = GetYAxis();
    const CUnitVector3d Z = GetZAxis();
    bool ok;
    // Each branch keeps the handedness of the frame. A right-handed frame keeps its x axis apart
    // from the part along z; a mirrored one does the same with its y axis.
    if (IsMirrored())
    {
        X = CrossProduct(Z, Y);
        Y = CrossProduct(X, Z);
        ok = Y.IsNonZero();
    }
    else
    {
        Y = CrossProduct(Z, X);
        X = CrossProduct(Y, Z);
        ok = X.IsNonZero();
    }
    SetColumn(0, X);
    SetColumn(1, Y);
    SetColumn(2, Z);
    // The cross products leave negative zeros where an exact frame had zeros: a quarter turn read from a
    // file would be written back with other bytes.
    for (double& e : m_matrix)
        e += 0.0;
    return ok;
}

void CTransformation::Normalize()
{
    // Matrices not marked rigid are skipped because their scale factors or shear would be wiped
    // out.
    if (m_bIsRigid && !m_bIsIdentity)
        Orthonormalize();
}

bool CTransformation::CheckRigid()
{
    m_bIsRigid = IsOrthonormal();
    // Once accepted within tolerance, M is made orthonormal to rounding, so the transpose used by
    // InvertMatrix is a close inverse.
    if (m_bIsRigid && !m_bIsIdentity)
        Orthonormalize();
    return m_bIsRigid;
}

CTransformation CTransformation::Interpolate(const CTransformation& A, const CTransformation& B, double t)
{
    // Near either end the input itself is returned, with its exact entries and flags, instead of a
    // trip through quaternions.
    if (std::fabs(t) < g_lengthTolerance)
        return A;
    if (std::fabs(t - 1.0) < g_lengthTolerance)
        return B;
    CMatrix3x3 rotation;
    Quaternion::Slerp(Quaternion(CMatrix3x3(A.m_matrix)), Quaternion(CMatrix3x3(B.m_matrix)), t)
        .GetMatrix(rotation);
    double translation[3];
    for (int i = 0; i < 3; ++i)
        translation[i] = (1.0 - t) * A.m_translation[i] + t * B.m_translation[i];
    // The flags are worked out again: B's would describe B, not the blend.
    CTransformation R = B;
    // Overwrites every field copied from B, including both flags.
    R.SetComponents(rotation.m_e, translation, B.m_scale);
    return R;
}

CPoint3d operator*(const CTransformation& T, const CPoint3d& p)
{
    CPoint3d r = p;
    T.Transform(r);
    return r;
}

CVector3d operator*(const CTransformation& T, const CVector3d& v)
{
    CVector3d r = v;
    T.Transform(r);
    return r;
}

CRay3d operator*(const CTransformation& T, const CRay3d& ray)
{
    CRay3d r = ray;
    // The length factor is dropped here; call Transform directly when distances along the ray must
    // be converted.
    T.Transform(r);
    return r;
}

CPlane operator*(const CTransformation& T, const CPlane& plane)
{
    CPlane r = plane;
    T.Transform(r);
    return r;
}

CBoundingBox3d operator*(const CTransformation& T, const CBoundingBox3d& box)
{
    CBoundingBox3d r = box;
    T.Transform(r);
    return r;
}

} // namespace tavrel::geometry
