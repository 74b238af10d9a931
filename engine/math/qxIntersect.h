// Intersection tests that have no volume of their own.
#pragma once

#include "engine/math/qxRay.h"
#include "engine/math/qxVec.h"

namespace Qon::Math
{

class qxIntersect
{
public:
    // Ray against the triangle a, b, c. On a hit of an allowed side within the ray's length, answers
    // the ray parameter t >= 0 and fills the hit point and the triangle's unit normal
    // ((b - a) x (c - a), normalised); otherwise answers -1 and leaves both untouched. Degenerate
    // triangles and rays parallel to the triangle's plane miss.
    static float intersectRay(const qxRay* ray, const qxVec3f& a, const qxVec3f& b, const qxVec3f& c,
                              qxVec3f& point, qxVec3f& normal, qxRay::ISET_SIDES sides);
};

} // namespace Qon::Math
