/*
 * Groups edges into one chain without keeping a list: a curve stores its first and last edge and a
 * count, and each edge points back to its curve. Walks go from edge to edge through shared
 * vertices, following edges whose GetCurve is this curve, with GetNextEdgeAt as the basic step.
 * The count is raised and lowered by AddReference and Release, bounds most walks, and erases the
 * curve at zero. SplitAtVertex moves one side of the chain to a new curve with MoveChainTo, after
 * which RecomputeEnds finds the ends of both.
 */
#include "model/curve.h"

#include <algorithm>
#include <utility>

#include "common/geometry/tolerance.h"
#include "macapp/cppwrapper/messagelog.h"
#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/edge.h"
#include "model/entityset.h"
#include "model/korvantamodel.h"
#include "model/vertex.h"
#include "model/versioninfo.h"
#include "model/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CCurve, CEntity, VERSIONABLE_SCHEMA | 4)
KV_REGISTER_SCHEMAS(CCurve, 3, 4, 4, 4, 4)

CCurve::CCurve() : m_pFirstEdge(nullptr), m_pLastEdge(nullptr), m_referenceCount(0), m_bFaceted(false) {}

// A snapshot: the end edges and the count are copied without adding references. The edges still
// point to the original curve, so a walk on the copy finds no neighbours. A new field must be
// added here and in Swap.
CCurve::CCurve(const CCurve& other)
    : CEntity(other), m_pFirstEdge(other.m_pFirstEdge), m_pLastEdge(other.m_pLastEdge),
      m_referenceCount(other.m_referenceCount), m_bFaceted(other.m_bFaceted)
{
}

CCurve::~CCurve() = default;

int CCurve::GetEntityType() const
{
    return KVR_Curve;
}

CEntity* CCurve::Clone() const
{
    return new CCurve(*this);
}

void CCurve::Swap(CEntity& other)
{
    CEntity::Swap(other);
    // The cast is unchecked, so other must be a CCurve.
    auto& rOther = static_cast<CCurve&>(other);
    std::swap(m_pFirstEdge, rOther.m_pFirstEdge);
    std::swap(m_pLastEdge, rOther.m_pLastEdge);
    std::swap(m_referenceCount, rOther.m_referenceCount);
    std::swap(m_bFaceted, rOther.m_bFaceted);
}

void CCurve::Transform(const CTransformation&) {}

void CCurve::SetFaceted(bool bFaceted)
{
    // An unchanged flag returns before RecordChange and leaves no recorded change.
    if (bFaceted == m_bFaceted)
        return;
    RecordChange(true);
    m_bFaceted = bFaceted;
}

void CCurve::AddReference()
{
    RecordChange(true);
    KV_ASSERT(m_referenceCount >= 0);
    ++m_referenceCount;
}

// Dropping the last reference erases the curve: a count of 2 becomes 1 and it stays, 1 becomes 0
// and Erase runs. Callers must check the count before working on with the curve.
void CCurve::Release()
{
    RecordChange(true);
    KV_ASSERT(m_referenceCount > 0);
    if (--m_referenceCount == 0)
        Erase();
}

void CCurve::Erase()
{
    KV_ASSERT(m_referenceCount == 0);
    CEntity::Erase();
}

bool CCurve::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CEntity::CollectRelatedEntities(set);
    // The edges are followed only on the first visit. An edge that leads back to this curve then
    // finds it already in the set, which ends the recursion.
    if (bAdded) {
        std::vector<CEdge*> edges;
        GetEdges(edges);
        for (CEdge* pEdge : edges)
            pEdge->CollectRelatedEntities(set);
    }
    return bAdded;
}

// ---- the plain curve's virtual answers

bool CCurve::IsClosed(bool bWithSeam)
{
    // A plain curve counts as closed only for callers that accept a seam, the point where its two
    // ends meet.
    if (!bWithSeam)
        return false;
    CVertex* pStart = GetStartVertex();
    CVertex* pEnd = GetEndVertex();
    // Positions are compared, not vertex pointers, so ends that coincide within the tolerance also
    // count as closed.
    return pStart != nullptr && pEnd != nullptr && pStart->GetPosition().IsEqual(pEnd->GetPosition(), g_lengthTolerance);
}

bool CCurve::IsArcCurve() const
{
    return false;
}

// Does nothing for a plain curve, which keeps no data derived from its vertices. The chain code
// calls it after new ends are set, for derived classes to override.
void CCurve::UpdateFromVertices(bool, bool) {}

double CCurve::GetLength()
{
    std::vector<CEdge*> edges;
    GetEdges(edges);
    double length = 0.0;
    for (CEdge* pEdge : edges)
        length += pEdge->GetLength();
    return length;
}

CPlane CCurve::GetPlane() const
{
    return CPlane(0.0, 0.0, 1.0, 0.0);
}

CUnitVector3d CCurve::GetNormal()
{
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    // The fallback for fewer than three vertices, which do not define a plane: the normal is then
    // (0, 0, 1).
    CPlane plane(0.0, 0.0, 1.0, 0.0);
    if (vertices.size() >= 3) {
        std::vector<CPoint3d> points;
        for (CVertex* pVertex : vertices)
            points.push_back(pVertex->GetPosition());
        plane.FitToPoints(static_cast<int>(points.size()), points.data());
    }
    return plane.GetNormal();
}

// Copies the faceted flag but no edges and no count, so the new curve starts outside the chain and
// can receive edges.
CCurve* CCurve::CreateEmptyCopy() const
{
    auto* pCopy = new CCurve;
    pCopy->m_bFaceted = m_bFaceted;
    return pCopy;
}

// ---- the chain

CVertex* CCurve::GetStartVertex()
{
    if (m_pFirstEdge == nullptr) {
        KV_ASSERT(m_pFirstEdge);
        return nullptr;
    }
    // Direction 2 means the edge runs against the chain, so its end vertex is the one at the
    // chain's start. GetEndVertex mirrors this for the last edge.
    return m_pFirstEdge->GetCurveDirection() == 2 ? m_pFirstEdge->GetEnd() : m_pFirstEdge->GetStart();
}

CVertex* CCurve::GetEndVertex()
{
    if (m_pLastEdge == nullptr) {
        KV_ASSERT(m_pLastEdge);
        return nullptr;
    }
    return m_pLastEdge->GetCurveDirection() == 2 ? m_pLastEdge->GetStart() : m_pLastEdge->GetEnd();
}

// Returns the first other edge of this curve at the vertex, or null where the chain ends. At a
// fork the vertex's own edge order decides.
CEdge* CCurve::GetNextEdgeAt(CEdge* pEdge, CVertex* pVertex) const
{
    if (pVertex == nullptr)
        return nullptr;
    for (int i = 0; i < pVertex->CountEdges(); ++i) {
        CEdge* pOther = pVertex->GetEdge(i);
        if (pOther != nullptr && pOther != pEdge && pOther->GetCurve() == this)
            return pOther;
    }
    return nullptr;
}

// Unlike GetNextEdgeAt, this gives null when several edges of the curve meet here, so an answer
// means the continuation is unambiguous.
CEdge* CCurve::GetOtherEdgeAt(CEdge* pEdge, CVertex* pVertex) const
{
    if (pVertex == nullptr)
        return nullptr;
    CEdge* pFound = nullptr;
    for (int i = 0; i < pVertex->CountEdges(); ++i) {
        CEdge* pOther = pVertex->GetEdge(i);
        if (pOther == nullptr || pOther == pEdge || pOther->GetCurve() != this)
            continue;
        if (pFound != nullptr)
            return nullptr;
        pFound = pOther;
    }
    return pFound;
}

// Appends the edges in chain order. The result is the size of the whole vector, which is the edge
// count only if the caller passed an empty one.
int CCurve::GetEdges(std::vector<CEdge*>& edges)
{
    if (m_pFirstEdge == nullptr)
        return static_cast<int>(edges.size());
    CEdge* pCurrent = m_pFirstEdge;
    edges.push_back(pCurrent);
    // The walk leaves the first edge at its far vertex. In a ring both ends have a neighbour, so
    // the wrong vertex would step straight to the last edge and stop.
    CVertex* pVertex = pCurrent->GetCurveDirection() == 2 ? pCurrent->GetStart() : pCurrent->GetEnd();
    // A chain never has more edges than the curve counts; a broken one stops there.
    int limit = std::max(m_referenceCount, 1);
    for (int steps = 1; pCurrent != m_pLastEdge && steps < limit; ++steps) {
        CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
        if (pNext == nullptr)
            break;
        edges.push_back(pNext);
        pVertex = pNext->GetOtherVertex(pVertex);
        pCurrent = pNext;
    }
    return static_cast<int>(edges.size());
}

// Appends one vertex more than there are edges. A closed chain repeats its start: a triangle of
// three edges gives A, B, C, A.
int CCurve::GetVertices(std::vector<CVertex*>& vertices)
{
    std::vector<CEdge*> edges;
    GetEdges(edges);
    if (edges.empty())
        return static_cast<int>(vertices.size());
    CVertex* pVertex = GetStartVertex();
    vertices.push_back(pVertex);
    for (CEdge* pEdge : edges) {
        pVertex = pEdge->GetOtherVertex(pVertex);
        vertices.push_back(pVertex);
    }
    return static_cast<int>(vertices.size());
}

int CCurve::CountChainEdges()
{
    // One edge that is both first and last needs no walk.
    if (m_pFirstEdge != nullptr && m_pFirstEdge == m_pLastEdge)
        return 1;
    std::vector<CEdge*> edges;
    return GetEdges(edges);
}

// Answers 1 if the edge runs along the chain, 2 if against it, and 0 if that cannot be told. It
// walks away from the edge's start vertex: arriving at the chain's first edge means the start
// faces the beginning, so the answer is 1.
int CCurve::GetEdgeDirection(CEdge* pEdge)
{
    if (m_pFirstEdge == nullptr || m_pLastEdge == nullptr)
        return 0;
    if (m_pFirstEdge->GetCurve() != this || m_pLastEdge->GetCurve() != this) {
        KV_ASSERT(0);
        return 0;
    }
    if (m_referenceCount < 1)
        return 0;
    CEdge* pCurrent = pEdge;
    CVertex* pVertex = pEdge->GetStart();
    for (int steps = 0; steps < m_referenceCount; ++steps) {
        CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
        if (pNext == nullptr)
            return pCurrent == m_pFirstEdge ? 1 : 2;
        // In a ring the walk does not run out but crosses the seam. Stepping from the first edge
        // to the last means it was moving backwards, so the answer is 1; reaching the last edge
        // from any other edge means it moved forwards, so 2.
        if (pNext == m_pLastEdge) {
            // With two edges in an open chain, the first edge also touches the last at their
            // joint, without a seam. Its start then lies at the joint, so it runs against the
            // chain.
            if (m_referenceCount == 2)
                return 2;
            return pCurrent == m_pFirstEdge ? 1 : 2;
        }
        pVertex = pNext->GetOtherVertex(pVertex);
        pCurrent = pNext;
    }
    return 0;
}

// Gathers every edge of the curve reachable from the vertex, including branches that the
// single-path walk of GetEdges would miss. The set doubles as the record of visited edges, so
// rings end the recursion.
int CCurve::CollectEdges(CVertex* pVertex, std::set<CEdge*>& edges) const
{
    if (pVertex == nullptr)
        return static_cast<int>(edges.size());
    for (int i = pVertex->CountEdges() - 1; i >= 0; --i) {
        CEdge* pEdge = pVertex->GetEdge(i);
        if (pEdge == nullptr || pEdge->GetCurve() != this || edges.count(pEdge) != 0)
            continue;
        edges.insert(pEdge);
        CollectEdges(pEdge->GetOtherVertex(pVertex), edges);
    }
    return static_cast<int>(edges.size());
}

// Finds the first and last edge again, starting from an edge known to belong to the curve. It
// walks backwards to an edge without a neighbour, then forwards from the other side; a ring has no
// such edge and gets a chosen seam.
void CCurve::RecomputeEnds(CEdge* pEdge)
{
    RecordChange(true);
    m_pFirstEdge = nullptr;
    m_pLastEdge = nullptr;
    bool bAgainst = pEdge->GetCurveDirection() == 2;
    CVertex* pBack = bAgainst ? pEdge->GetEnd() : pEdge->GetStart();
    CVertex* pFar = pEdge->GetOtherVertex(pBack);
    CEdge* pCurrent = pEdge;
    CEdge* pBreak = nullptr;
    bool bRing = false;
    // One step more than the count, so an intact chain can reach its end while a damaged one
    // cannot loop forever.
    int limit = std::max(m_referenceCount, 1) + 1;
    for (int steps = 0; steps < limit; ++steps) {
        // Looks for a place where a ring may sensibly begin: a vertex touched by an edge of
        // another curve that is not soft. Inside a ring, a vertex with exactly two edges has just
        // the ring's own, so it is skipped.
        if (pBreak == nullptr && pBack->CountEdges() != 2) {
            for (int i = 0; i < pBack->CountEdges(); ++i) {
                CEdge* pOther = pBack->GetEdge(i);
                if (pOther != nullptr && pOther->GetCurve() != this && !pOther->IsSoft()) {
                    pBreak = pCurrent;
                    break;
                }
            }
        }
        CEdge* pNext = GetNextEdgeAt(pCurrent, pBack);
        if (pNext == nullptr) {
            m_pFirstEdge = pCurrent;
            break;
        }
        pBack = pNext->GetOtherVertex(pBack);
        pCurrent = pNext;
        // Coming back to the far vertex of the starting edge proves a ring. For triangle AB, BC,
        // CA started at AB, the walk goes from A to C and then to B, which is the far vertex,
        // after two steps.
        if (pBack == pFar) {
            bRing = true;
            break;
        }
    }
    if (!bRing) {
        pCurrent = pEdge;
        CVertex* pVertex = pFar;
        for (int steps = 0; steps < limit; ++steps) {
            CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
            if (pNext == nullptr)
                break;
            pVertex = pNext->GetOtherVertex(pVertex);
            pCurrent = pNext;
        }
        m_pLastEdge = pCurrent;
    }
    else {
        // Without a break the given edge becomes the first one.
        m_pFirstEdge = pBreak != nullptr ? pBreak : pEdge;
        m_pFirstEdge->ClearCurveDirection();
        CVertex* pStart = m_pFirstEdge->GetStart();
        // The neighbour at the first edge's start becomes the last edge, so the seam lies at that
        // vertex and the chain leaves through the first edge's end.
        m_pLastEdge = GetNextEdgeAt(m_pFirstEdge, pStart);
    }
    UpdateFromVertices(true, false);
}

// Hands edges to pTarget one by one, starting with pEdge and walking away from pFrom, until an end
// of this chain has been moved. For a chain e1 to e4 split between e2 and e3, starting at e2 moves
// e2 and e1 and lowers the count from 4 to 2.
void CCurve::MoveChainTo(CCurve* pTarget, CEdge* pEdge, CVertex* pFrom)
{
    CEdge* pCurrent = pEdge;
    CVertex* pVertex = pFrom;
    while (pCurrent != nullptr) {
        // Noted before the edge changes curve; passing an end edge would carry a ring's walk
        // across the seam into the other side.
        bool bEnd = pCurrent == m_pFirstEdge || pCurrent == m_pLastEdge;
        pVertex = pCurrent->GetOtherVertex(pVertex);
        Release();
        pCurrent->SetCurve(pTarget);
        if (bEnd || m_referenceCount == 0)
            return;
        // Moved edges no longer belong to this curve, so the search cannot turn back to them.
        CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
        if (pNext == nullptr)
            KV_ASSERT(pNext);
        pCurrent = pNext;
    }
}

// Divides the chain at pVertex: the side of pEdge1 goes to a new curve, the side of pEdge2 stays
// here. The two edges must be this curve's edges on either side of the vertex.
void CCurve::SplitAtVertex(CVertex* pVertex, CEdge* pEdge1, CEdge* pEdge2)
{
    RecordChange(true);
    if (IsClosed(true)) {
        CEdge* pFirstEdge = m_pFirstEdge;
        CEdge* pLastEdge = m_pLastEdge;
        // A closed curve already begins and ends at its seam, so there is nothing to divide there.
        if (pFirstEdge != nullptr && pLastEdge != nullptr && pFirstEdge->GetCommonVertex(pLastEdge) == pVertex)
            return;
    }
    CCurve* pNew = CreateEmptyCopy();
    MoveChainTo(pNew, pEdge1, pVertex);
    // With no edge left, Release has already erased this curve and there are no ends to compute.
    if (m_referenceCount > 0) {
        RecomputeEnds(pEdge2);
        UpdateFromVertices(false, false);
    }
    // Comes after the move, because the walk recognises edges by the curve they point to.
    pNew->RecomputeEnds(pEdge1);
    pNew->UpdateFromVertices(false, false);
}

// ---- persistence

void CCurve::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring()) {
        switch (CVersionInfo::GetFileVersion()) {
        case KORVANTA3_0:
            // The oldest format puts the end edges in front and then continues with the fields the
            // others share. That is the layout read as schema 3; the later formats match schema 4.
            ar.WriteObject(m_pFirstEdge);
            ar.WriteObject(m_pLastEdge);
            [[fallthrough]];
        case KORVANTA4_0:
        case KORVANTA5_0:
        case KORVANTA6_0:
        case KORVANTA7_0:
            ar << m_bFaceted;
            ar << static_cast<LONG>(m_referenceCount);
            break;
        default: KV_ASSERT(0); break;
        }
        return;
    }
    LONG count = 0;
    switch (CVersionMap::GetClassVersion(RUNTIME_CLASS(CCurve))) {
    case 4:
        // This layout has no end edges, so the read leaves them as they were; the walks need them
        // set again, as RecomputeEnds does.
        ar >> m_bFaceted;
        ar >> count;
        m_referenceCount = count;
        break;
    case 3:
        ar >> m_pFirstEdge;
        ar >> m_pLastEdge;
        ar >> m_bFaceted;
        ar >> count;
        m_referenceCount = count;
        break;
    // Schemas 0 to 2 carry no count, so m_referenceCount is left untouched by the read.
    case 2: ar >> m_bFaceted; break;
    case 1: break;
    case 0: {
        CEdge* pDropped = nullptr;
        // Both edge references must be read, though they are not kept, or the archive would be out
        // of step for the next object.
        ar >> pDropped;
        ar >> pDropped;
        break;
    }
    default: KV_ASSERT(0); break;
    }
}

// ---- validity

int CCurve::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (CKorvantaModel::s_bSuspendValidityChecks)
        return 0;
    if (pStatuses != nullptr) {
        auto it = pStatuses->find(this);
        // A status already stored for this curve is reused, so the problem is not logged again.
        if (it != pStatuses->end())
            return it->second;
    }
    // Tested before the members are used, since a pointer from a damaged model may refer to an
    // object of another class.
    if (!IsKindOf(RUNTIME_CLASS(CCurve))) {
        AppendToMessageLog(21712u, static_cast<LPCTSTR>(GetEntityDescription(this)), u"CCurve");
        return SetValidityStatus(this, 3, pStatuses);
    }
    int status = CEntity::CheckValidity(mode, pStatuses);
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    CString description = GetEntityDescription(this);
    bool bProblem = false;
    if (mode != 2) {
        UINT nMessage = 0;
        if (m_pFirstEdge == nullptr || m_pLastEdge == nullptr)
            nMessage = 21744u;
        else if (!m_pFirstEdge->IsKindOf(RUNTIME_CLASS(CEdge)) || !m_pLastEdge->IsKindOf(RUNTIME_CLASS(CEdge)))
            nMessage = 21745u;
        else if (m_pFirstEdge->GetCurve() != this || m_pLastEdge->GetCurve() != this)
            nMessage = 21746u;
        if (nMessage != 0) {
            // Without usable end edges the later steps have nothing to work on.
            AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description));
            return SetValidityStatus(this, 1, pStatuses);
        }
        std::set<CEdge*> edges;
        // Counts the edges that can really be reached and compares them with the stored count.
        // With a count of 4 and 3 edges reachable, the chain is broken or an edge was not
        // released.
        int count = CollectEdges(GetStartVertex(), edges);
        if (count != m_referenceCount || count <= 0) {
            AppendToMessageLog(20831u, static_cast<LPCTSTR>(description));
            bProblem = true;
        }
    }
    if (pStatuses != nullptr && m_pFirstEdge != nullptr && m_pLastEdge != nullptr) {
        for (CEdge* pEdge : {m_pFirstEdge, m_pLastEdge}) {
            int nStatus = pEdge->CheckValidity(mode, pStatuses);
            // A status of 2 or more is passed on to the curve at once, while 1 is remembered so
            // that the other end edge is still checked.
            if (nStatus >= 2)
                return SetValidityStatus(this, nStatus, pStatuses);
            bProblem = bProblem || nStatus == 1;
        }
    }
    return bProblem ? SetValidityStatus(this, 1, pStatuses) : 0;
}
