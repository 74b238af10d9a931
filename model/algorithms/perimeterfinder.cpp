/*
 * Finds the outlines that a container's edges form in one plane, working on copies of those edges.
 * Run empties the lists, Collect copies the edges lying in the plane and notes the coplanar
 * cutting instances, and Compute turns the copies into faces, merges neighbours across shared
 * edges and drops whatever lies inside another face. While edges and faces are being removed their
 * slots are set to null so that indices hold, and Compact closes the gaps. The point count, the
 * point export and the tessellation depend on that finished state, in which a face has its outer
 * loop only.
 */
#include "model/algorithms/perimeterfinder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/faceclassifier.h"
#include "model/algorithms/facefinder.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/glu/tessellator.h"

using namespace tavrel::geometry;

// The position is an index and not a vector iterator, so the face list may grow between calls. A
// null slot would be handed out with true like a face; Compute uses this iterator only before it
// removes any face, when there are none.
bool CIterateFaces::Next(CEntity*& out)
{
    out = nullptr;
    if (m_pFaces == nullptr || m_index >= static_cast<int>(m_pFaces->size()))
        return false;
    out = (*m_pFaces)[static_cast<size_t>(m_index++)];
    return true;
}

CPerimeterFinder::CPerimeterFinder() = default;

CPerimeterFinder::~CPerimeterFinder()
{
    // Held until Clear has run, so that erasing the temporary copies is not recorded for undo.
    CUndoSuspend noUndo;
    Clear();
}

CEdge* CPerimeterFinder::EdgeAt(size_t index) const
{
    return dynamic_cast<CEdge*>(m_edges[index]);
}

// The index is not checked here, so callers keep it below CountFaces. A nulled slot answers null,
// because a dynamic_cast of a null pointer is null.
CFace* CPerimeterFinder::GetFace(int index) const
{
    return dynamic_cast<CFace*>(m_faces[static_cast<size_t>(index)]);
}

CComponentInstance* CPerimeterFinder::GetInstance(int index) const
{
    return dynamic_cast<CComponentInstance*>(m_instances[static_cast<size_t>(index)]);
}

// A linear search by address. The answer holds only until the next sort or Compact, which shift
// the entries.
int CPerimeterFinder::IndexOfEdge(CEdge* pEdge) const
{
    auto it = std::find(m_edges.begin(), m_edges.end(), static_cast<CEntity*>(pEdge));
    return it == m_edges.end() ? -1 : static_cast<int>(it - m_edges.begin());
}

CEdge* CPerimeterFinder::GetSourceEdge(CEdge* pCopy) const
{
    auto it = m_sources.find(pCopy);
    return it == m_sources.end() ? nullptr : it->second;
}

int CPerimeterFinder::IndexOfFace(CFace* pFace) const
{
    auto it = std::find(m_faces.begin(), m_faces.end(), static_cast<CEntity*>(pFace));
    return it == m_faces.end() ? -1 : static_cast<int>(it - m_faces.begin());
}

void CPerimeterFinder::Clear()
{
    // Faces go before the edges their loops run along, and slots already nulled are passed over.
    // The instances are not erased, only forgotten, since they belong to the container.
    for (size_t i = 0; i < m_faces.size(); ++i)
    {
        if (CFace* pFace = GetFace(static_cast<int>(i)))
            pFace->Erase();
    }
    for (size_t i = 0; i < m_edges.size(); ++i)
    {
        if (CEdge* pEdge = EdgeAt(i))
            pEdge->Erase();
    }
    m_faces.clear();
    m_edges.clear();
    m_instances.clear();
    m_sources.clear();
}

void CPerimeterFinder::Run(IEntityContainer* pContainer, const CTransformation& axes)
{
    // Faces and edges of an earlier run are erased here, so a caller must not keep pointers to
    // them across a second Run.
    Clear();
    const CPlane plane(axes.GetOrigin(), axes.GetZAxis());
    Collect(pContainer, plane);
    Compute(plane);
}

// Edges that meet in the container must also meet in the copy, so the map gives each source vertex
// one copy for the whole collection. Edges A-B and B-C make three new vertices, and B's copy
// carries two edges. With separate copies every end would have a single edge, and Compute would
// remove the whole outline as dangling.
CEdge* CPerimeterFinder::AddEdgeCopy(CEdge* pEdge, std::map<CVertex*, CVertex*>& copies)
{
    CVertex* ends[2] = {pEdge->GetStart(), pEdge->GetEnd()};
    CVertex* copied[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // The subscript files a null for a vertex seen for the first time, and the reference puts
        // the new copy straight into the map.
        CVertex*& rpCopy = copies[ends[i]];
        if (rpCopy == nullptr)
            rpCopy = new CVertex(ends[i]->GetPosition());
        copied[i] = rpCopy;
    }
    auto* pCopy = new CEdge(copied[0], copied[1], true);
    m_edges.push_back(pCopy);
    m_sources[pCopy] = pEdge;
    return pCopy;
}

void CPerimeterFinder::Collect(IEntityContainer* pContainer, const CPlane& plane)
{
    if (pContainer == nullptr)
        return;
    std::map<CVertex*, CVertex*> copies;
    std::unique_ptr<IEntityIterator> entities(pContainer->CreateIterator());
    CEntity* pEntity = nullptr;
    while (entities->Next(pEntity))
    {
        // Nested cutting instances glued in this plane cut their own outlines through this one.
        if (auto* pInstance = dynamic_cast<CComponentInstance*>(pEntity))
        {
            CComponentDefinition* pDefinition = pInstance->GetDefinition();
            if (pDefinition == nullptr || pDefinition->GetBehavior() == nullptr ||
                !pDefinition->GetBehavior()->GetCutOpening())
                continue;
            // The instance's plane goes through the origin of the combined transformation, across
            // its z axis, just as Run builds its plane from the axes.
            const CTransformation M = pInstance->GetTransform() * pDefinition->GetEditTransform();
            if (CPlane(M.GetOrigin(), M.GetZAxis()).IsEqual(plane, false, g_lengthTolerance))
                m_instances.push_back(pInstance);
            continue;
        }
        auto* pEdge = dynamic_cast<CEdge*>(pEntity);
        if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
            continue;
        // One end on the plane is not enough: an edge that merely touches or pierces it bounds no
        // region there.
        if (pEdge->GetStart()->GetPosition().IsOn(plane) && pEdge->GetEnd()->GetPosition().IsOn(plane))
            AddEdgeCopy(pEdge, copies);
    }
}

// The slot is nulled and not taken out, because Compute calls this through RemoveDanglingChain
// while it walks the list by index. The lookup comes before Erase, after which the pointer is no
// longer to be used.
void CPerimeterFinder::RemoveEdge(CEdge* pEdge)
{
    const int index = IndexOfEdge(pEdge);
    if (index != -1)
        m_edges[static_cast<size_t>(index)] = nullptr;
    pEdge->Erase();
}

void CPerimeterFinder::RemoveFace(CFace* pFace)
{
    const int index = IndexOfFace(pFace);
    KV_ASSERT(index != -1);
    if (index != -1)
        m_faces[static_cast<size_t>(index)] = nullptr;
    pFace->Erase();
}

// Expects a vertex with exactly one edge and works inwards from there. For a chain A-B-C-D where D
// has three edges, started at A, it removes A-B (B keeps 1), B-C (C keeps 1) and C-D (D keeps 2),
// and then stops. An edge standing alone ends the loop at once with 0 left.
void CPerimeterFinder::RemoveDanglingChain(CVertex* pVertex)
{
    int left = 0;
    do
    {
        CEdge* pEdge = pVertex->GetEdge(0);
        pVertex = pEdge->GetOtherVertex(pVertex);
        // A vertex left without edges goes with the edge: count before, never read it after.
        left = pVertex != nullptr ? pVertex->CountEdges() - 1 : 0;
        RemoveEdge(pEdge);
    } while (left == 1);
}

void CPerimeterFinder::RemoveUnusedEdges()
{
    for (size_t i = 0; i < m_edges.size(); ++i)
    {
        CEdge* pEdge = EdgeAt(i);
        // An edge without a use has no face running along it. That is true of all copies until
        // faces have been found, so calling this earlier would erase the whole collection.
        if (pEdge != nullptr && pEdge->GetEdgeUse() == nullptr)
        {
            m_edges[i] = nullptr;
            pEdge->Erase();
        }
    }
}

void CPerimeterFinder::Compact()
{
    m_edges.erase(std::remove(m_edges.begin(), m_edges.end(), nullptr), m_edges.end());
    m_faces.erase(std::remove(m_faces.begin(), m_faces.end(), nullptr), m_faces.end());
}

// Inner loops go first, then each pair of faces is compared once, in both directions, and the one
// lying inside the other is erased. The edges of erased faces stay in the list until the next
// RemoveUnusedEdges.
void CPerimeterFinder::RemoveNestedFaces()
{
    for (size_t i = 0; i < m_faces.size(); ++i)
    {
        if (CFace* pFace = GetFace(static_cast<int>(i)))
            pFace->RemoveInnerLoops();
    }
    for (size_t i = 0; i < m_faces.size(); ++i)
    {
        for (size_t j = i + 1; j < m_faces.size(); ++j)
        {
            CFace* pI = GetFace(static_cast<int>(i));
            CFace* pJ = GetFace(static_cast<int>(j));
            if (pI == nullptr)
                break;
            if (pJ == nullptr)
                continue;
            if (IsFaceInsideFace(pI, pJ))
            {
                pI->Erase();
                m_faces[i] = nullptr;
                // Face i is gone, so its remaining comparisons are dropped. When j goes instead, i
                // carries on with the next face.
                break;
            }
            if (IsFaceInsideFace(pJ, pI))
            {
                pJ->Erase();
                m_faces[j] = nullptr;
            }
        }
    }
}

// The order of the steps matters: dangling chains go before faces are looked for, neighbours are
// merged before nested faces are dropped, and the edges this sets free go last.
void CPerimeterFinder::Compute(const CPlane& plane)
{
    // Larger x first; within the tolerance, larger y first.
    std::stable_sort(m_edges.begin(), m_edges.end(),
                     [](CEntity* pA, CEntity* pB)
                     {
                         // The entries are used without a null test, which holds because nothing
                         // has been nulled since Collect filled the list.
                         const CPoint3d a = static_cast<CEdge*>(pA)->GetMidPoint();
                         const CPoint3d b = static_cast<CEdge*>(pB)->GetMidPoint();
                         if (std::fabs(a.m_x - b.m_x) >= g_lengthTolerance)
                             return a.m_x > b.m_x;
                         return a.m_y > b.m_y;
                     });

    for (size_t i = 0; i < m_edges.size(); ++i)
    {
        CEdge* pEdge = EdgeAt(i);
        if (pEdge == nullptr)
            continue;
        // Removing a chain takes this edge with it, so the second end is read only when the first
        // was not dangling. One pass is enough even where two chains meet at a vertex with three
        // edges: the first chain leaves it 2 edges, the second leaves it 1 and goes on through it.
        if (pEdge->GetStart()->CountEdges() == 1)
            RemoveDanglingChain(pEdge->GetStart());
        else if (pEdge->GetEnd()->CountEdges() == 1)
            RemoveDanglingChain(pEdge->GetEnd());
    }
    Compact();

    const CUnitVector3d normal = plane.GetNormal();
    for (size_t i = 0; i < m_edges.size(); ++i)
    {
        CEdge* pEdge = EdgeAt(i);
        // An edge with a use already bounds a face found from an earlier edge, so no new search
        // starts there.
        if (pEdge == nullptr || pEdge->GetEdgeUse() != nullptr)
            continue;
        CIterateFaces faces(&m_faces);
        CFaceFinder finder(&faces, &m_edges);
        if (!finder.FindFaces(pEdge, false) || finder.GetNumFaces() == 0)
            continue;
        for (int f = 0; f < finder.GetNumFaces(); ++f)
        {
            CFace* pFace = finder.GetFace(f);
            if (!pFace->GetNormal().IsParallelTo(normal))
                AfxAssertFailedLine(__FILE__, __LINE__, "pFace->Normal().IsParallelTo(plane.Normal())");
            // Faces looking along the plane's normal are turned round, so that all of them look
            // against it before they are merged.
            if (pFace->GetNormal().IsEqual(normal, g_lengthTolerance))
                pFace->Reverse();
            m_faces.push_back(pFace);
        }
        // The marks are set back on every edge, so that nothing left by this search steers the
        // next one.
        for (size_t k = 0; k < m_edges.size(); ++k)
        {
            if (CEdge* pMarked = EdgeAt(k))
                pMarked->SetSearchMark(0);
        }
    }

    // Each round dissolves the first edge shared by two uses and then looks again from the start,
    // since a merge changes the uses of other edges too. It ends when no edge has more than one
    // use, or altogether when the first shared edge has more than two, where there is no single
    // pair to merge.
    for (;;)
    {
        CEdge* pShared = nullptr;
        for (size_t i = 0; i < m_edges.size() && pShared == nullptr; ++i)
        {
            CEdge* pEdge = EdgeAt(i);
            if (pEdge != nullptr && pEdge->CountEdgeUses() > 1)
                pShared = pEdge;
        }
        if (pShared == nullptr || pShared->CountEdgeUses() > 2)
            break;
        CFace* pFirst = nullptr;
        CFace* pSecond = nullptr;
        {
            // The block closes the enumeration before the faces it walks are changed.
            std::unique_ptr<CEnumFace> faces(pShared->EnumFaces());
            faces->Next(pFirst);
            faces->Next(pSecond);
        }
        if (pFirst == nullptr || pSecond == nullptr)
            break;
        if (pFirst == pSecond)
        {
            // A seam: the face runs along both sides of the edge.
            CLoop* pLoop = pFirst->SplitLoopAtEdge(pShared);
            if (pLoop != nullptr && pLoop->GetFace() != nullptr)
            {
                // The split-off loop is dropped either way: out of this face when it still belongs
                // to it, otherwise together with the face that owns it.
                CFace* pOwner = pLoop->GetFace();
                if (pOwner == pFirst)
                    pFirst->RemoveLoop(pLoop, true);
                else
                    pOwner->Erase();
            }
        }
        else
        {
            // The first face survives the merge and the second is erased, so a first face with a
            // filled hole changes places with the other.
            if (pFirst->FindFilledHole() != nullptr)
                std::swap(pFirst, pSecond);
            pFirst->MergeWith(pSecond, pShared);
            RemoveFace(pSecond);
        }
        RemoveUnusedEdges();
    }

    RemoveNestedFaces();
    RemoveUnusedEdges();
    Compact();
}

// A loop is closed, so it has as many vertices as edges. All loops are counted here while
// GetFacePoints writes only the outer one; the two agree because Compute has taken the inner loops
// away. A bad index answers 0.
int CPerimeterFinder::CountFaceVertices(int face) const
{
    KV_ASSERT(face >= 0 && face < CountFaces());
    CFace* pFace = (face >= 0 && face < CountFaces()) ? GetFace(face) : nullptr;
    KV_ASSERT(pFace);
    if (pFace == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < pFace->CountLoops(); ++i)
        count += pFace->GetLoop(i)->CountEdges();
    return count;
}

// The caller provides room for CountFaceVertices points, as the output is not bounded here. A bad
// index, or a face without an outer loop, writes nothing.
void CPerimeterFinder::GetFacePoints(int face, const CTransformation& t, CPoint3d* pOut) const
{
    KV_ASSERT(face >= 0 && face < CountFaces());
    CFace* pFace = (face >= 0 && face < CountFaces()) ? GetFace(face) : nullptr;
    KV_ASSERT(pFace);
    if (pFace == nullptr || pFace->GetOuterLoop() == nullptr)
        return;
    std::unique_ptr<CEnumVertex> vertices(pFace->GetOuterLoop()->EnumVertices());
    CVertex* pVertex = nullptr;
    while (vertices->Next(pVertex))
        *pOut++ = t * pVertex->GetPosition();
}

// One buffer holds the faces one after the other. Faces with 4 and 3 vertices start at points 0
// and 4, and the 7 points take 21 doubles. With bReverse both the contours and the points in each
// run backwards: face 1 passes points 6, 5, 4, then face 0 passes 3, 2, 1, 0.
double* CPerimeterFinder::FeedTessellator(platform::glu::Tessellator& tess, const CTransformation& t,
                                          bool bReverse) const
{
    const int n = CountFaces();
    if (n == 0)
        return nullptr;
    std::vector<int> counts(static_cast<size_t>(n));
    size_t total = 0;
    for (int f = 0; f < n; ++f)
    {
        counts[static_cast<size_t>(f)] = CountFaceVertices(f);
        total += static_cast<size_t>(counts[static_cast<size_t>(f)]);
    }
    // Allocated as an array, so the caller has to release it with delete[].
    auto* pBuffer = new double[3 * total];
    std::vector<CPoint3d> points(total);
    std::vector<size_t> starts(static_cast<size_t>(n));
    size_t next = 0;
    for (int f = 0; f < n; ++f)
    {
        starts[static_cast<size_t>(f)] = next;
        GetFacePoints(f, t, points.data() + next);
        next += static_cast<size_t>(counts[static_cast<size_t>(f)]);
    }
    for (size_t i = 0; i < total; ++i)
    {
        pBuffer[3 * i] = points[i].m_x;
        pBuffer[3 * i + 1] = points[i].m_y;
        pBuffer[3 * i + 2] = points[i].m_z;
    }
    for (int k = 0; k < n; ++k)
    {
        const int f = bReverse ? n - 1 - k : k;
        const int count = counts[static_cast<size_t>(f)];
        tess.beginContour();
        for (int j = 0; j < count; ++j)
        {
            double* pPoint = pBuffer + 3 * (starts[static_cast<size_t>(f)] +
                                            static_cast<size_t>(bReverse ? count - 1 - j : j));
            // The second argument is the address the tessellator hands back in its callbacks,
            // which is why the buffer has to outlive the tessellation.
            tess.vertex(pPoint, pPoint);
        }
        tess.endContour();
    }
    return pBuffer;
}
