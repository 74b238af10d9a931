/*
 * Tests a ray against a triangle by solving for the barycentric coordinates u and v and the ray
 * parameter t, leaving at the first one out of range and writing the outputs only once all have
 * passed.
 */
#include "engine/math/qxIntersect.h"

#include "engine/math/qxVec.h"

#include <cmath>

namespace Qon::Math
{

float qxIntersect::intersectRay(const qxRay* ray, const qxVec3f& a, const qxVec3f& b, const qxVec3f& c,
                                qxVec3f& point, qxVec3f& normal, qxRay::ISET_SIDES sides)
{
    if (!ray)
        return -1;
    // Moeller-Trumbore in double precision: solve origin + t d = a + u e1 + v e2.
    qxVec3d o(ray->_origin.x, ray->_origin.y, ray->_origin.z);
    qxVec3d d(ray->_direction.x, ray->_direction.y, ray->_direction.z);
    qxVec3d pa(a.x, a.y, a.z);
    qxVec3d e1 = qxVec3d(b.x, b.y, b.z) - pa;
    qxVec3d e2 = qxVec3d(c.x, c.y, c.z) - pa;
    qxVec3d p;
    p.cross(d, e2);
    // det = -(d . (e1 x e2)): positive when the ray meets the front (counter-clockwise) side.
    double det = e1.dot(p);
    double scale = d.length() * e1.length() * e2.length();
    // The threshold scales with the lengths involved, so it measures angle rather than triangle
    // size. The negated comparison also rejects NaN and zero-length edges.
    if (!(std::fabs(det) > 1e-12 * scale))
        return -1;
    if (det > 0 && !(sides & qxRay::ISET_FRONT))
        return -1;
    if (det < 0 && !(sides & qxRay::ISET_BACK))
        return -1;
    double inv = 1.0 / det;
    qxVec3d s = o - pa;
    double u = s.dot(p) * inv;
    if (u < 0 || u > 1)
        return -1;
    qxVec3d q;
    q.cross(s, e1);
    double v = d.dot(q) * inv;
    if (v < 0 || u + v > 1)
        return -1;
    double t = e2.dot(q) * inv;
    // t counts in multiples of the direction's length, so it equals a distance only for a unit
    // direction.
    if (t < 0 || t > ray->_length)
        return -1;
    qxVec3d n;
    n.cross(e1, e2);
    n.normalize();
    qxVec3d hit = o + d * t;
    point.set(float(hit.x), float(hit.y), float(hit.z));
    normal.set(float(n.x), float(n.y), float(n.z));
    return float(t);
}

} // namespace Qon::Math
