// Small fixed-size vectors of the engine: 2, 3 and 4 components of float, double or unsigned char.
// Plain value types with the exact size of their components (a qxVec3f is 12 bytes), so that lists,
// vertex arrays and scene-file fields can hold them back to back.
#pragma once

#include <type_traits>

namespace Qon::Math
{

template <class T> class qxTMatrix44;

template <class T> class qxTVec2
{
public:
    constexpr qxTVec2() : x(), y() {}
    constexpr qxTVec2(T x_, T y_) : x(x_), y(y_) {}

    void set(T x_, T y_) { x = x_, y = y_; }
    T& operator[](int i) { return i == 0 ? x : y; }
    const T& operator[](int i) const { return i == 0 ? x : y; }

    qxTVec2 operator+(const qxTVec2& v) const { return {T(x + v.x), T(y + v.y)}; }
    qxTVec2 operator-(const qxTVec2& v) const { return {T(x - v.x), T(y - v.y)}; }
    qxTVec2 operator-() const { return {T(-x), T(-y)}; }
    qxTVec2 operator*(T s) const { return {T(x * s), T(y * s)}; }
    qxTVec2 operator/(T s) const { return {T(x / s), T(y / s)}; }
    qxTVec2& operator+=(const qxTVec2& v) { return *this = *this + v; }
    qxTVec2& operator-=(const qxTVec2& v) { return *this = *this - v; }
    qxTVec2& operator*=(T s) { return *this = *this * s; }
    bool operator==(const qxTVec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const qxTVec2& v) const { return !(*this == v); }

    T dot(const qxTVec2& v) const { return x * v.x + y * v.y; }
    T length() const;
    // Scales the vector to unit length and answers the length it had; a zero vector stays as it is.
    T normalize();
    // Angle to v in radians; 0 when either vector has no length.
    T angle(const qxTVec2& v) const;
    // this = a + t (b - a)
    qxTVec2& lerp(T t, const qxTVec2& a, const qxTVec2& b);

    T x, y;
};

template <class T> class qxTVec3
{
public:
    constexpr qxTVec3() : x(), y(), z() {}
    constexpr qxTVec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}

    void set(T x_, T y_, T z_) { x = x_, y = y_, z = z_; }
    T& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

    qxTVec3 operator+(const qxTVec3& v) const { return {T(x + v.x), T(y + v.y), T(z + v.z)}; }
    qxTVec3 operator-(const qxTVec3& v) const { return {T(x - v.x), T(y - v.y), T(z - v.z)}; }
    qxTVec3 operator-() const { return {T(-x), T(-y), T(-z)}; }
    qxTVec3 operator*(T s) const { return {T(x * s), T(y * s), T(z * s)}; }
    qxTVec3 operator/(T s) const { return {T(x / s), T(y / s), T(z / s)}; }
    qxTVec3& operator+=(const qxTVec3& v) { return *this = *this + v; }
    qxTVec3& operator-=(const qxTVec3& v) { return *this = *this - v; }
    qxTVec3& operator*=(T s) { return *this = *this * s; }
    bool operator==(const qxTVec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const qxTVec3& v) const { return !(*this == v); }

    T dot(const qxTVec3& v) const { return x * v.x + y * v.y + z * v.z; }
    T length() const;
    T normalize();
    T angle(const qxTVec3& v) const;
    qxTVec3& lerp(T t, const qxTVec3& a, const qxTVec3& b);
    // Cubic Bezier through p0 and p3 with the inner control points p1 and p2, at t in [0, 1].
    qxTVec3& bezierInterpolate(T t, const qxTVec3& p0, const qxTVec3& p1, const qxTVec3& p2,
                               const qxTVec3& p3);
    // this = a x b, and this = this x b; either operand may be this vector.
    qxTVec3& cross(const qxTVec3& a, const qxTVec3& b);
    qxTVec3& cross(const qxTVec3& b);
    // Unit normal of the plane through three points, wound p0, p1, p2 counter-clockwise.
    qxTVec3& makeNormal(const qxTVec3& p0, const qxTVec3& p1, const qxTVec3& p2);
    // Row vector times matrix: a point takes the translation (row 3), a vector only the upper 3 by 3.
    qxTVec3& transformPoint(const qxTVec3& v, const qxTMatrix44<T>& m);
    qxTVec3& transformVector(const qxTVec3& v, const qxTMatrix44<T>& m);

    static const qxTVec3 XVector, YVector, ZVector;

    T x, y, z;
};

template <class T> class qxTVec4
{
public:
    constexpr qxTVec4() : x(), y(), z(), w() {}
    constexpr qxTVec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr qxTVec4(const qxTVec3<T>& v, T w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    void set(T x_, T y_, T z_, T w_) { x = x_, y = y_, z = z_, w = w_; }
    T& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    const T& operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    qxTVec3<T> xyz() const { return {x, y, z}; }

    qxTVec4 operator+(const qxTVec4& v) const { return {T(x + v.x), T(y + v.y), T(z + v.z), T(w + v.w)}; }
    qxTVec4 operator-(const qxTVec4& v) const { return {T(x - v.x), T(y - v.y), T(z - v.z), T(w - v.w)}; }
    qxTVec4 operator-() const { return {T(-x), T(-y), T(-z), T(-w)}; }
    qxTVec4 operator*(T s) const { return {T(x * s), T(y * s), T(z * s), T(w * s)}; }
    qxTVec4 operator/(T s) const { return {T(x / s), T(y / s), T(z / s), T(w / s)}; }
    qxTVec4& operator+=(const qxTVec4& v) { return *this = *this + v; }
    qxTVec4& operator-=(const qxTVec4& v) { return *this = *this - v; }
    qxTVec4& operator*=(T s) { return *this = *this * s; }
    bool operator==(const qxTVec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const qxTVec4& v) const { return !(*this == v); }

    T dot(const qxTVec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    T length() const;
    T normalize();
    qxTVec4& lerp(T t, const qxTVec4& a, const qxTVec4& b);
    qxTVec4& bezierInterpolate(T t, const qxTVec4& p0, const qxTVec4& p1, const qxTVec4& p2,
                               const qxTVec4& p3);
    // All four components through the matrix (homogeneous row vector, no division by w).
    qxTVec4& transformPoint(const qxTVec4& v, const qxTMatrix44<T>& m);

    // Colours: (red, green, blue, alpha) in [0, 1], packed into 32 bits. Format 1 keeps the bytes in
    // the order red, green, blue, alpha from the lowest byte up; format 0 is 0xAARRGGBB.
    unsigned int packColor(int format) const;
    qxTVec4& unpackColor(unsigned int packed, int format);

    // Pixel-to-model scale: after makePixelToModelScale(modelView, projection, width, height), the
    // model-space size of one pixel at a point p is |(p, 1) . this|.
    qxTVec4& makePixelToModelScale(const qxTMatrix44<T>& modelView, const qxTMatrix44<T>& projection, T width,
                                   T height);
    T computeModelSpaceDiameter(const qxTVec3<T>& point, T pixels) const;
    T computePixelSpaceDiameter(const qxTVec3<T>& point, T diameter) const;

    // Opaque white: the colour of geometry that carries no colour of its own.
    static const qxTVec4 TVector;

    T x, y, z, w;
};

template <class T> inline constexpr qxTVec3<T> qxTVec3<T>::XVector{1, 0, 0};
template <class T> inline constexpr qxTVec3<T> qxTVec3<T>::YVector{0, 1, 0};
template <class T> inline constexpr qxTVec3<T> qxTVec3<T>::ZVector{0, 0, 1};
template <class T> inline constexpr qxTVec4<T> qxTVec4<T>::TVector{1, 1, 1, 1};

using qxVec2f = qxTVec2<float>;
using qxVec2d = qxTVec2<double>;
using qxVec3f = qxTVec3<float>;
using qxVec3d = qxTVec3<double>;
using qxVec3uc = qxTVec3<unsigned char>;
using qxVec4f = qxTVec4<float>;
using qxVec4d = qxTVec4<double>;
using qxVec4uc = qxTVec4<unsigned char>;

static_assert(sizeof(qxVec2f) == 8 && sizeof(qxVec3f) == 12 && sizeof(qxVec4f) == 16);
static_assert(sizeof(qxVec3d) == 24 && sizeof(qxVec3uc) == 3 && sizeof(qxVec4uc) == 4);
// Lists and scene-file records move vectors as raw bytes.
static_assert(std::is_trivially_copyable_v<qxVec3f> && std::is_trivially_copyable_v<qxVec4f>);

} // namespace Qon::Math
