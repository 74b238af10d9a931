#pragma once

#include <iosfwd>

namespace tavrel::geometry
{

class CUnitVector3d;

// A free vector of any length.
class CVector3d
{
public:
    CVector3d() = default;
    CVector3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    CVector3d(const CUnitVector3d& u); // a direction used as a vector of length one
    CVector3d(double s, const CVector3d& v);
    CVector3d(double a, const CVector3d& u, double b, const CVector3d& v);
    CVector3d(double a, const CVector3d& u, double b, const CVector3d& v, double c, const CVector3d& w);

    double X() const { return m_x; }
    double Y() const { return m_y; }
    double Z() const { return m_z; }
    void Set(double x, double y, double z)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }

    CVector3d& operator+=(const CVector3d& v);
    CVector3d& operator-=(const CVector3d& v);
    CVector3d& operator*=(double s);
    CVector3d& operator/=(double s);
    CVector3d operator+(const CVector3d& v) const;
    CVector3d operator-(const CVector3d& v) const;
    CVector3d operator*(double s) const;
    CVector3d operator/(double s) const;
    CVector3d operator-() const;
    void Reverse();

    double Dot(const CVector3d& v) const { return m_x * v.m_x + m_y * v.m_y + m_z * v.m_z; }
    CVector3d Cross(const CVector3d& v) const;
    double LengthSquared() const { return Dot(*this); }
    // The length, 0 when the squared length is not above the zero threshold.
    double Length() const;

    // Each component within the length tolerance (non-strict); no distance test.
    bool operator==(const CVector3d& v) const;
    bool operator!=(const CVector3d& v) const { return !(*this == v); }

    bool Normalize();
    bool Normalize(double& length);
    bool SetLength(double length);
    bool IsValid() const;

    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

CVector3d operator*(double s, const CVector3d& v);
CVector3d CrossProduct(const CVector3d& a, const CVector3d& b);
std::ostream& operator<<(std::ostream& os, const CVector3d& v);

// Shared by the vector types: the length from a squared length, with the zero threshold.
double LengthFromSquared(double squared);

} // namespace tavrel::geometry
