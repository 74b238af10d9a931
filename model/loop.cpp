/*
 * Keeps the closed ring of edge uses that bounds a face, either as its outer boundary or as a
 * hole. Each use gives an edge and the direction in which the ring runs along it, and queries walk
 * the ring through the enumerators at the end. The sign of ComputeArea about the face normal
 * settles direction: outer loops run counterclockwise, holes clockwise. Convexity is a stored flag
 * that ComputeConvexity renews, so a caller that changes the ring's shape has to ask for it again.
 */
#include "model/loop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/geometry/lineutils.h"
#include "common/geometry/plane.h"
#include "common/geometry/polygon2d.h"
#include "common/geometry/tolerance.h"
#include "common/geometry/transformation.h"
#include "common/geometry/unitvector3d.h"
#include "macapp/cppwrapper/messagelog.h"
#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/component.h"
#include "model/edge.h"
#include "model/edgeuse.h"
#include "model/entityset.h"
#include "model/face.h"
#include "model/korvantamodel.h"
#include "model/vertex.h"
#include "model/versionmap.h"

using namespace tavrel::geometry;

IMPLEMENT_SERIAL(CLoop, CEntity, VERSIONABLE_SCHEMA | 1)
KV_REGISTER_SCHEMAS(CLoop, 1, 1, 1, 1, 1)

namespace {

constexpr int kMinEdgeBound = 10000;

double Coord(const CPoint3d& p, int axis)
{
    return axis == 0 ? p.X() : (axis == 1 ? p.Y() : p.Z());
}

// The element count of a component entity, or -1 when it is none.
int ElementCount(CEntity* pEntity)
{
    if (pEntity == nullptr || !pEntity->IsKindOf(RUNTIME_CLASS(CComponent)))
        return -1;
    return static_cast<CComponent*>(pEntity)->GetElementCount();
}

CPoint3d Position(const CVertex* pVertex, const CTransformation* pTransform)
{
    CPoint3d p = pVertex != nullptr ? pVertex->GetPosition() : CPoint3d();
    if (pTransform != nullptr)
        pTransform->Transform(p);
    return p;
}

} // namespace

// ---- construction

CLoop::CLoop() : m_pFace(nullptr), m_pFirstEdgeUse(nullptr), m_bOuter(true), m_bConvex(true) {}

// An outer loop has to run counterclockwise about the face normal, or about +Z without a face, so
// a ring of negative or zero area is turned. Convexity may be computed before the turn because
// reversing flips the sign of every corner alike.
CLoop::CLoop(int count, CEdge** edges, CFace* pFace)
    : m_pFace(pFace), m_pFirstEdgeUse(nullptr), m_bOuter(true), m_bConvex(true)
{
    KV_ASSERT(count > 0);
    BuildRing(count, edges);
    CUnitVector3d normal = pFace != nullptr ? pFace->GetNormal() : CUnitVector3d(0.0, 0.0, 1.0);
    ComputeConvexity(normal, false);
    if (ComputeArea(normal, nullptr) <= 0.0)
        Reverse();
}

// The hole form: the test is the opposite of the outer loop's, and a ring that runs
// counterclockwise about the normal is turned to clockwise.
CLoop::CLoop(int count, CEdge** edges, const CVector3d& normal)
    : m_pFace(nullptr), m_pFirstEdgeUse(nullptr), m_bOuter(false), m_bConvex(false)
{
    KV_ASSERT(count > 0);
    BuildRing(count, edges);
    CUnitVector3d unit(normal);
    ComputeConvexity(unit, false);
    if (ComputeArea(unit, nullptr) > 0.0)
        Reverse();
}

// Makes new uses over the same edges in the same order and directions. The result has no face and
// is marked as a hole; the source must not be null.
CLoop::CLoop(const CLoop* pSource)
    : m_pFace(nullptr), m_pFirstEdgeUse(nullptr), m_bOuter(false), m_bConvex(pSource->m_bConvex)
{
    CEdgeUse* pPrevious = nullptr;
    CEnumEdgeUseLoop uses(pSource);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        pPrevious = new CEdgeUse(pUse->GetEdge(), pUse->IsReversed() ? 1 : 0, pPrevious, this);
}

// Takes over an existing ring: every use reached from the entry is pointed at this loop, and no
// use is created.
CLoop::CLoop(CEdgeUse* pEntry, CFace* pFace)
    : m_pFace(pFace), m_pFirstEdgeUse(pEntry), m_bOuter(true), m_bConvex(true)
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        pUse->SetLoop(this);
}

// The shallow copy behind Clone: it shares the source's ring, and no use is pointed at the copy.
CLoop::CLoop(const CLoop& other)
    : CEntity(other), m_pFace(other.m_pFace), m_pFirstEdgeUse(other.m_pFirstEdgeUse), m_bOuter(other.m_bOuter),
      m_bConvex(other.m_bConvex)
{
}

CLoop::~CLoop() = default;

void CLoop::BuildRing(int count, CEdge** edges)
{
    CEdgeUse* pPrevious = nullptr;
    for (int i = 0; i < count; ++i) {
        CEdge* pEdge = edges[i];
        CEdge* pNext = edges[(i + 1) % count];
        // An edge runs forward when its end vertex lies on the next edge. For A-B, C-B, C-A the
        // first runs forward, the second is reversed because B is not on C-A, and the third runs
        // forward, giving A, B, C. The edges must therefore come in ring order.
        bool bForward = pNext->UsesVertex(pEdge->GetEnd());
        pPrevious = new CEdgeUse(pEdge, bForward ? 0 : 1, pPrevious, this);
    }
}

CEntity* CLoop::Clone() const
{
    return new CLoop(*this);
}

void CLoop::Swap(CEntity& other)
{
    CEntity::Swap(other);
    auto& rOther = static_cast<CLoop&>(other);
    std::swap(m_pFace, rOther.m_pFace);
    std::swap(m_pFirstEdgeUse, rOther.m_pFirstEdgeUse);
    std::swap(m_bOuter, rOther.m_bOuter);
    std::swap(m_bConvex, rOther.m_bConvex);
}

int CLoop::GetEntityType() const
{
    return KVR_Loop;
}

CEntity* CLoop::GetParent() const
{
    if (CEntity* pParent = CEntity::GetParent())
        return pParent;
    return m_pFace != nullptr ? m_pFace->GetParent() : nullptr;
}

// ---- setters

void CLoop::SetFace(CFace* pFace)
{
    // Recorded before the write, here and in the setters below; afterwards the old value would
    // already be gone.
    RecordChange(true);
    m_pFace = pFace;
}

void CLoop::SetOuter(bool bOuter)
{
    RecordChange(true);
    m_bOuter = bOuter;
}

void CLoop::ClearConvex()
{
    RecordChange(true);
    m_bConvex = false;
}

void CLoop::SetFirstEdgeUse(CEdgeUse* pEdgeUse)
{
    RecordChange(true);
    m_pFirstEdgeUse = pEdgeUse;
}

void CLoop::SetStart(CEdgeUse* pStart)
{
    KV_ASSERT(pStart->GetLoop() == this);
    SetFirstEdgeUse(pStart);
}

// ---- queries

int CLoop::GetEdgeBound() const
{
    // ElementCount gives -1 when the parent is not a component, and the floor then applies: 40
    // elements or none give 10000, 25000 elements give 25000.
    int count = ElementCount(GetParent());
    if (count < 0 && GetParent() == nullptr && CKorvantaModel::GetActiveModel() != nullptr)
        count = ElementCount(CKorvantaModel::GetActiveModel()->GetRootComponent());
    return std::max(count, kMinEdgeBound);
}

int CLoop::CountEdges() const
{
    if (m_pFirstEdgeUse == nullptr)
        return 0;
    int bound = GetEdgeBound();
    int count = 0;
    CEdgeUse* pUse = m_pFirstEdgeUse;
    // A broken ring never makes the count run away: it stops one past the bound.
    for (;;) {
        ++count;
        if (count > bound) {
            KV_ASSERT(count <= bound);
            return count;
        }
        CEdgeUse* pNext = pUse->GetNext();
        // A null link or a link to itself ends the count like the return to the first use, so a
        // lone use counts as 1.
        if (pNext == nullptr || pNext == pUse || pNext == m_pFirstEdgeUse)
            return count;
        pUse = pNext;
    }
}

bool CLoop::UsesEdge(const CEdge* pEdge) const
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        if (pUse->GetEdge() == pEdge)
            return true;
    return false;
}

CEdge* CLoop::FindCommonEdge(const CLoop* pOther) const
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse)) {
        if (pUse->GetEdge() != nullptr && pUse->GetEdge()->IsUsedByLoop(pOther))
            return pUse->GetEdge();
    }
    return nullptr;
}

CEdge* CLoop::FindRepeatedEdge() const
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse)) {
        // Partners are the other uses of the same edge; one in this very loop means that the ring
        // runs along the edge twice, as on a spur walked out and back.
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pOther = nullptr;
        while (partners.Next(pOther))
            if (pOther->GetLoop() == this)
                return pUse->GetEdge();
    }
    return nullptr;
}

bool CLoop::FindSharedEdgeUseInFace(CEdgeUse*& rpUse, CEdgeUse*& rpOther) const
{
    if (m_pFace == nullptr)
        return false;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse)) {
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pOther = nullptr;
        while (partners.Next(pOther)) {
            // The match is an edge shared by two different loops of one face. The output arguments
            // are written only when the answer is true.
            if (pOther->GetLoop() != this && pOther->GetFace() == m_pFace) {
                rpUse = pUse;
                rpOther = pOther;
                return true;
            }
        }
    }
    return false;
}

CFace* CLoop::FindCoplanarFace() const
{
    if (m_pFace == nullptr)
        return nullptr;
    // The partners on the first edge supply the candidates: faces whose outer loop has the edge
    // and whose plane matches. When there are none the walk stops; a qualifying partner on a later
    // edge only strikes out candidates without that edge.
    std::vector<CFace*> candidates;
    bool bFirst = true;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse)) {
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pOther = nullptr;
        while (partners.Next(pOther)) {
            CLoop* pLoop = pOther->GetLoop();
            if (pLoop == nullptr || !pLoop->IsOuter() || pLoop->GetFace() == nullptr)
                continue;
            if (!pLoop->GetFace()->GetPlane().IsEqual(m_pFace->GetPlane(), false, g_lengthTolerance))
                continue;
            if (bFirst) {
                candidates.push_back(pLoop->GetFace());
            }
            else {
                CEdge* pEdge = pUse->GetEdge();
                std::erase_if(candidates, [pEdge](CFace* pFace) { return !pEdge->HasFace(pFace); });
            }
        }
        bFirst = false;
        if (candidates.empty())
            break;
    }
    return candidates.empty() ? nullptr : candidates.front();
}

// Adds up triangles fanned out from the first vertex, signed by their direction about the normal,
// so concave parts cancel out. The square (0,0), (2,0), (2,2), (0,2) about +Z adds 4 and 4, and
// half of 8 is 4; about -Z it is -4. The transformation moves the vertices but not the normal.
double CLoop::ComputeArea(const CUnitVector3d& normal, const CTransformation* pTransform) const
{
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    if (!vertices.Next(pVertex)) {
        KV_ASSERT(0);
        return 0.0;
    }
    CPoint3d p0 = Position(pVertex, pTransform);
    if (!vertices.Next(pVertex)) {
        KV_ASSERT(0);
        return 0.0;
    }
    CVector3d n(normal);
    CPoint3d previous = Position(pVertex, pTransform);
    double sum = 0.0;
    while (vertices.Next(pVertex)) {
        CPoint3d current = Position(pVertex, pTransform);
        sum += n.Dot(CrossProduct(previous - p0, current - p0));
        previous = current;
    }
    return 0.5 * sum;
}

bool CLoop::HasArea(const CUnitVector3d& normal, double* pArea) const
{
    double area = ComputeArea(normal, nullptr);
    if (pArea != nullptr)
        *pArea = area;
    // The limit is the squared tolerance because an area is a length squared; the direction of the
    // loop plays no part.
    return std::fabs(area) >= g_lengthToleranceSquared;
}

bool CLoop::IsCounterClockwise(const CUnitVector3d& normal) const
{
    return ComputeArea(normal, nullptr) > 0.0;
}

// Compares the turns at the corners, each the cross product of incoming and outgoing edge along
// the normal. The first clear turn is the reference, and one of opposite sign makes the loop
// concave. In the L shape (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) the turns start 2, 1, -1, so
// the walk stops at (1,1).
bool CLoop::ComputeConvexity(const CUnitVector3d& normal, bool bAllowStraight)
{
    RecordChange(true);
    m_bConvex = true;
    std::vector<CPoint3d> corners;
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex)) {
        if (pVertex == nullptr) {
            KV_ASSERT(pVertex);
            return m_bConvex;
        }
        corners.push_back(pVertex->GetPosition());
    }
    size_t n = corners.size();
    if (n < 2) {
        KV_ASSERT(0);
        return m_bConvex;
    }
    CVector3d axis(normal);
    double reference = 0.0;
    for (size_t k = 1; k <= n && m_bConvex; ++k) {
        const CPoint3d& corner = corners[k % n];
        CVector3d in = corner - corners[k - 1];
        CVector3d out = corners[(k + 1) % n] - corner;
        double t = axis.Dot(CrossProduct(in, out));
        if (std::fabs(t) < g_lengthTolerance) {
            // Without a turn the path either goes straight on, accepted only with bAllowStraight,
            // or doubles back, shown by a clearly negative dot product and never accepted.
            if (in.Dot(out) <= -g_lengthTolerance || !bAllowStraight)
                m_bConvex = false;
        }
        else if (std::fabs(reference) < g_lengthTolerance) {
            reference = t;
        }
        else if ((t < 0.0) != (reference < 0.0)) {
            m_bConvex = false;
        }
    }
    return m_bConvex;
}

// Sends a ray from the point along coordinate u and counts the edges it crosses; an odd count
// means inside. For (1,2) in the square (0,0), (4,0), (4,4), (0,4) with axis 0, the side at x = 4
// lies ahead and counts, the side at x = 0 lies behind and does not. Only u and v enter the count,
// so the point should lie in the loop's plane.
int CLoop::ClassifyPoint(const CPoint3d& point, double tolerance, int axis, const CTransformation* pTransform) const
{
    // The axis is the ray's direction, not the dropped one. It is wrapped into 0 to 2, negative
    // values included: -1 becomes 2, and v is then 0.
    int u = ((axis % 3) + 3) % 3;
    int v = (u + 1) % 3;
    double pu = Coord(point, u);
    double pv = Coord(point, v);
    auto side = [&](const CPoint3d& q) {
        double d = Coord(q, v) - pv;
        if (std::fabs(d) < tolerance)
            return 0;
        return d > 0.0 ? 1 : -1;
    };
    int crossings = 0;
    bool bFirst = true;
    CPoint3d p;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse)) {
        if (bFirst) {
            p = Position(pUse->GetStart(), pTransform);
            if (p.IsEqual(point, tolerance))
                return kPointOnVertex;
            bFirst = false;
        }
        CPoint3d q = Position(pUse->GetEnd(), pTransform);
        if (q.IsEqual(point, tolerance))
            return kPointOnVertex;
        int sp = side(p);
        int sq = side(q);
        if (sp == sq) {
            // Both ends are level with the point, which is on the edge when it falls strictly
            // between them: ends at 0 and 4 and the point at 1 give 1 * -3.
            if (sp == 0 && (pu - Coord(p, u)) * (pu - Coord(q, u)) < 0.0)
                return kPointOnEdge;
        }
        else {
            if (IsPointOnSegment(p, q, point, tolerance))
                return kPointOnEdge;
            if (sp + sq == 0) {
                double x = Coord(p, u) + (Coord(q, u) - Coord(p, u)) * (pv - Coord(p, v)) / (Coord(q, v) - Coord(p, v)) - pu;
                if (std::fabs(x) < tolerance)
                    return kPointOnEdge;
                if (x > 0.0)
                    ++crossings;
            }
            else if (sp + sq == -1) {
                // One end is level with the point and the other below. Edges going up from the ray
                // are not counted, so a ring passing through a vertex on the ray adds one
                // crossing, and a corner that merely touches it adds none or two.
                const CPoint3d& onLine = sp == 0 ? p : q;
                if (pu < Coord(onLine, u))
                    ++crossings;
            }
        }
        p = q;
    }
    return (crossings % 2) == 1 ? kPointInside : kPointOutside;
}

void CLoop::ProjectToPolygon(const CPlane& plane, CPolygon2d& polygon, const CTransformation* pTransform) const
{
    polygon.Clear();
    polygon.Reserve(CountEdges());
    // Only the copy is oriented. The plane has to be in the same space as the transformed
    // vertices, because pTransform is not applied to it.
    CPlane oriented = plane;
    oriented.Orient();
    CPoint3d origin = oriented.GetPoint();
    CUnitVector3d x;
    CUnitVector3d y;
    GetPerpendicularAxes(CVector3d(oriented.GetNormal()), x, y);
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex)) {
        CVector3d d = Position(pVertex, pTransform) - origin;
        polygon.AddPoint(CPoint2d(d.Dot(CVector3d(x)), d.Dot(CVector3d(y))));
    }
    polygon.SetUserData(const_cast<CLoop*>(this));
}

void CLoop::GetVertexPositions(CPoint3d* points) const
{
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    // One point is written for each use, so the array needs room for CountEdges() points.
    while (vertices.Next(pVertex))
        *points++ = Position(pVertex, nullptr);
}

// ---- enumerators and visitors

CEnumEdgeUse* CLoop::EnumEdgeUses() const
{
    return new CEnumEdgeUseLoop(this);
}

CEnumVertex* CLoop::EnumVertices() const
{
    if (m_pFirstEdgeUse == nullptr)
        return new CEnumVertex;
    return new CEnumVertexLoop(this);
}

CEnumEdge* CLoop::EnumEdges() const
{
    return new CEnumEdgeLoop(this);
}

void CLoop::ForEachVertexPosition(CPointProc& proc) const
{
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
        if (!proc.Visit(Position(pVertex, nullptr)))
            return;
}

void CLoop::ForEachEdge(CEdgeProc& proc) const
{
    CEnumEdgeLoop edges(this);
    CEdge* pEdge = nullptr;
    while (edges.Next(pEdge))
        if (!proc.Visit(pEdge))
            return;
}

void CLoop::ForEachEdgeUse(CEdgeUseProc& proc) const
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        if (!proc.Visit(pUse))
            return;
}

// ---- ring changes

void CLoop::Reverse()
{
    RecordChange(true);
    if (m_pFirstEdgeUse == nullptr)
        return;
    // The ring is gathered first because the enumerator follows the very links that the loop below
    // exchanges.
    std::vector<CEdgeUse*> ring;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        ring.push_back(pUse);
    // With links swapped and directions flipped, the ring A-B, B-C, C-A becomes B-A, A-C, C-B. The
    // first use stays the entry, so the start vertex moves from A to B.
    for (CEdgeUse* p : ring) {
        CEdgeUse* pPrevious = p->GetPrevious();
        CEdgeUse* pNext = p->GetNext();
        p->SetPrevious(pNext);
        p->SetNext(pPrevious);
        p->SetReversed(p->IsReversed() ? 0 : 1);
    }
}

bool CLoop::Orient(const CUnitVector3d& normal, bool bCounterClockwise)
{
    RecordChange(true);
    if ((ComputeArea(normal, nullptr) > 0.0) != bCounterClockwise)
        Reverse();
    return ComputeConvexity(normal, false);
}

// ---- entity operations

void CLoop::Erase()
{
    RecordChange(true);
    while (m_pFirstEdgeUse != nullptr) {
        // A use that belongs to another loop is only let go, not erased. Otherwise each Erase is
        // relied on to move the loop's first use on.
        if (m_pFirstEdgeUse->GetLoop() != this) {
            m_pFirstEdgeUse = nullptr;
            break;
        }
        m_pFirstEdgeUse->Erase();
    }
    CEntity::Erase();
}

bool CLoop::CollectRelatedEntities(CEntitySet& set)
{
    bool bAdded = CEntity::CollectRelatedEntities(set);
    // Going further only when this loop was newly added stops the recursion when the face or a use
    // leads back here.
    if (bAdded && m_pFace != nullptr)
        m_pFace->CollectRelatedEntities(set);
    if (bAdded && m_pFirstEdgeUse != nullptr)
        m_pFirstEdgeUse->CollectRelatedEntities(set);
    return bAdded;
}

// The ring is stored as its uses in order, closed by a null. On loading, the uses up to the null
// are chained and the last is joined to the first. An empty loop is that null alone, which the
// read of the first use takes up.
void CLoop::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_bOuter;
        ar << m_bConvex;
        CEnumEdgeUseLoop uses(this);
        CEdgeUse* pUse = nullptr;
        while (uses.Next(pUse))
            ar.WriteObject(pUse);
        ar.WriteObject(nullptr);
        return;
    }
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CLoop));
    ar >> m_bOuter;
    ar >> m_bConvex;
    ar >> m_pFirstEdgeUse;
    if (nSchema == 0 || m_pFirstEdgeUse == nullptr)
        return;
    CEdgeUse* pLast = m_pFirstEdgeUse;
    for (;;) {
        CEdgeUse* pUse = nullptr;
        ar >> pUse;
        if (pUse == nullptr)
            break;
        pLast->SetNext(pUse);
        pUse->SetPrevious(pLast);
        pLast = pUse;
    }
    pLast->SetNext(m_pFirstEdgeUse);
    m_pFirstEdgeUse->SetPrevious(pLast);
}

// ---- validity

int CLoop::CheckValidity(int mode, CValidityStatusMap* pStatuses)
{
    // Statuses run from 1, a repairable fault left as it is, through 2, a broken ring or shape, to
    // 3, a missing or mistyped object or a caught exception. A null map leaves out the checks of
    // each use, edge and area; mode 2 leaves out the own-parent, edge-count and area ones.
    if (CKorvantaModel::s_bSuspendValidityChecks)
        return 0;
    if (pStatuses != nullptr) {
        auto it = pStatuses->find(this);
        if (it != pStatuses->end())
            return it->second;
    }
    if (!IsKindOf(RUNTIME_CLASS(CLoop))) {
        AppendToMessageLog(21712u, static_cast<LPCTSTR>(GetEntityDescription(this)), u"CLoop");
        return SetValidityStatus(this, 3, pStatuses);
    }
    CString description = GetEntityDescription(this);
    try {
        int status = CEntity::CheckValidity(mode, pStatuses);
        if (status != 0)
            return SetValidityStatus(this, status, pStatuses);
        if (m_pFace == nullptr || !m_pFace->IsKindOf(RUNTIME_CLASS(CFace))) {
            AppendToMessageLog(21706u, static_cast<LPCTSTR>(description));
            if (m_pFace != nullptr)
                StoreStatus(m_pFace, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        CString faceDescription = GetEntityDescription(m_pFace);
        auto logPair = [&](UINT nID) {
            AppendToMessageLog(nID, static_cast<LPCTSTR>(description), static_cast<LPCTSTR>(faceDescription));
        };
        // The base class is asked on purpose, since CLoop::GetParent would answer with the face's
        // parent.
        if (mode != 2 && CEntity::GetParent() != nullptr) {
            AppendToMessageLog(21731u, static_cast<LPCTSTR>(description));
            if (ReportValidityFix(this, mode)) {
                RecordChange(true);
                SetParent(nullptr);
            }
            else {
                status = 1;
            }
        }
        if (m_pFirstEdgeUse == nullptr || !m_pFirstEdgeUse->IsKindOf(RUNTIME_CLASS(CEdgeUse))) {
            AppendToMessageLog(21710u, static_cast<LPCTSTR>(description));
            StoreStatus(m_pFirstEdgeUse, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr) {
            int nStatus = m_pFirstEdgeUse->CheckValidity(mode, nullptr);
            if (nStatus >= 2)
                return SetValidityStatus(this, nStatus, pStatuses);
            if (nStatus == 1)
                status = std::max(status, 1);
            if (m_pFirstEdgeUse->GetLoop() != this) {
                logPair(20851u);
                status = 2;
            }
        }
        if (mode != 2) {
            int bound = std::max(ElementCount(m_pFace->GetParent()), kMinEdgeBound);
            int count = CountEdges();
            if (count < 3) {
                logPair(20852u);
                status = 2;
            }
            else if (count >= bound) {
                logPair(20853u);
                AppendToMessageLog(20854u);
                status = 2;
            }
        }
        CEntity* pFaceParent = m_pFace->GetParent();
        CEdgeUse* pUse = m_pFirstEdgeUse;
        CEdgeUse* pLastUse = nullptr;
        int position = 0;
        int steps = 0;
        // The step limit ends the walk on a ring that never returns to its first use; a null link
        // is caught at the top of the next pass and gives 3.
        int limit = GetEdgeBound() + 1;
        do {
            if (pUse == nullptr || !pUse->IsKindOf(RUNTIME_CLASS(CEdgeUse))) {
                AppendToMessageLog(21711u, static_cast<LPCTSTR>(description));
                StoreStatus(pUse, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            if (pStatuses != nullptr) {
                int nStatus = pUse->CheckValidity(mode, nullptr);
                if (nStatus >= 2) {
                    StoreStatus(pUse, nStatus, pStatuses);
                    return SetValidityStatus(this, nStatus, pStatuses);
                }
                if (nStatus == 1)
                    status = std::max(status, 1);
                if (pUse->GetLoop() != this) {
                    AppendToMessageLog(20858u, static_cast<LPCTSTR>(description), static_cast<LPCTSTR>(faceDescription),
                                       static_cast<LPCTSTR>(GetEntityDescription(pUse)));
                    status = 2;
                }
                // Vertices are compared by identity, so two separate vertices at the same position
                // still count as a gap.
                if (pLastUse != nullptr && pUse->GetStart() != pLastUse->GetEnd()) {
                    logPair(20855u);
                    status = 2;
                }
                CEdge* pEdge = pUse->GetEdge();
                if (pEdge == nullptr || !pEdge->IsKindOf(RUNTIME_CLASS(CEdge))) {
                    AppendToMessageLog(21715u, position, static_cast<LPCTSTR>(description));
                    StoreStatus(pEdge, 3, pStatuses);
                    return SetValidityStatus(this, 3, pStatuses);
                }
                nStatus = pEdge->CheckValidity(mode, pStatuses);
                if (nStatus >= 2)
                    return SetValidityStatus(this, nStatus, pStatuses);
                if (nStatus == 1)
                    status = std::max(status, 1);
                if (pEdge->GetParent() != pFaceParent) {
                    AppendToMessageLog(20859u, static_cast<LPCTSTR>(GetEntityDescription(pEdge)),
                                       static_cast<LPCTSTR>(faceDescription));
                    if (ReportValidityFix(this, mode)) {
                        pEdge->RecordChange(true);
                        pEdge->SetParent(pFaceParent);
                    }
                    else {
                        status = std::max(status, 1);
                    }
                }
            }
            pLastUse = pUse;
            pUse = pUse->GetNext();
            ++position;
        } while (pUse != m_pFirstEdgeUse && ++steps < limit);
        if (pStatuses != nullptr) {
            // The seam from the last use to the first, which the walk leaves out because its first
            // pass has no use before it.
            if (m_pFirstEdgeUse->GetStart() != pLastUse->GetEnd()) {
                logPair(20860u);
                status = 2;
            }
            if (mode != 2) {
                double area = ComputeArea(m_pFace->GetNormal(), nullptr);
                // Returns at once, because the sign of so small an area says nothing about
                // direction.
                if (std::fabs(area) < g_lengthToleranceSquared) {
                    logPair(20861u);
                    return SetValidityStatus(this, 2, pStatuses);
                }
                if ((area > 0.0) != m_bOuter) {
                    logPair(20862u);
                    if (ReportValidityFix(this, mode)) {
                        // Turning the plane is enough when this is the face's one loop. With more
                        // loops it would upset the direction of the others, so this ring is turned
                        // instead.
                        if (m_pFace->CountLoops() == 1)
                            m_pFace->ReversePlane();
                        else
                            Reverse();
                    }
                    else {
                        status = std::max(status, 1);
                    }
                }
            }
            CEnumEdgeLoop edges(this);
            CEdge* pEdge = nullptr;
            while (edges.Next(pEdge)) {
                if (mode == 2 || pEdge->GetParent() != nullptr)
                    continue;
                AppendToMessageLog(21708u, static_cast<LPCTSTR>(GetEntityDescription(pEdge)),
                                   static_cast<LPCTSTR>(faceDescription));
                auto* pComponent = pFaceParent != nullptr && pFaceParent->IsKindOf(RUNTIME_CLASS(CComponent))
                                       ? static_cast<CComponent*>(pFaceParent)
                                       : nullptr;
                // Needs a component to take the edge and leave to repair; lacking either, the
                // status is at least 1.
                if (pComponent != nullptr && ReportValidityFix(this, mode))
                    pComponent->AddEntity(pEdge);
                else
                    status = std::max(status, 1);
            }
        }
        if (status != 0)
            return SetValidityStatus(this, status, pStatuses);
        return 0;
    } catch (CException* e) {
        e->Delete();
        AppendToMessageLog(21714u, static_cast<LPCTSTR>(description));
        return SetValidityStatus(this, 3, pStatuses);
    }
}

// ---- enumerator classes

CEnumEdgeUseLoop::CEnumEdgeUseLoop(const CLoop* pLoop) : m_pFirst(pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr)
{
}

// The first call gives the first use, and later calls step on until the links lead back to it, to
// nothing or to the same use. At the end out and the position stay as they are.
bool CEnumEdgeUseLoop::Next(CEdgeUse*& out, bool bTraverseForward)
{
    if (m_pFirst == nullptr)
        return false;
    if (m_pCurrent == nullptr) {
        m_pCurrent = m_pFirst;
    }
    else {
        CEdgeUse* pStep = bTraverseForward ? m_pCurrent->GetNext() : m_pCurrent->GetPrevious();
        if (pStep == nullptr || pStep == m_pFirst || pStep == m_pCurrent)
            return false;
        m_pCurrent = pStep;
    }
    out = m_pCurrent;
    return true;
}

bool CEnumVertexLoop::Next(CVertex*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
    // Each use gives its start vertex, so a closed ring names every corner once and the last end
    // is not repeated.
    out = pUse->GetStart();
    return true;
}

bool CEnumEdgeLoop::Next(CEdge*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
    out = pUse->GetEdge();
    return true;
}
