// Dimensions seen through a view: visibility, colour, picking depth, drawing with the arrow heads, the
// text gap and the dimension line broken around its text, and the text's height on screen.
#include "model/text/dimension.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "foundation/utils.h"
#include "geometry/boundingbox.h"
#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "model/draw/globjecttable.h"
#include "model/draw/gltextcache.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Unit vectors are copied into plain vectors here because the sums and dot products below are
// taken on CVector3d.
CVector3d AsVector(const CUnitVector3d& u)
{
    return CVector3d(u.X(), u.Y(), u.Z());
}

} // namespace

// ---- the text cache

IGLTextCache* CDimension::GetTextCache() const
{
    // The cache lives in the global object table under this object's address, so the dimension
    // holds no pointer to it.
    return CGLObjectTable::Get().GetTextCache(this);
}

void CDimension::ClearTextCache()
{
    CGLObjectTable::Get().ClearTextCaches(this);
}

void CDimension::DeleteTextCache()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kTextCache);
}

// ---- virtual operations the subclasses give meaning

bool CDimension::GetTextPlacement(IModelView*, CPoint3d&, int&, int&)
{
    // Reaching a base version means the subclass did not override it. If execution goes on past
    // the assertion, the caller gets false and its three outputs are left as they were.
    KV_ASSERT(0);
    return false;
}

CString CDimension::GetValueText(IModelView*, int*)
{
    KV_ASSERT(0);
    return CString();
}

void CDimension::DrawDimension(IModelView*, bool)
{
    KV_ASSERT(0);
}

int CDimension::GetPixelLength(IModelView*)
{
    KV_ASSERT(0);
    // With small dimensions hidden by the style, a length of 0 makes Draw treat the dimension as
    // too small for any positive size limit.
    return 0;
}

// ---- display text

double CDimension::GetTextHeight(IModelView* pView, const CPoint3d& point) const
{
    // The dimension's own font wins and the style's font is the fallback. With neither, the height
    // is 0.0, which also shrinks everything scaled from it, such as the arrow heads, to nothing.
    CKvFont* pFont = m_pFont;
    if (pFont == nullptr)
    {
        CDimensionStyle* pStyle = GetDimensionStyle();
        pFont = pStyle != nullptr ? pStyle->GetFont() : nullptr;
    }
    if (pFont == nullptr)
    {
        KV_ASSERT(0);
        return 0.0;
    }
    return pFont->GetModelHeight(pView, point);
}

// ---- visibility, colour and picking depth

bool CDimension::IsEdgeOn(double tolerance, const CPlane& plane, const CPoint3d& point, IModelView* pView)
{
    // Without a view or its definition there is no eye to judge from, so the plane counts as not
    // edge-on and IsVisible lets the dimension through.
    if (pView == nullptr || pView->GetViewDefinition() == nullptr)
        return false;
    const CTransformation toWorld = pView->GetTransformation();
    CUnitVector3d normal = plane.GetNormal();
    toWorld.Transform(normal);
    CPoint3d p = point;
    toWorld.Transform(p);
    // The line of sight runs between the eye and this very point, not along the camera's
    // direction, so under perspective two parallel planes can give different answers.
    const CUnitVector3d d(pView->GetViewDefinition()->GetCamera().GetEye(), p);
    // The dot product is the sine of the angle between the line of sight and the plane. At the
    // 0.001 IsVisible passes, the dimension vanishes within about 0.06 degrees of edge-on, from
    // either side of the plane.
    return std::fabs(normal.Dot(AsVector(d))) <= tolerance;
}

bool CDimension::IsVisible(IModelView* pView)
{
    if (!CDrawingElement::IsVisible(pView))
        return false;
    // The display switch can only hide a dimension when a view with options is at hand; a null
    // view or null options skip this test.
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    if (pOptions != nullptr && !pOptions->GetDisplayDims())
        return false;
    return !IsEdgeOn(0.001, GetPlane(), GetReferencePoint(), pView);
}

CColor CDimension::GetDrawColor(IModelView* pView)
{
    CColor color;
    CDimensionStyle* pStyle = GetDimensionStyle();
    // A selected dimension is flagged in any case; one in a flagged context only while the new
    // component highlight is in use.
    const bool bFlagged =
        IsSelected() || (CRenderingOptions::UseNewComponentHighlight() && IsInFlaggedContext(pView));
    if (!bFlagged)
    {
        if (CMaterial* pMaterial = GetDrawMaterial(pView))
            color = pMaterial->GetDisplayColor();
        // This comes after the material on purpose: for a dimension that is not associative, the
        // style's override colour replaces the material's.
        if (pStyle != nullptr && pStyle->GetShowNonAssociative() && !IsAssociative())
            color = pStyle->GetOverrideColor();
    }
    else
    {
        CRenderingOptions defaults = CRenderingOptions::Unrecorded();
        CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
        const CRenderingOptions& options = pOptions != nullptr ? *pOptions : defaults;
        // Locked outranks highlighted, so a selected dimension that is locked, or sits in a locked
        // context, shows the locked colour.
        color =
            (IsLocked() || IsInLockedContext(pView)) ? options.GetLockedColor() : options.GetHighlightColor();
    }
    // An RGBA of 0 counts as no colour, whichever branch left it, and gives way to the style's
    // colour.
    if (color.GetRGBA() == 0 && pStyle != nullptr)
        color = pStyle->GetColor();
    return color;
}

bool CDimension::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    // The pick ray is the local one because GetPlane is in the dimension's own coordinates too.
    const CRay3d& ray = pick.GetLocalPickRay();
    CPoint3d hit;
    if (!GetPlane().Intersect(ray, hit))
        return false;
    // A plane has no thickness, so near and far are the same distance from the ray's origin. On a
    // miss both outputs keep the caller's values.
    dNear = dFar = ray.GetOrigin().Distance(hit);
    return true;
}

bool CDimension::ExportGeometry(IGeometryExportSink& sink)
{
    return sink.AddDimension(this);
}

// ---- drawing

void CDimension::Draw(IModelView* pView)
{
    // The null test must stay first, since the other conditions use the view. The text bit must be
    // set in the level of detail, and pass state 1 draws no dimensions.
    if (pView == nullptr || (pView->GetLevelOfDetail() & LOD_TEXT) == 0 || !IsVisible(pView) ||
        pView->GetPassState() == 1)
        return;
    CDimensionStyle* pStyle = GetDimensionStyle();
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    const bool bDrawHidden = pOptions != nullptr && pOptions->GetDrawHidden();
    const CViewDefinition* pDefinition = pView->GetViewDefinition();

    CUnitVector3d n = GetPlane().GetNormal();
    pView->GetTransformation().Transform(n);
    // Without a view definition the camera is taken to look down the negative z axis.
    const CUnitVector3d c =
        pDefinition != nullptr ? pDefinition->GetCamera().GetDirection() : CUnitVector3d(0, 0, -1);

    bool bDimmed = IsHiddenFlag();
    // The absolute dot product is 1 when the plane faces the camera squarely, from front or back,
    // and 0 when it is edge-on. A tolerance of 0.01 lets planes through up to about 8 degrees of
    // tilt.
    if (pStyle != nullptr && pStyle->GetHideOutOfPlane() &&
        std::fabs(n.Dot(AsVector(c))) < 1.0 - pStyle->GetOutOfPlaneTolerance())
    {
        // Failing a style test skips the dimension outright unless the view draws hidden things;
        // then it is drawn dimmed instead.
        if (!bDrawHidden)
            return;
        bDimmed = true;
    }
    // The comparison is strict: with a small size of 40, a dimension 39 pixels long is caught and
    // one of 40 is drawn normally.
    if (pStyle != nullptr && pStyle->GetHideSmall() && GetPixelLength(pView) < pStyle->GetSmallSize())
    {
        if (!bDrawHidden)
            return;
        bDimmed = true;
    }

    // The reset goes first, so that it cannot undo the colour, lighting, stipple and width set
    // after it.
    pView->ResetDrawState();
    pView->SetColor(GetDrawColor(pView));
    pView->SetLighting(false);
    if (bDimmed)
    {
        // Dimmed dimensions are stippled and use width 1.0, whatever line width the style asks
        // for.
        pView->SetLineStipple(0x3333);
        pView->SetLineWidth(1.0);
    }
    else
    {
        pView->SetLineWidth(pStyle != nullptr ? pStyle->GetLineWidth() : 1.0);
    }

    CKvFont* pFont = m_pFont;
    if (pFont == nullptr)
    {
        // A dimension is expected to carry its own font by the time it is drawn; past the
        // assertion the style's font serves.
        KV_ASSERT(0);
        pFont = pStyle != nullptr ? pStyle->GetFont() : nullptr;
    }
    // The returned cache is not used here. The call names the font before DrawDimension runs,
    // whose overrides fetch the cache by object alone and hand it to DrawText.
    if (pFont != nullptr)
        CGLObjectTable::Get().GetTextCache(this, *pFont);

    DrawDimension(pView, !bDimmed);

    // The stipple is switched off again so the pattern does not carry over to whatever the view
    // draws next.
    if (bDimmed)
        pView->SetLineStipple(0);
}

void CDimension::DrawArrow(IModelView* pView, const CPlane& plane, const CPoint3d& point,
                           const CUnitVector3d& direction, int type, double lineWidth, double size)
{
    // Type 0 means no arrow head. A zero direction gives no x axis for the frame built below, so
    // nothing is drawn for it either.
    if (pView == nullptr || type == 0 || !direction.IsNonZero())
        return;
    if (type < 0 || type > 4)
    {
        KV_ASSERT(0);
        return;
    }
    const CTransformation toWorld = pView->GetTransformation();
    CUnitVector3d n = plane.GetNormal();
    CUnitVector3d u = direction;
    CPoint3d p = point;
    toWorld.Transform(n);
    toWorld.Transform(u);
    toWorld.Transform(p);
    const CVector3d y = CrossProduct(n, u);
    // The first push cancels the view's current transformation and the second sets a frame in its
    // place: x along the direction, y from the cross product, z along the normal, origin at the
    // point. A scaled or skewed placement therefore does not distort the head.
    pView->PushTransform(pView->GetInverseTransformation(), true);
    pView->PushTransform(CTransformation(AsVector(u), y, AsVector(n), p), true);
    const double s = size;
    switch (type)
    {
    case 1:
    {
        // The slash leans like '/' on screen whichever way the frame faces the camera.
        bool bMirror = false;
        if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        {
            // Seen from behind, with u to the right and y down the screen, the diagonal gives sx =
            // 1 and sy = -1. The negative product mirrors the slash, which then runs from lower
            // left to upper right again.
            const CVector3d diagonal = AsVector(u) + y;
            const double sx = diagonal.Dot(AsVector(pDefinition->GetXAxis()));
            const double sy = diagonal.Dot(AsVector(pDefinition->GetYAxis()));
            bMirror = sx * sy < 0.0;
        }
        // The slash is twice the line width. The width goes back before the short tail, which runs
        // from the point against the direction, so beyond the end of the dimension line.
        pView->SetLineWidth(2.0 * lineWidth);
        pView->Begin(GL_LINES);
        pView->Vertex(-s / 2, bMirror ? s / 2 : -s / 2, 0.0);
        pView->Vertex(s / 2, bMirror ? -s / 2 : s / 2, 0.0);
        pView->End();
        pView->SetLineWidth(lineWidth);
        pView->Begin(GL_LINES);
        pView->Vertex(0.0, 0.0, 0.0);
        pView->Vertex(-s / 2, 0.0, 0.0);
        pView->End();
        break;
    }
    case 2:
        // The negative offset pulls filled heads toward the viewer, so that they win the depth
        // test against faces in the same plane. It acts on filled polygons, which is why the
        // stroked heads do without it.
        pView->PushPolygonOffset(true, -2.5, -2.5);
        pView->Begin(GL_POLYGON);
        for (int i = 0; i < 10; ++i)
        {
            // The dot is a ten-sided polygon of radius s / 3 with a corner every 36 degrees,
            // starting on the x axis.
            const double a = i * 2.0 * kPi / 10.0;
            pView->Vertex(s / 3 * std::cos(a), s / 3 * std::sin(a), 0.0);
        }
        pView->End();
        pView->PopPolygonOffset();
        break;
    case 3:
        pView->PushPolygonOffset(true, -2.5, -2.5);
        pView->Begin(GL_TRIANGLES);
        // The tip is on the point and the body opens along the direction: for s = 3 the corners
        // are (0, 0), (3, -1) and (3, 1).
        pView->Vertex(0.0, 0.0, 0.0);
        pView->Vertex(s, -s / 3, 0.0);
        pView->Vertex(s, s / 3, 0.0);
        pView->End();
        pView->PopPolygonOffset();
        break;
    case 4:
        pView->SetLineWidth(2.0 * lineWidth);
        pView->Begin(GL_LINE_STRIP);
        pView->Vertex(0.75 * s, -0.75 * s, 0.0);
        pView->Vertex(0.0, 0.0, 0.0);
        pView->Vertex(0.75 * s, 0.75 * s, 0.0);
        pView->End();
        pView->SetLineWidth(lineWidth);
        break;
    default:
        break;
    }
    // Each case leaves the switch with break, not return, so these two pops match the two pushes
    // above.
    pView->PopTransform(true);
    pView->PopTransform(true);
}

void CDimension::DrawDimensionArrow(IModelView* pView, const CPlane& plane, const CPoint3d& point,
                                    const CUnitVector3d& direction)
{
    // Leaving here spares the text height, which asserts when there is no font.
    if (m_arrowType == 0 || !direction.IsNonZero())
        return;
    // The head is sized from the text: at a text height of 4, s is 3, which makes a filled arrow 3
    // long and 2 wide.
    DrawArrow(pView, plane, point, direction, m_arrowType, GetStyleLineWidth(),
              0.75 * GetTextHeight(pView, point));
}

CVector3d CDimension::GetTextGap(IModelView* pView, CKvFont* pFont, const CPoint3d& point, int alignment)
{
    if (pFont == nullptr || pView == nullptr)
        return CVector3d(0.0, 0.0, 0.0);
    // The text's size in the view's points, as PixelsToModel counts them.
    const double scale = pView->GetPixelScale();
    // A font 24 display pixels high at a pixel scale of 2 counts as 12 points. At 0.1 model units
    // per point the gap comes to 1.2.
    const double k = scale > 0.0 ? pFont->GetDisplayPixelSize(pView, point) / scale : 0.0;
    if (k <= 0.0)
        return CVector3d(0.0, 0.0, 0.0);
    CPoint3d p = point;
    pView->GetTransformation().Transform(p);
    // The point is already in world coordinates, so the view's transformation is cancelled while
    // PixelsToModel measures there. The pop must come before the return.
    pView->PushTransform(pView->GetInverseTransformation(), false);
    CVector3d g(0.0, 0.0, 0.0);
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CVector3d r = pDefinition != nullptr ? AsVector(pDefinition->GetXAxis()) : CVector3d(1.0, 0.0, 0.0);
    // Alignments 3 and 9 put the gap along the view's x axis, 5 and 10 against it. Another value
    // asserts and yields a zero gap.
    if (alignment == 3 || alignment == 9)
        g = r;
    else if (alignment == 5 || alignment == 10)
        g = -r;
    else
        KV_ASSERT(0);
    const CVector3d gap = g * (k * pView->PixelsToModel(1, p));
    pView->PopTransform(false);
    return gap;
}

void CDimension::DrawDimensionLine(IModelView* pView, const CPoint3d& A, const CPoint3d& B,
                                   const CPoint3d& anchor, CKvFont* pFont, const CString& text, int alignment,
                                   bool bAligned)
{
    if (pView == nullptr)
        return;
    // Window points are taken with y up, so that the alignment offsets mean what they mean on screen.
    CPoint3d a = A, b = B, t = anchor;
    double unit = 1.0;
    // Text that is not aligned stays parallel to the screen, so the box and the cuts are worked
    // out in window points. Aligned text lies in the dimension's plane, and the same arithmetic
    // runs in model units.
    if (!bAligned)
    {
        if (!pView->ModelToScreen(A, &a) || !pView->ModelToScreen(B, &b) || !pView->ModelToScreen(anchor, &t))
            return;
        for (CPoint3d* p : {&a, &b, &t})
        {
            // Window y grows downward, hence the sign change. Zeroing z keeps the box test
            // two-dimensional.
            p->m_y = -p->m_y;
            p->m_z = 0.0;
        }
    }
    else
    {
        const double scale = pView->GetPixelScale();
        // This turns the measured text size into model units: with 0.5 units per point and a scale
        // of 2, unit is 0.25 and a text 40 wide becomes 10.
        unit = scale > 0.0 ? pView->PixelsToModel(1, anchor) / scale : 0.0;
    }
    double W = 0.0, H = 0.0;
    if (pFont != nullptr)
    {
        const CBoundingBox2d size = pFont->MeasureText(pView, text, anchor);
        if (!size.IsEmpty())
        {
            W = std::max(0.0, size.XRange().GetMax() - size.XRange().GetMin());
            H = std::max(0.0, size.YRange().GetMax() - size.YRange().GetMin());
        }
    }
    W *= unit;
    H *= unit;
    // Alignments 0 to 8 form a grid: the column sets left, centre or right, the row sets whether
    // the anchor is at the bottom, middle or top of the text. With alignment 4 at (100, 50), a 40
    // by 10 text spans 80 to 120 and 45 to 55.
    double x0 = t.m_x, y0 = t.m_y;
    if (alignment == 1 || alignment == 4 || alignment == 7)
        x0 -= W / 2;
    else if (alignment == 2 || alignment == 5 || alignment == 8)
        x0 -= W;
    if (alignment >= 3 && alignment <= 5)
        y0 -= H / 2;
    else if (alignment >= 6 && alignment <= 8)
        y0 -= H;
    // The margin keeps the line's ends off the letters: 80 to 120 becomes 77 to 123 in window
    // points. It applies even when no text was measured.
    const double grow = 3.0 * unit;
    const double xmin = x0 - grow, xmax = x0 + W + grow, ymin = y0 - grow, ymax = y0 + H + grow;

    // Per axis: -1 below, 0 inside, 1 above the box.
    auto side = [](double v, double lo, double hi) { return v < lo - 0.001 ? -1 : (v > hi + 0.001 ? 1 : 0); };
    const int ax = side(a.m_x, xmin, xmax), ay = side(a.m_y, ymin, ymax);
    const int bx = side(b.m_x, xmin, xmax), by = side(b.m_y, ymin, ymax);
    // If either end lies inside the box, no part of the line is drawn, not even what sticks out on
    // the far side.
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0))
        return;

    // A cut point of the window goes back to the model as the point of A-B under it.
    auto toModel = [&](const CPoint3d& p)
    {
        if (bAligned)
            return p;
        const double len = std::hypot(b.m_x - a.m_x, b.m_y - a.m_y);
        const double f = len > 0.0 ? std::hypot(p.m_x - a.m_x, p.m_y - a.m_y) / len : 0.0;
        // The fallback applies the cut's share of the window length to A-B: 30 of 120 gives a
        // quarter of the way. Under perspective that is only approximate, hence the ray first.
        const CPoint3d fallback = A + (B - A) * f;
        CPoint3d nearPoint, farPoint;
        // ScreenToModel gets y flipped back to the window's own direction. Depths 0 and 1 give two
        // points under the same pixel, enough for a ray.
        if (!pView->ScreenToModel(CPoint3d(p.m_x, -p.m_y, 0.0), &nearPoint) ||
            !pView->ScreenToModel(CPoint3d(p.m_x, -p.m_y, 1.0), &farPoint))
            return fallback;
        CRay3d under, segment;
        if (!under.Set(nearPoint, farPoint) || !segment.Set(A, B))
            return fallback;
        CPoint3d onSegment, onRay;
        if (!segment.GetClosestPoints(under, onSegment, onRay))
            return fallback;
        return onSegment;
    };

    // Both ends beyond the same side of the box means the line cannot cross it, so it is drawn
    // whole.
    if ((ax == bx && ax != 0) || (ay == by && ay != 0))
    {
        pView->Begin(GL_LINES);
        pView->Vertex(A);
        pView->Vertex(B);
        pView->End();
        return;
    }
    const CPoint3d corners[4] = {CPoint3d(xmin, ymin, 0.0), CPoint3d(xmax, ymin, 0.0),
                                 CPoint3d(xmin, ymax, 0.0), CPoint3d(xmax, ymax, 0.0)};
    // The corners are stored row by row; this order walks them as a closed loop, so consecutive
    // entries are the box's four edges.
    const int order[5] = {0, 1, 3, 2, 0};
    // The range starts reversed so that the first hit sets both ends. With no hit the cuts fall on
    // B and A, and both pieces cover the whole line, leaving no gap.
    double t1 = 1.0, t2 = 0.0;
    const double dx = b.m_x - a.m_x, dy = b.m_y - a.m_y;
    for (int i = 0; i < 4; ++i)
    {
        const CPoint3d& c0 = corners[order[i]];
        const CPoint3d& c1 = corners[order[i + 1]];
        const double ex = c1.m_x - c0.m_x, ey = c1.m_y - c0.m_y;
        const double denom = dx * ey - dy * ex;
        // An edge parallel to the line has no single crossing; the edges across it supply the
        // cuts.
        if (std::fabs(denom) < 1e-10)
            continue;
        // The parameter s runs along A-B and e along the edge, both from 0 to 1. For a line from
        // (0, 50) to (200, 50) and a box from x 77 to 123, the hits are s = 0.385 and 0.615.
        const double s = ((c0.m_x - a.m_x) * ey - (c0.m_y - a.m_y) * ex) / denom;
        const double e = ((c0.m_x - a.m_x) * dy - (c0.m_y - a.m_y) * dx) / denom;
        if (s < 0.0 || s > 1.0 || e < 0.0 || e > 1.0)
            continue;
        t1 = std::min(t1, s);
        t2 = std::max(t2, s);
    }
    const CPoint3d cut1(a.m_x + t1 * dx, a.m_y + t1 * dy, a.m_z + t1 * (b.m_z - a.m_z));
    const CPoint3d cut2(a.m_x + t2 * dx, a.m_y + t2 * dy, a.m_z + t2 * (b.m_z - a.m_z));
    pView->Begin(GL_LINES);
    // Two separate pieces are drawn, A to the nearer cut and the farther cut to B, leaving the
    // text's box open.
    pView->Vertex(A);
    pView->Vertex(toModel(cut1));
    pView->Vertex(toModel(cut2));
    pView->Vertex(B);
    pView->End();
}
