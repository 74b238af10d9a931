#pragma once

#include "geometry/point3d.h"
#include "geometry/vector3d.h"

namespace tavrel::geometry
{

// A direction. Every constructor and setter normalises; the zero vector is the only non-unit value
// it can hold and stands for the absence of a direction.
class CUnitVector3d
{
public:
    CUnitVector3d() = default;
    CUnitVector3d(double x, double y, double z);
    explicit CUnitVector3d(const CVector3d& v);
    CUnitVector3d(const CPoint3d& p, const CPoint3d& q);
    CUnitVector3d& operator=(const CVector3d& v);

    double X() const { return m_x; }
    double Y() const { return m_y; }
    double Z() const { return m_z; }

    // Set and normalise; the length before normalising, 0 when the direction became zero.
    double Set(double x, double y, double z);
    double Set(const CPoint3d& p, const CPoint3d& q);

    bool Normalize();
    bool Normalize(double& length);

    bool IsNonZero() const { return m_x != 0.0 || m_y != 0.0 || m_z != 0.0; }
    void Reverse();
    CUnitVector3d operator-() const;

    double Dot(const CVector3d& v) const { return m_x * v.m_x + m_y * v.m_y + m_z * v.m_z; }
    bool IsPerpendicularTo(const CUnitVector3d& u) const;
    double AngleBetween(const CUnitVector3d& u) const;
    CVector3d Cross(const CVector3d& v) const;

    // Each component within tol (non-strict).
    bool IsEqual(const CUnitVector3d& u, double tol) const;
    bool operator==(const CUnitVector3d& u) const;
    bool operator!=(const CUnitVector3d& u) const { return !(*this == u); }
    bool IsSameDirection(const CUnitVector3d& u) const { return *this == u; }
    bool IsParallelTo(const CUnitVector3d& u) const;
    bool IsValid() const;

    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 1.0;
};

CVector3d CrossProduct(const CUnitVector3d& a, const CUnitVector3d& b);
CVector3d CrossProduct(const CUnitVector3d& a, const CVector3d& b);
CVector3d CrossProduct(const CVector3d& a, const CUnitVector3d& b);
CVector3d operator*(double s, const CUnitVector3d& u);
CVector3d operator*(const CUnitVector3d& u, double s);
// The normalised sum (the bisecting direction) and the normalised difference.
CUnitVector3d operator+(const CUnitVector3d& u, const CUnitVector3d& v);
CUnitVector3d operator-(const CUnitVector3d& u, const CUnitVector3d& v);

// The canonical frame of a plane normal; false when n is the zero vector.
bool GetPerpendicularAxes(const CVector3d& n, CUnitVector3d& x, CUnitVector3d& y);

// The angle in [0, 2π) that turns a into b about axis; 0 when either has no part across the axis.
double AngleAboutAxis(const CVector3d& axis, const CVector3d& a, const CVector3d& b);

} // namespace tavrel::geometry
