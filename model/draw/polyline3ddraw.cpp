/*
 * Draws, picks, measures and exports a chain of straight segments held as a list of points. A pick
 * first asks Pick whether the chain is hit, and GetPickDepth gives the distance along the pick
 * ray. Drawing and picking need at least two points, as fewer make no segment.
 */
#include "model/topology/polyline3d.h"

#include <GL/gl.h>

#include "geometry/boundingbox.h"
#include "geometry/lineutils.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/draw/activesectionplanestack.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"

using namespace tavrel::geometry;

void CPolyline3d::AddScreenBounds(IModelView* pView, CBoundingBox3d& box)
{
    if (pView == nullptr)
        return;
    for (const CPoint3d& p : m_points)
    {
        CPoint3d screen;
        // Points that have no screen position are left out of the box.
        if (pView->ModelToScreen(p, &screen))
            box.Add(screen);
    }
}

void CPolyline3d::Draw(IModelView* pView)
{
    if (pView == nullptr || m_points.size() < 2 || !IsVisible(pView))
        return;
    pView->SetLighting(false);
    const bool bHidden = IsHiddenFlag();
    if (bHidden)
        pView->SetLineStipple(0x3333);
    pView->Begin(GL_LINE_STRIP);
    ApplyDrawColor(pView);
    for (const CPoint3d& p : m_points)
        pView->Vertex(p);
    pView->End();
    // The stipple belongs to the view and would carry over to whatever is drawn next.
    if (bHidden)
        pView->SetLineStipple(0);
}

// Bit 1 of the result means a hit. Point and crossing picks need one segment hit, while window and
// select-all picks need every remaining point to pass.
int CPolyline3d::Pick(IPickHelper& pick)
{
    if (m_points.size() < 2 || !pick.IsElementVisible(this))
        return 0;
    switch (pick.GetPickMethod())
    {
    case kPickPoint:
    case kPickCrossing:
        for (size_t i = 0; i + 1 < m_points.size(); ++i)
        {
            if ((pick.TestSegment(m_points[i], m_points[i + 1]) & 1) != 0)
                return 1;
        }
        return 0;
    case kPickWindow:
    case kPickSelectAll:
    {
        // What the section planes leave of the polyline must lie in the window.
        std::vector<CPoint3d> points = m_points;
        if (const CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
            pStack != nullptr && !pStack->ClipPointLoop(points))
            return 2;
        for (const CPoint3d& p : points)
        {
            const int result = pick.TestPoint(p);
            if ((result & 1) == 0)
                return result;
        }
        return 1;
    }
    default:
        return 0;
    }
}

bool CPolyline3d::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    if (m_points.size() < 2)
        return false;
    const CRay3d& ray = pick.GetLocalPickRay();
    bool bFound = false;
    double bestScore = 0.0;
    CPoint3d best;
    for (size_t i = 0; i + 1 < m_points.size(); ++i)
    {
        const CPoint3d& a = m_points[i];
        const CVector3d along = m_points[i + 1] - a;
        const double length = along.Length();
        // Too short to give a direction.
        if (length < g_lengthTolerance)
            continue;
        const CUnitVector3d direction(along);
        double s = 0.0;
        double t = 0.0;
        GetClosestPointParameters(ray.GetOrigin(), ray.GetDirection(), a, direction, s, t);
        // Parameters from the tolerance on: a ray through the segment's start counts for the segment
        // before it.
        if (t < g_lengthTolerance || t > length + g_lengthTolerance)
            continue;
        const CPoint3d candidate(a, t, direction);
        const double score = (candidate - ray.GetPoint(s)).Length();
        // The strict comparison lets the earlier segment win a tie.
        if (!bFound || score < bestScore)
        {
            bFound = true;
            bestScore = score;
            best = candidate;
        }
    }
    const double depth = bFound ? (best - ray.GetOrigin()).Length() : 0.0;
    // A line has no thickness, so near and far are equal; both are 0 when no segment qualifies.
    dNear = depth;
    dFar = depth;
    return bFound;
}

bool CPolyline3d::ExportGeometry(IGeometryExportSink& sink)
{
    // Having nothing to export counts as success.
    if (!sink.WantsEdges())
        return true;
    tavrel::utils::CColor color = GetExportColor(sink);
    std::vector<CPoint3d> points = m_points;
    sink.AddPolyline(points, &color, GetLayer());
    return true;
}
