/*
 * Keeps one closed boundary of a face as a ring of edge uses, and builds, measures, reverses,
 * splits, joins, reads and checks that ring. The loop holds only its entry use; the ring itself
 * lives in the uses' next and previous links, and each use names its loop, so an edit must keep
 * entry, links and loop names in step. Sense matters throughout: about the face normal an outer
 * loop has positive area and a hole negative. Ring edits therefore relink first, then measure the
 * area, then reverse or swap rings, and refresh the convex flag last. The validity code walks the
 * same ring to prove these rules.
 */
#include "model/topology/loop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/polygon2d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelreadcounts.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/versionmap.h"

using namespace tavrel::geometry;

// VERSIONABLE_SCHEMA lets the archive hand over objects stored under an older schema instead of
// refusing them; Serialize then branches on schema 0, whose uses carry their own links, and later
// ones.
IMPLEMENT_SERIAL(CLoop, CEntity, VERSIONABLE_SCHEMA | 1)

// A model holds one a face: a member more makes each a size class of the model's blocks larger.
static_assert(sizeof(CLoop) == 32);

namespace
{

// The floor under the limits on ring length, so a loop with no component, or in a tiny one, still
// gets a usable limit.
constexpr int kMinEdgeBound = 10000;

// An axis other than 0 or 1 reads Z, so callers bring the axis into 0 to 2 first, as ClassifyPoint
// does.
double Coord(const CPoint3d& p, int axis)
{
    return axis == 0 ? p.X() : (axis == 1 ? p.Y() : p.Z());
}

// The element count of a component entity, or -1 when it is none.
int ElementCount(CEntity* pEntity)
{
    // The -1 differs from a component with zero elements; callers either test for it or let
    // std::max with kMinEdgeBound absorb it.
    if (pEntity == nullptr || !pEntity->IsKindOf(RUNTIME_CLASS(CComponent)))
        return -1;
    return static_cast<CComponent*>(pEntity)->GetElementCount();
}

// The uses of the ring from pFirst. A broken ring never makes the count run away: it stops one past
// the bound.
int CountUses(CEdgeUse* pFirst, int bound)
{
    // No entry use counts 0 and a single use linked to itself counts 1. With a bound of 10000, a
    // ring that never comes back to its first use gives 10001, so a caller can tell it from a full
    // ring.
    if (pFirst == nullptr)
        return 0;
    int count = 0;
    CEdgeUse* pUse = pFirst;
    for (;;)
    {
        ++count;
        if (count > bound)
        {
            KV_ASSERT(count <= bound);
            return count;
        }
        CEdgeUse* pNext = pUse->GetNext();
        if (pNext == nullptr || pNext == pUse || pNext == pFirst)
            return count;
        pUse = pNext;
    }
}

// Visits a loop's uses as CEnumEdgeUseLoop gives them (stopping at a missing use, the first one
// again or a use that steps onto itself) without its calls through the enumerator: run for every
// loop of a load and of a validity run. Stops early when the visitor answers false.
template <typename Visit> void ForEachUse(CEdgeUse* pFirst, Visit&& visit)
{
    // The step is read after the visitor returns, so a visitor must leave the links of the use it
    // is given in place. A missing next use ends the walk through the loop condition.
    for (CEdgeUse* pUse = pFirst; pUse != nullptr;)
    {
        if (!visit(pUse))
            return;
        CEdgeUse* pStep = pUse->GetNext();
        if (pStep == pFirst || pStep == pUse)
            return;
        pUse = pStep;
    }
}

// A missing vertex yields a default point instead of a failure; code that must tell the two apart
// tests the vertex itself, as WorkOutConvexity does. The transformation works on the local copy,
// so the vertex keeps its own position.
CPoint3d Position(const CVertex* pVertex, const CTransformation* pTransform)
{
    CPoint3d p = pVertex != nullptr ? pVertex->GetPosition() : CPoint3d();
    if (pTransform != nullptr)
        pTransform->Transform(p);
    return p;
}

} // namespace

// ---- construction

CLoop::CLoop() : m_pFace(nullptr), m_pFirstEdgeUse(nullptr)
{
    SetLoopFlags(true, true);
}

// Builds the ring and turns it counter-clockwise about the face normal, or about +Z without a
// face. Convexity may be worked out before the reversal: turning the ring flips the sign of every
// turn alike, so whether they agree does not change.
CLoop::CLoop(int count, CEdge** edges, CFace* pFace) : m_pFace(pFace), m_pFirstEdgeUse(nullptr)
{
    SetLoopFlags(true, true);
    KV_ASSERT(count > 0);
    BuildRing(count, edges);
    CUnitVector3d normal = pFace != nullptr ? pFace->GetNormal() : CUnitVector3d(0.0, 0.0, 1.0);
    ComputeConvexity(normal, false);
    if (ComputeArea(normal, nullptr) <= 0.0)
        Reverse();
}

// Ends with the opposite sense to the constructor that takes a face: a ring with positive area
// about the given normal is reversed, so it runs clockwise. A zero area is left as built.
CLoop::CLoop(int count, CEdge** edges, const CVector3d& normal) : m_pFace(nullptr), m_pFirstEdgeUse(nullptr)
{
    KV_ASSERT(count > 0);
    BuildRing(count, edges);
    CUnitVector3d unit(normal);
    ComputeConvexity(unit, false);
    if (ComputeArea(unit, nullptr) > 0.0)
        Reverse();
}

// Keeps the sense in which the edges were given: without a normal there is nothing to measure
// against, so neither area nor convexity is computed and the convex flag stays at its initial
// true.
CLoop::CLoop(int count, CEdge** edges) : m_pFace(nullptr), m_pFirstEdgeUse(nullptr)
{
    SetLoopFlags(true, true);
    BuildRing(count, edges);
}

// Copies the ring: new uses over the same edges, in the same order and directions, all naming this
// loop. The copy has no face and is not outer, while convexity is taken over since the geometry is
// the same. Do not confuse it with the constructor that takes a reference.
CLoop::CLoop(const CLoop* pSource) : m_pFace(nullptr), m_pFirstEdgeUse(nullptr)
{
    SetLoopFlags(false, pSource->IsConvex());
    CEdgeUse* pPrevious = nullptr;
    CEnumEdgeUseLoop uses(pSource);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        pPrevious = new CEdgeUse(pUse->GetEdge(), pUse->IsReversed() ? 1 : 0, pPrevious, this);
}

// Takes over a ring that is already linked, making no uses: it only makes every use name this
// loop. The links must be closed before the call, or the walk would rename uses that belong to
// another ring. Split and SplitAtRepeatedEdge cut first and call this next.
CLoop::CLoop(CEdgeUse* pEntry, CFace* pFace) : m_pFace(pFace), m_pFirstEdgeUse(pEntry)
{
    SetLoopFlags(true, true);
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        pUse->SetLoop(this);
}

// Copies the face, entry pointer and flags only. Both loops then point at the same ring, whose
// uses go on naming the other loop; Erase tests for that before it touches a use.
CLoop::CLoop(const CLoop& other)
    : CEntityInherit(other), m_pFace(other.m_pFace), m_pFirstEdgeUse(other.m_pFirstEdgeUse)
{
    SetLoopFlags(other.IsOuter(), other.IsConvex());
}

CLoop::~CLoop() = default;

namespace
{
// Whether the edges close into a chain, each use starting where the one before it ends, when the
// first edge leaves from its start (or, not forward, from its end).
bool ClosesAsChain(int count, CEdge** edges, bool bFirstForward)
{
    // The vertex where the chain must end again. For A from v1 to v2, B from v3 to v2 and C from
    // v3 to v1, a forward start goes v2, v3, v1 and closes; a backward start stands at v1, which B
    // does not touch, and fails.
    CVertex* pFirst = bFirstForward ? edges[0]->GetStart() : edges[0]->GetEnd();
    CVertex* pAt = bFirstForward ? edges[0]->GetEnd() : edges[0]->GetStart();
    for (int i = 1; i < count; ++i)
    {
        if (edges[i]->GetStart() == pAt)
            pAt = edges[i]->GetEnd();
        else if (edges[i]->GetEnd() == pAt)
            pAt = edges[i]->GetStart();
        else
            return false;
    }
    return pAt == pFirst;
}
} // namespace

void CLoop::BuildRing(int count, CEdge** edges)
{
    // An edge's direction follows from its successor's vertices, except where the successor is the
    // same edge (a loop that runs out along an edge and straight back), which shares both: there the
    // ring follows the chain of vertices, so that every use starts where its predecessor ends.
    bool bFirstForward = count > 1 && edges[1]->UsesVertex(edges[0]->GetEnd());
    bool bChain = false;
    if (count > 1)
    {
        // Both directions of the first edge are tried because the guess from the second edge is
        // ambiguous when that edge touches both ends of the first. If neither closes, the
        // successor rule in the loop below decides each direction by itself.
        bChain = ClosesAsChain(count, edges, bFirstForward);
        if (!bChain && ClosesAsChain(count, edges, !bFirstForward))
        {
            bFirstForward = !bFirstForward;
            bChain = true;
        }
    }
    CEdgeUse* pPrevious = nullptr;
    CVertex* pAt = nullptr;
    for (int i = 0; i < count; ++i)
    {
        CEdge* pEdge = edges[i];
        CEdge* pNext = edges[(i + 1) % count];
        // The successor of the last edge is the first one, through the modulo. For an edge that
        // runs out and straight back, v1 to v2 twice, this test would call both uses forward; the
        // chain makes the second start at v2 and so marks it reversed.
        bool bForward = pNext->UsesVertex(pEdge->GetEnd());
        if (bChain)
            bForward = i == 0 ? bFirstForward : pEdge->GetStart() == pAt;
        pAt = bForward ? pEdge->GetEnd() : pEdge->GetStart();
        pPrevious = new CEdgeUse(pEdge, bForward ? 0 : 1, pPrevious, this);
    }
}

// Exchanges the loops' own fields and nothing in the rings: the uses keep naming the loop they
// named before, and no change is recorded. SwapEdgeUses is the one that also renames the uses.
void CLoop::SwapOwn(CLoop& other)
{
    std::swap(m_pFace, other.m_pFace);
    std::swap(m_pFirstEdgeUse, other.m_pFirstEdgeUse);
    // This loop's flags are saved first, because the next call overwrites them before the other
    // loop can take them.
    const bool bOuter = IsOuter();
    const bool bConvex = IsConvex();
    SetLoopFlags(other.IsOuter(), other.IsConvex());
    other.SetLoopFlags(bOuter, bConvex);
}

// A loop normally has no parent of its own and reports its face's. The validity code asks
// CEntity::GetParent directly, since this fallback would hide whether the loop has one itself.
CEntity* CLoop::GetParent() const
{
    if (CEntity* pParent = CEntity::GetParent())
        return pParent;
    return m_pFace != nullptr ? m_pFace->GetParent() : nullptr;
}

// ---- setters

void CLoop::SetFace(CFace* pFace)
{
    RecordChange(true);
    m_pFace = pFace;
}

void CLoop::SetOuter(bool bOuter)
{
    RecordChange(true);
    SetLoopFlag(kOuterFlag, bOuter);
}

void CLoop::ClearConvex()
{
    RecordChange(true);
    SetLoopFlag(kConvexFlag, false);
}

// Records a change only when the flag really differs, unlike SetOuter and ClearConvex, which
// record one on every call.
void CLoop::SetConvex(bool bConvex)
{
    if (IsConvex() == bConvex)
        return;
    RecordChange(true);
    SetLoopFlag(kConvexFlag, bConvex);
}

void CLoop::SetFirstEdgeUse(CEdgeUse* pEdgeUse)
{
    RecordChange(true);
    m_pFirstEdgeUse = pEdgeUse;
}

// Moves only the entry of the ring; links and directions stay. The use must already belong to this
// loop, or the entry would lead into another loop's ring.
void CLoop::SetStart(CEdgeUse* pStart)
{
    KV_ASSERT(pStart->GetLoop() == this);
    SetFirstEdgeUse(pStart);
}

// ---- queries

int CLoop::GetEdgeBound() const
{
    // The limit for walks over this ring: the element count of the parent component, or, for a
    // loop with no parent at all, that of the active model's root component, but at least
    // kMinEdgeBound. A parent that is not a component gives -1 and so the minimum.
    int count = ElementCount(GetParent());
    if (count < 0 && GetParent() == nullptr && CKorvantaModel::GetActiveModel() != nullptr)
        count = ElementCount(CKorvantaModel::GetActiveModel()->GetRootComponent());
    return std::max(count, kMinEdgeBound);
}

int CLoop::CountEdges() const
{
    return CountUses(m_pFirstEdgeUse, GetEdgeBound());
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

// Returns the first edge in ring order that the other loop uses too. Where loops share several
// edges the answer depends on the entry use; Merge extends from one such edge to the whole shared
// run.
CEdge* CLoop::FindCommonEdge(const CLoop* pOther) const
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        if (pUse->GetEdge() != nullptr && pUse->GetEdge()->IsUsedByLoop(pOther))
            return pUse->GetEdge();
    }
    return nullptr;
}

// Looks among the partners of each use, the uses joined to the same edge, for one that names this
// loop as well. Such an edge is what SplitAtRepeatedEdge takes.
CEdge* CLoop::FindRepeatedEdge() const
{
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pOther = nullptr;
        while (partners.Next(pOther))
            if (pOther->GetLoop() == this)
                return pUse->GetEdge();
    }
    return nullptr;
}

// Finds an edge shared with another loop of the same face. Both outputs are written only on
// success, so a caller must not read them after false.
bool CLoop::FindSharedEdgeUseInFace(CEdgeUse*& rpUse, CEdgeUse*& rpOther) const
{
    if (m_pFace == nullptr)
        return false;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pOther = nullptr;
        while (partners.Next(pOther))
        {
            if (pOther->GetLoop() != this && pOther->GetFace() == m_pFace)
            {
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
    std::vector<CFace*> candidates;
    bool bFirst = true;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        CEnumEdgeUsePartners partners(pUse);
        CEdgeUse* pOther = nullptr;
        while (partners.Next(pOther))
        {
            CLoop* pLoop = pOther->GetLoop();
            // Only outer loops with a face can offer a candidate: a hole's edge borders the face
            // from inside.
            if (pLoop == nullptr || !pLoop->IsOuter() || pLoop->GetFace() == nullptr)
                continue;
            if (!pLoop->GetFace()->GetPlane().IsEqual(m_pFace->GetPlane(), false, g_lengthTolerance))
                continue;
            if (bFirst)
            {
                candidates.push_back(pLoop->GetFace());
            }
            else
            {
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

// Gives 0 for no contact, 1 for a shared edge and 2 for a shared vertex alone. The edge test comes
// first, because loops with a common edge share its vertices as well. Vertices are compared by
// identity, so two distinct vertices at one position do not count.
int CLoop::Touches(const CLoop* pOther) const
{
    if (pOther == nullptr || pOther == this)
        return 0;
    if (FindCommonEdge(pOther) != nullptr)
        return 1;
    CEnumVertexLoop mine(this);
    CVertex* pVertex = nullptr;
    while (mine.Next(pVertex))
    {
        CEnumVertexLoop theirs(pOther);
        CVertex* pOtherVertex = nullptr;
        while (theirs.Next(pOtherVertex))
            if (pOtherVertex == pVertex)
                return 2;
    }
    return 0;
}

// Signed area: positive when the ring runs counter-clockwise seen against the normal. Triangles
// outside a concave ring come in with the opposite sign and cancel. For (0,0), (1,0), (1,1), (0,1)
// about +Z, the third and fourth corners add 1 each, and half of 2 is 1.
double CLoop::ComputeArea(const CUnitVector3d& normal, const CTransformation* pTransform) const
{
    // The fan from the first vertex over the vertices as the loop's vertex enumerator gives them.
    const CVector3d n(normal);
    CPoint3d p0;
    CPoint3d previous;
    double sum = 0.0;
    int nVertices = 0;
    ForEachUse(m_pFirstEdgeUse,
               [&](const CEdgeUse* pUse)
               {
                   const CPoint3d current = Position(pUse->GetStart(), pTransform);
                   // The first two corners only set the fan up, so a ring of two uses gives 0
                   // without the assertion that fewer than two corners raise.
                   if (nVertices == 0)
                       p0 = current;
                   else if (nVertices >= 2)
                       sum += n.Dot(CrossProduct(previous - p0, current - p0));
                   previous = current;
                   ++nVertices;
                   return true;
               });
    if (nVertices < 2)
    {
        KV_ASSERT(0);
        return 0.0;
    }
    return 0.5 * sum;
}

// The area is handed back even when it is too small to count, and keeps its sign; only the test
// uses the absolute value.
bool CLoop::HasArea(const CUnitVector3d& normal, double* pArea) const
{
    double area = ComputeArea(normal, nullptr);
    if (pArea != nullptr)
        *pArea = area;
    return std::fabs(area) >= g_lengthToleranceSquared;
}

bool CLoop::IsCounterClockwise(const CUnitVector3d& normal) const
{
    return ComputeArea(normal, nullptr) > 0.0;
}

bool CLoop::ComputeConvexity(const CUnitVector3d& normal, bool bAllowStraight)
{
    RecordChange(true);
    // Every face read computes this: the corners go into one buffer per thread, not a new one per loop.
    thread_local std::vector<CPoint3d> corners;
    // WorkOutConvexity clears the buffer on entry and leaves its capacity, so corners of an
    // earlier loop on this thread never mix in.
    return WorkOutConvexity(normal, bAllowStraight, corners);
}

bool CLoop::WorkOutConvexity(const CUnitVector3d& normal, bool bAllowStraight, std::vector<CPoint3d>& corners)
{
    bool bConvex = true;
    corners.clear();
    bool bMissing = false;
    ForEachUse(m_pFirstEdgeUse,
               [&](const CEdgeUse* pUse)
               {
                   const CVertex* pVertex = pUse->GetStart();
                   bMissing = pVertex == nullptr;
                   // A missing vertex stops the walk at once. The loop is then stored as convex
                   // without any corner being examined, and so is a ring of fewer than two
                   // corners.
                   if (!bMissing)
                       corners.push_back(pVertex->GetPosition());
                   return !bMissing;
               });
    if (bMissing)
    {
        KV_ASSERT(!bMissing);
        return StoreConvex(bConvex);
    }
    size_t n = corners.size();
    if (n < 2)
    {
        KV_ASSERT(0);
        return StoreConvex(bConvex);
    }
    CVector3d axis(normal);
    double reference = 0.0;
    // Looks at corner 1 first and at corner 0 last, when k equals n and the modulo wraps. The loop
    // condition ends the search at the first corner that breaks the rule.
    for (size_t k = 1; k <= n && bConvex; ++k)
    {
        const CPoint3d& corner = corners[k % n];
        CVector3d in = corner - corners[k - 1];
        CVector3d out = corners[(k + 1) % n] - corner;
        double t = axis.Dot(CrossProduct(in, out));
        // A turn near zero is either a straight corner or an edge doubling straight back. Doubling
        // back, told by the negative dot product, is never convex; a straight corner passes only
        // when the caller allows it.
        if (std::fabs(t) < g_lengthTolerance)
        {
            if (in.Dot(out) <= -g_lengthTolerance || !bAllowStraight)
                bConvex = false;
        }
        else if (std::fabs(reference) < g_lengthTolerance)
        {
            // The first real turn sets the sign that the others must share, so a clockwise ring
            // can be convex too. For (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) the turns are 2, 1,
            // then -1 at (1,1), and the loop is not convex.
            reference = t;
        }
        else if ((t < 0.0) != (reference < 0.0))
        {
            bConvex = false;
        }
    }
    return StoreConvex(bConvex);
}

// Casts a ray from the point towards growing u and counts the edges it crosses; an odd count is
// inside. Crossings are judged in the two axes u and v only, so the axis must be chosen so that
// the loop does not collapse to a line in them. Contact with a vertex or an edge is reported at
// once and takes precedence over the count.
int CLoop::ClassifyPoint(const CPoint3d& point, double tolerance, int axis,
                         const CTransformation* pTransform) const
{
    // Any integer gives a valid axis: -1 becomes 2, and u is then Z with v as X. The second
    // remainder is needed because % keeps the sign of a negative number.
    int u = ((axis % 3) + 3) % 3;
    int v = (u + 1) % 3;
    double pu = Coord(point, u);
    double pv = Coord(point, v);
    // Tells on which side of the ray an end lies: 1 above, -1 below, 0 within the tolerance.
    // Working with these three values keeps an end that barely misses the ray from being counted
    // on both of its edges.
    auto side = [&](const CPoint3d& q)
    {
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
    while (uses.Next(pUse))
    {
        if (bFirst)
        {
            // The start of the first use is tested here alone; every later start is the end of the
            // use before it, carried over in p at the foot of the loop.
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
        if (sp == sq)
        {
            // Both ends lie on the ray's line. The product is negative exactly when the point is
            // between them in u; otherwise an edge along the ray adds no crossing, and its
            // neighbours decide.
            if (sp == 0 && (pu - Coord(p, u)) * (pu - Coord(q, u)) < 0.0)
                return kPointOnEdge;
        }
        else
        {
            if (IsPointOnSegment(p, q, point, tolerance))
                return kPointOnEdge;
            // The ends lie on opposite sides, so the division below cannot be by zero. x is where
            // the edge meets the ray's line, measured from the point: for ends (4,-1) and (6,1)
            // and the point (2,0), x is 4 + 2 * 1 / 2 - 2 = 3, one crossing.
            if (sp + sq == 0)
            {
                double x = Coord(p, u) +
                           (Coord(q, u) - Coord(p, u)) * (pv - Coord(p, v)) / (Coord(q, v) - Coord(p, v)) -
                           pu;
                if (std::fabs(x) < tolerance)
                    return kPointOnEdge;
                if (x > 0.0)
                    ++crossings;
            }
            else if (sp + sq == -1)
            {
                const CPoint3d& onLine = sp == 0 ? p : q;
                if (pu < Coord(onLine, u))
                    ++crossings;
            }
        }
        p = q;
    }
    return (crossings % 2) == 1 ? kPointInside : kPointOutside;
}

// Writes each corner as its distances along two axes in the plane, taken from the plane's own
// point. The transformation moves the vertices and not the plane, so the plane must already be in
// the space the vertices are moved to.
void CLoop::ProjectToPolygon(const CPlane& plane, CPolygon2d& polygon,
                             const CTransformation* pTransform) const
{
    polygon.Clear();
    polygon.Reserve(CountEdges());
    CPlane oriented = plane;
    // Orients a copy, so the caller's plane stays as it was and the axes follow from the oriented
    // normal. Two opposite normals that Orient makes equal then give the same axes.
    oriented.Orient();
    CPoint3d origin = oriented.GetPoint();
    CUnitVector3d x;
    CUnitVector3d y;
    GetPerpendicularAxes(CVector3d(oriented.GetNormal()), x, y);
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
    {
        CVector3d d = Position(pVertex, pTransform) - origin;
        polygon.AddPoint(CPoint2d(d.Dot(CVector3d(x)), d.Dot(CVector3d(y))));
    }
    // The polygon carries the loop as its user data, so a result of the polygon code can be traced
    // back to its loop. The pointer does not own the loop.
    polygon.SetUserData(const_cast<CLoop*>(this));
}

// The array must have room for one point per use of the ring, since each use gives its start
// vertex; nothing is written for an empty loop.
void CLoop::GetVertexPositions(CPoint3d* points) const
{
    CEnumVertexLoop vertices(this);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
        *points++ = Position(pVertex, nullptr);
}

// ---- enumerators and visitors

CEnumEdgeUse* CLoop::EnumEdgeUses() const
{
    return new CEnumEdgeUseLoop(this);
}

// An empty loop gets a plain CEnumVertex. As with the other Enum methods, the enumerator is made
// with new and passes to the caller.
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

// The visitor ends the walk by answering false. It is handed a position and not the vertex, so it
// has no way from here to change the ring under the walk.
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
    // The uses are gathered before any link changes, because the enumerator steps along the next
    // links that the loop below rewrites.
    std::vector<CEdgeUse*> ring;
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
        ring.push_back(pUse);
    for (CEdgeUse* p : ring)
    {
        // Both neighbours are read before either is written, since the first write would overwrite
        // the link that the second needs.
        CEdgeUse* pPrevious = p->GetPrevious();
        CEdgeUse* pNext = p->GetNext();
        p->SetPrevious(pNext);
        p->SetNext(pPrevious);
        p->SetReversed(p->IsReversed() ? 0 : 1);
    }
}

// Gives the ring the sense asked for and returns the refreshed convexity. An area of zero counts
// as not counter-clockwise, so such a ring is reversed when counter-clockwise is asked for and
// left alone otherwise.
bool CLoop::Orient(const CUnitVector3d& normal, bool bCounterClockwise)
{
    RecordChange(true);
    if ((ComputeArea(normal, nullptr) > 0.0) != bCounterClockwise)
        Reverse();
    return ComputeConvexity(normal, false);
}

// ---- ring editing

namespace
{

// Links the uses into one closed ring in vector order.
void LinkRing(const std::vector<CEdgeUse*>& ring)
{
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
    {
        // The last use links back to the first, and a single use to itself; an empty vector does
        // nothing. Links that are right already are not written again, so uses inside an unchanged
        // run stay untouched.
        CEdgeUse* pNext = ring[(i + 1) % n];
        if (ring[i]->GetNext() != pNext)
            ring[i]->SetNext(pNext);
        if (pNext->GetPrevious() != ring[i])
            pNext->SetPrevious(ring[i]);
    }
}

void Link(CEdgeUse* pFrom, CEdgeUse* pTo)
{
    pFrom->SetNext(pTo);
    pTo->SetPrevious(pFrom);
}

// The uses from pFirst along the next links up to and including pLast (bounded by the ring's size).
std::vector<CEdgeUse*> CollectRun(CEdgeUse* pFirst, CEdgeUse* pLast, int bound)
{
    std::vector<CEdgeUse*> run;
    CEdgeUse* pUse = pFirst;
    while (pUse != nullptr && static_cast<int>(run.size()) <= bound)
    {
        run.push_back(pUse);
        if (pUse == pLast)
            break;
        pUse = pUse->GetNext();
    }
    return run;
}

// Two missing vertices do not count as being at the same position, so callers may go on to merge
// the vertices after true.
bool SamePosition(const CVertex* pA, const CVertex* pB)
{
    return pA != nullptr && pB != nullptr && pA->GetPosition().IsEqual(pB->GetPosition(), g_lengthTolerance);
}

} // namespace

CUnitVector3d CLoop::GetFaceNormal() const
{
    return m_pFace != nullptr ? m_pFace->GetNormal() : CUnitVector3d(0.0, 0.0, 1.0);
}

// Gives the use that ends at the vertex and the one that starts there, between which Bridge and
// Split cut the ring. Where a ring passes a vertex more than once, the pair is that of the entry
// if the ring starts there, otherwise of the first use found that ends there.
bool CLoop::FindEdgeUsesAtVertex(const CVertex* pVertex, CEdgeUse*& rpIncoming, CEdgeUse*& rpOutgoing) const
{
    rpIncoming = nullptr;
    rpOutgoing = nullptr;
    if (m_pFirstEdgeUse == nullptr || pVertex == nullptr)
        return false;
    if (m_pFirstEdgeUse->GetStart() == pVertex)
    {
        rpIncoming = m_pFirstEdgeUse->GetPrevious();
        rpOutgoing = m_pFirstEdgeUse;
        return rpIncoming != nullptr;
    }
    CEnumEdgeUseLoop uses(this);
    CEdgeUse* pUse = nullptr;
    while (uses.Next(pUse))
    {
        if (pUse->GetEnd() == pVertex)
        {
            rpIncoming = pUse;
            rpOutgoing = pUse->GetNext();
            return rpOutgoing != nullptr;
        }
    }
    return false;
}

// A new use of the edge behind rpAfter, running on from where rpAfter ends; rpAfter becomes it.
void CLoop::InsertEdgeUses(CEdgeUse*& rpAfter, CEdge* pEdge)
{
    // Where the edge's end is the point reached, it must be run backwards to go on from there.
    // With nothing before it the edge runs forward.
    bool bReversed = rpAfter != nullptr && pEdge->GetEnd() == rpAfter->GetEnd();
    rpAfter = new CEdgeUse(pEdge, bReversed ? 1 : 0, rpAfter, this);
}

CEdgeUse* CLoop::AppendEdgeUses(CEdgeUse* pAfter, int count, CEdge** edges)
{
    RecordChange(true);
    for (int i = 0; i < count; ++i)
        InsertEdgeUses(pAfter, edges[i]);
    return pAfter;
}

// Takes the edges from last to first, so the new uses run back along the chain that AppendEdgeUses
// runs out on. The direction of each use is still worked out from where the previous one ends.
// With a count of 0 pAfter comes back unchanged.
CEdgeUse* CLoop::AppendEdgeUsesReversed(CEdgeUse* pAfter, int count, CEdge** edges)
{
    RecordChange(true);
    for (int i = count - 1; i >= 0; --i)
        InsertEdgeUses(pAfter, edges[i]);
    return pAfter;
}

// Follows a chain held only by its vertices: at each one it goes on to the other edge. The
// vertices between first and last edge must therefore join just two edges. Returns the last use
// added, behind which the caller goes on.
CEdgeUse* CLoop::AppendEdgeChain(CEdgeUse* pAfter, CVertex* pStart, CEdge* pFirst, CEdge* pLast)
{
    RecordChange(true);
    CVertex* pVertex = pStart;
    CEdge* pEdge = pFirst;
    // A chain that never reaches its last edge stops after as many steps as a ring may have.
    int bound = GetEdgeBound();
    for (int steps = 0; pEdge != nullptr && pVertex != nullptr && steps <= bound; ++steps)
    {
        pAfter = new CEdgeUse(pEdge, pEdge->GetEnd() == pVertex ? 1 : 0, pAfter, this);
        if (pEdge == pLast)
            break;
        pVertex = pEdge->GetOtherVertex(pVertex);
        pEdge = pVertex != nullptr ? pVertex->GetOtherEdge(pEdge) : nullptr;
    }
    return pAfter;
}

// Removes neighbouring uses of the same edge, going outward from pUse, and returns the number of
// pairs. In a ring a, b, b, a, c, starting at the second b, the pair b goes first; that brings the
// two a together, which go next, and c stops it.
int CLoop::RemoveSpurs(CEdgeUse* pUse)
{
    RecordChange(true);
    int pairs = 0;
    while (pUse != nullptr && pUse->GetPrevious() != nullptr &&
           pUse->GetPrevious()->GetEdge() == pUse->GetEdge())
    {
        // The neighbours are read before the uses are erased. The next round counts on Erase
        // closing the ring over the gap, so that the use after the pair has the use before it as
        // its previous one.
        CEdgeUse* pPrevious = pUse->GetPrevious();
        CEdgeUse* pNext = pUse->GetNext();
        pUse->Erase();
        if (pPrevious != pUse)
            pPrevious->Erase();
        ++pairs;
        // When the step leads to one of the two uses just erased, the pair was all there was left
        // and the ring is used up.
        if (pNext == pUse || pNext == pPrevious || pNext == nullptr)
            return pairs;
        pUse = pNext;
    }
    // The same in the other direction, for a start whose partner is the next use and not the
    // previous one.
    while (pUse != nullptr && pUse->GetNext() != nullptr && pUse->GetNext()->GetEdge() == pUse->GetEdge())
    {
        CEdgeUse* pNext = pUse->GetNext();
        CEdgeUse* pPrevious = pUse->GetPrevious();
        pUse->Erase();
        if (pNext != pUse)
            pNext->Erase();
        ++pairs;
        if (pPrevious == pUse || pPrevious == pNext || pPrevious == nullptr)
            return pairs;
        pUse = pPrevious;
    }
    return pairs;
}

// Replaces the run from pOldStart to pOldEnd by copies of a run in another ring that passes the
// same stretch the opposite way. The other ring is only read: new uses are made here over its
// edges. The old run must not be the whole ring, for the use before it is the anchor for the new
// ones.
bool CLoop::ReplaceChain(CEdgeUse* pOldStart, CEdgeUse* pOldEnd, CEdgeUse* pNewStart, CEdgeUse* pNewEnd)
{
    KV_ASSERT(pOldStart->GetLoop() == this);
    KV_ASSERT(pOldEnd->GetLoop() == this);
    KV_ASSERT(pOldStart->GetPrevious() != pOldEnd);
    KV_ASSERT(pOldEnd->GetNext() != pOldStart);
    KV_ASSERT(pOldStart->GetStart() == pNewStart->GetEnd());
    KV_ASSERT(pOldEnd->GetEnd() == pNewEnd->GetStart());
    RecordChange(true);
    int bound = GetEdgeBound();
    // The other ring's run is read before this ring changes.
    std::vector<CEdgeUse*> replacement;
    // Read along the previous links: the other ring runs against this one, so its uses come in
    // this ring's order when taken backwards, and each direction is flipped when copied below. The
    // first copy then starts at the end of pNewStart, which is where pOldStart began.
    for (CEdgeUse* pUse = pNewStart; pUse != nullptr && static_cast<int>(replacement.size()) <= bound;
         pUse = pUse->GetPrevious())
    {
        replacement.push_back(pUse);
        if (pUse == pNewEnd)
            break;
    }
    CEdgeUse* pBefore = pOldStart->GetPrevious();
    for (CEdgeUse* pUse : CollectRun(pOldStart, pOldEnd, bound))
        pUse->Erase();
    CEdgeUse* pAfter = pBefore;
    for (CEdgeUse* pUse : replacement)
        pAfter = new CEdgeUse(pUse->GetEdge(), pUse->IsReversed() ? 0 : 1, pAfter, this);
    return ComputeConvexity(GetFaceNormal(), false);
}

// Joins the other loop to this one by taking out the whole run of edges they share around pEdge,
// and leaves the remains of both as this loop's single ring. Returns false with both rings as they
// were when nothing would be left. pLoop is not erased here.
bool CLoop::Merge(CLoop* pLoop, CEdge* pEdge)
{
    KV_ASSERT(pLoop != this);
    if (pLoop == this || pLoop == nullptr || pEdge == nullptr)
        return false;
    CEdgeUse* pEU1Start = pEdge->GetEdgeUseOfLoop(this);
    CEdgeUse* pEU2Start = pEdge->GetEdgeUseOfLoop(pLoop);
    KV_ASSERT(pEU1Start != NULL && pEU2Start != NULL);
    if (pEU1Start == nullptr || pEU2Start == nullptr)
        return false;
    RecordChange(true);
    pLoop->RecordChange(true);
    // Equal directions on the shared edge mean both rings run the same way along it; joined like
    // that the remains would not follow head to tail. The other ring is turned first, and turned
    // back if the merge is given up.
    bool bReversed = pEU1Start->IsReversed() == pEU2Start->IsReversed();
    if (bReversed)
        pLoop->Reverse();
    // The run as this ring meets it (first to last) and the matching uses of the other ring, which
    // runs the other way: its first use matches this run's last.
    CEdgeUse* pRun1First = pEU1Start;
    CEdgeUse* pRun2Last = pEU2Start;
    CEdgeUse* pRun1Last = nullptr;
    CEdgeUse* pRun2First = nullptr;
    // Fills in both ends of the shared run, which may reach beyond pEdge on either side.
    int shared = pEU1Start->CountSharedRun(pRun1First, pRun2Last, pRun1Last, pRun2First);
    int count1 = CountEdges();
    int count2 = pLoop->CountEdges();
    if (shared >= count1 && shared >= count2)
    {
        if (bReversed)
            pLoop->Reverse();
        return false;
    }
    std::vector<CEdgeUse*> rest;
    // The remains are gathered before any link is changed, since CollectRun follows the old links.
    // The rest of this ring runs from the end of the shared run to its start, the rest of the
    // other one back again, so the two in sequence close.
    if (shared < count1)
        rest = CollectRun(pRun1Last->GetNext(), pRun1First->GetPrevious(), count1);
    if (shared < count2)
    {
        std::vector<CEdgeUse*> rest2 = CollectRun(pRun2Last->GetNext(), pRun2First->GetPrevious(), count2);
        rest.insert(rest.end(), rest2.begin(), rest2.end());
    }
    std::vector<CEdgeUse*> runs = CollectRun(pRun1First, pRun1Last, count1);
    std::vector<CEdgeUse*> run2 = CollectRun(pRun2First, pRun2Last, count2);
    runs.insert(runs.end(), run2.begin(), run2.end());
    LinkRing(rest);
    LinkRing(runs);
    for (CEdgeUse* pUse : rest)
        if (pUse->GetLoop() != this)
            pUse->SetLoop(this);
    // The shared uses are handed to pLoop as a ring of their own before they are erased, so that
    // erasing them cannot disturb the entry or links of the merged ring.
    for (CEdgeUse* pUse : runs)
        if (pUse->GetLoop() != pLoop)
            pUse->SetLoop(pLoop);
    // The entry is the use just before the run in this ring (or in the other's when none is left here).
    SetFirstEdgeUse(rest.empty() ? nullptr : (shared < count1 ? rest[count1 - shared - 1] : rest.back()));
    pLoop->SetFirstEdgeUse(runs.front());
    for (CEdgeUse* pUse : runs)
        pUse->Erase();
    ComputeConvexity(GetFaceNormal(), false);
    return true;
}

// Cuts the ring in two at an edge that it uses twice. This loop keeps one part and the new loop,
// on the same face, gets the other. Null means no second loop came of it, though the ring may have
// been changed: a spur removed, or a part with fewer than three uses dropped.
CLoop* CLoop::SplitAtRepeatedEdge(CEdge* pEdge)
{
    CEdgeUse* pUse1 = pEdge != nullptr ? pEdge->GetEdgeUseOfLoop(this) : nullptr;
    CEdgeUse* pUse2 = nullptr;
    if (pUse1 != nullptr)
    {
        CEnumEdgeUsePartners partners(pUse1);
        CEdgeUse* pOther = nullptr;
        while (pUse2 == nullptr && partners.Next(pOther))
            if (pOther->GetLoop() == this)
                pUse2 = pOther;
    }
    if (pUse2 == nullptr)
        return nullptr;
    RecordChange(true);
    CEdgeUse* pPrev1 = pUse1->GetPrevious();
    CEdgeUse* pNext1 = pUse1->GetNext();
    CEdgeUse* pPrev2 = pUse2->GetPrevious();
    CEdgeUse* pNext2 = pUse2->GetNext();
    // Opposite directions mark a bridge, run out and back, which borders nothing and can go. Equal
    // directions mean the ring passes the edge twice the same way, and each part then keeps one of
    // the two uses.
    bool bBridge = pUse1->IsReversed() != pUse2->IsReversed();
    CLoop* pNew = nullptr;
    if (bBridge)
    {
        pUse1->Erase();
        pUse2->Erase();
        // The two uses were neighbours, so the edge was a spur and not a link between two parts.
        // Erasing it may bring another such pair together, which RemoveSpurs clears from the use
        // on the outer side.
        if (pUse2 == pPrev1 || pUse2 == pNext1)
        {
            if (m_pFirstEdgeUse != nullptr)
                RemoveSpurs(pUse2 == pNext1 ? pPrev1 : pPrev2);
            return nullptr;
        }
        // The ring prev1, use1, next1 ... prev2, use2, next2 ... becomes one from next2 round to
        // prev1 and another from next1 round to prev2. Both rings must be closed before the new
        // loop is made, as its constructor walks its ring to claim the uses.
        Link(pPrev1, pNext2);
        Link(pPrev2, pNext1);
        SetFirstEdgeUse(pPrev1);
        pNew = new CLoop(pPrev2, m_pFace);
    }
    else
    {
        Link(pUse1, pNext2);
        Link(pUse2, pNext1);
        SetFirstEdgeUse(pUse1);
        pNew = new CLoop(pUse2, m_pFace);
    }
    RemoveSpurs(pPrev1);
    pNew->RemoveSpurs(pPrev2);
    int count1 = CountEdges();
    int count2 = pNew->CountEdges();
    if (count1 < 3 || count2 < 3)
    {
        // This object must survive with the part worth keeping, so the rings change places before
        // the new loop is erased with the poor one.
        if (count1 < 3 && count2 >= 3)
            SwapEdgeUses(pNew);
        pNew->Erase();
        return nullptr;
    }
    CUnitVector3d normal = GetFaceNormal();
    double area1 = ComputeArea(normal, nullptr);
    double area2 = pNew->ComputeArea(normal, nullptr);
    if (bBridge)
    {
        // An outer loop must keep the outer ring. With a boundary of area 100 and a hole of -4 on
        // a bridge, a cut that leaves the hole here is swapped, giving this loop 100 and the new
        // one -4, which makes the new loop not outer.
        if (IsOuter() && area1 <= 0.0 && area2 > 0.0)
        {
            SwapEdgeUses(pNew);
            std::swap(area1, area2);
        }
        pNew->SetOuter((!IsOuter() || area1 > 0.0) && area2 > 0.0);
    }
    else
    {
        if (area2 <= 0.0)
            pNew->Reverse();
        pNew->SetOuter(true);
    }
    ComputeConvexity(normal, false);
    pNew->ComputeConvexity(normal, false);
    return pNew;
}

void CLoop::RemoveDegenerateEdges()
{
    RecordChange(true);
    const CLazyEntityDescription description(this);
    bool bChanged = true;
    // Each pass removes one use or a pair, so the passes end.
    while (bChanged && m_pFirstEdgeUse != nullptr)
    {
        bChanged = false;
        // The walk starts again after each change. bChanged is tested before Next, because the
        // enumerator would otherwise step on from a use that was just erased.
        CEnumEdgeUseLoop uses(this);
        CEdgeUse* pUse = nullptr;
        while (!bChanged && uses.Next(pUse))
        {
            CVertex* pStart = pUse->GetStart();
            CVertex* pEnd = pUse->GetEnd();
            CEdgeUse* pPrev = pUse->GetPrevious();
            if (pStart == pEnd || SamePosition(pStart, pEnd))
            {
                AppendToMessageLog(20864u, static_cast<LPCTSTR>(GetEntityDescription(pUse->GetEdge())),
                                   static_cast<LPCTSTR>(description));
                // The ends of a too short edge are made one vertex, so that the use before it
                // still ends where the use after it starts. An edge that starts and ends at the
                // same vertex needs no merge.
                if (pStart != pEnd && pStart != nullptr)
                    pStart->Merge(pEnd);
                pUse->Erase();
                bChanged = true;
            }
            else if (pPrev != nullptr && pPrev != pUse && pPrev->GetEdge() == pUse->GetEdge())
            {
                AppendToMessageLog(20865u, static_cast<LPCTSTR>(GetEntityDescription(pUse->GetEdge())),
                                   static_cast<LPCTSTR>(description));
                CEdgeUse* pEdgeUse = pUse;
                KV_ASSERT(pPrev->IsReversed() != pEdgeUse->IsReversed());
                CEdgeUse* pNext = pUse->GetNext();
                pUse->Erase();
                pPrev->Erase();
                // With the pair gone, the use before it and the one after it have become
                // neighbours. If they meet at two distinct vertices in the same position, these
                // are merged to keep the ring joined. When the next use is one of the pair, no
                // neighbours are left.
                if (pNext != pUse && pNext != pPrev)
                {
                    CVertex* pBefore = pNext->GetPrevious()->GetEnd();
                    CVertex* pAt = pNext->GetStart();
                    if (pBefore != pAt && SamePosition(pBefore, pAt))
                        pBefore->Merge(pAt);
                }
                bChanged = true;
            }
        }
    }
}

// Joins the other loop's ring to this one through a chain of edges, run out from pVertex to
// pOtherVertex and back again, so the chain's edges are used twice in opposite directions. Every
// check comes before the first change. The other loop ends empty but is not erased.
bool CLoop::Bridge(CVertex* pVertex, CEdge* pFirst, CVertex* pOtherVertex, CEdge* pLast, CLoop* pOther)
{
    CEdgeUse* pIn1 = nullptr;
    CEdgeUse* pOut1 = nullptr;
    CEdgeUse* pIn2 = nullptr;
    CEdgeUse* pOut2 = nullptr;
    if (pOther == nullptr || pOther == this || !FindEdgeUsesAtVertex(pVertex, pIn1, pOut1) ||
        !pOther->FindEdgeUsesAtVertex(pOtherVertex, pIn2, pOut2))
        return false;
    RecordChange(true);
    pOther->RecordChange(true);
    CEdgeUse* pForwardEnd = AppendEdgeChain(pIn1, pVertex, pFirst, pLast);
    // Both passes are first laid in this ring, one behind the other; the links below then open it
    // between them and let the other ring in: out along the chain, round the other ring from pOut2
    // to pIn2, and back.
    AppendEdgeChain(pForwardEnd, pOtherVertex, pLast, pFirst);
    CEdgeUse* pReturnStart = pForwardEnd->GetNext();
    CEnumEdgeUseLoop uses(pOther);
    CEdgeUse* pUse = nullptr;
    std::vector<CEdgeUse*> moved;
    // The other ring is gathered and renamed while it is still closed. After the links below, a
    // walk from its entry would run on into this ring.
    while (uses.Next(pUse))
        moved.push_back(pUse);
    for (CEdgeUse* p : moved)
        p->SetLoop(this);
    pOther->SetFirstEdgeUse(nullptr);
    Link(pForwardEnd, pOut2);
    Link(pIn2, pReturnStart);
    ClearConvex();
    return true;
}

// Cuts the loop along a chain of edges from one of its vertices to another. This loop and the new
// one each use the whole chain, in opposite directions. The new loop has no face yet; the caller
// has to give it one.
CLoop* CLoop::Split(int count, CEdge** edges)
{
    if (count < 1)
        return nullptr;
    CVertex* pStart = edges[0]->GetStart();
    CVertex* pEnd = edges[0]->GetEnd();
    if (count >= 2)
    {
        for (int i = 0; i + 1 < count; ++i)
        {
            CVertex* pCommonVertex = edges[i]->GetCommonVertex(edges[i + 1]);
            KV_ASSERT(pCommonVertex);
            if (pCommonVertex == nullptr)
                return nullptr;
            // The free end of the first and of the last edge are the chain's ends, whichever way
            // the edges point. With one edge alone they are simply its two vertices.
            if (i == 0)
                pStart = edges[0]->GetOtherVertex(pCommonVertex);
            if (i + 2 == count)
                pEnd = edges[i + 1]->GetOtherVertex(pCommonVertex);
        }
    }
    if (pStart == pEnd)
        return nullptr;
    CEdgeUse* pIn1 = nullptr;
    CEdgeUse* pOut1 = nullptr;
    CEdgeUse* pIn2 = nullptr;
    CEdgeUse* pOut2 = nullptr;
    if (!FindEdgeUsesAtVertex(pStart, pIn1, pOut1) || !FindEdgeUsesAtVertex(pEnd, pIn2, pOut2))
        return nullptr;
    RecordChange(true);
    // Square A, B, C, D cut from A to C: D-A is joined to C-D, and B-C to A-B. The chain then
    // fills both gaps, A to C in this ring and C to A in the new one, giving D-A, A-C, C-D and
    // B-C, C-A, A-B.
    Link(pIn1, pOut2);
    Link(pIn2, pOut1);
    SetFirstEdgeUse(pIn1);
    auto* pNew = new CLoop(pOut1, nullptr);
    AppendEdgeUses(pIn1, count, edges);
    // The new ring runs back along the chain from where it was cut, the end of its last use.
    pNew->AppendEdgeUsesReversed(pIn2, count, edges);
    CUnitVector3d normal = GetFaceNormal();
    double area1 = ComputeArea(normal, nullptr);
    double area2 = pNew->ComputeArea(normal, nullptr);
    // A part without area is dropped. If it is this loop's, the rings change places first, so this
    // object stays with the part that has area.
    if (std::fabs(area2) < g_lengthTolerance)
    {
        pNew->Erase();
        return nullptr;
    }
    if (std::fabs(area1) < g_lengthTolerance)
    {
        SwapEdgeUses(pNew);
        pNew->Erase();
        return nullptr;
    }
    if (IsOuter())
    {
        if (area1 < 0.0)
            Reverse();
        if (area2 < 0.0)
            pNew->Reverse();
    }
    else
    {
        // A loop that is not outer gives a positive ring away and takes the other one. Whichever
        // branch runs, the new loop ends with a positive area, as fits the outer flag that its
        // constructor set.
        if (area1 > 0.0)
        {
            SwapEdgeUses(pNew);
            area2 = area1;
        }
        if (area2 < 0.0)
            pNew->Reverse();
    }
    ComputeConvexity(normal, false);
    pNew->ComputeConvexity(normal, false);
    return pNew;
}

// Exchanges the rings whole and makes every use name its new loop. Face, outer and convex flags
// stay with their loops, so callers that keep both loops set those again afterwards.
void CLoop::SwapEdgeUses(CLoop* pOther)
{
    RecordChange(true);
    pOther->RecordChange(true);
    std::swap(m_pFirstEdgeUse, pOther->m_pFirstEdgeUse);
    for (CLoop* pLoop : {this, pOther})
    {
        std::vector<CEdgeUse*> ring;
        CEnumEdgeUseLoop uses(pLoop);
        CEdgeUse* pUse = nullptr;
        while (uses.Next(pUse))
            ring.push_back(pUse);
        for (CEdgeUse* p : ring)
            if (p->GetLoop() != pLoop)
                p->SetLoop(pLoop);
    }
}

// ---- entity operations

void CLoop::Erase()
{
    RecordChange(true);
    while (m_pFirstEdgeUse != nullptr)
    {
        // A use that names another loop is not this one's to erase; the entry is simply let go.
        // Otherwise the loop counts on each erased use moving the entry on, and on the last one
        // clearing it.
        if (m_pFirstEdgeUse->GetLoop() != this)
        {
            m_pFirstEdgeUse = nullptr;
            break;
        }
        m_pFirstEdgeUse->Erase();
    }
    CEntity::Erase();
}

bool CLoop::CollectRelatedEntities(CEntitySet& set)
{
    // Goes on to the face and the uses only when the set did not hold this loop yet. Since these
    // lead back to the loop, that answer is what ends the recursion.
    bool bAdded = CEntity::CollectRelatedEntities(set);
    if (bAdded && m_pFace != nullptr)
        m_pFace->CollectRelatedEntities(set);
    if (bAdded && m_pFirstEdgeUse != nullptr)
        m_pFirstEdgeUse->CollectRelatedEntities(set);
    return bAdded;
}

void CLoop::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << IsOuter();
        ar << IsConvex();
        CEnumEdgeUseLoop uses(this);
        CEdgeUse* pUse = nullptr;
        // The uses are stored in ring order and closed by a null, so no count is needed. An empty
        // loop writes the null alone, which the reader takes as its missing first use.
        while (uses.Next(pUse))
            ar.WriteObject(pUse);
        ar.WriteObject(nullptr);
        return;
    }
    UINT nSchema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CLoop));
    bool bOuter = false;
    bool bConvex = false;
    ar >> bOuter;
    ar >> bConvex;
    SetLoopFlags(bOuter, bConvex);
    // Set for as long as the uses are being read, and cleared by the destructor, so an archive
    // exception from a damaged ring does not leave the flag behind.
    struct ReadingRing
    {
        CLoop& m_rLoop;
        explicit ReadingRing(CLoop& rLoop) : m_rLoop(rLoop) { m_rLoop.SetLoopFlag(kReadingRingFlag, true); }
        ~ReadingRing() { m_rLoop.SetLoopFlag(kReadingRingFlag, false); }
    } reading(*this);
    ar >> m_pFirstEdgeUse;
    if (m_pFirstEdgeUse == nullptr)
        return;
    // Each use must name this loop: then it is one read with the loop, and in no other ring.
    auto refuseStranger = [this](CEdgeUse* pUse)
    {
        if (pUse->GetLoop() != this)
            AfxThrowArchiveException(CArchiveException::generic);
    };
    refuseStranger(m_pFirstEdgeUse);
    int count = 1;
    if (nSchema != 0)
    {
        CEdgeUse* pLast = m_pFirstEdgeUse;
        for (;;)
        {
            CEdgeUse* pUse = nullptr;
            ar >> pUse;
            if (pUse == nullptr)
                break;
            refuseStranger(pUse);
            const CModelReadLinks links;
            // Each use is linked behind the one before it, and the last is closed onto the first
            // after the null: stored uses U1, U2, U3 and null give a count of 3 and U3 followed by
            // U1. A loop of one use ends linked to itself.
            pLast->SetNext(pUse);
            pUse->SetPrevious(pLast);
            pLast = pUse;
            ++count;
        }
        const CModelReadLinks links;
        pLast->SetNext(m_pFirstEdgeUse);
        m_pFirstEdgeUse->SetPrevious(pLast);
    }
    // The oldest layout links its uses itself: a use read for this loop may be left out of the
    // ring, where no walk below proves it, while its edge's ring holds it.
    if (nSchema == 0)
        CValidityPass::SpoilReadProofs();
    // A count of 0 says that the number of uses is unknown, as in the oldest layout; the ring is
    // then checked for closing but not for length.
    CheckReadRing(nSchema == 0 ? 0 : count);
    // The ring just proved each use's loop and its previous and next uses, and the typed reads their
    // classes; joining its edge's ring gave a use with an edge a partner, a use read in a ring as
    // well (a use outside any ring spoils the proofs). So each use's full check, which looks at its
    // neighbours' links, holds once the read ends unspoilt: the run after it need not look again.
    CEdgeUse* pUse = m_pFirstEdgeUse;
    do
    {
        if (pUse->GetEdge() != nullptr && pUse->GetPartner() != nullptr)
            pUse->SettleReadSound(RUNTIME_CLASS(CEdgeUse), true);
        else
            CValidityPass::SpoilReadProofs();
        pUse = pUse->GetNext();
    } while (pUse != m_pFirstEdgeUse);
}

void CLoop::CheckReadRing(int count)
{
    // The ring the uses now form (in the oldest layout from their own links) must close on the first use,
    // each use once and naming this loop, with previous the inverse of next, and hold every use read.
    // With previous checked as the inverse of next at every step, the walk cannot meet a use twice
    // before it is back at the first one (the use met again would have two previous ones), so the
    // walk itself proves each use is visited once.
    size_t nVisited = 0;
    CEdgeUse* pUse = m_pFirstEdgeUse;
    do
    {
        CEdgeUse* pNext = pUse->GetNext();
        if (pUse->GetLoop() != this || pNext == nullptr || pNext->GetPrevious() != pUse)
            AfxThrowArchiveException(CArchiveException::generic);
        ++nVisited;
        pUse = pNext;
    } while (pUse != m_pFirstEdgeUse);
    if (count > 0 && nVisited != static_cast<size_t>(count))
        AfxThrowArchiveException(CArchiveException::generic);
}

// ---- validity

namespace
{

// The loop's full check in one walk that reports and changes nothing, for a loop whose own entity
// check is known to pass: true when that check would find it sound.
bool IsSoundAsSettled(const CLoop* pLoop, int mode)
{
    // A false answer here only means not proved: CheckOwnValidity then runs the full check, which
    // does the reporting. So anything unusual may simply give up.
    CFace* const pFace = pLoop->GetFace();
    if (pFace == nullptr || !pFace->IsKindOf(RUNTIME_CLASS(CFace)))
        return false;
    if (mode != 2 && pLoop->CEntity::GetParent() != nullptr)
        return false;
    CEdgeUse* const pFirst = pLoop->GetFirstEdgeUse();
    if (pFirst == nullptr || !pFirst->IsSettledSound(true))
        return false;
    CEntity* const pFaceParent = pFace->GetParent();
    // An edge without a parent is reported (outside the structural check); it is none when the
    // edges share the face's.
    if (mode != 2 && pFaceParent == nullptr)
        return false;
    const int limit = pLoop->GetEdgeBound() + 1;
    int count = 0;
    const CEdgeUse* pLast = nullptr;
    const CEdgeUse* pUse = pFirst;
    do
    {
        // A settled use is of its class with its links in place; its edge's full check is over.
        if (!pUse->IsSettledSound(true) || pUse->GetLoop() != pLoop)
            return false;
        if (pLast != nullptr && pUse->GetStart() != pLast->GetEnd())
            return false;
        const CEdge* pEdge = pUse->GetEdge();
        if (!pEdge->IsSettledSound(false) || pEdge->GetParent() != pFaceParent)
            return false;
        pLast = pUse;
        pUse = pUse->GetNext();
        // A ring that does not close within the bound is the full check's to report.
        if (++count >= limit)
            return false;
    } while (pUse != pFirst);
    if (pFirst->GetStart() != pLast->GetEnd())
        return false;
    if (mode == 2)
        return true;
    if (count < 3 || count >= std::max(ElementCount(pFaceParent), kMinEdgeBound))
        return false;
    const double area = pLoop->ComputeArea(pFace->GetNormal(), nullptr);
    // The sense rule in one expression: an outer loop needs positive area and any other a negative
    // one, and an area under the tolerance has no sense at all.
    return std::fabs(area) >= g_lengthToleranceSquared && (area > 0.0) == pLoop->IsOuter();
}

} // namespace

bool CLoop::IsSoundAsRead() const
{
    // The full check's walk, over the proofs of the read: each use and edge proved (the use's ring
    // by its loop's read, the edge's ends by its own), the edges listed by the face's component (or
    // by none yet: the component that lists one later checks it is the face's), the ring closed
    // within the smallest bound any walk may have, the area of the loop's sense.
    if (CValidityPass::GetReadRun() == 0 || GetRuntimeClass() != RUNTIME_CLASS(CLoop) || !IsPlainSound(0) ||
        m_pFace == nullptr || m_pFace->GetRuntimeClass() != RUNTIME_CLASS(CFace) ||
        CEntity::GetParent() != nullptr || m_pFirstEdgeUse == nullptr)
        return false;
    const CEntity* const pFaceParent = m_pFace->GetParent();
    if (pFaceParent == nullptr)
        return false;
    // The area is summed on the same walk, as ComputeArea sums it (the fan from the first corner, in
    // the ring's order), rather than on a second walk over the same uses and vertices.
    const CVector3d normal(m_pFace->GetNormal());
    CPoint3d first;
    CPoint3d previous;
    double sum = 0.0;
    int count = 0;
    const CEdgeUse* pLast = nullptr;
    const CEdgeUse* pUse = m_pFirstEdgeUse;
    do
    {
        // The order of these tests matters: the edge is looked at only once it is known not to be
        // null, and the vertices are used only after use and edge have passed.
        const CEdge* pEdge = pUse->GetEdge();
        if (!pUse->IsReadSound() || pUse->GetLoop() != this || pEdge == nullptr || !pEdge->IsReadSound() ||
            (pEdge->GetParent() != pFaceParent && pEdge->GetParent() != nullptr))
            return false;
        const CVertex* pStart = pUse->GetStart();
        if (pLast != nullptr && pStart != pLast->GetEnd())
            return false;
        const CPoint3d corner = Position(pStart, nullptr);
        if (count == 0)
            first = corner;
        else if (count >= 2)
            sum += normal.Dot(CrossProduct(previous - first, corner - first));
        previous = corner;
        pLast = pUse;
        pUse = pUse->GetNext();
        if (++count >= kMinEdgeBound)
            return false;
    } while (pUse != m_pFirstEdgeUse);
    if (count < 3 || m_pFirstEdgeUse->GetStart() != pLast->GetEnd())
        return false;
    const double area = 0.5 * sum;
    return std::fabs(area) >= g_lengthToleranceSquared && (area > 0.0) == IsOuter();
}

// Status 0 is sound, 1 a defect that was left unrepaired, 2 a broken loop and 3 a pointer that is
// missing or of the wrong class, which returns at once because the walk cannot go on. A repaired
// defect leaves the status at 0. Without a status map only the loop's own structure is checked,
// not its uses and edges.
int CLoop::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    // A run that repairs nothing meets nearly every loop sound, its uses and edges settled earlier in
    // the run: one walk that reports and changes nothing tells it. Anything else takes the full check.
    if (pStatuses != nullptr && mode != 1 && IsPlainSound(mode) && IsSoundAsSettled(this, mode))
        return SettleSound(mode, pStatuses, RUNTIME_CLASS(CLoop));
    const CLazyEntityDescription description(this);
    int status = 0;
    if (m_pFace == nullptr || !m_pFace->IsKindOf(RUNTIME_CLASS(CFace)))
    {
        AppendToMessageLog(21706u, static_cast<LPCTSTR>(description));
        if (m_pFace != nullptr)
            StoreStatus(m_pFace, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    const CLazyEntityDescription faceDescription(m_pFace);
    auto logPair = [&](UINT nID)
    { AppendToMessageLog(nID, static_cast<LPCTSTR>(description), static_cast<LPCTSTR>(faceDescription)); };
    if (mode != 2 && CEntity::GetParent() != nullptr)
    {
        AppendToMessageLog(21731u, static_cast<LPCTSTR>(description));
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            SetParent(nullptr);
        }
        else
        {
            status = 1;
        }
    }
    if (m_pFirstEdgeUse == nullptr || !m_pFirstEdgeUse->IsKindOf(RUNTIME_CLASS(CEdgeUse)))
    {
        AppendToMessageLog(21710u, static_cast<LPCTSTR>(description));
        StoreStatus(m_pFirstEdgeUse, 3, pStatuses);
        return SetValidityStatus(this, 3, pStatuses);
    }
    if (pStatuses != nullptr)
    {
        // The first use is checked before the ring is counted, because counting already follows
        // its links.
        int nStatus = m_pFirstEdgeUse->CheckValidity(mode, nullptr);
        if (nStatus >= 2)
            return SetValidityStatus(this, nStatus, pStatuses);
        if (nStatus == 1)
            status = std::max(status, 1);
        if (m_pFirstEdgeUse->GetLoop() != this)
        {
            logPair(20851u);
            status = 2;
        }
    }
    // The bound of a walk over this loop, learnt once for the count and the walk below.
    const int nEdgeBound = GetEdgeBound();
    if (mode != 2)
    {
        int bound = std::max(ElementCount(m_pFace->GetParent()), kMinEdgeBound);
        int count = CountUses(m_pFirstEdgeUse, nEdgeBound);
        if (count < 3)
        {
            logPair(20852u);
            status = 2;
        }
        else if (count >= bound)
        {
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
    int limit = nEdgeBound + 1;
    do
    {
        if (pUse == nullptr || !pUse->IsKindOf(RUNTIME_CLASS(CEdgeUse)))
        {
            AppendToMessageLog(21711u, static_cast<LPCTSTR>(description));
            StoreStatus(pUse, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr)
        {
            int nStatus = pUse->CheckValidity(mode, nullptr);
            if (nStatus >= 2)
            {
                StoreStatus(pUse, nStatus, pStatuses);
                return SetValidityStatus(this, nStatus, pStatuses);
            }
            if (nStatus == 1)
                status = std::max(status, 1);
            if (pUse->GetLoop() != this)
            {
                AppendToMessageLog(20858u, static_cast<LPCTSTR>(description),
                                   static_cast<LPCTSTR>(faceDescription),
                                   static_cast<LPCTSTR>(GetEntityDescription(pUse)));
                status = 2;
            }
            // The first use has no predecessor in this walk; where it meets the last one is
            // checked after the walk has ended.
            if (pLastUse != nullptr && pUse->GetStart() != pLastUse->GetEnd())
            {
                logPair(20855u);
                status = 2;
            }
            CEdge* pEdge = pUse->GetEdge();
            if (pEdge == nullptr || !pEdge->IsKindOf(RUNTIME_CLASS(CEdge)))
            {
                AppendToMessageLog(21715u, position, static_cast<LPCTSTR>(description));
                StoreStatus(pEdge, 3, pStatuses);
                return SetValidityStatus(this, 3, pStatuses);
            }
            nStatus = pEdge->CheckValidity(mode, pStatuses);
            if (nStatus >= 2)
                return SetValidityStatus(this, nStatus, pStatuses);
            if (nStatus == 1)
                status = std::max(status, 1);
            if (pEdge->GetParent() != pFaceParent)
            {
                AppendToMessageLog(20859u, static_cast<LPCTSTR>(GetEntityDescription(pEdge)),
                                   static_cast<LPCTSTR>(faceDescription));
                if (ReportValidityFix(this, mode))
                {
                    pEdge->RecordChange(true);
                    pEdge->SetParent(pFaceParent);
                }
                else
                {
                    status = std::max(status, 1);
                }
            }
        }
        pLastUse = pUse;
        pUse = pUse->GetNext();
        // The step limit ends a ring that never returns to its first use, one step past the bound
        // that the count above had.
        ++position;
    } while (pUse != m_pFirstEdgeUse && ++steps < limit);
    if (pStatuses != nullptr)
    {
        if (m_pFirstEdgeUse->GetStart() != pLastUse->GetEnd())
        {
            logPair(20860u);
            status = 2;
        }
        if (mode != 2)
        {
            double area = ComputeArea(m_pFace->GetNormal(), nullptr);
            if (std::fabs(area) < g_lengthToleranceSquared)
            {
                logPair(20861u);
                return SetValidityStatus(this, 2, pStatuses);
            }
            if ((area > 0.0) != IsOuter())
            {
                logPair(20862u);
                if (ReportValidityFix(this, mode))
                {
                    // With a single loop the face's plane is turned to suit the ring, which leaves
                    // the ring's own order alone. With more loops that would upset the sense of
                    // the others, so just this ring is reversed.
                    if (m_pFace->CountLoops() == 1)
                        m_pFace->ReversePlane();
                    else
                        Reverse();
                }
                else
                {
                    status = std::max(status, 1);
                }
            }
        }
        // An edge without a parent passes the comparison above when the face has no parent either;
        // this walk finds it. Mode 2 skips it, as it does the area.
        ForEachUse(m_pFirstEdgeUse,
                   [&](const CEdgeUse* pUse)
                   {
                       CEdge* pEdge = pUse->GetEdge();
                       if (mode == 2 || pEdge->GetParent() != nullptr)
                           return true;
                       AppendToMessageLog(21708u, static_cast<LPCTSTR>(GetEntityDescription(pEdge)),
                                          static_cast<LPCTSTR>(faceDescription));
                       auto* pComponent =
                           pFaceParent != nullptr && pFaceParent->IsKindOf(RUNTIME_CLASS(CComponent))
                               ? static_cast<CComponent*>(pFaceParent)
                               : nullptr;
                       if (pComponent != nullptr && ReportValidityFix(this, mode))
                           pComponent->AddEntity(pEdge);
                       else
                           status = std::max(status, 1);
                       return true;
                   });
    }
    if (status != 0)
        return SetValidityStatus(this, status, pStatuses);
    return SettleSound(mode, pStatuses, RUNTIME_CLASS(CLoop));
}

// ---- enumerator classes

CEnumEdgeUseLoop::CEnumEdgeUseLoop(const CLoop* pLoop)
    : m_pFirst(pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr)
{
}

// The first call gives the entry use whichever the direction; later ones step from the current
// use, so its links must stay in place between calls. At the end out keeps its last value, and a
// further call answers false again.
bool CEnumEdgeUseLoop::Next(CEdgeUse*& out, bool bTraverseForward)
{
    if (m_pFirst == nullptr)
        return false;
    if (m_pCurrent == nullptr)
    {
        m_pCurrent = m_pFirst;
    }
    else
    {
        CEdgeUse* pStep = bTraverseForward ? m_pCurrent->GetNext() : m_pCurrent->GetPrevious();
        if (pStep == nullptr || pStep == m_pFirst || pStep == m_pCurrent)
            return false;
        m_pCurrent = pStep;
    }
    out = m_pCurrent;
    return true;
}

// Gives the start vertex of each use, so a closed ring yields each corner once and the last use's
// end is not repeated. The vertex may be null when a use has none.
bool CEnumVertexLoop::Next(CVertex*& out)
{
    CEdgeUse* pUse = nullptr;
    if (!m_uses.Next(pUse))
        return false;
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
