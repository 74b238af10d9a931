#pragma once

#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

// Point-in-polygon answers (bit values).
enum EPointInPolygon
{
    kPointInside = 1,
    kPointOnEdge = 2,
    kPointOnVertex = 4,
    kPointOutside = 8,
};

// Answers of GetClosestPointOnSegment.
enum EClosestOnSegment
{
    kClosestParallel = 0,
    kClosestAtStart = 1,
    kClosestAtEnd = 2,
    kClosestInterior = 3,
};

// ((b − a)·(p − a)) / |b − a|²; 0 for a segment shorter than the tolerance.
double GetProjectionParameter(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p);
double GetProjectionParameter(const CPoint2d& a, const CPoint2d& b, const CPoint2d& p);

// p equals its projection on a-b clamped to the ends, under point equality with tol.
bool IsPointOnSegment(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p, double tol);
// The projection falls between the ends (distance from the line not tested), or p is at the nearer end.
bool IsPointNearSegment(const CPoint3d& p, const CPoint3d& a, const CPoint3d& b);
// Within tol of the infinite line through a and b; a degenerate line accepts every point.
bool IsPointNearLine(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p, double tol);
// 2D: p equals its projection on the line through a and b; t (when given) receives the parameter.
bool IsPointOnLine(const CPoint2d& a, const CPoint2d& b, const CPoint2d& p, double* t);

// Parameters of the mutually closest points of two lines; false (t1 = 0, t2 the foot of p1) when parallel.
bool GetClosestPointParameters(const CPoint3d& p1, const CUnitVector3d& d1, const CPoint3d& p2,
                               const CUnitVector3d& d2, double& t1, double& t2);
bool GetClosestPoints(const CPoint3d& p1, const CUnitVector3d& d1, const CPoint3d& p2,
                      const CUnitVector3d& d2, CPoint3d& q1, CPoint3d& q2);
double GetDistanceBetweenLines(const CPoint3d& p1, const CUnitVector3d& d1, const CPoint3d& p2,
                               const CUnitVector3d& d2);
// The point of a-b closest to the line through p along d; an EClosestOnSegment answer.
int GetClosestPointOnSegment(const CPoint3d& a, const CPoint3d& b, const CPoint3d& p, const CUnitVector3d& d,
                             CPoint3d& out);

// The segment intersection with the output point last; out may be null.
bool IntersectSegments(const CPoint3d& a1, const CPoint3d& a2, const CPoint3d& b1, const CPoint3d& b2,
                       CPoint3d* out);

// count points from angle 0 to sweep on the ellipse centre + r cos(a) x + r sin(a) y.
void GetPointsOnArc(const CPoint3d& centre, const CVector3d& x, const CVector3d& y, double radius,
                    double sweep, int count, CPoint3d* out);

// Even-odd test of p against the closed polygon; an EPointInPolygon answer.
int ClassifyPointInPolygon(const CPoint2d& p, const CPoint2d* points, int count);

// Values from the C library generator, whose seed is not set here.
double RandomInRange(double a, double b);
int RandomInRange(int a, int b);

} // namespace tavrel::geometry
