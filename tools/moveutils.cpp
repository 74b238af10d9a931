/*
 * Filters picks down to one instance's edges in a given plane, and moves an input point onto a
 * motion constraint. The filter tests whole pick records in AcceptPick and single elements in
 * AcceptEntity. ConstrainInputPoint keeps no state between calls: it builds its constraints on the
 * heap, shifts or replaces the caller's point, and frees what it built before it returns.
 */
#include "tools/moveutils.h"

#include "foundation/cexception.h"
#include "geometry/transformation.h"
#include "model/components/componentinstance.h"
#include "model/draw/pickrecord.h"
#include "model/entity/drawingelement.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "tools/inference/inputpoint.h"
#include "tools/inference/motionconstraint.h"

using namespace tavrel::geometry;

// ---- CMatchEdgesInGluePlane

bool CMatchEdgesInGluePlane::AcceptPick(const CPickRecord* pRecord) const
{
    // A default-constructed filter has no instance and so accepts nothing. The path is tested for
    // entries before its root and leaf are read.
    if (pRecord == nullptr || m_pInstance == nullptr || pRecord->m_path.empty())
        return false;
    if (pRecord->GetRoot() != static_cast<CDrawingElement*>(m_pInstance))
        return false;
    CDrawingElement* pLeaf = pRecord->GetLeaf();
    if (pLeaf == nullptr || pLeaf->GetEntityType() != KVR_Edge)
        return false;
    auto* pEdge = static_cast<CEdge*>(pLeaf);
    if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return false;
    // Both ends are carried into model coordinates first, because m_plane is given there.
    const CTransformation placement = pRecord->GetModelTransformation();
    return (placement * pEdge->GetStart()->GetPosition()).IsOn(m_plane) &&
           (placement * pEdge->GetEnd()->GetPosition()).IsOn(m_plane);
}

bool CMatchEdgesInGluePlane::AcceptEntity(CEntity* pEntity) const
{
    auto* pInstance = DYNAMIC_DOWNCAST(CComponentInstance, pEntity);
    return pInstance != nullptr && pInstance == m_pInstance;
}

bool CMatchEdgesInGluePlane::AcceptElement(CDrawingElement* pElement)
{
    return AcceptEntity(pElement);
}

// ---- ConstrainInputPoint

bool ConstrainInputPoint(const CMotionConstraint& constraint, const CRay3d& ray, double tolerance,
                         const CInputPointPtr& start, CInputPointPtr& current)
{
    // Reported as the handles report a null dereference, without making one.
    if (start.IsNull() || current.IsNull())
    {
        AfxAssertFailedLine("tools/inputpoint", __LINE__, "m_pInputPoint");
        return false;
    }
    CMotionConstraint* pAnchored = constraint.CreateThrough(start->GetPosition());
    if (pAnchored == nullptr)
        return false;
    CPoint3d p;
    if (!pAnchored->PickPoint(ray, p))
        AfxAssertFailedLine("tools/moveutils", __LINE__, "aok");
    // A point already on the anchored constraint is left untouched, with its inference.
    if (pAnchored->IsSatisfied(current->GetPosition()))
    {
        delete pAnchored;
        return false;
    }
    CMotionConstraint* pOwn = current->CreateMotionConstraint();
    CMotionConstraint* pBoth = pOwn != nullptr ? pAnchored->Combine(pOwn, false) : nullptr;
    bool bSlid = false;
    if (pBoth != nullptr)
    {
        CPoint3d q;
        if (!pBoth->PickPoint(ray, q))
            AfxAssertFailedLine("tools/moveutils", __LINE__, "aok");
        // With a tolerance of 0.5, a q lying 0.2 from p is taken; one lying 3 away would pull the
        // point off the pick ray's hit, so p wins. pOwn cannot be null here, since pBoth exists
        // only when pOwn does.
        if (p.Distance(q) < tolerance && pOwn->IsSatisfied(q))
        {
            current->SetPosition(q);
            bSlid = true;
        }
    }
    if (!bSlid)
        current = CInputPointPosition::Create(p);
    // Either of the last two may be null, which delete accepts.
    delete pAnchored;
    delete pOwn;
    delete pBoth;
    return true;
}
