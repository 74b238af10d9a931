/*
 * Keeps a run of edges together as one curve. The curve stores just its first and last edge and a
 * count; everything between is found by walking from vertex to vertex over edges whose GetCurve is
 * this curve. Splitting, regrouping, dissolving and converting therefore all reassign edges one at
 * a time, and the order of Release, SetCurve and the next step of the walk matters. The last
 * Release erases the curve. Geometry questions get plain default answers here, which arc curves
 * can override.
 */
#include "model/topology/curve.h"

#include <algorithm>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/circle3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/entity/validitypass.h"
#include "model/root/korvantamodel.h"
#include "model/topology/arccurve.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

// Serialize has a reading branch for each class version from 0 to 4; a new layout needs a higher
// number here and a branch there.
IMPLEMENT_SERIAL(CCurve, CEntity, VERSIONABLE_SCHEMA | 4)

CCurve::CCurve() : m_pFirstEdge(nullptr), m_pLastEdge(nullptr), m_referenceCount(0), m_bFaceted(false) {}

// Copies the end pointers and the count as they are, without telling the edges, which still point
// at the other curve. Use CreateEmptyCopy to start a curve that is to receive edges.
CCurve::CCurve(const CCurve& other)
    : CEntityInherit(other), m_pFirstEdge(other.m_pFirstEdge), m_pLastEdge(other.m_pLastEdge),
      m_referenceCount(other.m_referenceCount), m_bFaceted(other.m_bFaceted)
{
}

CCurve::~CCurve() = default;

void CCurve::SwapOwn(CCurve& other)
{
    std::swap(m_pFirstEdge, other.m_pFirstEdge);
    std::swap(m_pLastEdge, other.m_pLastEdge);
    std::swap(m_referenceCount, other.m_referenceCount);
    std::swap(m_bFaceted, other.m_bFaceted);
}

void CCurve::Transform(const CTransformation&) {}

// Setting the value it already has records no change.
void CCurve::SetFaceted(bool bFaceted)
{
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

// Gives up one edge's claim on the curve. At zero the curve is erased, so a loop that releases
// edge by edge must have fetched what it needs from the chain beforehand.
void CCurve::Release()
{
    RecordChange(true);
    KV_ASSERT(m_referenceCount > 0);
    if (--m_referenceCount == 0)
        CValidityPass::Erase(this);
}

void CCurve::Erase()
{
    // A curve that edges still count on must not be erased; Dissolve sets the count to zero first.
    KV_ASSERT(m_referenceCount == 0);
    CEntity::Erase();
}

bool CCurve::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CEntity::CollectRelatedEntities(set);
    // Edges are followed only when the curve is new to the set. Without this test an edge that
    // leads back to its curve would start an endless recursion.
    if (bAdded)
    {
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
    // A plain curve always has a seam where its first and last edge meet, so it is not closed in
    // the seamless sense.
    if (!bWithSeam)
        return false;
    CVertex* pStart = GetStartVertex();
    CVertex* pEnd = GetEndVertex();
    // Closed means that the end positions agree within tolerance; the two vertices need not be the
    // same object.
    return pStart != nullptr && pEnd != nullptr &&
           pStart->GetPosition().IsEqual(pEnd->GetPosition(), g_lengthTolerance);
}

bool CCurve::IsArcCurve() const
{
    return false;
}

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

// A plain curve stores no plane and answers with the one through the origin whose normal is Z.
// MoveVertex fits its own plane for that reason.
CPlane CCurve::GetPlane() const
{
    return CPlane(0.0, 0.0, 1.0, 0.0);
}

CUnitVector3d CCurve::GetNormal()
{
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    CPlane plane(0.0, 0.0, 1.0, 0.0);
    // Fewer than three vertices cannot fix a plane, so a single edge answers with the Z normal.
    if (vertices.size() >= 3)
    {
        std::vector<CPoint3d> points;
        for (CVertex* pVertex : vertices)
            points.push_back(pVertex->GetPosition());
        plane.FitToPoints(static_cast<int>(points.size()), points.data());
    }
    return plane.GetNormal();
}

// Takes over the faceted flag but no edges; the ends and the count start empty until edges are
// moved in.
CCurve* CCurve::CreateEmptyCopy() const
{
    auto* pCopy = new CCurve;
    pCopy->m_bFaceted = m_bFaceted;
    return pCopy;
}

// ---- the chain

CVertex* CCurve::GetStartVertex()
{
    if (m_pFirstEdge == nullptr)
    {
        KV_ASSERT(m_pFirstEdge);
        return nullptr;
    }
    // A direction of 2 means that the edge runs against the curve, so the curve then begins at the
    // edge's own end.
    return m_pFirstEdge->GetCurveDirection() == 2 ? m_pFirstEdge->GetEnd() : m_pFirstEdge->GetStart();
}

CVertex* CCurve::GetEndVertex()
{
    if (m_pLastEdge == nullptr)
    {
        KV_ASSERT(m_pLastEdge);
        return nullptr;
    }
    return m_pLastEdge->GetCurveDirection() == 2 ? m_pLastEdge->GetStart() : m_pLastEdge->GetEnd();
}

// Returns the first other edge of this curve at the vertex. At a vertex where three or more of its
// edges meet this is simply the first in the vertex's list; GetOtherEdgeAt refuses such a vertex
// instead.
CEdge* CCurve::GetNextEdgeAt(CEdge* pEdge, CVertex* pVertex) const
{
    if (pVertex == nullptr)
        return nullptr;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
    {
        CEdge* pOther = pVertex->GetEdge(i);
        if (pOther != nullptr && pOther != pEdge && pOther->GetCurve() == this)
            return pOther;
    }
    return nullptr;
}

CEdge* CCurve::GetOtherEdgeAt(CEdge* pEdge, CVertex* pVertex) const
{
    if (pVertex == nullptr)
        return nullptr;
    CEdge* pFound = nullptr;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
    {
        CEdge* pOther = pVertex->GetEdge(i);
        if (pOther == nullptr || pOther == pEdge || pOther->GetCurve() != this)
            continue;
        // A second candidate means that the curve branches here, and there is no single way on.
        if (pFound != nullptr)
            return nullptr;
        pFound = pOther;
    }
    return pFound;
}

// Walks from the first edge to the last and appends to the list. The result is the size of the
// whole list, so it includes what the caller had put in before.
int CCurve::GetEdges(std::vector<CEdge*>& edges)
{
    if (m_pFirstEdge == nullptr)
        return static_cast<int>(edges.size());
    CEdge* pCurrent = m_pFirstEdge;
    edges.push_back(pCurrent);
    CVertex* pVertex = pCurrent->GetCurveDirection() == 2 ? pCurrent->GetStart() : pCurrent->GetEnd();
    // A chain never has more edges than the curve counts; a broken one stops there.
    int limit = std::max(m_referenceCount, 1);
    // With a count of 3 the first edge is already in and at most two more steps follow. The limit
    // also ends the walk when the last edge cannot be reached.
    for (int steps = 1; pCurrent != m_pLastEdge && steps < limit; ++steps)
    {
        CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
        if (pNext == nullptr)
            break;
        edges.push_back(pNext);
        pVertex = pNext->GetOtherVertex(pVertex);
        pCurrent = pNext;
    }
    return static_cast<int>(edges.size());
}

// Lists the vertices in curve order, one more than there are edges: 4 edges give 5 vertices. On a
// ring whose ends share a vertex, that vertex appears at both ends of the list.
int CCurve::GetVertices(std::vector<CVertex*>& vertices)
{
    std::vector<CEdge*> edges;
    GetEdges(edges);
    if (edges.empty())
        return static_cast<int>(vertices.size());
    CVertex* pVertex = GetStartVertex();
    vertices.push_back(pVertex);
    for (CEdge* pEdge : edges)
    {
        pVertex = pEdge->GetOtherVertex(pVertex);
        vertices.push_back(pVertex);
    }
    return static_cast<int>(vertices.size());
}

int CCurve::CountChainEdges()
{
    if (m_pFirstEdge != nullptr && m_pFirstEdge == m_pLastEdge)
        return 1;
    std::vector<CEdge*> edges;
    return GetEdges(edges);
}

// Returns 1 when the edge runs with the curve, 2 when it runs against it and 0 when this cannot be
// told. The walk leaves the edge through its own start: arriving at the curve's beginning means
// with, arriving at its end means against.
int CCurve::GetEdgeDirection(CEdge* pEdge)
{
    if (m_pFirstEdge == nullptr || m_pLastEdge == nullptr)
        return 0;
    if (m_pFirstEdge->GetCurve() != this || m_pLastEdge->GetCurve() != this)
    {
        KV_ASSERT(0);
        return 0;
    }
    if (m_referenceCount < 1)
        return 0;
    CEdge* pCurrent = pEdge;
    CVertex* pVertex = pEdge->GetStart();
    for (int steps = 0; steps < m_referenceCount; ++steps)
    {
        CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
        // The open end of a chain. If the walk stopped on the first edge, the edge's start faces
        // the beginning of the curve.
        if (pNext == nullptr)
            return pCurrent == m_pFirstEdge ? 1 : 2;
        if (pNext == m_pLastEdge)
        {
            if (m_referenceCount == 2)
                return 2;
            // On a ring, stepping from the first edge to the last crosses the seam backwards,
            // which means with the curve. Coming to the last edge from any other edge means that
            // the walk ran forwards.
            return pCurrent == m_pFirstEdge ? 1 : 2;
        }
        pVertex = pNext->GetOtherVertex(pVertex);
        pCurrent = pNext;
    }
    return 0;
}

// Gathers all edges of this curve that can be reached from the vertex, across branches too, where
// GetEdges follows a single path. CheckCurve relies on that to compare the real number with the
// count. The set may already hold edges from an earlier call.
int CCurve::CollectEdges(CVertex* pVertex, std::set<CEdge*, CEntityOrder>& edges) const
{
    if (pVertex == nullptr)
        return static_cast<int>(edges.size());
    for (int i = pVertex->CountEdges() - 1; i >= 0; --i)
    {
        CEdge* pEdge = pVertex->GetEdge(i);
        // Skipping edges already in the set is what ends the recursion on a ring.
        if (pEdge == nullptr || pEdge->GetCurve() != this || edges.count(pEdge) != 0)
            continue;
        edges.insert(pEdge);
        CollectEdges(pEdge->GetOtherVertex(pVertex), edges);
    }
    return static_cast<int>(edges.size());
}

// Finds the first and last edge again from any one edge of the chain. It walks backwards first; if
// that walk comes round to the far side of the starting edge the chain is a ring, otherwise a
// second walk forwards finds the other end. The count must be right beforehand, because it limits
// both walks.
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
    int limit = std::max(m_referenceCount, 1) + 1;
    for (int steps = 0; steps < limit; ++steps)
    {
        // Remembers the first place on the way where a non-soft edge from outside the curve joins,
        // as the preferred seam should this prove to be a ring.
        if (pBreak == nullptr && pBack->CountEdges() != 2)
        {
            for (int i = 0; i < pBack->CountEdges(); ++i)
            {
                CEdge* pOther = pBack->GetEdge(i);
                if (pOther != nullptr && pOther->GetCurve() != this && !pOther->IsSoft())
                {
                    pBreak = pCurrent;
                    break;
                }
            }
        }
        CEdge* pNext = GetNextEdgeAt(pCurrent, pBack);
        if (pNext == nullptr)
        {
            m_pFirstEdge = pCurrent;
            break;
        }
        pBack = pNext->GetOtherVertex(pBack);
        pCurrent = pNext;
        // The walk has come back to the far vertex of the starting edge, so there is no open end
        // to find.
        if (pBack == pFar)
        {
            bRing = true;
            break;
        }
    }
    if (!bRing)
    {
        pCurrent = pEdge;
        CVertex* pVertex = pFar;
        for (int steps = 0; steps < limit; ++steps)
        {
            CEdge* pNext = GetNextEdgeAt(pCurrent, pVertex);
            if (pNext == nullptr)
                break;
            pVertex = pNext->GetOtherVertex(pVertex);
            pCurrent = pNext;
        }
        m_pLastEdge = pCurrent;
    }
    else
    {
        m_pFirstEdge = pBreak != nullptr ? pBreak : pEdge;
        m_pFirstEdge->ClearCurveDirection();
        CVertex* pStart = m_pFirstEdge->GetStart();
        // The last edge is the neighbour at the first edge's own start, so the seam lies there.
        m_pLastEdge = GetNextEdgeAt(m_pFirstEdge, pStart);
    }
    UpdateFromVertices(true, false);
}

// Moves edges to the target one by one, starting with pEdge and going away from pFrom. It stops
// after moving an end edge of this curve, so the stored ends must still be the old ones when it
// runs.
void CCurve::MoveChainTo(CCurve* pTarget, CEdge* pEdge, CVertex* pFrom)
{
    CEdge* pCurrent = pEdge;
    CVertex* pVertex = pFrom;
    while (pCurrent != nullptr)
    {
        bool bEnd = pCurrent == m_pFirstEdge || pCurrent == m_pLastEdge;
        pVertex = pCurrent->GetOtherVertex(pVertex);
        Release();
        // The edge now belongs to the target, but the walk can go on: GetNextEdgeAt looks for the
        // other edge at the vertex that still belongs to this curve.
        pCurrent->SetCurve(pTarget);
        if (bEnd || m_referenceCount == 0)
            return;
        CEdge* pNextEdge = GetNextEdgeAt(pCurrent, pVertex);
        KV_ASSERT(pNextEdge);
        pCurrent = pNextEdge;
    }
}

// Cuts the curve at a vertex between two of its neighbouring edges. The part beginning with pEdge1
// goes to a new curve and the part with pEdge2 stays. On a ring e1 to e6 with its seam between e6
// and e1, a cut between e2 and e3 with e3 as pEdge1 moves e3 to e6 and keeps e1 and e2.
void CCurve::SplitAtVertex(CVertex* pVertex, CEdge* pEdge1, CEdge* pEdge2)
{
    RecordChange(true);
    if (IsClosed(true))
    {
        if (IsClosed(false))
        {
            // A seamless circle only gets its seam at the vertex; no second curve.
            bool bAgainst = pEdge1->GetCurveDirection() == 2;
            // The first edge is the one that leaves the vertex in curve direction. If pEdge1
            // starts at the vertex and runs with the curve, it becomes the first edge and pEdge2
            // the last.
            bool bFirstIsEdge1 = pVertex != pEdge1->GetStart() ? bAgainst : !bAgainst;
            m_pFirstEdge = bFirstIsEdge1 ? pEdge1 : pEdge2;
            m_pLastEdge = bFirstIsEdge1 ? pEdge2 : pEdge1;
            UpdateFromVertices(false, false);
            return;
        }
        CEdge* pFirstEdge = m_pFirstEdge;
        CEdge* pLastEdge = m_pLastEdge;
        // The ring already has its seam at this vertex, so there is nothing to cut.
        if (pFirstEdge != nullptr && pLastEdge != nullptr &&
            pFirstEdge->GetCommonVertex(pLastEdge) == pVertex)
            return;
    }
    CCurve* pNew = CreateEmptyCopy();
    MoveChainTo(pNew, pEdge1, pVertex);
    // If every edge has moved, this curve is already erased and has no ends to recompute.
    if (m_referenceCount > 0)
    {
        RecomputeEnds(pEdge2);
        UpdateFromVertices(false, false);
    }
    pNew->RecomputeEnds(pEdge1);
    pNew->UpdateFromVertices(false, false);
}

// ---- persistence

void CCurve::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        switch (CVersionInfo::GetFileVersion())
        {
        case KORVANTA3_0:
            // The oldest format stores the end edges before the flag and the count, the same
            // layout that class version 3 reads below.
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
        default:
            KV_ASSERT(0);
            break;
        }
        return;
    }
    LONG count = 0;
    switch (CVersionMap::GetClassVersion(RUNTIME_CLASS(CCurve)))
    {
    case 4:
        // The end edges are not in this layout; they stay as the constructor left them until they
        // are set from elsewhere.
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
    case 2:
        ar >> m_bFaceted;
        break;
    case 1:
        break;
    case 0:
    {
        // The two edges of this layout are read and thrown away, just to bring the archive to the
        // right position.
        CEdge* pDropped = nullptr;
        ar >> pDropped;
        ar >> pDropped;
        break;
    }
    default:
        KV_ASSERT(0);
        break;
    }
}

// ---- validity

int CCurve::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    bool bGone = false;
    return CheckCurve(mode, pStatuses, bGone);
}

// Checks the curve and, where ReportValidityFix allows it, repairs it. Returns 0 when all is well
// or a repair has removed the curve, otherwise the status that was set. When rbGone comes back
// true the caller must not go on working with the curve.
int CCurve::CheckCurve(int mode, CValidityStatusMap* pStatuses, bool& rbGone)
{
    const CLazyEntityDescription description(this);
    auto report = [&](UINT nMessage) { AppendToMessageLog(nMessage, static_cast<LPCTSTR>(description)); };
    // A repair that dissolves the curve ends the check: the curve is gone.
    auto dissolve = [&]()
    {
        if (!ReportValidityFix(this, mode))
            return false;
        rbGone = true;
        Dissolve();
        return true;
    };
    bool bProblem = false;
    bool bEndsUsable = m_pFirstEdge != nullptr && m_pLastEdge != nullptr;
    // Mode 2 skips the structural checks here and below, leaving just the check of the end edges.
    // The tests run in this order because each one uses what the one before has established.
    if (mode != 2)
    {
        UINT nMessage = 0;
        if (!bEndsUsable)
            nMessage = 21744u;
        else if (!m_pFirstEdge->IsKindOf(RUNTIME_CLASS(CEdge)) ||
                 !m_pLastEdge->IsKindOf(RUNTIME_CLASS(CEdge)))
            nMessage = 21745u;
        else if (m_pFirstEdge->GetCurve() != this || m_pLastEdge->GetCurve() != this)
            nMessage = 21746u;
        if (nMessage != 0)
        {
            report(nMessage);
            if (dissolve())
                return 0;
            // Without usable end edges the later steps have nothing to work on.
            return SetValidityStatus(this, 1, pStatuses);
        }
    }
    if (pStatuses != nullptr && bEndsUsable)
    {
        for (CEdge* pEdge : {m_pFirstEdge, m_pLastEdge})
        {
            int nStatus = pEdge->CheckValidity(mode, pStatuses);
            // A status of 2 or more from an end edge passes to the curve and ends the check; a 1
            // is remembered and the check goes on.
            if (nStatus >= 2)
                return SetValidityStatus(this, nStatus, pStatuses);
            bProblem = bProblem || nStatus == 1;
        }
    }
    if (mode != 2 && bEndsUsable)
    {
        CEntity* pEdgeParent = m_pFirstEdge->GetParent();
        // The curve must sit in the same container as its first edge. The repair moves the curve,
        // not the edge.
        if (GetParent() == nullptr || GetParent() != pEdgeParent)
        {
            report(GetParent() == nullptr ? 20717u : 20829u);
            if (ReportValidityFix(this, mode))
                SetParent(pEdgeParent);
            else
                bProblem = true;
        }
        CVertex* pStart = GetStartVertex();
        CVertex* pEnd = GetEndVertex();
        if (pStart == nullptr || pEnd == nullptr)
        {
            report(21747u);
            if (dissolve())
                return 0;
            return SetValidityStatus(this, 1, pStatuses);
        }
        std::set<CEdge*, CEntityOrder> edges;
        // The edges really reachable must match the count, because the count limits the walks in
        // GetEdges and GetEdgeDirection.
        int count = CollectEdges(pStart, edges);
        if (count != m_referenceCount || count <= 0)
        {
            report(20831u);
            if (dissolve())
                return 0;
            bProblem = true;
        }
        std::set<CVertex*, CEntityOrder> vertices;
        for (CEdge* pEdge : edges)
        {
            vertices.insert(pEdge->GetStart());
            vertices.insert(pEdge->GetEnd());
        }
        for (CVertex* pVertex : vertices)
        {
            if (pVertex == nullptr)
                continue;
            int mine = 0;
            for (int i = 0; i < pVertex->CountEdges(); ++i)
                if (pVertex->GetEdge(i) != nullptr && pVertex->GetEdge(i)->GetCurve() == this)
                    ++mine;
            // More than two edges of one curve at a vertex cannot form a single chain, so the
            // repair sorts them into new curves instead of dissolving everything.
            if (mine > 2)
            {
                report(20830u);
                if (ReportValidityFix(this, mode))
                {
                    // The last edge leaving the curve erases it.
                    rbGone = true;
                    std::vector<CCurve*> newCurves;
                    RegroupIntoChains(newCurves);
                    return 0;
                }
                bProblem = true;
            }
            else if (IsBranchVertex(pVertex))
            {
                report(20830u);
                if (dissolve())
                    return 0;
                bProblem = true;
            }
        }
        for (CVertex* pVertex : {pStart, pEnd})
        {
            // No status map is passed here, so a serious result is entered for the vertex by hand
            // below.
            int nStatus = pVertex->CheckValidity(mode, nullptr);
            if (nStatus >= 2)
            {
                SetValidityStatus(pVertex, nStatus, pStatuses);
                return SetValidityStatus(this, nStatus, pStatuses);
            }
            bProblem = bProblem || nStatus == 1;
        }
    }
    return bProblem ? SetValidityStatus(this, 1, pStatuses) : 0;
}

// ---- the plain curve's answers to the arc questions

bool CCurve::GetQuadrantPoints(CPoint3d&, CPoint3d&, CPoint3d&, CPoint3d&)
{
    return false;
}

bool CCurve::AreFacesParallel()
{
    return false;
}

bool CCurve::IsReservedKind() const
{
    return false;
}

void CCurve::SetBulgePoint(const CPoint3d&) {}

void CCurve::ResizeToPoint(const CPoint3d&, const CPoint3d&) {}

bool CCurve::GetMidPoint(CPoint3d&)
{
    return false;
}

bool CCurve::IsPointOnCurve(const CPoint3d&)
{
    return false;
}

bool CCurve::IsTrueArc() const
{
    const auto* pArc = dynamic_cast<const CArcCurve*>(this);
    // An arc curve that is not circular does not count as a true arc. AsTrueArc can use a static
    // cast because this test has already confirmed the type.
    return pArc != nullptr && pArc->GetArc().IsCircular();
}

CArcCurve* CCurve::AsTrueArc(CCurve* pCurve)
{
    return pCurve != nullptr && pCurve->IsTrueArc() ? static_cast<CArcCurve*>(pCurve) : nullptr;
}

bool CCurve::IsMidOrQuadrantPoint(const CPoint3d& point)
{
    CPoint3d mid;
    if (GetMidPoint(mid) && mid.IsEqual(point, g_lengthTolerance))
        return true;
    CPoint3d q[4];
    if (!GetQuadrantPoints(q[0], q[1], q[2], q[3]))
        return false;
    return std::any_of(std::begin(q), std::end(q),
                       [&](const CPoint3d& p) { return p.IsEqual(point, g_lengthTolerance); });
}

// Fits an open curve to a moved end: the other end stays fixed, and the whole shape is turned and
// scaled so that the old end position lands on the new one. pVertex must be one of the two ends;
// anything other than the start is taken for the end.
void CCurve::MoveVertex(CVertex* pVertex, const CPoint3d& oldPosition, const CPoint3d& newPosition)
{
    if (IsClosed(true))
        return;
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    if (vertices.size() < 2)
        return;
    std::vector<CPoint3d> positions;
    for (CVertex* pEach : vertices)
        positions.push_back(pEach->GetPosition());
    CPlane plane = GetPlane();
    if (!IsArcCurve())
    {
        CPlane fitted(0.0, 0.0, 1.0, 0.0);
        fitted.FitToPoints(static_cast<int>(positions.size()), positions.data());
        // The fitted plane is used only if it has a normal; otherwise the plane from GetPlane
        // stays.
        if (fitted.GetNormal().IsNonZero())
            plane = fitted;
    }
    const CUnitVector3d n = plane.GetNormal();
    CPoint3d fixed;
    if (pVertex == GetStartVertex())
    {
        fixed = positions.back();
        // Uses the old position in case the vertex has already been moved, so that the mapping
        // starts from the shape before the move.
        positions.front() = oldPosition;
    }
    else
    {
        fixed = positions.front();
        positions.back() = oldPosition;
    }
    CUnitVector3d d(fixed, oldPosition);
    // With both ends in one place there is no chord to turn or to divide by, so nothing is
    // changed.
    if (!d.IsNonZero())
        return;
    CUnitVector3d y1(CrossProduct(n, d));
    if (!y1.IsNonZero())
    {
        KV_ASSERT(0);
        return;
    }
    CVector3d z1 = CrossProduct(d, y1);
    CUnitVector3d e(fixed, newPosition);
    if (!e.IsNonZero())
        return;
    double scale = newPosition.Distance(fixed) / oldPosition.Distance(fixed);
    CUnitVector3d y2(z1.Cross(CVector3d(e)));
    // The new chord is parallel to the old frame's third axis, so the product vanishes; y1 is
    // perpendicular to that axis and still serves.
    if (!y2.IsNonZero())
        y2 = y1;
    CVector3d z2 = CrossProduct(e, y2);
    CTransformation f1(CVector3d(d), CVector3d(y1), z1, fixed);
    CTransformation f2(CVector3d(e), CVector3d(y2), z2, fixed);
    // Read from right to left: into the old chord's frame, scale, then out along the new chord.
    // With the fixed end at the origin, normal Z, and the end going from (2, 0, 0) to (0, 4, 0),
    // the scale is 2 and a vertex at (1, 1, 0) goes to (-2, 2, 0).
    CTransformation map = f2 * CTransformation::Scaling(scale) * f1.GetInverse();
    RecordChange(true);
    Transform(map);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        CPoint3d p = positions[i];
        map.Transform(p);
        // Positions come from the saved list, not from the vertices, so each one is mapped exactly
        // once.
        vertices[i]->SetPosition(p);
    }
}

// ---- regrouping, dissolving, converting

bool CCurve::IsBranchVertex(CVertex* pVertex)
{
    if (pVertex == nullptr || pVertex->CountEdges() < 3)
        return false;
    std::vector<CEdge*> mine;
    std::vector<CEdge*> others;
    for (int i = pVertex->CountEdges() - 1; i >= 0; --i)
    {
        CEdge* pEdge = pVertex->GetEdge(i);
        if (pEdge == nullptr)
            continue;
        if (pEdge->GetCurve() == this)
        {
            KV_ASSERT(mine.size() < 2);
            mine.push_back(pEdge);
        }
        else
        {
            others.push_back(pEdge);
        }
    }
    if (mine.size() < 2)
        return false;
    for (auto it = others.rbegin(); it != others.rend(); ++it)
    {
        CEdge* pEdge = *it;
        if (pEdge->IsSoft())
            continue;
        // An edge of another curve always makes a branch. An edge without a curve does so only if
        // its far vertex leads to a pair of edges of this same curve.
        if (pEdge->GetCurve() != nullptr)
            return true;
        CEdge* pFirst = nullptr;
        CEdge* pSecond = nullptr;
        CVertex* pFar = pEdge->GetOtherVertex(pVertex);
        if (pFar != nullptr && pFar->FindCurveEdgePair(pFirst, pSecond) && pFirst->GetCurve() == this)
            return true;
    }
    return false;
}

// Checks that the edges form one chain and otherwise distributes them over new plain curves. False
// means that the curve still stands, at most with its count corrected; true means that its edges
// have moved to the curves in newCurves.
bool CCurve::RegroupIntoChains(std::vector<CCurve*>& newCurves)
{
    if (m_pFirstEdge == nullptr)
        return false;
    // In the stable order, so that the chains come out the same whatever the addresses.
    std::set<CEdge*, CEntityOrder> edges;
    int n = CollectEdges(m_pFirstEdge->GetStart(), edges);
    CEdge* ends[2] = {nullptr, nullptr};
    int endCount = 0;
    bool bChain = true;
    for (CEdge* pEdge : edges)
    {
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
        {
            int mine = 0;
            for (int i = 0; pVertex != nullptr && i < pVertex->CountEdges(); ++i)
                if (pVertex->GetEdge(i) != nullptr && pVertex->GetEdge(i)->GetCurve() == this)
                    ++mine;
            if (mine == 2)
                continue;
            // An edge with one neighbourless side is an end of the chain. A single-edge chain is
            // entered twice, once for each of its vertices.
            if (mine == 1 && endCount < 2)
                ends[endCount++] = pEdge;
            else
                bChain = false;
        }
    }
    if (bChain && endCount != 1)
    {
        bool bRing = endCount == 0;
        // An open chain is sound only if its two loose ends are the stored ones, in either order.
        bool bEnds = endCount == 2 && ((ends[0] == m_pFirstEdge && ends[1] == m_pLastEdge) ||
                                       (ends[0] == m_pLastEdge && ends[1] == m_pFirstEdge));
        if (bRing || bEnds)
        {
            m_referenceCount = n;
            return false;
        }
    }
    while (!edges.empty())
    {
        CEdge* pStart = *edges.begin();
        // Backwards to the chain's beginning; a ring brings the walk back where it began.
        CEdge* pCurrent = pStart;
        CVertex* pVertex = pStart->GetStart();
        for (;;)
        {
            // A null answer also covers a vertex with several edges of this curve, so the walk
            // back stops at a branch.
            CEdge* pOther = GetOtherEdgeAt(pCurrent, pVertex);
            if (pOther == nullptr || pOther == pStart || edges.count(pOther) == 0)
                break;
            pVertex = pOther->GetOtherVertex(pVertex);
            pCurrent = pOther;
        }
        auto* pNew = new CCurve;
        newCurves.push_back(pNew);
        pNew->m_pFirstEdge = pCurrent;
        pCurrent->ClearCurveDirection();
        CEdge* pLast = pCurrent;
        pVertex = pCurrent->GetOtherVertex(pVertex);
        for (;;)
        {
            Release();
            pCurrent->SetCurve(pNew);
            edges.erase(pCurrent);
            pLast = pCurrent;
            // Going forwards, the new chain ends at any vertex where other than two edges meet.
            // Three edges meeting in one vertex thus become three curves of one edge each. Edges
            // left over wait in the set for the next round, and each round removes at least one.
            if (pVertex == nullptr || pVertex->CountEdges() != 2)
                break;
            CEdge* pNext = pVertex->GetOtherEdge(pCurrent);
            if (pNext == nullptr || pNext->GetCurve() != this || edges.count(pNext) == 0)
                break;
            pVertex = pNext->GetOtherVertex(pVertex);
            pCurrent = pNext;
        }
        pNew->m_pLastEdge = pLast;
        pLast->ClearCurveDirection();
    }
    return true;
}

void CCurve::DetachEdgesIn(CComponent* pComponent, std::set<CComponent*>& visited)
{
    // A component already visited is skipped, so one that is reached by several paths is searched
    // once.
    if (pComponent == nullptr || !visited.insert(pComponent).second)
        return;
    for (CDrawingElement* pElement : pComponent->GetElements())
    {
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            if (pEdge->GetCurve() == this)
                pEdge->SetCurve(nullptr);
        }
        else if (auto* pNested = dynamic_cast<CComponent*>(pElement))
        {
            DetachEdgesIn(pNested, visited);
        }
    }
}

// Frees all edges from the curve and then erases it; the edges themselves remain.
void CCurve::Dissolve()
{
    // The chain itself first: edges that live in no container must not keep a pointer to the erased curve.
    std::set<CEdge*, CEntityOrder> chain;
    for (CEdge* pEnd : {m_pFirstEdge, m_pLastEdge})
    {
        if (pEnd != nullptr && pEnd->GetCurve() == this)
        {
            chain.insert(pEnd);
            // Collects from both vertices of both ends, because in a broken curve the two ends may
            // no longer be connected. This must be finished before any edge is released, since the
            // walk recognises its edges by their curve.
            CollectEdges(pEnd->GetStart(), chain);
            CollectEdges(pEnd->GetEnd(), chain);
        }
    }
    for (CEdge* pEdge : chain)
        pEdge->SetCurve(nullptr);
    // Then the container is searched for edges that point here but are not connected to the chain.
    // A curve without a parent component falls back on the active model's root.
    auto* pContainer = dynamic_cast<CComponent*>(GetParent());
    if (pContainer == nullptr && CKorvantaModel::GetActiveModel() != nullptr)
        pContainer = CKorvantaModel::GetActiveModel()->GetRootComponent();
    std::set<CComponent*> visited;
    DetachEdgesIn(pContainer, visited);
    RecordChange(true);
    // Set directly, not by Release, because the count may not match the edges that were found.
    m_referenceCount = 0;
    CValidityPass::Erase(this);
}

// Replaces the curve by an arc if all its vertices lie on one. Returns this curve unchanged if
// not; otherwise the caller must go on with the returned arc, because the last Release erases this
// curve.
CCurve* CCurve::ConvertToArc()
{
    std::vector<CEdge*> edges;
    GetEdges(edges);
    if (edges.size() < 2)
        return this;
    std::vector<CVertex*> vertices;
    GetVertices(vertices);
    size_t n = vertices.size();
    // The arc runs through the first, middle and last vertex: with 4 edges there are 5 vertices,
    // and the middle one has index 2.
    CArc3d arc(vertices.front()->GetPosition(), vertices[n / 2]->GetPosition(),
               vertices.back()->GetPosition());
    for (CVertex* pVertex : vertices)
    {
        const CPoint3d& p = pVertex->GetPosition();
        // Written as a negated comparison so that a distance that is not a number also rejects the
        // arc.
        if (!(arc.GetClosestPoint(p).Distance(p) <= g_lengthTolerance))
            return this;
    }
    auto* pArc = new CArcCurve(arc.m_centre, arc.m_xAxis, arc.GetNormal(), arc.m_startAngle, arc.m_endAngle);
    RecordChange(true);
    CEdge* pFirst = edges.front();
    CEdge* pLast = edges.back();
    for (CEdge* pEdge : edges)
    {
        Release();
        pEdge->SetCurve(pArc);
    }
    pArc->SetFirstEdge(pFirst);
    pArc->SetLastEdge(pLast);
    return pArc;
}

// Splits at a vertex where edges from outside the curve also meet. The vertex must be an end of
// both edges; they are moved to a private vertex, split there and put back.
void CCurve::SplitAtSharedVertex(CVertex* pVertex, CEdge* pEdge1, CEdge* pEdge2)
{
    if (pVertex == nullptr || pEdge1 == nullptr || pEdge2 == nullptr)
        return;
    // The private vertex keeps the walk from seeing the other edges at the shared point.
    auto* pPrivate = new CVertex(pVertex->GetPosition());
    // Noted before anything moves, so that each edge gets the shared vertex back at the same end.
    bool bStart1 = pEdge1->GetStart() == pVertex;
    bool bStart2 = pEdge2->GetStart() == pVertex;
    auto move = [](CEdge* pEdge, bool bStart, CVertex* pTo)
    {
        if (bStart)
            pEdge->SetStart(pTo, false);
        else
            pEdge->SetEnd(pTo, false);
    };
    move(pEdge1, bStart1, pPrivate);
    move(pEdge2, bStart2, pPrivate);
    SplitAtVertex(pPrivate, pEdge1, pEdge2);
    move(pEdge1, bStart1, pVertex);
    move(pEdge2, bStart2, pVertex);
}
