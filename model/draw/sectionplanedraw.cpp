// How a section plane shows in a view and answers a pick: its rectangle with broken outline edges,
// the arrows towards the kept side while it is active, the cut it makes through its component (built
// from what the view shows and kept beside it until the model changes), and the GL clip plane it
// holds while it is pushed.
#include <GL/gl.h>

#include <cmath>
#include <memory>

#include "foundation/cexception.h"
#include "geometry/point2d.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/globjecttable.h"
#include "model/draw/keptbeside.h"
#include "model/draw/sectionplaneslice.h"
#include "model/entity/changegeneration.h"
#include "model/options/renderingoptions.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

// A plane's cut and the model change count it was built at.
struct KeptSlice
{
    std::unique_ptr<CSectionPlaneSlice> pSlice;
    // Compared with the model's present count to tell whether the cut is still current.
    unsigned long long generation = 0;
};

// One store for all planes, made on first use and never deleted, so a plane destroyed late at
// program exit can still release its cut.
CKeptBeside<CSectionPlane, KeptSlice>& Slices()
{
    static auto* pSlices = new CKeptBeside<CSectionPlane, KeptSlice>;
    return *pSlices;
}

// The dashes of the broken outline, as fractions of each side.
constexpr double kDashes[5][2] = {
    {0.0, 0.4125}, {0.4375, 0.4625}, {0.4875, 0.5125}, {0.5375, 0.5625}, {0.5875, 1.0}};

// The shaft covers the first half of the length along the local z axis and the head the second
// half. The head is two crossed flat triangles, each split at the centre line; w and h are its
// half widths along x and y.
void DrawArrow(IModelView* pView, double x, double y, double w, double h, double length)
{
    const double mid = length / 2.0;
    pView->Begin(GL_LINES);
    pView->Vertex(x, y, 0.0);
    pView->Vertex(x, y, mid);
    pView->End();
    const CPoint3d tip(x, y, length);
    const CPoint3d center(x, y, mid);
    pView->Begin(GL_TRIANGLES);
    for (const auto& [from, to] :
         {std::pair{CPoint3d(x - w, y, mid), center}, std::pair{center, CPoint3d(x + w, y, mid)},
          std::pair{CPoint3d(x, y - h, mid), center}, std::pair{center, CPoint3d(x, y + h, mid)}})
    {
        pView->Vertex(from);
        pView->Vertex(to);
        pView->Vertex(tip);
    }
    pView->End();
}

void DrawArrows(IModelView* pView, const CBoundingBox2d& rect, double w, double h, double length)
{
    const double x0 = rect.XRange().GetMin();
    const double x1 = rect.XRange().GetMax();
    const double y0 = rect.YRange().GetMin();
    const double y1 = rect.YRange().GetMax();
    DrawArrow(pView, x0, y0, w, h, length);
    DrawArrow(pView, x1, y0, w, h, length);
    DrawArrow(pView, x1, y1, w, h, length);
    DrawArrow(pView, x0, y1, w, h, length);
}

} // namespace

void CSectionPlane::ReleaseSlice()
{
    Slices().Release(this);
}

// Drops both things kept for the plane outside the object itself: its cut and the GL clip plane
// recorded for it.
void CSectionPlane::ReleaseDrawingState()
{
    ReleaseSlice();
    CGLObjectTable::Get().Release(this, CGLObjectTable::kClipPlane);
}

// Makes sure a current cut is in the store, building one if it is missing or stale. The store is
// keyed by the plane alone, so a cut built for one view also serves the others until the model
// changes.
void CSectionPlane::EnsureSlice(IModelView* pView)
{
    KeptSlice* pKept = Slices().Find(this);
    // A cut built before the model last changed may hold faces and edges that are gone.
    if (pKept != nullptr && pKept->generation != model_changes::Generation())
    {
        InvalidateSlice();
        pKept = nullptr;
    }
    if (pKept != nullptr)
        return;
    CComponent* pParent = ComponentOf(this);
    // Without a component there is nothing to cut, and the store stays empty; GetSlice and DrawCut
    // both allow for that.
    if (pParent == nullptr)
        return;
    pKept = Slices().Keep(this, std::make_unique<KeptSlice>());
    pKept->pSlice = std::make_unique<CSectionPlaneSlice>(pParent);
    pKept->pSlice->Build(m_plane, pView);
    // Read after Build, so a change count moved during the build does not make the new cut look
    // stale at once.
    pKept->generation = model_changes::Generation();
}

// The store keeps ownership, so the pointer must not be held past a model change or a release. It
// is null when the plane belongs to no component.
CSectionPlaneSlice* CSectionPlane::GetSlice(IModelView* pView, bool bRebuild)
{
    if (bRebuild)
        InvalidateSlice();
    EnsureSlice(pView);
    const KeptSlice* pKept = Slices().Find(this);
    return pKept != nullptr ? pKept->pSlice.get() : nullptr;
}

void CSectionPlane::DrawCut(IModelView* pView)
{
    if (pView == nullptr)
        return;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    // Only existing options can turn the cut off; a view without options draws it 1 wide in the
    // fallback colour. Whether the plane is active is not asked here.
    if (pOptions != nullptr && (pOptions->GetSectionDisplayFlags() & kSectionDisplayCuts) == 0)
        return;
    pView->SetLineWidth(pOptions != nullptr ? static_cast<double>(pOptions->GetSectionCutWidth()) : 1.0);
    pView->SetLighting(false);
    SetViewColor(pView, pOptions != nullptr ? GetDefaultColor(pView, *pOptions) : GetCutColor(pView));
    EnsureSlice(pView);
    if (const KeptSlice* pKept = Slices().Find(this))
        pKept->pSlice->Draw(pView);
    // Back to a width of 1, so the cut's width does not carry over to later lines.
    pView->SetLineWidth(1.0);
}

// Stricter than DrawCut: the plane must be active, and a view without options counts as not
// showing cuts.
bool CSectionPlane::IsCutVisible(IModelView* pView) const
{
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return IsActive() && pOptions != nullptr &&
           (pOptions->GetSectionDisplayFlags() & kSectionDisplayCuts) != 0;
}

CColor CSectionPlane::GetCutColor(IModelView* pView) const
{
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions != nullptr ? pOptions->GetSectionDefaultCutColor() : CColor::kRed;
}

// Widens the rectangle for display and picking alike, so the plane is hit where it is seen. A side
// with almost no extent is first opened up by 100 pixels' worth of model length, then both sides
// get a margin.
void CSectionPlane::ExpandDisplayRect(IModelView* pView, const CTransformation& frame, CBoundingBox2d& rect,
                                      bool bPlaneFrame)
{
    CRange& xRange = rect.m_range[0];
    CRange& yRange = rect.m_range[1];
    const auto Extent = [](const CRange& range)
    { return range.IsEmpty() ? 0.0 : range.GetMax() - range.GetMin(); };
    double w = Extent(xRange);
    double h = Extent(yRange);
    if (w < g_lengthTolerance || h < g_lengthTolerance)
    {
        // Taken before either range changes. When the view already has the plane's frame pushed,
        // the centre stays in plane coordinates; otherwise it is moved out by the frame first.
        const CPoint2d c = rect.GetCenter();
        CPoint3d center(c.X(), c.Y(), 0.0);
        if (!bPlaneFrame)
            center = frame * center;
        const double s = pView != nullptr ? pView->PixelsToModel(100, center) : 0.0;
        if (w < g_lengthTolerance)
            xRange.Expand(s / 2.0);
        if (h < g_lengthTolerance)
            yRange.Expand(s / 2.0);
        // Measured again, since the margin below is derived from the opened sides.
        w = Extent(xRange);
        h = Extent(yRange);
    }
    // A tenth of the mean side: a 4 by 2 rectangle gives 0.3.
    const double d = ((w + h) / 2.0) / 10.0;
    xRange.Expand(d);
    yRange.Expand(d);
}

bool CSectionPlane::IsVisible(IModelView* pView)
{
    if (!CDrawingElement::IsVisible(pView))
        return false;
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    const bool bPlanesShown =
        pOptions == nullptr || (pOptions->GetSectionDisplayFlags() & kSectionDisplayPlanes) != 0;
    // A selected plane stays visible while planes are switched off, so the user still sees what is
    // selected.
    return bPlanesShown || IsSelected();
}

// ---- drawing

void CSectionPlane::Draw(IModelView* pView)
{
    if (pView == nullptr || pView->GetDrawMode() == kDrawItemBuffer || !IsVisible(pView))
        return;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    // A named local, because the reference below may refer to it until the end of the method.
    CRenderingOptions defaults = CRenderingOptions::Unrecorded();
    const CRenderingOptions& options = pOptions != nullptr ? *pOptions : defaults;
    // An active plane is drawn as inactive while cuts are switched off.
    const bool bActive = IsActive() && (options.GetSectionDisplayFlags() & kSectionDisplayCuts) != 0;
    pView->SetLineWidth(2.0);
    CColor color;
    // Selection comes before the active state, and a lock on the plane or its context replaces the
    // highlight colour.
    if (IsSelected() || (CRenderingOptions::UseNewComponentHighlight() && IsInFlaggedContext(pView)))
        color =
            IsLocked() || IsInLockedContext(pView) ? options.GetLockedColor() : options.GetHighlightColor();
    else
        color = bActive ? options.GetSectionActiveColor() : options.GetSectionInactiveColor();
    pView->SetColor(color);
    const bool bHidden = IsHiddenFlag();
    if (bHidden)
        pView->SetLineStipple(0x3333);
    pView->SetLighting(false);
    // DrawSymbol reads the rectangle, so it has to be brought up to date first.
    UpdateRect();
    DrawSymbol(pView, bActive);
    if (bHidden)
        pView->SetLineStipple(0);
}

// Draws in the plane's own frame, where the rectangle lies at z = 0 and the arrows rise along z.
// The outline and the filled arrows take the colour set by the caller. The translucent face comes
// last, so that it blends over what is already there.
void CSectionPlane::DrawSymbol(IModelView* pView, bool bActive)
{
    const CTransformation frame = GetFrame();
    const bool bPushed = !frame.IsIdentity();
    if (bPushed)
        pView->PushTransform(frame, true);
    // A copy, so the display margin does not build up in the stored rectangle from one drawing to
    // the next.
    CBoundingBox2d rect = m_rect;
    if (rect.XRange().GetMax() < rect.XRange().GetMin() || rect.YRange().GetMax() < rect.YRange().GetMin())
        AfxAssertFailedLine(__FILE__, __LINE__, "rect.IsValid()");
    ExpandDisplayRect(pView, frame, rect, true);
    const double x0 = rect.XRange().GetMin();
    const double x1 = rect.XRange().GetMax();
    const double y0 = rect.YRange().GetMin();
    const double y1 = rect.YRange().GetMax();

    const CPoint3d corners[4] = {CPoint3d(x0, y0, 0.0), CPoint3d(x1, y0, 0.0), CPoint3d(x1, y1, 0.0),
                                 CPoint3d(x0, y1, 0.0)};
    pView->Begin(GL_LINES);
    for (int side = 0; side < 4; ++side)
    {
        const CPoint3d& p = corners[side];
        const CPoint3d& q = corners[(side + 1) % 4];
        for (const auto& dash : kDashes)
        {
            // Each dash end is a weighted mean of the two corners. On a side of length 10 the
            // dashes run 0 to 4.125, 4.375 to 4.625, 4.875 to 5.125, 5.375 to 5.625 and 5.875 to
            // 10.
            pView->Vertex(CPoint3d(1.0 - dash[0], p, dash[0], q));
            pView->Vertex(CPoint3d(1.0 - dash[1], p, dash[1], q));
        }
    }
    pView->End();

    const double diagonal = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    const CVector3d pixels = pView->PixelsToLocalModel(30, CPoint3d((x0 + x1) / 2.0, (y0 + y1) / 2.0, 0.0));
    // About 30 pixels long, but at most a tenth of the diagonal: a 3 by 4 rectangle limits the
    // arrows to 0.5.
    const double length = std::min(diagonal / 10.0, pixels.Z());
    // The ratio keeps the head in proportion on screen when the local axes are scaled differently.
    // With equal scales, w is half the length; the check avoids dividing by zero.
    const double w = pixels.Z() > 0.0 ? length / 2.0 * pixels.X() / pixels.Z() : 0.0;
    const double h = pixels.Z() > 0.0 ? length / 2.0 * pixels.Y() / pixels.Z() : 0.0;
    if (bActive)
        DrawArrows(pView, rect, w, h, length);

    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    // Saves the polygon mode, which is changed below to draw the heads as outlines. The colour and
    // line width set in between are not part of this group and stay changed.
    glPushAttrib(GL_POLYGON_BIT);
    // An inactive plane keeps the outline colour and has no filled heads beneath these.
    if (bActive)
        pView->SetColor(pOptions != nullptr ? pOptions->GetForegroundColor() : CColor::kBlack);
    pView->SetLineWidth(1.0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrawArrows(pView, rect, w, h, length);
    glPopAttrib();

    pView->PushComponentColorMode(kCCNormal);
    CRenderingOptions defaults = CRenderingOptions::Unrecorded();
    pView->SetColor((pOptions != nullptr ? *pOptions : defaults).GetSectionFillColor());
    // If blending is already on, its function is left alone and it stays on afterwards.
    const bool bBlending = glIsEnabled(GL_BLEND) == GL_TRUE;
    if (!bBlending)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    // The translucent face must not write depth, or it would hide things drawn later behind it.
    // The previous mask is read first and put back after the quad.
    glDepthMask(GL_FALSE);
    pView->Begin(GL_QUADS);
    for (const CPoint3d& corner : corners)
        pView->Vertex(corner);
    pView->End();
    glDepthMask(depthMask);
    if (!bBlending)
        glDisable(GL_BLEND);
    pView->PopComponentColorMode();
    // Has to match the push above, under the same condition.
    if (bPushed)
        pView->PopTransform(true);
}

// ---- picking

bool CSectionPlane::GetPickDepth(IPickHelper& helper, double& dNear, double& dFar)
{
    IPickHelper* pHelper = &helper;
    const CRay3d& ray = pHelper->GetLocalPickRay();
    CPoint3d hit;
    // Tests the endless plane, not the rectangle; whether the rectangle is hit is for Pick to say.
    // On a miss the depths are left untouched.
    if (!ray.Intersect(m_plane, hit))
        return false;
    dNear = dFar = ray.GetOrigin().Distance(hit);
    return true;
}

// Tests the same widened rectangle that is drawn, first as a face and then side by side to tell
// which part was hit.
int CSectionPlane::Pick(IPickHelper& helper)
{
    IPickHelper* pHelper = &helper;
    if (!pHelper->IsElementVisible(this))
        return 2;
    UpdateRect();
    CBoundingBox2d rect = m_rect;
    const CTransformation frame = GetFrame();
    // No frame is pushed during a pick, so the centre must be moved out of the plane's frame, as
    // the corners are below.
    ExpandDisplayRect(pHelper->GetView(), frame, rect, false);
    CPoint3d corners[4];
    // Swaps the last two corners so that neighbours in the array share a side, which
    // PickQuadAsFace and the side test below rely on.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i)
    {
        const CPoint2d corner = rect.GetCorner(order[i]);
        corners[i] = frame * CPoint3d(corner.X(), corner.Y(), 0.0);
    }
    const int result = PickQuadAsFace(this, corners, pHelper);
    if ((result & 1) == 0)
        return result;
    bool bOnSide = false;
    for (int side = 0; side < 4 && !bOnSide; ++side)
    {
        // The corner before, going round: side 0 runs from corner 3 to corner 0.
        const CPoint3d& from = corners[(side + 3) % 4];
        const CPoint3d& to = corners[side];
        bOnSide = (pHelper->TestSegment(from, to) & 1) != 0;
    }
    // Part 1 is a hit on a side, part 2 a hit on the face alone.
    pHelper->SetRecordPart(bOnSide ? 1 : 2);
    return 1;
}

// The corners must go round a convex quadrilateral in either direction. Bit 1 of the result means
// a hit.
int PickQuadAsFace(CDrawingElement* pElement, const CPoint3d corners[4], IPickHelper* pHelper)
{
    static_cast<void>(pElement);
    CPlane plane;
    plane.FitToPoints(4, corners);
    const int method = pHelper->GetPickMethod();
    if (method == kPickSelectAll)
    {
        // Without section planes clipping the pick, every corner counts.
        for (int i = 0; i < 4; ++i)
            pHelper->TestPoint(corners[i]);
        return 1;
    }
    if (method == kPickWindow)
    {
        int result = 0;
        for (int i = 0; i < 4; ++i)
        {
            // All four corners must pass, and the first that fails decides the result.
            result = pHelper->TestPoint(corners[i]);
            if ((result & 1) == 0)
                return result;
        }
        return result;
    }
    // Point and crossing picks: the pick ray meets the quadrilateral inside, or its boundary is near.
    const CRay3d& ray = pHelper->GetLocalPickRay();
    CPoint3d hit;
    if (ray.Intersect(plane, hit))
    {
        bool bInside = true;
        const CUnitVector3d normal = plane.GetNormal();
        double sign = 0.0;
        for (int i = 0; i < 4 && bInside; ++i)
        {
            const CVector3d edge = corners[(i + 1) % 4] - corners[i];
            // Tells on which side of the edge the hit lies. For a square from 0 to 2, the point
            // (1, 1) gives 2 at each edge. The point (3, 1) gives 2 at the first and -2 at the
            // second, so it is outside.
            const double turn = normal.Dot(edge.Cross(hit - corners[i]));
            // A hit on the line of an edge favours neither side, so rounding there cannot push it
            // out.
            if (std::fabs(turn) < g_lengthTolerance * g_lengthTolerance)
                continue;
            if (sign == 0.0)
                sign = turn;
            else if ((turn > 0.0) != (sign > 0.0))
                bInside = false;
        }
        if (bInside)
        {
            const int result = pHelper->TestPoint(hit);
            // Bit 2 ends the test as well, so the boundary is not tried once the point inside has
            // been answered that way.
            if ((result & 3) != 0)
                return result;
        }
    }
    // Reached when the face gave no answer, for instance when the plane is seen edge-on and the
    // ray does not meet it. Corners are tried before sides.
    for (int i = 0; i < 4; ++i)
    {
        const int result = pHelper->TestPoint(corners[i]);
        if ((result & 1) != 0)
            return result;
    }
    for (int i = 0; i < 4; ++i)
    {
        const int result = pHelper->TestSegment(corners[i], corners[(i + 1) % 4]);
        if ((result & 1) != 0)
            return result;
    }
    return 0;
}

// 0 means that the plane holds no GL clip plane.
int CSectionPlane::GetGLClip() const
{
    return static_cast<int>(CGLObjectTable::Get().GetName(this, CGLObjectTable::kClipPlane));
}

// The id is the GL name of the clip plane, as glEnable takes it. GL transforms the equation by the
// modelview matrix current at this call, so that matrix must belong to the space m_plane is given
// in.
void CSectionPlane::EnableGLClip(int id)
{
    CGLObjectTable& table = CGLObjectTable::Get();
    if (table.GetName(this, CGLObjectTable::kClipPlane) != 0)
        AfxAssertFailedLine(__FILE__, __LINE__, "!m_glClip");
    // Recorded under software clipping too, so GetGLClip answers the same way in both modes.
    table.KeepName(this, CGLObjectTable::kClipPlane, static_cast<unsigned>(id));
    if (IsSoftwareSectionClipping())
        return;
    const GLdouble equation[4] = {m_plane.A(), m_plane.B(), m_plane.C(), m_plane.D()};
    glEnable(static_cast<GLenum>(id));
    glClipPlane(static_cast<GLenum>(id), equation);
}

void CSectionPlane::DisableGLClip()
{
    CGLObjectTable& table = CGLObjectTable::Get();
    // The recorded name is needed here, so it may be cleared only afterwards.
    if (!IsSoftwareSectionClipping())
        glDisable(static_cast<GLenum>(table.GetName(this, CGLObjectTable::kClipPlane)));
    table.KeepName(this, CGLObjectTable::kClipPlane, 0);
}
