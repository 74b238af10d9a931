/*
 * Intersects a selection of faces and edges with other entities, adding the new edges to a target
 * component and the edges and crossing vertices to a result set. Run drives it: it splits faces
 * that are not planar, copies the selection into snapshots, intersects these with the others, then
 * adds and merges the new edges. Snapshots hold points and planes already transformed, and m_back
 * brings the ends of new edges back. Two faces meet in a line; each is cut into parameter
 * intervals along it, and the overlaps become edges.
 */
#include "model/algorithms/faceintersector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/polygon2d.h"
#include "geometry/segmentintersection.h"
#include "geometry/tolerance.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/component.h"
#include "model/entity/dbtalker.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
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

// The two coordinates kept when points of a plane with this normal are projected to 2D.
CPoint2d Project(const CPoint3d& p, int dropped)
{
    // The pairs follow the cyclic order y-z, z-x, x-y, so the way a projected loop turns depends
    // only on the sign of the dropped normal component, not on which axis was dropped.
    switch (dropped)
    {
    case 0:
        return CPoint2d(p.m_y, p.m_z);
    case 1:
        return CPoint2d(p.m_z, p.m_x);
    default:
        return CPoint2d(p.m_x, p.m_y);
    }
}

// Picks the axis along which the normal is longest, so the projected loop shrinks least and does
// not collapse to a line. The normal (0.1, -0.9, 0.4) gives 1; on equal lengths x goes before y
// and y before z.
int DroppedAxis(const CUnitVector3d& n)
{
    const double x = std::fabs(n.m_x);
    const double y = std::fabs(n.m_y);
    const double z = std::fabs(n.m_z);
    if (x >= y && x >= z)
        return 0;
    return y >= z ? 1 : 2;
}

CPolygon2d ProjectLoop(const CLoopSnapshot& loop, int dropped)
{
    CPolygon2d polygon;
    polygon.Reserve(static_cast<int>(loop.m_points.size()));
    for (const CPoint3d& p : loop.m_points)
        polygon.AddPoint(Project(p, dropped));
    return polygon;
}

// Null counts as 0. The sign is ignored, so ids 7 and -7 tie and LessByEntity then decides by
// address.
unsigned AbsoluteId(const CEntity* pEntity)
{
    return pEntity != nullptr ? static_cast<unsigned>(std::abs(pEntity->GetId())) : 0u;
}

template <typename T> bool LessByEntity(const CEntity* pA, const CEntity* pB, const T* a, const T* b)
{
    const unsigned ia = AbsoluteId(pA);
    const unsigned ib = AbsoluteId(pB);
    if (ia != ib)
        return ia < ib;
    // Only reached on equal ids. std::less gives unrelated pointers a total order, which the
    // built-in comparison does not promise, so two snapshots of one entity stay distinct.
    return std::less<const T*>()(a, b);
}

} // namespace

// ---- tolerant set

CTolerantDoubleSet::CTolerantDoubleSet(double tolerance) : m_tolerance(tolerance) {}

// A value within the tolerance of a stored one is refused, and the stored one stays. With a
// tolerance of 0.1 and 5.0 stored, 5.05 searches from 4.95, finds 5.0, which is not above 5.15,
// and returns false.
bool CTolerantDoubleSet::Insert(double value)
{
    auto it = m_values.lower_bound(value - m_tolerance);
    if (it != m_values.end() && *it <= value + m_tolerance)
        return false;
    m_values.insert(value);
    return true;
}

// ---- snapshots

CLoopSnapshot::CLoopSnapshot(const CLoop* pLoop, const CTransformation* pXform, bool bEdgeData)
{
    CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
    CEdgeUse* pUse = pFirst;
    if (pUse == nullptr)
        return;
    // Walks the ring of edge uses once; the test comes last because the first use is also the stop
    // mark. A null next use ends an open chain.
    do
    {
        CPoint3d p = pUse->GetStart()->GetPosition();
        if (pXform != nullptr)
            pXform->Transform(p);
        m_points.push_back(p);
        m_bounds.Add(p);
        // These three lists run parallel to m_points: entry i describes the edge that leaves point
        // i. Without the flag they stay empty.
        if (bEdgeData)
        {
            CEdge* pEdge = pUse->GetEdge();
            CEdge* pPrevious = pUse->GetPrevious()->GetEdge();
            const CPoint3d& at = pUse->GetStart()->GetPosition();
            bool bContinuous = false;
            // Two edges of one curve pass smoothly unless the curve is faceted. Otherwise their
            // directions at the shared vertex must be opposite, as for two edges on a straight
            // line through it.
            if (pEdge->GetCurve() != nullptr && pEdge->GetCurve() == pPrevious->GetCurve())
                bContinuous = !pEdge->GetCurve()->IsFaceted();
            else
                bContinuous =
                    pPrevious->GetDirectionAt(at).IsEqual(-pEdge->GetDirectionAt(at), g_lengthTolerance);
            m_soft.push_back(pEdge->IsSoft(nullptr));
            m_hidden.push_back(pEdge->IsHiddenFlag());
            m_continuous.push_back(bContinuous);
        }
        pUse = pUse->GetNext();
    } while (pUse != nullptr && pUse != pFirst);
}

CFaceSnapshot::CFaceSnapshot(CFace* pFace, const CTransformation* pXform, bool bEdgeData)
    : m_plane(pFace->GetPlane()), m_pFace(pFace)
{
    if (pXform != nullptr)
        pXform->Transform(m_plane);
    for (int i = 0; i < pFace->CountLoops(); ++i)
    {
        CLoop* pLoop = pFace->GetLoop(i);
        if (pLoop == nullptr || pLoop->CountEdges() == 0)
            continue;
        // The snapshot owns its loops, so the copy constructor clones them and the destructor
        // deletes them. Loops without edges are left out, so m_loops can be shorter than the
        // face's own list.
        auto* pSnapshot = new CLoopSnapshot(pLoop, pXform, bEdgeData);
        m_bounds += pSnapshot->m_bounds;
        m_loops.push_back(pSnapshot);
    }
}

CFaceSnapshot::CFaceSnapshot(const CFaceSnapshot& other)
    : m_bounds(other.m_bounds), m_plane(other.m_plane), m_pFace(other.m_pFace)
{
    for (const CLoopSnapshot* pLoop : other.m_loops)
        m_loops.push_back(new CLoopSnapshot(*pLoop));
}

CFaceSnapshot::~CFaceSnapshot()
{
    for (CLoopSnapshot* pLoop : m_loops)
        delete pLoop;
}

void CFaceSnapshot::Rebuild()
{
    for (CLoopSnapshot* pLoop : m_loops)
        delete pLoop;
    m_loops.clear();
    for (int i = 0; i < m_pFace->CountLoops(); ++i)
    {
        CLoop* pLoop = m_pFace->GetLoop(i);
        if (pLoop != nullptr && pLoop->CountEdges() > 0)
            m_loops.push_back(new CLoopSnapshot(pLoop, nullptr, false));
    }
}

// Tests the plane, then the box, then the loops in 2D. The first loop is taken as the outline and
// the others as holes; a face with no loops contains nothing.
bool CFaceSnapshot::Contains(const CPoint3d& point) const
{
    if (m_loops.empty() || m_plane.DistanceTo(point) > g_lengthTolerance)
        return false;
    CBoundingBox3d box = m_bounds;
    box.Expand(g_lengthTolerance);
    if (!box.Contains(point))
        return false;
    const int dropped = DroppedAxis(m_plane.GetNormal());
    const CPoint2d p = Project(point, dropped);
    if ((ProjectLoop(*m_loops[0], dropped).Classify(p) & 7) == 0)
        return false;
    for (size_t i = 1; i < m_loops.size(); ++i)
    {
        if (ProjectLoop(*m_loops[i], dropped).Classify(p) == 1)
            return false;
    }
    return true;
}

// Gives the parameters where the line enters and leaves the face, in rising order: entries 0 and 1
// bound the first interval, 2 and 3 the second. A face from 0 to 10 with a hole from 4 to 6 gives
// {0, 4, 6, 10}. A closed loop changes sides an even number of times, so crossings come in pairs;
// AddOverlapEdges refuses an odd count.
std::set<double> CFaceSnapshot::GetIntervals(const CRay3d& line) const
{
    const CVector3d d(line.GetDirection().m_x, line.GetDirection().m_y, line.GetDirection().m_z);
    const CVector3d n(m_plane.GetNormal().m_x, m_plane.GetNormal().m_y, m_plane.GetNormal().m_z);
    // Across the line within the plane: a boundary crosses where this side changes. A vertex on the
    // line counts on one side only, so every crossing is counted once.
    const CVector3d across = n.Cross(d);
    std::vector<double> crossings;
    for (const CLoopSnapshot* pLoop : m_loops)
    {
        const size_t count = pLoop->m_points.size();
        for (size_t i = 0; i < count; ++i)
        {
            const CPoint3d& a = pLoop->m_points[i];
            const CPoint3d& b = pLoop->m_points[(i + 1) % count];
            const double sa = (a - line.GetOrigin()).Dot(across);
            const double sb = (b - line.GetOrigin()).Dot(across);
            // An edge lying along the line has both ends at zero and is skipped. Past this test sa
            // and sb differ, so the division below cannot be by zero.
            if ((sa > 0.0) == (sb > 0.0))
                continue;
            // Linear interpolation between the two ends: with ta = 0, tb = 4, sa = 1 and sb = -3
            // the crossing is at 0 + 4 * 1 / 4 = 1.
            const double ta = line.GetParameter(a);
            const double tb = line.GetParameter(b);
            crossings.push_back(ta + (tb - ta) * sa / (sa - sb));
        }
    }
    std::sort(crossings.begin(), crossings.end());
    // Two crossings at one place cancel: an interval of no length goes, and two intervals that meet
    // there (the line through a corner where a hole touches the outline) become one.
    std::vector<double> kept;
    for (double t : crossings)
    {
        // The sorted crossings 1, 4, 4, 7 become 1, 7. Dropping only one of the two would turn the
        // later insides into outsides.
        if (!kept.empty() && t - kept.back() < g_lengthTolerance)
            kept.pop_back();
        else
            kept.push_back(t);
    }
    CTolerantDoubleSet values(g_lengthTolerance);
    for (double t : kept)
        values.Insert(t);
    return values.GetValues();
}

CEdgeSnapshot::CEdgeSnapshot(CEdge* pEdge, const CTransformation* pXform)
    : m_start(pEdge->GetStart()->GetPosition()), m_end(pEdge->GetEnd()->GetPosition()), m_pEdge(pEdge)
{
    if (pXform != nullptr)
    {
        pXform->Transform(m_start);
        pXform->Transform(m_end);
    }
    m_bounds.Add(m_start);
    m_bounds.Add(m_end);
}

CLoopEdgeList::CLoopEdgeList(const CLoop* pLoop)
{
    std::unique_ptr<CEnumEdge> edges(pLoop->EnumEdges());
    CEdge* pEdge = nullptr;
    while (edges->Next(pEdge))
        push_back(pEdge);
}

CFaceEdgeList::CFaceEdgeList(CFace* pFace) : m_pFace(pFace)
{
    CEnumLoopArray loops(&pFace->GetLoops());
    CLoop* pLoop = nullptr;
    while (loops.Next(pLoop))
        m_loops.push_back(new CLoopEdgeList(pLoop));
}

// The destructor deletes the loop lists, so a copy needs lists of its own.
CFaceEdgeList::CFaceEdgeList(const CFaceEdgeList& other) : m_pFace(other.m_pFace)
{
    for (const CLoopEdgeList* pList : other.m_loops)
        m_loops.push_back(new CLoopEdgeList(*pList));
}

CFaceEdgeList::~CFaceEdgeList()
{
    for (CLoopEdgeList* pList : m_loops)
        delete pList;
}

bool CSnapshotLess::operator()(const CFaceSnapshot* pA, const CFaceSnapshot* pB) const
{
    return LessByEntity(pA->m_pFace, pB->m_pFace, pA, pB);
}

bool CSnapshotLess::operator()(const CEdgeSnapshot* pA, const CEdgeSnapshot* pB) const
{
    return LessByEntity(pA->m_pEdge, pB->m_pEdge, pA, pB);
}

// ---- the intersector

CFaceIntersector::CFaceIntersector(CComponent* pTarget, CEntitySet* pResults, bool bIncludeHidden,
                                   const CTransformation* pXform)
    : m_pTarget(pTarget), m_pResults(pResults), m_bIncludeHidden(bIncludeHidden)
{
    if (pXform != nullptr)
        m_back = pXform->GetInverse();
}

CFaceIntersector::~CFaceIntersector()
{
    DeleteSnapshots();
}

void CFaceIntersector::DeleteSnapshots()
{
    for (CFaceSnapshot* pFace : m_faces)
        delete pFace;
    for (CEdgeSnapshot* pEdge : m_edges)
        delete pEdge;
    m_faces.clear();
    m_edges.clear();
}

// Entities that are not drawing elements are never skipped; that test also makes the static_cast
// valid.
bool CFaceIntersector::IsSkipped(CEntity* pEntity) const
{
    if (m_bIncludeHidden || !pEntity->IsDrawingElement())
        return false;
    auto* pElement = static_cast<CDrawingElement*>(pEntity);
    return pElement->IsHiddenFlag() || pElement->IsOnHiddenLayer(nullptr);
}

// Copies one selected entity into a snapshot and lets m_bounds grow to cover it, which
// IntersectEntities uses to turn away distant entities early. Anything that is neither face nor
// edge is ignored.
void CFaceIntersector::Collect(CEntity* pEntity, const CTransformation* pXform)
{
    if (pEntity == nullptr || IsSkipped(pEntity))
        return;
    if (auto* pFace = dynamic_cast<CFace*>(pEntity))
    {
        if (pFace->CountEdges() == 0)
            return;
        auto* pSnapshot = new CFaceSnapshot(pFace, pXform, true);
        m_bounds += pSnapshot->m_bounds;
        m_faces.insert(pSnapshot);
    }
    else if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
    {
        auto* pSnapshot = new CEdgeSnapshot(pEdge, pXform);
        m_bounds += pSnapshot->m_bounds;
        m_edges.insert(pSnapshot);
    }
}

// Pairs the other faces and edges with the collected snapshots. New edges wait in m_newEdges,
// while vertices go straight to m_pResults.
bool CFaceIntersector::IntersectEntities(IEntityIterator* pOthers, const CTransformation* pXform, bool)
{
    bool bCreated = false;
    pOthers->Reset();
    CEntity* pEntity = nullptr;
    while (pOthers->Next(pEntity))
    {
        if (pEntity == nullptr || IsSkipped(pEntity))
            continue;
        if (auto* pFace = dynamic_cast<CFace*>(pEntity))
        {
            if (pFace->CountEdges() == 0)
                continue;
            CFaceSnapshot other(pFace, pXform, true);
            if (!other.m_bounds.Intersects(m_bounds))
                continue;
            // The call stands before bCreated in the or; with the order swapped, one success would
            // keep the remaining pairs from being intersected.
            for (CFaceSnapshot* pSnapshot : m_faces)
                bCreated = IntersectFaceFace(pSnapshot, &other) || bCreated;
            for (CEdgeSnapshot* pSnapshot : m_edges)
                bCreated = IntersectEdgeInFace(pSnapshot, &other) || bCreated;
        }
        else if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            if (pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
                continue;
            CEdgeSnapshot other(pEdge, pXform);
            if (!other.m_bounds.Intersects(m_bounds))
                continue;
            for (CFaceSnapshot* pSnapshot : m_faces)
                bCreated = IntersectFaceEdge(pSnapshot, &other) || bCreated;
            for (CEdgeSnapshot* pSnapshot : m_edges)
                bCreated = IntersectEdgeEdge(pSnapshot, &other) || bCreated;
        }
    }
    return bCreated;
}

bool CFaceIntersector::GetPlanesLine(const CFaceSnapshot* pA, const CFaceSnapshot* pB, CRay3d& line)
{
    const CVector3d na(pA->m_plane.GetNormal().m_x, pA->m_plane.GetNormal().m_y, pA->m_plane.GetNormal().m_z);
    const CVector3d nb(pB->m_plane.GetNormal().m_x, pB->m_plane.GetNormal().m_y, pB->m_plane.GetNormal().m_z);
    // The normals have length 1, so this length is the sine of the angle between the planes.
    // Parallel planes, a face met with itself included, give no line.
    if (na.Cross(nb).Length() < 1e-10)
        return false;
    return pA->m_plane.Intersect(pB->m_plane, line);
}

bool CFaceIntersector::IntersectFaceFace(CFaceSnapshot* pA, CFaceSnapshot* pB)
{
    if (pA == pB)
        return false;
    CBoundingBox3d boxA = pA->m_bounds;
    CBoundingBox3d boxB = pB->m_bounds;
    // The box of a face parallel to a coordinate plane has no thickness, so both boxes are widened
    // before the test.
    boxA.Expand(g_lengthTolerance);
    boxB.Expand(g_lengthTolerance);
    if (!boxA.Intersects(boxB))
        return false;
    CRay3d line;
    if (!GetPlanesLine(pA, pB, line))
        return false;
    return AddOverlapEdges(line, pA->GetIntervals(line), pB->GetIntervals(line));
}

bool CFaceIntersector::IntersectFaceEdge(CFaceSnapshot* pA, CEdgeSnapshot* pEdge)
{
    CBoundingBox3d boxA = pA->m_bounds;
    CBoundingBox3d boxE = pEdge->m_bounds;
    boxA.Expand(g_lengthTolerance);
    boxE.Expand(g_lengthTolerance);
    if (!boxA.Intersects(boxE))
        return false;
    const double d1 = pA->m_plane.SignedDistanceTo(pEdge->m_start);
    const double d2 = pA->m_plane.SignedDistanceTo(pEdge->m_end);
    // Only an edge that passes through the plane; one that touches it at an end makes no vertex.
    if (std::fabs(d1) < g_lengthTolerance || std::fabs(d2) < g_lengthTolerance || d1 * d2 > 0.0)
        return false;
    CRay3d ray;
    CPoint3d point;
    if (!ray.Set(pEdge->m_start, pEdge->m_end) || !ray.Intersect(pA->m_plane, point))
        return false;
    m_back.Transform(point);
    if (!pA->Contains(point) || point.IsEqual(pEdge->m_start, g_lengthTolerance) ||
        point.IsEqual(pEdge->m_end, g_lengthTolerance))
        return false;
    auto* pVertex = new CVertex(point);
    if (m_pResults != nullptr)
        m_pResults->Add(pVertex);
    return true;
}

bool CFaceIntersector::IntersectEdgeInFace(CEdgeSnapshot* pEdge, CFaceSnapshot* pA)
{
    // An edge that already bounds the face would only yield a copy of itself.
    if (pA->m_pFace != nullptr && pEdge->m_pEdge != nullptr && pEdge->m_pEdge->HasFace(pA->m_pFace))
        return false;
    if (pA->m_plane.DistanceTo(pEdge->m_start) >= g_lengthTolerance ||
        pA->m_plane.DistanceTo(pEdge->m_end) >= g_lengthTolerance)
        return false;
    CRay3d line;
    if (!line.Set(pEdge->m_start, pEdge->m_end))
        return false;
    // The line starts at the edge's start and its parameter is a length, so the edge itself is the
    // interval from 0 to its length.
    const std::set<double> own = {0.0, (pEdge->m_end - pEdge->m_start).Length()};
    return AddOverlapEdges(line, pA->GetIntervals(line), own);
}

// Intersects two sorted lists of intervals and makes an edge of each overlap. For {0, 4, 6, 10}
// and {2, 8} the first round gives 2 to 4 and moves on in a, the second gives 6 to 8 and uses up
// b. An empty or odd list returns false.
bool CFaceIntersector::AddOverlapEdges(const CRay3d& line, const std::set<double>& a,
                                       const std::set<double>& b)
{
    if (a.empty() || b.empty() || a.size() % 2 != 0 || b.size() % 2 != 0)
        return false;
    const std::vector<double> A(a.begin(), a.end());
    const std::vector<double> B(b.begin(), b.end());
    std::vector<std::pair<double, double>> overlaps;
    // Walk both interval lists in order; the interval that ends first is done with.
    size_t i = 0;
    size_t j = 0;
    while (i < A.size() && j < B.size())
    {
        const double a0 = A[i];
        const double a1 = A[i + 1];
        const double b0 = B[j];
        const double b1 = B[j + 1];
        const double from = std::max(a0, b0);
        const double to = std::min(a1, b1);
        if (from < to)
            overlaps.emplace_back(from, to);
        // On equal ends the interval that started later stays for the next round.
        if (b1 < a1 || (b1 == a1 && b0 <= a0))
            j += 2;
        else
            i += 2;
    }
    for (const auto& [t0, t1] : overlaps)
    {
        CPoint3d p0 = line.GetPoint(t0);
        CPoint3d p1 = line.GetPoint(t1);
        m_back.Transform(p0);
        m_back.Transform(p1);
        // Measured after the way back, as the transformation may change lengths.
        if (p0.IsEqual(p1, g_lengthTolerance))
            continue;
        // Each edge gets two vertices of its own, even where it meets another new edge; joining
        // them is left to the merge in Run.
        m_newEdges.push_back(new CEdge(new CVertex(p0), new CVertex(p1), true));
    }
    return true;
}

// Makes a vertex only where the segments cross in the interior of both; a crossing at an end of
// either makes none.
bool CFaceIntersector::IntersectEdgeEdge(const CEdgeSnapshot* pA, const CEdgeSnapshot* pB)
{
    CPoint3d point;
    if (IntersectSegments(point, pA->m_start, pA->m_end, pB->m_start, pB->m_end, nullptr, nullptr) !=
        (kHitAInterior | kHitBInterior))
        return false;
    if (point.IsEqual(pA->m_start, g_lengthTolerance) || point.IsEqual(pA->m_end, g_lengthTolerance))
        AfxAssertFailedLine(__FILE__, __LINE__, "intPt != start1 && intPt != end1");
    if (point.IsEqual(pB->m_start, g_lengthTolerance) || point.IsEqual(pB->m_end, g_lengthTolerance))
        AfxAssertFailedLine(__FILE__, __LINE__, "intPt != start2 && intPt != end2");
    auto* pVertex = new CVertex(point);
    if (m_pResults != nullptr)
        m_pResults->Add(pVertex);
    return true;
}

// The new edges have already been through m_back, so their snapshots take no transformation.
// Starting j at i + 1 tests each pair once and no edge with itself: three edges give three tests.
// The snapshots are complete before an address is taken, since a growing vector can move its
// elements.
void CFaceIntersector::CrossNewEdges()
{
    std::vector<CEdgeSnapshot> snapshots;
    for (CDrawingElement* pElement : m_newEdges)
    {
        auto* pEdge = static_cast<CEdge*>(pElement);
        if (pEdge->GetStart() != nullptr && pEdge->GetEnd() != nullptr)
            snapshots.emplace_back(pEdge, nullptr);
    }
    for (size_t i = 0; i < snapshots.size(); ++i)
        for (size_t j = i + 1; j < snapshots.size(); ++j)
            IntersectEdgeEdge(&snapshots[i], &snapshots[j]);
}

// Erases marked edges that are not needed: those without a face, and those between two faces that
// can be joined. An edge with one use, with more than two, or between faces that cannot be joined
// stays.
void CFaceIntersector::RemoveRedundantMarkedEdges(IEntityIterator* pEntities, CComponent* pComponent,
                                                  CEntitySet* pResults)
{
    std::vector<CEdge*> marked;
    if (pEntities != nullptr)
    {
        pEntities->Reset();
        CEntity* pEntity = nullptr;
        while (pEntities->Next(pEntity))
        {
            auto* pEdge = dynamic_cast<CEdge*>(pEntity);
            if (pEdge != nullptr && pEdge->IsMarked())
                marked.push_back(pEdge);
        }
    }
    // The listener holds the address of marked, and the loop passes over null entries, so the
    // vector must stay in scope and keep its size until the listener is removed.
    CTempEdgeListener listener(&marked);
    CUndoManager* pUndo = g_pActiveUndoManager;
    if (pUndo != nullptr)
        pUndo->AddListener(&listener);
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
    {
        CEdge* pEdge = *it;
        if (pEdge == nullptr)
            continue;
        const int uses = pEdge->CountEdgeUses();
        CFace* pFace1 = nullptr;
        CFace* pFace2 = nullptr;
        bool bJoin = false;
        if (uses == 0)
            bJoin = false;
        else if (uses == 2 && pEdge->FindMergeableFaces(&pFace1, &pFace2, false))
            bJoin = true;
        else
            continue;
        // Taken out of the results first, so that they do not keep an erased edge.
        if (pResults != nullptr)
            pResults->Remove(pEdge);
        pEdge->EraseWithHealing(pComponent, false, bJoin);
    }
    if (pUndo != nullptr)
        pUndo->RemoveListener(&listener);
}

// The order matters: marks are cleared, faces split, and only then are snapshots taken, because a
// snapshot keeps a pointer to its face. The result tells whether the intersecting step reported
// anything; splitting alone does not count.
bool CFaceIntersector::Run(CEntitySet& selection, IEntityIterator* pOthers, const CTransformation* pXform,
                           bool bRecurse)
{
    if (selection.empty())
        return false;
    std::unique_ptr<IEntityIterator> active(m_pTarget != nullptr ? m_pTarget->CreateIterator() : nullptr);
    if (active != nullptr)
    {
        CEntity* pEntity = nullptr;
        // Old marks would make RemoveRedundantMarkedEdges consider edges that this run did not
        // mark.
        while (active->Next(pEntity))
        {
            if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
                pEdge->SetMarked(false);
        }
    }
    std::unique_ptr<IEntityIterator> root;
    if (pOthers == nullptr)
    {
        // Without others, the root component's entities are used, or the target's when it has no
        // model. The variable root keeps that iterator alive until Run ends.
        CKorvantaModel* pModel = m_pTarget != nullptr ? m_pTarget->GetModel() : nullptr;
        CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : m_pTarget;
        if (pRoot == nullptr)
            return false;
        root.reset(pRoot->CreateIterator());
        pOthers = root.get();
    }

    pOthers->Reset();
    CComponent* pParent = nullptr;
    std::vector<CFace*> bent;
    {
        CEntity* pEntity = nullptr;
        // The entities are listed before any is changed, and bent is filled before any face is
        // split, as splitting changes the component the iterator walks.
        std::vector<CEntity*> others;
        while (pOthers->Next(pEntity))
        {
            others.push_back(pEntity);
            if (pParent == nullptr && pEntity != nullptr)
                pParent = dynamic_cast<CComponent*>(pEntity->GetParent());
        }
        if (pParent != nullptr && pParent == m_pTarget)
        {
            for (CEntity* pOther : others)
            {
                auto* pFace = dynamic_cast<CFace*>(pOther);
                if (pFace == nullptr || pFace->IsExactlyPlanar())
                    continue;
                // A freshly computed plane can be enough to make the face count as exactly planar;
                // only the rest are split.
                pFace->ComputePlane(nullptr, true);
                if (!pFace->IsExactlyPlanar())
                    bent.push_back(pFace);
            }
        }
    }
    for (auto it = bent.rbegin(); it != bent.rend(); ++it)
    {
        CFace* pFace = *it;
        const bool bSelected = selection.Contains(pFace);
        std::vector<CFace*> faces;
        std::vector<CEdge*> edges;
        if (!pFace->Triangulate(pParent, nullptr, faces, edges, true))
            continue;
        // The erased face gives its place in the selection to its pieces.
        if (bSelected)
            selection.Remove(pFace);
        for (CFace* pNew : faces)
        {
            pNew->ComputePlane(nullptr, true);
            if (bSelected)
                selection.Add(pNew);
        }
        for (CEdge* pEdge : edges)
        {
            // The mark lets RemoveRedundantMarkedEdges find these dividing edges at the end and
            // remove those that are not needed.
            pEdge->SetMarked(true);
            if (m_pResults != nullptr)
                m_pResults->Add(pEdge);
        }
    }

    std::vector<CEntity*> selected;
    selection.GetEntities(selected);
    for (CEntity* pEntity : selected)
        Collect(pEntity, pXform);
    bool bCreated = false;
    if (!m_faces.empty() || !m_edges.empty())
    {
        // Widened once, after the last Collect, so that entities just touching the selection pass
        // the box tests in IntersectEntities.
        m_bounds.Expand(g_lengthTolerance);
        bCreated = IntersectEntities(pOthers, pXform, bRecurse);
        if (bCreated && m_pTarget != nullptr)
        {
            for (CDrawingElement* pEdge : m_newEdges)
            {
                // The target takes the new edges before the merge, which works on the target.
                // CrossNewEdges then adds the vertices where they cross each other to the results,
                // which the controller is also given.
                m_pTarget->AddEntity(pEdge);
                if (m_pResults != nullptr)
                    m_pResults->Add(pEdge);
            }
            CrossNewEdges();
            CMergeController controller(m_pTarget, m_pResults);
            controller.Merge(false, false, CMergeController::s_bIntersectEdges, nullptr);
            controller.ResolveOverlapsAtMergedVertices();
            controller.SplitCurvesAtBranches();
        }
    }
    // Runs after the merge, when new edges may separate the pieces, and also when nothing was
    // created, so that needless dividing edges do not remain. Run sets marks only if pParent is
    // the target.
    RemoveRedundantMarkedEdges(active.get(), pParent, m_pResults);
    DeleteSnapshots();
    return bCreated;
}
