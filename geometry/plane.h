#pragma once

#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"

namespace tavrel::geometry
{

class CRay3d;
class CBoundingBox3d;
class CCircle3d;

// Answers of CPlane::Classify for a box.
enum EPlaneSide
{
    kPlaneAbove = 1,
    kPlaneBelow = 2,
    kPlaneStraddles = 3,
};

// The infinite plane a x + b y + c z + d = 0; a plain value. The positive side is the one the
// normal points to.
class CPlane
{
public:
    CPlane() = default;
    CPlane(const CPoint3d& p, const CUnitVector3d& n);
    // Counter-clockwise points seen from the positive side; a zero normal for collinear points.
    CPlane(const CPoint3d& p1, const CPoint3d& p2, const CPoint3d& p3);
    CPlane(double a, double b, double c, double d);

    void SetDefault();
    void Set(const CPoint3d& p, const CUnitVector3d& n);
    // Normalises (a, b, c) and scales d alike; a zero normal gives (0, 0, 0, d).
    void Set(double a, double b, double c, double d);
    // Least-squares plane; false (untouched) for fewer than three points or no solution, false
    // (with the fit written) when a point lies farther than the tolerance from it.
    bool FitToPoints(int count, const CPoint3d* points);
    // The exact plane of a polygon's vertices, following their winding.
    bool SetFromPolygon(const CPoint3d* points, int count);

    double A() const { return m_a; }
    double B() const { return m_b; }
    double C() const { return m_c; }
    double D() const { return m_d; }

    double SignedDistanceTo(const CPoint3d& p) const { return m_a * p.m_x + m_b * p.m_y + m_c * p.m_z + m_d; }
    double DistanceTo(const CPoint3d& p) const;
    CUnitVector3d GetNormal() const;
    CUnitVector3d GetOrientedNormal() const;
    CPoint3d GetPoint() const;
    double* GetEquation(double* out) const;
    bool IsValid() const;
    bool IsEqual(const CPlane& other, bool exact, double tol) const;
    CPoint3d ProjectPoint(const CPoint3d& p) const;
    CUnitVector3d ProjectDirection(const CUnitVector3d& u) const;
    CRay3d ProjectRay(const CRay3d& r) const;
    CPoint2d ToPlaneCoordinates(const CPoint3d& p) const;
    int Classify(const CBoundingBox3d& box) const;
    bool IsBelow(const CBoundingBox3d& box) const;
    // Keeps the part below the plane: 1 all above, −1 all below, 0 crossing (the upper end moved).
    int ClipSegment(CPoint3d& p1, CPoint3d& p2) const;

    void Reverse();
    void Offset(double s) { m_d -= s; }
    CPlane& operator+=(const CVector3d& v);
    CPlane& operator-=(const CVector3d& v);
    void Orient();

    bool Intersect(const CRay3d& r, double& t) const;
    bool Intersect(const CRay3d& r, CPoint3d& p) const;
    bool Intersect(const CPoint3d& p, const CUnitVector3d& u, CPoint3d& out) const;
    bool Intersect(const CPlane& other, CRay3d& out) const;
    // Where the plane cuts a circle: 0, 1 or 2 points (0 for parallel planes).
    int Intersect(const CCircle3d& circle, CPoint3d& p1, CPoint3d& p2) const;
    int IntersectWithAngles(const CCircle3d& circle, double& angle1, double& angle2, CPoint3d* p1,
                            CPoint3d* p2) const;

    double m_a = 0.0;
    double m_b = 0.0;
    double m_c = 1.0;
    double m_d = 0.0;

private:
    bool IsFlippedByOrient() const;
};

// Fixes a plane from points that arrive one at a time.
class CPlaneBuilder
{
public:
    CPlaneBuilder() = default;

    bool AddPoint(const CPoint3d& p);
    bool GetPlane(CPlane& out) const;
    int GetCount() const { return m_count; }

private:
    CPoint3d m_first;
    CPoint3d m_second;
    CUnitVector3d m_firstDirection;
    CUnitVector3d m_secondDirection;
    int m_count = 0;
};

} // namespace tavrel::geometry
