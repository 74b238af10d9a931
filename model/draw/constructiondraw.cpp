// How construction lines and points show themselves in a view, are found by picking and go to an
// exporter.
#include <GL/gl.h>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/draw/activesectionplanestack.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The view's selection display mode while it is suppressed (extents and view analysis).
constexpr int kConstructionSuppressed = 1;
// Length of one arm from the centre, so a point's cross spans six pixels.
constexpr int kMarkerPixels = 3;
constexpr float kEndOnPointSize = 5.0f;
// Pushes the plane slightly past the near distance, so the end-on point isn't lost to near
// clipping: a near distance of 10 puts it at 10.01.
constexpr double kEndOnNearFactor = 1.001;

// A point the view can't project leaves the box as it was.
void AddScreenPoint(IModelView* pView, const CPoint3d& p, CBoundingBox3d& box)
{
    CPoint3d screen;
    if (pView->ModelToScreen(p, &screen))
        box.Add(screen);
}

// A window axis of the view in the current local coordinates, three pixels long at p.
CVector3d MarkerArm(IModelView* pView, const CUnitVector3d& axis, const CPoint3d& p)
{
    // The inverse transformation may scale, so the axis is made a unit vector again and only its
    // direction is kept. The length comes from the pixel size, applied per component: direction
    // (1,0,0) with size (0.5,0.5,0.5) gives (0.5,0,0).
    const CVector3d local(CUnitVector3d(pView->GetInverseTransformation() * CVector3d(axis)));
    const CVector3d size = pView->PixelsToLocalModel(kMarkerPixels, p);
    return CVector3d(local.m_x * size.m_x, local.m_y * size.m_y, local.m_z * size.m_z);
}

} // namespace

// ---- construction geometry

bool CConstructionGeometry::IsVisible(IModelView* pView)
{
    if (!CDrawingElement::IsVisible(pView))
        return false;
    // Without a view or options, only the base class decides.
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions == nullptr || !pOptions->GetHideConstructionGeometry();
}

// Picks the first colour that applies: selection or highlight, then the layer's material, then the
// general construction colour. Selected elements return early, so they are never faded even when
// hidden.
CColor CConstructionGeometry::GetDrawColor(IModelView* pView)
{
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    CRenderingOptions defaults = CRenderingOptions::Unrecorded();
    const CRenderingOptions& options = pOptions != nullptr ? *pOptions : defaults;
    if (IsSelected() || (CRenderingOptions::UseNewComponentHighlight() && IsInFlaggedContext(pView)))
        return IsLocked() || IsInLockedContext(pView) ? options.GetLockedColor()
                                                      : options.GetHighlightColor();

    CColor color;
    if (options.GetDisplayColorByLayer())
    {
        // An element with no layer or on the default one takes the view's current layer, if there
        // is one.
        CLayer* pLayer = GetLayer();
        if ((pLayer == nullptr || CLayer::IsDefault(pLayer)) && pView != nullptr &&
            pView->GetCurrentLayer() != nullptr)
            pLayer = pView->GetCurrentLayer();
        if (pLayer != nullptr && pLayer->GetMaterial() != nullptr)
            color = pLayer->GetMaterial()->GetDisplayColor();
    }
    // RGBA 0 counts as no colour, so a layer material with that display colour also falls back to
    // the construction colour.
    if (color.GetRGBA() == 0)
        color = options.GetConstructionColor();
    // Hidden guides shown with hidden geometry fade towards the background.
    if (IsHiddenFlag())
        color.Blend(options.GetBackgroundColor(), 0.5);
    return color;
}

bool CConstructionGeometry::IsDrawnIn(IModelView* pView)
{
    // The null test must stay first, since IsVisible accepts a null view but the calls after it
    // don't.
    return pView != nullptr && IsVisible(pView) && pView->IsFullDetail() &&
           pView->GetSelectionDisplayMode() != kConstructionSuppressed;
}

// ---- construction lines

void CConstructionLine::Draw(IModelView* pView)
{
    if (!IsDrawnIn(pView))
        return;
    const WORD pattern = GetDrawStipple();
    const CColor color = GetDrawColor(pView);
    SetViewColor(pView, color);

    // Clipping works on a copy, so the stored line stays whole. The branches below test the
    // clipped copy: an infinite line cut by one section plane has become a ray and is drawn as
    // one.
    CLine3d line = m_line;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    if (pStack != nullptr && !pStack->ClipLine(line))
        return;

    // A line through the eye projects to a single point, so drawing it as a line would show next
    // to nothing.
    if (IsSoft() && pView->GetLocalEyePoint().IsOn(line))
    {
        // Seen end-on: a point where the line pierces a plane just beyond the near plane.
        const CViewDefinition* pDefinition = pView->GetViewDefinition();
        const double nearDistance = pDefinition != nullptr ? pDefinition->GetNear() : 0.0;
        const CUnitVector3d direction = pView->GetLocalViewDirection();
        const CPlane plane(CPoint3d(pView->GetLocalEyePoint(), kEndOnNearFactor * nearDistance, direction),
                           direction);
        CPoint3d point;
        // No marker appears if the line, as clipped, doesn't reach the plane.
        if (plane.Intersect(line, point))
        {
            // Saves the point size, which is changed below and restored by glPopAttrib.
            glPushAttrib(GL_POINT_BIT);
            // In points, as the view's markers are.
            const double scale = pView->GetPixelScale();
            // A scale of 2 gives a point size of 10; a scale that isn't positive is taken as 1.
            glPointSize(static_cast<GLfloat>(kEndOnPointSize * (scale > 0.0 ? scale : 1.0)));
            pView->Begin(GL_POINTS);
            pView->Vertex(point);
            pView->End();
            glPopAttrib();
        }
    }
    else if (!line.HasStart() && !line.HasEnd())
        pView->DrawInfiniteLine(line, pattern, true, color, 1.0);
    else if (CRay3d ray; line.GetRay(ray))
        pView->DrawInfiniteLine(CLine3d(ray, false, true), pattern, false, color, 1.0);
    else
    {
        // Neither infinite nor a ray, so both ends exist and the results of these calls need no
        // test.
        CPoint3d start, end;
        line.GetStartPoint(start);
        line.GetEndPoint(end);
        pView->DrawStyledLine(start, end, color, 1.0, pattern);
    }
    pView->SetLineStipple(0);
}

// The result follows the codes CComponent::Pick reads: bit 1 for picked, bit 2 for not pickable, 0
// for missed.
int CConstructionLine::Pick(IPickHelper& pick)
{
    if (!pick.IsElementVisible(this))
        return 0;
    CLine3d line = m_line;
    CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
    // A line cut away entirely answers 2 rather than 0, because in a window pick a single miss
    // makes the whole component fail, while a part that can't be picked doesn't.
    if (pStack != nullptr && !pStack->ClipLine(line))
        return 2;
    return pick.TestLine(line);
}

bool CConstructionLine::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    const CRay3d& pickRay = pick.GetLocalPickRay();
    CPoint3d onPick, onLine;
    // On failure dNear and dFar are left untouched, so callers must check the result.
    if (!pickRay.GetClosestPoints(CRay3d(m_line.GetOrigin(), m_line.GetDirection()), onPick, onLine))
        return false;
    // A line has no thickness, so both depths are equal. The distance runs to the nearest point on
    // the pick ray, not to the one on the line.
    dNear = dFar = pickRay.GetOrigin().Distance(onPick);
    return true;
}

void CConstructionLine::AddScreenBounds(IModelView* pView, CBoundingBox3d& box)
{
    if (pView == nullptr)
        return;
    CPoint3d start, end;
    // Only a line with both ends has a finite extent; a ray or infinite line adds just its origin,
    // which keeps zooming to extents usable.
    if (m_line.GetStartPoint(start) && m_line.GetEndPoint(end))
    {
        AddScreenPoint(pView, start, box);
        AddScreenPoint(pView, end, box);
    }
    else
        AddScreenPoint(pView, m_line.GetOrigin(), box);
}

// ---- construction points

void CConstructionPoint::Draw(IModelView* pView)
{
    if (IsDrawnIn(pView))
        DrawMarker(pView, false);
}

// With bKeepState the caller's colour, stipple and line width are used and left alone; otherwise
// they are set here, and stipple and width are put back to 0 and 1.
void CConstructionPoint::DrawMarker(IModelView* pView, bool bKeepState)
{
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    const bool bPositionVisible = pStack == nullptr || pStack->IsPointVisible(m_position);
    if (m_bShowAnchorLine)
    {
        // The copies serve only to find out whether any part of the anchor line survives the
        // section planes; the line drawn below runs between the stored points.
        CPoint3d a = m_anchor, b = m_position;
        if (pStack != nullptr && !pStack->ClipSegment(a, b))
            return;
    }
    else if (!bPositionVisible)
        return;

    if (!bKeepState)
        ApplyDrawColor(pView);
    if (m_bShowAnchorLine)
    {
        if (!bKeepState)
            pView->SetLineStipple(kConstructionStipple);
        pView->DrawLine(m_anchor, m_position);
        if (!bKeepState)
            pView->SetLineStipple(0);
    }
    // The anchor line may still show where the point itself is cut away; then no cross is drawn.
    // The cross also needs the view definition for its axes.
    if (!bPositionVisible || pView->GetViewDefinition() == nullptr)
        return;
    const CViewDefinition& vd = *pView->GetViewDefinition();
    // Arms follow the window's axes, so the cross faces the viewer and keeps its size on screen at
    // any zoom.
    const CVector3d x = MarkerArm(pView, vd.GetXAxis(), m_position);
    const CVector3d y = MarkerArm(pView, vd.GetYAxis(), m_position);
    if (!bKeepState)
        pView->SetLineWidth(2.0);
    pView->DrawLine(m_position - x, m_position + x);
    pView->DrawLine(m_position - y, m_position + y);
    if (!bKeepState)
        pView->SetLineWidth(1.0);
}

int CConstructionPoint::Pick(IPickHelper& pick)
{
    if (!pick.IsElementVisible(this))
        return 0;
    CActiveSectionPlaneStack* pStack = pick.GetActiveSectionPlaneStack();
    // With an anchor line the visible part of the whole segment can be picked, even where the
    // point itself is cut away.
    if (m_bShowAnchorLine)
    {
        CPoint3d a = m_anchor, b = m_position;
        if (pStack != nullptr && !pStack->ClipSegment(a, b))
            return 2;
        return pick.TestSegment(a, b);
    }
    if (pStack != nullptr && !pStack->IsPointVisible(m_position))
        return 2;
    return pick.TestPoint(m_position);
}

bool CConstructionPoint::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    // Measured straight to the point, even if the pick ray passes beside it.
    dNear = dFar = pick.GetLocalPickRay().GetOrigin().Distance(m_position);
    return true;
}

void CConstructionPoint::AddScreenBounds(IModelView* pView, CBoundingBox3d& box)
{
    CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    CPoint3d window;
    // A point that can't be projected, or a view without a definition, adds nothing.
    if (pDefinition != nullptr && pDefinition->Project(m_position, window))
        box.Add(window);
}

// ---- export

bool CConstructionLine::ExportGeometry(IGeometryExportSink& sink)
{
    // Reports success, since a sink that doesn't want guides is no reason to treat the export as
    // failed.
    if (!sink.WantsConstructionGeometry())
        return true;
    // The sink gets the address of a local, which is valid only until the call returns.
    CColor color = GetExportColor(sink);
    return sink.AddConstructionLine(m_line, &color, GetLayer());
}

bool CConstructionPoint::ExportGeometry(IGeometryExportSink& sink)
{
    if (!sink.WantsConstructionGeometry())
        return true;
    CColor color = GetExportColor(sink);
    // The sink's own result is handed on, so a failure to add the point reaches the caller.
    return sink.AddConstructionPoint(m_position, &color, GetLayer());
}
