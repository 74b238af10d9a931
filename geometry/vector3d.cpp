/*
 * Implements the component arithmetic of a three-double vector and the length handling built on
 * it. The compound operators change the vector in place and return it, while the plain ones build
 * a new value. Length goes through LengthFromSquared, so the zero threshold also reaches the
 * normalizing and rescaling methods that call Length. Those methods report a vector too short to
 * scale by returning false.
 */
#include "geometry/vector3d.h"

#include <cmath>
#include <ostream>

#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

// A NaN fails the comparison as well, so it gives 0 rather than passing on through the root.
double LengthFromSquared(double squared)
{
    return squared > g_zeroLengthSquared ? std::sqrt(squared) : 0.0;
}

CVector3d::CVector3d(const CUnitVector3d& u) : m_x(u.m_x), m_y(u.m_y), m_z(u.m_z) {}

CVector3d::CVector3d(double s, const CVector3d& v) : m_x(s * v.m_x), m_y(s * v.m_y), m_z(s * v.m_z) {}

// With a = 1 - t and b = t this gives the point at t between u and v.
CVector3d::CVector3d(double a, const CVector3d& u, double b, const CVector3d& v)
    : m_x(a * u.m_x + b * v.m_x), m_y(a * u.m_y + b * v.m_y), m_z(a * u.m_z + b * v.m_z)
{
}

CVector3d::CVector3d(double a, const CVector3d& u, double b, const CVector3d& v, double c, const CVector3d& w)
    : m_x(a * u.m_x + b * v.m_x + c * w.m_x), m_y(a * u.m_y + b * v.m_y + c * w.m_y),
      m_z(a * u.m_z + b * v.m_z + c * w.m_z)
{
}

CVector3d& CVector3d::operator+=(const CVector3d& v)
{
    m_x += v.m_x;
    m_y += v.m_y;
    m_z += v.m_z;
    return *this;
}

CVector3d& CVector3d::operator-=(const CVector3d& v)
{
    m_x -= v.m_x;
    m_y -= v.m_y;
    m_z -= v.m_z;
    return *this;
}

CVector3d& CVector3d::operator*=(double s)
{
    m_x *= s;
    m_y *= s;
    m_z *= s;
    return *this;
}

CVector3d& CVector3d::operator/=(double s)
{
    m_x /= s;
    m_y /= s;
    m_z /= s;
    return *this;
}

CVector3d CVector3d::operator+(const CVector3d& v) const
{
    return CVector3d(m_x + v.m_x, m_y + v.m_y, m_z + v.m_z);
}

CVector3d CVector3d::operator-(const CVector3d& v) const
{
    return CVector3d(m_x - v.m_x, m_y - v.m_y, m_z - v.m_z);
}

CVector3d CVector3d::operator*(double s) const
{
    return CVector3d(m_x * s, m_y * s, m_z * s);
}

CVector3d CVector3d::operator/(double s) const
{
    return CVector3d(m_x / s, m_y / s, m_z / s);
}

CVector3d CVector3d::operator-() const
{
    return CVector3d(-m_x, -m_y, -m_z);
}

void CVector3d::Reverse()
{
    m_x = -m_x;
    m_y = -m_y;
    m_z = -m_z;
}

// Order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping them gives (0, 0, -1).
CVector3d CVector3d::Cross(const CVector3d& v) const
{
    return CVector3d(m_y * v.m_z - m_z * v.m_y, m_z * v.m_x - m_x * v.m_z, m_x * v.m_y - m_y * v.m_x);
}

double CVector3d::Length() const
{
    return LengthFromSquared(LengthSquared());
}

bool CVector3d::operator==(const CVector3d& v) const
{
    // A NaN component fails its test, so such a vector is unequal even to itself.
    const double t = g_lengthTolerance;
    return std::fabs(m_x - v.m_x) <= t && std::fabs(m_y - v.m_y) <= t && std::fabs(m_z - v.m_z) <= t;
}

bool CVector3d::Normalize()
{
    const double s = LengthSquared();
    if (s < g_zeroLengthSquared)
    {
        // A failed call still overwrites the vector, so the old components are lost.
        Set(0.0, 0.0, 0.0);
        return false;
    }
    *this /= std::sqrt(s);
    return true;
}

bool CVector3d::Normalize(double& length)
{
    // Written before the test, so the caller gets the length even when the answer is false.
    length = Length();
    if (length < DivideByZeroTol)
    {
        Set(0.0, 0.0, 0.0);
        return false;
    }
    *this *= 1.0 / length;
    return true;
}

// Failure leaves the vector as it was, unlike Normalize. Otherwise (3, 4, 0) set to 10 is scaled
// by 10 / 5 into (6, 8, 0), and a negative length reverses the direction.
bool CVector3d::SetLength(double length)
{
    const double current = Length();
    if (current < DivideByZeroTol)
        return false;
    *this *= length / current;
    return true;
}

bool CVector3d::IsValid() const
{
    return std::isfinite(m_x) && std::isfinite(m_y) && std::isfinite(m_z);
}

CVector3d operator*(double s, const CVector3d& v)
{
    return v * s;
}

CVector3d CrossProduct(const CVector3d& a, const CVector3d& b)
{
    return a.Cross(b);
}

std::ostream& operator<<(std::ostream& os, const CVector3d& v)
{
    return os << "(" << v.m_x << ", " << v.m_y << ", " << v.m_z << ")";
}

} // namespace tavrel::geometry
