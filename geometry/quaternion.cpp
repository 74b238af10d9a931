/*
 * Converts rotations between angle and axis, matrix and quaternion form, and blends two of them
 * along the shorter arc. The constructors from an angle or a matrix normalise their result, while
 * GetMatrix and Slerp use the components as they stand and so expect unit quaternions.
 */
#include "geometry/quaternion.h"

#include <cmath>

#include "geometry/matrix3x3.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

namespace
{
constexpr double kTraceThreshold = 1e-9;
constexpr double kSlerpLinear = 1e-6;
} // namespace

Quaternion::Quaternion(double angle, const CUnitVector3d& axis)
{
    const double s = std::sin(angle / 2.0);
    x = s * axis.m_x;
    y = s * axis.m_y;
    z = s * axis.m_z;
    w = std::cos(angle / 2.0);
    Normalize();
}

Quaternion::Quaternion(const CMatrix3x3& m) : x(0.0), y(0.0), z(0.0), w(0.0)
{
    const double* e = m.m_e;
    // For a rotation matrix T is 4w², so S is 4w, and the off-diagonal differences divided by S
    // give x, y and z. A quarter turn about z has T = 2, S ≈ 2.83 and z = w ≈ 0.707.
    const double T = 1.0 + e[0] + e[4] + e[8];
    if (T > kTraceThreshold)
    {
        const double S = 2.0 * std::sqrt(T);
        x = (e[7] - e[5]) / S;
        y = (e[2] - e[6]) / S;
        z = (e[3] - e[1]) / S;
        w = S / 4.0;
    }
    else if (e[0] > e[4] && e[0] > e[8])
    {
        // Near a half turn w is too small to divide by, so the component with the largest diagonal
        // entry leads instead. A half turn about x has the diagonal 1, -1, -1, which gives S = 4,
        // x = 1 and w = 0.
        const double S = 2.0 * std::sqrt(1.0 + e[0] - e[4] - e[8]);
        x = S / 4.0;
        y = (e[3] + e[1]) / S;
        z = (e[2] + e[6]) / S;
        w = (e[7] - e[5]) / S;
    }
    else if (e[4] > e[8])
    {
        const double S = 2.0 * std::sqrt(1.0 + e[4] - e[0] - e[8]);
        x = (e[3] + e[1]) / S;
        y = S / 4.0;
        z = (e[7] + e[5]) / S;
        w = (e[2] - e[6]) / S;
    }
    else
    {
        const double S = 2.0 * std::sqrt(1.0 + e[8] - e[0] - e[4]);
        x = (e[2] + e[6]) / S;
        y = (e[7] + e[5]) / S;
        z = S / 4.0;
        w = (e[3] - e[1]) / S;
    }
    Normalize();
}

void Quaternion::GetMatrix(CMatrix3x3& m) const
{
    double* e = m.m_e;
    e[0] = 1.0 - 2.0 * (y * y + z * z);
    e[1] = 2.0 * (x * y - z * w);
    e[2] = 2.0 * (x * z + y * w);
    e[3] = 2.0 * (x * y + z * w);
    e[4] = 1.0 - 2.0 * (x * x + z * z);
    e[5] = 2.0 * (y * z - x * w);
    e[6] = 2.0 * (x * z - y * w);
    e[7] = 2.0 * (y * z + x * w);
    e[8] = 1.0 - 2.0 * (x * x + y * y);
}

Quaternion Quaternion::Slerp(const Quaternion& q1, const Quaternion& q2, double t)
{
    Quaternion a = q1;
    double c = a.x * q2.x + a.y * q2.y + a.z * q2.z + a.w * q2.w;
    // q and -q are the same rotation, so flipping one end changes only the path between them.
    if (c < 0.0)
    {
        // The shorter arc.
        a = Quaternion(-a.x, -a.y, -a.z, -a.w);
        c = -c;
    }
    double wa = 1.0 - t, wb = t;
    // For nearly equal rotations sin(theta) approaches 0, so the linear weights stay in use. The
    // test also keeps a c rounded just above 1 away from acos.
    if (1.0 - c > kSlerpLinear)
    {
        const double theta = std::acos(c);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quaternion(wa * a.x + wb * q2.x, wa * a.y + wb * q2.y, wa * a.z + wb * q2.z, wa * a.w + wb * q2.w);
}

void Quaternion::GetAxisAngle(CVector3d& axis, double& angle) const
{
    angle = 2.0 * std::acos(w);
    const double s = std::sin(angle / 2.0);
    axis = CVector3d(x / s, y / s, z / s);
}

Quaternion& Quaternion::operator/=(double d)
{
    x /= d;
    y /= d;
    z /= d;
    w /= d;
    return *this;
}

double Quaternion::Magnitude() const
{
    return std::sqrt(x * x + y * y + z * z + w * w);
}

Quaternion& Quaternion::Normalize()
{
    return *this /= Magnitude();
}

} // namespace tavrel::geometry
