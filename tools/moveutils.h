// Helpers of tools that move geometry: a pick filter that finds only the edges of one component
// instance lying in the plane where the instance is glued to a face, and the step that keeps a
// tool's current input point on a motion constraint anchored at its start point, keeping the point's
// own inference where both constraints allow it.
#pragma once

#include "geometry/plane.h"
#include "geometry/ray3d.h"
#include "view/pickhelper.h"

class CComponentInstance;
class CDrawingElement;
class CEntity;
class CInputPointPtr;
class CMotionConstraint;
struct CPickRecord;

class CMatchEdgesInGluePlane : public IPickFilter
{
public:
    CMatchEdgesInGluePlane() = default;
    CMatchEdgesInGluePlane(const tavrel::geometry::CPlane& plane, CComponentInstance* pInstance)
        : m_plane(plane), m_pInstance(pInstance)
    {
    }

    // A record of an edge of the instance itself (the outermost element of the path) whose two ends,
    // placed in the model, lie on the glue plane.
    bool AcceptPick(const CPickRecord* pRecord) const;
    // Only the instance itself is entered.
    bool AcceptEntity(CEntity* pEntity) const;

    bool AcceptRecord(const CPickRecord* pRecord) override { return AcceptPick(pRecord); }
    bool AcceptElement(CDrawingElement* pElement) override;

    // In model coordinates.
    tavrel::geometry::CPlane m_plane;
    // Not owned.
    CComponentInstance* m_pInstance = nullptr;
};

// Keeps current on the constraint carried through the start point. False when current already lies
// on it; otherwise current slides within its own constraint to where both meet near the pick ray's
// hit (within tolerance, keeping its inference), or becomes a plain position at the constrained hit.
bool ConstrainInputPoint(const CMotionConstraint& constraint, const tavrel::geometry::CRay3d& ray,
                         double tolerance, const CInputPointPtr& start, CInputPointPtr& current);
