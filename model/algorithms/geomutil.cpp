/*
 * Answers geometric queries on the elements of a component and repairs outer loops that fold back
 * on themselves. Point queries come in two kinds: the path searches descend into nested instances,
 * carrying the point into each definition's frame, while the collectors look at faces and edges of
 * the given level and append to whichever vectors the caller passed. FindGlueFace builds on the
 * path search, starting from the point GetInstanceBasePoint gives. RemoveLoopSpikes stands apart:
 * it is the one routine here that changes topology, asking FindSpike for the next fold until none
 * is left.
 */
#include "model/algorithms/geomutil.h"

#include <algorithm>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/lineutils.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/algorithms/faceclassifier.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/instancepath.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

bool CGeometryFinder::IsPointOnFace(const CPoint3d& p, CFace* pFace)
{
    // The plane test has to come first: the classifier works on the point's projection, so a point
    // far above the face would otherwise count as inside.
    if (pFace == nullptr || pFace->GetOuterLoop() == nullptr || !p.IsOn(pFace->GetPlane()))
        return false;
    CFaceClassifier classifier(pFace);
    return (classifier.ClassifyProjected(p) & (FC_PT_INSIDE | FC_PT_ON_EDGE | FC_PT_ON_VERTEX)) != 0;
}

// Works depth first and stops at the first hit, so an entity yields at most one path even when
// several of its nested elements touch the point. Entities other than edges, faces and instances
// answer 0.
int CGeometryFinder::FindPathToPoint(const CPoint3d& p, CEntity* pEntity, CInstancePath& path)
{
    if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
    {
        if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr ||
            !IsPointOnSegment(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition(), p,
                              g_lengthTolerance))
            return 0;
        path.Push(pEdge);
        return 1;
    }
    if (auto* pFace = dynamic_cast<CFace*>(pEntity))
    {
        if (!IsPointOnFace(p, pFace))
            return 0;
        path.Push(pFace);
        return 1;
    }
    if (auto* pInstance = dynamic_cast<CComponentInstance*>(pEntity))
    {
        CComponentDefinition* pDefinition = pInstance->GetDefinition();
        if (pDefinition == nullptr)
            return 0;
        // Pushed before the descent so that the path reads from the outside in; the inner calls
        // append behind it.
        path.Push(pInstance);
        // The definition's elements are stored in its own frame, so the point goes through the
        // inverse placement. For an instance moved by (10, 0, 0), the point (12, 1, 0) is looked
        // up as (2, 1, 0).
        const CPoint3d local = pInstance->GetTransform().GetInverse() * p;
        std::unique_ptr<IEntityIterator> pEntities(pDefinition->CreateIterator());
        CEntity* pInner = nullptr;
        while (pEntities->Next(pInner))
            if (FindPathToPoint(local, pInner, path) == 1)
                return 1;
        // Nothing inside matched, and failed inner calls have already undone their own pushes, so
        // this one pop restores the caller's path.
        path.Pop();
        return 0;
    }
    return 0;
}

// Elements that share the point each give a path: on the border of a face, both the edge and the
// face are reported if the iterator delivers both. Paths are appended in iterator order.
void CGeometryFinder::FindPathsToPoint(const CPoint3d& p, IEntityIterator* pEntities,
                                       std::vector<CInstancePath>& paths)
{
    if (pEntities == nullptr)
        return;
    CEntity* pEntity = nullptr;
    while (pEntities->Next(pEntity))
    {
        CInstancePath path;
        if (FindPathToPoint(p, pEntity, path) == 1)
            paths.push_back(path);
    }
}

void CGeometryFinder::FindPathsToPoint(const CPoint3d& p, CComponent* pComponent,
                                       std::vector<CInstancePath>& paths)
{
    if (pComponent == nullptr)
        return;
    std::unique_ptr<IEntityIterator> pEntities(pComponent->CreateIterator());
    FindPathsToPoint(p, pEntities.get(), paths);
}

// Looks at the component's direct elements and does not enter instances. Faces are compared by
// plane alone, wherever they lie in it.
void CGeometryFinder::CollectOnPlane(CComponent* pComponent, const CPlane& plane,
                                     std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges,
                                     std::vector<CFace*>* pFaces)
{
    if (pComponent == nullptr)
        return;
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        if (auto* pFace = dynamic_cast<CFace*>(pElement))
        {
            if (pFaces != nullptr && pFace->GetPlane().IsEqual(plane, false, g_lengthTolerance))
                pFaces->push_back(pFace);
            continue;
        }
        if (pVertices == nullptr && pEdges == nullptr)
            continue;
        auto* pEdge = dynamic_cast<CEdge*>(pElement);
        if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        // The ends are tested separately because an edge that merely touches the plane still
        // contributes its vertex, while the edge itself needs both ends on it.
        const bool bStartOn = pEdge->GetStart()->GetPosition().IsOn(plane);
        const bool bEndOn = pEdge->GetEnd()->GetPosition().IsOn(plane);
        if (pVertices != nullptr)
        {
            // Each vertex once: through its first edge.
            if (bStartOn && pEdge->GetStart()->IsFirstEdge(pEdge))
                pVertices->push_back(pEdge->GetStart());
            if (bEndOn && pEdge->GetEnd()->IsFirstEdge(pEdge))
                pVertices->push_back(pEdge->GetEnd());
        }
        if (pEdges != nullptr && bStartOn && bEndOn)
            pEdges->push_back(pEdge);
    }
}

// At an end, the edge is reported along with the vertex, but the vertex only when this is its
// first edge; other edges meeting there leave it out, which keeps it from being listed repeatedly.
void CGeometryFinder::CollectAtPointOnEdge(const CPoint3d& p, CEdge* pEdge, std::vector<CVertex*>* pVertices,
                                           std::vector<CEdge*>* pEdges)
{
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return;
    const bool bAtStart = pEdge->GetStart()->GetPosition().IsEqual(p, g_lengthTolerance);
    const bool bAtEnd = pEdge->GetEnd()->GetPosition().IsEqual(p, g_lengthTolerance);
    if (bAtStart)
    {
        if (pVertices != nullptr && pEdge->GetStart()->IsFirstEdge(pEdge))
            pVertices->push_back(pEdge->GetStart());
        if (pEdges != nullptr)
            pEdges->push_back(pEdge);
    }
    if (bAtEnd)
    {
        if (pVertices != nullptr && pEdge->GetEnd()->IsFirstEdge(pEdge))
            pVertices->push_back(pEdge->GetEnd());
        // An edge no longer than the tolerance can have both ends at the point; the start branch
        // has then added it already.
        if (pEdges != nullptr && !bAtStart)
            pEdges->push_back(pEdge);
    }
    if (!bAtStart && !bAtEnd && pEdges != nullptr &&
        IsPointOnSegment(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition(), p,
                         g_lengthTolerance))
        pEdges->push_back(pEdge);
}

// Edges in use are reached through their faces and loose edges directly, so the entities must
// include the face of an edge's first use for that edge to be found.
void CGeometryFinder::CollectAtPoint(const CPoint3d& p, IEntityIterator* pEntities,
                                     std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges,
                                     std::vector<CFace*>* pFaces)
{
    if (pEntities == nullptr)
        return;
    CEntity* pEntity = nullptr;
    while (pEntities->Next(pEntity))
    {
        if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        {
            // A flat face parallel to an axis plane has a box without thickness; growing it keeps
            // points that are off by rounding. The box of a face also covers its edges, so this
            // early exit loses none of them.
            CBoundingBox3d box = pFace->GetBoundingBox();
            box.Expand(g_lengthTolerance);
            if (!box.Contains(p))
                continue;
            if (pVertices != nullptr || pEdges != nullptr)
            {
                // A shared edge is examined through the face of its first use only.
                std::unique_ptr<CEnumEdge> pEdgesOfFace(pFace->EnumEdges());
                CEdge* pEdge = nullptr;
                while (pEdgesOfFace->Next(pEdge))
                    if (pEdge->GetEdgeUse() != nullptr && pEdge->GetEdgeUse()->GetFace() == pFace)
                        CollectAtPointOnEdge(p, pEdge, pVertices, pEdges);
            }
            if (pFaces != nullptr && IsPointOnFace(p, pFace))
                pFaces->push_back(pFace);
        }
        else if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            // An edge with a use is handled in the face branch; taking it here as well would list
            // it twice.
            if (pEdge->GetEdgeUse() == nullptr && (pVertices != nullptr || pEdges != nullptr))
                CollectAtPointOnEdge(p, pEdge, pVertices, pEdges);
        }
    }
}

void CGeometryFinder::CollectAtPoint(const CPoint3d& p, CComponent* pComponent,
                                     std::vector<CVertex*>* pVertices, std::vector<CEdge*>* pEdges,
                                     std::vector<CFace*>* pFaces)
{
    if (pComponent == nullptr)
        return;
    std::unique_ptr<IEntityIterator> pEntities(pComponent->CreateIterator());
    CollectAtPoint(p, pEntities.get(), pVertices, pEdges, pFaces);
}

namespace
{

// The first use (in ring order) that runs straight back along the use before it, or null.
CEdgeUse* FindSpike(CLoop* pLoop)
{
    CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
    if (pFirst == nullptr)
        return nullptr;
    CRay3d ray;
    CEdgeUse* pPrevious = pFirst->GetPrevious();
    // Seeded with the use before the first one, so that a fold at the corner where the ring closes
    // is seen in the first step.
    ray.Set(pPrevious->GetStart()->GetPosition(), pPrevious->GetEnd()->GetPosition());
    // A sound ring ends by coming back to pFirst; the bound stops the walk if it never does.
    const int bound = pLoop->GetEdgeBound();
    CEdgeUse* pUse = pFirst;
    for (int i = 0; i < bound; ++i)
    {
        const CPoint3d& start = pUse->GetStart()->GetPosition();
        const CPoint3d& end = pUse->GetEnd()->GetPosition();
        CUnitVector3d d(start, end);
        // Both tests are needed: a straight continuation also ends on the line but has a positive
        // dot product, and a sharp turn has a negative one but ends off the line.
        if (d.Dot(CVector3d(ray.GetDirection())) < 0.0 && end.IsOn(ray))
            return pUse;
        ray = CRay3d(end, d);
        pUse = pUse->GetNext();
        if (pUse == pFirst)
            break;
    }
    return nullptr;
}

} // namespace

bool RemoveLoopSpikes(CFace* pFace, CComponent* pComponent)
{
    CLoop* pOuter = pFace != nullptr ? pFace->GetOuterLoop() : nullptr;
    if (pOuter == nullptr)
        return false;
    // Every pass removes at least one use, so the passes are bounded by the loop's size.
    for (int passes = pOuter->CountEdges(); passes >= 0; --passes)
    {
        CEdgeUse* pU = FindSpike(pOuter);
        if (pU == nullptr)
            break;
        // The fold runs from A to B and back to C. With A and C the same vertex, the two uses
        // cancel as they are. Otherwise the longer edge is split at the far end of the shorter, so
        // that pP and pQ become the two uses covering the same stretch.
        CEdgeUse* pP = pU->GetPrevious();
        CVertex* pA = pP->GetStart();
        CVertex* pB = pP->GetEnd();
        CVertex* pC = pU->GetEnd();
        CEdgeUse* pQ = pU;
        if (pA != pC)
        {
            CEdge* pSplit = nullptr;
            CEdge* pNew = nullptr;
            if (pA->GetPosition().Distance(pB->GetPosition()) <=
                pB->GetPosition().Distance(pC->GetPosition()))
            {
                // With A at 0, B at 3 and C at -2, the edge from B to C is split at 0. The uses 0
                // to 3 and 3 to 0 go, and 0 to -2 stays.
                pSplit = pU->GetEdge();
                pNew = pSplit->Split(pA);
                pQ = pP->GetNext();
            }
            else
            {
                // With A at 0, B at 5 and C at 3, the edge from A to B is split at 3. The uses 3
                // to 5 and 5 to 3 go, and 0 to 3 stays.
                pSplit = pP->GetEdge();
                pNew = pSplit->Split(pC);
                pQ = pU->GetPrevious();
                pP = pU;
            }
            if (pNew == nullptr)
                break;
            // The half that goes with the spike is never added.
            if (pComponent != nullptr && (pQ == nullptr || pNew != pQ->GetEdge()))
                pComponent->AddEntity(pNew);
        }
        if (pP == nullptr || pQ == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "(NULL != pEU1) && (NULL != pEU2)");
            break;
        }
        // The edges are read before the uses are erased, since they are reached through them.
        CEdge* pEdgeP = pP->GetEdge();
        CEdge* pEdgeQ = pQ->GetEdge();
        pP->Erase();
        pQ->Erase();
        if (pEdgeP != pEdgeQ)
        {
            // The two edges cover the same stretch, so one is folded into the other. pEdgeQ is
            // deleted only if no use is left on it; another face may still need it.
            pEdgeP->MergeWith(pEdgeQ, pComponent);
            if (pEdgeQ->GetEdgeUse() == nullptr)
            {
                // pEdgeQ may be the split half that was not added to the component, and then there
                // is no component to take it out of.
                if (pComponent != nullptr && pComponent->ContainsElement(pEdgeQ))
                    pEdgeQ->EraseFrom(pComponent);
                else
                    pEdgeQ->Erase();
            }
        }
        if (pOuter->GetFirstEdgeUse() == nullptr)
            break;
    }
    // Removing folds can eat up a loop that encloses no area; false tells the caller that no
    // usable outline remains.
    return pOuter->GetFirstEdgeUse() != nullptr && pOuter->CountEdges() > 2;
}

// Intersects the edges' face lists, keeping the order of the first edge. Edges used by faces {F1,
// F2} and {F2, F3} leave {F2} and answer 1.
int FindCommonFaces(int nEdges, CEdge** edges, std::vector<CFace*>& faces)
{
    if (nEdges <= 0 || edges == nullptr || edges[0] == nullptr)
        return 0;
    faces.clear();
    // An edge can be used more than once by the same face, as on a fold, so repeats are dropped to
    // keep the count right.
    auto facesOf = [](CEdge* pEdge)
    {
        std::vector<CFace*> result;
        std::unique_ptr<CEnumFace> pFaces(pEdge->EnumFaces());
        CFace* pFace = nullptr;
        while (pFaces->Next(pFace))
            if (std::find(result.begin(), result.end(), pFace) == result.end())
                result.push_back(pFace);
        return result;
    };
    faces = facesOf(edges[0]);
    for (int i = 1; i < nEdges && !faces.empty(); ++i)
    {
        // A null edge has no faces, so nothing can be common to all of them.
        if (edges[i] == nullptr)
        {
            faces.clear();
            break;
        }
        std::vector<CFace*> others = facesOf(edges[i]);
        std::erase_if(faces, [&](CFace* pFace)
                      { return std::find(others.begin(), others.end(), pFace) == others.end(); });
    }
    return static_cast<int>(faces.size());
}

CPoint3d GetInstanceBasePoint(CComponentInstance* pInstance, bool bCenter)
{
    CComponentDefinition* pDefinition = pInstance != nullptr ? pInstance->GetDefinition() : nullptr;
    if (pDefinition == nullptr)
        return CPoint3d(0.0, 0.0, 0.0);
    const CBoundingBox3d& bounds = pDefinition->GetBounds();
    CPoint3d p = bCenter ? bounds.GetCenter() : bounds.GetMin();
    // Flattened before the placement is applied, so the base is the definition's own z 0 plane,
    // also for a tilted instance. Bounds from (0, 0, -1) to (4, 2, 3) give the centre point (2, 1,
    // 0), then placed.
    p.m_z = 0.0;
    return pInstance->GetTransform() * p;
}

// The first suitable path wins, in the component's iteration order. An instance that already sits
// in the component can find its own underside, so the caller has to put it in pExclude to avoid
// that.
CEntity* FindGlueFace(CComponent* pComponent, CComponentInstance* pInstance, CEntitySet* pExclude,
                      bool bCenter)
{
    if (pComponent == nullptr || pInstance == nullptr)
        return nullptr;
    const CPoint3d p = GetInstanceBasePoint(pInstance, bCenter);
    const CTransformation& placement = pInstance->GetTransform();
    const CPlane base(placement.GetOrigin(), placement.GetZAxis());
    std::vector<CInstancePath> paths;
    CGeometryFinder::FindPathsToPoint(p, pComponent, paths);
    for (const CInstancePath& path : paths)
    {
        // Tested on the outermost entity, so excluding an instance also excludes what is nested in
        // it.
        if (pExclude != nullptr && pExclude->Contains(path.GetOutermost()))
            continue;
        auto* pFace = dynamic_cast<CFace*>(path.GetInnermost());
        if (pFace == nullptr)
            continue;
        // The face's plane is in the frame of its innermost definition; the path's transformation
        // brings it to the component's frame, where the base plane is given.
        const CPlane plane = path.GetTransformation() * pFace->GetPlane();
        if (!plane.IsEqual(base, false, g_lengthTolerance))
            continue;
        if (CComponentInstance* pOuter = path.GetInstance(0))
            return pOuter;
        return pFace;
    }
    return nullptr;
}
