// Small vector and matrix functions of the extension library, for the component shaders and the
// transparency sorter. Matrices take row vectors: a point is transformed as p M.
#pragma once

#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"

namespace Qon::korvanta
{

// Squared length below which a vector counts as zero.
constexpr double EQUAL_TOL_SQ = 1e-12;

enum CoordinateAxis : int
{
    X_AXIS = 0,
    Y_AXIS = 1,
    Z_AXIS = 2
};

// The index of the component of largest magnitude; ties go to the later component:
// |x| > |y| ? (|x| > |z| ? 0 : 2) : (|y| > |z| ? 1 : 2).
template <class T> int GetDominantIndex(const Math::qxTVec3<T>& v)
{
    T x = v.x < 0 ? -v.x : v.x, y = v.y < 0 ? -v.y : v.y, z = v.z < 0 ? -v.z : v.z;
    if (x > y)
        return x > z ? 0 : 2;
    return y > z ? 1 : 2;
}

bool ZeroVector(const Math::qxVec3f& v);
// Parallel or anti-parallel, or either of them zero.
bool CoincidentVectors(const Math::qxVec3f& a, const Math::qxVec3f& b);
// (n x v) x n: the part of v in the plane of a unit normal n.
Math::qxVec3f ProjectVectorOnPlane(const Math::qxVec3f& v, const Math::qxVec3f& n);
// Minus the normalised third row.
Math::qxVec3f ViewDirectionInWorldSpace(const Math::qxMatrix44f& m);
// Row `axis`, normalised.
Math::qxVec3f ModelSpaceAxisInEyeSpace(CoordinateAxis axis, const Math::qxMatrix44f& m);
// The translation row.
Math::qxVec3f ModelSpaceOriginInEyeSpace(const Math::qxMatrix44f& m);
// m becomes T(-origin) m T(origin): the rotation m turns about origin. A zero origin leaves m.
void SetRotationAboutLocalOrigin(const Math::qxVec3f& origin, Math::qxMatrix44f& m);
// The rotation taking direction `from` onto `to`, about origin.
Math::qxMatrix44f MakeRotationMatrixByAxes(const Math::qxVec3f& from, const Math::qxVec3f& to,
                                           const Math::qxVec3f& origin);
// The rotation by angle radians about axis, through origin.
Math::qxMatrix44f MakeRotationMatrixByAngle(float angle, const Math::qxVec3f& axis,
                                            const Math::qxVec3f& origin);

} // namespace Qon::korvanta
