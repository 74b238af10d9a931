/*
 * Turns an edge into faces, either by cutting an existing face along the chain of edges that
 * crosses it or by walking closed paths in the planes the edge shares with its neighbours.
 * FindFaces tries the cut first; the search then runs from CollectPlanes through SearchPath to a
 * new face, a split face or one that already exists. The path, its angle sum and its use counts
 * are members shared by these steps, so a search starts from ResetSearch with cleared search
 * marks. If the edge is erased meanwhile, the undo listener sets m_pEdge to null and later steps
 * test for that. Results gather in m_faces until Reset.
 */
#include "model/algorithms/facefinder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/algorithms/faceclassifier.h"
#include "model/algorithms/geomutil.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using namespace tavrel::geometry;

namespace
{

constexpr double kPi = std::numbers::pi;
// Far tighter than the length tolerance: turns this close count as equal, and ChooseNextEdge
// offers such edges one after another.
constexpr double kTieTolerance = 1e-10;

// The angle from a to b (0..pi), negated when it turns clockwise about the normal.
double SignedTurn(const CUnitVector3d& a, const CUnitVector3d& b, const CUnitVector3d& normal)
{
    double angle = a.AngleBetween(b);
    // With the normal along +Z, turning from +X to +Y gives +pi/2 and from +X to -Y gives -pi/2.
    // An exact reversal has a zero cross product and stays +pi.
    if (a.Cross(CVector3d(b)).Dot(CVector3d(normal)) < 0.0)
        angle = -angle;
    return angle;
}

bool SamePlane(const CPlane& a, const CPlane& b)
{
    return a.IsEqual(b, false, g_lengthTolerance);
}

// Registers a listener with the active undo manager for one scope.
class CListenerScope
{
public:
    // The manager is remembered, so the listener is removed from the one it was added to even if
    // the active manager changes within the scope. Without a manager nothing is registered.
    explicit CListenerScope(CDBListener* pListener) : m_pListener(pListener), m_pManager(g_pActiveUndoManager)
    {
        if (m_pManager != nullptr)
            m_pManager->AddListener(m_pListener);
    }
    ~CListenerScope()
    {
        if (m_pManager != nullptr)
            m_pManager->RemoveListener(m_pListener);
    }
    // A copy would remove the same listener a second time.
    CListenerScope(const CListenerScope&) = delete;
    CListenerScope& operator=(const CListenerScope&) = delete;

private:
    CDBListener* m_pListener;
    CUndoManager* m_pManager;
};

} // namespace

// ---- CAdjacentFaces

CAdjacentFaces::CAdjacentFaces(CLoop* pLoop) : m_pLoop(pLoop), m_bHasCoplanar(false)
{
    // Walks the loop's edge uses and their partners and records each neighbouring face once, with
    // the first pair of uses that led to it. A null loop leaves the list empty.
    if (pLoop == nullptr)
        return;
    CFace* pFace = pLoop->GetFace();
    std::unique_ptr<CEnumEdgeUse> pUses(pLoop->EnumEdgeUses());
    CEdgeUse* pUse = nullptr;
    while (pUses->Next(pUse))
    {
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pPartner = nullptr;
        while (partners.Next(pPartner))
        {
            CFace* pOther = pPartner->GetFace();
            // An edge can be used twice by the loop's own face, which is no neighbour.
            if (pOther == nullptr || pOther == pFace)
                continue;
            bool bKnown =
                std::any_of(m_adjacentFaces.begin(), m_adjacentFaces.end(),
                            [&](const CAdjacentFace* p) { return p->pPartnerUse->GetFace() == pOther; });
            if (bKnown)
                continue;
            bool bCoplanar = pFace != nullptr && SamePlane(pFace->GetPlane(), pOther->GetPlane());
            // The records are owned by this object and freed in its destructor.
            m_adjacentFaces.push_back(new CAdjacentFace{pUse, pPartner, bCoplanar});
            m_bHasCoplanar = m_bHasCoplanar || bCoplanar;
        }
    }
}

CAdjacentFaces::~CAdjacentFaces()
{
    for (CAdjacentFace* p : m_adjacentFaces)
        delete p;
}

CAdjacentFace* CAdjacentFaces::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_adjacentFaces.size()))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nIndex >= 0 && nIndex < (int) m_adjacentFaces.size()");
        return nullptr;
    }
    return m_adjacentFaces[static_cast<size_t>(nIndex)];
}

// ---- construction

CFaceFinder::CFaceFinder(CComponent* pComponent)
    : m_pEdge(nullptr), m_pClosingVertex(nullptr), m_angleSum(0.0), m_bAmbiguous(false), m_nInsideUses(0),
      m_nOutsideUses(0), m_pPathHead(nullptr), m_pPathTail(nullptr), m_nPathLength(0), m_bNestFaces(true),
      m_bClosingUTurn(false), m_bInsideOnly(false), m_pComponent(pComponent), m_pEntities(nullptr),
      m_pEdgeVector(nullptr)
{
    // Without a given component the finder works on the active model's root component. If there is
    // no active model either, m_pComponent stays null.
    if (m_pComponent == nullptr && CKorvantaModel::GetActiveModel() != nullptr)
        m_pComponent = CKorvantaModel::GetActiveModel()->GetRootComponent();
}

CFaceFinder::CFaceFinder(IEntityIterator* pEntities, std::vector<CEntity*>* pEdges)
    : m_pEdge(nullptr), m_pClosingVertex(nullptr), m_angleSum(0.0), m_bAmbiguous(false), m_nInsideUses(0),
      m_nOutsideUses(0), m_pPathHead(nullptr), m_pPathTail(nullptr), m_nPathLength(0), m_bNestFaces(true),
      m_bClosingUTurn(false), m_bInsideOnly(false), m_pComponent(nullptr), m_pEntities(pEntities),
      m_pEdgeVector(pEdges)
{
}

CFaceFinder::~CFaceFinder()
{
    // Path nodes are the finder's own; the faces in m_faces are not deleted with it.
    ClearPath();
}

void CFaceFinder::OnEntityErased(CEntity* pEntity)
{
    // Setting m_pEdge to null is the signal by which FindFaces, FindNewFaces and SearchPath learn
    // that the edge is gone.
    if (pEntity != nullptr && pEntity == m_pEdge)
        m_pEdge = nullptr;
}

CFace* CFaceFinder::GetFace(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_faces.size()))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0 <= nIndex && nIndex < (int) m_faces.size()");
        return nullptr;
    }
    return m_faces[static_cast<size_t>(nIndex)];
}

void CFaceFinder::AddFacesTo(CComponent* pComponent)
{
    if (pComponent == nullptr)
        return;
    // The list is left as it was, so a second call passes the same faces again.
    for (CFace* pFace : m_faces)
        pComponent->AddEntity(pFace);
}

void CFaceFinder::Reset()
{
    m_faces.clear();
    ClearPath();
    // SearchPath turns nesting off after it splits a face, and this is where it comes back on.
    m_bNestFaces = true;
}

// ---- A: the main entry

bool CFaceFinder::FindFaces(CEdge* pEdge, bool bInsideOnly)
{
    m_bInsideOnly = bInsideOnly;
    m_pEdge = pEdge;
    // A closed path through the edge needs another edge at both ends, so a loose end rules out a
    // face.
    if (pEdge == nullptr || CountVertexEdges(pEdge->GetStart()) < 2 || CountVertexEdges(pEdge->GetEnd()) < 2)
        return false;
    // The end positions are copied because CollectPlanes measures directions from them throughout
    // the search.
    m_startPos = pEdge->GetStart()->GetPosition();
    m_endPos = pEdge->GetEnd()->GetPosition();
    if (m_startPos.IsEqual(m_endPos, g_lengthTolerance))
        return false;
    // Splitting or nesting may erase the edge, so the listener has to be in place before the first
    // change.
    CListenerScope listening(this);
    CVertex* pStart = pEdge->GetStart();
    CVertex* pEnd = pEdge->GetEnd();
    bool r = SplitFacesWithEdge(pEdge);
    // The search runs if the cut returned false, or if both ends now meet more than three edges.
    // m_pEdge is tested first, since a lost edge leaves nothing to search from.
    if (m_pEdge != nullptr && (!r || (pStart->CountEdges() > 3 && pEnd->CountEdges() > 3)))
        FindNewFaces();
    // Faces found by earlier calls count here too; call Reset first when the result should speak
    // for this edge alone.
    return r || !m_faces.empty();
}

bool CFaceFinder::FindAndAddFaces(CEdge* pEdge)
{
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return false;
    m_pEdge = pEdge;
    bool r = false;
    {
        // The listener covers the split alone and is gone before the faces are added to the
        // component.
        CListenerScope listening(this);
        r = SplitFacesWithEdge(pEdge);
    }
    if (r && m_pComponent != nullptr)
        AddFacesTo(m_pComponent);
    return r;
}

// ---- B: the split step

bool CFaceFinder::SplitFacesWithEdge(CEdge* pEdge)
{
    CVertex* pEdgeStart = pEdge->GetStart();
    CVertex* pEdgeEnd = pEdge->GetEnd();
    // Extends the chain through vertices with exactly two edges, stopping at the other end.
    auto extend =
        [](CVertex* pFrom, CEdge* pFirst, CVertex* pStop, CVertex*& rpEnd, CEdge*& rpLast, int& count)
    {
        // For a chain A-B-C-D with pFirst = BC, where B and C have two edges and A and D have
        // three, the walk from B takes AB and stops at A, and the walk from C takes CD and stops
        // at D. The count goes from 1 to 3.
        CVertex* pVertex = pFrom;
        CEdge* pCurrent = pFirst;
        for (int guard = 0; pVertex->CountEdges() == 2 && pVertex != pStop && guard < 1000000; ++guard)
        {
            CEdge* pNext = pVertex->GetOtherEdge(pCurrent);
            // Meeting the first edge again means the chain is a ring, so the walk ends.
            if (pNext == nullptr || pNext == pFirst)
                break;
            CVertex* pFar = pNext->GetOtherVertex(pVertex);
            if (pFar == nullptr)
                break;
            pCurrent = pNext;
            pVertex = pFar;
            ++count;
        }
        rpEnd = pVertex;
        rpLast = pCurrent;
    };
    int count = 1;
    CVertex* vStart = nullptr;
    CVertex* vEnd = nullptr;
    CEdge* eStart = nullptr;
    CEdge* eEnd = nullptr;
    extend(pEdgeStart, pEdge, pEdgeEnd, vStart, eStart, count);
    extend(pEdgeEnd, pEdge, pEdgeStart, vEnd, eEnd, count);
    // A chain with a loose end borders nothing. Returning true tells FindFaces that a search is
    // not called for on this account.
    if (vStart->CountEdges() == 1 || vEnd->CountEdges() == 1)
        return true;
    // The chain comes back to its own starting vertex, so it cannot cut a face between two border
    // points; the path search may still find a loop.
    if (vStart == vEnd)
        return false;

    // The loops are gathered first, so no enumerator is open on the vertex while a face is being
    // split or its loops joined.
    std::vector<CLoop*> loops;
    {
        std::unique_ptr<CEnumLoop> pLoops(vStart->EnumLoops());
        CLoop* pLoop = nullptr;
        while (pLoops->Next(pLoop))
            loops.push_back(pLoop);
    }
    for (CLoop* pLoop : loops)
    {
        CFace* pFace = pLoop->GetFace();
        if (pFace == nullptr)
            continue;
        CEdgeUse* pUseAtEnd = vEnd->FindEdgeUseInFace(pFace);
        // The chain can cut this face if both ends lie on its border and everything between them
        // runs through its interior.
        if (pUseAtEnd == nullptr || !IsChainInsideFace(vStart, eStart, vEnd, eEnd, pFace))
            continue;
        if (pUseAtEnd->GetLoop() == pLoop)
        {
            // Both ends are on one loop, so the chain divides the face in two. The edges are
            // listed in order from vStart to vEnd, at most count of them.
            std::vector<CEdge*> chain;
            CVertex* pVertex = vStart;
            CEdge* pCurrent = eStart;
            for (int i = 0; i < count && pCurrent != nullptr; ++i)
            {
                chain.push_back(pCurrent);
                CVertex* pFar = pCurrent->GetOtherVertex(pVertex);
                if (pCurrent == eEnd || pFar == nullptr)
                    break;
                pCurrent = pFar->GetOtherEdge(pCurrent);
                pVertex = pFar;
            }
            CFace* pNew = pFace->SplitAlongEdges(static_cast<int>(chain.size()), chain.data(), pLoop);
            if (pNew != nullptr)
            {
                if (m_bNestFaces)
                    NestFace(pNew);
                m_faces.push_back(pNew);
            }
        }
        else
        {
            // The ends are on different loops, such as the outer one and a hole. The chain then
            // links the loops and makes no new face, so m_faces does not grow.
            pFace->JoinLoops(vStart, eStart, pLoop, vEnd, eEnd, pUseAtEnd->GetLoop());
        }
        // The first loop that fits settles the matter; the remaining ones are not tried, as the
        // topology has just changed.
        return true;
    }
    return false;
}

bool CFaceFinder::IsChainInsideFace(CVertex* vStart, CEdge* eStart, CVertex* vEnd, CEdge* eEnd, CFace* pFace)
{
    // A single edge that the face already uses is part of its border and cannot cut it.
    if (eStart == eEnd && eStart->HasFace(pFace))
        return false;
    CFaceClassifier classifier(pFace);
    // Both ends of a single edge are on the border, so its midpoint has to stand for it. Longer
    // chains are judged by their inner vertices, each of which must be on the plane and strictly
    // inside.
    if (eStart == eEnd)
        return classifier.ClassifyProjected(eStart->GetMidPoint()) == FC_PT_INSIDE;
    CVertex* pVertex = vStart;
    CEdge* pCurrent = eStart;
    for (int guard = 0; guard < 1000000; ++guard)
    {
        if (pCurrent == eEnd)
            return true;
        CVertex* pFar = pCurrent->GetOtherVertex(pVertex);
        // The plane is tested separately because ClassifyProjected drops the height above it.
        if (pFar == nullptr || !pFar->GetPosition().IsOn(pFace->GetPlane()) ||
            classifier.ClassifyProjected(pFar->GetPosition()) != FC_PT_INSIDE)
            return false;
        CEdge* pNext = pFar->GetOtherEdge(pCurrent);
        if (pNext == nullptr)
            return false;
        pCurrent = pNext;
        pVertex = pFar;
    }
    return false;
}

// ---- C: the search step

int CFaceFinder::FindNewFaces()
{
    // CollectPlanes skips marked edges, so marks from earlier work must go first. They are cleared
    // again before each plane because both steps use them.
    ClearSearchMarks();
    std::vector<CPlane> planes;
    CollectPlanes(m_pEdge->GetEnd(), m_pEdge, planes);
    int count = 0;
    for (const CPlane& plane : planes)
    {
        // Work in the previous plane may have erased the edge.
        if (m_pEdge == nullptr)
            break;
        ClearSearchMarks();
        count += FindFacesInPlane(plane);
    }
    return count;
}

int CFaceFinder::CollectPlanes(CVertex* pVertex, CEdge* pFrom, std::vector<CPlane>& planes)
{
    // The mark keeps the recursion along collinear edges from coming back to an edge it has left.
    pFrom->SetSearchMark(1);
    int added = 0;
    CVertex* pBehind = pFrom->GetOtherVertex(pVertex);
    // The vertex's list may not change during the walk; copy it.
    std::vector<CEdge*> edges;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
        edges.push_back(pVertex->GetEdge(i));
    for (CEdge* pEdge : edges)
    {
        if (pEdge == nullptr || pEdge == pFrom || pEdge == m_pEdge || pEdge->GetSearchMark() != 0)
            continue;
        CVertex* pOther = pEdge->GetOtherVertex(pVertex);
        if (pOther == nullptr || pOther == pVertex || m_pEdge->UsesVertex(pOther))
            continue;
        // With the edge from (0, 0, 0) to (1, 0, 0) and a neighbour ending at (1, 1, 0), the cross
        // product is (0, 0, 1) and the plane is z = 0. A neighbour on the edge's own line gives
        // zero and fixes no plane.
        CVector3d cross = (m_endPos - m_startPos).Cross(pOther->GetPosition() - m_startPos);
        CUnitVector3d n;
        if (cross.LengthSquared() <= g_zeroLengthSquared || !(n = cross).IsNonZero())
        {
            // On the edge's line: follow it when it goes on forwards.
            if (pBehind != nullptr &&
                (pVertex->GetPosition() - pBehind->GetPosition())
                        .Dot(pOther->GetPosition() - pVertex->GetPosition()) >= g_lengthTolerance)
                added += CollectPlanes(pOther, pEdge, planes);
            continue;
        }
        CPlane plane(m_startPos, n);
        // Several neighbours may share a plane, which needs to be searched once.
        if (std::none_of(planes.begin(), planes.end(), [&](const CPlane& p) { return SamePlane(p, plane); }))
        {
            planes.push_back(plane);
            ++added;
        }
    }
    return added;
}

int CFaceFinder::FindFacesInPlane(const CPlane& plane)
{
    ResetSearch();
    CVertex* pStart = m_pEdge->GetStart();
    CVertex* pEnd = m_pEdge->GetEnd();
    // The walk leaves the start vertex along the edge and must come back to it.
    m_pClosingVertex = pStart;
    bool bFound = false;
    CFace* r1 = SearchPath(plane, m_pEdge, pStart, bFound);
    CFace* r2 = nullptr;
    // The search takes the leftmost turn, so it finds the loop on one side of the edge. If it ever
    // had a choice of turns, a second walk in the other direction looks for the loop on the other
    // side.
    if (m_bAmbiguous && m_pEdge != nullptr)
    {
        ResetSearch();
        ClearSearchMarks();
        m_pClosingVertex = pEnd;
        r2 = SearchPath(plane, m_pEdge, pEnd, bFound);
    }
    // A loop already covered by a face counts too, so the sum can exceed the number of faces added
    // to m_faces.
    return (r1 != nullptr ? 1 : 0) + (r2 != nullptr ? 1 : 0);
}

void CFaceFinder::ResetSearch()
{
    // The angle sum and flags belong to one walk; ClearPath handles just the nodes and their
    // counts.
    ClearPath();
    m_angleSum = 0.0;
    m_bAmbiguous = false;
    m_bClosingUTurn = false;
}

// ---- D: the path search

CVertex* CFaceFinder::NodeStart(const PathNode* pNode)
{
    return pNode->bReversed ? pNode->pEdge->GetEnd() : pNode->pEdge->GetStart();
}

CVertex* CFaceFinder::NodeEnd(const PathNode* pNode)
{
    return pNode->bReversed ? pNode->pEdge->GetStart() : pNode->pEdge->GetEnd();
}

// Compares edges, not vertices, so a path may pass through a vertex twice.
bool CFaceFinder::IsInPath(const CEdge* pEdge) const
{
    for (const PathNode* pNode = m_pPathHead; pNode != nullptr; pNode = pNode->pNext)
        if (pNode->pEdge == pEdge)
            return true;
    return false;
}

// Adds pEdge to the path and follows it until the closing vertex is reached. Two-edge vertices are
// passed in the loop, while a branch calls this method again for the chosen edge, so recursion is
// as deep as the number of branches. bFound tells callers that a valid loop was closed, even if no
// face is returned.
CFace* CFaceFinder::SearchPath(const CPlane& plane, CEdge* pEdge, CVertex* pFrom, bool& bFound)
{
    bFound = false;
    CVertex* pVertex = pEdge->GetOtherVertex(pFrom);
    if (pVertex == nullptr)
        return nullptr;
    // The node is reversed when the walk arrives at the edge's own start vertex.
    PathNode* pNode = AddPathNode(pEdge, pVertex == pEdge->GetStart());
    if (pNode == nullptr)
        return nullptr;
    ExamineEdgeUses(pNode, plane);
    const CUnitVector3d normal = plane.GetNormal();
    CEdge* pIn = pEdge;
    while (pVertex != m_pClosingVertex)
    {
        if (pVertex->CountEdges() == 2)
        {
            CEdge* pNext = pVertex->GetOtherEdge(pIn);
            if (pNext == nullptr)
                return nullptr;
            CVertex* pFar = pNext->GetOtherVertex(pVertex);
            if (pFar == nullptr || !pFar->GetPosition().IsOn(plane))
                return nullptr;
            // A ring of two-edge vertices that never meets the closing vertex ends here.
            if (IsInPath(pNext))
                return nullptr;
            pNode = AddPathNode(pNext, pFar == pNext->GetStart());
            if (pNode == nullptr)
                return nullptr;
            ExamineEdgeUses(pNode, plane);
            CVertex* pBehind = pIn->GetOtherVertex(pVertex);
            // ChooseNextEdge adds the turn at a branch; here there is no choice, so the turn is
            // added directly.
            m_angleSum += SignedTurn(CUnitVector3d(pBehind->GetPosition(), pVertex->GetPosition()),
                                     CUnitVector3d(pVertex->GetPosition(), pFar->GetPosition()), normal);
            pIn = pNext;
            pVertex = pFar;
            continue;
        }
        // A branch: a depth-first choice with alternatives only among exact ties.
        int idx = 0;
        for (;;)
        {
            // The tail and the angle sum are saved because a failed attempt extends both. Search
            // marks are not undone, so edges tried in vain stay closed to the next attempt.
            PathNode* pTail = m_pPathTail;
            const double savedSum = m_angleSum;
            CEdge* pNext = ChooseNextEdge(pIn, pVertex, plane, idx);
            if (pNext == nullptr || pNext->GetSearchMark() != 0)
                return nullptr;
            pNext->SetSearchMark(1);
            if (IsInPath(pNext))
                return nullptr;
            CFace* r = SearchPath(plane, pNext, pVertex, bFound);
            // Once a loop has been closed, other ties are not tried, even when the face was
            // rejected.
            if (bFound || r != nullptr)
                return r;
            // ChooseNextEdge sets idx to -1 when no further tie is left.
            if (idx <= 0 || m_pEdge == nullptr)
                return nullptr;
            TruncatePath(pTail);
            m_angleSum = savedSum;
        }
    }

    // Closing at the vertex the search must arrive at.
    if (m_nPathLength < 3)
        return nullptr;
    // A path that runs back over itself encloses no area. The absolute value is used because a
    // clockwise path has a negative one.
    if (std::fabs(ComputePathArea(plane)) < g_lengthTolerance)
        return nullptr;
    CVertex* pBehind = pIn->GetOtherVertex(pVertex);
    CUnitVector3d firstDirection(NodeStart(m_pPathHead)->GetPosition(), NodeEnd(m_pPathHead)->GetPosition());
    const double closing =
        SignedTurn(CUnitVector3d(pBehind->GetPosition(), pVertex->GetPosition()), firstDirection, normal);
    m_angleSum += closing;
    if (std::fabs(std::fabs(closing) - kPi) <= g_lengthTolerance)
        m_bClosingUTurn = true;
    // The turns of a simple closed path add up to one full circle: a square has three turns of
    // pi/2 on the way and a fourth at the closing vertex, together 2 pi. Other totals mean that
    // the path crosses or winds around itself.
    if (std::fabs(std::fabs(m_angleSum) - 2.0 * kPi) > g_lengthTolerance)
        return nullptr;
    // A clockwise path is the outline seen from the wrong side. If there was a choice of turns,
    // the leftmost ones led around the outside of other loops, so it is rejected; otherwise it is
    // the one possible loop and is turned round.
    if (m_angleSum < 0.0)
    {
        if (m_bAmbiguous)
            return nullptr;
        ReversePath();
    }
    bFound = true;

    CFace* pFace = nullptr;
    bool bNew = false;
    // Every path edge already has a coplanar face on the inner side. It is nested again if no edge
    // has one on the outer side, and it is not added to m_faces.
    if (m_nInsideUses == m_nPathLength)
    {
        // Already covered by a face.
        pFace = m_pPathHead->pInsideUse->GetFace();
        if (m_nOutsideUses == 0 && pFace != nullptr)
            NestFace(pFace);
        return pFace;
    }
    // No edge has a face on the inner side, so the area is free for a new one. With some edges
    // covered and some not, an existing face reaches past the path and is split along it.
    if (m_nInsideUses == 0)
    {
        pFace = CreateFaceFromPath(plane);
        if (pFace == nullptr)
            return nullptr;
        bNew = true;
    }
    else
    {
        pFace = SplitFaceAlongPath();
        if (pFace == nullptr)
            return nullptr;
        // Nesting stays off for later faces until Reset is called.
        m_bNestFaces = false;
    }
    int nested = m_bNestFaces ? NestFace(pFace) : 0;
    // In inside-only mode a new face is kept only if nesting returned a non-zero count; otherwise
    // it is erased and not listed.
    if (bNew && m_bInsideOnly && nested == 0)
    {
        pFace->Erase();
        return nullptr;
    }
    m_faces.push_back(pFace);
    return pFace;
}

// ---- E: choosing the next edge

CEdge* CFaceFinder::ChooseNextEdge(CEdge* pIn, CVertex* pVertex, const CPlane& plane, int& idx)
{
    // Picks the edge with the largest signed turn, the leftmost one about the normal, and adds
    // that turn to m_angleSum. On entry idx says which of several equal edges to take; on return
    // it holds the next one to try, or -1.
    if (pVertex->CountEdges() < 2)
        return nullptr;
    CVertex* pBehind = pIn->GetOtherVertex(pVertex);
    if (pBehind == nullptr)
        return nullptr;
    const CUnitVector3d dIn(pBehind->GetPosition(), pVertex->GetPosition());
    const CUnitVector3d normal = plane.GetNormal();
    double best = -kPi;
    CEdge* pBest = nullptr;
    int ties = -1;
    double minimum = kPi;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
    {
        CEdge* pEdge = pVertex->GetEdge(i);
        if (pEdge == nullptr || pEdge == pIn)
            continue;
        CVertex* pFar = pEdge->GetOtherVertex(pVertex);
        // Passes over edges that leave the plane and edges that end where the walk has just come
        // from.
        if (pFar == nullptr || pFar == pVertex || !pFar->GetPosition().IsOn(plane) ||
            pFar->GetPosition().IsEqual(pBehind->GetPosition(), g_lengthTolerance))
            continue;
        const CUnitVector3d dOut(pVertex->GetPosition(), pFar->GetPosition());
        const double angle = dIn.AngleBetween(dOut);
        // An edge that doubles straight back would enclose nothing.
        if (std::fabs(std::fabs(angle) - kPi) <= g_lengthTolerance)
            continue;
        const double turn = SignedTurn(dIn, dOut, normal);
        if (pBest != nullptr && std::fabs(turn - best) <= kTieTolerance)
        {
            ++ties;
            if (ties == idx)
                pBest = pEdge;
        }
        else if (turn > best)
        {
            pBest = pEdge;
            best = turn;
            // A better turn starts a new group of ties, with this edge as number 0.
            ties = 0;
        }
        minimum = std::min(minimum, turn);
    }
    if (pBest != nullptr)
        m_angleSum += best;
    // Candidates with clearly different turns mean that another loop may exist, which
    // FindFacesInPlane follows up with a second walk.
    if (std::fabs(best - minimum) > g_lengthTolerance)
        m_bAmbiguous = true;
    // With two equal edges, the first call has idx 0 and ties 1, takes the first edge and sets idx
    // to 1. The next call takes the second, finds ties no larger than idx, and sets idx to -1.
    idx = ties > idx ? idx + 1 : -1;
    return pBest;
}

CFaceFinder::PathNode* CFaceFinder::AddPathNode(CEdge* pEdge, bool bReversed)
{
    if (pEdge == nullptr)
        return nullptr;
    auto* pNode = new PathNode{pEdge, bReversed, nullptr, nullptr, nullptr};
    if (m_pPathTail != nullptr)
    {
        // Nodes must join end to start. A node that does not is discarded and the path stays as it
        // was.
        if (NodeEnd(m_pPathTail) != NodeStart(pNode))
        {
            delete pNode;
            return nullptr;
        }
        m_pPathTail->pNext = pNode;
    }
    else
    {
        m_pPathHead = pNode;
    }
    m_pPathTail = pNode;
    ++m_nPathLength;
    return pNode;
}

int CFaceFinder::ExamineEdgeUses(PathNode* pNode, const CPlane& plane)
{
    int count = 0;
    const CVector3d normal(plane.GetNormal());
    std::unique_ptr<CEnumEdgeUse> pUses(pNode->pEdge->EnumEdgeUses());
    CEdgeUse* pUse = nullptr;
    while (pUses->Next(pUse))
    {
        CFace* pFace = pUse->GetFace();
        if (pFace == nullptr || !SamePlane(pFace->GetPlane(), plane))
            continue;
        ++count;
        // A use is on the inner side when it runs the same way as the path and its face looks the
        // same way as the plane. An opposite face normal swaps the sides.
        bool bSame = pUse->IsReversed() == pNode->bReversed;
        if (pFace->GetNormal().Dot(normal) < 0.0)
            bSame = !bSame;
        if (bSame)
        {
            // One use per side and node is counted, so m_nInsideUses equals m_nPathLength exactly
            // when every node has an inner use.
            if (pNode->pInsideUse == nullptr)
            {
                pNode->pInsideUse = pUse;
                ++m_nInsideUses;
            }
        }
        else if (pNode->pOutsideUse == nullptr)
        {
            pNode->pOutsideUse = pUse;
            ++m_nOutsideUses;
        }
    }
    return count;
}

double CFaceFinder::ComputePathArea(const CPlane& plane)
{
    if (m_pPathHead == nullptr)
        return 0.0;
    const CVector3d normal(plane.GetNormal());
    const CPoint3d p0 = NodeStart(m_pPathHead)->GetPosition();
    double area = 0.0;
    CVertex* pPrevious = NodeStart(m_pPathHead);
    for (const PathNode* pNode = m_pPathHead; pNode != nullptr; pNode = pNode->pNext)
    {
        if (NodeStart(pNode) != pPrevious)
            AfxAssertFailedLine(__FILE__, __LINE__, "pElement->GetStart() == pV1");
        const CPoint3d a = NodeStart(pNode)->GetPosition();
        const CPoint3d b = NodeEnd(pNode)->GetPosition();
        // Adds the signed areas of triangles fanned out from the first vertex. For a unit square
        // taken counterclockwise from (0, 0), the edges that touch that corner give 0 and the
        // other two give 0.5 each, 1 in all.
        area += 0.5 * (a - p0).Cross(b - p0).Dot(normal);
        pPrevious = NodeEnd(pNode);
    }
    return area;
}

// Drops the nodes after pPathEnd and takes their uses off the counts. The caller restores
// m_angleSum itself.
void CFaceFinder::TruncatePath(PathNode* pPathEnd)
{
    if (pPathEnd == nullptr)
    {
        KV_ASSERT(pPathEnd);
        return;
    }
    PathNode* pNode = pPathEnd->pNext;
    while (pNode != nullptr)
    {
        PathNode* pNext = pNode->pNext;
        if (pNode->pInsideUse != nullptr)
            --m_nInsideUses;
        if (pNode->pOutsideUse != nullptr)
            --m_nOutsideUses;
        --m_nPathLength;
        delete pNode;
        pNode = pNext;
    }
    pPathEnd->pNext = nullptr;
    m_pPathTail = pPathEnd;
}

void CFaceFinder::ClearPath()
{
    while (m_pPathHead != nullptr)
    {
        PathNode* pNext = m_pPathHead->pNext;
        delete m_pPathHead;
        m_pPathHead = pNext;
    }
    m_pPathTail = nullptr;
    m_nPathLength = 0;
    m_nInsideUses = 0;
    m_nOutsideUses = 0;
}

void CFaceFinder::ReversePath()
{
    PathNode* pPrevious = nullptr;
    PathNode* pNode = m_pPathHead;
    // The old head becomes the tail and has to be noted before the links are turned round.
    m_pPathTail = m_pPathHead;
    while (pNode != nullptr)
    {
        PathNode* pNext = pNode->pNext;
        pNode->pNext = pPrevious;
        pNode->bReversed = !pNode->bReversed;
        // What was inside the path is outside once its direction changes, so the uses of each node
        // trade places, as do the two counts below.
        std::swap(pNode->pInsideUse, pNode->pOutsideUse);
        pPrevious = pNode;
        pNode = pNext;
    }
    m_pPathHead = pPrevious;
    std::swap(m_nInsideUses, m_nOutsideUses);
    m_angleSum = -m_angleSum;
}

// ---- F: splitting the face the path borders

CFace* CFaceFinder::SplitFaceAlongPath()
{
    // Finds an uncovered stretch of the path that follows an edge of a face, and cuts that face
    // along it. A fully covered path has nothing to cut with.
    if (m_nInsideUses == m_nPathLength || m_pPathHead == nullptr)
        return nullptr;
    std::vector<PathNode*> nodes;
    for (PathNode* pNode = m_pPathHead; pNode != nullptr; pNode = pNode->pNext)
        nodes.push_back(pNode);
    const size_t n = nodes.size();
    CLoop* pLoop = nullptr;
    CFace* pFace = nullptr;
    size_t runStart = n;
    // The path is a ring and may begin in the middle of an uncovered stretch, so up to two rounds
    // are made. With nodes 1 and 2 of four covered, node 0 is passed over because no face is known
    // yet, and the stretch starts at node 3 and holds nodes 3 and 0.
    for (size_t step = 0; step < 2 * n && runStart == n; ++step)
    {
        PathNode* pNode = nodes[step % n];
        if (pNode->pInsideUse != nullptr)
        {
            pLoop = pNode->pInsideUse->GetLoop();
            pFace = pNode->pInsideUse->GetFace();
        }
        else if (pFace != nullptr)
        {
            runStart = step % n;
        }
    }
    if (runStart == n || pFace == nullptr || pLoop == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pElement && pFaceToSplit");
        return nullptr;
    }
    // A stretch that starts at a hole of the face is not handled here.
    if (pLoop != pFace->GetOuterLoop())
        return nullptr;
    std::vector<CEdge*> run;
    size_t i = runStart;
    // The number of uncovered nodes limits the run, so the walk round the ring ends.
    const size_t limit = n - static_cast<size_t>(m_nInsideUses);
    while (nodes[i]->pInsideUse == nullptr && run.size() < limit)
    {
        run.push_back(nodes[i]->pEdge);
        i = (i + 1) % n;
    }
    if (run.empty())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "numEdge > 0");
        return nullptr;
    }
    // The stretch must lead back to the face it left; otherwise it does not cross that face from
    // border to border.
    if (nodes[i]->pInsideUse == nullptr || nodes[i]->pInsideUse->GetFace() != pFace)
        return nullptr;
    return pFace->SplitAlongEdges(static_cast<int>(run.size()), run.data(), pLoop);
}

// ---- G: a new face from the path

CFace* CFaceFinder::CreateFaceFromPath(const CPlane& plane)
{
    // Builds a loop with one edge use per node, each linked after the one before, and wraps it in
    // a face on the given plane. Returns null if spike removal fails.
    if (m_nPathLength < 3)
        return nullptr;
    auto* pLoop = new CLoop;
    CEdgeUse* pAfter = nullptr;
    for (PathNode* pNode = m_pPathHead; pNode != nullptr; pNode = pNode->pNext)
    {
        const PathNode* pNextNode = pNode->pNext != nullptr ? pNode->pNext : m_pPathHead;
        if (!pNextNode->pEdge->UsesVertex(NodeEnd(pNode)))
            KV_ASSERT(0);
        pAfter = new CEdgeUse(pNode->pEdge, pNode->bReversed ? 1 : 0, pAfter, pLoop);
        if (pLoop->GetFirstEdgeUse() == nullptr)
            pLoop->SetFirstEdgeUse(pAfter);
    }
    const CUnitVector3d normal = plane.GetNormal();
    pLoop->ComputeConvexity(normal, false);
    // The loop has to run counterclockwise about the plane's normal before the face is made from
    // it.
    if (!pLoop->IsCounterClockwise(normal))
        pLoop->Reverse();
    auto* pFace = new CFace(plane, pLoop);
    pFace->ComputePlane(nullptr, true);
    // A half turn at the closing vertex means that the path's last and first edges fold onto each
    // other. This cleanup is for finders without an entity iterator.
    if (m_bClosingUTurn && m_pEntities == nullptr)
    {
        if (!RemoveLoopSpikes(pFace, m_pComponent))
        {
            pFace->Erase();
            return nullptr;
        }
    }
    OrientNewFace(pFace);
    return pFace;
}

// ---- H: orientation

void CFaceFinder::OrientNewFace(CFace* pFace)
{
    if (pFace == nullptr)
        return;
    // Neighbours decide the direction in this order: a coplanar face, then a face across an edge
    // with exactly two uses, then the average of the neighbours' normals.
    CAdjacentFaces adjacent(pFace->GetOuterLoop());
    if (adjacent.GetCount() == 0)
    {
        // A face drawn on the ground faces down.
        if (SamePlane(pFace->GetPlane(), CPlane(0.0, 0.0, 1.0, 0.0)) &&
            pFace->GetNormal().IsEqual(CUnitVector3d(0.0, 0.0, 1.0), g_lengthTolerance))
            pFace->Reverse();
        return;
    }
    if (adjacent.HasCoplanar())
    {
        for (int i = 0; i < adjacent.GetCount(); ++i)
        {
            CAdjacentFace* pPair = adjacent.GetAt(i);
            if (!pPair->bCoplanar)
                continue;
            CFace* pOther = pPair->pPartnerUse->GetFace();
            // Coplanar normals are either equal or opposite, so unequal means that the new face
            // has to be turned. The first coplanar neighbour decides.
            if (!pFace->GetNormal().IsEqual(pOther->GetNormal(), g_lengthTolerance))
                pFace->Reverse();
            return;
        }
    }
    CVector3d sum(0.0, 0.0, 0.0);
    for (int i = 0; i < adjacent.GetCount(); ++i)
    {
        CAdjacentFace* pPair = adjacent.GetAt(i);
        // Two uses mean that the new face and this neighbour are alone on the edge, so the
        // direction can be matched exactly.
        if (pPair->pEdgeUse->GetEdge()->CountEdgeUses() == 2)
        {
            OrientAcrossEdge(pPair->pEdgeUse, pPair->pPartnerUse);
            return;
        }
        sum += CVector3d(pPair->pPartnerUse->GetFace()->GetNormal());
    }
    sum = sum / static_cast<double>(adjacent.GetCount());
    // Perpendicular or cancelling normals give 0 and leave the face as it is.
    if (CVector3d(pFace->GetNormal()).Dot(sum) < 0.0)
        pFace->Reverse();
}

void CFaceFinder::OrientAcrossEdge(CEdgeUse* pEdgeUse1, CEdgeUse* pEdgeUse2)
{
    if (pEdgeUse1->GetEdge() != pEdgeUse2->GetEdge())
    {
        KV_ASSERT(pEdgeUse1->GetEdge() == pEdgeUse2->GetEdge());
        return;
    }
    CFace* pFace1 = pEdgeUse1->GetFace();
    CFace* pFace2 = pEdgeUse2->GetFace();
    if (pFace1 == nullptr || pFace2 == nullptr)
    {
        KV_ASSERT(pEdgeUse1->GetFace() && pEdgeUse2->GetFace());
        return;
    }
    if (pFace1->GetNormal().IsEqual(pFace2->GetNormal(), g_lengthTolerance))
        return;
    const bool bOpposite = pFace1->GetNormal().IsEqual(-pFace2->GetNormal(), g_lengthTolerance);
    // Two faces on one edge agree when they run along it in opposite directions. Equal flags mean
    // they disagree, and the first face, the new one, is turned; the neighbour is left alone.
    if (bOpposite || pEdgeUse1->IsReversed() == pEdgeUse2->IsReversed())
        pFace1->Reverse();
}

// ---- I, J: nesting and search marks

int CFaceFinder::NestFace(CFace* pFace)
{
    // An entity iterator takes precedence over the component.
    if (m_pEntities != nullptr)
        return NestNewFace(pFace, m_pEntities);
    if (m_pComponent != nullptr)
        return NestNewFace(pFace, m_pComponent);
    KV_ASSERT(0);
    return 0;
}

void CFaceFinder::ClearSearchMarks()
{
    // Marks are cleared in one place alone: the edge vector if there is one, else the component's
    // elements, else whatever the iterator yields.
    if (m_pEdgeVector != nullptr)
    {
        for (CEntity* pEntity : *m_pEdgeVector)
            if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
                pEdge->SetSearchMark(0);
        return;
    }
    if (m_pComponent != nullptr)
    {
        for (CDrawingElement* pElement : m_pComponent->GetElements())
            if (pElement != nullptr)
                pElement->SetSearchMark(0);
        return;
    }
    if (m_pEntities != nullptr)
    {
        // The iterator may have been used before, so it is rewound to reach all of its entities.
        m_pEntities->Reset();
        CEntity* pEntity = nullptr;
        while (m_pEntities->Next(pEntity))
            if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity))
                pElement->SetSearchMark(0);
    }
}

// ---- K: a face from given edges

int CFaceFinder::MakeFaceFromEdges(int nEdges, CEdge** edges, CFace** ppFace, CComponent* pComponent)
{
    // Orders the edges into a ring, fits a plane and makes a face, which is handed back through
    // ppFace and not added to m_faces. The result code tells why no face was made.
    if (ppFace != nullptr)
        *ppFace = nullptr;
    // At least three edges are needed, which also makes edges[0] and edges[1] valid below.
    if (nEdges <= 2 || edges == nullptr)
        return kMakeFaceTooFewEdges;
    for (int i = 0; i < nEdges; ++i)
        if (edges[i] == nullptr || edges[i]->GetStart() == nullptr || edges[i]->GetEnd() == nullptr)
            return kMakeFaceNotClosed;
    CFace* pCommon = edges[0]->GetCommonFace(edges[1]);
    for (int i = 2; i < nEdges && pCommon != nullptr; ++i)
        if (edges[0]->GetCommonFace(edges[i]) != pCommon)
            pCommon = nullptr;
    // One face shared by all the edges is returned instead of a double, provided that it belongs
    // to the requested component.
    if (pCommon != nullptr && pCommon->GetParentComponent() == pComponent)
    {
        if (ppFace != nullptr)
            *ppFace = pCommon;
        return kMakeFaceExists;
    }
    m_pEdge = edges[0];
    m_startPos = m_pEdge->GetStart()->GetPosition();
    m_endPos = m_pEdge->GetEnd()->GetPosition();
    std::vector<CEdge*> ordered{edges[0]};
    std::vector<CPoint3d> points;
    CVertex* pFirst = edges[0]->GetStart();
    CVertex* pCurrent = edges[0]->GetEnd();
    points.push_back(pCurrent->GetPosition());
    // Used edges are struck out of the caller's array, so each one is taken once. The caller must
    // not rely on the array's contents after this point.
    edges[0] = nullptr;
    for (int step = 1; step < nEdges; ++step)
    {
        int found = -1;
        // Takes the first remaining edge that touches the current vertex, so the input may come in
        // any order and direction.
        for (int i = 1; i < nEdges && found < 0; ++i)
            if (edges[i] != nullptr && edges[i]->UsesVertex(pCurrent))
                found = i;
        if (found < 0)
            return kMakeFaceNotClosed;
        CEdge* pEdge = edges[found];
        edges[found] = nullptr;
        ordered.push_back(pEdge);
        pCurrent = pEdge->GetOtherVertex(pCurrent);
        points.push_back(pCurrent->GetPosition());
    }
    // The chain uses every edge but has to end where the first edge began. For a triangle A, B, C
    // starting with AB, the points are B, C, A.
    if (pCurrent != pFirst)
        return kMakeFaceNotClosed;
    if (static_cast<int>(points.size()) != nEdges)
        AfxAssertFailedLine(__FILE__, __LINE__, "numpts == numEdge");
    CPlane plane;
    if (!plane.FitToPoints(static_cast<int>(points.size()), points.data()))
        return kMakeFaceNotPlanar;
    auto* pFace = new CFace(nEdges, ordered.data(), plane);
    if (pComponent != nullptr)
        NestNewFace(pFace, pComponent);
    else
        NestFace(pFace);
    // Orientation comes after nesting and looks at the neighbours that the face has by then.
    OrientNewFace(pFace);
    if (ppFace != nullptr)
        *ppFace = pFace;
    return kMakeFaceMade;
}
