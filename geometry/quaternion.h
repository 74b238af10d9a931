#pragma once

namespace tavrel::geometry
{

class CMatrix3x3;
class CUnitVector3d;
class CVector3d;

// A rotation for smooth interpolation: (sin(a/2)·u, cos(a/2)). The matrix conversions read e[3r + c]
// as row r, column c, the row-by-row layout of a transformation's matrix.
class Quaternion
{
public:
    Quaternion() = default;
    Quaternion(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}
    Quaternion(double angle, const CUnitVector3d& axis);
    explicit Quaternion(const CMatrix3x3& m);

    void GetMatrix(CMatrix3x3& m) const;
    static Quaternion Slerp(const Quaternion& q1, const Quaternion& q2, double t);
    void GetAxisAngle(CVector3d& axis, double& angle) const;
    Quaternion& operator/=(double d);
    double Magnitude() const;
    Quaternion& Normalize();

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

} // namespace tavrel::geometry
