/*
 * Combines and interpolates rotation quaternions and converts them to and from matrices and Euler
 * angles. Both interpolations go through one weighted sum, and Euler angles are read by way of a
 * matrix, so their axis order is the matrix class's. Nothing normalises a quaternion before it is
 * written to a matrix, so callers must supply unit length.
 */
#include "engine/math/qxQuaternion.h"

#include <cmath>
#include <numbers>

namespace Qon::Math
{

namespace
{

constexpr float kRadiansToDegrees = 57.29578f;

// The double weights make each sum form in double and round to float once. The result is not
// normalised here.
qxQuaternionf weighted(const qxQuaternionf& a, double wa, const qxQuaternionf& b, double wb)
{
    return {float(a.x * wa + b.x * wb), float(a.y * wa + b.y * wb), float(a.z * wa + b.z * wb),
            float(a.w * wa + b.w * wb)};
}

} // namespace

float qxQuaternionf::length() const
{
    return std::sqrt(dot(*this));
}

float qxQuaternionf::normalize()
{
    float len = length();
    // A zero quaternion stays as it is and 0 is returned, which avoids the division by zero.
    if (len > 0)
    {
        float inv = 1.0f / len;
        set(x * inv, y * inv, z * inv, w * inv);
    }
    return len;
}

qxQuaternionf& qxQuaternionf::multiply(const qxQuaternionf& a, const qxQuaternionf& b)
{
    // Hamilton product b a: rotating by it rotates by a first, then by b.
    qxQuaternionf r(
        b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
        b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z);
    // The product is complete in r before this is written, so a or b may be this quaternion.
    return *this = r;
}

qxQuaternionf& qxQuaternionf::lerp(float t, const qxQuaternionf& a, const qxQuaternionf& b)
{
    *this = weighted(a, 1.0 - t, b, t);
    // The straight blend cuts inside the unit sphere: halfway between unit quaternions 90 degrees
    // apart its length is about 0.707.
    normalize();
    return *this;
}

qxQuaternionf& qxQuaternionf::slerp(float t, const qxQuaternionf& a, const qxQuaternionf& b)
{
    double cosine = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // Rounding can push the dot product of unit quaternions slightly past 1, where acos would give
    // NaN.
    cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
    double theta = std::acos(cosine);
    double sine = std::sin(theta);
    // With theta near 0 or pi, the weights below would divide by almost zero.
    if (sine < 1e-6)
    {
        if (cosine > 0)
            return lerp(t, a, b);
        // b is (almost) -a: every great circle through a reaches it, so pass through a quaternion
        // perpendicular to a.
        qxQuaternionf perpendicular(-a.y, a.x, -a.w, a.z);
        // At t = 1 the angle is pi and the result is -a, which is b within the tolerance.
        double angle = t * std::numbers::pi;
        *this = weighted(a, std::cos(angle), perpendicular, std::sin(angle));
        return *this;
    }
    *this = weighted(a, std::sin((1.0 - t) * theta) / sine, b, std::sin(t * theta) / sine);
    return *this;
}

qxQuaternionf& qxQuaternionf::setMatrix(const qxMatrix44f& m)
{
    // c[i][j] is the usual column-vector rotation matrix, the transpose of the rows of m.
    double c[3][3];
    for (int r = 0; r < 3; ++r)
    {
        // Dividing each row by its length removes scale; a zero row becomes zeros instead of NaN.
        double len = std::sqrt(double(m.m[4 * r]) * m.m[4 * r] + double(m.m[4 * r + 1]) * m.m[4 * r + 1] +
                               double(m.m[4 * r + 2]) * m.m[4 * r + 2]);
        for (int col = 0; col < 3; ++col)
            c[col][r] = len > 0 ? m.m[4 * r + col] / len : 0.0;
    }
    double trace = c[0][0] + c[1][1] + c[2][2];
    double qx, qy, qz, qw;
    // The largest of the four diagonal combinations gives the best-conditioned square root.
    if (trace > 0)
    {
        // For a pure rotation trace + 1 is 4w², so s is 4w: the identity has trace 3, giving s = 4
        // and w = 1.
        double s = std::sqrt(trace + 1.0) * 2;
        qw = 0.25 * s;
        qx = (c[2][1] - c[1][2]) / s;
        qy = (c[0][2] - c[2][0]) / s;
        qz = (c[1][0] - c[0][1]) / s;
    }
    else if (c[0][0] > c[1][1] && c[0][0] > c[2][2])
    {
        double s = std::sqrt(1.0 + c[0][0] - c[1][1] - c[2][2]) * 2;
        qw = (c[2][1] - c[1][2]) / s;
        qx = 0.25 * s;
        qy = (c[0][1] + c[1][0]) / s;
        qz = (c[0][2] + c[2][0]) / s;
    }
    else if (c[1][1] > c[2][2])
    {
        double s = std::sqrt(1.0 + c[1][1] - c[0][0] - c[2][2]) * 2;
        qw = (c[0][2] - c[2][0]) / s;
        qx = (c[0][1] + c[1][0]) / s;
        qy = 0.25 * s;
        qz = (c[1][2] + c[2][1]) / s;
    }
    else
    {
        // A half turn about z has diagonal (-1, -1, 1) and trace -1, so it lands here with s = 4,
        // z = 1 and w = 0.
        double s = std::sqrt(1.0 + c[2][2] - c[0][0] - c[1][1]) * 2;
        qw = (c[1][0] - c[0][1]) / s;
        qx = (c[0][2] + c[2][0]) / s;
        qy = (c[1][2] + c[2][1]) / s;
        qz = 0.25 * s;
    }
    set(float(qx), float(qy), float(qz), float(qw));
    normalize();
    return *this;
}

void qxQuaternionf::getMatrix(qxMatrix44f& m) const
{
    // The call below leaves the last row and column alone, so they must be set first.
    m.makeIdentity();
    getRotationMatrix(m);
}

void qxQuaternionf::getRotationMatrix(qxMatrix44f& m) const
{
    float xx = x * x, yy = y * y, zz = z * z;
    float xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    m.m[0] = 1 - 2 * (yy + zz);
    // A quarter turn about z (z = w = 0.7071) gives 1 here and 0 in m[0], so the x axis turns onto
    // y.
    m.m[1] = 2 * (xy + wz);
    m.m[2] = 2 * (xz - wy);
    m.m[4] = 2 * (xy - wz);
    m.m[5] = 1 - 2 * (xx + zz);
    m.m[6] = 2 * (yz + wx);
    m.m[8] = 2 * (xz + wy);
    m.m[9] = 2 * (yz - wx);
    m.m[10] = 1 - 2 * (xx + yy);
}

void qxQuaternionf::getRotation(qxVec3f& degrees) const
{
    getRotationRadians(degrees);
    degrees *= kRadiansToDegrees;
}

void qxQuaternionf::getRotationRadians(qxVec3f& radians) const
{
    qxMatrix44f m;
    getMatrix(m);
    m.getRotationRadians(radians);
}

} // namespace Qon::Math
