// Picking a face: whether the pick volume meets it or holds it, which of its vertices, edges or itself
// is reported, and the depth range along the pick ray over which the face lies in the aperture. Active
// section planes hide a face lying in one of them and whatever of the face they cut away.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/lineutils.h"
#include "geometry/point2d.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/faceclipper.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/faceenumerators.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

// Returns 1 when the pick meets the face, 0 when it does not, and 2 when section planes hide the
// face or the pierced point. Pick filters by visibility and bounding box, then sends the window
// methods to PickWindow and the point and crossing methods to PickPlanar, with PickBoundary as the
// fallback. Those last two record what they hit in the pick helper, while PickWindow answers by
// its return value alone. GetPickDepth stands apart: it meets the face plane with four corner rays
// of the pick volume and clips the face's loops against the resulting quad.
constexpr const char* kFacePickSource = "face";

// A stack that is null, ignoring its planes or empty counts as having none. When this returns true
// the callers use the pointer without a further test.
bool HasActivePlanes(const CActiveSectionPlaneStack* pStack)
{
    return pStack != nullptr && !pStack->IsIgnoringSectionPlanes() && pStack->GetDepth() > 0;
}

// Negative depths are reported and counted as 0.
void Widen(double depth, double& dNear, double& dFar)
{
    if (depth < 0.0)
    {
        AfxAssertFailedLine(kFacePickSource, __LINE__, "0");
        depth = 0.0;
    }
    dNear = std::min(dNear, depth);
    dFar = std::max(dFar, depth);
}

} // namespace

bool CFace::AreFacesOpaque(IModelView* pView)
{
    const CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions != nullptr && pOptions->GetRenderMode() != 0 && !pOptions->GetModelTransparency();
}

// Tests the single point where the pick ray pierces the plane. Bit 0 of the result means a hit, so
// a 2 still lets Pick go on to the boundary, where a part left by the section planes may be met.
int CFace::PickPlanar(IPickHelper& pick)
{
    const CRay3d& ray = pick.GetLocalPickRay();
    CPoint3d p;
    if (!m_plane.Intersect(ray, p))
        return 0;
    const CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
    if (HasActivePlanes(pStack) && (pStack->ContainsPlane(m_plane) != 0 || !pStack->IsPointVisible(p)))
        return 2;
    if ((pick.TestPoint(p) & 1) == 0)
        return 0;
    const double tolerance = std::max(pick.GetVolumePlaneDistance(p, 0), g_lengthTolerance);
    const int status = ClassifyPoint(p, tolerance, false);
    if ((status & 7) == 0)
        return 0;
    pick.AddPickedEntity(this);
    return 1;
}

int CFace::Pick(IPickHelper& pick)
{
    if (!pick.IsElementVisible(this))
        return 0;
    const int method = pick.GetPickMethod();
    // Select-all skips the box test; the other methods drop a face whose box misses the volume
    // before any loop is walked.
    if (method != kPickSelectAll && (pick.TestBoundingBox(GetBoundingBox()) & 1) == 0)
        return 0;
    switch (method)
    {
    case kPickWindow:
    case kPickSelectAll:
        return PickWindow(pick);
    case kPickPoint:
    case kPickCrossing:
    {
        const int result = PickPlanar(pick);
        if ((result & 1) != 0)
            return result;
        return PickBoundary(pick);
    }
    default:
        return 0;
    }
}

int CFace::PickWindow(IPickHelper& pick)
{
    const CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
    if (HasActivePlanes(pStack))
    {
        CFaceClipper clipper(this, pick.GetView(), false);
        // Set by the clipping when the planes removed something; an uncut face falls through to
        // its own vertices below.
        bool bCut = false;
        if (pStack->ContainsPlane(m_plane) != 0 || !pStack->ClipPolygon(clipper, &bCut))
            return 2;
        if (bCut)
        {
            // Once cut, the face is judged by its clipped points, since its own vertices may lie
            // in the part that was removed.
            for (int loop = 0; loop < clipper.GetLoopCount(); ++loop)
                for (int k = 0; k < clipper.GetLoopPointCount(loop); ++k)
                    if ((pick.TestPoint(clipper.GetPoint(loop, k)) & 1) == 0)
                        return 0;
            return 1;
        }
    }
    CLoop* pOuter = GetOuterLoop();
    if (pOuter == nullptr || pOuter->GetFirstEdgeUse() == nullptr)
        return 0;
    // Holes lie within the outer loop, so testing the outer vertices is enough.
    CEnumVertexLoop vertices(pOuter);
    CVertex* pVertex = nullptr;
    while (vertices.Next(pVertex))
        if ((pick.TestPoint(pVertex->GetPosition()) & 1) == 0)
            return 0;
    return 1;
}

int CFace::PickBoundary(IPickHelper& pick)
{
    const CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
    if (HasActivePlanes(pStack))
    {
        CFaceClipper clipper(this, pick.GetView(), false);
        bool bCut = false;
        if (pStack->ContainsPlane(m_plane) != 0 || !pStack->ClipPolygon(clipper, &bCut))
            return 2;
        if (bCut)
        {
            // Points are tried before segments, the same order as for an uncut face. A clipped
            // point need not be a vertex of the face, so the boundary element nearest to it is
            // reported instead.
            for (int loop = 0; loop < clipper.GetLoopCount(); ++loop)
                for (int k = 0; k < clipper.GetLoopPointCount(loop); ++k)
                    if ((pick.TestPoint(clipper.GetPoint(loop, k)) & 1) != 0)
                    {
                        pick.AddPickedEntity(FindNearestBoundaryElement(clipper.GetPoint(loop, k)));
                        return 1;
                    }
            const CRay3d& ray = pick.GetLocalPickRay();
            for (int loop = 0; loop < clipper.GetLoopCount(); ++loop)
                for (int k = 0; k < clipper.GetLoopPointCount(loop); ++k)
                {
                    CPoint3d a, b;
                    // Pieces cut along a section plane are no part of the face's boundary.
                    if (clipper.GetEdgePoints(loop, k, a, b) == nullptr || (pick.TestSegment(a, b) & 1) == 0)
                        continue;
                    CPoint3d onSegment = a;
                    GetClosestPointOnSegment(a, b, ray.GetOrigin(), ray.GetDirection(), onSegment);
                    pick.AddPickedEntity(FindNearestBoundaryElement(onSegment));
                    return 1;
                }
            return 0;
        }
    }
    // Vertices go before edges, because an edge with its end in the aperture would pass the
    // segment test too and mask the vertex. The enumerators are owned here and deleted on the
    // early return as well as after the loop.
    CEnumVertex* pVertices = EnumVertices();
    CVertex* pVertex = nullptr;
    while (pVertices->Next(pVertex))
        if ((pick.TestPoint(pVertex->GetPosition()) & 1) != 0)
        {
            delete pVertices;
            pick.AddPickedEntity(pVertex);
            return 1;
        }
    delete pVertices;
    CEnumEdge* pEdges = EnumEdges();
    CEdge* pEdge = nullptr;
    while (pEdges->Next(pEdge))
        if ((pick.TestSegment(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition()) & 1) != 0)
        {
            delete pEdges;
            pick.AddPickedEntity(pEdge);
            return 1;
        }
    delete pEdges;
    return 0;
}

// False means that a corner ray missed the plane or met it nearer than the tolerance; the range
// may then be partly filled. True with nothing of the face in the quad leaves dNear at FLT_MAX and
// dFar at -FLT_MAX, so dNear > dFar marks an empty range.
bool CFace::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    const CRay3d& ray = pick.GetLocalPickRay();
    const CPoint3d& origin = ray.GetOrigin();
    const CUnitVector3d& u = ray.GetDirection();
    auto depthOf = [&](const CPoint3d& p) { return (p - origin).Dot(CVector3d(u)); };
    dNear = static_cast<double>(FLT_MAX);
    dFar = -static_cast<double>(FLT_MAX);

    ISketchView* pView = pick.GetView();
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    const bool bPerspective = pDefinition == nullptr || pDefinition->GetCamera().GetPerspective();
    CPoint3d corners[4];
    pick.GetLocalVolumeCorners(corners);
    CPoint3d hits[4];
    for (int i = 0; i < 4; ++i)
    {
        // In a parallel view the corner rays share the pick direction; in perspective they fan out
        // from the pick ray's origin. A missing view definition counts as perspective.
        CRay3d cornerRay(corners[i], u);
        if (bPerspective && !cornerRay.Set(origin, corners[i]))
            return false;
        if (!m_plane.Intersect(cornerRay, hits[i]))
            return false;
        const double depth = depthOf(hits[i]);
        if (depth < g_lengthTolerance)
            return false;
        if ((ClassifyPoint(hits[i], g_lengthTolerance, true) & 7) != 0)
            Widen(depth, dNear, dFar);
    }

    const int axis = GetProjectionAxis();
    auto project = [axis](const CPoint3d& p)
    {
        const double c[3] = {p.m_x, p.m_y, p.m_z};
        return CPoint2d(c[axis], c[(axis + 1) % 3]);
    };
    CPoint3d quad[4] = {hits[0], hits[1], hits[2], hits[3]};
    CPoint2d q[4];
    CPoint2d side[4];
    auto makeSides = [&]()
    {
        for (int i = 0; i < 4; ++i)
            q[i] = project(quad[i]);
        for (int i = 0; i < 4; ++i)
        {
            const double dx = q[(i + 1) % 4].x - q[i].x;
            const double dy = q[(i + 1) % 4].y - q[i].y;
            const double length = std::sqrt(dx * dx + dy * dy);
            // Unit sides make the cross product in outcode a distance that can be compared with
            // the tolerance. A side without length becomes (0, 0), gives 0 there and so never
            // marks a point as outside.
            side[i] = length > 0.0 ? CPoint2d(dx / length, dy / length) : CPoint2d(0.0, 0.0);
        }
    };
    makeSides();
    // Outcode takes the left of a side as inside, so the quad must run counter-clockwise. Corners
    // (0,0), (0,1), (1,1), (1,0) give 0*0 - 1*1 = -1; swapping corners 1 and 3 reverses the run,
    // and the sides are then computed again.
    if (side[0].x * side[1].y - side[0].y * side[1].x < 0.0)
    {
        std::swap(quad[1], quad[3]);
        makeSides();
    }
    auto outcode = [&](const CPoint2d& p)
    {
        int code = 0;
        for (int i = 0; i < 4; ++i)
        {
            const double cross = side[i].x * (p.y - q[i].y) - side[i].y * (p.x - q[i].x);
            if (cross <= -g_lengthTolerance)
                code |= 1 << i;
        }
        return code;
    };

    for (int l = 0; l < m_loops.GetSize(); ++l)
    {
        CLoop* pLoop = m_loops[l];
        if (pLoop == nullptr || pLoop->GetFirstEdgeUse() == nullptr)
            continue;
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        const int count = pLoop->CountEdges();
        bool bHaveCode = false;
        int endCode = 0;
        for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
        {
            const CPoint3d s = pUse->GetStart()->GetPosition();
            const CPoint3d e = pUse->GetEnd()->GetPosition();
            const int cs = bHaveCode ? endCode : outcode(project(s));
            const int ce = outcode(project(e));
            endCode = ce;
            bHaveCode = true;
            // A shared bit puts both ends beyond the same side, so the edge cannot enter the quad.
            if ((cs & ce) != 0)
                continue;
            // The end needs no test, as it is the start of the next edge in the loop.
            if (cs == 0)
                Widen(depthOf(s), dNear, dFar);
            // Differing bits name the sides whose lines the edge crosses: codes 1 and 4 differ by
            // 5, so sides 0 and 2 are intersected.
            for (int i = 0; i < 4; ++i)
            {
                if (((cs ^ ce) & (1 << i)) == 0)
                    continue;
                CPoint3d x;
                if (IntersectSegments(quad[i], quad[(i + 1) % 4], s, e, &x))
                    Widen(depthOf(x), dNear, dFar);
            }
        }
    }
    return true;
}
