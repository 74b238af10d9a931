// Fonts seen through a view: the display size and measures of a text at a point, its frame, its text
// caches, drawing and picking.
#include "foundation/utils.h"
#include "model/text/font.h"

#include <GL/gl.h>

#include <cmath>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/components/sectionplane.h"
#include "model/draw/gltextcache.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "platform/text/fonts.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

// ---- measuring

// A view's pixels are points whatever the screen's density: a denser screen's pixels are the view's
// pixel scale, which the sizes below multiply by once. Taking the screen's resolution in as well would
// count the density twice (world texts at half their size, model heights at twice theirs).

int CKvFont::GetDisplayPixelSize(IModelView* pView, const CPoint3d& point) const
{
    double points = m_pointSize;
    if (m_bWorld && pView != nullptr)
    {
        // A world size of 10 where one pixel covers 0.5 model units gives 20 points; at a pixel
        // scale of 2 the size is 40.5, truncated to 40. A pixel size of zero or less gives 0.
        const double onePixel = pView->PixelsToModel(1, point);
        points = onePixel > 0.0 ? m_worldSize / onePixel : 0.0;
    }
    const double scale = pView != nullptr ? pView->GetPixelScale() : 1.0;
    const double size = points * scale + 0.5;
    // A size no int holds draws nothing rather than overflowing.
    if (!(size >= 0.0) || size > 1.0e6)
        return 0;
    return static_cast<int>(size);
}

// A world font has the same model height in any view, so it works without one. A point-sized font
// has no model height until a view and a point are given.
double CKvFont::GetModelHeight(IModelView* pView, const CPoint3d& point) const
{
    if (m_bWorld)
        return m_worldSize;
    if (pView == nullptr)
    {
        KV_ASSERT(0);
        return 0.0;
    }
    return pView->PixelsToModel(m_pointSize, point);
}

CBoundingBox2d CKvFont::MeasureText(IModelView* pView, const CString& text, const CPoint3d& point) const
{
    CBoundingBox2d box;
    const int size = GetDisplayPixelSize(pView, point);
    // An empty box stands for text that cannot be measured; callers test IsEmpty before they read
    // the ranges.
    if (size <= 0)
        return box;
    const platform::TextSize measured =
        platform::MeasureString(text.ToUTF8(), m_faceName.ToUTF8(), m_bBold, m_bItalic, size);
    // A text with just one zero extent, such as a height but no width, still gets a box.
    if (measured.width <= 0 && measured.height <= 0)
        return box;
    box.Add(CPoint2d(0.0, 0.0));
    box.Add(CPoint2d(measured.width, measured.height));
    return box;
}

CBoundingBox2d CKvFont::MeasureText(IModelView* pView, const std::vector<CString>& lines,
                                    const CPoint3d& point) const
{
    return MeasureText(pView, JoinLines(lines), point);
}

CBoundingBox3d CKvFont::GetTextBounds(IModelView* pView, const CString& text, const CPoint3d& point,
                                      int alignment) const
{
    CBoundingBox3d bounds;
    if (pView == nullptr)
        return bounds;
    std::vector<CString> lines;
    const int count = SplitTextIntoLines(text, lines);
    const CBoundingBox2d box = MeasureText(pView, lines, point);
    const double w = box.IsEmpty() ? 0.0 : (box.XRange().GetMax() - box.XRange().GetMin());
    const double h = box.IsEmpty() ? 0.0 : (box.YRange().GetMax() - box.YRange().GetMin());
    const double m = pView->PixelsToModel(1, point);
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (pDefinition == nullptr)
        return bounds;
    // The block is spanned by the view's own axes, so these are the bounds of screen-aligned text.
    // Text that measures empty goes through the same steps with zero extents.
    const CVector3d W = CVector3d(pDefinition->GetXAxis()) * (w * m);
    const CVector3d H = CVector3d(pDefinition->GetYAxis()) * (h * m);
    const CPoint3d origin = point + ComputeAnchorOffset(W, H, alignment, count);
    bounds.Add(origin);
    bounds.Add(origin + W);
    bounds.Add(origin + W + H);
    bounds.Add(origin + H);
    return bounds;
}

// ---- drawing

void CKvFont::DrawCachedText(const CString& text, int justification, IModelView* pView, const CPoint3d& point,
                             IGLTextCache* pCache) const
{
    if (pCache == nullptr)
        return;
    const int size = GetDisplayPixelSize(pView, point);
    // Despite the name nothing is drawn here: the cache is loaded at the display size for this
    // point, and DrawText reads its width and height before it calls Draw.
    pCache->SetText(text, justification, m_faceName, m_bBold, m_bItalic, size);
}

// The caller owns the new cache. An unknown kind gives null.
IGLTextCache* CKvFont::CreateTextCache(int kind)
{
    switch (kind)
    {
    case kTextCacheImage:
        return new CGLTiledTextImageCache;
    case kTextCacheOutline:
        return new CGLFontOutlineCache;
    case kTextCacheFilledOutline:
        return new CGLFontFilledOutlineCache;
    default:
        return nullptr;
    }
}

IGLTextCache* CKvFont::GetTextCache(IGLTextCache* pCache) const
{
    if (pCache != nullptr && pCache->GetKind() == m_textCacheKind)
        return pCache;
    // The cache passed in is deleted when its kind no longer matches, so the caller must replace
    // its pointer with the result. The result is null when the font's kind is unknown.
    delete pCache;
    return CreateTextCache(m_textCacheKind);
}

namespace
{

// The frame of a text: axes at the origin, one unit a screen pixel (m model units), scaled by (sx, sy)
// and moved by the anchor offset.
CTransformation TextFrame(const CVector3d& X, const CVector3d& Y, const CVector3d& Z, const CPoint3d& origin,
                          double m, double sx, double sy, const CVector3d& anchor)
{
    CTransformation frame(X, Y, Z, origin);
    CTransformation scale = CTransformation::Scaling(m * sx, m * sy, 1.0);
    // The anchor is measured in the text's pixels, so it is applied before the scaling. Negative
    // scales therefore turn the block about the anchor point instead of shifting it away.
    return frame * scale * CTransformation::Translation(anchor);
}

// Parameter at which the ray meets the plane; false when it runs parallel to it.
bool IntersectRay(const CPoint3d& start, const CVector3d& direction, const CPlane& plane, double& t)
{
    const CVector3d normal(plane.GetNormal());
    const double denominator = normal.Dot(direction);
    if (std::fabs(denominator) < 1e-12)
        return false;
    // A start 4 above the plane with a direction of -2 along the normal gives t = -4 / -2 = 2. A
    // negative t means that the plane lies behind the start.
    t = -plane.SignedDistanceTo(start) / denominator;
    return std::isfinite(t);
}

} // namespace

bool CKvFont::SetupTextTransform(IModelView* pView, IDrawingBase* pDrawing, bool bApplyToGL,
                                 const CPoint3d& point, const CString& text, int alignment,
                                 bool bScreenAligned, const CPlane* pPlane, bool bKeepReadable, int width,
                                 int height, CVector3d& W, CVector3d& H) const
{
    // On success two transformations are left pushed on pDrawing, and the caller must pop both. On
    // failure none is left, so the caller must not pop. W and H come back in the text's pixels.
    if (pView == nullptr || pDrawing == nullptr)
        return false;
    std::vector<CString> lines;
    const int count = SplitTextIntoLines(text, lines);
    W = CVector3d(width, 0.0, 0.0);
    H = CVector3d(0.0, height, 0.0);
    const CVector3d anchor = ComputeAnchorOffset(W, H, alignment, count);
    const double pixelScale = pView->GetPixelScale();
    // The text was measured in display pixels, which include the pixel scale, so it is divided out
    // again: 20 points at a scale of 2 are 40 pixels, and 40 * 0.5 brings back 20.
    double sx = pixelScale != 0.0 ? 1.0 / pixelScale : 1.0;
    double sy = sx;

    const CTransformation T = pDrawing->GetTransformation();
    if (bKeepReadable && !bScreenAligned)
    {
        // The view projects local points through its own accumulated transformation.
        const CPoint3d corners[3] = {point, point + CVector3d(1.0, 0.0, 0.0),
                                     point + CVector3d(0.0, 1.0, 0.0)};
        CPoint3d screen[3];
        bool bProjected = true;
        for (int i = 0; i < 3; ++i)
            bProjected = pView->ModelToScreen(corners[i], &screen[i]) && bProjected;
        CVector3d u(screen[1].m_x - screen[0].m_x, screen[1].m_y - screen[0].m_y, 0.0);
        CVector3d v(screen[2].m_x - screen[0].m_x, screen[2].m_y - screen[0].m_y, 0.0);
        if (bProjected && u.Normalize() && v.Normalize())
        {
            // With u = (1, 0) and v = (0, -1) on screen the product is -1 and nothing changes.
            // With v = (0, 1) it is 1, the text is seen mirrored, and y is flipped.
            if (u.Cross(v).m_z > 0.0)
                sy = -sy;
            // Nearly vertical text is judged by u.m_y instead, so small changes of sign in u.m_x
            // do not make it jump round. Negating both scales is a half turn: u = (-0.05, -0.99)
            // stays as it is, while (-0.5, 0.8) is turned below.
            if (std::fabs(u.m_x) < 0.1)
            {
                if (u.m_y > 0.0)
                {
                    sx = -sx;
                    sy = -sy;
                }
            }
            else if (u.m_x < 0.0)
            {
                sx = -sx;
                sy = -sy;
            }
        }
    }

    CPoint3d p = point;
    T.Transform(p);
    CVector3d X(T.GetXAxis()), Y(T.GetYAxis()), Z(T.GetZAxis());
    // Pushing the inverse cancels the drawing's transformation, so the frame can be given in model
    // coordinates. T is a copy, and its axes and the moved point were taken beforehand.
    pDrawing->PushTransform(T.GetInverse(), bApplyToGL);
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (bScreenAligned && pDefinition != nullptr)
    {
        X = CVector3d(pDefinition->GetXAxis());
        Y = CVector3d(pDefinition->GetYAxis());
        Z = X.Cross(Y);
    }
    const double m = pView->PixelsToModel(1, p);
    CTransformation frame = TextFrame(X, Y, Z, p, m, sx, sy, anchor);

    // Screen-aligned text tied to a plane is pulled towards the eye until its deepest corner
    // reaches that plane, so that the plane does not cut through the block.
    if (pPlane != nullptr && bScreenAligned && pDefinition != nullptr)
    {
        const CCamera& camera = pDefinition->GetCamera();
        const CPoint3d eye = camera.GetEye();
        // The block in model coordinates through the frame.
        CPoint3d origin(0.0, 0.0, 0.0);
        frame.Transform(origin);
        CVector3d Wm = W, Hm = H;
        frame.Transform(Wm);
        frame.Transform(Hm);
        CVector3d N(pPlane->GetNormal());
        if (pPlane->SignedDistanceTo(eye) < 0.0)
            N = N * -1.0;
        CVector3d wUnit = Wm, hUnit = Hm;
        if (wUnit.Normalize() && hUnit.Normalize())
        {
            const CVector3d n = wUnit.Cross(hUnit);
            // The double product is the part of N within the block's plane, reversed, so d points
            // where the block sinks deepest behind the plane. With N = (0, 0, 1) and n = (0, 0.6,
            // 0.8) it is (0, 0.48, -0.36). For a block parallel to the plane it is zero, and any
            // corner serves equally well.
            CVector3d d = N.Cross(n).Cross(n);
            d.Normalize();
            CPoint3d corner = origin;
            if (d.Dot(Wm) >= 0.0)
                corner = corner + Wm;
            if (d.Dot(Hm) >= 0.0)
                corner = corner + Hm;
            const bool bPerspective = camera.GetPerspective();
            // In perspective t is the fraction of the way to the eye, with 1 at the eye itself; in
            // a parallel view it is a distance along the block's normal.
            CVector3d ray = bPerspective ? eye - corner : n;
            if (!bPerspective && ray.Dot(eye - corner) < 0.0)
                ray = ray * -1.0;
            double t = 0.0;
            if (!IntersectRay(corner, ray, *pPlane, t))
            {
                // The inverse pushed above is taken off again, so that failure leaves the stack as
                // it was.
                pDrawing->PopTransform(bApplyToGL);
                return false;
            }
            // Zero or a negative t means that the deepest corner is already on or before the
            // plane, so the frame stays as it is.
            if (t > 0.0)
            {
                // No nearer than a hundredth of the depth range beyond the near plane.
                const CVector3d viewDirection(camera.GetDirection());
                // With near at 1 and far at 101 the limit lies at depth 2. The smaller parameter
                // wins, so a plane close to the eye cannot pull the text through the near plane.
                const CPoint3d limitPoint =
                    eye + viewDirection * (pDefinition->GetNear() +
                                           (pDefinition->GetFar() - pDefinition->GetNear()) / 100.0);
                double tLimit = 0.0;
                if (IntersectRay(corner, ray, CPlane(limitPoint, camera.GetDirection()), tLimit) &&
                    tLimit < t)
                    t = tLimit;
                // The origin moves by the same parameter along its own ray.
                const CVector3d originRay = bPerspective ? eye - origin : ray;
                origin = origin + originRay * t;
                // The anchor offset is already contained in the origin, which was carried through
                // the first frame; adding it again would shift the text twice.
                frame = TextFrame(X, Y, Z, origin, m, sx, sy, CVector3d(0.0, 0.0, 0.0));
            }
        }
    }
    pDrawing->PushTransform(frame, bApplyToGL);
    return true;
}

void CKvFont::DrawText(IModelView* pView, const CPoint3d& point, const CString& text, int alignment,
                       int justification, const tavrel::utils::CColor* pColor, bool bFrame, bool bText,
                       bool bScreenAligned, const CPlane* pPlane, bool bKeepReadable, IGLTextCache* pCache)
{
    if (pView == nullptr)
        return;
    ComputePixelSize();
    // Without a cache from the caller the text is prepared anew for this call and dropped at its
    // end.
    CGLTextImageCache temporary;
    if (pCache == nullptr)
        pCache = &temporary;
    DrawCachedText(text, justification, pView, point, pCache);
    const int width = pCache->GetWidth();
    const int height = pCache->GetHeight();
    CVector3d W, H;
    // The block's size comes from the cache, so the text has to be loaded before this call.
    if (!SetupTextTransform(pView, pView, true, point, text, alignment, bScreenAligned, pPlane, bKeepReadable,
                            width, height, W, H))
        return;
    if (bFrame)
    {
        pView->Begin(GL_LINE_LOOP);
        pView->Vertex(0.0, 0.0, 0.0);
        pView->Vertex(W.m_x, W.m_y, 0.0);
        pView->Vertex(W.m_x + H.m_x, W.m_y + H.m_y, 0.0);
        pView->Vertex(H.m_x, H.m_y, 0.0);
        pView->End();
    }
    if (bText)
    {
        if (pColor != nullptr)
            pView->SetColor(*pColor);
        // The negative offset draws the text slightly nearer in depth, so it is not lost in a
        // surface that it lies on.
        pView->PushPolygonOffset(true, -2.5, -2.5);
        pCache->Draw();
        pView->PopPolygonOffset();
    }
    // Takes off the frame and then the inverse that SetupTextTransform pushed.
    pView->PopTransform(true);
    pView->PopTransform(true);
}

void CKvFont::DrawScreenAlignedText(IModelView* pView, const CPoint3d& point, const CString& text,
                                    int alignment, int justification, const tavrel::utils::CColor* pColor,
                                    bool bFrame, bool bText, const CPlane* pPlane)
{
    DrawText(pView, point, text, alignment, justification, pColor, bFrame, bText, true, pPlane, false,
             nullptr);
}

void CKvFont::DrawPlanarText(IModelView* pView, const CPoint3d& point, const CString& text, int alignment,
                             int justification, const tavrel::utils::CColor* pColor, bool bFrame, bool bText,
                             bool bKeepReadable)
{
    DrawText(pView, point, text, alignment, justification, pColor, bFrame, bText, false, nullptr,
             bKeepReadable, nullptr);
}

int CKvFont::PickText(IPickHelper* pHelper, CDrawingElement* pElement, const CPoint3d& point,
                      const CString& text, int alignment, int, bool bScreenAligned, bool bKeepReadable,
                      const CPlane*, bool bExtraPop)
{
    if (pHelper == nullptr)
        return 0;
    IModelView* pView = pHelper->GetView();
    if (pView == nullptr)
        return 0;
    // Picking measures the text directly and needs no cache. An empty measure gives a quad without
    // area at the text's place.
    const CBoundingBox2d box = MeasureText(pView, text, point);
    const int width = box.IsEmpty() ? 0 : static_cast<int>((box.XRange().GetMax() - box.XRange().GetMin()));
    const int height = box.IsEmpty() ? 0 : static_cast<int>((box.YRange().GetMax() - box.YRange().GetMin()));
    CVector3d W, H;
    // The transformations are pushed on the pick helper, and false keeps them out of the OpenGL
    // matrices.
    if (!SetupTextTransform(pView, pHelper, false, point, text, alignment, bScreenAligned, nullptr,
                            bKeepReadable, width, height, W, H))
        return 0;
    CPoint3d corners[4] = {CPoint3d(0.0, 0.0, 0.0), CPoint3d(W.m_x, W.m_y, 0.0),
                           CPoint3d(W.m_x + H.m_x, W.m_y + H.m_y, 0.0), CPoint3d(H.m_x, H.m_y, 0.0)};
    // The corners pass through model coordinates because the stack changes between the two steps:
    // they are read under the text's frame and tested under the transformation that remains after
    // the pops.
    const CTransformation toModel = pHelper->GetTransformation();
    for (CPoint3d& corner : corners)
        toModel.Transform(corner);
    pHelper->PopTransform(false);
    pHelper->PopTransform(false);
    // The extra pop removes one more level from the helper's stack, so the quad is tested in the
    // space below it.
    if (bExtraPop)
        pHelper->PopTransform(false);
    const CTransformation toLocal = pHelper->GetInverseTransformation();
    for (CPoint3d& corner : corners)
        toLocal.Transform(corner);
    return PickQuadAsFace(pElement, corners, pHelper);
}
