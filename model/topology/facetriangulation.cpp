// Faces that left their plane become planar pieces: a ring between two matching convex loops, a fan
// from a hint vertex, or, in general, the pieces of a tessellation.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/polygonmesh.h"
#include "geometry/tolerance.h"
#include "model/algorithms/faceclassifier.h"
#include "model/algorithms/facetomesh.h"
#include "model/algorithms/octree.h"
#include "model/components/component.h"
#include "model/entity/relationship.h"
#include "model/entity/validitypass.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using namespace tavrel::geometry;

namespace
{

// Back-reference event: the face was replaced by the faces of the argument's list.
constexpr int kBackReferenceFaceReplaced = 6;

// Start vertices in loop order, none for a loop without uses. The walk ends at a null link as well
// as back at the first use, so an unclosed chain also ends.
std::vector<CVertex*> LoopVertices(const CLoop* pLoop)
{
    std::vector<CVertex*> vertices;
    CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
    CEdgeUse* pUse = pFirst;
    if (pUse == nullptr)
        return vertices;
    do
    {
        vertices.push_back(pUse->GetStart());
        pUse = pUse->GetNext();
    } while (pUse != nullptr && pUse != pFirst);
    return vertices;
}

// Convexity about the normal with straight corners allowed, leaving the stored flag as it was.
bool IsConvexLoop(CLoop* pLoop, const CUnitVector3d& normal)
{
    const bool bStored = pLoop->IsConvex();
    const bool bConvex = pLoop->ComputeConvexity(normal, true);
    pLoop->SetConvex(bStored);
    return bConvex;
}

// The edge between the vertices lies on a curve that its rule accepts.
bool EdgeOnCurve(CVertex* pA, CVertex* pB, bool bFacetedCounts)
{
    CEdge* pEdge = pA->FindEdgeTo(pB);
    if (pEdge == nullptr || pEdge->GetCurve() == nullptr)
        return false;
    return bFacetedCounts || !pEdge->GetCurve()->IsFaceted();
}

// The squares order vertices just as the distances do, without a root.
double DistanceSquared(const CVertex* pA, const CVertex* pB)
{
    return (pA->GetPosition() - pB->GetPosition()).LengthSquared();
}

} // namespace

bool CFace::IsPlanar(const CPlane* pPlane)
{
    const CPlane& plane = pPlane != nullptr ? *pPlane : m_plane;
    // A small triangle can have its corners within tolerance of the plane and still be tilted
    // against it, so its own normal is compared too.
    if (m_loops.GetSize() == 1 && m_loops[0]->CountEdges() == 3)
    {
        const std::vector<CVertex*> corners = LoopVertices(m_loops[0]);
        for (CVertex* pVertex : corners)
        {
            // Written as a negated less-than so that a distance that is not a number counts as off
            // the plane.
            if (!(plane.DistanceTo(pVertex->GetPosition()) < g_lengthTolerance))
                return false;
        }
        const CPlane fit(corners[0]->GetPosition(), corners[1]->GetPosition(), corners[2]->GetPosition());
        return fit.GetNormal().IsEqual(plane.GetNormal(), 1e-10);
    }
    for (int i = 0; i < m_loops.GetSize(); ++i)
    {
        for (CVertex* pVertex : LoopVertices(m_loops[i]))
        {
            if (!(plane.DistanceTo(pVertex->GetPosition()) < g_lengthTolerance))
                return false;
        }
    }
    return true;
}

// An existing edge is returned with its own flags; soft and smooth apply to a new edge only, and
// only new edges are listed. Looking first lets neighbouring pieces share the edge between them.
// The result is null for a missing vertex or when both ends are the same vertex.
CEdge* CFace::FindOrMakeEdge(CVertex* pV1, CVertex* pV2, bool bSoft, bool bSmooth,
                             std::vector<CEdge*>* pNewEdges)
{
    if (pV1 == nullptr || pV2 == nullptr || pV1 == pV2)
        return nullptr;
    if (CEdge* pEdge = pV1->FindEdgeTo(pV2))
        return pEdge;
    auto* pEdge = new CEdge(pV1, pV2, false);
    pEdge->SetSoftAndSmooth(bSoft, bSmooth);
    if (pNewEdges != nullptr)
        pNewEdges->push_back(pEdge);
    return pEdge;
}

// The edges run pV1 to pV2 to pV3 and back. Two equal corners give false and no face, but edges
// made before that stay in newEdges: corners a, b, b leave the edge a-b there.
bool CFace::MakeTriangle(CVertex* pV1, CVertex* pV2, CVertex* pV3, bool bSoft, bool bSmooth,
                         std::vector<CEdge*>& newEdges, std::vector<CFace*>& newFaces, const CPlane& plane)
{
    CEdge* edges[3] = {};
    CVertex* corners[4] = {pV1, pV2, pV3, pV1};
    for (int i = 0; i < 3; ++i)
    {
        edges[i] = FindOrMakeEdge(corners[i], corners[i + 1], bSoft, bSmooth, &newEdges);
        if (edges[i] == nullptr)
            return false;
    }
    newFaces.push_back(new CFace(3, edges, plane));
    return true;
}

void CFace::AddReplacements(CComponent* pParent, CFace* pOld, const std::vector<CFace*>& newFaces,
                            const std::vector<CEdge*>& newEdges)
{
    AddSplitResults(pParent, pOld, newFaces, newEdges);
}

// Hands each relationship that the old face drives to the piece under the driven element. It must
// run while the old face still has its parent and its plane, so before the face is removed.
void CFace::MoveDrivingRelationships(CFace* pOld, const std::vector<CFace*>& newFaces)
{
    std::vector<CRelationship*> relationships;
    if (pOld == nullptr || pOld->GetDrivingRelationships(relationships) == 0)
        return;
    auto* pParent = dynamic_cast<CComponent*>(pOld->GetParent());
    for (CRelationship* pRelationship : relationships)
    {
        CEntity* pDriven = pRelationship->GetDriven();
        CFace* pTarget = nullptr;
        if (pDriven != nullptr && pDriven->IsDrawingElement())
        {
            const CBoundingBox3d box = static_cast<CDrawingElement*>(pDriven)->GetBoundingBox();
            // The centre of a box with depth can lie off the face, so it is dropped onto the old
            // plane before the pieces are asked.
            const CPoint3d centre = pOld->GetPlane().ProjectPoint(box.GetCenter());
            for (CFace* pFace : newFaces)
            {
                // A point on a border counts as a hit, so a centre on the edge between two pieces
                // goes to the one earlier in the list.
                if (pFace->ClassifyPoint(centre, g_lengthTolerance, true) != FC_PT_OUTSIDE)
                {
                    pTarget = pFace;
                    break;
                }
            }
        }
        // There is no target when the driven entity is not a drawing element or its centre falls
        // in no piece, for instance in a hole.
        if (pTarget != nullptr)
        {
            pRelationship->SetDriving(pTarget);
            continue;
        }
        KV_ASSERT(0);
        if (pParent != nullptr)
            pParent->EraseRelationship(pRelationship);
    }
}

// Tries the ring, then the fan, then the tessellation, and appends the pieces to the caller's
// lists. False means that the face was left as it is. After true this face has been replaced, and
// a caller may use it at most as a key.
bool CFace::Triangulate(CComponent* pParent, CVertex* pHint, std::vector<CFace*>& newFaces,
                        std::vector<CEdge*>& newEdges, bool bKeepGlued)
{
    // With three edges there is nothing left to split.
    if (CountEdges() < 4)
        return false;
    // A single soft edge on the face makes the new inner edges soft, and likewise for smooth; the
    // walk stops once both are set.
    bool bSoft = false;
    bool bSmooth = (GetFlags() & kFaceSmoothShading) != 0;
    {
        std::unique_ptr<CEnumEdge> edges(EnumEdges());
        CEdge* pEdge = nullptr;
        while (!(bSoft && bSmooth) && edges->Next(pEdge))
        {
            bSoft = bSoft || pEdge->IsSoft();
            bSmooth = bSmooth || pEdge->IsSmooth();
        }
    }
    const CUnitVector3d normal = GetNormal();
    const CPlane plane = m_plane;

    // The old face goes last: without undo recording nothing of it may be touched afterwards.
    auto finish = [&](bool bNotify)
    {
        // The pieces join the parent first, so that relationships and back references move to
        // faces already in place, and the old face is removed only when nothing more is read from
        // it.
        AddReplacements(pParent, this, newFaces, newEdges);
        if (bKeepGlued)
            MoveDrivingRelationships(this, newFaces);
        if (bNotify)
            NotifyBackReferences(this, kBackReferenceFaceReplaced, &newFaces);
        if (pParent != nullptr)
            pParent->RemoveEntity(this);
        CValidityPass::Erase(this);
    };

    // The ring needs an outer and an inner loop, both convex and with equally many edges, so that
    // each outer edge can be paired with one inner edge.
    if (bKeepGlued && m_loops.GetSize() == 2)
    {
        CLoop* pOuter = m_loops[0];
        CLoop* pInner = m_loops[1];
        const int n = pOuter->CountEdges();
        if (IsConvexLoop(pOuter, normal) && IsConvexLoop(pInner, normal) && pInner->CountEdges() == n)
        {
            const std::vector<CVertex*> A = LoopVertices(pOuter);
            std::vector<CVertex*> B = LoopVertices(pInner);
            // The inner loop is reversed so that its indices can rise together with those of the
            // outer loop.
            std::reverse(B.begin(), B.end());
            std::vector<int> match(static_cast<size_t>(n), 0);
            for (int i = 0; i < n; ++i)
            {
                // A squared distance is never negative, so -1 means that nothing was found yet. On
                // a tie the lower index stays.
                double best = -1.0;
                for (int j = 0; j < n; ++j)
                {
                    const double d = DistanceSquared(A[i], B[j]);
                    if (best < 0.0 || d < best)
                    {
                        best = d;
                        match[i] = j;
                    }
                }
            }
            // The nearest vertices must follow each other in step around the inner loop. For n =
            // 4, matches 2, 3, 0, 1 pass; 2, 3, 3, 1 fail at k = 2, where 0 is due, and the face
            // goes on to the other ways.
            bool bRotation = true;
            for (int k = 0; k < n && bRotation; ++k)
                bRotation = match[k] == (match[0] + k) % n;
            if (bRotation)
            {
                for (int i = 0; i < n; ++i)
                {
                    // Each step cuts the four-sided gap between two paired edges into two
                    // triangles. With n = 4 and match[0] = 2, the last step i = 3 has i1 = 0, j =
                    // 1 and j1 = 2, which closes the ring after eight triangles.
                    const int i1 = (i + 1) % n;
                    const int j = (match[0] + i) % n;
                    const int j1 = (match[0] + i + 1) % n;
                    // The new edges are hidden as part of a curved surface only when both rim
                    // edges lie on curves that are not faceted. The rim edges exist already and
                    // keep their flags.
                    const bool bCurved = EdgeOnCurve(A[i], A[i1], false) && EdgeOnCurve(B[j], B[j1], false);
                    const bool bS = bCurved || bSoft;
                    const bool bM = bCurved || bSmooth;
                    MakeTriangle(A[i], A[i1], B[j], bS, bM, newEdges, newFaces, plane);
                    // Runs along the shared diagonal from B[j] to A[i1], against the first
                    // triangle, so the two agree in orientation.
                    MakeTriangle(B[j1], B[j], A[i1], bS, bM, newEdges, newFaces, plane);
                }
                finish(false);
                return true;
            }
        }
    }

    // A fan from one corner stays inside the face only when the loop is convex, so other shapes go
    // to the tessellation.
    if (bKeepGlued && pHint != nullptr && m_loops.GetSize() == 1 && IsConvexLoop(m_loops[0], normal))
    {
        std::vector<CVertex*> V;
        {
            std::unique_ptr<CEnumVertex> vertices(EnumVertices());
            CVertex* pVertex = nullptr;
            while (vertices->Next(pVertex))
                V.push_back(pVertex);
        }
        const int n = static_cast<int>(V.size());
        int h = -1;
        bool bFacetedCounts = false;
        bool bFan = true;
        if (pHint->HasFace(this))
        {
            for (int i = 0; i < n && h < 0; ++i)
                h = V[i] == pHint ? i : -1;
        }
        else if (n == 4)
        {
            // The hint is not on the face, but with four corners the nearest one can stand in for
            // it. Edges on faceted curves count here as well.
            bFacetedCounts = true;
            double best = -1.0;
            for (int i = 0; i < n; ++i)
            {
                const double d = DistanceSquared(V[i], pHint);
                if (best < 0.0 || d < best)
                {
                    best = d;
                    h = i;
                }
            }
        }
        else
        {
            bFan = false;
        }
        // A hint that claims the face but is not among its vertices gives no fan; the face is
        // tessellated instead.
        if (bFan && h == -1)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "nHint != -1");
            bFan = false;
        }
        if (bFan)
        {
            // Turned so that the hint comes first: n = 5 and h = 3 give V[3], V[4], V[0], V[1],
            // V[2].
            std::vector<CVertex*> W;
            for (int k = 0; k < n; ++k)
                W.push_back(V[(h + k) % n]);
            // A loop of n corners gives n - 2 triangles. For n = 5 they are W[0] with W[1] and
            // W[2], with W[2] and W[3], and with W[3] and W[4], neighbours sharing the edge from
            // W[0].
            for (int k = 1; k <= n - 2; ++k)
            {
                const bool bCurved = EdgeOnCurve(W[k], W[k + 1], bFacetedCounts);
                MakeTriangle(W[0], W[k], W[k + 1], bCurved || bSoft, bCurved || bSmooth, newEdges, newFaces,
                             plane);
            }
            finish(false);
            return true;
        }
    }

    // Filled with the face's own vertices first, so that mesh points at their positions lead back
    // to them and the pieces stay joined to the edges around the face.
    COctree octree;
    {
        std::unique_ptr<CEnumVertex> vertices(EnumVertices());
        CVertex* pVertex = nullptr;
        while (vertices->Next(pVertex))
            octree.FindOrInsert(pVertex);
    }
    CPolygonMesh mesh;
    {
        CFaceToMesh tesselator(this, &mesh);
        tesselator.Tesselate(nullptr, !bKeepGlued, false);
    }
    // A single polygon is the face over again. Returning here comes before any edge or face is
    // made.
    const int P = mesh.CountPolygons();
    if (P == 1)
        return false;
    // The mesh counts polygons and their vertices from 1, the points array from 0.
    for (int p = 1; p <= P; ++p)
    {
        const int m = mesh.CountPolygonVertices(p);
        std::vector<CVertex*> points(static_cast<size_t>(m));
        for (int v = 0; v < m; ++v)
            points[static_cast<size_t>(v)] = octree.FindOrInsert(mesh.GetPolygonVertex(p, v + 1));
        // Entry k runs from point k - 1 to point k (1-based, the first from the last point).
        auto from = [&](int k) { return points[static_cast<size_t>((k + m - 1) % m)]; };
        auto to = [&](int k) { return points[static_cast<size_t>(k)]; };
        std::vector<bool> soft(static_cast<size_t>(m), bSoft);
        std::vector<bool> smooth(static_cast<size_t>(m), bSmooth);
        // In a triangle with one edge on a curve, the other two edges are taken as lines across
        // the curved surface. If entry 1 lies on the curve, entries 0 and 2 become soft and
        // smooth; the first such entry decides.
        if (m == 3)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Two mesh points can lead to the same vertex, and between those there is no edge
                // to look up.
                if (from(k) != to(k) && EdgeOnCurve(from(k), to(k), true))
                {
                    for (int other = 0; other < 3; ++other)
                    {
                        if (other != k)
                            soft[static_cast<size_t>(other)] = smooth[static_cast<size_t>(other)] = true;
                    }
                    break;
                }
            }
        }
        std::vector<CEdge*> edges;
        for (int k = 0; k < m; ++k)
        {
            // Points that fell together give no edge and are left out: a four-sided polygon with
            // two neighbouring corners merged still yields a three-sided face.
            if (CEdge* pEdge = FindOrMakeEdge(from(k), to(k), soft[static_cast<size_t>(k)],
                                              smooth[static_cast<size_t>(k)], &newEdges))
                edges.push_back(pEdge);
        }
        // Fewer than three edges enclose nothing, so a collapsed polygon adds no face.
        if (edges.size() > 2)
            newFaces.push_back(new CFace(static_cast<int>(edges.size()), edges.data(), plane));
    }
    // Of the three ways, this is the one that tells the back references about the new faces.
    finish(true);
    return true;
}
