#pragma once

#include <iosfwd>

#include "geometry/vector3d.h"

namespace tavrel::geometry
{

class CUnitVector3d;
class CPlane;
class CRay3d;

// A point in space: a plain value, copied member-wise.
class CPoint3d
{
public:
    CPoint3d() = default;
    CPoint3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    // a·p + b·q; with (1 − t, t) the point at parameter t from p to q.
    CPoint3d(double a, const CPoint3d& p, double b, const CPoint3d& q);
    CPoint3d(const CPoint3d& p, double s, const CUnitVector3d& u);
    CPoint3d(const CPoint3d& p, const CVector3d& v);

    double X() const { return m_x; }
    double Y() const { return m_y; }
    double Z() const { return m_z; }
    void Set(double x, double y, double z)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }

    CPoint3d& operator+=(const CVector3d& v);
    CPoint3d& operator-=(const CVector3d& v);
    CPoint3d operator+(const CVector3d& v) const;
    CPoint3d operator-(const CVector3d& v) const;
    CPoint3d operator+(const CUnitVector3d& u) const;
    CPoint3d operator+(const CPoint3d& q) const; // accumulates centroids
    CPoint3d operator/(double s) const;
    CVector3d operator-(const CPoint3d& q) const;

    CPoint3d Offset(const CVector3d& v) const;
    CPoint3d Offset(double s, const CVector3d& v) const;
    CPoint3d Offset(double s, const CUnitVector3d& u) const;

    double DistanceSquared(const CPoint3d& q) const;
    double Distance(const CPoint3d& q) const;
    CPoint3d GetCloser(const CPoint3d& a, const CPoint3d& b) const;

    // Each coordinate strictly within tol, and then the squared distance below tol² (tol squared now).
    bool IsEqual(const CPoint3d& q, double tol) const;
    bool operator==(const CPoint3d& q) const;
    bool operator!=(const CPoint3d& q) const { return !(*this == q); }
    bool IsValid() const;

    bool IsOn(const CPlane& plane) const;
    CPoint3d ProjectTo(const CPlane& plane) const;
    CPoint3d ProjectTo(const CRay3d& ray) const;
    double DistanceTo(const CRay3d& ray) const;
    double DistanceSquaredTo(const CRay3d& ray) const;
    bool IsOn(const CRay3d& ray) const;

    // Central projection through the origin: onto the plane z = −d (toPlane) or scaled by d / (d − z).
    bool PerspectiveDivide(double d, bool toPlane);

    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

// Distances from p to the infinite line through o along the unit direction d.
double GetDistanceToLine(const CPoint3d& p, const CPoint3d& o, const CUnitVector3d& d);
double GetDistanceSquaredToLine(const CPoint3d& p, const CPoint3d& o, const CUnitVector3d& d);
bool IsPointOnLine(const CPoint3d& p, const CPoint3d& o, const CUnitVector3d& d);

std::ostream& operator<<(std::ostream& os, const CPoint3d& p);

} // namespace tavrel::geometry
