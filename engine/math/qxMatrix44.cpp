/*
 * Implements 4 by 4 matrices stored row by row, with the translation in elements 12 to 14, so
 * points multiply from the left as row vectors and in a product a b the transform a acts first.
 * Inverse, adjoint and determinant share one double precision helper, and the Euler rotations are
 * built from three 3 by 3 matrices. Results that depend on the old elements are computed in a
 * local array before being stored, so a matrix may be its own operand. Methods named make rebuild
 * the whole matrix, while those named set replace one part and keep the rest.
 */
#include "engine/math/qxMatrix44.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace Qon::Math
{

namespace
{

// Both factors are rounded and are not exact inverses. In double, 180 degrees becomes about
// 3.14159256, roughly 1e-7 short of pi, so its sine is not quite zero.
constexpr double kDegreesToRadians = 0.017453292;
constexpr double kRadiansToDegrees = 57.29578;

// The adjugate of a (row-major) through the 2 by 2 minors of its upper and lower row pairs, and the
// determinant, both in double precision whatever the element type.
double adjugate(const double a[16], double b[16])
{
    // s0 to s5 are the 2 by 2 minors of rows 0 and 1, c0 to c5 those of rows 2 and 3. Each is used
    // several times below.
    double s0 = a[0] * a[5] - a[4] * a[1];
    double s1 = a[0] * a[6] - a[4] * a[2];
    double s2 = a[0] * a[7] - a[4] * a[3];
    double s3 = a[1] * a[6] - a[5] * a[2];
    double s4 = a[1] * a[7] - a[5] * a[3];
    double s5 = a[2] * a[7] - a[6] * a[3];
    double c5 = a[10] * a[15] - a[14] * a[11];
    double c4 = a[9] * a[15] - a[13] * a[11];
    double c3 = a[9] * a[14] - a[13] * a[10];
    double c2 = a[8] * a[15] - a[12] * a[11];
    double c1 = a[8] * a[14] - a[12] * a[10];
    double c0 = a[8] * a[13] - a[12] * a[9];

    // The cofactors are stored already transposed, so a times b is det times the identity. For the
    // diagonal 2, 3, 4, 1, c5 is 4 and b[0] is 3 * 4 = 12, which divided by the determinant 24
    // gives 1/2.
    b[0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
    b[1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
    b[2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
    b[3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;
    b[4] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
    b[5] = a[0] * c5 - a[2] * c2 + a[3] * c1;
    b[6] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
    b[7] = a[8] * s5 - a[10] * s2 + a[11] * s1;
    b[8] = a[4] * c4 - a[5] * c2 + a[7] * c0;
    b[9] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
    b[10] = a[12] * s4 - a[13] * s2 + a[15] * s0;
    b[11] = -a[8] * s4 + a[9] * s2 - a[11] * s0;
    b[12] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
    b[13] = a[0] * c3 - a[1] * c1 + a[2] * c0;
    b[14] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
    b[15] = a[8] * s3 - a[9] * s1 + a[10] * s0;

    // Pairs each upper minor with the lower minor of the other two columns. In the same example
    // only s0 * c5 = 6 * 4 remains.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

template <class T> void toDouble(const T in[16], double out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = double(in[i]);
}

using Mat3 = double[3][3];

// The sines are placed for row vectors: a positive quarter turn takes y to z here, z to x in
// rotationY and x to y in rotationZ.
void rotationX(double a, Mat3 r)
{
    double c = std::cos(a), s = std::sin(a);
    double m[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    std::memcpy(r, m, sizeof m);
}

void rotationY(double a, Mat3 r)
{
    double c = std::cos(a), s = std::sin(a);
    double m[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    std::memcpy(r, m, sizeof m);
}

void rotationZ(double a, Mat3 r)
{
    double c = std::cos(a), s = std::sin(a);
    double m[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    std::memcpy(r, m, sizeof m);
}

void multiply3(const Mat3 a, const Mat3 b, Mat3 r)
{
    // The local result allows r to be one of the operands, as setRotationRadians needs.
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::memcpy(r, t, sizeof t);
}

} // namespace

// Exact comparison without tolerance: a matrix holding a NaN differs even from itself, while 0 and
// -0 are equal.
template <class T> bool qxTMatrix44<T>::operator==(const qxTMatrix44& o) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::makeIdentity()
{
    return *this = identityMatrix;
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::copyMatrix(const qxTMatrix44& o)
{
    return *this = o;
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::rawCopyMatrix(const T* elements16)
{
    // memmove rather than memcpy, so the source may overlap this matrix's own elements.
    std::memmove(m, elements16, sizeof m);
    return *this;
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::set(const Vec4& r0, const Vec4& r1, const Vec4& r2, const Vec4& r3)
{
    const Vec4* rows[4] = {&r0, &r1, &r2, &r3};
    T e[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e[4 * r + c] = (*rows[r])[c];
    return rawCopyMatrix(e);
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::multiply(const qxTMatrix44& a, const qxTMatrix44& b)
{
    T r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] + a.m[4 * i + 2] * b.m[8 + j] +
                           a.m[4 * i + 3] * b.m[12 + j];
    return rawCopyMatrix(r);
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::multiply(const qxTMatrix44& o)
{
    // The argument goes on the left: the result applies o first and then the old transform.
    return multiply(o, *this);
}

template <class T> qxResult qxTMatrix44<T>::invert(const qxTMatrix44& o)
{
    double a[16], b[16];
    toDouble(o.m, a);
    double det = adjugate(a, b);
    // Only an exact zero or a non-finite determinant is refused here; a tiny one still goes on to
    // the division.
    if (det == 0.0 || !std::isfinite(det))
        return ::Qon::kFailure;
    T r[16];
    for (int i = 0; i < 16; ++i)
    {
        // The quotient can still leave the range of T. Since r is local, a failure leaves this
        // matrix as it was.
        r[i] = T(b[i] / det);
        if (!std::isfinite(r[i]))
            return ::Qon::kFailure;
    }
    rawCopyMatrix(r);
    return ::Qon::kSuccess;
}

// Reads just the upper 3 by 3 block and the translation row, and takes the fourth column to be 0,
// 0, 0, 1 without checking. Use invert for a projection.
template <class T> qxResult qxTMatrix44<T>::invertAffine(const qxTMatrix44& o)
{
    const T* e = o.m;
    double c00 = double(e[5]) * e[10] - double(e[6]) * e[9];
    double c01 = double(e[6]) * e[8] - double(e[4]) * e[10];
    double c02 = double(e[4]) * e[9] - double(e[5]) * e[8];
    double det = e[0] * c00 + e[1] * c01 + e[2] * c02;
    if (det == 0.0 || !std::isfinite(det))
        return ::Qon::kFailure;
    // These are undivided cofactors. For a uniform scale of 2 with an x translation of 6, det is 8
    // and inv[0][0] is 4, so the scale becomes 0.5 and the translation -(6 * 4) / 8 = -3.
    double inv[3][3] = {
        {c00, double(e[2]) * e[9] - double(e[1]) * e[10], double(e[1]) * e[6] - double(e[2]) * e[5]},
        {c01, double(e[0]) * e[10] - double(e[2]) * e[8], double(e[2]) * e[4] - double(e[0]) * e[6]},
        {c02, double(e[1]) * e[8] - double(e[0]) * e[9], double(e[0]) * e[5] - double(e[1]) * e[4]}};
    T r[16];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[4 * i + j] = T(inv[i][j] / det);
        r[4 * i + 3] = 0;
    }
    // The translation row moves back through the inverse rotation: t' = -t R^-1.
    for (int j = 0; j < 3; ++j)
        r[12 + j] = T(-(e[12] * inv[0][j] + e[13] * inv[1][j] + e[14] * inv[2][j]) / det);
    r[15] = 1;
    for (T v : r)
        if (!std::isfinite(v))
            return ::Qon::kFailure;
    rawCopyMatrix(r);
    return ::Qon::kSuccess;
}

// Needs no division, so it also works for a singular matrix.
template <class T> qxTMatrix44<T>& qxTMatrix44<T>::adjoint(const qxTMatrix44& o)
{
    double a[16], b[16];
    toDouble(o.m, a);
    adjugate(a, b);
    for (int i = 0; i < 16; ++i)
        m[i] = T(b[i]);
    return *this;
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::transpose()
{
    return transpose(*this);
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::transpose(const qxTMatrix44& o)
{
    T r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * j + i] = o.m[4 * i + j];
    return rawCopyMatrix(r);
}

template <class T> T qxTMatrix44<T>::determinant() const
{
    double a[16], b[16];
    toDouble(m, a);
    return T(adjugate(a, b));
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::setTranslation(const Vec3& t)
{
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    return *this;
}

// Updating in place works because the fourth column is read but never written. With an affine
// matrix that column is 0, 0, 0, 1, so only the translation row changes.
template <class T> qxTMatrix44<T>& qxTMatrix44<T>::postTranslation(const Vec3& t)
{
    // Each row gains its fourth column times t, which is all that a product with a translation does.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m[4 * r + c] += m[4 * r + 3] * t[c];
    return *this;
}

// Equals a scale multiplied from the left, so it acts before the existing transform and the
// translation row stays unscaled.
template <class T> qxTMatrix44<T>& qxTMatrix44<T>::preScale(const Vec3& s)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] *= s[r];
    return *this;
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::makeScale(const Vec3& s)
{
    makeIdentity();
    return setScale(s);
}

// Overwrites the diagonal alone; a rotation already present would keep its off-diagonal elements.
// That is why makeScale starts from the identity.
template <class T> qxTMatrix44<T>& qxTMatrix44<T>::setScale(const Vec3& s)
{
    m[0] = s.x, m[5] = s.y, m[10] = s.z;
    return *this;
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::setRotation(T xDegrees, T yDegrees, T zDegrees)
{
    return setRotationRadians(T(xDegrees * kDegreesToRadians), T(yDegrees * kDegreesToRadians),
                              T(zDegrees * kDegreesToRadians));
}

// Row vectors turn about x first, then y, then z. The whole 3 by 3 block is replaced, so any scale
// in it is lost, while translation and fourth column stay.
template <class T> qxTMatrix44<T>& qxTMatrix44<T>::setRotationRadians(T x, T y, T z)
{
    double rx[3][3], ry[3][3], rz[3][3], r[3][3];
    rotationX(x, rx);
    rotationY(y, ry);
    rotationZ(z, rz);
    multiply3(rx, ry, r);
    multiply3(r, rz, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = T(r[i][j]);
    return *this;
}

template <class T> void qxTMatrix44<T>::getRotation(Vec3& degrees) const
{
    getRotationRadians(degrees);
    degrees *= T(kRadiansToDegrees);
}

template <class T> void qxTMatrix44<T>::getRotationRadians(Vec3& radians) const
{
    double r[3][3];
    for (int i = 0; i < 3; ++i)
    {
        // Dividing each row by its length removes a scale applied before the rotation. A zero row
        // stays zero instead of dividing by zero.
        double len = std::sqrt(double(m[4 * i]) * m[4 * i] + double(m[4 * i + 1]) * m[4 * i + 1] +
                               double(m[4 * i + 2]) * m[4 * i + 2]);
        for (int j = 0; j < 3; ++j)
            r[i][j] = len > 0 ? m[4 * i + j] / len : 0.0;
    }
    // R = Rx Ry Rz gives r[0][2] = -sin y, r[1][2] = sin x cos y, r[2][2] = cos x cos y,
    // r[0][1] = cos y sin z, r[0][0] = cos y cos z.
    double sy = std::fmin(1.0, std::fmax(-1.0, -r[0][2]));
    // Without the clamp, rounding could push the sine just past 1 and asin would give NaN. y
    // always lands within a quarter turn either way, so a rotation set with y = 120 degrees reads
    // back as the equivalent 180, 60, 180.
    double y = std::asin(sy);
    double x, z;
    // This root is the size of cos y. Near zero, both atan2 calls below would work on rounding
    // noise.
    if (std::sqrt(r[1][2] * r[1][2] + r[2][2] * r[2][2]) > 1e-6)
    {
        x = std::atan2(r[1][2], r[2][2]);
        z = std::atan2(r[0][1], r[0][0]);
    }
    else
    {
        // Gimbal lock: only x and z together are determined; z is taken as 0.
        z = 0;
        // With z = 0, r[1][0] is sin x sin y and r[1][1] is cos x. Since sin y is 1 or -1 here,
        // multiplying by it again leaves sin x.
        x = std::atan2(r[1][0] * sy, r[1][1]);
    }
    radians.set(T(x), T(y), T(z));
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::makeRotation(const Vec3& from, const Vec3& to)
{
    Vec3 a = from, b = to;
    a.normalize();
    b.normalize();
    Vec3 axis;
    axis.cross(a, b);
    // For unit vectors the length of the cross product is the sine of the angle and the dot
    // product its cosine; atan2 uses both and stays accurate at every angle.
    T sine = axis.length();
    T cosine = a.dot(b);
    if (sine > T(1e-6))
        return makeRotationRadians(std::atan2(sine, cosine), axis);
    // A vanishing sine leaves two cases: the same direction, which needs no turn, or the opposite
    // one, whose cross product gives no usable axis.
    if (cosine >= 0)
        return makeIdentity();
    // Opposite directions: half a turn about any axis perpendicular to `from`.
    Vec3 other = std::fabs(a.x) < T(0.9) ? Vec3::XVector : Vec3::YVector;
    // The helper is the x axis unless a lies close to it, so the cross product cannot vanish. For
    // a = (1, 0, 0) the helper is y and the axis becomes z.
    axis.cross(a, other);
    return makeRotationRadians(std::numbers::pi_v<T>, axis);
}

template <class T> qxTMatrix44<T>& qxTMatrix44<T>::makeRotationRadians(T angle, const Vec3& axis)
{
    makeIdentity();
    Vec3 k = axis;
    // An axis without a positive length, NaN included, leaves the identity. Callers need not
    // normalise the axis themselves.
    if (!(k.normalize() > 0))
        return *this;
    double c = std::cos(double(angle)), s = std::sin(double(angle)), t = 1 - c;
    // The axis-angle formula laid out for row vectors. For the z axis it reduces to the rows (c,
    // s, 0) and (-s, c, 0), the same as rotationZ.
    m[0] = T(c + t * k.x * k.x);
    m[1] = T(t * k.x * k.y + s * k.z);
    m[2] = T(t * k.x * k.z - s * k.y);
    m[4] = T(t * k.x * k.y - s * k.z);
    m[5] = T(c + t * k.y * k.y);
    m[6] = T(t * k.y * k.z + s * k.x);
    m[8] = T(t * k.x * k.z + s * k.y);
    m[9] = T(t * k.y * k.z - s * k.x);
    m[10] = T(c + t * k.z * k.z);
    return *this;
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::makeLookAt(const Vec3& eye, const Vec3& center, const Vec3& up)
{
    return makeLookAtDirection(eye, center - eye, up);
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::makeLookAtDirection(const Vec3& eye, const Vec3& direction, const Vec3& up)
{
    Vec3 f = direction;
    // Without a usable direction the view looks down the negative z axis.
    if (!(f.normalize() > 0))
        f = -Vec3::ZVector;
    Vec3 s;
    s.cross(f, up);
    if (!(s.normalize() > T(1e-12)))
    {
        // Up along the view direction: any up perpendicular to it will do.
        Vec3 other = std::fabs(f.y) < T(0.9) ? Vec3::YVector : Vec3::ZVector;
        s.cross(f, other);
        s.normalize();
    }
    Vec3 u;
    // s and f are perpendicular unit vectors, so u needs no normalising. The three axes become
    // columns, and the last row moves the eye to the origin: with the eye at (0, 0, 5) looking
    // along -z, the world origin lands at z = -5.
    u.cross(s, f);
    *this = qxTMatrix44(s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, -s.dot(eye), -u.dot(eye),
                        f.dot(eye), 1);
    return *this;
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::makeOrthographicProjection(T left, T right, T bottom, T top, T nearZ, T farZ)
{
    *this = zeroMatrix;
    // Maps the box to -1 to 1 on each axis, with the view along -z. For near 1 and far 3, m[10] is
    // -1 and m[14] is -2, so z = -1 gives -1 and z = -3 gives 1. Opposite planes must differ, or
    // the divisions fail.
    m[0] = 2 / (right - left);
    m[5] = 2 / (top - bottom);
    m[10] = -2 / (farZ - nearZ);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
    m[15] = 1;
    return *this;
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::makePerspectiveProjection(T left, T right, T bottom, T top, T nearZ, T farZ)
{
    *this = zeroMatrix;
    m[0] = 2 * nearZ / (right - left);
    m[5] = 2 * nearZ / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(farZ + nearZ) / (farZ - nearZ);
    // Puts -z into w, so the later division by w shrinks distant points. For near 1 and far 3, z =
    // -3 gives 3 with w = 3, hence depth 1.
    m[11] = -1;
    m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    return *this;
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::makePerspectiveProjection(T fovX, T fovY, T aspect, T nearZ, T farZ)
{
    return makePerspectiveProjectionRadians(T(fovX * kDegreesToRadians), T(fovY * kDegreesToRadians), aspect,
                                            nearZ, farZ);
}

template <class T>
qxTMatrix44<T>& qxTMatrix44<T>::makePerspectiveProjectionRadians(T fovX, T fovY, T aspect, T nearZ, T farZ)
{
    double halfX, halfY;
    // A positive fovX wins and fovY is then ignored. aspect is width over height: with fovX 0,
    // fovY a quarter turn, aspect 2 and near 1, top is 1 and right is 2.
    if (fovX > 0)
    {
        halfX = std::tan(fovX / 2.0);
        halfY = halfX / aspect;
    }
    else
    {
        halfY = std::tan(fovY / 2.0);
        halfX = halfY * aspect;
    }
    T right = T(halfX * nearZ), top = T(halfY * nearZ);
    return makePerspectiveProjection(-right, right, -top, top, nearZ, farZ);
}

template <class T>
bool qxTMatrix44<T>::getFrustumParameters(T& left, T& right, T& bottom, T& top, T& nearZ, T& farZ) const
{
    // m[0] and m[5] are divisors below, and a non-zero m[3] or m[7] would make w depend on x or y,
    // which neither projection builder produces.
    if (m[0] == 0 || m[5] == 0 || m[3] != 0 || m[7] != 0)
        return false;
    if (m[11] == -1 && m[15] == 0)
    {
        if (m[10] == 1 || m[10] == -1)
            return false;
        // Solves the builder's equations for the planes. With m[10] = -2 and m[14] = -3, near is
        // -3 / -3 = 1 and far is -3 / -1 = 3.
        nearZ = m[14] / (m[10] - 1);
        farZ = m[14] / (m[10] + 1);
        left = nearZ * (m[8] - 1) / m[0];
        right = nearZ * (m[8] + 1) / m[0];
        bottom = nearZ * (m[9] - 1) / m[5];
        top = nearZ * (m[9] + 1) / m[5];
        return true;
    }
    if (m[11] == 0 && m[15] == 1 && m[10] != 0)
    {
        // The orthographic case asks which coordinates map to -1 and 1. With m[10] = -1 and m[14]
        // = -2, near is 1 and far is 3.
        left = (-1 - m[12]) / m[0];
        right = (1 - m[12]) / m[0];
        bottom = (-1 - m[13]) / m[5];
        top = (1 - m[13]) / m[5];
        nearZ = (m[14] + 1) / m[10];
        farZ = (m[14] - 1) / m[10];
        return true;
    }
    // Neither projection form matched; the output arguments have not been written.
    return false;
}

template <class T> void qxTMatrix44<T>::transformPoints(const Vec3* src, Vec3* dst, int count) const
{
    for (int i = 0; i < count; ++i)
        dst[i].transformPoint(src[i], *this);
}

template <class T> void qxTMatrix44<T>::transformVectors(const Vec3* src, Vec3* dst, int count) const
{
    for (int i = 0; i < count; ++i)
        dst[i].transformVector(src[i], *this);
}

// The member bodies live in this file, so code elsewhere can link only against the element types
// instantiated here.
template class qxTMatrix44<float>;
template class qxTMatrix44<double>;

} // namespace Qon::Math
