/*
 * Models limits on how a dragged point may move: free, on a plane, line or point, or merely
 * parallel to a plane or line with no position fixed. A constraint can test or project a point,
 * project a vector, derive a point from a pick ray, or re-anchor itself through a new point.
 * Combine intersects two constraints by double dispatch: the call bounces through CombineWith,
 * which picks one pair function by both concrete types. Its result is a newly allocated object
 * that the caller must free, or nullptr when no common motion is found. Two free functions at the
 * end round distances to multiples of the current snap length.
 */
#include "tools/inference/motionconstraint.h"

#include <cmath>

#include "foundation/cexception.h"
#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// The failed-check report of this file: the relative constraints have no point to project onto.
void ReportNoProjection(int line)
{
    // The line number is the caller's own __LINE__, so the report tells the two ProjectPoint
    // methods that use this helper apart.
    AfxAssertFailedLine("tools/motionconstraint", line, "0");
}

// Subtracts the part of v along n. With v = (3, 4, 5) and n = (0, 0, 1) the dot product is 5,
// leaving (3, 4, 0). There is no division by the squared length of n, so the result relies on n
// being a unit vector.
CVector3d ProjectOntoPlaneThroughOrigin(const CVector3d& v, const CUnitVector3d& n)
{
    return v - CVector3d(n) * n.Dot(v);
}

// Keeps only the part of v along d, again relying on d having unit length: v = (3, 4, 5) with d =
// (1, 0, 0) gives (3, 0, 0). A v perpendicular to d gives the zero vector.
CVector3d ProjectOntoDirection(const CVector3d& v, const CUnitVector3d& d)
{
    return CVector3d(d) * d.Dot(v);
}

// Gives the direction shared by two planes with normals a and b. Parallel inputs have a zero cross
// product and so no direction to normalise; both callers rule that case out with IsParallelTo
// first. Swapping a and b reverses the result.
CUnitVector3d UnitCross(const CUnitVector3d& a, const CUnitVector3d& b)
{
    return CUnitVector3d(tavrel::geometry::CrossProduct(a, b));
}

// Moves p onto the plane through the anchor: where the pick ray meets it, or straight down when
// the ray runs along it. False when p is already there.
bool ConstrainToPlane(const CUnitVector3d& normal, const CRay3d& ray, const CPoint3d& anchor, CPoint3d& p)
{
    // The plane is built from the anchor, not from any position the constraint holds, so absolute
    // and relative plane constraints behave alike here.
    const CPlane plane(anchor, normal);
    if (p.IsOn(plane))
        return false;
    // The hit goes to a local so that p keeps its old value for ProjectPoint if there is no
    // intersection. With anchor (0, 0, 2), normal z and p = (5, 5, 5), a ray along z through (1,
    // 1, 10) gives (1, 1, 2), while a ray along x falls back to (5, 5, 2).
    CPoint3d hit;
    if (plane.Intersect(ray, hit))
        p = hit;
    else
        p = plane.ProjectPoint(p);
    return true;
}

// Moves p onto the line through the anchor: the point nearest the pick ray's line, or the foot of
// p when the lines are parallel. False when p is already there.
bool ConstrainToLine(const CUnitVector3d& direction, const CRay3d& ray, const CPoint3d& anchor, CPoint3d& p)
{
    const CRay3d line(anchor, direction);
    if (p.IsOn(line))
        return false;
    // onRay is needed only to satisfy the call; the answer must lie on the constraint line. For
    // the x axis and a pick ray along z through (4, 3, 0), the point taken is (4, 0, 0).
    CPoint3d onLine, onRay;
    if (line.GetClosestPoints(ray, onLine, onRay))
        p = onLine;
    else
        p = line.ProjectPoint(p);
    return true;
}

// Equality within the length tolerance. It is not transitive, so two points that each match a
// third need not match each other.
bool SamePoint(const CPoint3d& a, const CPoint3d& b)
{
    return a.IsEqual(b, g_lengthTolerance);
}

} // namespace

// ---- free

bool CMotionConstraintFree::IsSatisfied(const CPoint3d&) const
{
    return true;
}

CPoint3d CMotionConstraintFree::ProjectPoint(const CPoint3d& p) const
{
    return p;
}

CVector3d CMotionConstraintFree::ProjectVector(const CVector3d& v) const
{
    return v;
}

// False means that a ray alone does not determine a point. The output is left untouched, so
// callers must test the result before using it.
bool CMotionConstraintFree::PickPoint(const CRay3d&, CPoint3d&) const
{
    return false;
}

bool CMotionConstraintFree::ConstrainPoint(const CRay3d&, const CPoint3d&, CPoint3d&) const
{
    return false;
}

// First half of the double dispatch. The virtual call selects the class of pOther, and the static
// type of *this selects the overload, so each class needs its own copy of this one-line body.
// pOther is dereferenced unchecked and must not be null.
CMotionConstraint* CMotionConstraintFree::Combine(const CMotionConstraint* pOther, bool bParallel) const
{
    return pOther->CombineWith(*this, bParallel);
}

CMotionConstraint* CMotionConstraintFree::CreateThrough(const CPoint3d&) const
{
    return new CMotionConstraintFree();
}

// ---- on plane

bool CMotionConstraintOnPlane::IsSatisfied(const CPoint3d& p) const
{
    return p.IsOn(m_plane);
}

CPoint3d CMotionConstraintOnPlane::ProjectPoint(const CPoint3d& p) const
{
    return m_plane.ProjectPoint(p);
}

CVector3d CMotionConstraintOnPlane::ProjectVector(const CVector3d& v) const
{
    return ProjectOntoPlaneThroughOrigin(v, m_plane.GetNormal());
}

// Uses the constraint's own plane, in contrast to ConstrainPoint, which uses a parallel plane
// through the anchor.
bool CMotionConstraintOnPlane::PickPoint(const CRay3d& ray, CPoint3d& p) const
{
    return m_plane.Intersect(ray, p);
}

bool CMotionConstraintOnPlane::ConstrainPoint(const CRay3d& ray, const CPoint3d& anchor, CPoint3d& p) const
{
    return ConstrainToPlane(m_plane.GetNormal(), ray, anchor, p);
}

CMotionConstraint* CMotionConstraintOnPlane::Combine(const CMotionConstraint* pOther, bool bParallel) const
{
    return pOther->CombineWith(*this, bParallel);
}

// Keeps the orientation and drops the old position: the plane z = 0 re-created through (1, 2, 5)
// becomes z = 5.
CMotionConstraint* CMotionConstraintOnPlane::CreateThrough(const CPoint3d& q) const
{
    return new CMotionConstraintOnPlane(q, m_plane.GetNormal());
}

// ---- parallel to plane

bool CMotionConstraintParallelToPlane::IsSatisfied(const CPoint3d&) const
{
    // Only a direction of movement is restricted and no position is stored, so a single point can
    // never violate this constraint. The restriction shows up in ProjectVector and ConstrainPoint.
    return true;
}

CPoint3d CMotionConstraintParallelToPlane::ProjectPoint(const CPoint3d& p) const
{
    // A point can be projected only after CreateThrough has turned this into a constraint with a
    // position. If the report returns, p is handed back unchanged.
    ReportNoProjection(__LINE__);
    return p;
}

CVector3d CMotionConstraintParallelToPlane::ProjectVector(const CVector3d& v) const
{
    return ProjectOntoPlaneThroughOrigin(v, m_normal);
}

bool CMotionConstraintParallelToPlane::PickPoint(const CRay3d&, CPoint3d&) const
{
    return false;
}

bool CMotionConstraintParallelToPlane::ConstrainPoint(const CRay3d& ray, const CPoint3d& anchor,
                                                      CPoint3d& p) const
{
    // The anchor supplies the position that this constraint lacks, which is why it can constrain a
    // point although it cannot pick one.
    return ConstrainToPlane(m_normal, ray, anchor, p);
}

CMotionConstraint* CMotionConstraintParallelToPlane::Combine(const CMotionConstraint* pOther,
                                                             bool bParallel) const
{
    return pOther->CombineWith(*this, bParallel);
}

// Turns the relative constraint into an absolute one, so the returned class differs from this
// class and does support ProjectPoint and PickPoint.
CMotionConstraint* CMotionConstraintParallelToPlane::CreateThrough(const CPoint3d& q) const
{
    return new CMotionConstraintOnPlane(q, m_normal);
}

// ---- on line

bool CMotionConstraintOnLine::IsSatisfied(const CPoint3d& p) const
{
    return p.IsOn(m_line);
}

CPoint3d CMotionConstraintOnLine::ProjectPoint(const CPoint3d& p) const
{
    return m_line.ProjectPoint(p);
}

CVector3d CMotionConstraintOnLine::ProjectVector(const CVector3d& v) const
{
    return ProjectOntoDirection(v, m_line.GetDirection());
}

bool CMotionConstraintOnLine::PickPoint(const CRay3d& ray, CPoint3d& p) const
{
    CPoint3d onRay;
    // p receives the point on the constraint line and the matching point on the ray is discarded.
    // The two lines need not meet: the pick only has to pass by, and p is the nearest place on the
    // line.
    return m_line.GetClosestPoints(ray, p, onRay);
}

bool CMotionConstraintOnLine::ConstrainPoint(const CRay3d& ray, const CPoint3d& anchor, CPoint3d& p) const
{
    return ConstrainToLine(m_line.GetDirection(), ray, anchor, p);
}

CMotionConstraint* CMotionConstraintOnLine::Combine(const CMotionConstraint* pOther, bool bParallel) const
{
    return pOther->CombineWith(*this, bParallel);
}

CMotionConstraint* CMotionConstraintOnLine::CreateThrough(const CPoint3d& q) const
{
    return new CMotionConstraintOnLine(q, m_line.GetDirection());
}

// ---- parallel to line

bool CMotionConstraintParallelToLine::IsSatisfied(const CPoint3d&) const
{
    return true;
}

CPoint3d CMotionConstraintParallelToLine::ProjectPoint(const CPoint3d& p) const
{
    ReportNoProjection(__LINE__);
    return p;
}

CVector3d CMotionConstraintParallelToLine::ProjectVector(const CVector3d& v) const
{
    return ProjectOntoDirection(v, m_direction);
}

bool CMotionConstraintParallelToLine::PickPoint(const CRay3d&, CPoint3d&) const
{
    return false;
}

bool CMotionConstraintParallelToLine::ConstrainPoint(const CRay3d& ray, const CPoint3d& anchor,
                                                     CPoint3d& p) const
{
    return ConstrainToLine(m_direction, ray, anchor, p);
}

CMotionConstraint* CMotionConstraintParallelToLine::Combine(const CMotionConstraint* pOther,
                                                            bool bParallel) const
{
    return pOther->CombineWith(*this, bParallel);
}

// As with the plane version, q fixes the missing position and the result is an absolute line
// constraint.
CMotionConstraint* CMotionConstraintParallelToLine::CreateThrough(const CPoint3d& q) const
{
    return new CMotionConstraintOnLine(q, m_direction);
}

// ---- on point

bool CMotionConstraintOnPoint::IsSatisfied(const CPoint3d& p) const
{
    return SamePoint(p, m_point);
}

CPoint3d CMotionConstraintOnPoint::ProjectPoint(const CPoint3d&) const
{
    return m_point;
}

CVector3d CMotionConstraintOnPoint::ProjectVector(const CVector3d&) const
{
    // A fixed point permits no displacement, so every vector projects to zero.
    return CVector3d(0.0, 0.0, 0.0);
}

bool CMotionConstraintOnPoint::PickPoint(const CRay3d&, CPoint3d& p) const
{
    p = m_point;
    return true;
}

bool CMotionConstraintOnPoint::ConstrainPoint(const CRay3d&, const CPoint3d& anchor, CPoint3d& p) const
{
    // The anchor replaces p, and m_point plays no part. The result is true even if p was already
    // at the anchor, unlike the plane and line versions, so it does not tell a caller whether p
    // moved.
    p = anchor;
    return true;
}

CMotionConstraint* CMotionConstraintOnPoint::Combine(const CMotionConstraint* pOther, bool bParallel) const
{
    return pOther->CombineWith(*this, bParallel);
}

// Nothing of the old point survives; only the kind of constraint is kept.
CMotionConstraint* CMotionConstraintOnPoint::CreateThrough(const CPoint3d& q) const
{
    return new CMotionConstraintOnPoint(q);
}

// ---- combining
//
// A.Combine(B) asks B.CombineWith(A): the receiver of CombineWith is the "other" side of the
// original call. Each unordered pair of classes is worked out by one function below, from the side
// that owns the pair; same-class pairs keep the distinction between this (A) and other (B).

namespace
{

// The points match within tolerance rather than exactly, so the choice of which to keep is
// visible: A.Combine(B) returns the point of B.
CMotionConstraint* CombinePointPoint(const CMotionConstraintOnPoint& self,
                                     const CMotionConstraintOnPoint& other)
{
    if (SamePoint(self.GetPoint(), other.GetPoint()))
        return new CMotionConstraintOnPoint(other.GetPoint());
    return nullptr;
}

CMotionConstraint* CombineParLineParLine(const CMotionConstraintParallelToLine& self,
                                         const CMotionConstraintParallelToLine& other)
{
    if (self.GetDirection().IsParallelTo(other.GetDirection()))
        return new CMotionConstraintParallelToLine(other.GetDirection());
    return nullptr;
}

// The tests run from most to least specific. Coincident lines are also parallel, so testing
// bParallel first would lose their position. For the x axis and the line y = 3, z = 0 parallel to
// it, bParallel gives a constraint parallel to x; without it the result is nullptr.
CMotionConstraint* CombineLineLine(const CMotionConstraintOnLine& self, const CMotionConstraintOnLine& other,
                                   bool bParallel)
{
    const CRay3d& a = self.GetLine();
    const CRay3d& b = other.GetLine();
    if (a.IsSameLine(b))
        return new CMotionConstraintOnLine(b);
    if (bParallel && a.GetDirection().IsParallelTo(b.GetDirection()))
        return new CMotionConstraintParallelToLine(a.GetDirection());
    CPoint3d onA, onB;
    // Closest points exist for skew lines too, so they must also coincide within tolerance before
    // the lines count as crossing. The result is the point on the line of A.
    if (a.GetClosestPoints(b, onA, onB) && SamePoint(onA, onB))
        return new CMotionConstraintOnPoint(onA);
    return nullptr;
}

CMotionConstraint* CombineLineParLine(const CMotionConstraintOnLine& line,
                                      const CMotionConstraintParallelToLine& par, bool bParallel)
{
    // Directions must agree whatever the flag says. The flag then decides only how much survives:
    // the direction alone when bParallel is set, or the full line with its position when it is
    // not.
    if (!line.GetLine().GetDirection().IsParallelTo(par.GetDirection()))
        return nullptr;
    if (bParallel)
        return new CMotionConstraintParallelToLine(par.GetDirection());
    return new CMotionConstraintOnLine(line.GetLine());
}

// The point is kept as stored, not projected onto the line, so it may sit off the line by as much
// as IsOn accepts.
CMotionConstraint* CombineLinePoint(const CMotionConstraintOnLine& line,
                                    const CMotionConstraintOnPoint& point)
{
    if (point.GetPoint().IsOn(line.GetLine()))
        return new CMotionConstraintOnPoint(point.GetPoint());
    return nullptr;
}

CMotionConstraint* CombineParPlaneParPlane(const CMotionConstraintParallelToPlane& self,
                                           const CMotionConstraintParallelToPlane& other)
{
    if (self.GetNormal().IsParallelTo(other.GetNormal()))
        return new CMotionConstraintParallelToPlane(other.GetNormal());
    // Motion parallel to two differing planes must follow their common direction. Normals (0, 0,
    // 1) and (0, 1, 0) give (-1, 0, 0); combining in the opposite order gives (1, 0, 0), the same
    // line direction with its sign reversed.
    return new CMotionConstraintParallelToLine(UnitCross(self.GetNormal(), other.GetNormal()));
}

CMotionConstraint* CombineParPlaneLine(const CMotionConstraintParallelToPlane& par,
                                       const CMotionConstraintOnLine& line)
{
    // A line is compatible when it runs along the plane, meaning its direction is perpendicular to
    // the normal. The line is then the tighter constraint and is returned whole, since the plane
    // side has no position to conflict with.
    if (par.GetNormal().IsPerpendicularTo(line.GetLine().GetDirection()))
        return new CMotionConstraintOnLine(line.GetLine());
    return nullptr;
}

CMotionConstraint* CombineParPlaneParLine(const CMotionConstraintParallelToPlane& par,
                                          const CMotionConstraintParallelToLine& dir)
{
    if (par.GetNormal().IsPerpendicularTo(dir.GetDirection()))
        return new CMotionConstraintParallelToLine(dir.GetDirection());
    return nullptr;
}

// Coincident planes are caught before the parallel test so that they keep their position. The
// planes z = 0 and z = 5 give a constraint parallel to both when bParallel is set and nullptr
// otherwise, while z = 0 and x = 2 meet in the line x = 2, z = 0.
CMotionConstraint* CombinePlanePlane(const CMotionConstraintOnPlane& self,
                                     const CMotionConstraintOnPlane& other, bool bParallel)
{
    const CPlane& a = self.GetPlane();
    const CPlane& b = other.GetPlane();
    if (a.IsEqual(b, false, g_lengthTolerance))
        return new CMotionConstraintOnPlane(b);
    if (bParallel && a.GetNormal().IsParallelTo(b.GetNormal()))
        return new CMotionConstraintParallelToPlane(a.GetNormal());
    CRay3d line;
    if (a.Intersect(b, line))
        return new CMotionConstraintOnLine(line);
    return nullptr;
}

CMotionConstraint* CombinePlaneParPlane(const CMotionConstraintOnPlane& plane,
                                        const CMotionConstraintParallelToPlane& par, bool bParallel)
{
    // Without bParallel this pair yields nothing, even when the normals agree, because the results
    // below are relative and drop the plane's position.
    if (!bParallel)
        return nullptr;
    const CUnitVector3d normal = plane.GetPlane().GetNormal();
    if (normal.IsParallelTo(par.GetNormal()))
        return new CMotionConstraintParallelToPlane(par.GetNormal());
    // The plane's normal always comes first, whichever side Combine was called on, so the sign of
    // this direction does not depend on call order.
    return new CMotionConstraintParallelToLine(UnitCross(normal, par.GetNormal()));
}

// A line in the plane is kept whole. One that runs beside it, such as the x direction at z = 3
// against the plane z = 0, leaves only its direction, and only with bParallel. Otherwise the
// crossing point remains: a line along z through (1, 2, 5) gives (1, 2, 0).
CMotionConstraint* CombinePlaneLine(const CMotionConstraintOnPlane& plane,
                                    const CMotionConstraintOnLine& line, bool bParallel)
{
    const CRay3d& ray = line.GetLine();
    if (ray.LiesInPlane(plane.GetPlane()))
        return new CMotionConstraintOnLine(ray);
    if (bParallel && plane.GetPlane().GetNormal().IsPerpendicularTo(ray.GetDirection()))
        return new CMotionConstraintParallelToLine(ray.GetDirection());
    CPoint3d hit;
    if (plane.GetPlane().Intersect(ray, hit))
        return new CMotionConstraintOnPoint(hit);
    return nullptr;
}

CMotionConstraint* CombinePlaneParLine(const CMotionConstraintOnPlane& plane,
                                       const CMotionConstraintParallelToLine& dir, bool bParallel)
{
    // Both conditions are required: the result is a bare direction, so the caller must accept
    // relative results, and that direction must run along the plane.
    if (bParallel && plane.GetPlane().GetNormal().IsPerpendicularTo(dir.GetDirection()))
        return new CMotionConstraintParallelToLine(dir.GetDirection());
    return nullptr;
}

CMotionConstraint* CombinePlanePoint(const CMotionConstraintOnPlane& plane,
                                     const CMotionConstraintOnPoint& point)
{
    if (point.GetPoint().IsOn(plane.GetPlane()))
        return new CMotionConstraintOnPoint(point.GetPoint());
    return nullptr;
}

} // namespace

// The receiver of CombineWith is the original "other"; its argument the original "this".

CMotionConstraint* CMotionConstraintFree::CombineWith(const CMotionConstraintFree&, bool) const
{
    // Free acts as the neutral element: each overload in this group returns a fresh copy of the
    // other constraint. The flag is ignored, so a position is kept even when relative results are
    // allowed.
    return new CMotionConstraintFree();
}
CMotionConstraint* CMotionConstraintFree::CombineWith(const CMotionConstraintOnPlane& self, bool) const
{
    return new CMotionConstraintOnPlane(self.GetPlane());
}
CMotionConstraint* CMotionConstraintFree::CombineWith(const CMotionConstraintParallelToPlane& self,
                                                      bool) const
{
    return new CMotionConstraintParallelToPlane(self.GetNormal());
}
CMotionConstraint* CMotionConstraintFree::CombineWith(const CMotionConstraintOnLine& self, bool) const
{
    return new CMotionConstraintOnLine(self.GetLine());
}
CMotionConstraint* CMotionConstraintFree::CombineWith(const CMotionConstraintParallelToLine& self, bool) const
{
    return new CMotionConstraintParallelToLine(self.GetDirection());
}
CMotionConstraint* CMotionConstraintFree::CombineWith(const CMotionConstraintOnPoint& self, bool) const
{
    return new CMotionConstraintOnPoint(self.GetPoint());
}

// Mirror of the neutral rule above: a free partner adds no limit, so the result copies this
// constraint.
CMotionConstraint* CMotionConstraintOnPlane::CombineWith(const CMotionConstraintFree&, bool) const
{
    return new CMotionConstraintOnPlane(m_plane);
}
CMotionConstraint* CMotionConstraintOnPlane::CombineWith(const CMotionConstraintOnPlane& self,
                                                         bool bParallel) const
{
    // For same-class pairs the order matters: self is the A of the original A.Combine(B) and *this
    // is B, as the pair functions expect.
    return CombinePlanePlane(self, *this, bParallel);
}
CMotionConstraint* CMotionConstraintOnPlane::CombineWith(const CMotionConstraintParallelToPlane& self,
                                                         bool bParallel) const
{
    // For mixed pairs the parameter types fix the order, so the plane goes first here, while the
    // reverse overload passes self first. Both routes reach the same function with the same
    // arguments.
    return CombinePlaneParPlane(*this, self, bParallel);
}
CMotionConstraint* CMotionConstraintOnPlane::CombineWith(const CMotionConstraintOnLine& self,
                                                         bool bParallel) const
{
    return CombinePlaneLine(*this, self, bParallel);
}
CMotionConstraint* CMotionConstraintOnPlane::CombineWith(const CMotionConstraintParallelToLine& self,
                                                         bool bParallel) const
{
    return CombinePlaneParLine(*this, self, bParallel);
}
CMotionConstraint* CMotionConstraintOnPlane::CombineWith(const CMotionConstraintOnPoint& self, bool) const
{
    return CombinePlanePoint(*this, self);
}

CMotionConstraint* CMotionConstraintParallelToPlane::CombineWith(const CMotionConstraintFree&, bool) const
{
    return new CMotionConstraintParallelToPlane(m_normal);
}
CMotionConstraint* CMotionConstraintParallelToPlane::CombineWith(const CMotionConstraintOnPlane& self,
                                                                 bool bParallel) const
{
    return CombinePlaneParPlane(self, *this, bParallel);
}
CMotionConstraint* CMotionConstraintParallelToPlane::CombineWith(const CMotionConstraintParallelToPlane& self,
                                                                 bool) const
{
    return CombineParPlaneParPlane(self, *this);
}
CMotionConstraint* CMotionConstraintParallelToPlane::CombineWith(const CMotionConstraintOnLine& self,
                                                                 bool) const
{
    return CombineParPlaneLine(*this, self);
}
CMotionConstraint* CMotionConstraintParallelToPlane::CombineWith(const CMotionConstraintParallelToLine& self,
                                                                 bool) const
{
    return CombineParPlaneParLine(*this, self);
}
CMotionConstraint* CMotionConstraintParallelToPlane::CombineWith(const CMotionConstraintOnPoint& self,
                                                                 bool) const
{
    // The relative plane stores no position, so no point can contradict it and the point wins
    // without a test. The same holds for a relative line, and for both pairs when dispatched from
    // the point's side.
    return new CMotionConstraintOnPoint(self.GetPoint());
}

CMotionConstraint* CMotionConstraintOnLine::CombineWith(const CMotionConstraintFree&, bool) const
{
    return new CMotionConstraintOnLine(m_line);
}
CMotionConstraint* CMotionConstraintOnLine::CombineWith(const CMotionConstraintOnPlane& self,
                                                        bool bParallel) const
{
    return CombinePlaneLine(self, *this, bParallel);
}
CMotionConstraint* CMotionConstraintOnLine::CombineWith(const CMotionConstraintParallelToPlane& self,
                                                        bool) const
{
    return CombineParPlaneLine(self, *this);
}
CMotionConstraint* CMotionConstraintOnLine::CombineWith(const CMotionConstraintOnLine& self,
                                                        bool bParallel) const
{
    return CombineLineLine(self, *this, bParallel);
}
CMotionConstraint* CMotionConstraintOnLine::CombineWith(const CMotionConstraintParallelToLine& self,
                                                        bool bParallel) const
{
    return CombineLineParLine(*this, self, bParallel);
}
CMotionConstraint* CMotionConstraintOnLine::CombineWith(const CMotionConstraintOnPoint& self, bool) const
{
    // The flag is not forwarded because a point on a line is a full position, with no looser
    // parallel form to fall back on.
    return CombineLinePoint(*this, self);
}

CMotionConstraint* CMotionConstraintParallelToLine::CombineWith(const CMotionConstraintFree&, bool) const
{
    return new CMotionConstraintParallelToLine(m_direction);
}
CMotionConstraint* CMotionConstraintParallelToLine::CombineWith(const CMotionConstraintOnPlane& self,
                                                                bool bParallel) const
{
    return CombinePlaneParLine(self, *this, bParallel);
}
CMotionConstraint* CMotionConstraintParallelToLine::CombineWith(const CMotionConstraintParallelToPlane& self,
                                                                bool) const
{
    return CombineParPlaneParLine(self, *this);
}
CMotionConstraint* CMotionConstraintParallelToLine::CombineWith(const CMotionConstraintOnLine& self,
                                                                bool bParallel) const
{
    return CombineLineParLine(self, *this, bParallel);
}
CMotionConstraint* CMotionConstraintParallelToLine::CombineWith(const CMotionConstraintParallelToLine& self,
                                                                bool) const
{
    return CombineParLineParLine(self, *this);
}
CMotionConstraint* CMotionConstraintParallelToLine::CombineWith(const CMotionConstraintOnPoint& self,
                                                                bool) const
{
    return new CMotionConstraintOnPoint(self.GetPoint());
}

CMotionConstraint* CMotionConstraintOnPoint::CombineWith(const CMotionConstraintFree&, bool) const
{
    return new CMotionConstraintOnPoint(m_point);
}
CMotionConstraint* CMotionConstraintOnPoint::CombineWith(const CMotionConstraintOnPlane& self, bool) const
{
    return CombinePlanePoint(self, *this);
}
CMotionConstraint* CMotionConstraintOnPoint::CombineWith(const CMotionConstraintParallelToPlane&, bool) const
{
    return new CMotionConstraintOnPoint(m_point);
}
CMotionConstraint* CMotionConstraintOnPoint::CombineWith(const CMotionConstraintOnLine& self, bool) const
{
    return CombineLinePoint(self, *this);
}
CMotionConstraint* CMotionConstraintOnPoint::CombineWith(const CMotionConstraintParallelToLine&, bool) const
{
    return new CMotionConstraintOnPoint(m_point);
}
CMotionConstraint* CMotionConstraintOnPoint::CombineWith(const CMotionConstraintOnPoint& self, bool) const
{
    // self is passed first so that the surviving point is the one held by this object, the B of
    // the original call.
    return CombinePointPoint(self, *this);
}

// ---- length snapping

double SnapLength(double d)
{
    // Near-zero values return early, before the snap length is read.
    if (std::fabs(d) < g_lengthTolerance)
        return 0.0;
    const double s = CUnitsOptions::GetEffectiveSnapLength();
    // Rounds to the nearest multiple of s, which must not be zero. With s = 5, 7 gives floor(1.9)
    // = 1 and so 5, and -7 gives floor(-0.9) = -1 and so -5. Halfway values go towards positive
    // infinity: 7.5 becomes 10 but -7.5 becomes -5.
    return s * std::floor(d / s + 0.5);
}

// Moves p along the line from r so that its distance from r becomes a multiple of the snap length,
// with the direction kept. r = (0, 0, 0), p = (7, 0, 0) and a snap length of 5 give (5, 0, 0).
CPoint3d SnapPointAtDistance(const CPoint3d& r, const CPoint3d& p)
{
    CVector3d v = p - r;
    const double squared = v.LengthSquared();
    const double length = squared > 0.0 ? std::sqrt(squared) : 0.0;
    // Points this close together define no dependable direction to rescale, so p is returned as it
    // is, not moved to r. This check must come before SetLength.
    if (length < g_lengthTolerance)
        return p;
    const double s = CUnitsOptions::GetEffectiveSnapLength();
    // The length is never negative, so v cannot flip to the far side of r. A distance under half a
    // snap length rounds to 0: 2 with a snap length of 5 gives floor(0.9) = 0.
    v.SetLength(s * std::floor(length / s + 0.5));
    return CPoint3d(r, v);
}
