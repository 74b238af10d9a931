/*
 * Builds and edits model geometry directly: vertices, edges, curves and faces from points, arcs or
 * meshes, and changes to arcs, edge lengths and curve vertices already in the model. Building goes
 * from point to vertex to edge to faces; circles feed the arc builder, and arcs and polylines
 * share one routine that lays edges along a path. A vertex made at a free point joins no component
 * until an edge takes it up, so callers drop the ones left over. Edits that move curve vertices
 * gather the faces around them and then refit or split those faces. The functions keep no state
 * between calls.
 */
#include "tools/geometryedit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/cexception.h"
#include "geometry/circle3d.h"
#include "geometry/plane.h"
#include "geometry/polygonmesh.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/facefinder.h"
#include "model/algorithms/geomutil.h"
#include "model/algorithms/mergecontroller.h"
#include "model/algorithms/transformcontroller.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/root/korvantamodel.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tools/stretchhelper.h"

using namespace tavrel::geometry;

namespace
{

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Takes over the enumerator and deletes it when done; a null one gives an empty list. Working from
// a finished list lets callers change the topology without disturbing a running enumeration.
template <class T, class Enum> std::vector<T*> Collect(Enum* pEnum)
{
    std::vector<T*> out;
    std::unique_ptr<Enum> owner(pEnum);
    T* p = nullptr;
    while (owner && owner->Next(p))
        out.push_back(p);
    return out;
}

void AddUnique(std::vector<CFace*>& faces, CFace* pFace)
{
    if (pFace != nullptr && std::find(faces.begin(), faces.end(), pFace) == faces.end())
        faces.push_back(pFace);
}

// A vertex that this code made and that no edge took up goes again.
void DropIfUnused(CVertex* pVertex)
{
    if (pVertex != nullptr && !pVertex->HasEdges())
        pVertex->Erase();
}

// Curves made here and left without edges are erased; a result without edges means no curve.
CCurve* DropEmptyCurves(CCurve* pMade, CCurve* pResult)
{
    // The two tests never erase one curve twice: the made curve goes here only when the result is
    // another curve, otherwise the second test handles it. After an early null result from
    // CreateCurveEdges, this is what disposes of the made curve.
    if (pResult != pMade && pMade->GetReferenceCount() == 0)
        pMade->Erase();
    if (pResult != nullptr && pResult->GetReferenceCount() == 0)
    {
        pResult->Erase();
        pResult = nullptr;
    }
    return pResult;
}

// Refits the faces around moved vertices: loop convexity and plane again, or, where the vertices no
// longer share a plane, the face split into planar pieces.
void RepairFaces(const std::vector<CFace*>& faces, CComponent* pParent)
{
    for (CFace* pFace : faces)
    {
        // The change is recorded before convexity, plane or split touch the face. The normal is
        // read first too, since the loops are judged against the old orientation.
        pFace->RecordChange(true);
        const CUnitVector3d normal = pFace->GetNormal();
        for (int i = 0; i < pFace->CountLoops(); ++i)
            pFace->GetLoop(i)->ComputeConvexity(normal, false);
        if (pFace->ComputePlane(nullptr, true))
            continue;
        std::vector<CFace*> newFaces;
        std::vector<CEdge*> newEdges;
        // Without a parent component there is nowhere to put the pieces, so a face that is no
        // longer flat stays in one piece.
        if (pParent != nullptr && pFace->Triangulate(pParent, nullptr, newFaces, newEdges, true))
        {
            for (CFace* pNew : newFaces)
            {
                pNew->RecordChange(true);
                pNew->ComputePlane(nullptr, true);
            }
            continue;
        }
    }
}

// The faces around the vertices (each once, in the order met) and the component of the first.
std::vector<CFace*> FacesAround(const std::vector<CVertex*>& vertices, CComponent*& rpParent)
{
    std::vector<CFace*> faces;
    rpParent = nullptr;
    for (CVertex* pVertex : vertices)
    {
        for (CFace* pFace : Collect<CFace>(pVertex->EnumFaces()))
        {
            // Only the first face met decides the component. Once it is in the list later faces
            // cannot replace the answer, even if its parent was no component and the answer is
            // null.
            if (rpParent == nullptr && faces.empty())
                rpParent = dynamic_cast<CComponent*>(pFace->GetParent());
            AddUnique(faces, pFace);
        }
    }
    return faces;
}

} // namespace

// Answers the vertex at the point, or makes one and splits the edges that pass through it. When no
// edge passes there, the new vertex is in no container and the caller must give it an edge or
// erase it.
CVertex* GetOrCreateVertex(const CPoint3d& point, CComponent* pComponent, bool bMergeDuplicates)
{
    if (pComponent == nullptr)
        return nullptr;
    std::vector<CVertex*> vertices;
    std::vector<CEdge*> edges;
    CGeometryFinder::CollectAtPoint(point, pComponent, &vertices, &edges, nullptr);
    if (!vertices.empty())
        return vertices.front();

    auto* pVertex = new CVertex(point);
    for (CEdge* pEdge : edges)
    {
        // An edge that already ends at the point is left whole, since a split there would cut off
        // a piece without length.
        if (pEdge->GetStart()->GetPosition().IsEqual(point, g_lengthTolerance) ||
            pEdge->GetEnd()->GetPosition().IsEqual(point, g_lengthTolerance))
            continue;
        if (CEdge* pNew = pEdge->Split(pVertex))
            pComponent->AddEntity(pNew);
    }

    if (bMergeDuplicates)
    {
        // The edges are copied to a list because merging and erasing change the vertex's own edges
        // during the walk. With far vertices X, Y, X the first edge passes over Y and absorbs the
        // third; j stays put after a removal because the next edge has moved into its place.
        std::vector<CEdge*> list;
        for (int i = 0; i < pVertex->CountEdges(); ++i)
            list.push_back(pVertex->GetEdge(i));
        for (size_t i = 0; i < list.size(); ++i)
        {
            CVertex* pFar = list[i]->GetOtherVertex(pVertex);
            for (size_t j = i + 1; j < list.size();)
            {
                if (list[j]->GetOtherVertex(pVertex) != pFar)
                {
                    ++j;
                    continue;
                }
                CEdge* pDuplicate = list[j];
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                list[i]->MergeWith(pDuplicate, pComponent);
                pDuplicate->EraseWithHealing(pComponent, true, false);
            }
        }
    }
    return pVertex;
}

CVertex* GetOrCreateVertexInActiveComponent(const CPoint3d& point, CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return nullptr;
    return GetOrCreateVertex(point, pModel->GetActiveComponent(), false);
}

// Reuses an edge between the two vertices only if it lies in this component; one in another
// component does not count and a second edge is made beside it. Faces are searched for in both
// cases, so a call for an existing edge can still add faces.
CEdge* GetOrCreateEdge(CComponent* pComponent, CVertex* pA, CVertex* pB)
{
    // One vertex twice would make an edge without length.
    if (pComponent == nullptr || pA == nullptr || pB == nullptr || pA == pB)
        return nullptr;
    CEdge* pEdge = pA->FindEdgeTo(pB);
    if (pEdge == nullptr || pEdge->GetParentComponent() != pComponent)
    {
        pEdge = new CEdge(pA, pB, true);
        pComponent->AddEntity(pEdge);
    }
    CFaceFinder finder(pComponent);
    finder.FindAndAddFaces(pEdge);
    return pEdge;
}

CEdge* CreateEdgeBetweenPoints(CComponent* pComponent, const CPoint3d& p1, const CPoint3d& p2)
{
    if (pComponent == nullptr || p1.IsEqual(p2, g_lengthTolerance))
        return nullptr;
    CVertex* pA = GetOrCreateVertex(p1, pComponent, false);
    CVertex* pB = GetOrCreateVertex(p2, pComponent, false);
    CEdge* pEdge = GetOrCreateEdge(pComponent, pA, pB);
    if (pEdge == nullptr)
    {
        DropIfUnused(pA);
        // When both points gave the same vertex, the call above may have erased it already, so it
        // must not be looked at again.
        if (pB != pA)
            DropIfUnused(pB);
    }
    return pEdge;
}

// Lays edges through the points and appends them to the list, reusing edges that exist. The curve
// goes only to edges that have none and run in path direction; every interruption ends the run,
// and the next run gets a fresh copy. Answers the curve of the last run, or null when the last
// edge joined none.
CCurve* CreateCurveEdges(const std::vector<CPoint3d>& points, CComponent* pComponent, CCurve* pCurve,
                         std::vector<CEdge*>& edges)
{
    if (points.size() < 2 || pComponent == nullptr)
        return nullptr;
    edges.reserve(edges.size() + points.size() - 1);
    // The list may already hold edges from the caller; this marks the first one added here, from
    // which the face search starts.
    const size_t firstNew = edges.size();

    CVertex* pA = GetOrCreateVertex(points[0], pComponent, false);
    CCurve* pCurrent = nullptr;
    CCurve* pCandidate = pCurve;
    for (size_t i = 1; i < points.size(); ++i)
    {
        // A point on the previous one adds nothing (the previous vertex may not be findable yet).
        if (points[i].IsEqual(pA->GetPosition(), g_lengthTolerance))
            continue;
        CVertex* pB = GetOrCreateVertex(points[i], pComponent, false);
        if (pB == pA)
            continue;
        CEdge* pEdge = pA->FindEdgeTo(pB);
        if (pEdge == nullptr)
        {
            pEdge = new CEdge(pA, pB, false);
            pComponent->AddEntity(pEdge);
        }

        // An edge with a curve of its own keeps it and breaks the run. On a path A-B-C-D where B-C
        // has a foreign curve, A-B takes the given curve, B-C stays as it is and C-D starts an
        // empty copy.
        if (pEdge->GetCurve() != nullptr)
        {
            pCurrent = nullptr;
        }
        else if (pEdge->GetStart() == pA && pCandidate != nullptr)
        {
            // A run also ends at a junction: a plain inner vertex has just the path's two edges,
            // so more than two means other geometry meets here and the curve must not pass
            // through.
            if (pA->CountEdges() > 2 || pCurrent == nullptr)
            {
                // A candidate that already has a first edge is in use by an earlier run. It is
                // fitted to the vertices it really covers, and a copy without edges takes over.
                if (pCandidate->GetFirstEdge() != nullptr)
                {
                    CCurve* pReplaced = pCandidate;
                    pCandidate = pReplaced->CreateEmptyCopy();
                    if (pReplaced->GetReferenceCount() > 0)
                        pReplaced->UpdateFromVertices(true, false);
                }
                pCurrent = pCandidate;
                pCurrent->SetFirstEdge(pEdge);
                pCurrent->SetParent(pEdge->GetParent());
            }
            pEdge->SetCurve(pCurrent);
            pCurrent->SetLastEdge(pEdge);
        }
        else
        {
            pCurrent = nullptr;
        }
        edges.push_back(pEdge);
        pA = pB;
    }
    // If no edge was made this is still the first vertex, which may be new and unused; otherwise
    // it has an edge and stays.
    DropIfUnused(pA);

    // A copy covers only part of the path and must be fitted to its own vertices. The given curve,
    // when it is still the current one, keeps the definition its maker gave it.
    if (pCurrent != nullptr && pCurrent->GetReferenceCount() > 0 && pCurrent != pCurve)
        pCurrent->UpdateFromVertices(true, false);
    if (edges.size() == firstNew)
        return pCurrent;

    CFaceFinder finder(pComponent);
    if (points.front().IsEqual(points.back(), g_lengthTolerance))
    {
        if (finder.FindFaces(edges[firstNew], true) && finder.GetNumFaces() > 0)
            finder.AddFacesTo(pComponent);
    }
    else
    {
        finder.FindAndAddFaces(edges[firstNew]);
    }
    return pCurrent;
}

CCurve* CreateArcCurve(const CPoint3d& centre, const CUnitVector3d& xDirection, const CUnitVector3d& normal,
                       double radius, double startAngle, double endAngle, int nSegments,
                       CComponent* pComponent, bool bFlag, std::vector<CEdge*>& edges)
{
    if (nSegments < 1 || std::fabs(startAngle - endAngle) < g_lengthTolerance || pComponent == nullptr)
        return nullptr;
    // Limits the sweep to one full turn in its own direction: start 1 and end 10 become 1 and 1 +
    // 2 pi, start 10 and end 1 become 10 and 10 - 2 pi.
    if (std::fabs(endAngle - startAngle) > kTwoPi)
        endAngle = endAngle > startAngle ? startAngle + kTwoPi : startAngle - kTwoPi;

    const CUnitVector3d y(CrossProduct(normal, xDirection));
    const CUnitVector3d arcNormal(CrossProduct(xDirection, y));
    // The points are worked out before the angles of a full circle are made equal below; with
    // equal angles they would all fall on the start. A full circle of 4 segments gives 5 points,
    // the last on the first, which CreateCurveEdges takes as a closed path.
    std::vector<CPoint3d> points;
    points.reserve(static_cast<size_t>(nSegments) + 1);
    for (int i = 0; i <= nSegments; ++i)
    {
        const double a = startAngle + (endAngle - startAngle) * i / nSegments;
        points.push_back(centre + xDirection * (radius * std::cos(a)) + y * (radius * std::sin(a)));
    }
    // A full circle is stored with equal angles.
    if (std::fabs(startAngle) < g_lengthTolerance && std::fabs(endAngle - kTwoPi) < g_lengthTolerance)
        endAngle = startAngle;

    auto* pArc = new CArcCurve(centre, xDirection * radius, arcNormal, startAngle, endAngle);
    if (bFlag)
        pArc->SetFaceted(true);
    CCurve* pResult = CreateCurveEdges(points, pComponent, pArc, edges);
    return DropEmptyCurves(pArc, pResult);
}

CCurve* CreateCircleCurve(const CPoint3d& centre, const CUnitVector3d& normal, double radius, int nSegments,
                          CComponent* pComponent, bool bFlag, std::vector<CEdge*>& edges)
{
    if (nSegments <= 2)
        return nullptr;
    CUnitVector3d x;
    CUnitVector3d y;
    if (!GetPerpendicularAxes(CVector3d(normal.m_x, normal.m_y, normal.m_z), x, y))
        return nullptr;
    return CreateArcCurve(centre, x, normal, radius, 0.0, kTwoPi, nSegments, pComponent, bFlag, edges);
}

CCurve* CreatePolylineCurve(const std::vector<CPoint3d>& points, CComponent* pComponent,
                            std::vector<CEdge*>& edges)
{
    if (points.size() < 2 || pComponent == nullptr)
        return nullptr;
    auto* pCurve = new CCurve;
    CCurve* pResult = CreateCurveEdges(points, pComponent, pCurve, edges);
    return DropEmptyCurves(pCurve, pResult);
}

// Replaces the curve's edges by a new number of chords while its end vertices stay, and threads
// the new edges into the loops that used the old ones. The answer is 0 also when nothing is
// changed.
int SetArcCurveSegmentCount(CArcCurve* pCurve, int nSegments)
{
    if (pCurve == nullptr || pCurve->GetFirstEdge() == nullptr)
        return 0;
    std::vector<CVertex*> vertices;
    std::vector<CEdge*> oldEdges;
    pCurve->GetVertices(vertices);
    pCurve->GetEdges(oldEdges);
    if (static_cast<int>(oldEdges.size()) == nSegments)
        return 0;
    const CArc3d& arc = pCurve->GetArc();
    const bool bClosed = arc.IsClosed(true);
    // A closed arc of fewer than three chords would need an edge from a vertex to itself.
    if (nSegments < 1 || (bClosed && nSegments < 3))
        return 0;

    CEdge* pFirst = pCurve->GetFirstEdge();
    CEdge* pLast = pCurve->GetLastEdge();
    auto* pParent = dynamic_cast<CComponent*>(pFirst->GetParent());
    if (pParent == nullptr)
    {
        // Without a component the new edges would belong nowhere: the arc stays as it is.
        AfxAssertFailedLine(__FILE__, __LINE__, "pParent");
        return 0;
    }

    // Where one loop passes the curve: the use just before the stretch, after which the new uses
    // go, and whether the loop runs against the curve. A null anchor means that the whole loop is
    // the curve. This must be gathered while the old edges still exist.
    struct LoopRun
    {
        CLoop* pLoop;
        CEdgeUse* pAnchor;
        bool bReversed;
    };
    std::vector<LoopRun> runs;
    for (CEdgeUse* pUse : Collect<CEdgeUse>(pFirst->EnumEdgeUses()))
    {
        LoopRun run{pUse->GetLoop(), pUse->GetPrevious(), false};
        // If the use before the first edge also lies on an open curve, the loop enters at the
        // curve's far end and passes it backwards. The anchor then has to step back over all the
        // old edges, because they are about to be erased.
        if (run.pAnchor != nullptr && run.pAnchor->GetEdge()->GetCurve() == pCurve)
        {
            if (!bClosed)
            {
                run.bReversed = true;
                // Bounded by the loop's length: a ring made of the curve alone has no anchor outside it.
                for (size_t guard = 0; run.pAnchor != pUse && run.pAnchor->GetEdge()->GetCurve() == pCurve &&
                                       guard <= oldEdges.size();
                     ++guard)
                    run.pAnchor = run.pAnchor->GetPrevious();
                if (run.pAnchor->GetEdge()->GetCurve() == pCurve)
                    run.pAnchor = nullptr;
            }
            else
            {
                // On a closed curve a forward loop reaches the first edge from the last one; any
                // other predecessor means it runs backwards.
                run.bReversed = run.pAnchor->GetEdge() != pLast;
                run.pAnchor = nullptr;
            }
        }
        // A single chord has no neighbour in the curve to tell the loop's sense by: its use does.
        if (!bClosed && oldEdges.size() == 1)
            run.bReversed = pUse->IsReversed() != (pFirst->GetCurveDirection() == 2);
        runs.push_back(run);
    }

    CVertex* pStart = pCurve->GetStartVertex();
    // A closed arc can have equal start and end angles, whose difference would give a step of 0,
    // so the full turn is used. An open arc from 0 to 90 degrees in 3 segments steps by 30 and
    // needs new vertices at 30 and 60 only.
    const double step = bClosed ? kTwoPi / nSegments : (arc.m_endAngle - arc.m_startAngle) / nSegments;
    pCurve->RecordChange(true);

    std::vector<CEdge*> newEdges;
    CVertex* pPrevious = pStart;
    for (int i = 1; i < nSegments; ++i)
    {
        auto* pVertex = new CVertex(arc.GetPointAtAngle(arc.m_startAngle + i * step));
        auto* pEdge = new CEdge(pPrevious, pVertex, false);
        pEdge->CopyPropertiesFrom(pFirst);
        pParent->AddEntity(pEdge);
        pEdge->SetCurve(pCurve);
        newEdges.push_back(pEdge);
        pPrevious = pVertex;
    }
    // The last chord ends on the existing end vertex instead of a computed point, so neighbouring
    // edges stay connected. With curve direction 2 the edge runs against the curve, and its start
    // is the curve's end.
    CVertex* pEnd = pLast->GetCurveDirection() == 2 ? pLast->GetStart() : pLast->GetEnd();
    auto* pClosing = new CEdge(pPrevious, pEnd, false);
    pClosing->CopyPropertiesFrom(pFirst);
    pParent->AddEntity(pClosing);
    pClosing->SetCurve(pCurve);
    newEdges.push_back(pClosing);

    // The old edges go only now, when the new ones already refer to the curve and hold its end
    // vertices, so neither is left without an edge in between.
    for (CEdge* pEdge : oldEdges)
    {
        pParent->RemoveEntity(pEdge);
        pEdge->SetCurve(nullptr);
        pCurve->Release();
        pEdge->Erase();
    }

    pCurve->SetParent(pParent);
    pCurve->SetFirstEdge(newEdges.front());
    pCurve->SetLastEdge(newEdges.back());

    for (const LoopRun& run : runs)
    {
        // Each new use becomes the anchor of the next, so the uses follow one another in loop
        // order. A reversed loop meets the last chord first, hence the backward walk.
        CEdgeUse* pAfter = run.pAnchor;
        if (!run.bReversed)
        {
            for (CEdge* pEdge : newEdges)
                pAfter = new CEdgeUse(pEdge, 0, pAfter, run.pLoop);
        }
        else
        {
            for (auto it = newEdges.rbegin(); it != newEdges.rend(); ++it)
                pAfter = new CEdgeUse(*it, 1, pAfter, run.pLoop);
        }
    }
    return 0;
}

// Gives the arc a new radius and respaces its vertices evenly. For an open arc, the ends that are
// tangent to their neighbours decide where the centre goes: a tangent end may slide along its
// tangent, while without tangents both ends stay if the radius allows it.
int SetArcCurveRadius(CArcCurve* pCurve, double radius)
{
    if (pCurve == nullptr)
        return 0;
    if (!pCurve->IsTrueArc())
        AfxAssertFailedLine(__FILE__, __LINE__, "pArcCurve->IsTrueArc()");
    std::vector<CVertex*> vertices;
    pCurve->GetVertices(vertices);
    const size_t k = vertices.size();
    if (k < 2)
        return 0;

    CArc3d arc = pCurve->GetArc();
    CPoint3d p0 = vertices.front()->GetPosition();
    CPoint3d p1 = vertices.back()->GetPosition();
    const CPoint3d c = arc.m_centre;
    const CUnitVector3d n = arc.GetNormal();
    const CUnitVector3d u0(c, p0);
    const CUnitVector3d u1(c, p1);
    pCurve->RecordChange(true);

    if (!pCurve->IsClosed(true))
    {
        const bool bHeld0 = pCurve->IsTangentAt(vertices.front());
        const bool bHeld1 = pCurve->IsTangentAt(vertices.back());
        if (!bHeld0 && !bHeld1)
        {
            double sweep = std::fmod(arc.m_endAngle - arc.m_startAngle, kTwoPi);
            if (sweep < 0.0)
                sweep += kTwoPi;
            // The centre moves on the line that halves the chord. From the arc's middle towards
            // the old centre is the right side for up to half a turn; beyond that the centre lies
            // on the same side of the chord as the arc's middle, so the direction is turned round.
            const CPoint3d m = arc.GetPointAtAngle((arc.m_startAngle + arc.m_endAngle) / 2.0);
            const CPoint3d q =
                CPoint3d((p0.m_x + p1.m_x) / 2.0, (p0.m_y + p1.m_y) / 2.0, (p0.m_z + p1.m_z) / 2.0);
            CUnitVector3d d(m, c);
            if (sweep > kPi)
                d.Reverse();
            // Pythagoras on half the chord: with ends 6 apart and radius 5, 25 - 9 = 16 puts the
            // centre 4 from the chord's middle. With radius 2 the value is -5, no circle reaches
            // both ends, and the old centre stays, so the ends move.
            const double h2 = radius * radius - q.DistanceSquared(p0);
            if (h2 >= 0.0)
            {
                arc.m_centre = q + d * std::sqrt(h2);
                arc.m_xAxis = CVector3d(CUnitVector3d(arc.m_centre, p0));
                arc.UpdateAxes(true);
                arc.m_startAngle = 0.0;
                arc.m_endAngle = arc.GetAngleOfPoint(p1);
            }
        }
        else if (bHeld0 != bHeld1)
        {
            // The held end keeps its tangent: the centre slides along the normal line there until the
            // other end lies on the new circle.
            const CPoint3d& held = bHeld1 ? p1 : p0;
            const CPoint3d& other = bHeld1 ? p0 : p1;
            const CUnitVector3d& u = bHeld1 ? u1 : u0;
            // The line lies one radius from the held end's tangent and parallel to it, so any
            // centre on it keeps that tangent. With centre (0,0), held end (0,10), other end
            // (10,0) and new radius 8 it is y = 2, met at x = 2.25 and 17.75; the nearer one moves
            // the held end to (2.25,10).
            const CPoint3d base = held - u * radius;
            const CRay3d line(base, CUnitVector3d(CrossProduct(n, u)));
            const CCircle3d circle(other, CUnitVector3d(arc.m_xAxis) * radius, n);
            CPoint3d hits[2];
            int count = 0;
            if (line.Intersect(circle, hits, count) && count > 0)
            {
                CPoint3d centre = hits[0];
                if (count > 1 && hits[1].DistanceSquared(base) <= hits[0].DistanceSquared(base))
                    centre = hits[1];
                arc.m_centre = centre;
                if (bHeld1)
                {
                    p1 = centre + u1 * radius;
                    arc.m_xAxis = p0 - centre;
                    arc.UpdateAxes(true);
                    arc.m_startAngle = 0.0;
                    arc.m_endAngle = arc.GetAngleOfPoint(p1);
                }
                else
                {
                    p0 = centre + u0 * radius;
                    arc.m_plane = CPlane(centre, n);
                    arc.m_endAngle = arc.GetAngleOfPoint(p1);
                }
            }
        }
        else
        {
            // Both ends are held, as in a rounded corner: the centre is where the two lines, each
            // one radius from its tangent, cross. For a corner on the x and y axes, going from
            // radius 2 to 3 moves the centre from (2,2) to (3,3) and the ends to (3,0) and (0,3).
            // The angles stay as they were.
            const CRay3d line0(p0 - u0 * radius, CUnitVector3d(CrossProduct(n, u0)));
            const CRay3d line1(p1 - u1 * radius, CUnitVector3d(CrossProduct(n, u1)));
            CPoint3d centre;
            if (line0.Intersect(line1, centre))
            {
                arc.m_centre = centre;
                arc.m_plane = CPlane(centre, n);
            }
        }
    }

    arc.SetRadius(radius);
    // An end angle of exactly 0 is read as a full turn. A circle stored with both angles 0 would
    // otherwise have no sweep, and all its vertices would land on one point.
    const double e = arc.m_endAngle == 0.0 ? kTwoPi : arc.m_endAngle;
    const double s = arc.m_startAngle;
    pCurve->CopyArcFrom(arc);
    for (size_t i = 0; i < k; ++i)
        vertices[i]->SetPosition(
            arc.GetPointAtAngle(s + static_cast<double>(i) * (e - s) / static_cast<double>(k - 1)));

    CComponent* pParent = nullptr;
    std::vector<CFace*> faces = FacesAround(vertices, pParent);
    RepairFaces(faces, pParent);
    return 0;
}

// Positions pair with the vertices in the order GetVertices gives them, and a different count is
// refused before anything moves.
int MoveCurveVertices(CCurve* pCurve, const std::vector<CPoint3d>& positions)
{
    if (pCurve == nullptr)
        return kGeomUtilPositionsMismatch;
    std::vector<CVertex*> vertices;
    pCurve->GetVertices(vertices);
    if (vertices.size() != positions.size())
        return kGeomUtilPositionsMismatch;
    CComponent* pParent = nullptr;
    std::vector<CFace*> faces = FacesAround(vertices, pParent);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i]->SetPosition(positions[i]);
    RepairFaces(faces, pParent);
    return 0;
}

// Brings the edge to the given length by moving one end along its line and letting the connected
// geometry stretch. If neither end may move, the refusal for the second one is answered and
// nothing has changed.
int SetEdgeLength(CEdge* pEdge, double length)
{
    if (std::fabs(length) < g_lengthTolerance)
        return kGeomUtilLengthTooSmall;
    if (pEdge == nullptr || pEdge->GetStart() == nullptr || pEdge->GetEnd() == nullptr)
        return kGeomUtilLengthTooSmall;

    CVertex* pMoving = pEdge->GetEnd();
    CVertex* pFixed = pEdge->GetStart();
    // The end vertex moves by default. The start takes its place only when it is free and the end
    // has other edges, so that as little as possible is dragged along.
    if (pEdge->GetEnd()->CountEdges() > 1 && pEdge->GetStart()->CountEdges() == 1)
        std::swap(pMoving, pFixed);
    CUnitVector3d d(pFixed->GetPosition(), pMoving->GetPosition());

    CStretchHelper helper;
    helper.AddEntity(pMoving);
    if (helper.CanMove(CVector3d(d.m_x, d.m_y, d.m_z)) != 0)
    {
        // The helper must hold only the vertex that will move, so it is emptied before the other
        // end is tried. The direction turns with the swap, because it has to point from the fixed
        // to the moving end.
        helper.Reset();
        helper.AddEntity(pFixed);
        if (const int refusal = helper.CanMove(CVector3d(-d.m_x, -d.m_y, -d.m_z)); refusal != 0)
            return refusal;
        std::swap(pMoving, pFixed);
        d.Reverse();
    }

    // Only the difference is travelled: from length 3 to 5 the end moves 2 outwards, to length 1
    // it moves 2 back.
    const CVector3d translation = d * (length - pEdge->GetLength());
    CTransformController controller(pMoving);
    controller.Transform(CTransformation::Translation(translation));
    helper.Stretch(d);

    if (auto* pParent = dynamic_cast<CComponent*>(pEdge->GetParentComponent()))
    {
        CEntitySet set;
        set.Add(pEdge);
        CMergeController merger(pParent, &set);
        merger.Merge(false, false, CMergeController::s_bIntersectEdges, nullptr);
    }
    return 0;
}

// Adds a mesh's polygons as edges and faces. Point numbers count from 1, and a negative one marks
// the edge that starts at that corner: in 1, -2, 3 only the edge from 2 to 3 is marked.
int AddFacesFromMesh(const CPolygonMesh& mesh, CComponent* pComponent, int flags, CMaterial* pFrontMaterial,
                     CMaterial* pBackMaterial)
{
    const int nPolygons = mesh.CountPolygons();
    if (nPolygons == 0 || pComponent == nullptr)
        return 0;
    const int nPoints = mesh.CountPoints();
    // One vertex for each mesh point, looked up once, so polygons that name the same point share
    // its vertex and thereby their common edges.
    std::vector<CVertex*> cache(static_cast<size_t>(nPoints), nullptr);
    std::vector<CEdge*> interior;

    for (int p = 1; p <= nPolygons; ++p)
    {
        const int m = mesh.CountPolygonVertices(p);
        std::vector<CPoint3d> points;
        std::vector<CVertex*> polygon;
        std::vector<int> indices;
        for (int v = 1; v <= m; ++v)
        {
            const int index = mesh.GetPolygonVertexIndex(p, v);
            const int point = std::abs(index);
            // Number 0 and numbers beyond the point list are dropped; the polygon closes over the
            // remaining corners.
            if (point < 1 || point > nPoints)
                continue;
            points.push_back(mesh.GetPoint(point));
            CVertex*& rpVertex = cache[static_cast<size_t>(point - 1)];
            if (rpVertex == nullptr)
                rpVertex = GetOrCreateVertex(mesh.GetPoint(point), pComponent, false);
            polygon.push_back(rpVertex);
            indices.push_back(index);
        }

        std::vector<CEdge*> edges;
        const size_t count = polygon.size();
        for (size_t v = 0; v < count; ++v)
        {
            CVertex* pA = polygon[v];
            CVertex* pB = polygon[(v + 1) % count];
            if (pA == pB)
                continue;
            CEdge* pEdge = pA->FindEdgeTo(pB);
            if (pEdge == nullptr)
            {
                pEdge = new CEdge(pA, pB, false);
                pComponent->AddEntity(pEdge);
            }
            if (indices[v] < 0)
            {
                bool bApplied = false;
                // Hiding wins when both flags are set, and smoothing is applied only to a marked
                // edge that was hidden or softened.
                if ((flags & kMeshHideMarkedEdges) != 0)
                {
                    pEdge->SetHidden(true);
                    bApplied = true;
                }
                else if ((flags & kMeshSoftenMarkedEdges) != 0)
                {
                    pEdge->SetSoft(true);
                    bApplied = true;
                }
                if (bApplied && (flags & kMeshAlsoSmooth) != 0)
                    pEdge->SetSmooth(true);
            }
            if ((flags & kMeshSoftenInteriorEdges) != 0)
                interior.push_back(pEdge);
            edges.push_back(pEdge);
        }

        CPlane plane;
        // A polygon with fewer than three edges or without a common plane gets no face, but its
        // edges stay in the component.
        if (edges.size() >= 3 && plane.FitToPoints(static_cast<int>(points.size()), points.data()))
        {
            auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
            if (pFrontMaterial != nullptr)
                pFace->SetMaterial(pFrontMaterial);
            if (pBackMaterial != nullptr)
                pFace->SetBackMaterial(pBackMaterial);
            pComponent->AddEntity(pFace);
        }
    }

    // Whether an edge is interior shows only when all faces exist: one with a single use is on the
    // border and stays sharp. An edge listed once per polygon is just set again.
    if ((flags & kMeshSoftenInteriorEdges) != 0)
    {
        for (CEdge* pEdge : interior)
        {
            if (pEdge->CountEdgeUses() > 1)
            {
                pEdge->SetSoft(true);
                if ((flags & kMeshAlsoSmooth) != 0)
                    pEdge->SetSmooth(true);
            }
        }
    }
    return 0;
}

// Transforms the entities and lets the geometry around them fold instead of blocking the move.
// False means there was nothing to work on.
bool TransformWithAutoFold(CComponent* pComponent, const CEntitySet& set,
                           const CTransformation& transformation)
{
    if (pComponent == nullptr || set.empty())
        return false;
    CAutoFoldHelper helper;
    helper.AddEntities(set);
    // Folding has to be prepared before the transformation and the stretch follows it. A general
    // transformation has no single direction, so a zero vector goes in where SetEdgeLength passes
    // the edge's direction.
    helper.Fold(pComponent, nullptr, nullptr);
    CTransformController controller(set);
    controller.Transform(transformation);
    helper.Stretch(CUnitVector3d(0.0, 0.0, 0.0));
    helper.HideCoplanarFoldEdges();
    helper.Finish(pComponent, nullptr);
    return true;
}
