// Rotation quaternions (x, y, z, w), w the scalar part. Products follow the matrices: the matrix of
// multiply(a, b) is the matrix of a times the matrix of b, so a applies first.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

#include <type_traits>

namespace Qon::Math
{

class qxQuaternionf
{
public:
    constexpr qxQuaternionf() : x(0), y(0), z(0), w(1) {}
    constexpr qxQuaternionf(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void set(float x_, float y_, float z_, float w_) { x = x_, y = y_, z = z_, w = w_; }
    bool operator==(const qxQuaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const qxQuaternionf& q) const { return !(*this == q); }

    float dot(const qxQuaternionf& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    float length() const;
    float normalize();

    // this = a then b (either may be this quaternion).
    qxQuaternionf& multiply(const qxQuaternionf& a, const qxQuaternionf& b);
    // Normalised component-wise interpolation, and spherical interpolation along the great arc from a
    // to b as given (no sign flip: key frames choose their signs), both a at t = 0 and b at t = 1.
    qxQuaternionf& lerp(float t, const qxQuaternionf& a, const qxQuaternionf& b);
    qxQuaternionf& slerp(float t, const qxQuaternionf& a, const qxQuaternionf& b);

    // From the rotation part (upper 3 by 3, rows normalised) of m.
    qxQuaternionf& setMatrix(const qxMatrix44f& m);
    // The rotation as a whole matrix (the identity elsewhere), or into the upper 3 by 3 of m only.
    void getMatrix(qxMatrix44f& m) const;
    void getRotationMatrix(qxMatrix44f& m) const;
    // Euler angles as the matrices use them (x, then y, then z).
    void getRotation(qxVec3f& degrees) const;
    void getRotationRadians(qxVec3f& radians) const;

    float x, y, z, w;
};

static_assert(sizeof(qxQuaternionf) == 16 && std::is_trivially_copyable_v<qxQuaternionf>);

} // namespace Qon::Math
