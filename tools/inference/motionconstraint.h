// CMotionConstraint: where a point that is placed or dragged may go: anywhere, on a plane, parallel
// to a plane, on a line, parallel to a direction, or at one point. Input points make the constraint
// of their inference; two constraints combine into the one that satisfies both. Pure geometry:
// constraints refer to no entity, are never stored and never change once made. Every constraint an
// operation returns is new and belongs to the caller.
//
// Beside them, the two length-snapping functions that round lengths to the units' snap length.
#pragma once

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

// Named ahead of the base class because its CombineWith overloads take references to all six kinds
// before any is defined; a reference needs no complete type.
class CMotionConstraintFree;
class CMotionConstraintOnPlane;
class CMotionConstraintParallelToPlane;
class CMotionConstraintOnLine;
class CMotionConstraintParallelToLine;
class CMotionConstraintOnPoint;

// Callers hold every kind through this interface. The degrees of freedom say how much liberty is
// left, the Project, Pick and Constrain methods bring input onto the constraint, and Combine
// narrows two constraints into one by double dispatch: one virtual call settles the type of one
// side, a CombineWith overload that of the other. A new kind therefore needs its own overload here
// and in every derived class; since these are pure virtual, a class that lacks one cannot be
// instantiated.
class CMotionConstraint
{
public:
    // Combine and CreateThrough hand out new objects as base pointers for the caller to delete;
    // without a virtual destructor, deleting a derived object that way would be undefined
    // behaviour.
    virtual ~CMotionConstraint() = default;

    // 3 for free, 2 for both plane kinds, 1 for both line kinds, 0 for a point. An absolute kind
    // and its relative partner answer the same number, so 2 alone does not tell whether there is a
    // whole plane or just a normal.
    virtual int GetDegreesOfFreedom() const = 0;
    virtual bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const = 0;
    // Answers a point and leaves p alone, whereas ConstrainPoint writes to its p. The relative
    // kinds answer p itself, so an unchanged result does not prove that p satisfies the
    // constraint.
    virtual tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const = 0;
    // A vector has no position, so a normal or a direction is enough to project it; this has a
    // meaning for the relative kinds too, where ProjectPoint has none.
    virtual tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const = 0;
    // The point of the constraint under the pick ray; false when there is none.
    virtual bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const = 0;
    // Carries the constraint to the anchor and moves p onto it; true when p changed.
    virtual bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                                tavrel::geometry::CPoint3d& p) const = 0;
    // The constraint satisfying both, null when no position does. bParallel lets two absolute
    // constraints that never meet combine into the relative one of their common direction.
    virtual CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const = 0;
    // The absolute constraint through q.
    virtual CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const = 0;

    // The halves of the double dispatch of Combine: the receiver handles the pairs that are its
    // own and hands the others back to the other side once.
    virtual CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const = 0;
    virtual CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const = 0;
    virtual CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                           bool bParallel) const = 0;
    virtual CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const = 0;
    virtual CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                           bool bParallel) const = 0;
    virtual CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const = 0;
};

// Holds no data, so all instances are interchangeable. It restricts nothing: combined with another
// kind, the positions that satisfy both are exactly those of the other.
class CMotionConstraintFree : public CMotionConstraint
{
public:
    CMotionConstraintFree() = default;

    int GetDegreesOfFreedom() const override { return 3; }
    bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const override;
    bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const override;
    bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                        tavrel::geometry::CPoint3d& p) const override;
    // pOther itself is not handed back even when it already is the answer: the result is a new
    // object, so the caller can delete it without touching pOther.
    CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const override;
    CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const override;

    CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const override;
};

class CMotionConstraintOnPlane : public CMotionConstraint
{
public:
    explicit CMotionConstraintOnPlane(const tavrel::geometry::CPlane& plane) : m_plane(plane) {}
    // The normal has to arrive as a unit vector. Point (0,0,5) with normal (0,0,1), for example,
    // describes the plane z = 5.
    CMotionConstraintOnPlane(const tavrel::geometry::CPoint3d& point,
                             const tavrel::geometry::CUnitVector3d& normal)
        : m_plane(point, normal)
    {
    }

    // Refers to the member, so the reference ends with the constraint: copy the plane before
    // deleting a constraint that came from Combine.
    const tavrel::geometry::CPlane& GetPlane() const { return m_plane; }

    int GetDegreesOfFreedom() const override { return 2; }
    bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const override;
    bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const override;
    bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                        tavrel::geometry::CPoint3d& p) const override;
    CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const override;
    CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const override;

    CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const override;
    // Planes z = 0 and x = 0 share the y axis, leaving one degree of freedom. Planes z = 0 and z =
    // 5 share no position: the case for null, or with bParallel for the relative constraint with
    // their common normal.
    CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                   bool bParallel) const override;
    // Three cases: a line crossing the plane leaves one point, a line lying in it leaves the whole
    // line, and a parallel line off it, such as y = 0, z = 5 against z = 0, leaves no common
    // position.
    CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const override;

private:
    // The whole plane is kept because its position matters as well as its normal. No method
    // changes it after construction.
    tavrel::geometry::CPlane m_plane;
};

// Knows a normal but no position, so it becomes a definite plane only when ConstrainPoint gets an
// anchor or CreateThrough a point.
class CMotionConstraintParallelToPlane : public CMotionConstraint
{
public:
    explicit CMotionConstraintParallelToPlane(const tavrel::geometry::CUnitVector3d& normal)
        : m_normal(normal)
    {
    }

    const tavrel::geometry::CUnitVector3d& GetNormal() const { return m_normal; }

    int GetDegreesOfFreedom() const override { return 2; }
    bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const override;
    // Has no meaning for a relative constraint: reported, p answered unchanged.
    tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const override;
    bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const override;
    // The anchor supplies the position that this class lacks: with normal (0,0,1) and anchor
    // (1,2,5), p has to end on the plane z = 5.
    bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                        tavrel::geometry::CPoint3d& p) const override;
    CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const override;
    CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const override;

    CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const override;
    // Normals (0,0,1) and (1,0,0) leave one common direction, their cross product (0,1,0), so the
    // degrees of freedom drop from 2 to 1. Equal or opposite normals describe the same planes and
    // restrict nothing further.
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const override;
    // The direction fits when it is perpendicular to the normal: (1,0,0) against (0,0,1) has dot
    // product 0. Direction (0,0,1) against that same normal leaves no common direction.
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const override;

private:
    // No point is kept with it; that is what makes the constraint relative.
    tavrel::geometry::CUnitVector3d m_normal;
};

// Fixes a direction and a position, so one number, the distance along the direction from a known
// point, is enough to name a position on it.
class CMotionConstraintOnLine : public CMotionConstraint
{
public:
    explicit CMotionConstraintOnLine(const tavrel::geometry::CRay3d& line) : m_line(line) {}
    CMotionConstraintOnLine(const tavrel::geometry::CPoint3d& point,
                            const tavrel::geometry::CUnitVector3d& direction)
        : m_line(point, direction)
    {
    }

    const tavrel::geometry::CRay3d& GetLine() const { return m_line; }

    int GetDegreesOfFreedom() const override { return 1; }
    bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const override;
    bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const override;
    bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                        tavrel::geometry::CPoint3d& p) const override;
    CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const override;
    CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const override;

    CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const override;
    // The same pair as a plane receiving a line, seen from the other side. Just one of the two may
    // hand it back; if both did, the calls would recurse without end.
    CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                   bool bParallel) const override;
    // Lines that cross leave a point, coincident ones the line. Parallel lines, such as y = 0 and
    // y = 2 along x in the plane z = 0, have a common direction for bParallel to use; skew lines
    // have neither a common point nor a common direction.
    CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const override;

private:
    tavrel::geometry::CRay3d m_line;
};

// Fixes a direction without saying where. Directions (1,0,0) and (-1,0,0) describe the same set of
// parallel lines, so compare two of these for parallelism, not for equal vectors.
class CMotionConstraintParallelToLine : public CMotionConstraint
{
public:
    explicit CMotionConstraintParallelToLine(const tavrel::geometry::CUnitVector3d& direction)
        : m_direction(direction)
    {
    }

    const tavrel::geometry::CUnitVector3d& GetDirection() const { return m_direction; }

    int GetDegreesOfFreedom() const override { return 1; }
    bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const override;
    // Has no meaning for a relative constraint: reported, p answered unchanged.
    tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const override;
    bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const override;
    bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                        tavrel::geometry::CPoint3d& p) const override;
    CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const override;
    // Adds the position that is missing: with direction (1,0,0) and q (0,2,0) the result is the
    // line y = 2, z = 0.
    CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const override;

    CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const override;

private:
    tavrel::geometry::CUnitVector3d m_direction;
};

// The most restrictive kind: combining can confirm the point or fail, but not narrow it further.
class CMotionConstraintOnPoint : public CMotionConstraint
{
public:
    explicit CMotionConstraintOnPoint(const tavrel::geometry::CPoint3d& point) : m_point(point) {}

    const tavrel::geometry::CPoint3d& GetPoint() const { return m_point; }

    int GetDegreesOfFreedom() const override { return 0; }
    bool IsSatisfied(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CPoint3d ProjectPoint(const tavrel::geometry::CPoint3d& p) const override;
    tavrel::geometry::CVector3d ProjectVector(const tavrel::geometry::CVector3d& v) const override;
    bool PickPoint(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& p) const override;
    bool ConstrainPoint(const tavrel::geometry::CRay3d& ray, const tavrel::geometry::CPoint3d& anchor,
                        tavrel::geometry::CPoint3d& p) const override;
    CMotionConstraint* Combine(const CMotionConstraint* pOther, bool bParallel) const override;
    CMotionConstraint* CreateThrough(const tavrel::geometry::CPoint3d& q) const override;

    CMotionConstraint* CombineWith(const CMotionConstraintFree& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnPlane& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToPlane& other,
                                   bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintOnLine& other, bool bParallel) const override;
    CMotionConstraint* CombineWith(const CMotionConstraintParallelToLine& other,
                                   bool bParallel) const override;
    // Two points agree or exclude each other. Points carry no direction, so bParallel has no
    // common direction to fall back on.
    CMotionConstraint* CombineWith(const CMotionConstraintOnPoint& other, bool bParallel) const override;

private:
    // The one position allowed, copied in and fixed for the object's life.
    tavrel::geometry::CPoint3d m_point;
};

// d rounded to the units' snap length; 0 below the length tolerance.
double SnapLength(double d);
// p moved along r->p to the nearest multiple of the snap length from r; p itself when it lies
// within the length tolerance of r.
tavrel::geometry::CPoint3d SnapPointAtDistance(const tavrel::geometry::CPoint3d& r,
                                               const tavrel::geometry::CPoint3d& p);
