#pragma once

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

class CPlane;
class CBoundingBox3d;
class CCircle3d;
class CTransformation;

// A point with a unit direction: the kernel's infinite line. Parameter t is the distance from the
// origin along the direction.
class CRay3d
{
public:
    CRay3d() = default;
    CRay3d(const CPoint3d& origin, const CUnitVector3d& direction) : m_origin(origin), m_direction(direction)
    {
    }
    virtual ~CRay3d() = default;
    CRay3d(const CRay3d&) = default;
    CRay3d& operator=(const CRay3d&) = default;

    const CPoint3d& GetOrigin() const { return m_origin; }
    const CUnitVector3d& GetDirection() const { return m_direction; }

    // From p1 towards p2; false (zero direction) when the points coincide.
    bool Set(const CPoint3d& p1, const CPoint3d& p2);
    bool SetToPlaneIntersection(const CPlane& P, const CPlane& Q);

    CPoint3d GetPoint(double t) const { return CPoint3d(m_origin, t, m_direction); }
    double GetParameter(const CPoint3d& p) const { return (p - m_origin).Dot(m_direction); }
    CPoint3d ProjectPoint(const CPoint3d& p) const { return GetPoint(GetParameter(p)); }
    bool IsValid() const;
    bool IsSameLine(const CRay3d& other) const;
    bool LiesInPlane(const CPlane& plane) const;

    bool Intersect(const CPlane& plane, double& t) const;
    bool Intersect(const CPlane& plane, CPoint3d& p) const;
    // The mutually closest points of the two lines; false for parallel lines (p this origin, q its foot).
    bool GetClosestPoints(const CRay3d& other, CPoint3d& p, CPoint3d& q) const;
    // The midpoint of the closest points; true when the lines are not parallel and those points meet.
    bool Intersect(const CRay3d& other, CPoint3d& p) const;
    // Where the line meets the segment a-b; t receives the ray parameter.
    bool IntersectSegment(const CPoint3d& a, const CPoint3d& b, double& t) const;
    // First point where the ray enters the box and the face code (0 from inside, 1..6 x/y/z min/max).
    bool Intersect(const CBoundingBox3d& box, CPoint3d& p, int& face) const;
    // The line against a circle: the number of points (0, 1 or 2).
    int Intersect(const CCircle3d& circle, CPoint3d& p1, CPoint3d& p2) const;
    // As above with each point's angle on the circle in (−π, π], ordered by angle. p1, p2 may be null.
    int IntersectWithAngles(const CCircle3d& circle, double& angle1, double& angle2, CPoint3d* p1,
                            CPoint3d* p2) const;
    // The circle cut as the view code asks for it: up to two points into points[0..1].
    bool Intersect(const CCircle3d& circle, CPoint3d* points, int& count) const;

    // The origin as a point, the direction as a vector, normalised again.
    void Transform(const CTransformation& t);

    CPoint3d m_origin;
    CUnitVector3d m_direction;
};

} // namespace tavrel::geometry
