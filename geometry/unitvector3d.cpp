/*
 * Keeps directions at unit length and derives angles, comparisons and perpendicular frames from
 * them. Constructors and assignments from raw components end in Normalize, which turns a vector
 * too short to have a direction into zero; callers detect that with IsNonZero. The cross products
 * return plain vectors, whose length still carries the sine of the angle, and assigning one to a
 * unit vector normalises it.
 */
#include "geometry/unitvector3d.h"

#include <cmath>
#include <numbers>

#include "geometry/tolerance.h"

namespace tavrel::geometry
{

namespace
{

// acos clamped to its domain, so rounding just beyond ±1 gives 0 or π instead of NaN.
double SafeAcos(double c)
{
    if (c >= 1.0)
        return 0.0;
    if (c <= -1.0)
        return std::numbers::pi;
    return std::acos(c);
}

} // namespace

CUnitVector3d::CUnitVector3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z)
{
    Normalize();
}

CUnitVector3d::CUnitVector3d(const CVector3d& v) : m_x(v.m_x), m_y(v.m_y), m_z(v.m_z)
{
    Normalize();
}

CUnitVector3d::CUnitVector3d(const CPoint3d& p, const CPoint3d& q) : CUnitVector3d(q - p) {}

CUnitVector3d& CUnitVector3d::operator=(const CVector3d& v)
{
    m_x = v.m_x;
    m_y = v.m_y;
    m_z = v.m_z;
    Normalize();
    return *this;
}

double CUnitVector3d::Set(double x, double y, double z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    double length = 0.0;
    // The length parameter is written by Normalize, and a failed normalisation reports 0 whatever
    // was stored there.
    return Normalize(length) ? length : 0.0;
}

double CUnitVector3d::Set(const CPoint3d& p, const CPoint3d& q)
{
    const CVector3d v = q - p;
    return Set(v.m_x, v.m_y, v.m_z);
}

bool CUnitVector3d::Normalize()
{
    const double s = m_x * m_x + m_y * m_y + m_z * m_z;
    // The limit of 1e-20 on the square is a length of 1e-10. It also keeps the division below away
    // from zero.
    if (s < g_zeroLengthSquared)
    {
        m_x = m_y = m_z = 0.0;
        return false;
    }
    // Doubles near 1 lie about 1e-16 apart, so this holds only when s is exactly 1. Such
    // components are kept bit for bit.
    if (std::fabs(s - 1.0) <= g_zeroLengthSquared)
        return true;
    const double length = std::sqrt(s);
    m_x /= length;
    m_y /= length;
    m_z /= length;
    return true;
}

bool CUnitVector3d::Normalize(double& length)
{
    CVector3d v(m_x, m_y, m_z);
    const bool ok = v.Normalize(length);
    m_x = v.m_x;
    m_y = v.m_y;
    m_z = v.m_z;
    return ok;
}

void CUnitVector3d::Reverse()
{
    m_x = -m_x;
    m_y = -m_y;
    m_z = -m_z;
}

CUnitVector3d CUnitVector3d::operator-() const
{
    CUnitVector3d u = *this;
    u.Reverse();
    return u;
}

bool CUnitVector3d::IsPerpendicularTo(const CUnitVector3d& u) const
{
    // The dot product is the cosine, so a tolerance of 0.001 accepts about 0.06 degrees either
    // side of a right angle. A zero vector passes against everything.
    return std::fabs(Dot(u)) < g_lengthTolerance;
}

double CUnitVector3d::AngleBetween(const CUnitVector3d& u) const
{
    return SafeAcos(Dot(u));
}

CVector3d CUnitVector3d::Cross(const CVector3d& v) const
{
    return CVector3d(*this).Cross(v);
}

bool CUnitVector3d::IsEqual(const CUnitVector3d& u, double tol) const
{
    return std::fabs(m_x - u.m_x) <= tol && std::fabs(m_y - u.m_y) <= tol && std::fabs(m_z - u.m_z) <= tol;
}

bool CUnitVector3d::operator==(const CUnitVector3d& u) const
{
    return IsEqual(u, g_lengthTolerance);
}

bool CUnitVector3d::IsParallelTo(const CUnitVector3d& u) const
{
    // Opposite directions count as parallel, unlike in operator==.
    return IsEqual(u, g_lengthTolerance) || IsEqual(-u, g_lengthTolerance);
}

bool CUnitVector3d::IsValid() const
{
    if (!std::isfinite(m_x) || !std::isfinite(m_y) || !std::isfinite(m_z))
        return false;
    // The zero vector fails here, since its squared length is 1 away from 1.
    return std::fabs(m_x * m_x + m_y * m_y + m_z * m_z - 1.0) < g_lengthToleranceSquared;
}

CVector3d CrossProduct(const CUnitVector3d& a, const CUnitVector3d& b)
{
    return CVector3d(a).Cross(b);
}

CVector3d CrossProduct(const CUnitVector3d& a, const CVector3d& b)
{
    return CVector3d(a).Cross(b);
}

CVector3d CrossProduct(const CVector3d& a, const CUnitVector3d& b)
{
    return a.Cross(b);
}

CVector3d operator*(double s, const CUnitVector3d& u)
{
    return CVector3d(s * u.m_x, s * u.m_y, s * u.m_z);
}

CVector3d operator*(const CUnitVector3d& u, double s)
{
    return s * u;
}

CUnitVector3d operator+(const CUnitVector3d& u, const CUnitVector3d& v)
{
    // Opposite directions cancel, and the result is then the zero vector.
    return CUnitVector3d(CVector3d(u) + CVector3d(v));
}

CUnitVector3d operator-(const CUnitVector3d& u, const CUnitVector3d& v)
{
    return CUnitVector3d(CVector3d(u) - CVector3d(v));
}

bool GetPerpendicularAxes(const CVector3d& n, CUnitVector3d& x, CUnitVector3d& y)
{
    const CVector3d zAxis(0.0, 0.0, 1.0);
    // The unit-vector parallel rule, applied to n as given (normally already of unit length).
    const double t = g_lengthTolerance;
    // Close to the z axis, the cross product with z would be almost zero and its direction mostly
    // rounding error, so the y axis takes over as the reference.
    const bool alongZ = std::fabs(n.m_x) <= t && std::fabs(n.m_y) <= t &&
                        (std::fabs(n.m_z - 1.0) <= t || std::fabs(n.m_z + 1.0) <= t);
    if (alongZ)
        x = CVector3d(0.0, 1.0, 0.0).Cross(n);
    else
        x = zAxis.Cross(n);
    // This order makes x, y, n right-handed. For n = (1, 0, 0), x is (0, 1, 0) and y is (0, 0, 1).
    y = n.Cross(CVector3d(x));
    return y.IsNonZero();
}

double AngleAboutAxis(const CVector3d& axis, const CVector3d& a, const CVector3d& b)
{
    // The double cross product removes the part along the axis, and normalising removes the axis
    // length, so axis need not be a unit vector.
    const CUnitVector3d p(axis.Cross(a).Cross(axis));
    const CUnitVector3d q(axis.Cross(b).Cross(axis));
    if (!p.IsNonZero() || !q.IsNonZero())
        return 0.0;
    const double angle = SafeAcos(p.Dot(q));
    // The arc cosine covers only 0 to π, so the cross product picks the side. About z from (1, 0,
    // 0) to (0, −1, 0) it points along −z, and π/2 becomes 3π/2.
    if (CrossProduct(p, q).Dot(axis) < 0.0)
        return 2.0 * std::numbers::pi - angle;
    return angle;
}

} // namespace tavrel::geometry
