#pragma once

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

namespace tavrel::geometry
{

class CTransformation;

// A circle in space, or an ellipse when its axes differ: the point at angle a (radians, about the
// plane normal from the x axis) is centre + cos(a)·x + sin(a)·y.
class CCircle3d
{
public:
    CCircle3d();
    CCircle3d(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal);
    // Through three points; coincident or collinear points give a very large circle through the two
    // points farthest apart.
    CCircle3d(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    virtual ~CCircle3d() = default;
    CCircle3d(const CCircle3d&) = default;
    CCircle3d& operator=(const CCircle3d&) = default;

    void Set(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal);
    bool SetFromThreePoints(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    void UpdateAxes(bool setYAxis);
    void SetNormal(const CUnitVector3d& normal);
    void SetNormal(const CVector3d& normal);
    bool SetRadius(double r);

    CUnitVector3d GetNormal() const { return m_plane.GetNormal(); }
    CPoint3d GetPointAtAngle(double a) const;
    double GetAngleOfPoint(const CPoint3d& p) const;
    CPoint3d GetClosestPoint(const CPoint3d& p) const;
    bool IsCircular() const;
    bool IsEqual(const CCircle3d& other) const;
    bool IsValid() const;
    void Transform(const CTransformation& T);

    CPoint3d m_centre;
    CVector3d m_xAxis;
    CPlane m_plane;
    double m_radius;
    CVector3d m_yAxis;

private:
    bool MapToUnitCircle(CTransformation& M) const;
};

// A circle with an angle range, run in the positive sense about the normal. Start and end both 0
// also mean the full circle.
class CArc3d : public CCircle3d
{
public:
    CArc3d() = default;
    CArc3d(const CPoint3d& centre, const CVector3d& xAxis, const CUnitVector3d& normal, double start,
           double end);
    // From p1 through p2 to p3.
    CArc3d(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    CArc3d(const CPoint3d& centre, const CPoint3d& startPoint, const CPoint3d& endPoint,
           const CUnitVector3d& normal);

    CPoint3d GetStartPoint() const { return GetPointAtAngle(m_startAngle); }
    CPoint3d GetEndPoint() const { return GetPointAtAngle(m_endAngle); }
    bool IsClosed(bool testSweep) const;
    bool IsValid() const;

    double m_startAngle = 0.0;
    double m_endAngle = 6.283185307179586;
};

} // namespace tavrel::geometry
