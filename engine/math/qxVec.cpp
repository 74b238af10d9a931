#include "engine/math/qxVec.h"

#include "engine/math/qxMatrix44.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qon::Math
{

namespace
{

template <class V, class T> T normalizeVector(V& v)
{
    T len = v.length();
    // A zero vector has no direction; scaling it by 1/0 would only fill it with NaN.
    if (len > T(0))
        v *= T(1) / len;
    return len;
}

template <class V, class T> T angleBetween(const V& a, const V& b)
{
    T lengths = a.length() * b.length();
    if (!(lengths > T(0)))
        return T(0);
    return std::acos(std::clamp(a.dot(b) / lengths, T(-1), T(1)));
}

template <class V, class T> V bezier(T t, const V& p0, const V& p1, const V& p2, const V& p3)
{
    T s = T(1) - t;
    return p0 * (s * s * s) + p1 * (T(3) * t * s * s) + p2 * (T(3) * t * t * s) + p3 * (t * t * t);
}

unsigned int toByte(float c)
{
    // Written so that NaN falls to 0 rather than into an undefined conversion.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return static_cast<unsigned int>(c * 255.0f + 0.5f);
}

} // namespace

// ---- qxTVec2

template <class T> T qxTVec2<T>::length() const
{
    return std::sqrt(dot(*this));
}

template <class T> T qxTVec2<T>::normalize()
{
    return normalizeVector<qxTVec2, T>(*this);
}

template <class T> T qxTVec2<T>::angle(const qxTVec2& v) const
{
    return angleBetween<qxTVec2, T>(*this, v);
}

template <class T> qxTVec2<T>& qxTVec2<T>::lerp(T t, const qxTVec2& a, const qxTVec2& b)
{
    return *this = a + (b - a) * t;
}

// ---- qxTVec3

template <class T> T qxTVec3<T>::length() const
{
    return std::sqrt(dot(*this));
}

template <class T> T qxTVec3<T>::normalize()
{
    return normalizeVector<qxTVec3, T>(*this);
}

template <class T> T qxTVec3<T>::angle(const qxTVec3& v) const
{
    return angleBetween<qxTVec3, T>(*this, v);
}

template <class T> qxTVec3<T>& qxTVec3<T>::lerp(T t, const qxTVec3& a, const qxTVec3& b)
{
    return *this = a + (b - a) * t;
}

template <class T>
qxTVec3<T>& qxTVec3<T>::bezierInterpolate(T t, const qxTVec3& p0, const qxTVec3& p1, const qxTVec3& p2,
                                          const qxTVec3& p3)
{
    return *this = bezier(t, p0, p1, p2, p3);
}

template <class T> qxTVec3<T>& qxTVec3<T>::cross(const qxTVec3& a, const qxTVec3& b)
{
    return *this = qxTVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <class T> qxTVec3<T>& qxTVec3<T>::cross(const qxTVec3& b)
{
    return cross(*this, b);
}

template <class T> qxTVec3<T>& qxTVec3<T>::makeNormal(const qxTVec3& p0, const qxTVec3& p1, const qxTVec3& p2)
{
    cross(p1 - p0, p2 - p0);
    normalize();
    return *this;
}

template <class T> qxTVec3<T>& qxTVec3<T>::transformPoint(const qxTVec3& v, const qxTMatrix44<T>& m)
{
    const T* e = m.m;
    return *this = qxTVec3(v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12],
                           v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13],
                           v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]);
}

template <class T> qxTVec3<T>& qxTVec3<T>::transformVector(const qxTVec3& v, const qxTMatrix44<T>& m)
{
    const T* e = m.m;
    return *this = qxTVec3(v.x * e[0] + v.y * e[4] + v.z * e[8], v.x * e[1] + v.y * e[5] + v.z * e[9],
                           v.x * e[2] + v.y * e[6] + v.z * e[10]);
}

// ---- qxTVec4

template <class T> T qxTVec4<T>::length() const
{
    return std::sqrt(dot(*this));
}

template <class T> T qxTVec4<T>::normalize()
{
    return normalizeVector<qxTVec4, T>(*this);
}

template <class T> qxTVec4<T>& qxTVec4<T>::lerp(T t, const qxTVec4& a, const qxTVec4& b)
{
    return *this = a + (b - a) * t;
}

template <class T>
qxTVec4<T>& qxTVec4<T>::bezierInterpolate(T t, const qxTVec4& p0, const qxTVec4& p1, const qxTVec4& p2,
                                          const qxTVec4& p3)
{
    return *this = bezier(t, p0, p1, p2, p3);
}

template <class T> qxTVec4<T>& qxTVec4<T>::transformPoint(const qxTVec4& v, const qxTMatrix44<T>& m)
{
    qxTVec4 r;
    for (int c = 0; c < 4; ++c)
        r[c] = v.x * m.m[c] + v.y * m.m[4 + c] + v.z * m.m[8 + c] + v.w * m.m[12 + c];
    return *this = r;
}

template <class T> unsigned int qxTVec4<T>::packColor(int format) const
{
    unsigned int r = toByte(float(x)), g = toByte(float(y)), b = toByte(float(z)), a = toByte(float(w));
    if (format == 0)
        return a << 24 | r << 16 | g << 8 | b;
    return r | g << 8 | b << 16 | a << 24;
}

template <class T> qxTVec4<T>& qxTVec4<T>::unpackColor(unsigned int packed, int format)
{
    auto channel = [packed](int shift) { return T((packed >> shift) & 0xFFu) / T(255); };
    if (format == 0)
        set(channel(16), channel(8), channel(0), channel(24));
    else
        set(channel(0), channel(8), channel(16), channel(24));
    return *this;
}

// One pixel spans 2/width of clip space horizontally and 2/height vertically; a clip-space length L
// at a point whose clip w is w covers L/w of normalised device space. Model lengths reach clip x and
// y through the model-view scale s and the projection's diagonal, so one pixel at a point p measures
// 2 w(p) / (width s P00) model units across (likewise with height and P11). w(p) is linear in p:
// the fourth column of modelView x projection, so the whole factor folds into one 4-vector. The
// horizontal and vertical sizes are averaged; for square pixels they agree.
template <class T>
qxTVec4<T>& qxTVec4<T>::makePixelToModelScale(const qxTMatrix44<T>& modelView,
                                              const qxTMatrix44<T>& projection, T width, T height)
{
    qxTMatrix44<T> composite;
    composite.multiply(modelView, projection);
    const T* mv = modelView.m;
    // Uniform scale of the model-view rotation part: cube root of its 3 by 3 determinant.
    T det3 = mv[0] * (mv[5] * mv[10] - mv[6] * mv[9]) - mv[1] * (mv[4] * mv[10] - mv[6] * mv[8]) +
             mv[2] * (mv[4] * mv[9] - mv[5] * mv[8]);
    T s = std::cbrt(std::fabs(det3));
    T px = std::fabs(projection.m[0]) * width * s;
    T py = std::fabs(projection.m[5]) * height * s;
    T perPixel = T(0);
    if (px > T(0) && py > T(0))
        perPixel = (T(2) / px + T(2) / py) * T(0.5);
    return *this = qxTVec4(composite.m[3], composite.m[7], composite.m[11], composite.m[15]) * perPixel;
}

template <class T> T qxTVec4<T>::computeModelSpaceDiameter(const qxTVec3<T>& point, T pixels) const
{
    return std::fabs(point.x * x + point.y * y + point.z * z + w) * pixels;
}

template <class T> T qxTVec4<T>::computePixelSpaceDiameter(const qxTVec3<T>& point, T diameter) const
{
    T perPixel = std::fabs(point.x * x + point.y * y + point.z * z + w);
    // A point on the eye plane has no finite pixel size; any diameter covers the whole view there.
    if (!(perPixel > T(0)))
        return diameter > T(0) ? std::numeric_limits<T>::infinity() : T(0);
    return diameter / perPixel;
}

template class qxTVec2<float>;
template class qxTVec2<double>;
template class qxTVec3<float>;
template class qxTVec3<double>;
template class qxTVec4<float>;
template class qxTVec4<double>;

} // namespace Qon::Math
