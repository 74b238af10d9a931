/*
 * Keeps an ordered run of connected edges, with the plane they lie in, and builds parallel offsets
 * of it. A chain is filled either edge by edge through AddEdge, followed by UpdatePlane, or in one
 * go from a loop or an edge set, which also computes the plane. The direction of an edge within
 * the chain is not stored: GetEdge derives it from the neighbouring edge, and the vertex, ray and
 * offset queries build on that. The offset methods rely on m_plane, whose normal decides which
 * side a positive distance lies on. The chain owns its pointer array but not the edges in it.
 */
#include "tools/edgechain.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/cexception.h"
#include "geometry/circle3d.h"
#include "geometry/line3d.h"
#include "geometry/lineutils.h"
#include "geometry/tolerance.h"
#include "geometry/unitvector3d.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/graphicutils.h"
#include "model/entity/entityset.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

void ChainAssert(int line, const char* expression)
{
    AfxAssertFailedLine("tools/edgechain", line, expression);
}

// An expression rather than a block, so it can stand wherever a statement ending in a semicolon
// can; f is evaluated once.
#define CHAIN_ASSERT(f) ((f) ? static_cast<void>(0) : ChainAssert(__LINE__, #f))

} // namespace

// ---- construction and ownership

CEdgeChain::CEdgeChain(int maxEdge)
    : m_edges(maxEdge > 0 ? new CEdge*[maxEdge]() : nullptr), m_maxEdge(std::max(maxEdge, 0)), m_numEdge(0),
      m_insertAfter(-1), m_valid(false), m_planar(false)
{
}

// CopyFrom overwrites m_edges without freeing it, and sets the remaining members itself.
CEdgeChain::CEdgeChain(const CEdgeChain& other) : m_edges(nullptr)
{
    CopyFrom(other);
}

CEdgeChain& CEdgeChain::operator=(const CEdgeChain& other)
{
    // Two chains never share an array, so the same array means the same chain.
    if (this == &other || (m_edges != nullptr && m_edges == other.m_edges))
        return *this;
    // Freed here because CopyFrom only allocates. The self-assignment test has to come first, or
    // the source array would be gone before it is copied.
    delete[] m_edges;
    CopyFrom(other);
    return *this;
}

CEdgeChain::~CEdgeChain()
{
    Clear();
}

void CEdgeChain::CopyFrom(const CEdgeChain& other)
{
    m_maxEdge = std::max(other.m_maxEdge, 0);
    m_edges = m_maxEdge > 0 ? new CEdge*[m_maxEdge]() : nullptr;
    // The count is held to the capacity, so the copy below cannot run past the new array. Edge
    // pointers are copied, not edges: both chains then refer to the same model edges.
    m_numEdge = std::min(other.m_numEdge, m_maxEdge);
    std::copy(other.m_edges, other.m_edges + m_numEdge, m_edges);
    m_insertAfter = other.m_insertAfter;
    m_valid = other.m_valid;
    m_planar = other.m_planar;
    m_plane = other.m_plane;
}

void CEdgeChain::Clear()
{
    delete[] m_edges;
    m_edges = nullptr;
    // The capacity goes too, so AddEdge refuses edges after a Clear, while the InitFrom methods
    // can allocate a new array through ReserveFor.
    m_maxEdge = 0;
    m_numEdge = 0;
    m_insertAfter = -1;
    m_valid = false;
    m_planar = false;
}

// Allocates only when there is no array yet; an existing one never grows. A chain made for 4 edges
// refuses a loop of 6.
bool CEdgeChain::ReserveFor(int n)
{
    if (m_edges == nullptr)
    {
        m_edges = new CEdge*[n]();
        m_maxEdge = n;
    }
    return n <= m_maxEdge;
}

// ---- building

bool CEdgeChain::AddEdge(CEdge* pEdge)
{
    bool rv = m_numEdge < m_maxEdge;
    if (!rv)
    {
        CHAIN_ASSERT(rv);
        return false;
    }
    if (pEdge == nullptr)
        return false;
    if (m_numEdge == 0)
    {
        m_edges[0] = pEdge;
        m_numEdge = 1;
        m_insertAfter = 0;
        m_valid = true;
        return true;
    }
    CHAIN_ASSERT(m_insertAfter >= 0);
    const int after = std::clamp(m_insertAfter, 0, m_numEdge - 1);
    // The new edge goes after the last inserted one if they share a vertex, otherwise to the
    // front. With A, B, C and C inserted last, an edge touching C gives A, B, C, D; one that does
    // not gives D, A, B, C, and the next edge is then tried behind D.
    if (m_edges[after]->GetCommonVertex(pEdge) != nullptr)
    {
        // The ranges overlap and move right, so the copy must run from the back. The capacity test
        // at the top guarantees room for one more.
        std::copy_backward(m_edges + after + 1, m_edges + m_numEdge, m_edges + m_numEdge + 1);
        m_edges[after + 1] = pEdge;
        m_insertAfter = after + 1;
    }
    else
    {
        std::copy_backward(m_edges, m_edges + m_numEdge, m_edges + m_numEdge + 1);
        m_edges[0] = pEdge;
        m_insertAfter = 0;
    }
    ++m_numEdge;
    m_valid = true;
    // All links are tested again, because an insertion can break a link or close a gap. An edge
    // that leaves a gap stays in the chain although the result is false, and a later edge may
    // bridge it.
    for (int i = 0; i + 1 < m_numEdge; ++i)
    {
        if (m_edges[i]->GetCommonVertex(m_edges[i + 1]) == nullptr)
        {
            m_valid = false;
            break;
        }
    }
    // The plane is not updated here; UpdatePlane must be called once the edges are in.
    return m_valid;
}

bool CEdgeChain::InitFromLoop(CLoop* pLoop)
{
    CHAIN_ASSERT(m_numEdge == 0);
    if (m_numEdge != 0 || pLoop == nullptr)
        return false;
    const int n = pLoop->CountEdges();
    if (n <= 0)
        return false;
    if (!ReserveFor(n))
    {
        Clear();
        return false;
    }
    // The enumerator is created for this call and deleted here. The loop tests the count before
    // asking for an edge, so the array cannot overflow even if more edges come than were counted.
    CEnumEdge* pEnum = pLoop->EnumEdges();
    int count = 0;
    CEdge* pEdge = nullptr;
    while (count < n && pEnum->Next(pEdge))
        m_edges[count++] = pEdge;
    delete pEnum;
    m_numEdge = count;
    // Needs m_numEdge set first, since the vertices are walked through the chain itself.
    m_planar = ComputePlane(m_plane);
    m_valid = true;
    m_insertAfter = count - 1;
    return true;
}

bool CEdgeChain::InitFromEdgeSet(CEntitySet* pSet)
{
    CHAIN_ASSERT(m_numEdge == 0);
    if (m_numEdge != 0 || pSet == nullptr)
        return false;
    std::vector<CEntity*> entities;
    pSet->GetEntities(entities);
    const int n = static_cast<int>(entities.size());
    if (n == 0)
        return false;
    if (!ReserveFor(n))
    {
        Clear();
        return false;
    }
    for (int i = 0; i < n; ++i)
    {
        auto* pEdge = DYNAMIC_DOWNCAST(CEdge, entities[i]);
        // One entity that is not an edge rejects the whole set and leaves the chain empty.
        if (pEdge == nullptr)
        {
            Clear();
            return false;
        }
        m_edges[i] = pEdge;
    }
    m_numEdge = n;
    // The set has no useful order, so the edges copied above are sorted in place into a connected
    // run before the plane is computed.
    if (!OrderEdges(pSet))
    {
        Clear();
        return false;
    }
    m_planar = ComputePlane(m_plane);
    m_valid = true;
    m_insertAfter = n - 1;
    return true;
}

CVertex* CEdgeChain::GetEndVertexInSet(CVertex* pVertex, const CEntitySet* pSet) const
{
    if (pVertex == nullptr || pSet == nullptr)
        return nullptr;
    // Counts the edges of the set that meet at the vertex. Exactly one marks an open end of the
    // run; a vertex inside the run has two.
    int inSet = 0;
    for (int i = 0; i < pVertex->CountEdges(); ++i)
        if (pSet->Contains(pVertex->GetEdge(i)))
            ++inSet;
    return inSet == 1 ? pVertex : nullptr;
}

// Starts at an open end and keeps looking for an edge at the current vertex. For bc, ab, cd the
// open end a is found on ab, which is swapped to the front; the walk then goes from b over bc to c
// and over cd to d.
bool CEdgeChain::OrderEdges(const CEntitySet* pSet)
{
    const int n = m_numEdge;
    CVertex* pStart = nullptr;
    for (int i = 0; i < n && pStart == nullptr; ++i)
    {
        for (CVertex* pVertex : {m_edges[i]->GetStart(), m_edges[i]->GetEnd()})
        {
            if (GetEndVertexInSet(pVertex, pSet) != nullptr)
            {
                pStart = pVertex;
                std::swap(m_edges[0], m_edges[i]);
                break;
            }
        }
    }
    // With no open end the edges form a ring, and any edge can begin it; the walk then leaves the
    // first edge at its start vertex.
    CVertex* pCurrent = pStart != nullptr ? m_edges[0]->GetOtherVertex(pStart) : m_edges[0]->GetStart();
    for (int k = 1; k < n; ++k)
    {
        int found = -1;
        // Positions below k are settled, so the search begins at k and no edge is used twice.
        for (int i = k; i < n; ++i)
        {
            if (m_edges[i]->UsesVertex(pCurrent))
            {
                found = i;
                break;
            }
        }
        // Edges remain but none touches the current vertex, so the set is not one continuous run.
        // The array is freed and the caller sees an empty chain.
        if (found < 0)
        {
            delete[] m_edges;
            m_edges = nullptr;
            m_maxEdge = 0;
            m_numEdge = 0;
            return false;
        }
        std::swap(m_edges[k], m_edges[found]);
        pCurrent = m_edges[k]->GetOtherVertex(pCurrent);
    }
    return true;
}

void CEdgeChain::UpdatePlane()
{
    if (m_valid)
        m_planar = ComputePlane(m_plane);
}

bool CEdgeChain::ComputePlane(CPlane& plane) const
{
    std::vector<CPoint3d> points;
    points.reserve(16);
    CEnumVertexEdgeChain vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
        if (pVertex != nullptr)
            points.push_back(pVertex->GetPosition());
    // Two points fix no plane, so a chain of one straight edge is not planar.
    if (points.size() < 3)
        return false;
    CPlane fitted;
    if (!fitted.FitToPoints(static_cast<int>(points.size()), points.data()))
        return false;
    // The fit alone is not enough, as it also gives a plane for points scattered around it. The
    // output is written after the last point has passed, so a failure leaves m_plane as it was.
    for (const CPoint3d& p : points)
        if (!p.IsOn(fitted))
            return false;
    plane = fitted;
    return true;
}

// ---- queries

int CEdgeChain::GetNumVertices() const
{
    if (m_numEdge == 0)
        return 0;
    // A ring of 4 edges has 4 vertices, an open run of 4 edges has 5.
    return IsClosed() ? m_numEdge : m_numEdge + 1;
}

// Finds the direction from the shared vertex: an edge whose start touches the next edge runs
// backwards. In ab, cb, cd the middle edge starts at c, which cd uses, so it is reversed and runs
// from b to c. A lone edge keeps its own direction.
CEdge* CEdgeChain::GetEdge(int index, bool& bReversed) const
{
    bReversed = false;
    if (!(index >= 0 && index < m_numEdge))
    {
        CHAIN_ASSERT(index >= 0 && index < m_numEdge);
        return nullptr;
    }
    CEdge* pEdge = m_edges[index];
    if (m_numEdge == 1)
        return pEdge;
    const bool bLast = index == m_numEdge - 1;
    const CEdge* pNeighbour = bLast ? m_edges[index - 1] : m_edges[index + 1];
    if (pNeighbour->UsesVertex(pEdge->GetStart()))
        bReversed = true;
    else if (pNeighbour->UsesVertex(pEdge->GetEnd()))
        bReversed = false;
    else
        ChainAssert(__LINE__, "0");
    // The last edge was compared with the one before it, where a shared start means running
    // forwards, so the answer is turned round.
    if (bLast)
        bReversed = !bReversed;
    return pEdge;
}

CVertex* CEdgeChain::GetChainStart(int index) const
{
    bool bReversed = false;
    CEdge* pEdge = GetEdge(index, bReversed);
    if (pEdge == nullptr)
        return nullptr;
    return bReversed ? pEdge->GetEnd() : pEdge->GetStart();
}

CVertex* CEdgeChain::GetChainEnd(int index) const
{
    bool bReversed = false;
    CEdge* pEdge = GetEdge(index, bReversed);
    if (pEdge == nullptr)
        return nullptr;
    return bReversed ? pEdge->GetStart() : pEdge->GetEnd();
}

bool CEdgeChain::IsClosed() const
{
    if (m_numEdge == 0)
        return false;
    // Closed means that the walk ends at the vertex it began with; it is compared by identity, not
    // by position.
    return GetChainStart(0) == GetChainEnd(m_numEdge - 1);
}

CVertex* CEdgeChain::GetVertex(int index) const
{
    const int n = GetNumVertices();
    if (!(index >= 0 && index < n))
    {
        CHAIN_ASSERT(index >= 0 && index < n);
        return nullptr;
    }
    // Index m_numEdge occurs only in an open chain and names the far end of its last edge.
    return index < m_numEdge ? GetChainStart(index) : GetChainEnd(m_numEdge - 1);
}

bool CEdgeChain::HasSameEndVertices(const CEdgeChain& other) const
{
    if (m_numEdge == 0 || other.m_numEdge == 0)
        return false;
    CVertex* a0 = GetVertex(0);
    CVertex* a1 = GetVertex(GetNumVertices() - 1);
    CVertex* b0 = other.GetVertex(0);
    CVertex* b1 = other.GetVertex(other.GetNumVertices() - 1);
    // Both pairings are tried, so chains running in opposite directions between the same ends also
    // match.
    return (a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0);
}

CRay3d CEdgeChain::GetEdgeRay(const CEdge* pEdge, bool bReversed) const
{
    CRay3d ray;
    if (pEdge == nullptr)
        return ray;
    // Taken in chain direction, from where the walk enters the edge to where it leaves, not as the
    // edge itself is stored.
    const CPoint3d& p0 = (bReversed ? pEdge->GetEnd() : pEdge->GetStart())->GetPosition();
    const CPoint3d& p1 = (bReversed ? pEdge->GetStart() : pEdge->GetEnd())->GetPosition();
    ray.Set(p0, p1);
    return ray;
}

bool CEdgeChain::AreEdgesCollinear(int first, int last, CRay3d& line) const
{
    if (!m_valid || m_numEdge == 0)
        return false;
    if (first > last)
        std::swap(first, last);
    if (first < 0 || last >= m_numEdge)
        return false;
    bool bReversed = false;
    CEdge* pEdge = GetEdge(first, bReversed);
    // Later edges are compared with this first line, not with their neighbour, so small deviations
    // cannot add up along the chain. The output is set even when the result is false.
    line = GetEdgeRay(pEdge, bReversed);
    for (int i = first + 1; i <= last; ++i)
    {
        pEdge = GetEdge(i, bReversed);
        if (!GetEdgeRay(pEdge, bReversed).IsSameLine(line))
            return false;
    }
    return true;
}

bool CEdgeChain::AreAllEdgesCollinear(CRay3d& line) const
{
    return AreEdgesCollinear(0, m_numEdge - 1, line);
}

double CEdgeChain::GetSignedDistanceToEdge(const CPoint3d& point, int index) const
{
    CVertex* pStart = GetChainStart(index);
    CVertex* pEnd = GetChainEnd(index);
    if (pStart == nullptr || pEnd == nullptr)
        return 0.0;
    const CPoint3d& p0 = pStart->GetPosition();
    CVector3d u = pEnd->GetPosition() - p0;
    u.Normalize();
    // With u of unit length, the length of the cross product is the distance to the edge's
    // infinite line. For an edge from (0,0,0) to (4,0,0) with normal +z, the point (1,3,0) gives
    // (0,0,3), so +3, and (1,-3,0) gives -3. This is the same sign that the offset methods use.
    const CVector3d c = u.Cross(point - p0);
    const double squared = c.LengthSquared();
    const double length = squared > 0.0 ? std::sqrt(squared) : 0.0;
    return m_plane.GetNormal().Dot(c) < 0.0 ? -length : length;
}

int CEdgeChain::FindClosestEdge(const CPoint3d& point, CPoint3d& closest, ISketchView* pView) const
{
    if (!m_valid || !m_planar || m_numEdge == 0)
        return -1;
    const CPoint3d q = m_plane.ProjectPoint(point);
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    int best = -1;
    double bestScore = 0.0;
    for (int i = 0; i < m_numEdge; ++i)
    {
        CPoint3d p0 = m_edges[i]->GetStart()->GetPosition();
        CPoint3d p1 = m_edges[i]->GetEnd()->GetPosition();
        if (pModel != nullptr)
        {
            // The section planes are pushed for one edge and popped again before the edge can be
            // skipped, so pushes and pops stay paired on both paths.
            pModel->PushActiveSectionPlanes(pView, 0, true);
            CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
            CLine3d segment(p0, p1);
            const bool bKept = pStack == nullptr || pStack->ClipLine(segment);
            if (bKept)
            {
                // Only the part left by the section planes is measured, so a point on the cut-away
                // part is not returned.
                segment.GetStartPoint(p0);
                segment.GetEndPoint(p1);
            }
            pModel->PopActiveSectionPlanes(pView, 0, true);
            if (!bKept)
                continue;
        }
        // Clamping keeps the candidate on the segment: a parameter of 1.4 gives the end p1.
        const double t = std::clamp(GetProjectionParameter(p0, p1, q), 0.0, 1.0);
        const CPoint3d candidate = p0 + (p1 - p0) * t;
        const double score = (candidate - q).LengthSquared();
        // Squared lengths are enough for comparing. Ties keep the lower index, and if the section
        // planes cut away all edges, -1 is returned and closest is not written.
        if (best < 0 || score < bestScore)
        {
            best = i;
            bestScore = score;
            closest = candidate;
        }
    }
    return best;
}

CEnumVertex* CEdgeChain::EnumVertices() const
{
    // The enumerator points at this chain, which has to outlive it.
    return new CEnumVertexEdgeChain(this);
}

void CEdgeChain::VerifyEdges() const
{
    bool bReversed = false;
    // The results are dropped on purpose: the calls are made for the checks inside GetEdge, which
    // report edges that share no vertex with their neighbour.
    for (int i = 0; i < m_numEdge; ++i)
        GetEdge(i, bReversed);
    (void)m_plane.GetNormal();
}

// ---- orientation

void CEdgeChain::Reverse()
{
    // Normal and direction turn together. The sideways vector is their cross product, so a given
    // offset distance still lies on the same side of the chain afterwards.
    m_plane.Reverse();
    if (m_edges != nullptr)
        std::reverse(m_edges, m_edges + m_numEdge);
}

void CEdgeChain::OrientNormalAwayFrom(const CVector3d& v)
{
    if (m_plane.GetNormal().Dot(v) > 0.0)
        Reverse();
}

// ---- offsets

CPoint3d CEdgeChain::GetOffsetPoint(const CRay3d& ray, double distance) const
{
    // Normal cross direction lies in the plane, to the left of the direction of travel when the
    // normal points at the viewer. Normalized, so that distance is a true length.
    CVector3d side = m_plane.GetNormal().Cross(CVector3d(ray.GetDirection()));
    side.Normalize();
    return ray.GetOrigin() + side * distance;
}

CRay3d CEdgeChain::GetOffsetRay(const CRay3d& ray, double distance) const
{
    return CRay3d(GetOffsetPoint(ray, distance), ray.GetDirection());
}

// Gives one point for each chain vertex, in chain order; point j belongs to the start of edge j,
// and an open chain adds one for its far end. A square from (0,0) over (4,0), (4,4) and (0,4) with
// normal +z and distance 1 has its first corner where y = 1 meets x = 1, at (1,1).
int CEdgeChain::GetOffsetPoints(double distance, std::vector<CPoint3d>& points) const
{
    CHAIN_ASSERT(m_valid);
    CHAIN_ASSERT(m_planar);
    points.clear();
    if (m_numEdge == 0)
        return 0;
    const bool bClosed = IsClosed();
    bool bReversed = false;
    if (!bClosed)
    {
        // The free end of an open chain has no second line to meet, so it moves straight sideways.
        CEdge* pFirst = GetEdge(0, bReversed);
        points.push_back(GetOffsetPoint(GetEdgeRay(pFirst, bReversed), distance));
    }
    for (int j = bClosed ? 0 : 1; j < m_numEdge; ++j)
    {
        const int prev = j == 0 ? m_numEdge - 1 : j - 1;
        if (!(prev >= 0 && prev < m_numEdge))
            ChainAssert(__LINE__, "j >= 0 && j < m_numEdge");
        CEdge* pEdge = GetEdge(j, bReversed);
        const CRay3d ray = GetEdgeRay(pEdge, bReversed);
        CEdge* pPrev = GetEdge(prev, bReversed);
        const CRay3d prevRay = GetEdgeRay(pPrev, bReversed);
        const CRay3d a = GetOffsetRay(ray, distance);
        const CRay3d b = GetOffsetRay(prevRay, distance);
        CPoint3d pa;
        CPoint3d pb;
        // A corner is where the two offset lines meet. If they have no common point within the
        // tolerance, the vertex is shifted sideways from its own edge instead.
        if (a.GetClosestPoints(b, pa, pb) && pa.IsEqual(pb, g_lengthTolerance))
            points.push_back(pa);
        else
            points.push_back(GetOffsetPoint(ray, distance));
    }
    if (!bClosed)
    {
        CEdge* pLast = GetEdge(m_numEdge - 1, bReversed);
        // The ray is reversed so that its origin is the far end of the edge. That also turns its
        // sideways vector round, so the distance is negated to stay on the same side.
        points.push_back(GetOffsetPoint(GetEdgeRay(pLast, !bReversed), -distance));
    }
    return static_cast<int>(points.size());
}

bool CEdgeChain::GetOffsetSegment(int index, double distance, CPoint3d& a, CPoint3d& b) const
{
    std::vector<CPoint3d> points;
    const int n = GetOffsetPoints(distance, points);
    if (n == 0 || index < 0 || index >= n)
        return false;
    a = points[index];
    // The modulo joins the last point of a closed chain back to the first.
    b = points[(index + 1) % n];
    return true;
}

namespace
{

struct CurveReplacement
{
    CCurve* pOld;
    CCurve* pNew;
};

// A concentric arc for a closed true circle that the whole chain runs round in its plane, else a
// plain curve.
CCurve* MakeReplacement(CCurve* pCurve, const CPlane& chainPlane, int numEdge,
                        const std::vector<CPoint3d>& onChain, const std::vector<CPoint3d>& offset)
{
    CArcCurve* pArc = CCurve::AsTrueArc(pCurve);
    // The reference count equal to the number of chain edges is how the code decides that the
    // chain covers the circle and not just part of it.
    if (pArc != nullptr && pArc->GetArc().IsClosed(true) && !offset.empty() &&
        pArc->GetArc().m_plane.IsEqual(chainPlane, false, g_lengthTolerance) &&
        pArc->GetReferenceCount() == numEdge)
    {
        const CArc3d& arc = pArc->GetArc();
        bool bOnCircle = true;
        for (const CPoint3d& p : onChain)
            if (!(std::fabs(p.Distance(arc.m_centre) - arc.m_radius) < g_lengthTolerance))
                bOnCircle = false;
        const double radius = offset[0].Distance(arc.m_centre);
        // An offset that shrinks the circle to less than the tolerance leaves no usable arc, so a
        // plain curve is made.
        if (bOnCircle && radius >= g_lengthTolerance && arc.m_radius > 0.0)
        {
            CArc3d circle = arc;
            // The axis carries the radius: going from 5 to 3 scales it by 0.6.
            circle.m_xAxis *= radius / arc.m_radius;
            // A negative product means that the offset point has passed through the centre to the
            // opposite side, so the axis has to point the other way.
            if ((arc.m_centre - onChain[0]).Dot(arc.m_centre - offset[0]) < 0.0)
                circle.m_xAxis = -circle.m_xAxis;
            circle.UpdateAxes(true);
            auto* pCopy = static_cast<CArcCurve*>(pArc->CreateEmptyCopy());
            pCopy->CopyArcFrom(circle);
            return pCopy;
        }
    }
    return new CCurve;
}

} // namespace

// The return value is the number of offset points, not of edges: an open chain of 3 edges returns
// 4 and fills newEdges with 3.
int CEdgeChain::CreateOffsetEdges(double distance, std::vector<CEdge*>& newEdges) const
{
    newEdges.clear();
    std::vector<CPoint3d> points;
    const int n = GetOffsetPoints(distance, points);
    CHAIN_ASSERT(n == m_numEdge || (!IsClosed() && n == m_numEdge + 1));
    if (n == 0)
        return 0;
    const bool bClosed = IsClosed();

    // Vertices are made first and shared by neighbouring edges, so the new edges are connected
    // like the chain.
    std::vector<CVertex*> vertices;
    vertices.reserve(n);
    for (const CPoint3d& p : points)
        vertices.push_back(new CVertex(p));

    std::vector<CPoint3d> onChain;
    // Distance 0 yields the chain's own vertex positions in the same order as the offset points,
    // which MakeReplacement compares with the circle.
    GetOffsetPoints(0.0, onChain);
    std::vector<CurveReplacement> replacements;
    auto findReplacement = [&](CCurve* pCurve) -> CCurve*
    {
        for (const CurveReplacement& r : replacements)
            if (r.pOld == pCurve)
                return r.pNew;
        return nullptr;
    };
    for (int i = 0; i < m_numEdge; ++i)
    {
        CCurve* pCurve = m_edges[i]->GetCurve();
        if (pCurve != nullptr && findReplacement(pCurve) == nullptr)
            replacements.push_back({pCurve, MakeReplacement(pCurve, m_plane, m_numEdge, onChain, points)});
    }

    const int last = bClosed ? n : n - 1;
    for (int i = 0; i < last && i < m_numEdge; ++i)
    {
        CVertex* a = vertices[i];
        CVertex* b = vertices[(i + 1) % n];
        // Happens for a closed chain of one edge, where (0 + 1) % 1 is 0 again; no edge is made
        // from a vertex to itself.
        if (a == b)
            continue;
        CEdge* pSource = m_edges[i];
        auto* pEdge = new CEdge(a, b, false);
        pEdge->SetMaterial(pSource->GetMaterial());
        if (CCurve* pOld = pSource->GetCurve())
        {
            CCurve* pNew = findReplacement(pOld);
            if (pNew == nullptr)
                ChainAssert(__LINE__, "k != nCurves");
            if (pNew != nullptr)
            {
                pEdge->SetCurve(pNew);
                // The ends of the curve's run are carried over edge by edge. If the chain lacks
                // the first or last edge of the old curve, that end stays unset on the new one,
                // which the loop below looks for.
                if (pOld->GetFirstEdge() == pSource)
                    pNew->SetFirstEdge(pEdge);
                if (pOld->GetLastEdge() == pSource)
                    pNew->SetLastEdge(pEdge);
            }
        }
        newEdges.push_back(pEdge);
    }

    // A curve whose run the offset did not complete cannot stand: its edges become plain ones.
    for (CEdge* pEdge : newEdges)
    {
        CHAIN_ASSERT(pEdge);
        CCurve* pCurve = pEdge->GetCurve();
        if (pCurve == nullptr || (pCurve->GetFirstEdge() != nullptr && pCurve->GetLastEdge() != nullptr))
            continue;
        // This edge is the last holder, so the entry is removed before the Release; the cleanup
        // below must not touch the curve afterwards.
        if (pCurve->GetReferenceCount() == 1)
            std::erase_if(replacements, [pCurve](const CurveReplacement& r) { return r.pNew == pCurve; });
        pEdge->SetCurve(nullptr);
        pCurve->Release();
    }
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
        if (it->pNew->GetReferenceCount() == 0)
            it->pNew->Erase();

    // Vertices that no edge took (a chain whose offset points coincide) would be lost otherwise.
    for (CVertex* pVertex : vertices)
        if (!pVertex->HasEdges())
            pVertex->Erase();
    return n;
}

// Moves edges made earlier to a new distance instead of building them again. They must come in
// chain order with their starts at the matching offset points, as CreateOffsetEdges makes them.
void CEdgeChain::UpdateOffsetEdges(const std::vector<CEntity*>& offsetEdges, double distance) const
{
    const int count = static_cast<int>(offsetEdges.size());
    if (count != m_numEdge)
        ChainAssert(__LINE__, "(int) edges.size() == m_numEdge");
    std::vector<CPoint3d> points;
    const int n = GetOffsetPoints(distance, points);
    CEdge* pLastEdge = nullptr;
    for (int i = 0; i < count && i < n; ++i)
    {
        auto* pEdge = DYNAMIC_DOWNCAST(CEdge, offsetEdges[i]);
        if (pEdge == nullptr)
            continue;
        pLastEdge = pEdge;
        if (CArcCurve* pArc = pEdge->GetArcCurve())
        {
            // The change is announced before the arc is altered. The new radius is the distance
            // from its unchanged centre to the moved point.
            pArc->RecordChange(true);
            CArc3d arc = pArc->GetArc();
            arc.SetRadius(points[i].Distance(arc.m_centre));
            pArc->CopyArcFrom(arc);
        }
        pEdge->GetStart()->SetPosition(points[i]);
    }
    // Moving the starts covers all points but the last of an open chain, so the end of the last
    // edge takes that one. In a closed chain that end is the start of the first edge and has
    // already moved.
    if (n > 0 && !IsClosed())
    {
        if (static_cast<int>(points.size()) != m_numEdge + 1)
            ChainAssert(__LINE__, "(int) points.size() == m_numEdge + 1");
        if (pLastEdge != nullptr && count == m_numEdge && n == m_numEdge + 1)
            pLastEdge->GetEnd()->SetPosition(points[n - 1]);
    }
}

void CEdgeChain::DrawOffset(double distance, ISketchView* pView) const
{
    if (!m_valid || !m_planar || pView == nullptr || m_numEdge == 0)
        return;
    std::vector<CPoint3d> points;
    const int n = GetOffsetPoints(distance, points);
    pView->SetLighting(false);
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions())
        pView->SetColor(pOptions->GetForegroundColor());
    // n points make n segments in a closed chain, the last leading back to point 0, and n - 1 in
    // an open one.
    const int segments = IsClosed() ? n : n - 1;
    for (int i = 0; i < segments; ++i)
        DrawLineClippedToCamera(pView, points[i], points[(i + 1) % n]);
}

// ---- the vertex enumerator

bool CEnumVertexEdgeChain::Next(CVertex*& out)
{
    // The count is asked for anew at each call, so the walk follows a chain that changes
    // meanwhile. At the end out keeps its previous value, so callers must go by the result.
    if (m_pChain == nullptr || m_index >= m_pChain->GetNumVertices())
        return false;
    out = m_pChain->GetVertex(m_index);
    ++m_index;
    return true;
}
