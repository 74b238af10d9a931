// How an edge presents itself in a view: plain lines and the edge styles of the rendering options
// (silhouettes, extensions, jitter, depth cue, end points), its colour and visibility, how picking
// finds it, and what it hands an exporter.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/line3d.h"
#include "geometry/lineutils.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/npredgesettings.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::geometry::RandomInRange;
using tavrel::utils::CColor;

// When false, ClipSegmentToSections passes every segment through unchanged.
bool g_bClipEdgesToSections = true;
// When true, DrawEdgeStroke still calls BeginDraw for each stroke but leaves EndDraw to the code
// that set the flag.
bool g_bLeaveStrokeRendererOpen = false;

namespace
{

// Every edge effect of the options: silhouettes, extensions, jitter, depth cue, end points, sketch type.
constexpr int kAllEdgeEffects = 63;
// Within 45 degrees.
constexpr double kCos45 = 0.707;
constexpr unsigned short kHiddenStipple = CEdge::kHiddenEdgeStipple;
constexpr unsigned short kSoftStipple = CEdge::kSoftEdgeStipple;

// The options of a view, or the defaults a view without options draws with.
const CRenderingOptions& OptionsOf(IModelView* pView)
{
    // Made once, and never as a change of the model that happens to be recording.
    static const CRenderingOptions* const kDefaults = []
    {
        CUndoSuspend suspend(true);
        return new CRenderingOptions();
    }();
    // The reference returned is either the view's own options or the shared defaults, which are
    // never deleted, so callers may hold it for the length of a draw.
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions != nullptr ? *pOptions : *kDefaults;
}

// Soft edges are hidden unless the options show them (views without options hide them too).
bool HidesSoftEdges(IModelView* pView)
{
    // Reads the view's pointer directly instead of using OptionsOf, because a view without options
    // must hide soft edges whatever the defaults say.
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions == nullptr || pOptions->GetPersistedFlag2();
}

// The item-buffer pass draws every edge one pixel wide in its identity colour.
bool IsItemBufferPass(IModelView* pView)
{
    return pView->GetDrawMode() == kDrawItemBuffer;
}

// The view's level of detail can switch off all edge styling, whatever the options ask for. The
// view must not be null.
bool HasEdgeStyles(IModelView* pView)
{
    return (pView->GetLevelOfDetail() & LOD_EDGE_EFFECTS) != 0;
}

CPoint3d Midpoint(const CPoint3d& a, const CPoint3d& b)
{
    return CPoint3d((a.m_x + b.m_x) / 2, (a.m_y + b.m_y) / 2, (a.m_z + b.m_z) / 2);
}

// PixelsToLocalModel gives one size per axis, so each component has its own factor: (0.6, 0.8, 0)
// scaled by (2, 2, 2) becomes (1.2, 1.6, 0), a vector of length 2.
CVector3d ScalePerAxis(const CVector3d& v, const CVector3d& s)
{
    return CVector3d(v.m_x * s.m_x, v.m_y * s.m_y, v.m_z * s.m_z);
}

// Depth-cue widths: the first threshold of the row chosen by the cue width that t falls below gives the
// width, 1 beyond the last.
struct DepthStep
{
    double t;
    int width;
};

// Here t is the edge's depth, 0 at the near plane and 1 at the far one. With a cue width of 10 and
// t = 0.18, the first threshold above t is 0.2, which gives width 7; a cue width of 4 gives 3 for
// the same t. A negative t takes the first entry, and 0.5 or more gives 1 in every row but that of
// 10, which reaches to 0.6.
int DepthCueWidth(int cueWidth, double t)
{
    static const DepthStep k10[] = {{0.05, 10}, {0.1, 9}, {0.15, 8}, {0.2, 7}, {0.25, 6},
                                    {0.3, 5},   {0.4, 4}, {0.5, 3},  {0.6, 2}};
    static const DepthStep k9[] = {{0.1, 9}, {0.15, 8}, {0.2, 7}, {0.25, 6},
                                   {0.3, 5}, {0.35, 4}, {0.4, 3}, {0.5, 2}};
    static const DepthStep k8[] = {{0.1, 8}, {0.2, 7}, {0.25, 6}, {0.3, 5}, {0.35, 4}, {0.4, 3}, {0.5, 2}};
    static const DepthStep k7[] = {{0.1, 7}, {0.17, 6}, {0.25, 5}, {0.32, 4}, {0.4, 3}, {0.5, 2}};
    static const DepthStep k6[] = {{0.1, 6}, {0.2, 5}, {0.3, 4}, {0.4, 3}, {0.5, 2}};
    static const DepthStep k5[] = {{0.15, 5}, {0.25, 4}, {0.35, 3}, {0.5, 2}};
    static const DepthStep k4[] = {{0.15, 4}, {0.35, 3}, {0.5, 2}};
    static const DepthStep k3[] = {{0.25, 3}, {0.5, 2}};
    auto lookup = [t](const auto& steps)
    {
        for (const DepthStep& step : steps)
            if (t < step.t)
                return step.width;
        return 1;
    };
    // Larger cue widths share the row of 10, so no cue line is wider than 10.
    if (cueWidth >= 10)
        return lookup(k10);
    switch (cueWidth)
    {
    case 9:
        return lookup(k9);
    case 8:
        return lookup(k8);
    case 7:
        return lookup(k7);
    case 6:
        return lookup(k6);
    case 5:
        return lookup(k5);
    case 4:
        return lookup(k4);
    case 2:
    case 3:
        return lookup(k3);
    default:
        return 1;
    }
}

// An offset of -1, 0 or 1 pixel on each axis.
CVector3d JitterOffset(const CVector3d& pixel)
{
    // The cap turns a drawn 2 into 1, so the offset never exceeds one step.
    auto step = []() { return static_cast<double>(std::min(RandomInRange(-1, 2), 1)); };
    // Separate declarators are evaluated from left to right, which fixes the order in which the
    // random numbers are used; as arguments of one call their order would be unspecified.
    const double x = step(), y = step(), z = step();
    return CVector3d(x * pixel.m_x, y * pixel.m_y, z * pixel.m_z);
}

} // namespace

// Picks the mode for DrawWithOptions. Effects need both an option that asks for them and a level
// of detail that allows them; edge type 1 is tested last and so overrides either choice.
void CEdge::Draw(IModelView* pView)
{
    if (pView == nullptr)
        return;
    const CRenderingOptions& options = OptionsOf(pView);
    int mode = kDrawPlain;
    if (options.UsesEdgeEffect(kAllEdgeEffects) && HasEdgeStyles(pView))
        mode = kDrawEffects;
    if (options.GetEdgeType() == 1)
        mode = kDrawSketch;
    DrawWithOptions(pView, mode);
}

void CEdge::DrawWithOptions(IModelView* pView, int mode)
{
    if (pView == nullptr || m_pStart == nullptr || m_pEnd == nullptr)
        return;
    // In this mode only loose edges are drawn.
    if (OptionsOf(pView).GetEdgeDisplayMode() == 2 && m_pEdgeUse != nullptr)
        return;
    // A view that draws everything skips the visibility test, but not the test for missing
    // vertices or the loose-edge mode above.
    if (!pView->DrawsEverything() && !IsVisible(pView))
        return;
    // DrawEdge clips and extends the points it is given, so it gets copies and the vertices stay
    // where they are.
    CPoint3d p1 = m_pStart->GetPosition(), p2 = m_pEnd->GetPosition();
    DrawEdge(pView, p1, p2, mode);
}

// Draws one segment: clip it, draw the base line, then decide on silhouette, softness and
// highlight, and hand over to DrawStyledEdge or DrawEdgeStroke. It changes p1 and p2.
void CEdge::DrawEdge(IModelView* pView, CPoint3d& p1, CPoint3d& p2, int mode)
{
    // False means that the section planes leave nothing of the segment to draw.
    if (!ClipSegmentToSections(pView, p1, p2))
        return;
    const CRenderingOptions& options = OptionsOf(pView);
    // True only for a soft edge that the view also hides; a soft edge in a view that shows them is
    // treated as an ordinary one.
    const bool bSoft = IsSoft() && HidesSoftEdges(pView);
    if (mode == kDrawPlain || mode == kDrawEffects)
    {
        // This base line sets no colour, width or stipple here, so it uses the state the view
        // already has. Plain mode ends with it, while effects mode goes on to draw the styled
        // strokes over it.
        if ((!bSoft && options.GetEdgeDisplayMode() != 0) || options.GetDrawHidden())
            pView->DrawLine(p1, p2);
        if (mode == kDrawPlain)
            return;
    }

    // 0 is a solid line, 1 the hidden stipple and 2 the soft one; DrawEdgeStroke turns the number
    // into a pattern.
    int hiddenStyle = IsHiddenFlag() || IsInHiddenContext(pView) ? 1 : 0;
    double width = 1.0;
    if (HasEdgeStyles(pView))
    {
        // Lengthening the points here, before any stroke is drawn, lets every later stroke include
        // the extension.
        if (options.GetExtendLines() && options.GetEdgeType() != 1)
            ComputeEdgeExtension(p1, p2, pView);
        const bool bSingleWidth = IsItemBufferPass(pView);
        const double silhouetteWidth = options.GetSilhouetteWidth();
        // Asked of the geometry only where the options can show a silhouette.
        bool bAsked = false;
        bool bSilhouette = false;
        // When edges are displayed anyway, a silhouette one pixel wide would look like any other
        // edge, so the test is skipped for a silhouette width of 1 and in the item-buffer pass.
        // With edge display mode 0 it is still needed, as it decides whether the edge appears at
        // all.
        if (options.GetDrawSilhouettes() && !(options.GetEdgeDisplayMode() != 0 && bSingleWidth) &&
            !(silhouetteWidth == 1.0 && options.GetEdgeDisplayMode() != 0))
        {
            bAsked = true;
            bSilhouette = IsSilhouette(pView);
        }
        if (bSilhouette)
        {
            pView->SetLineStipple(0);
            width = bSingleWidth ? 1.0 : silhouetteWidth;
        }
        else
        {
            // With edge display off, only silhouettes and selected edges get past this point.
            if (options.GetEdgeDisplayMode() == 0 && !IsSelected())
                return;
            if (bSoft)
            {
                // bSilhouette is also false when the question was never put, so a soft edge has to
                // ask now; a soft edge on the outline is drawn solid.
                if (!bAsked)
                    bSilhouette = IsSilhouette(pView);
                if (!bSilhouette)
                {
                    // A hidden soft edge that is not on the outline appears only when selected or
                    // when hidden geometry is drawn, and then with the soft stipple.
                    if (!IsSelected() && !options.GetDrawHidden())
                        return;
                    hiddenStyle = 2;
                }
            }
            width = 1.0;
        }
    }
    else if (IsSoft() && IsSelected())
        hiddenStyle = 2;

    const bool bFlagged = CRenderingOptions::UseNewComponentHighlight() && IsInFlaggedContext(pView);
    const bool bHighlighted = IsSelected() || bFlagged;
    // Locking changes only the highlight colour, so it matters only for an edge that is
    // highlighted.
    const bool bLocked = bHighlighted && (IsLocked() || IsInLockedContext(pView));
    // Jitter, depth cue and end strokes apply only to solid, unhighlighted edges outside the
    // sketch type; the rest get one stroke with their stipple and highlight.
    if (HasEdgeStyles(pView) && !bHighlighted && hiddenStyle == 0 && options.GetEdgeType() != 1)
        DrawStyledEdge(p1, p2, pView, width);
    else
        DrawEdgeStroke(p1, p2, pView, hiddenStyle, bHighlighted, bLocked, bFlagged, width);
}

// Moves p1 and p2 outwards along the edge by the line extension in pixels, each end on its own
// conditions. Without a view definition there is no camera to judge by, and the points stay as
// they are.
void CEdge::ComputeEdgeExtension(CPoint3d& p1, CPoint3d& p2, IModelView* pView)
{
    if (pView == nullptr || pView->GetViewDefinition() == nullptr)
        return;
    const CVector3d d(CUnitVector3d(p1, p2));
    CVector3d sight = d;
    // The camera direction is compared with the edge as the active transformation places it, while
    // d stays in local coordinates because the points are moved there.
    if (pView->IsTransformActive())
        sight = CVector3d(CUnitVector3d(pView->GetTransformation() * p1, pView->GetTransformation() * p2));
    // Lines seen nearly end-on would stick out far on screen.
    if (std::fabs(sight.Dot(CVector3d(pView->GetViewDefinition()->GetCamera().GetDirection()))) > kCos45)
        return;
    const int e = OptionsOf(pView).GetLineExtension();
    const double length = p1.Distance(p2);
    // An edge shorter than twice its extension stays as it is. With e = 5 and a pixel of 0.1 model
    // units, that means any edge under 1.0.
    if (length < 2.0 * e * pView->PixelsToModel(1, p1))
        return;

    // Only at a corner: some other edge at the vertex (not of the same curve) turns by more than 45 degrees.
    auto isCorner = [this, &d](CVertex* pVertex)
    {
        if (pVertex == nullptr || pVertex->CountEdges() < 2)
            return false;
        for (int i = 0; i < pVertex->CountEdges(); ++i)
        {
            CEdge* pOther = pVertex->GetEdge(i);
            if (pOther == this || pOther == nullptr ||
                (m_pCurve != nullptr && pOther->GetCurve() == m_pCurve))
                continue;
            if (pOther->GetStart() == nullptr || pOther->GetEnd() == nullptr)
                continue;
            const CVector3d other(
                CUnitVector3d(pOther->GetStart()->GetPosition(), pOther->GetEnd()->GetPosition()));
            // The absolute value makes the test independent of which way the other edge runs: a
            // straight continuation gives 1 or -1 and is no corner, a right angle gives 0 and is
            // one.
            if (std::fabs(d.Dot(other)) < kCos45)
                return true;
        }
        return false;
    };
    auto extension = [&](const CPoint3d& at, CVector3d& out)
    {
        out = ScalePerAxis(d, pView->PixelsToLocalModel(e, at));
        // Rejects an extension longer than half the edge, as measured before either end was moved.
        return out.Length() <= length / 2;
    };
    CVector3d v;
    // Inside a curve the joints between segments are not extended; only the first edge may grow at
    // its start and the last at its end.
    if ((m_pCurve == nullptr || m_pCurve->GetFirstEdge() == this) && isCorner(m_pStart) && extension(p1, v))
        p1 -= v;
    if ((m_pCurve == nullptr || m_pCurve->GetLastEdge() == this) && isCorner(m_pEnd) && extension(p2, v))
        p2 += v;
}

void CEdge::DrawStyledEdge(const CPoint3d& p1, const CPoint3d& p2, IModelView* pView, double width)
{
    const CRenderingOptions& options = OptionsOf(pView);
    double cueWidth = 1.0;
    const int W = options.GetDepthQueWidth();
    if (options.GetDrawDepthQue() && W > 1 && pView->GetViewDefinition() != nullptr)
    {
        const CViewDefinition& vd = *pView->GetViewDefinition();
        CPoint3d m = Midpoint(p1, p2);
        // The eye position is compared with the midpoint as placed by the active transformation.
        if (pView->IsTransformActive())
            m = pView->GetTransformation() * m;
        const double range = vd.GetFar() - vd.GetNear();
        // With near 10, far 110 and the midpoint 28 from the eye, t is (28 - 10) / 100 = 0.18. An
        // empty range would divide by zero, so it counts as t = 0, the widest line.
        const double t = range > 0.0 ? (vd.GetCamera().GetEye().Distance(m) - vd.GetNear()) / range : 0.0;
        cueWidth = DepthCueWidth(W, t);
    }
    // The wider of the two wins, so a distant silhouette keeps its width and a near ordinary edge
    // still gets its cue.
    const double strokeWidth = std::max(cueWidth, width);
    const bool bJitter = options.GetJitterEdges();
    auto stroke = [&](const CPoint3d& a, const CPoint3d& b, double w)
    {
        if (bJitter)
            DrawJitteredEdge(a, b, pView, w);
        else
            DrawEdgeStroke(a, b, pView, 0, false, false, false, w);
    };
    stroke(p1, p2, strokeWidth);

    if (!options.GetDrawLineEnds())
        return;
    bool bStart = true, bEnd = true;
    if (m_pCurve != nullptr)
    {
        // A closed curve has no free ends to emphasise.
        if (m_pCurve->IsClosed(true))
            return;
        // On an open curve only its outer ends are marked, so the start belongs to the first edge
        // and the end to the last.
        bStart = m_pCurve->GetFirstEdge() == this;
        bEnd = m_pCurve->GetLastEdge() == this;
    }
    // End strokes are held to a third of the edge, so the two cannot meet on a short one.
    const double maxLength = p1.Distance(p2) / 3;
    const CVector3d d(CUnitVector3d(p1, p2));
    auto endVector = [&](const CPoint3d& at)
    {
        CVector3d v = ScalePerAxis(d, pView->PixelsToLocalModel(options.GetLineEndWidth(), at));
        if (v.Length() > maxLength)
            v.SetLength(maxLength);
        return v;
    };
    if (bStart)
        stroke(p1, p1 + endVector(p1), strokeWidth + 2);
    if (bEnd)
        stroke(p2, p2 - endVector(p2), strokeWidth + 2);
}

// Draws the edge as several copies whose ends are shifted at random. S is its length in pixels:
// with S = 25, k is 2, so the ends move by up to 2 pixels per axis and there are 2 copies, or 3
// when the random draw exceeds 10.
void CEdge::DrawJitteredEdge(const CPoint3d& p1, const CPoint3d& p2, IModelView* pView, double width)
{
    const double S = GetScreenLength(p1, p2, pView);
    // Written as a negation so that a NaN length is rejected along with lengths under one pixel.
    if (!(S >= 1.0))
        return;
    const int k = static_cast<int>(std::floor(S / 10));
    if (k == 0)
    {
        // An edge under 10 pixels gets at most one unshifted stroke. The draw cannot exceed 2 when
        // S is 2 or less, so such edges are left out, and longer ones are dropped at random, less
        // often as they grow.
        if (RandomInRange(0.0, S) > 2)
        {
            if (IsHiddenFlag())
                AfxAssertFailedLine("model/draw/edgedraw.cpp", __LINE__, "!IsHidden()");
            DrawEdgeStroke(p1, p2, pView, 0, false, false, false, width);
        }
        return;
    }
    const int m = std::min(k, 2);
    const CVector3d pixel1 = pView->PixelsToLocalModel(m, p1), pixel2 = pView->PixelsToLocalModel(m, p2);
    const int n = m + (RandomInRange(0.0, S) > 10 ? 1 : 0);
    pView->SetLighting(false);
    const CColor color = GetDrawColor(pView);
    for (int i = 0; i < n; ++i)
    {
        const CPoint3d a = p1 + JitterOffset(pixel1);
        const CPoint3d b = p2 + JitterOffset(pixel2);
        pView->DrawStyledLine(a, b, color, width, 0);
    }
}

// Sets the line state and draws one stroke; both the styled and the highlighted paths end here.
// The width passed in is replaced for highlighted edges outside the item-buffer pass.
void CEdge::DrawEdgeStroke(const CPoint3d& p1, const CPoint3d& p2, IModelView* pView, int hiddenStyle,
                           bool bHighlighted, bool bLocked, bool bFlagged, double width)
{
    const CRenderingOptions& options = OptionsOf(pView);
    const int pass = pView->GetDrawMode();
    // The item-buffer pass must keep the identity colour, so highlighting is ignored there.
    if (bHighlighted && pass != kDrawItemBuffer)
    {
        pView->SetColor(bLocked ? options.GetLockedColor() : options.GetHighlightColor());
        // A flagged context gives width 1 even if the edge itself is selected. Otherwise
        // silhouettes wider than 2 set the width, for example 4; failing that it is 2, or the
        // silhouette width when jitter is on.
        if (bFlagged)
            width = 1.0;
        else if (options.GetDrawSilhouettes() && options.GetSilhouetteWidth() > 2)
            width = options.GetSilhouetteWidth();
        else
            width = options.GetJitterEdges() ? options.GetSilhouetteWidth() : 2.0;
    }
    const bool bStrokes = pView->UseStrokeEdges();
    if (bStrokes && pass == kDrawItemBufferReady && hiddenStyle == 0)
    {
        std::vector<CVertex*> vertices;
        if (m_pCurve != nullptr)
            m_pCurve->GetVertices(vertices);
        else
            vertices = {m_pStart, m_pEnd};
        tavrel::NPREdgeSettings::BeginDraw();
        // The stroke renderer receives vertices instead of p1 and p2, and learns only whether the
        // width differs from 1.
        pView->DrawStrokeEdge(vertices, width != 1.0);
        if (!g_bLeaveStrokeRendererOpen)
            tavrel::NPREdgeSettings::EndDraw();
        return;
    }
    // With stroke edges in use, stippled edges are left out of the item-buffer pass, and out of
    // the ready pass when the view draws stroke edges only. Solid edges of the ready pass have
    // already returned above.
    if (bStrokes && ((pass == kDrawItemBuffer && hiddenStyle != 0) ||
                     (pass == kDrawItemBufferReady && pView->DrawsStrokeEdgesOnly())))
        return;
    // Stipple and width are set for every stroke, 0 included, so that no pattern from an earlier
    // edge carries over.
    pView->SetLineStipple(hiddenStyle == 1 ? kHiddenStipple : hiddenStyle == 2 ? kSoftStipple : 0);
    pView->SetLineWidth(width);
    pView->DrawLine(p1, p2);
}

bool CEdge::IsVisible(IModelView* pView)
{
    if (!CDrawingElement::IsVisible(pView) || m_pStart == nullptr || m_pEnd == nullptr)
        return false;
    // A selected edge stays visible whatever the edge options say, as does any edge when there is
    // no view or its level of detail lacks the edge bit.
    if (IsSelected() || pView == nullptr || (pView->GetLevelOfDetail() & LOD_EDGES) == 0)
        return true;
    const CRenderingOptions& options = OptionsOf(pView);
    return options.GetRenderMode() < 2 || options.GetEdgeDisplayMode() != 0 || options.GetDrawSilhouettes();
}

// Modes 1 and 2 replace the element's colour altogether, highlight included. Mode 2 needs a view
// and both vertices, and without them falls back to the ordinary colour.
CColor CEdge::GetDrawColor(IModelView* pView)
{
    switch (OptionsOf(pView).GetEdgeColorMode())
    {
    case 1:
        return OptionsOf(pView).GetForegroundColor();
    case 2:
        if (pView != nullptr && m_pStart != nullptr && m_pEnd != nullptr)
            return pView->GetAxisColorForDirection(m_pStart->GetPosition(), m_pEnd->GetPosition());
        break;
    default:
        break;
    }
    return CDrawingElement::GetDrawColor(pView);
}

void CEdge::AddScreenBounds(IModelView* pView, CBoundingBox3d& box)
{
    if (pView == nullptr)
        return;
    for (CVertex* pVertex : {m_pStart, m_pEnd})
    {
        CPoint3d screen;
        // An end that cannot be projected adds nothing, so the box may receive one point or none.
        if (pVertex != nullptr && pView->ModelToScreen(pVertex->GetPosition(), &screen))
            box.Add(screen);
    }
}

bool CEdge::IsDrawableIn(IModelView* pView)
{
    if (pView == nullptr || pView->IsHiddenByComponentContext(this) || IsOnHiddenLayer(pView))
        return false;
    return m_pStart != nullptr && m_pEnd != nullptr;
}

// Shortens p1 and p2 in place to the part the active section planes keep. Without a view or a
// stack the segment passes whole.
bool CEdge::ClipSegmentToSections(IModelView* pView, CPoint3d& p1, CPoint3d& p2)
{
    if (!g_bClipEdgesToSections || pView == nullptr)
        return true;
    CActiveSectionPlaneStack* pStack = pView->GetActiveSectionPlaneStack();
    return pStack == nullptr || pStack->ClipSegment(p1, p2);
}

// ---- picking

int CEdge::Pick(IPickHelper& pick)
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return 0;
    ISketchView* pView = pick.GetView();
    // A soft edge the view hides cannot be picked, unless everything is being selected, it is
    // selected already, hidden geometry is drawn, it lies on the outline or the helper asks for
    // soft edges. The silhouette test comes late, so the cheaper flags settle most of it first.
    if (pick.GetPickMethod() != kPickSelectAll && IsSoft() && !IsSelected() && HidesSoftEdges(pView) &&
        !OptionsOf(pView).GetDrawHidden() && !(pView != nullptr && IsSilhouette(pView)) &&
        !pick.GetPickSoftEdges())
        return 0;
    if (!pick.IsElementVisible(this))
        return 0;
    return pick.TestSegment(m_pStart->GetPosition(), m_pEnd->GetPosition());
}

bool CEdge::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return false;
    const CUnitVector3d direction(m_pStart->GetPosition(), m_pEnd->GetPosition());
    // Coincident vertices give no direction, and so no line to measure against.
    if (!direction.IsNonZero())
        return false;
    const CRay3d& pickRay = pick.GetLocalPickRay();
    CPoint3d onPick, onEdge;
    if (!pickRay.GetClosestPoints(CRay3d(m_pStart->GetPosition(), direction), onPick, onEdge))
        return false;
    // An edge has no thickness along the pick ray, so near and far are the same distance, from the
    // ray's origin to its point closest to the edge's ray.
    dNear = dFar = pickRay.GetOrigin().Distance(onPick);
    return true;
}

// ---- export

bool CEdge::ExportGeometry(IGeometryExportSink& sink)
{
    if (!sink.WantsEdges())
        return true;
    CColor color = GetExportColor(sink);
    if (m_pCurve != nullptr)
    {
        // The first edge exports the whole curve and the others report success without output:
        // twelve edges make one arc or polyline, not twelve.
        if (m_pCurve->GetFirstEdge() != this)
            return true;
        if (CArcCurve* pArc = GetArcCurve())
        {
            sink.AddArc(pArc, &color, GetLayer());
            return true;
        }
        std::vector<CVertex*> vertices;
        m_pCurve->GetVertices(vertices);
        std::vector<CPoint3d> points;
        points.reserve(vertices.size());
        for (CVertex* pVertex : vertices)
            if (pVertex != nullptr)
                points.push_back(pVertex->GetPosition());
        sink.AddPolyline(points, &color, GetLayer());
        return true;
    }
    if (m_pStart == nullptr || m_pEnd == nullptr)
        return false;
    return sink.AddLine(m_pStart->GetPosition(), m_pEnd->GetPosition(), &color, GetLayer());
}

bool CEdge::IsSilhouette(IModelView* pView) const
{
    // Fewer than two uses, told from the ring's first link without counting it, as every frame asks
    // it of every edge.
    const CEdgeUse* pUse = m_pEdgeUse;
    // An edge with a single use borders one face only, and a loose edge none, so both count as
    // outline from every direction, even without a view.
    if (pUse == nullptr || pUse->GetPartner() == nullptr || pUse->GetPartner() == pUse)
        return true;
    if (pView == nullptr || m_pStart == nullptr || m_pEnd == nullptr)
        return false;
    CVector3d direction(pView->GetLocalViewDirection());
    if (pView->GetViewDefinition()->GetCamera().GetPerspective())
    {
        const CPoint3d& a = m_pStart->GetPosition();
        const CPoint3d& b = m_pEnd->GetPosition();
        const CPoint3d middle((a.m_x + b.m_x) / 2, (a.m_y + b.m_y) / 2, (a.m_z + b.m_z) / 2);
        // In perspective the sight line differs from edge to edge, so it is taken from the eye to
        // the edge's middle; a parallel view uses one direction for all.
        direction = middle - pView->GetLocalEyePoint();
    }
    return IsSilhouetteFor(direction);
}

double CEdge::GetScreenLength(const CPoint3d& p1, const CPoint3d& p2, IModelView* pView)
{
    CPoint3d s1, s2;
    if (pView->ModelToScreen(p1, &s1) && pView->ModelToScreen(p2, &s2))
        return std::hypot(s2.m_x - s1.m_x, s2.m_y - s1.m_y) / pView->GetPixelScale();
    // Pixels are the model length over the model length of one pixel (not times it).
    const CPoint3d middle((p1.m_x + p2.m_x) / 2, (p1.m_y + p2.m_y) / 2, (p1.m_z + p2.m_z) / 2);
    const double pixel = pView->PixelsToModel(1, middle);
    // A model length of 5 with pixels of 0.1 gives 50. A pixel size that is not positive gives 0,
    // which makes DrawJitteredEdge skip the edge.
    return pixel > 0 ? p1.Distance(p2) / pixel : 0.0;
}
