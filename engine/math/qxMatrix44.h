// 4x4 matrices of the engine in the row-vector convention: element (row r, column c) is m[4r + c], a
// point is a row vector multiplied on the left (x' = x m0 + y m4 + z m8 + m12), the translation lies
// in m[12..14], and the product a x b applies a first. The memory layout is the one OpenGL loads.
#pragma once

#include "engine/core/qxResult.h"
#include "engine/math/qxVec.h"

#include <type_traits>

namespace Qon::Math
{

template <class T> class qxTMatrix44
{
public:
    using Vec3 = qxTVec3<T>;
    using Vec4 = qxTVec4<T>;

    // A new matrix is the identity.
    constexpr qxTMatrix44() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    constexpr qxTMatrix44(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12,
                          T m13, T m14, T m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }
    T& operator()(int row, int column) { return m[4 * row + column]; }
    const T& operator()(int row, int column) const { return m[4 * row + column]; }
    bool operator==(const qxTMatrix44& o) const;
    bool operator!=(const qxTMatrix44& o) const { return !(*this == o); }

    qxTMatrix44& makeIdentity();
    qxTMatrix44& copyMatrix(const qxTMatrix44& o);
    qxTMatrix44& rawCopyMatrix(const T* elements16);
    // Fills the four rows in order.
    qxTMatrix44& set(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3);

    // this = a x b (a applied first); this = m x this. Operands may be this matrix.
    qxTMatrix44& multiply(const qxTMatrix44& a, const qxTMatrix44& b);
    qxTMatrix44& multiply(const qxTMatrix44& m);

    // this = the inverse of o (o may be this matrix): Qon::kSuccess, or Qon::kFailure with this
    // unchanged when o is singular. invertAffine takes o's last column as (0, 0, 0, 1).
    qxResult invert(const qxTMatrix44& o);
    qxResult invertAffine(const qxTMatrix44& o);
    // this = the adjugate of o: o x adjoint(o) = determinant(o) I.
    qxTMatrix44& adjoint(const qxTMatrix44& o);
    qxTMatrix44& transpose();
    qxTMatrix44& transpose(const qxTMatrix44& o);
    T determinant() const;

    Vec3 getTranslation() const { return {m[12], m[13], m[14]}; }
    void getTranslation(Vec3& t) const { t = getTranslation(); }
    qxTMatrix44& setTranslation(const Vec3& t);
    qxTMatrix44& setTranslation(T x, T y, T z) { return setTranslation(Vec3(x, y, z)); }
    // this = this x translation(t): the translation applies after the matrix.
    qxTMatrix44& postTranslation(const Vec3& t);
    // this = scale(s) x this: the scale applies before the matrix (rows 0 to 2 scaled).
    qxTMatrix44& preScale(const Vec3& s);
    qxTMatrix44& makeScale(const Vec3& s);
    qxTMatrix44& makeScale(T x, T y, T z) { return makeScale(Vec3(x, y, z)); }
    // Writes the diagonal elements 0, 5 and 10 only.
    qxTMatrix44& setScale(const Vec3& s);

    // Euler angles: rotation about x, then y, then z (R = Rx x Ry x Rz). The set forms write the upper
    // 3 by 3 only; the get forms ignore a scale in the rows.
    qxTMatrix44& setRotation(T xDegrees, T yDegrees, T zDegrees);
    qxTMatrix44& setRotationRadians(T x, T y, T z);
    void getRotation(Vec3& degrees) const;
    void getRotationRadians(Vec3& radians) const;
    // The rotation that turns direction `from` onto direction `to`; and the rotation by an angle
    // (radians, counter-clockwise looking down the axis) about an axis through the origin.
    qxTMatrix44& makeRotation(const Vec3& from, const Vec3& to);
    qxTMatrix44& makeRotationRadians(T angle, const Vec3& axis);

    // The view matrix of an eye at `eye` looking at `center` (or along `direction`), y up as far as
    // `up` allows; the eye looks down its negative z axis.
    qxTMatrix44& makeLookAt(const Vec3& eye, const Vec3& center, const Vec3& up);
    qxTMatrix44& makeLookAtDirection(const Vec3& eye, const Vec3& direction, const Vec3& up);
    // Projections onto OpenGL's clip space.
    qxTMatrix44& makeOrthographicProjection(T left, T right, T bottom, T top, T nearZ, T farZ);
    qxTMatrix44& makePerspectiveProjection(T left, T right, T bottom, T top, T nearZ, T farZ);
    // Fields of view in degrees (radians in the second form). A horizontal field above 0 decides and
    // the vertical one follows from the aspect (width / height); otherwise the vertical field decides.
    qxTMatrix44& makePerspectiveProjection(T fovX, T fovY, T aspect, T nearZ, T farZ);
    qxTMatrix44& makePerspectiveProjectionRadians(T fovX, T fovY, T aspect, T nearZ, T farZ);
    // The six planes of a projection made by the calls above; false for any other matrix.
    bool getFrustumParameters(T& left, T& right, T& bottom, T& top, T& nearZ, T& farZ) const;

    // count packed vectors from src to dst (in place allowed).
    void transformPoints(const Vec3* src, Vec3* dst, int count) const;
    void transformVectors(const Vec3* src, Vec3* dst, int count) const;

    static const qxTMatrix44 identityMatrix;
    static const qxTMatrix44 zeroMatrix;

    T m[16];
};

template <class T> inline constexpr qxTMatrix44<T> qxTMatrix44<T>::identityMatrix{};
template <class T>
inline constexpr qxTMatrix44<T> qxTMatrix44<T>::zeroMatrix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

using qxMatrix44f = qxTMatrix44<float>;
using qxMatrix44d = qxTMatrix44<double>;

static_assert(sizeof(qxMatrix44f) == 64 && sizeof(qxMatrix44d) == 128);
static_assert(std::is_trivially_copyable_v<qxMatrix44f>);

extern template class qxTMatrix44<float>;
extern template class qxTMatrix44<double>;

} // namespace Qon::Math
