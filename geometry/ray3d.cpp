/*
 * Works out where an infinite line, held as an origin and a unit direction, meets planes, other
 * lines, segments, boxes and circles. Results are points or line parameters, and GetPoint and
 * GetParameter turn one into the other. Segment and circle cuts also count behind the origin,
 * whereas the box test treats the line as a ray that starts there. The angle and array forms of
 * the circle cut both build on the form that returns two points.
 */
#include "geometry/ray3d.h"

#include <cmath>
#include <utility>

#include "geometry/boundingbox.h"
#include "geometry/circle3d.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"

namespace tavrel::geometry
{

namespace
{

double Coord(const CPoint3d& p, int axis)
{
    return axis == 0 ? p.m_x : axis == 1 ? p.m_y : p.m_z;
}

double Coord(const CUnitVector3d& u, int axis)
{
    return axis == 0 ? u.m_x : axis == 1 ? u.m_y : u.m_z;
}

// The angle of a point on a circle, measured from its x axis about its normal, in (−π, π].
double AngleOnCircle(const CCircle3d& circle, const CPoint3d& p)
{
    const CUnitVector3d u(p - circle.m_centre);
    // The triple product with the normal gives the signed sine and the dot product the cosine,
    // both at the same scale, so atan2 can tell all four quadrants apart.
    const CVector3d x = circle.m_xAxis;
    return std::atan2(circle.m_plane.GetNormal().Dot(x.Cross(u)), x.Dot(u));
}

} // namespace

bool CRay3d::Set(const CPoint3d& p1, const CPoint3d& p2)
{
    m_origin = p1;
    const CVector3d v = p2 - p1;
    m_direction = v;
    return !(v.LengthSquared() < g_zeroLengthSquared);
}

bool CRay3d::SetToPlaneIntersection(const CPlane& P, const CPlane& Q)
{
    const CVector3d c = CVector3d(P.m_a, P.m_b, P.m_c).Cross(CVector3d(Q.m_a, Q.m_b, Q.m_c));
    const double length = std::sqrt(c.LengthSquared());
    // Nearly parallel planes, or a NaN length, return before the ray is changed.
    if (!(length >= DivideByZeroTol))
        return false;
    m_direction = c;
    const double a1 = P.m_a, b1 = P.m_b, c1 = P.m_c, d1 = P.m_d;
    const double a2 = Q.m_a, b2 = Q.m_b, c2 = Q.m_c, d2 = Q.m_d;
    // Choosing the largest component keeps the divisor away from 0. The planes z = 2 and x = 3
    // give c = (0, 1, 0), so y is set to 0 and the origin becomes (3, 0, 2).
    const double ax = std::fabs(c.m_x), ay = std::fabs(c.m_y), az = std::fabs(c.m_z);
    // The point of both planes whose coordinate on the dominant axis of the line is 0.
    if (ax >= ay && ax >= az)
        m_origin = CPoint3d(0.0, (d2 * c1 - d1 * c2) / c.m_x, (d1 * b2 - d2 * b1) / c.m_x);
    else if (ay >= az)
        m_origin = CPoint3d((d1 * c2 - d2 * c1) / c.m_y, 0.0, (d2 * a1 - d1 * a2) / c.m_y);
    else
        m_origin = CPoint3d((d2 * b1 - d1 * b2) / c.m_z, (d1 * a2 - d2 * a1) / c.m_z, 0.0);
    return true;
}

bool CRay3d::IsValid() const
{
    return m_origin.IsValid() && m_direction.IsValid();
}

bool CRay3d::IsSameLine(const CRay3d& other) const
{
    return m_origin.IsOn(other) && m_direction.IsParallelTo(other.m_direction);
}

bool CRay3d::LiesInPlane(const CPlane& plane) const
{
    // The direction test limits the drift from the plane per unit of length, not over the whole
    // line.
    return std::fabs(plane.SignedDistanceTo(m_origin)) < g_lengthTolerance &&
           std::fabs(plane.GetNormal().Dot(m_direction)) < g_lengthTolerance;
}

bool CRay3d::Intersect(const CPlane& plane, double& t) const
{
    return plane.Intersect(*this, t);
}

bool CRay3d::Intersect(const CPlane& plane, CPoint3d& p) const
{
    return plane.Intersect(*this, p);
}

bool CRay3d::GetClosestPoints(const CRay3d& other, CPoint3d& p, CPoint3d& q) const
{
    // The qualifier is needed because inside the class the plain name finds the member function
    // and hides the free one.
    return geometry::GetClosestPoints(m_origin, m_direction, other.m_origin, other.m_direction, p, q);
}

bool CRay3d::Intersect(const CRay3d& other, CPoint3d& p) const
{
    CPoint3d a, b;
    const bool crossing = GetClosestPoints(other, a, b);
    p = CPoint3d(0.5, a, 0.5, b);
    return crossing && a.IsEqual(b, g_lengthTolerance);
}

bool CRay3d::IntersectSegment(const CPoint3d& a, const CPoint3d& b, double& t) const
{
    const double tol = g_lengthTolerance;
    const CVector3d ab = b - a;
    // A segment shorter than the tolerance has no usable direction, so its midpoint stands for it.
    if (ab.LengthSquared() < g_lengthToleranceSquared)
    {
        const CPoint3d m(0.5, a, 0.5, b);
        t = GetParameter(m);
        return GetPoint(t).IsEqual(m, tol);
    }
    const CVector3d c = ab.Cross(m_direction);
    const double cc = c.LengthSquared();
    if (cc >= DivideByZeroTol)
    {
        const CVector3d w = m_origin - a;
        // s is the position along the segment, 0 at a and 1 at b. For a = (0, 0, 0), b = (4, 0, 0)
        // and a line from (1, -1, 0) along y, s = 4 / 16 = 0.25, q = (1, 0, 0) and t = 1. An s
        // outside 0..1 still counts when q is within the tolerance of an end.
        const double s = w.Cross(m_direction).Dot(c) / cc;
        const CPoint3d q = a + s * ab;
        if ((s < 0.0 || s > 1.0) && !q.IsEqual(a, tol) && !q.IsEqual(b, tol))
            return false;
        t = GetParameter(q);
        return true;
    }
    // The segment is parallel to the line, so testing a decides for all of it, and the parameter
    // of a is the one reported.
    t = GetParameter(a);
    return GetPoint(t).IsEqual(a, tol);
}

bool CRay3d::Intersect(const CBoundingBox3d& box, CPoint3d& p, int& face) const
{
    face = 0;
    if (box.IsEmpty())
        return false;
    // For each axis on which the origin lies outside, the box plane facing it and that plane's
    // face code: above the y maximum gives 2 * 1 + 2 = 4.
    double candidate[3] = {0.0, 0.0, 0.0};
    int code[3] = {0, 0, 0};
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        const double o = Coord(m_origin, i);
        if (o < box.GetMin(i))
        {
            candidate[i] = box.GetMin(i);
            code[i] = 2 * i + 1;
            inside = false;
        }
        else if (o > box.GetMax(i))
        {
            candidate[i] = box.GetMax(i);
            code[i] = 2 * i + 2;
            inside = false;
        }
    }
    if (inside)
    {
        p = m_origin;
        return true;
    }
    double tmax[3];
    for (int i = 0; i < 3; ++i)
    {
        const double d = Coord(m_direction, i);
        // -1 marks an axis with no plane to cross or no movement along it.
        tmax[i] = (code[i] != 0 && d != 0.0) ? (candidate[i] - Coord(m_origin, i)) / d : -1.0;
    }
    // The ray can be inside only after it has crossed the last of the candidate planes. For a box
    // from 0 to 2 on each axis, origin (-3, -3, 1) and direction (0.6, 0.8, 0), x needs 5 and y
    // needs 3.75, so x decides: the hit is (0, 1, 1) on face 1.
    int j = 0;
    if (tmax[1] > tmax[j])
        j = 1;
    if (tmax[2] > tmax[j])
        j = 2;
    if (tmax[j] < 0.0)
        return false;
    double hit[3];
    for (int i = 0; i < 3; ++i)
    {
        if (i == j)
        {
            hit[i] = candidate[i];
            continue;
        }
        hit[i] = Coord(m_origin, i) + tmax[j] * Coord(m_direction, i);
        if (hit[i] < box.GetMin(i) || hit[i] > box.GetMax(i))
            return false;
    }
    p = CPoint3d(hit[0], hit[1], hit[2]);
    face = code[j];
    return true;
}

int CRay3d::Intersect(const CCircle3d& circle, CPoint3d& p1, CPoint3d& p2) const
{
    const double R = circle.m_radius * circle.m_radius;
    const double E = g_lengthToleranceSquared;
    if (LiesInPlane(circle.m_plane))
    {
        const CPoint3d f = ProjectPoint(circle.m_centre);
        p1 = f;
        const double D = circle.m_centre.DistanceSquared(f);
        if (std::fabs(D - R) < E)
            return 1;
        if (D > R)
            return 0;
        // Half the chord, by Pythagoras: radius 5 and distance 3 give sqrt(25 - 9) = 4.
        const double h = std::sqrt(R - D);
        CUnitVector3d u = m_direction;
        // The line may tilt slightly within the tolerance, so the chord direction is taken from
        // the circle's own plane, and it may run against m_direction. With the centre on the line,
        // centre - f gives no direction and the line's own is kept.
        if (!(D < E))
        {
            CRay3d chord;
            if (circle.m_plane.Intersect(CPlane(f, CUnitVector3d(circle.m_centre - f)), chord))
                u = chord.m_direction;
        }
        p2 = CPoint3d(f, h, u);
        p1 = CPoint3d(f, -h, u);
        return 2;
    }
    if (Intersect(circle.m_plane, p1) && std::fabs(circle.m_centre.DistanceSquared(p1) - R) < E)
        return 1;
    return 0;
}

int CRay3d::IntersectWithAngles(const CCircle3d& circle, double& angle1, double& angle2, CPoint3d* p1,
                                CPoint3d* p2) const
{
    CPoint3d local1, local2;
    // Null pointers are replaced by locals, so the circle cut has somewhere to write and the
    // angles can still be computed.
    CPoint3d& q1 = p1 ? *p1 : local1;
    CPoint3d& q2 = p2 ? *p2 : local2;
    const int count = Intersect(circle, q1, q2);
    // Angles are written only for points that were found; with one point angle2 stays as the
    // caller left it.
    if (count >= 1)
        angle1 = AngleOnCircle(circle, q1);
    if (count == 2)
    {
        angle2 = AngleOnCircle(circle, q2);
        if (angle2 < angle1)
        {
            std::swap(angle1, angle2);
            if (p1)
                std::swap(q1, q2);
        }
    }
    return count;
}

bool CRay3d::Intersect(const CCircle3d& circle, CPoint3d* points, int& count) const
{
    CPoint3d found[2];
    count = Intersect(circle, found[0], found[1]);
    for (int i = 0; i < count && points; ++i)
        points[i] = found[i];
    return count > 0;
}

void CRay3d::Transform(const CTransformation& t)
{
    t.Transform(m_origin);
    t.Transform(m_direction);
}

} // namespace tavrel::geometry
