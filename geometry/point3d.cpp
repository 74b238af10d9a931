/*
 * Does the arithmetic of points in space: moving, combining, comparing, measuring and projecting
 * them. Products with a unit vector take its length as 1 and never divide by it, so distances and
 * projections are right only for normalised directions. The ray methods pass the ray's origin and
 * direction to the free line functions at the end, which treat them as an infinite line.
 * Projection onto a plane is left to CPlane.
 */
#include "geometry/point3d.h"

#include <cmath>
#include <ostream>

#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

CPoint3d::CPoint3d(double a, const CPoint3d& p, double b, const CPoint3d& q)
    : m_x(a * p.m_x + b * q.m_x), m_y(a * p.m_y + b * q.m_y), m_z(a * p.m_z + b * q.m_z)
{
}

CPoint3d::CPoint3d(const CPoint3d& p, double s, const CUnitVector3d& u)
    : m_x(p.m_x + s * u.m_x), m_y(p.m_y + s * u.m_y), m_z(p.m_z + s * u.m_z)
{
}

CPoint3d::CPoint3d(const CPoint3d& p, const CVector3d& v)
    : m_x(p.m_x + v.m_x), m_y(p.m_y + v.m_y), m_z(p.m_z + v.m_z)
{
}

CPoint3d& CPoint3d::operator+=(const CVector3d& v)
{
    m_x += v.m_x;
    m_y += v.m_y;
    m_z += v.m_z;
    return *this;
}

CPoint3d& CPoint3d::operator-=(const CVector3d& v)
{
    m_x -= v.m_x;
    m_y -= v.m_y;
    m_z -= v.m_z;
    return *this;
}

CPoint3d CPoint3d::operator+(const CVector3d& v) const
{
    return CPoint3d(*this, v);
}

CPoint3d CPoint3d::operator-(const CVector3d& v) const
{
    return CPoint3d(m_x - v.m_x, m_y - v.m_y, m_z - v.m_z);
}

CPoint3d CPoint3d::operator+(const CUnitVector3d& u) const
{
    return CPoint3d(*this, 1.0, u);
}

CPoint3d CPoint3d::operator+(const CPoint3d& q) const
{
    return CPoint3d(m_x + q.m_x, m_y + q.m_y, m_z + q.m_z);
}

CPoint3d CPoint3d::operator/(double s) const
{
    return CPoint3d(m_x / s, m_y / s, m_z / s);
}

CVector3d CPoint3d::operator-(const CPoint3d& q) const
{
    return CVector3d(m_x - q.m_x, m_y - q.m_y, m_z - q.m_z);
}

CPoint3d CPoint3d::Offset(const CVector3d& v) const
{
    return CPoint3d(*this, v);
}

CPoint3d CPoint3d::Offset(double s, const CVector3d& v) const
{
    return CPoint3d(m_x + s * v.m_x, m_y + s * v.m_y, m_z + s * v.m_z);
}

CPoint3d CPoint3d::Offset(double s, const CUnitVector3d& u) const
{
    return CPoint3d(*this, s, u);
}

double CPoint3d::DistanceSquared(const CPoint3d& q) const
{
    const double dx = m_x - q.m_x, dy = m_y - q.m_y, dz = m_z - q.m_z;
    return dx * dx + dy * dy + dz * dz;
}

double CPoint3d::Distance(const CPoint3d& q) const
{
    return LengthFromSquared(DistanceSquared(q));
}

// On equal distances a is returned, and also when a distance is NaN.
CPoint3d CPoint3d::GetCloser(const CPoint3d& a, const CPoint3d& b) const
{
    return DistanceSquared(b) < DistanceSquared(a) ? b : a;
}

bool CPoint3d::IsEqual(const CPoint3d& q, double tol) const
{
    // Coordinates one at a time first: most pairs fail on the first and never need the distance.
    const double dx = std::fabs(m_x - q.m_x);
    // Written as a negation so that a NaN difference counts as unequal.
    if (!(dx < tol))
        return false;
    const double dy = std::fabs(m_y - q.m_y);
    if (!(dy < tol))
        return false;
    const double dz = std::fabs(m_z - q.m_z);
    if (!(dz < tol))
        return false;
    // The coordinate tests alone accept a cube; this one cuts it to a sphere. Differences of 0.9
    // tol on all three axes pass above but give 2.43 tol² here, so the points differ.
    return dx * dx + dy * dy + dz * dz < tol * tol;
}

bool CPoint3d::operator==(const CPoint3d& q) const
{
    return IsEqual(q, g_lengthTolerance);
}

bool CPoint3d::IsValid() const
{
    return std::isfinite(m_x) && std::isfinite(m_y) && std::isfinite(m_z);
}

bool CPoint3d::IsOn(const CPlane& plane) const
{
    return std::fabs(plane.SignedDistanceTo(*this)) < g_lengthTolerance;
}

CPoint3d CPoint3d::ProjectTo(const CPlane& plane) const
{
    return plane.ProjectPoint(*this);
}

// The dot product is the signed distance along d to the foot of the perpendicular. It may be
// negative, so the result can lie behind the ray's origin.
CPoint3d CPoint3d::ProjectTo(const CRay3d& ray) const
{
    const CUnitVector3d& d = ray.m_direction;
    return CPoint3d(ray.m_origin, (*this - ray.m_origin).Dot(d), d);
}

double CPoint3d::DistanceTo(const CRay3d& ray) const
{
    return GetDistanceToLine(*this, ray.m_origin, ray.m_direction);
}

double CPoint3d::DistanceSquaredTo(const CRay3d& ray) const
{
    return GetDistanceSquaredToLine(*this, ray.m_origin, ray.m_direction);
}

bool CPoint3d::IsOn(const CRay3d& ray) const
{
    return DistanceTo(ray) < g_lengthTolerance;
}

// Works in place; on false the point is unchanged.
bool CPoint3d::PerspectiveDivide(double d, bool toPlane)
{
    if (std::fabs(m_z) < DivideByZeroTol)
        return false;
    if (toPlane)
    {
        // With d = 2, the point (3, 0, -6) gives s = 1/3 and becomes (1, 0, -2). Setting z
        // directly puts it on the plane without rounding.
        const double s = -d / m_z;
        m_x *= s;
        m_y *= s;
        m_z = -d;
    }
    else
    {
        const double s = d / (d - m_z);
        m_x *= s;
        m_y *= s;
        m_z *= s;
    }
    return true;
}

// For a unit d, the length of d × (p - o) is |p - o| times the sine of the angle between them,
// which is the perpendicular distance. With o at the origin, d = (1, 0, 0) and p = (5, 3, 4), the
// product is (0, -4, 3) and the result 25.
double GetDistanceSquaredToLine(const CPoint3d& p, const CPoint3d& o, const CUnitVector3d& d)
{
    return CrossProduct(d, p - o).LengthSquared();
}

double GetDistanceToLine(const CPoint3d& p, const CPoint3d& o, const CUnitVector3d& d)
{
    return LengthFromSquared(GetDistanceSquaredToLine(p, o, d));
}

// The limit is strict: a point exactly one tolerance away is off the line.
bool IsPointOnLine(const CPoint3d& p, const CPoint3d& o, const CUnitVector3d& d)
{
    return GetDistanceToLine(p, o, d) < g_lengthTolerance;
}

std::ostream& operator<<(std::ostream& os, const CPoint3d& p)
{
    return os << "(" << p.m_x << ", " << p.m_y << ", " << p.m_z << ")";
}

} // namespace tavrel::geometry
