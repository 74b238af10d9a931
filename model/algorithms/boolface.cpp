/*
 * Combines two coplanar faces by intersection, union, subtraction or split. CombineStep cleans
 * both faces, merges their coincident vertices, cuts edges where the boundaries cross, classes
 * each edge against the other face and walks the wanted edges into new loops on m_pFace. Classes
 * and walk marks are stored on the edges, which the two faces may share, so the order of the steps
 * matters. The input faces are themselves cleaned and split, even when the operation then fails.
 * BuildResultFaces later turns the collected loops into separate faces.
 */
#include "model/algorithms/boolface.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/segmentintersection.h"
#include "geometry/tolerance.h"
#include "model/algorithms/octree.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{
// Walk marks in the edges' search field.
constexpr int kMarkWanted = 1;
// Step 9 of CombineStep often writes an edge class directly as the mark, so these numbers and the
// class values of CFace must be changed together.
constexpr int kMarkDone = 2;

// Null for a face without a parent or with a parent of another type; the code then skips
// registering new edges.
CComponent* ContainerOf(CFace* pFace)
{
    return pFace != nullptr ? dynamic_cast<CComponent*>(pFace->GetParent()) : nullptr;
}

// Takes a snapshot of the ring of uses, ending when it comes back to the first. Callers may erase
// uses while looping over the copy, but must then stop, as its pointers can be stale. The size
// limit ends a ring that never returns to its first use.
std::vector<CEdgeUse*> UsesOf(const CLoop* pLoop)
{
    std::vector<CEdgeUse*> uses;
    CEdgeUse* pFirst = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
    for (CEdgeUse* pUse = pFirst; pUse != nullptr;)
    {
        uses.push_back(pUse);
        pUse = pUse->GetNext();
        if (pUse == pFirst || uses.size() > 1000000)
            break;
    }
    return uses;
}

std::vector<CLoop*> LoopsOf(const CFace* pFace)
{
    std::vector<CLoop*> loops;
    for (int l = 0; l < pFace->CountLoops(); ++l)
        if (CLoop* pLoop = pFace->GetLoop(l))
            loops.push_back(pLoop);
    return loops;
}

// The face's edges in loop order, each once.
std::vector<CEdge*> EdgesOf(const CFace* pFace)
{
    std::vector<CEdge*> edges;
    for (CLoop* pLoop : LoopsOf(pFace))
        for (CEdgeUse* pUse : UsesOf(pLoop))
            if (std::find(edges.begin(), edges.end(), pUse->GetEdge()) == edges.end())
                edges.push_back(pUse->GetEdge());
    return edges;
}

std::vector<CVertex*> VerticesOf(const CFace* pFace)
{
    // Start vertices are enough, because in a closed loop the end of each use is the start of the
    // next.
    std::vector<CVertex*> vertices;
    for (CLoop* pLoop : LoopsOf(pFace))
        for (CEdgeUse* pUse : UsesOf(pLoop))
            if (std::find(vertices.begin(), vertices.end(), pUse->GetStart()) == vertices.end())
                vertices.push_back(pUse->GetStart());
    return vertices;
}

void EraseUseAndLooseEdge(CEdgeUse* pUse, CComponent* pContainer)
{
    // The edge is fetched before its use is erased. It goes too only when no use is left, so an
    // edge still bounding another face survives.
    CEdge* pEdge = pUse->GetEdge();
    pUse->Erase();
    if (pEdge != nullptr && pEdge->CountEdgeUses() == 0)
        pEdge->EraseFrom(pContainer);
}

// Removes zero-length edge uses and spikes; answers whether the face is still a face.
bool CleanBooleanFace(CFace* pFace)
{
    CComponent* pContainer = ContainerOf(pFace);
    for (CLoop* pLoop : LoopsOf(pFace))
    {
        // Every change makes the snapshot stale, so the scan breaks off and begins again with
        // fresh uses until a whole pass changes nothing.
        bool bChanged = true;
        for (int guard = 0; bChanged && guard < 100000; ++guard)
        {
            bChanged = false;
            for (CEdgeUse* pUse : UsesOf(pLoop))
            {
                CVertex* pStart = pUse->GetStart();
                CVertex* pEnd = pUse->GetEnd();
                if (pStart == nullptr || pEnd == nullptr)
                    continue;
                if (pStart == pEnd || pStart->GetPosition().IsEqual(pEnd->GetPosition(), g_lengthTolerance))
                {
                    // The two ends are joined before the use disappears, so that its neighbours
                    // still meet in one vertex.
                    if (pStart != pEnd)
                        pStart->Merge(pEnd);
                    EraseUseAndLooseEdge(pUse, pContainer);
                    bChanged = true;
                    break;
                }
                CEdgeUse* pPrev = pUse->GetPrevious();
                // A spike runs out along an edge and straight back: P to A, A to B, B to A, A to
                // Q. Both uses of the edge A-B are removed, leaving P to A and A to Q.
                if (pPrev != nullptr && pPrev != pUse && pPrev->GetEdge() == pUse->GetEdge())
                {
                    KV_ASSERT(pPrev->IsReversed() != pUse->IsReversed());
                    CEdgeUse* pBefore = pPrev->GetPrevious();
                    CEdgeUse* pAfter = pUse->GetNext();
                    pPrev->Erase();
                    pUse->Erase();
                    // The neighbours now have to meet where the spike began, so distinct but
                    // coincident vertices there are merged. The comparisons with pUse and pPrev
                    // rule out a ring of only these two uses, whose neighbours have just been
                    // erased.
                    if (pLoop->GetFirstEdgeUse() != nullptr && pBefore != pUse && pAfter != pPrev)
                    {
                        CVertex* pJoinEnd = pBefore->GetEnd();
                        CVertex* pJoinStart = pAfter->GetStart();
                        if (pJoinEnd != nullptr && pJoinStart != nullptr && pJoinEnd != pJoinStart &&
                            pJoinEnd->GetPosition().IsEqual(pJoinStart->GetPosition(), g_lengthTolerance))
                            pJoinEnd->Merge(pJoinStart);
                    }
                    bChanged = true;
                    break;
                }
            }
        }
    }
    CLoop* pOuter = pFace->GetOuterLoop();
    // A face needs at least three edges and an outer loop whose area is not negative against the
    // normal. On false, CombineStep treats the face as empty.
    return pFace->CountEdges() > 2 && pOuter != nullptr &&
           pOuter->ComputeArea(pFace->GetNormal(), nullptr) >= 0.0;
}

// Merges other into keep, then joins the keep vertex's edges that became duplicates.
bool MergeCoincidentVertex(CVertex* pKeep, CVertex* pOther, CComponent* pContainer, CEntitySet* pTracked)
{
    // Passing the same vertex twice is allowed: only the search for duplicate edges runs then.
    // True is also returned when nothing but edges changed, which tells the caller that its lists
    // are stale.
    bool bChanged = false;
    if (pKeep != pOther)
    {
        pKeep->Merge(pOther);
        bChanged = true;
    }
    for (bool bAgain = true; bAgain;)
    {
        bAgain = false;
        const int count = pKeep->CountEdges();
        // Compares each pair once, from the back: with three edges the pairs are 2-0, 2-1 and 1-0.
        // The first change ends both loops, since the indexes no longer fit.
        for (int i = count - 1; i > 0 && !bAgain; --i)
        {
            CEdge* pLater = pKeep->GetEdge(i);
            for (int j = 0; j < i && !bAgain; ++j)
            {
                CEdge* pEarlier = pKeep->GetEdge(j);
                if (pLater == nullptr || pEarlier == nullptr)
                    continue;
                if (pLater == pEarlier)
                {
                    pKeep->RemoveEdge(pLater, false);
                    bAgain = bChanged = true;
                }
                else if (pLater->GetOtherVertex(pKeep) == pEarlier->GetOtherVertex(pKeep))
                {
                    // Two edges between the same two vertices: the later one survives. The earlier
                    // one leaves the container and the tracked set before it is erased, so neither
                    // keeps a pointer to it.
                    pLater->MergeWith(pEarlier, pContainer);
                    if (pContainer != nullptr)
                        pContainer->RemoveEntity(pEarlier);
                    if (pTracked != nullptr)
                        pTracked->Remove(pEarlier);
                    pEarlier->Erase();
                    bAgain = bChanged = true;
                }
            }
        }
    }
    return bChanged;
}

// Classifies the unclassified edges of one face's loops against the other face; answers the summary
// bits (1 some edge inside, 2 some edge outside).
int ClassifyEdgesAgainst(CFace* pFace, CFace* pOther)
{
    int summary = 0;
    for (CLoop* pLoop : LoopsOf(pFace))
    {
        const std::vector<CEdgeUse*> uses = UsesOf(pLoop);
        for (size_t k = 0; k < uses.size(); ++k)
        {
            CEdge* pEdge = uses[k]->GetEdge();
            if (pEdge->GetBoolClass() != CFace::kEdgeUnknown)
                continue;
            // The end point of the use is tested: 1 means inside and 8 outside. With other answers
            // the point does not decide, and the edge waits for the midpoint pass below.
            const int where =
                pOther->ClassifyPoint(uses[k]->GetEnd()->GetPosition(), g_lengthTolerance, true);
            int edgeClass = CFace::kEdgeUnknown;
            if (where == 1)
                edgeClass = CFace::kEdgeInside;
            else if (where == 8)
                edgeClass = CFace::kEdgeOutside;
            if (edgeClass == CFace::kEdgeUnknown)
                continue;
            pEdge->SetBoolClass(edgeClass);
            // The next edge starts at the point just tested. Since the edges were already cut at
            // the crossings, it lies on the same side and needs no test of its own. The remainder
            // wraps round: with four uses, the edge after index 3 is at index 0.
            CEdge* pNext = uses[(k + 1) % uses.size()]->GetEdge();
            if (pNext->GetBoolClass() == CFace::kEdgeUnknown)
                pNext->SetBoolClass(edgeClass);
            summary |= edgeClass == CFace::kEdgeInside ? 1 : 2;
        }
        // Edges with both ends on the other boundary: their midpoints decide, under a finer tolerance.
        const double saved = g_lengthTolerance;
        // This variable is global, so the old value must be restored before leaving; do not return
        // from within the loop below. With a tolerance of 0.001, midpoints are judged at 0.00025,
        // and fewer of them count as lying on the boundary.
        g_lengthTolerance = saved / 4;
        for (CEdgeUse* pUse : uses)
        {
            CEdge* pEdge = pUse->GetEdge();
            if (pEdge->GetBoolClass() != CFace::kEdgeUnknown)
                continue;
            const int where = pOther->ClassifyPoint(pEdge->GetMidPoint(), g_lengthTolerance, true);
            if (where == 1)
            {
                pEdge->SetBoolClass(CFace::kEdgeInside);
                summary |= 1;
            }
            else if (where == 8)
            {
                pEdge->SetBoolClass(CFace::kEdgeOutside);
                summary |= 2;
            }
            else
            {
                KV_ASSERT(0);
            }
        }
        g_lengthTolerance = saved;
    }
    return summary;
}
} // namespace

// ---- the object

CBoolFace::~CBoolFace()
{
    DropResultFace();
}

void CBoolFace::DropResultFace()
{
    // A face that is not owned is only forgotten, never erased.
    if (m_pFace != nullptr && m_bOwnsFace)
        m_pFace->Erase();
    m_pFace = nullptr;
}

CFace* CBoolFace::NewResultFace(CFace* pPropertiesOf)
{
    auto* pFace = new CFace;
    if (pPropertiesOf != nullptr)
        pFace->CopyPropertiesFrom(pPropertiesOf);
    return pFace;
}

// Shared frame of the two-face operations. The empty result face must exist before run is called,
// because CombineStep appends its loops to m_pFace. After a failure m_pFace is null again.
int CBoolFace::Start(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked, StartFn run)
{
    KV_ASSERT(m_pFace == NULL);
    DropResultFace();
    m_bOwnsFace = true;
    m_pFace = NewResultFace(pFirst);
    const int status = (this->*run)(pFirst, pSecond, pTracked);
    if (status != kSuccess)
    {
        m_pFace->Erase();
        m_pFace = nullptr;
    }
    return status;
}

// Uses the current result as the first operand, so the old face has to stay alive until run has
// finished. Success erases it if it was owned; failure puts back both the face and its ownership
// flag, so the object still holds its former result.
int CBoolFace::InPlace(CFace* pSecond, CEntitySet* pTracked, StartFn run)
{
    CFace* pOld = m_pFace;
    const bool bOldOwned = m_bOwnsFace;
    if (pOld == nullptr)
        return m_status = kNotCoplanar;
    m_bOwnsFace = true;
    m_pFace = NewResultFace(pOld);
    const int status = (this->*run)(pOld, pSecond, pTracked);
    if (status == kSuccess)
    {
        if (bOldOwned)
            pOld->Erase();
    }
    else
    {
        m_pFace->Erase();
        m_pFace = pOld;
        m_bOwnsFace = bOldOwned;
    }
    return status;
}

int CBoolFace::RunIntersect(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    return CombineStep(pFirst, pSecond, kIntersect, pTracked, true);
}

int CBoolFace::RunUnite(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    const int status = CombineStep(pFirst, pSecond, kUnite, pTracked, true);
    // A union has to be one connected face. Two outer pieces, for example, are refused as
    // kNoOverlap, and the caller then discards the result.
    if (status == kSuccess && CountResultFaces() != 1)
    {
        KV_ASSERT(0);
        return m_status = kNoOverlap;
    }
    return status;
}

int CBoolFace::RunSubtract(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    return CombineStep(pFirst, pSecond, kSubtract, pTracked, true);
}

int CBoolFace::RunSplit(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    // Collects A and B, A minus B, and B minus A as loops on the same result face. Only the first
    // step classes the edges; the other two reuse those classes and set new marks. Swapping the
    // faces for the last step works because each class is relative to the other face. Two partly
    // overlapping squares give three loops.
    int status = CombineStep(pFirst, pSecond, kIntersect, pTracked, true);
    if (status == kSuccess)
        status = CombineStep(pFirst, pSecond, kSubtract, pTracked, false);
    if (status == kSuccess)
        status = CombineStep(pSecond, pFirst, kSubtract, pTracked, false);
    return status;
}

int CBoolFace::Intersect(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    return Start(pFirst, pSecond, pTracked, &CBoolFace::RunIntersect);
}
int CBoolFace::Unite(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    return Start(pFirst, pSecond, pTracked, &CBoolFace::RunUnite);
}
int CBoolFace::Subtract(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    return Start(pFirst, pSecond, pTracked, &CBoolFace::RunSubtract);
}
int CBoolFace::Split(CFace* pFirst, CFace* pSecond, CEntitySet* pTracked)
{
    return Start(pFirst, pSecond, pTracked, &CBoolFace::RunSplit);
}
int CBoolFace::Intersect(CFace* pSecond, CEntitySet* pTracked)
{
    return InPlace(pSecond, pTracked, &CBoolFace::RunIntersect);
}
int CBoolFace::Unite(CFace* pSecond, CEntitySet* pTracked)
{
    return InPlace(pSecond, pTracked, &CBoolFace::RunUnite);
}
int CBoolFace::Subtract(CFace* pSecond, CEntitySet* pTracked)
{
    return InPlace(pSecond, pTracked, &CBoolFace::RunSubtract);
}
int CBoolFace::Split(CFace* pSecond, CEntitySet* pTracked)
{
    return InPlace(pSecond, pTracked, &CBoolFace::RunSplit);
}

int CBoolFace::Combine(CFace* pFirst, CFace* pSecond, int operation, CEntitySet* pTracked)
{
    // Cleared so that the relation read afterwards belongs to this call.
    m_relation = 0;
    if (operation == kSplit)
    {
        // An earlier result is forgotten, not erased: its caller still holds it.
        m_pFace = nullptr;
        return Split(pFirst, pSecond, nullptr);
    }
    m_pFace = NewResultFace(pFirst);
    m_bOwnsFace = true;
    // CombineStep is called directly and not through RunUnite, so a union in several pieces is
    // accepted here, while Unite refuses it.
    const int status = CombineStep(pFirst, pSecond, operation, pTracked, true);
    if (status != kSuccess)
    {
        m_pFace->Erase();
        m_pFace = nullptr;
    }
    return status;
}

int CBoolFace::CopyLoopsOf(CFace* pFace)
{
    for (CLoop* pLoop : LoopsOf(pFace))
    {
        // The loops are copied, so the input face keeps its own. The outer flag is set separately
        // on each copy.
        auto* pCopy = new CLoop(pLoop);
        pCopy->SetOuter(pLoop->IsOuter());
        m_pFace->AppendLoop(pCopy);
    }
    m_pFace->SetPlane(pFace->GetPlane());
    return m_status = kSuccess;
}

// Appends the loops of one operation to m_pFace, which must already be set. With bFirst false, the
// plane test, the splitting and the classing are skipped, so the same two faces must have been
// through a call with bFirst true just before. A successful status may still mean an empty result.
int CBoolFace::CombineStep(CFace* pA, CFace* pB, int mode, CEntitySet* pTracked, bool bFirst)
{
    // 1. Clean both faces.
    const bool bUsableA = pA != nullptr && pA->CountLoops() > 0 && CleanBooleanFace(pA);
    const bool bUsableB = pB != nullptr && pB->CountLoops() > 0 && CleanBooleanFace(pB);
    // A face that did not survive cleaning counts as empty: a union then consists of the second
    // face alone, and a subtraction leaves nothing.
    if (!bUsableA)
    {
        m_relation = kFirstUnusable;
        if (mode == kIntersect)
            return m_status = kNotCoplanar;
        if (!bUsableB)
        {
            m_relation = kFirstUnusable | kSecondUnusable;
            return m_status = kSuccess;
        }
        if (mode == kUnite)
            return CopyLoopsOf(pB);
        return m_status = kSuccess;
    }
    if (!bUsableB)
    {
        m_relation = kSecondUnusable;
        if (mode == kIntersect)
            return m_status = kSuccess;
        // Both A plus nothing and A minus nothing are A.
        return CopyLoopsOf(pA);
    }
    CComponent* pContainerA = ContainerOf(pA);
    CComponent* pContainerB = ContainerOf(pB);

    // 2. Coincident vertices of the two faces become one.
    {
        COctree* pOctree = new COctree;
        CUndoManager* pUndo = g_pActiveUndoManager;
        // The tree listens to the undo manager while vertices are being merged.
        if (pUndo != nullptr)
            pUndo->AddListener(pOctree);
        // The vertices of A go in first, so a coincident vertex of B is merged into that of A. A
        // vertex of B without a partner is inserted and returned itself.
        for (CVertex* pVertex : VerticesOf(pA))
            pOctree->FindOrInsert(pVertex);
        for (bool bChanged = true; bChanged;)
        {
            bChanged = false;
            // The list is rebuilt after each change, because a merge can remove vertices or edges
            // that the old list still names.
            for (CVertex* pVertex : VerticesOf(pB))
            {
                CVertex* pKeep = pOctree->FindOrInsert(pVertex);
                if (MergeCoincidentVertex(pKeep, pVertex, pContainerA, pTracked))
                {
                    bChanged = true;
                    break;
                }
            }
        }
        // The listener must be taken out before the tree is deleted, or the manager would keep a
        // dangling pointer.
        if (pUndo != nullptr)
            pUndo->RemoveListener(pOctree);
        delete pOctree;
    }

    if (bFirst)
    {
        // 4. Coplanar, facing the same way.
        const CPlane& planeA = pA->GetPlane();
        const CPlane& planeB = pB->GetPlane();
        // Faces with opposite normals are refused too. Equal normals with offsets D that differ by
        // the tolerance or more mean parallel planes.
        if (pA->GetNormal() != pB->GetNormal() || std::fabs(planeA.D() - planeB.D()) >= g_lengthTolerance)
        {
            m_relation = kDisjoint;
            return m_status = kNotCoplanar;
        }

        // 5. Split the edges where the two boundaries cross.
        std::vector<CEdge*> edgesA = EdgesOf(pA);
        std::vector<CEdge*> edgesB = EdgesOf(pB);
        std::vector<CVertex*> splitA, splitB;
        auto splitEdge = [](CEdge* pEdge, CVertex* pVertex, CComponent* pContainer, std::vector<CEdge*>& list,
                            std::vector<CVertex*>& splits)
        {
            // The new part joins the end of the list being walked, so it is also tested against
            // the other boundary. A null answer means that there was nothing to add.
            CEdge* pNew = pEdge->Split(pVertex);
            if (pNew == nullptr)
                return;
            if (pContainer != nullptr)
                pContainer->AddEntity(pNew);
            list.push_back(pNew);
            splits.push_back(pVertex);
        };
        // These loops go by index and read size() each time, because splitEdge lengthens both
        // lists and may move their storage.
        for (size_t i = 0; i < edgesA.size(); ++i)
        {
            for (size_t j = 0; j < edgesB.size(); ++j)
            {
                CEdge* pa = edgesA[i];
                CEdge* pb = edgesB[j];
                KV_ASSERT(pa && pb);
                if (pa == nullptr || pb == nullptr || pa == pb)
                    continue;
                CPoint3d at;
                const int kind = tavrel::geometry::IntersectSegments(
                    at, pa->GetStart()->GetPosition(), pa->GetEnd()->GetPosition(),
                    pb->GetStart()->GetPosition(), pb->GetEnd()->GetPosition(), nullptr, nullptr);
                if (kind == 0)
                    continue;
                // Bits 1 and 2 report the start and end of A's edge, bits 8 and 16 those of B's
                // edge. If both are set, two existing ends meet; step 2 has already joined such
                // vertices, so nothing is split.
                const bool bEndOfA = (kind & 3) != 0;
                const bool bEndOfB = (kind & 24) != 0;
                if (bEndOfA && !bEndOfB)
                {
                    // An end of A lies within B's edge. Splitting at A's own vertex, and not at a
                    // new one, makes the two boundaries share it.
                    splitEdge(pb, (kind & 1) ? pa->GetStart() : pa->GetEnd(), pContainerB, edgesB, splitB);
                }
                else if (!bEndOfA && bEndOfB)
                {
                    splitEdge(pa, (kind & 8) ? pb->GetStart() : pb->GetEnd(), pContainerA, edgesA, splitA);
                }
                else if (!bEndOfA && !bEndOfB)
                {
                    KV_ASSERT(kind == 0x24);
                    // One new vertex serves both edges, so the walk can change from one boundary
                    // to the other there.
                    auto* pVertex = new CVertex(at);
                    splitEdge(pa, pVertex, pContainerA, edgesA, splitA);
                    splitEdge(pb, pVertex, pContainerB, edgesB, splitB);
                    // If neither edge accepted the split, the vertex belongs to nothing and is
                    // erased.
                    if (!pVertex->HasEdges())
                        pVertex->Erase();
                }
            }
        }
        // 6. Join edges that the splits made duplicates.
        for (CVertex* pVertex : splitA)
            MergeCoincidentVertex(pVertex, pVertex, pContainerA, pTracked);
        // Take an edge of A from 0 to 10 and one of B from 4 to 6 on the same line. Once A is cut
        // at 4 and 6, two edges run between the same vertices; joining them gives the single
        // shared edge that step 7 recognises.
        for (CVertex* pVertex : splitB)
            MergeCoincidentVertex(pVertex, pVertex, pContainerB, pTracked);

        // 7. Edge classes.
        int summaryA = 0, summaryB = 0;
        for (CEdge* pEdge : EdgesOf(pA))
            pEdge->SetBoolClass(CFace::kEdgeInFirst);
        // Must come after the pass over A: it overwrites the class of shared edges, so an edge of
        // A that now reads kEdgeInSecond belongs to both faces.
        for (CEdge* pEdge : EdgesOf(pB))
            pEdge->SetBoolClass(CFace::kEdgeInSecond);
        for (CLoop* pLoop : LoopsOf(pA))
        {
            for (CEdgeUse* pUse : UsesOf(pLoop))
            {
                CEdge* pEdge = pUse->GetEdge();
                const int edgeClass = pEdge->GetBoolClass();
                if (edgeClass == CFace::kEdgeInFirst)
                {
                    // The first visit resets the class to unknown. A second visit by the same face
                    // finds it unknown and marks the edge degenerate, as the face uses it twice.
                    pEdge->SetBoolClass(CFace::kEdgeUnknown);
                }
                else if (edgeClass == CFace::kEdgeInSecond)
                {
                    pEdge->SetBoolClass(CFace::kEdgeOnBoth);
                    summaryA |= 4;
                    summaryB |= 4;
                }
                else
                {
                    KV_ASSERT(edgeClass == CFace::kEdgeUnknown);
                    pEdge->SetBoolClass(CFace::kEdgeDegenerate);
                }
            }
        }
        for (CLoop* pLoop : LoopsOf(pB))
        {
            for (CEdgeUse* pUse : UsesOf(pLoop))
            {
                CEdge* pEdge = pUse->GetEdge();
                const int edgeClass = pEdge->GetBoolClass();
                if (edgeClass == CFace::kEdgeInSecond)
                {
                    pEdge->SetBoolClass(CFace::kEdgeUnknown);
                }
                else if (edgeClass != CFace::kEdgeOnBoth)
                {
                    KV_ASSERT(edgeClass == CFace::kEdgeUnknown || edgeClass == CFace::kEdgeDegenerate);
                    pEdge->SetBoolClass(CFace::kEdgeDegenerate);
                }
            }
        }
        // Shared edges have already set bit 4. These calls add 1 for inside and 2 for outside, so
        // a summary of 6 means shared and outside edges but none inside.
        summaryA |= ClassifyEdgesAgainst(pA, pB);
        summaryB |= ClassifyEdgesAgainst(pB, pA);

        // 8. How the faces lie to each other.
        if (summaryA == 2 && summaryB == 2)
        {
            // Every classed edge lies outside the other face and none is shared. With B wholly
            // within A the summaries are 2 and 1, so that case goes on to the walk.
            m_relation = kDisjoint;
            return m_status = kNoOverlap;
        }
        if (summaryA == 4 && summaryB == 4)
        {
            // With identical boundaries A minus B is empty, while the union and the intersection
            // are both A.
            m_relation = kSameBoundary;
            if (mode == kSubtract)
                return m_status = kSuccess;
            return CopyLoopsOf(pA);
        }
        if (summaryA == 6 && summaryB == 6)
        {
            // Neighbours along a common edge: subtracting changes nothing and the intersection is
            // empty. A union goes on to the walk, which has to drop the common edge.
            m_relation = kTouching;
            if (mode == kSubtract)
                return CopyLoopsOf(pA);
            if (mode == kIntersect)
                return m_status = kSuccess;
        }
        else
        {
            m_relation = ((summaryA | summaryB) & 1) ? kOverlapping : kTouching;
        }
    }

    // 9. Walk marks.
    m_bKeepSecondDirection = mode != kSubtract;
    // Union and subtraction want the edges of A outside B and drop those inside. An intersection
    // takes the class itself as the mark. Shared edges get their final mark in the loop over B.
    for (CEdge* pEdge : EdgesOf(pA))
    {
        const int edgeClass = pEdge->GetBoolClass();
        if (mode != kIntersect && edgeClass == CFace::kEdgeInside)
            pEdge->SetSearchMark(kMarkDone);
        else if (mode != kIntersect && edgeClass == CFace::kEdgeOutside)
            pEdge->SetSearchMark(kMarkWanted);
        else
            pEdge->SetSearchMark(edgeClass);
    }
    for (CLoop* pLoop : LoopsOf(pB))
    {
        for (CEdgeUse* pUse : UsesOf(pLoop))
        {
            CEdge* pEdge = pUse->GetEdge();
            const int edgeClass = pEdge->GetBoolClass();
            if (edgeClass == CFace::kEdgeOnBoth)
            {
                CEdgeUse* pUseA = pEdge->GetEdgeUseOnFace(pA);
                if (pUseA == nullptr)
                {
                    pEdge->SetSearchMark(3);
                    continue;
                }
                // Turns the direction of B's use round when B is to be walked backwards, as in a
                // subtraction.
                const bool bReversedB = pUse->IsReversed() != !m_bKeepSecondDirection;
                // A shared edge is kept when both faces run along it the same way. For two squares
                // side by side the directions differ, so a union drops the common edge. A
                // subtraction flips B's direction, they agree, and the edge stays as a border of
                // A.
                pEdge->SetSearchMark(bReversedB != pUseA->IsReversed() ? kMarkDone : kMarkWanted);
            }
            else if (mode == kUnite && edgeClass == CFace::kEdgeInside)
            {
                pEdge->SetSearchMark(kMarkDone);
            }
            else if (mode == kUnite && edgeClass == CFace::kEdgeOutside)
            {
                pEdge->SetSearchMark(kMarkWanted);
            }
            else
            {
                pEdge->SetSearchMark(edgeClass);
            }
        }
    }

    // 10. Walk the wanted edges into loops.
    for (;;)
    {
        // Each round builds one loop from the first edge still wanted. Walked edges are marked
        // done, so the rounds end when no wanted edge remains.
        CEdgeUse* pStart = nullptr;
        for (CLoop* pLoop : LoopsOf(pA))
        {
            for (CEdgeUse* pUse : UsesOf(pLoop))
                if (pUse->GetEdge()->GetSearchMark() == kMarkWanted)
                {
                    pStart = pUse;
                    break;
                }
            if (pStart != nullptr)
                break;
        }
        if (pStart == nullptr)
        {
            // B is searched only when A has nothing left. Subtracting a square from the middle of
            // a larger one needs this: A supplies the outer loop, then B supplies the hole.
            for (CLoop* pLoop : LoopsOf(pB))
            {
                std::vector<CEdgeUse*> uses = UsesOf(pLoop);
                // A subtraction walks B backwards, so its uses are also searched in reverse order.
                if (!m_bKeepSecondDirection)
                    std::reverse(uses.begin(), uses.end());
                for (CEdgeUse* pUse : uses)
                    if (pUse->GetEdge()->GetSearchMark() == kMarkWanted)
                    {
                        pStart = pUse;
                        break;
                    }
                if (pStart != nullptr)
                    break;
            }
        }
        if (pStart == nullptr)
        {
            // An empty result is still a success, but its plane is left unset.
            if (m_pFace->CountLoops() > 0 && m_pFace->GetLoop(0) != nullptr)
                m_pFace->SetPlane(pA->GetPlane());
            return m_status = kSuccess;
        }

        auto* pLoop = new CLoop;
        // Only B's uses in a subtraction are flipped. The start and end helpers below rest on this
        // answer, so the walk and the new edge uses agree on direction.
        auto walkReversed = [this, pB](CEdgeUse* pUse) {
            return pUse->GetFace() == pB && !m_bKeepSecondDirection ? !pUse->IsReversed()
                                                                    : pUse->IsReversed();
        };
        auto startOf = [&](CEdgeUse* pUse)
        { return walkReversed(pUse) ? pUse->GetEdge()->GetEnd() : pUse->GetEdge()->GetStart(); };
        auto endOf = [&](CEdgeUse* pUse)
        { return walkReversed(pUse) ? pUse->GetEdge()->GetStart() : pUse->GetEdge()->GetEnd(); };
        CVertex* pClosing = startOf(pStart);
        CEdgeUse* pLast = nullptr;
        CEdgeUse* pUse = pStart;
        for (int guard = 0;; ++guard)
        {
            CEdge* pEdge = pUse->GetEdge();
            // Gives edges without a parent to A's container, if there is one.
            if (pEdge->GetParent() == nullptr && pContainerA != nullptr)
                pContainerA->AddEntity(pEdge);
            // Builds a new use behind the previous one, leaving the uses of the input faces as
            // they are.
            pLast = new CEdgeUse(pEdge, walkReversed(pUse) ? 1 : 0, pLast, pLoop);
            // Marked before looking for the next edge, or FindNextEdgeUse could answer this same
            // edge again.
            pEdge->SetSearchMark(kMarkDone);
            CVertex* pWalk = endOf(pUse);
            // The loop closes on the first return to its starting vertex. Other vertices may be
            // passed twice, which SplitLoop sorts out later.
            if (pWalk == pClosing)
                break;
            pUse = FindNextEdgeUse(pWalk, pA, pB);
            if (pUse == nullptr || guard > 1000000)
            {
                // No wanted edge leads on from here, so the unfinished loop is erased. Loops
                // already on m_pFace go with that face when the caller handles the failure.
                pLoop->Erase();
                return m_status = kOpenLoop;
            }
        }
        m_pFace->AppendLoop(pLoop);
    }
}

CEdgeUse* CBoolFace::FindNextEdgeUse(CVertex* pVertex, CFace* pA, CFace* pB) const
{
    // Takes the first wanted edge in the vertex's own order and compares no angles. Uses on faces
    // other than A and B are passed over.
    for (int i = 0; i < pVertex->CountEdges(); ++i)
    {
        CEdge* pEdge = pVertex->GetEdge(i);
        if (pEdge == nullptr || pEdge->GetSearchMark() != kMarkWanted)
            continue;
        std::unique_ptr<CEnumEdgeUse> uses(pEdge->EnumEdgeUses());
        CEdgeUse* pUse = nullptr;
        while (uses && uses->Next(pUse))
        {
            CFace* pFace = pUse->GetFace();
            if (pFace == pA || (pFace == pB && m_bKeepSecondDirection))
            {
                if (pUse->GetStart() == pVertex)
                    return pUse;
            }
            else if (pFace == pB)
            {
                // B is being walked backwards here, so the use that leaves this vertex is the one
                // that ends at it.
                if (pUse->GetEnd() == pVertex)
                    return pUse;
            }
        }
    }
    return nullptr;
}

// ---- result faces

CLoop* MakeLoopFromEdges(int count, CEdge** edges)
{
    return new CLoop(count, edges);
}

// Cuts a loop wherever it returns to a vertex and answers how many pieces are outer loops. With
// starts A B C D B E, the second B closes the piece B C D; A and its edge to B remain, and B and E
// follow, so the last piece is A B E.
int CBoolFace::SplitLoop(CLoop* pLoop, std::vector<CLoop*>* pLoops)
{
    if (m_pFace == nullptr || pLoop == nullptr)
        return 0;
    const CUnitVector3d normal = m_pFace->GetNormal();
    std::vector<CVertex*> vertices;
    std::vector<CEdge*> edges;
    int outer = 0;
    auto close = [&](size_t from)
    {
        if (edges.size() <= from)
            return;
        CLoop* pNew = MakeLoopFromEdges(static_cast<int>(edges.size() - from), edges.data() + from);
        // The sign of the area against the face normal decides: negative is a hole, anything else
        // an outer loop.
        const bool bOuter = pNew->ComputeArea(normal, nullptr) >= 0.0;
        if (bOuter)
            ++outer;
        if (pLoops != nullptr)
        {
            // Pieces that are kept pass to the caller through the list. Without a list they serve
            // only for counting and are erased at once.
            pNew->ComputeConvexity(normal, true);
            pNew->SetOuter(bOuter);
            pLoops->push_back(pNew);
        }
        else
        {
            pNew->Erase();
        }
    };
    for (CEdgeUse* pUse : UsesOf(pLoop))
    {
        CVertex* pStart = pUse->GetStart();
        auto it = std::find(vertices.begin(), vertices.end(), pStart);
        if (it != vertices.end())
        {
            const size_t k = static_cast<size_t>(it - vertices.begin());
            close(k);
            // Both lists are cut to the same length, so that edges[i] still starts at vertices[i].
            vertices.resize(k);
            edges.resize(k);
        }
        vertices.push_back(pStart);
        edges.push_back(pUse->GetEdge());
    }
    close(0);
    return outer;
}

int CBoolFace::CountResultFaces()
{
    if (m_pFace == nullptr)
        return 0;
    // The loops made for counting are scratch: nothing about them is recorded.
    CUndoSuspend scratch;
    int count = 0;
    // Holes are not counted, so a face with one hole still counts as 1.
    for (CLoop* pLoop : LoopsOf(m_pFace))
        count += SplitLoop(pLoop, nullptr);
    return count;
}

int CBoolFace::BuildResultFaces(std::vector<CFace*>& faces)
{
    if (m_pFace == nullptr)
        return 0;
    std::vector<CLoop*> loops;
    for (CLoop* pLoop : LoopsOf(m_pFace))
        SplitLoop(pLoop, &loops);
    // The faces for the outer loops are made first, so that each hole can then look for its host
    // among them.
    std::vector<CFace*> made;
    for (CLoop* pLoop : loops)
        if (pLoop->IsOuter())
            made.push_back(new CFace(m_pFace->GetPlane(), pLoop));
    for (CLoop* pLoop : loops)
    {
        if (pLoop->IsOuter())
            continue;
        CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
        CFace* pHost = nullptr;
        if (pFirst != nullptr && pFirst->GetStart() != nullptr)
        {
            const CPoint3d point = pFirst->GetStart()->GetPosition();
            for (CFace* pFace : made)
            {
                // An outside answer of 8 gives 8 & 7 = 0; the lower bits count as a hit, so a hole
                // whose first vertex touches the border still finds its face. The first face that
                // matches is taken.
                if (pFace->ClassifyPoint(point, g_lengthTolerance, false) & 7)
                {
                    pHost = pFace;
                    break;
                }
            }
        }
        if (pHost == nullptr)
        {
            KV_ASSERT(0);
            pLoop->Erase();
            continue;
        }
        pHost->AddLoop(pLoop);
    }
    for (CFace* pFace : made)
    {
        CPlane plane;
        const bool bPlaneGood = pFace->ComputePlane(&plane, true);
        KV_ASSERT(bPlaneGood);
    }
    // The new faces are appended and entries already in the list stay. m_pFace keeps its loops, so
    // another call builds another set of faces.
    faces.insert(faces.end(), made.begin(), made.end());
    return static_cast<int>(made.size());
}

CEnumFaceBool* CBoolFace::GetResultFaces(bool bOwnsFaces)
{
    // The enumerator belongs to the caller, who must delete it.
    return new CEnumFaceBool(this, bOwnsFaces);
}

void CBoolFace::AddResultFacesTo(CComponent* pContainer)
{
    if (pContainer == nullptr)
        return;
    // The enumerator owns the faces, but its destructor erases only those without a parent, so
    // faces adopted by the container live on.
    std::unique_ptr<CEnumFaceBool> faces(GetResultFaces(true));
    CFace* pFace = nullptr;
    while (faces->Next(pFace))
        pContainer->AddEntity(pFace);
}

CEnumFaceBool::CEnumFaceBool(CBoolFace* pBoolFace, bool bOwnsFaces) : m_bOwnsFaces(bOwnsFaces)
{
    // The faces are built here, once, so later changes to the result face do not affect this
    // enumeration.
    if (pBoolFace != nullptr)
        m_count = pBoolFace->BuildResultFaces(m_faces);
}

CEnumFaceBool::~CEnumFaceBool()
{
    if (!m_bOwnsFaces)
        return;
    for (CFace* pFace : m_faces)
        if (pFace != nullptr && pFace->GetParent() == nullptr)
            pFace->Erase();
}

bool CEnumFaceBool::Next(CFace*& out)
{
    if (m_next >= m_count)
    {
        out = nullptr;
        return false;
    }
    out = m_faces[m_next++];
    return true;
}
