/*
 * Builds, multiplies and inverts 3x3 and 4x4 matrices that act on row vectors, so translation sits
 * in the last row and the last column yields the homogeneous coordinate. As a map of the plane, a
 * 3x3 matrix is unchanged by a common factor, which Normalize removes from affine ones.
 * GetQuadToRectMatrix extends the result of GetSquareToQuadMatrix and inverts it through
 * GetAdjoint. Conversions between the two sizes drop or insert the z row and column.
 */
#include "geometry/matrix3x3.h"

#include <cmath>
#include <utility>

#include "geometry/point3d.h"
#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{
constexpr double kParallelogram = 1e-13;
}

// ---- CMatrix3x3

CMatrix3x3::CMatrix3x3(const double e[9])
{
    for (int i = 0; i < 9; ++i)
        m_e[i] = e[i];
}

void CMatrix3x3::SetIdentity()
{
    for (int i = 0; i < 9; ++i)
        m_e[i] = (i % 4 == 0) ? 1.0 : 0.0;
}

void CMatrix3x3::SetScale(double sx, double sy)
{
    SetIdentity();
    m_e[0] = sx;
    m_e[4] = sy;
}

void CMatrix3x3::SetRotation(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    for (double& v : m_e)
        v = 0.0;
    // The row vector (1, 0, 1) becomes (c, s, 1), a counterclockwise turn for a positive angle.
    m_e[0] = c;
    m_e[1] = s;
    m_e[3] = -s;
    m_e[4] = c;
    m_e[8] = 1.0;
}

void CMatrix3x3::Transform(CPoint3d& p) const
{
    const double v[3] = {p.m_x, p.m_y, p.m_z};
    double out[3];
    Multiply(v, *this, out);
    // Nothing is divided here: after a projective matrix, p.m_z holds the homogeneous coordinate
    // and the caller has to divide x and y by it.
    p.Set(out[0], out[1], out[2]);
}

void CMatrix3x3::Multiply(const double v[3], const CMatrix3x3& M, double out[3])
{
    // The local result lets out be the same array as v.
    double r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = v[0] * M.m_e[j] + v[1] * M.m_e[3 + j] + v[2] * M.m_e[6 + j];
    for (int j = 0; j < 3; ++j)
        out[j] = r[j];
}

void CMatrix3x3::Multiply(const CMatrix3x3& A, const CMatrix3x3& B, CMatrix3x3& R)
{
    double r[9];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] =
                A.m_e[3 * i] * B.m_e[j] + A.m_e[3 * i + 1] * B.m_e[3 + j] + A.m_e[3 * i + 2] * B.m_e[6 + j];
    }
    R = CMatrix3x3(r);
}

// On a row vector the product applies A first and then B, the reverse of the 4x4 operator below.
CMatrix3x3 operator*(const CMatrix3x3& A, const CMatrix3x3& B)
{
    CMatrix3x3 R;
    CMatrix3x3::Multiply(A, B, R);
    if (R.IsAffine())
        R.Normalize();
    return R;
}

bool CMatrix3x3::IsEqual(const CMatrix3x3& m, double tol) const
{
    for (int i = 0; i < 9; ++i)
    {
        // Written as a negated <= so that a NaN entry counts as unequal.
        if (!(std::fabs(m_e[i] - m.m_e[i]) <= tol))
            return false;
    }
    return true;
}

bool CMatrix3x3::IsAffine() const
{
    const double eps = g_lengthToleranceSquared;
    return std::fabs(m_e[2]) < eps && std::fabs(m_e[5]) < eps && std::fabs(m_e[8]) >= eps;
}

bool CMatrix3x3::IsIdentity() const
{
    const double eps = g_lengthToleranceSquared;
    for (int i = 0; i < 9; ++i)
    {
        const bool ok = (i % 4 == 0) ? std::fabs(m_e[i] - 1.0) <= eps : std::fabs(m_e[i]) < eps;
        if (!ok)
            return false;
    }
    return true;
}

bool CMatrix3x3::Normalize()
{
    const double eps = g_lengthToleranceSquared;
    if (std::fabs(m_e[8]) < eps)
        return false;
    if (std::fabs(m_e[8] - 1.0) <= eps)
        return true;
    const double f = 1.0 / m_e[8];
    for (double& v : m_e)
        v *= f;
    return true;
}

bool CMatrix3x3::SetFromMatrix4x4(const CMatrix4x4& m)
{
    // Leaves out row and column 2, the z parts. The matrix is already overwritten when a
    // non-affine result returns false.
    const double e[9] = {m.m_m[0], m.m_m[1],  m.m_m[3],  m.m_m[4], m.m_m[5],
                         m.m_m[7], m.m_m[12], m.m_m[13], m.m_m[15]};
    *this = CMatrix3x3(e);
    if (!IsAffine())
        return false;
    return Normalize();
}

CMatrix4x4& CMatrix3x3::GetMatrix4x4(CMatrix4x4& out) const
{
    out = CMatrix4x4(*this);
    return out;
}

double CMatrix3x3::GetAdjoint(CMatrix3x3& adj) const
{
    const double* e = m_e;
    const double a[9] = {
        e[4] * e[8] - e[5] * e[7], e[2] * e[7] - e[1] * e[8], e[1] * e[5] - e[2] * e[4],
        e[5] * e[6] - e[3] * e[8], e[0] * e[8] - e[2] * e[6], e[2] * e[3] - e[0] * e[5],
        e[3] * e[7] - e[4] * e[6], e[1] * e[6] - e[0] * e[7], e[0] * e[4] - e[1] * e[3],
    };
    // The matrix times its adjoint is det times the identity, so the first row and the adjoint's
    // first column give det. adj is assigned last and may therefore be this matrix.
    const double det = e[0] * a[0] + e[1] * a[3] + e[2] * a[6];
    adj = CMatrix3x3(a);
    return det;
}

CMatrix3x3 CMatrix3x3::GetInverse() const
{
    CMatrix3x3 result;
    const double det = GetAdjoint(result);
    // Below the threshold the adjoint stays undivided; for a nonzero determinant that is still the
    // inverse up to a factor, which Normalize removes in the affine case.
    if (std::fabs(det) >= g_lengthToleranceSquared)
    {
        for (double& v : result.m_e)
            v /= det;
    }
    if (result.IsAffine())
        result.Normalize();
    return result;
}

bool CMatrix3x3::IsValid() const
{
    for (double v : m_e)
    {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

int GetSquareToQuadMatrix(const double quad[8], CMatrix3x3& M)
{
    const double x0 = quad[0], y0 = quad[1], x1 = quad[2], y1 = quad[3];
    const double x2 = quad[4], y2 = quad[5], x3 = quad[6], y3 = quad[7];
    const double px = x0 - x1 + x2 - x3, py = y0 - y1 + y2 - y3;
    // The corners (0, 0), (1, 0), (1, 1), (0, 1) go to the four points in order. px and py measure
    // how far the points are from a parallelogram; when both vanish, an affine matrix reaches all
    // four.
    if (std::fabs(px) < kParallelogram && std::fabs(py) < kParallelogram)
    {
        const double e[9] = {x1 - x0, y1 - y0, 0.0, x2 - x1, y2 - y1, 0.0, x0, y0, 1.0};
        M = CMatrix3x3(e);
        return 0;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double D = dx1 * dy2 - dx2 * dy1;
    if (D == 0.0)
        return -1;
    // g and h make (1, 1) land on the third point. For (0, 0), (1, 0), (2, 2), (0, 1), px = py = 1
    // and D = -3, so g = h = -1/3; the corner becomes (2/3, 2/3, 1/3), which divides to (2, 2).
    const double g = (px * dy2 - py * dx2) / D, h = (py * dx1 - px * dy1) / D;
    const double e[9] = {
        x1 - x0 + g * x1, y1 - y0 + g * y1, g, x3 - x0 + h * x3, y3 - y0 + h * y3, h, x0, y0, 1.0};
    M = CMatrix3x3(e);
    return 1;
}

int GetQuadToRectMatrix(double uMin, double vMin, double uMax, double vMax, const double quad[8],
                        CMatrix3x3& M)
{
    const double du = uMax - uMin, dv = vMax - vMin;
    if (du == 0.0 || dv == 0.0)
        return -1;
    CMatrix3x3 S;
    const int kind = GetSquareToQuadMatrix(quad, S);
    if (kind < 0)
        return kind;
    // Fold in the rectangle-to-square step, then invert up to a factor.
    for (int i = 0; i < 3; ++i)
    {
        S.m_e[i] /= du;
        S.m_e[3 + i] /= dv;
    }
    // Uses the rows already divided by du and dv, so this must follow the loop above; it makes
    // (uMin, vMin) land on the first point.
    for (int i = 0; i < 3; ++i)
        S.m_e[6 + i] -= uMin * S.m_e[i] + vMin * S.m_e[3 + i];
    // The adjoint differs from the inverse by the determinant, which cancels when a mapped point
    // is divided by its third coordinate. That division is needed even when kind is 0, as M is not
    // normalized.
    S.GetAdjoint(M);
    return kind;
}

// ---- CMatrix4x4

CMatrix4x4::CMatrix4x4(const double m[16])
{
    for (int i = 0; i < 16; ++i)
        m_m[i] = m[i];
}

CMatrix4x4::CMatrix4x4(const CMatrix3x3& m)
{
    const double* e = m.m_e;
    const double a[16] = {e[0], e[1], 0.0, e[2], e[3], e[4], 0.0, e[5],
                          0.0,  0.0,  1.0, 0.0,  e[6], e[7], 0.0, e[8]};
    for (int i = 0; i < 16; ++i)
        m_m[i] = a[i];
}

void CMatrix4x4::SetIdentity()
{
    for (int i = 0; i < 16; ++i)
        m_m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void CMatrix4x4::Transform(double v[4]) const
{
    double r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = v[0] * m_m[j] + v[1] * m_m[4 + j] + v[2] * m_m[8 + j] + v[3] * m_m[12 + j];
    for (int j = 0; j < 4; ++j)
        v[j] = r[j];
}

CMatrix4x4 operator*(const CMatrix4x4& A, const CMatrix4x4& B)
{
    CMatrix4x4 R;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            double s = 0.0;
            // B's rows come first, so a row vector passed to Transform meets B and then A.
            for (int k = 0; k < 4; ++k)
                s += B.m_m[4 * i + k] * A.m_m[4 * k + j];
            R.m_m[4 * i + j] = s;
        }
    }
    return R;
}

bool CMatrix4x4::GetInverse(CMatrix4x4& out) const
{
    // Row i of the work array: row i of M, then row i of the identity.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Reads the array transposed and the final loop writes it back the same way, which is
            // consistent because the inverse of a transpose is the transpose of the inverse.
            a[r][c] = m_m[4 * c + r];
            a[r][4 + c] = (r == c) ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col)
    {
        // Bubble the largest entry up to the pivot row; ties keep the upper row.
        for (int r = 3; r > col; --r)
        {
            if (std::fabs(a[r][col]) > std::fabs(a[r - 1][col]))
                std::swap(a[r], a[r - 1]);
        }
        // With the largest entry in place, a zero pivot means the rest of the column is zero too
        // and the matrix is singular. The test is exact, so a nearly singular matrix is still
        // inverted.
        if (a[col][col] == 0.0)
        {
            out.SetIdentity();
            return false;
        }
        for (int r = col + 1; r < 4; ++r)
        {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 3; r >= 0; --r)
    {
        // The pivot, like f below, is copied first because the loop overwrites the entry it came
        // from.
        const double pivot = a[r][r];
        for (int c = r; c < 8; ++c)
            a[r][c] /= pivot;
        for (int above = r - 1; above >= 0; --above)
        {
            const double f = a[above][r];
            for (int c = r; c < 8; ++c)
                a[above][c] -= f * a[r][c];
        }
    }
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
            out.m_m[4 * c + r] = a[r][4 + c];
    }
    return true;
}

} // namespace tavrel::geometry
