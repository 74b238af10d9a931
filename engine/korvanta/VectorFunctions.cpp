/*
 * Supplies the vector tests and matrix builders of the library, where both rotation makers finish
 * through SetRotationAboutLocalOrigin and both tests share the tolerance in ZeroVector.
 */
#include "engine/korvanta/VectorFunctions.h"

namespace Qon::korvanta
{

using Math::qxMatrix44f;
using Math::qxVec3f;

bool ZeroVector(const qxVec3f& v)
{
    // Squares are summed in double; the limit 1e-12 means a length of about 1e-6. A NaN component
    // fails the comparison, so such a vector counts as non-zero.
    double squared = (double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z;
    return squared <= EQUAL_TOL_SQ && squared >= -EQUAL_TOL_SQ;
}

bool CoincidentVectors(const qxVec3f& a, const qxVec3f& b)
{
    qxVec3f c;
    // The cross product is not normalised, so short vectors pass at any angle: two perpendicular
    // ones of length 1e-4 give a squared length of 1e-16.
    c.cross(a, b);
    return ZeroVector(c);
}

qxVec3f ProjectVectorOnPlane(const qxVec3f& v, const qxVec3f& n)
{
    // With n = (0, 0, 1) and v = (1, 2, 3), nv is (-2, 1, 0) and the result (1, 2, 0).
    qxVec3f nv;
    nv.cross(n, v);
    qxVec3f result;
    result.cross(nv, n);
    return result;
}

qxVec3f ViewDirectionInWorldSpace(const qxMatrix44f& m)
{
    qxVec3f d(m(2, 0), m(2, 1), m(2, 2));
    d.normalize();
    return -d;
}

qxVec3f ModelSpaceAxisInEyeSpace(CoordinateAxis axis, const qxMatrix44f& m)
{
    qxVec3f a(m(axis, 0), m(axis, 1), m(axis, 2));
    a.normalize();
    return a;
}

qxVec3f ModelSpaceOriginInEyeSpace(const qxMatrix44f& m)
{
    return qxVec3f(m(3, 0), m(3, 1), m(3, 2));
}

void SetRotationAboutLocalOrigin(const qxVec3f& origin, qxMatrix44f& m)
{
    if (ZeroVector(origin))
        return;
    qxMatrix44f to;
    to.setTranslation(-origin);
    qxMatrix44f back;
    back.setTranslation(origin);
    qxMatrix44f turned;
    // With row vectors the left factor acts first, so origin is moved to zero before m turns.
    turned.multiply(to, m);
    m.multiply(turned, back);
}

qxMatrix44f MakeRotationMatrixByAxes(const qxVec3f& from, const qxVec3f& to, const qxVec3f& origin)
{
    qxMatrix44f m;
    m.makeRotation(from, to);
    SetRotationAboutLocalOrigin(origin, m);
    return m;
}

qxMatrix44f MakeRotationMatrixByAngle(float angle, const qxVec3f& axis, const qxVec3f& origin)
{
    qxMatrix44f m;
    m.makeRotationRadians(angle, axis);
    SetRotationAboutLocalOrigin(origin, m);
    return m;
}

} // namespace Qon::korvanta
