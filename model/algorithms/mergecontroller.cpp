/*
 * Turns a set of edited entities and the geometry around them back into a joined-up model. A run
 * first gathers bounds and nearby elements, then adds vertices at crossings, merges vertices,
 * heals the edges at them, splits curves, and goes on to faces and glued instances. Each stage
 * reads what the one before left in m_nearby, m_mergedVertices and m_mergedVertexEdges, so the
 * order matters. Any stage may erase entities, and the undo manager reports this through
 * OnEntityErased, which nulls slots and fills m_erased. Walks therefore work on copies or by index
 * and test IsErased before they touch a pointer again.
 */
#include "model/algorithms/mergecontroller.h"

#include <algorithm>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/segmentintersection.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/algorithms/geomutil.h"
#include "model/algorithms/octree.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/relationship.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

namespace
{

// Nulls the slot instead of removing it, so the vector keeps its length and the loop and face
// lists of HealEdges stay matched by index. The search runs from the back and clears one match per
// call.
template <class T> void ClearLast(std::vector<T*>* pVector, const CEntity* pEntity)
{
    if (pVector == nullptr)
        return;
    for (auto it = pVector->rbegin(); it != pVector->rend(); ++it)
    {
        if (*it == pEntity)
        {
            *it = nullptr;
            return;
        }
    }
}

// Takes a copy of the loops, because callers go on to erase or merge the edge and an enumerator
// over it would not outlast that. The caller of EnumLoops owns the enumerator, hence the
// unique_ptr.
std::vector<CLoop*> LoopsOf(CEdge* pEdge)
{
    std::vector<CLoop*> loops;
    std::unique_ptr<CEnumLoop> pLoops(pEdge->EnumLoops());
    CLoop* pLoop = nullptr;
    while (pLoops->Next(pLoop))
        loops.push_back(pLoop);
    return loops;
}

// The tolerance margin gives thickness to a segment that runs along an axis, whose box would
// otherwise be flat in two directions, and lets boxes that only just miss each other still meet.
CBoundingBox3d SegmentBox(const CPoint3d& a, const CPoint3d& b)
{
    CBoundingBox3d box;
    box.Add(a);
    box.Add(b);
    box.Expand(g_lengthTolerance);
    return box;
}

// An empty range counts as zero length, since its minimum and maximum do not describe a real span.
double Extent(const CRange& range)
{
    return range.IsEmpty() ? 0.0 : range.GetMax() - range.GetMin();
}

} // namespace

// The size is read afresh on each call, so elements appended during a walk are reached as well. At
// the end the index stays put: if the vector grows afterwards, a further call goes on with the new
// elements.
bool CSubmodelIterator::Next(CEntity*& out)
{
    while (m_pElements != nullptr && m_index < static_cast<int>(m_pElements->size()))
    {
        CDrawingElement* pElement = (*m_pElements)[static_cast<size_t>(m_index++)];
        if (pElement != nullptr)
        {
            out = pElement;
            return true;
        }
    }
    out = nullptr;
    return false;
}

// ---- life cycle

bool CMergeController::s_bIntersectEdges = true;

// Registers with the undo manager that is active now. Without one the controller hears of no
// erasures, m_erased stays empty and nothing clears stale slots.
CMergeController::CMergeController(CComponent* pComponent, CEntitySet* pEntities)
    : m_pComponent(pComponent), m_pEntities(pEntities), m_pLoopsInProgress(nullptr),
      m_pFacesInProgress(nullptr), m_bListening(false)
{
    m_bounds.SetEmpty();
    m_nearbyBounds.SetEmpty();
    if (g_pActiveUndoManager != nullptr)
    {
        g_pActiveUndoManager->AddListener(this);
        m_bListening = true;
    }
}

CMergeController::~CMergeController()
{
    // The flag keeps a controller that never registered from being removed from a manager that
    // became active later.
    if (m_bListening && g_pActiveUndoManager != nullptr)
        g_pActiveUndoManager->RemoveListener(this);
}

void CMergeController::OnEntityCreated(CEntity* pEntity)
{
    // Called from the entity's base constructor: the address is all there is to read yet.
    m_erased.erase(pEntity);
}

// Keeps each list the controller holds free of the erased entity. The casts need the entity's full
// type, so this has to run while the object still exists.
void CMergeController::OnEntityErased(CEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    // Recorded by address before anything else, so IsErased answers correctly without reading the
    // entity.
    m_erased.insert(pEntity);
    if (m_pEntities != nullptr)
        m_pEntities->Remove(pEntity);
    if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity))
    {
        ClearNearbyEntry(pElement);
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            // The set never keeps an erased edge: later steps would read it.
            if (m_mergedVertexEdges.erase(pEdge) != 0 && !m_attachedEdgeVector.empty())
            {
                auto it = std::find(m_attachedEdgeVector.rbegin(), m_attachedEdgeVector.rend(), pEdge);
                if (it != m_attachedEdgeVector.rend())
                    *it = nullptr;
                else
                    KV_ASSERT(0);
            }
        }
        else if (auto* pFace = dynamic_cast<CFace*>(pElement))
        {
            // Has an effect only while HealEdges has its local lists hooked up; at other times the
            // pointer is null and ClearLast returns at once.
            ClearLast(m_pFacesInProgress, pFace);
        }
        return;
    }
    if (pEntity->GetEntityType() == KVR_Loop)
        ClearLast(m_pLoopsInProgress, pEntity);
    else if (auto* pVertex = dynamic_cast<CVertex*>(pEntity))
        m_mergedVertices.erase(pVertex);
}

// Empties the sets wholesale instead of entity by entity. m_pEntities belongs to the caller, who
// finds it empty afterwards.
void CMergeController::OnModelEvent(CKorvantaModel* pModel)
{
    if (m_pEntities != nullptr)
        m_pEntities->clear();
    m_mergedVertices.clear();
}

// Nulls the slot so that the positions after it do not shift under the index walk in MergeVertices
// or a running CSubmodelIterator. Readers of m_nearby must therefore accept null entries.
void CMergeController::ClearNearbyEntry(const CEntity* pEntity)
{
    auto it = std::find(m_nearby.begin(), m_nearby.end(), pEntity);
    if (it != m_nearby.end())
        *it = nullptr;
}

// ---- the pipeline

void CMergeController::CollectBounds(bool bWithFaceEdges)
{
    m_bounds.SetEmpty();
    if (m_pEntities == nullptr)
        return;
    // Works on a copy and adds the face edges only after the loop, so the set is not changed while
    // it is walked.
    std::vector<CEntity*> entities;
    m_pEntities->GetEntities(entities);
    std::vector<CEntity*> faceEdges;
    for (CEntity* pEntity : entities)
    {
        if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity))
        {
            pElement->AddBounds(m_bounds);
            if (auto* pFace = dynamic_cast<CFace*>(pElement); pFace != nullptr && bWithFaceEdges)
            {
                // With bWithFaceEdges the edges of a controlled face become controlled too, so
                // crossings and overlaps are later looked for along its border and not only at
                // loose edges.
                std::unique_ptr<CEnumEdge> pEdges(pFace->EnumEdges());
                CEdge* pEdge = nullptr;
                while (pEdges->Next(pEdge))
                    faceEdges.push_back(pEdge);
            }
        }
        else if (auto* pVertex = dynamic_cast<CVertex*>(pEntity))
        {
            m_bounds.Add(pVertex->GetPosition());
        }
    }
    m_pEntities->Add(faceEdges);
    // A set that holds one vertex would give a box without size; the margin lets elements that
    // touch it within tolerance count as nearby.
    m_bounds.Expand(g_lengthTolerance);
}

// Needs m_bounds, so CollectBounds has to come first. An element is taken when its box meets
// m_bounds, but its whole box goes into m_nearbyBounds, which can thus reach well beyond m_bounds
// and is wide enough to hold each collected edge in the octree.
void CMergeController::CollectNearby()
{
    m_nearby.clear();
    m_nearbyBounds.SetEmpty();
    if (m_pComponent == nullptr || m_bounds.IsEmpty())
        return;
    for (CDrawingElement* pElement : m_pComponent->GetElements())
    {
        if (pElement == nullptr)
            continue;
        CBoundingBox3d box = pElement->GetBoundingBox();
        if (!box.IsEmpty() && box.Intersects(m_bounds))
        {
            m_nearby.push_back(pElement);
            m_nearbyBounds += box;
        }
    }
}

// The full pipeline. The lists in progress and m_erased are reset first, because addresses noted
// in an earlier run could now belong to living entities.
bool CMergeController::Merge(bool bGlueInstances, bool bKeepOutsideFaces, bool bIntersectEdges,
                             CEntity* pExcluded)
{
    m_pLoopsInProgress = nullptr;
    m_pFacesInProgress = nullptr;
    m_erased.clear();
    CollectBounds(true);
    CollectNearby();
    if (bIntersectEdges)
        IntersectEdges();
    // Noted before the merging steps, which can change m_pEntities. Instances erased in between
    // are skipped by GlueInstances.
    std::vector<CComponentInstance*> instances;
    if (bGlueInstances && m_pEntities != nullptr)
        for (CEntity* pEntity : *m_pEntities)
        {
            // The type is read through a null check, with -1 matching none of the three kinds. The
            // static_cast relies on groups and images being component instances as well.
            const int type = pEntity != nullptr ? pEntity->GetEntityType() : -1;
            if (type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image)
                instances.push_back(static_cast<CComponentInstance*>(pEntity));
        }
    const bool bChanged = MergeVertices(false);
    // Runs only after a change, since HealEdges looks at nothing but the edges around merged
    // vertices.
    if (bChanged)
        HealEdges();
    // Runs even when no vertex merged: a new edge that ends on an existing curve vertex makes a
    // branch without any merge.
    SplitCurvesAtBranches();
    if (bChanged)
    {
        RefitPlanesAtMergedVertices();
        ResolveOverlapsAtMergedVertices();
    }
    CleanUpInnerLoops();
    bool bResult = FindFaces(bKeepOutsideFaces);
    if (!instances.empty() && GlueInstances(instances, pExcluded))
        bResult = true;
    if (bIntersectEdges && m_pEntities != nullptr)
    {
        // Copied first, because resolving one edge may erase others, and OnEntityErased then
        // removes them from m_pEntities. The IsErased test skips those that went in the meantime.
        std::vector<CEdge*> edges;
        for (CEntity* pEntity : *m_pEntities)
            if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
                edges.push_back(pEdge);
        for (CEdge* pEdge : edges)
            if (!IsErased(pEdge))
                ResolveOverlapsAtEdge(pEdge);
    }
    return bResult || !m_mergedVertices.empty();
}

bool CMergeController::GlueInstances(const std::vector<CComponentInstance*>& instances, CEntity* pExcluded)
{
    // The search set starts as a copy, so adding pExcluded does not alter the caller's entities.
    CEntitySet exclude;
    if (m_pEntities != nullptr)
        exclude = *m_pEntities;
    if (pExcluded != nullptr)
        exclude.Add(pExcluded);
    bool bGlued = false;
    for (CComponentInstance* pInstance : instances)
    {
        if (IsErased(pInstance))
            continue;
        CComponentDefinition* pDefinition = pInstance->GetDefinition();
        CComponentBehavior* pBehavior = pDefinition != nullptr ? pDefinition->GetBehavior() : nullptr;
        std::vector<CRelationship*> driven;
        // Leaves out instances whose definition does not align, and those already driven by a
        // relationship, so repeated merges do not glue the same instance twice.
        if (pBehavior == nullptr || !pBehavior->GetAlign() || pInstance->GetDrivenRelationships(driven) != 0)
            continue;
        CEntity* pFace = FindGlueFace(m_pComponent, pInstance, &exclude, true);
        if (pFace == nullptr || m_pComponent->GetRelationships() == nullptr)
            continue;
        auto* pRelationship = new CRelationship;
        // The face drives and the instance follows. The relationship is filled in before it is
        // handed to the component's relationship collection.
        pRelationship->SetDriving(pFace);
        pRelationship->SetDriven(pInstance);
        m_pComponent->GetRelationships()->AddRelationship(pRelationship);
        bGlued = true;
    }
    return bGlued;
}

// The short form of Merge: face edges are not added to the set, no crossings are cut and no faces
// are found. It passes true for bSnap, so a vertex that lies almost on an edge is moved exactly
// onto it before the split.
bool CMergeController::MergeVerticesOnly()
{
    m_pLoopsInProgress = nullptr;
    m_pFacesInProgress = nullptr;
    m_erased.clear();
    CollectBounds(false);
    CollectNearby();
    const bool bChanged = MergeVertices(true);
    if (bChanged)
        HealEdges();
    SplitCurvesAtBranches();
    if (bChanged)
        RefitPlanesAtMergedVertices();
    return bChanged;
}

// ---- crossings

bool CMergeController::IntersectEdges()
{
    if (m_pEntities == nullptr || m_nearbyBounds.IsEmpty())
        return false;
    CEdgeOctree tree(m_nearbyBounds);
    {
        CSubmodelIterator elements(&m_nearby);
        CEntity* pEntity = nullptr;
        while (elements.Next(pEntity))
            if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
                tree.Insert(pEdge);
    }
    // A third of the size in each direction is the yardstick for a long edge.
    const double dx = Extent(m_nearbyBounds.XRange()) / 3.0;
    const double dy = Extent(m_nearbyBounds.YRange()) / 3.0;
    const double dz = Extent(m_nearbyBounds.ZRange()) / 3.0;
    std::vector<CEntity*> created;
    std::vector<CEntity*> controlled;
    // A copy of the set, as the new vertices are kept apart in created and added after the loop.
    m_pEntities->GetEntities(controlled);
    for (CEntity* pEntity : controlled)
    {
        auto* pEdge = dynamic_cast<CEdge*>(pEntity);
        if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        const CPoint3d a = pEdge->GetStart()->GetPosition();
        const CPoint3d b = pEdge->GetEnd()->GetPosition();
        const CBoundingBox3d box = SegmentBox(a, b);
        const double ex = Extent(box.XRange());
        const double ey = Extent(box.YRange());
        const double ez = Extent(box.ZRange());
        CStableSet<CEdge> candidates;
        // An edge counts as long when its box covers more than a ninth of the whole in some plane.
        // With nearby bounds of 9 by 9, dx * dy is 9: a diagonal edge with a 4 by 4 box gives 16
        // and is cut in thirds, one with a 2 by 2 box gives 4 and asks with a single box.
        if (dx * dy < ex * ey || dx * dz < ex * ez || dz * dy < ey * ez)
        {
            // A long edge asks with the boxes of its thirds, which keeps the candidates few.
            const CPoint3d p1(2.0 / 3.0, a, 1.0 / 3.0, b);
            // The weights add up to one. From 0 to 9 along x, p1 lies at 3 and p2 at 6.
            const CPoint3d p2(1.0 / 3.0, a, 2.0 / 3.0, b);
            // One edge can turn up in several of the three boxes; the set keeps it once, so a
            // crossing is not made three times.
            tree.GetEdgesInBox(SegmentBox(a, p1), candidates);
            tree.GetEdgesInBox(SegmentBox(p1, p2), candidates);
            tree.GetEdgesInBox(SegmentBox(p2, b), candidates);
        }
        else
        {
            tree.GetEdgesInBox(box, candidates);
        }
        for (CEdge* pOther : candidates)
        {
            if (pOther == pEdge || pOther->GetStart() == nullptr || pOther->GetEnd() == nullptr)
                continue;
            CPoint3d crossing;
            int code = IntersectSegments(crossing, a, b, pOther->GetStart()->GetPosition(),
                                         pOther->GetEnd()->GetPosition(), nullptr, nullptr);
            // Both hits must be interior. Where an edge ends on another, the end vertex is already
            // there and MergeVertices splits the other edge at it. If both crossing edges are
            // controlled, the point is made twice, and the vertex index folds the two vertices
            // into one.
            if (code == (kHitAInterior | kHitBInterior))
                created.push_back(new CVertex(crossing));
        }
    }
    tree.Clear();
    m_pEntities->Add(created);
    return !created.empty();
}

// ---- vertices

bool CMergeController::MergeVertices(bool bSnap)
{
    COctree* pIndex = COctree::GetInstance(m_pComponent);
    bool bChanged = false;
    // Walks by index with a fresh size check, as a merge can erase edges and null their slots on
    // the way.
    for (size_t i = 0; i < m_nearby.size(); ++i)
    {
        auto* pEdge = dynamic_cast<CEdge*>(m_nearby[i]);
        // Edges whose box met m_bounds can still pass it by; the segment test leaves those alone.
        if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr ||
            !m_bounds.IntersectsSegment(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition()))
            continue;
        for (int end = 0; end < 2; ++end)
        {
            // Each end is read only when its turn comes, since merging the start may have changed
            // the edge.
            CVertex* pVertex = end == 0 ? pEdge->GetStart() : pEdge->GetEnd();
            if (pVertex == nullptr)
                continue;
            CVertex* pKept = pIndex->FindOrInsert(pVertex);
            // The index answers with the vertex it already holds at that place, or with pVertex
            // itself when the place was free. Only a different vertex means a merge, and the one
            // found first survives.
            if (pKept != nullptr && pKept != pVertex)
            {
                pKept->Merge(pVertex);
                m_mergedVertices.insert(pKept);
                bChanged = true;
            }
        }
    }
    // The call stands on the left of the or, so it runs even when bChanged is already true.
    bChanged = MergeControlledVertices() || bChanged;

    CSubmodelIterator elements(&m_nearby);
    CEntity* pEntity = nullptr;
    std::vector<CVertex*> vertices;
    while (elements.Next(pEntity))
    {
        auto* pEdge = dynamic_cast<CEdge*>(pEntity);
        if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        CBoundingBox3d box = pEdge->GetBoundingBox();
        box.Expand(g_lengthTolerance);
        // The two ends of the edge lie in its own box, so fewer than three hits means there is no
        // other vertex to test.
        if (pIndex->GetVerticesInBox(box, vertices) < 3)
            continue;
        const CPoint3d s = pEdge->GetStart()->GetPosition();
        CPoint3d t = pEdge->GetEnd()->GetPosition();
        CUnitVector3d d(s, t);
        double length = s.Distance(t);
        if (length <= 0.0 || !d.IsNonZero())
            continue;
        for (CVertex* pVertex : vertices)
        {
            if (IsErased(pVertex) || pEdge->UsesVertex(pVertex) || IsErased(pEdge))
                continue;
            const CVector3d w = pVertex->GetPosition() - s;
            const double along = d.Dot(w);
            // As d has length one, the cross product gives the distance from the line and the dot
            // product the position along it. On an edge of length 10, a vertex at 4 passes, while
            // one within tolerance of 0 or 10 belongs to an end. The negated comparisons also turn
            // away values that are not numbers.
            if (!(d.Cross(w).LengthSquared() < g_lengthToleranceSquared) || !(g_lengthTolerance <= along) ||
                !(along <= length - g_lengthTolerance))
                continue;
            if (bSnap)
            {
                const CPoint3d point(s, along, d);
                if (!pVertex->GetPosition().IsEqual(point, g_lengthTolerance))
                    AfxAssertFailedLine(__FILE__, __LINE__, "pVertex->GetPosition() == point");
                pVertex->SetPosition(point);
            }
            CEdge* pNew = pEdge->SplitAndMerge(pVertex);
            m_mergedVertices.insert(pVertex);
            if (pNew != nullptr)
            {
                // The new piece inherits the control of the edge it came from, so later steps
                // treat both alike.
                if (m_pEntities != nullptr && m_pEntities->Contains(pEdge))
                    m_pEntities->Add(pNew);
                // Appended to the list being walked, so the new piece gets its own turn and can be
                // split again.
                m_nearby.push_back(pNew);
                // The start s is kept and only the end is read again. On an edge from 0 to 10 with
                // vertices at 7 and then 4, the split at 7 leaves a length of 7, and 4 still falls
                // inside it.
                t = pEdge->GetEnd()->GetPosition();
                d = CUnitVector3d(s, t);
                length = s.Distance(t);
                bChanged = true;
            }
        }
    }
    // The index is valid only for this operation. MergeControlledVertices shares it, so it must
    // run before this point.
    COctree::DeleteInstances();
    return bChanged;
}

// Covers entities that the pass over nearby edges does not reach, above all loose vertices such as
// those from IntersectEdges.
bool CMergeController::MergeControlledVertices()
{
    if (m_pEntities == nullptr)
        return false;
    COctree* pIndex = COctree::GetInstance(m_pComponent);
    std::vector<CEntity*> entities;
    m_pEntities->GetEntities(entities);
    bool bMerged = false;
    auto lookUp = [&](CVertex* pVertex)
    {
        // Checked on every call, because an earlier merge may have erased a vertex still waiting
        // in a copied list.
        if (pVertex == nullptr || IsErased(pVertex))
            return;
        CVertex* pKept = pIndex->FindOrInsert(pVertex);
        if (pKept != nullptr && pKept != pVertex)
        {
            pKept->Merge(pVertex);
            m_mergedVertices.insert(pKept);
            bMerged = true;
        }
    };
    for (CEntity* pEntity : entities)
    {
        // Once something has merged, an entity may have left the set without being marked erased;
        // the membership test leaves it out.
        if (IsErased(pEntity) || (bMerged && !m_pEntities->Contains(pEntity)))
            continue;
        if (auto* pVertex = dynamic_cast<CVertex*>(pEntity))
        {
            lookUp(pVertex);
        }
        else if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            lookUp(pEdge->GetStart());
            // Merging the start vertex can erase the edge, so it is tested again before its end is
            // read.
            if (!IsErased(pEdge))
                lookUp(pEdge->GetEnd());
        }
        else if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        {
            // The corners are copied first, since merging them changes the loops the enumerator
            // walks.
            std::vector<CVertex*> corners;
            std::unique_ptr<CEnumVertex> pCorners(pFace->EnumVertices());
            CVertex* pVertex = nullptr;
            while (pCorners->Next(pVertex))
                corners.push_back(pVertex);
            for (CVertex* pCorner : corners)
                lookUp(pCorner);
        }
    }
    return bMerged;
}

// ---- edges

void CMergeController::CollectMergedVertexEdges()
{
    m_mergedVertexEdges.clear();
    for (CVertex* pVertex : m_mergedVertices)
        for (int i = 0; i < pVertex->CountEdges(); ++i)
            if (CEdge* pEdge = pVertex->GetEdge(i))
                m_mergedVertexEdges.insert(pEdge);
}

// Works in two rounds on the edges around merged vertices: edges without length go first, then of
// two edges between the same vertices one is folded into the other. Loops that lose an edge are
// passed to CleanUpDegenerateLoops each time.
void CMergeController::HealEdges()
{
    CollectMergedVertexEdges();
    std::vector<CEdge*> removed;
    std::vector<CEdge*> curveEdges;
    // Walks a copy, as edges leave m_mergedVertexEdges during the loop.
    std::vector<CEdge*> edges(m_mergedVertexEdges.begin(), m_mergedVertexEdges.end());

    // Degenerate edges.
    for (CEdge* pEdge : edges)
    {
        if (m_mergedVertexEdges.count(pEdge) == 0)
            continue;
        CVertex* pStart = pEdge->GetStart();
        CVertex* pEnd = pEdge->GetEnd();
        const bool bDegenerate =
            pStart == pEnd || (pStart != nullptr && pEnd != nullptr &&
                               pStart->GetPosition().IsEqual(pEnd->GetPosition(), g_lengthTolerance));
        if (!bDegenerate)
        {
            // Keeps one surviving edge for each curve, from which the curve can find its ends
            // again if it lost them.
            CCurve* pCurve = pEdge->GetCurve();
            if (pCurve != nullptr && std::none_of(curveEdges.begin(), curveEdges.end(),
                                                  [&](CEdge* p) { return p->GetCurve() == pCurve; }))
                curveEdges.push_back(pEdge);
            continue;
        }
        // Asked before the edge is erased, while it still knows its loops.
        std::vector<CLoop*> loops = LoopsOf(pEdge);
        if (m_pEntities != nullptr)
            m_pEntities->Remove(pEdge);
        // Only a curve that other edges share is taken off here.
        if (CCurve* pCurve = pEdge->GetCurve(); pCurve != nullptr && pCurve->GetReferenceCount() > 1)
        {
            // Read before the edge lets go of the curve. If the edge was first or last, the first
            // edge is set to null as a mark that the ends must be found again.
            const bool bEnd = pCurve->GetFirstEdge() == pEdge || pCurve->GetLastEdge() == pEdge;
            pEdge->SetCurve(nullptr);
            pCurve->Release();
            // A curve without a first edge is settled again below.
            if (bEnd)
                pCurve->SetFirstEdge(nullptr);
        }
        m_mergedVertexEdges.erase(pEdge);
        m_pComponent->EraseEntity(pEdge);
        CleanUpDegenerateLoops(loops);
        removed.push_back(pEdge);
    }
    for (CEdge* pEdge : removed)
    {
        // An erased edge left the lists when it was erased, and one made in this operation is
        // gone already: the ordered set must not read it.
        if (IsErased(pEdge))
            continue;
        m_mergedVertexEdges.erase(pEdge);
        ClearNearbyEntry(pEdge);
    }
    for (CEdge* pEdge : curveEdges)
    {
        if (IsErased(pEdge))
            continue;
        // The null first edge is the mark set above; curves that kept both ends are left as they
        // are.
        if (CCurve* pCurve = pEdge->GetCurve(); pCurve != nullptr && pCurve->GetFirstEdge() == nullptr)
            pCurve->RecomputeEnds(pEdge);
    }

    // Duplicate edges: two edges between the same two vertices become one.
    edges.assign(m_mergedVertexEdges.begin(), m_mergedVertexEdges.end());
    for (CEdge* pB : edges)
    {
        if (m_mergedVertexEdges.count(pB) == 0 || IsErased(pB))
            continue;
        CVertex* pS = pB->GetStart();
        CVertex* pT = pB->GetEnd();
        if (pS == nullptr || pT == nullptr)
            continue;
        // Searches the edges at the start vertex for another that leads to the same far vertex. Of
        // three parallel edges, the first visited is folded into a second and that into the third,
        // which then finds no partner and stays.
        CEdge* pA = nullptr;
        for (int i = 0; i < pS->CountEdges() && pA == nullptr; ++i)
        {
            CEdge* pCandidate = pS->GetEdge(i);
            if (pCandidate != nullptr && pCandidate != pB && pCandidate->GetOtherVertex(pS) == pT)
                pA = pCandidate;
        }
        if (pA == nullptr)
            continue;
        if (CCurve* pCurve = pB->GetCurve())
        {
            // A curve must not be lost with pB. If pA has none it takes over the curve, including
            // the place of first or last edge; if it has one already, pB's curve is dissolved.
            if (pA->GetCurve() == nullptr)
            {
                pA->SetCurve(pCurve);
                pB->SetCurve(nullptr);
                pCurve->Release();
                if (pCurve->GetFirstEdge() == pB)
                    pCurve->SetFirstEdge(pA);
                if (pCurve->GetLastEdge() == pB)
                    pCurve->SetLastEdge(pA);
                pA->ClearCurveDirection();
                pCurve->UpdateFromVertices(true, false);
            }
            else
            {
                pB->DissolveCurve();
            }
        }
        std::vector<CLoop*> loops = LoopsOf(pA);
        std::vector<CFace*> faces;
        for (CLoop* pLoop : loops)
            faces.push_back(pLoop->GetFace());
        // Hooks the two lists up so that OnEntityErased can null loops and faces which MergeWith
        // erases. Both are locals, so the pointers are reset right after the call.
        m_pLoopsInProgress = &loops;
        m_pFacesInProgress = &faces;
        pA->MergeWith(pB, m_pComponent);
        m_pLoopsInProgress = nullptr;
        m_pFacesInProgress = nullptr;
        if (!IsErased(pA))
        {
            // The more visible edge wins: the result stays soft only if both edges were soft, and
            // hidden only if both were hidden.
            if (!pB->IsSoft())
            {
                pA->SetSoft(false);
                pA->SetSmooth(false);
            }
            if (!pB->IsHiddenFlag())
                pA->SetHidden(false);
        }
        if (m_pEntities != nullptr)
            m_pEntities->Remove(pB);
        m_mergedVertexEdges.erase(pB);
        if (!IsErased(pB))
            m_pComponent->EraseEntity(pB);
        removed.push_back(pB);
        std::vector<CLoop*> remaining;
        for (size_t i = 0; i < loops.size(); ++i)
        {
            CLoop* pLoop = loops[i];
            CFace* pFace = faces[i];
            // Loop and face share an index and should be cleared together; a pair with just one of
            // them null is reported and skipped.
            if ((pLoop == nullptr) != (pFace == nullptr))
            {
                AfxAssertFailedLine(__FILE__, __LINE__, "NULL == pLoop && NULL == pFace");
                continue;
            }
            // The merge may have taken the loop from the face noted earlier, so only loops still
            // in place are cleaned up.
            if (pLoop != nullptr && pFace->HasLoop(pLoop))
                remaining.push_back(pLoop);
        }
        CleanUpDegenerateLoops(remaining);
    }
    for (CEdge* pEdge : removed)
    {
        // An erased edge left the lists when it was erased, and one made in this operation is
        // gone already: the ordered set must not read it.
        if (IsErased(pEdge))
            continue;
        m_mergedVertexEdges.erase(pEdge);
        ClearNearbyEntry(pEdge);
    }
}

// ---- curves

void CMergeController::SplitCurvesAtBranches()
{
    std::vector<CCurve*> stack;
    auto push = [&stack](CCurve* pCurve)
    {
        // Compares only with the curves still waiting, so one that was handled already can be
        // queued again after a split.
        if (pCurve != nullptr && std::find(stack.rbegin(), stack.rend(), pCurve) == stack.rend())
            stack.push_back(pCurve);
    };
    for (CDrawingElement* pElement : m_nearby)
    {
        auto* pEdge = dynamic_cast<CEdge*>(pElement);
        if (pEdge == nullptr)
            continue;
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
        {
            if (pVertex == nullptr)
                continue;
            for (int i = 0; i < pVertex->CountEdges(); ++i)
                if (CEdge* pAt = pVertex->GetEdge(i))
                    push(pAt->GetCurve());
        }
    }
    // Each split makes the curve shorter, so the work is bounded by the edges of the curves.
    int guard = 100000;
    while (!stack.empty() && guard-- > 0)
    {
        CCurve* pCurve = stack.back();
        stack.pop_back();
        if (IsErased(pCurve) || pCurve->GetFirstEdge() == nullptr)
            continue;
        std::vector<CVertex*> vertices;
        pCurve->GetVertices(vertices);
        // Starts at the second vertex, since a curve needs no split at its start. At the end of an
        // open curve only one of its edges is found, pEdge1 stays null and the vertex is passed
        // over.
        for (size_t v = 1; v < vertices.size(); ++v)
        {
            CVertex* pVertex = vertices[v];
            const int n = pVertex->CountEdges();
            if (n <= 2)
                continue;
            // Counts the edges beyond the two of this curve, then takes off those that do not
            // count as a branch. With n = 4, one soft and one plain hard edge, count goes from 2
            // to 1 and the curve is split; with two soft edges it reaches 0 and the curve stays
            // whole.
            int count = n - 2;
            CEdge* pEdge0 = nullptr;
            CEdge* pEdge1 = nullptr;
            for (int i = n - 1; i >= 0; --i)
            {
                CEdge* pEdge = pVertex->GetEdge(i);
                if (pEdge == nullptr)
                    continue;
                if (pEdge->GetCurve() == pCurve)
                {
                    if (pEdge0 == nullptr)
                        pEdge0 = pEdge;
                    else if (pEdge1 == nullptr)
                        pEdge1 = pEdge;
                    else
                        KV_ASSERT(0);
                    continue;
                }
                if (pEdge->IsSoft())
                {
                    --count;
                    continue;
                }
                CEdge* pFirst = nullptr;
                CEdge* pSecond = nullptr;
                CVertex* pFar = pEdge->GetOtherVertex(pVertex);
                // An edge without a curve and with fewer than three uses, which leads to a vertex
                // on a different curve, only links two neighbouring curves and is no branch.
                if (pEdge->CountEdgeUses() < 3 && pEdge->GetCurve() == nullptr && pFar != nullptr &&
                    pFar->FindCurveEdgePair(pFirst, pSecond) && pFirst->GetCurve() != pCurve)
                    --count;
            }
            if (count == 0 || pEdge0 == nullptr || pEdge1 == nullptr)
                continue;
            pCurve->SplitAtVertex(pVertex, pEdge0, pEdge1);
            // Different curves on the two edges show that the split took place. Both parts are
            // queued for their remaining vertices, and the loop ends because its vertex list
            // describes the curve as it was before.
            if (pEdge0->GetCurve() != pEdge1->GetCurve())
            {
                if (pEdge0->GetCurve() == nullptr)
                    AfxAssertFailedLine(__FILE__, __LINE__, "pEdge0->GetCurvePtr()");
                if (pEdge1->GetCurve() == nullptr)
                    AfxAssertFailedLine(__FILE__, __LINE__, "pEdge1->GetCurvePtr()");
                push(pEdge0->GetCurve());
                push(pEdge1->GetCurve());
                break;
            }
        }
    }
}
