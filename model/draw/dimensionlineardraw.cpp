// Linear dimensions seen through a view: the measured length, where the text stands, the length on
// screen, drawing and picking.
#include "model/text/dimensionlinear.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <utility>

#include "foundation/lengthformatter.h"
#include "geometry/tolerance.h"
#include "model/draw/activesectionplanestack.h"
#include "model/options/renderingoptions.h"
#include "model/root/modelhost.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

// A length or count the text shows, taken toward zero and kept within an int.
int SaturatedPixels(double value)
{
    // Written as a negated comparison so that a NaN also ends up as 0.
    if (!(value > 0.0))
        return 0;
    // Converting a double beyond int's range is undefined in C++, so large values are capped
    // first. Otherwise the fraction is dropped: 12.9 gives 12.
    return value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

} // namespace

// ---- measuring and placing the text

CString CDimensionLinear::GetValueText(IModelView* pView, int*)
{
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CTransformation M = pView != nullptr ? pView->GetTransformation() : CTransformation();
    // The ends of the dimension line are taken through the view's transformation before measuring,
    // so a local length of 5 under a uniform scale of 2 reads as 10. Without a view the local
    // length is shown.
    const CVector3d span = M * points[3] - M * points[2];
    // A span within the length tolerance reads as exactly 0. Comparing squares avoids a root for
    // that test.
    const double length = span.LengthSquared() <= g_lengthTolerance * g_lengthTolerance ? 0.0 : span.Length();
    return StyledValueText(CLengthFormatter().Format(length));
}

CPoint3d CDimensionLinear::GetTextAnchor(IModelView* pView, const CPoint3d& A, const CPoint3d& B) const
{
    // Zero puts the text midway between the ends. Otherwise only the sign of m_textOutside counts:
    // negative goes before A, positive beyond B, by one text height at that end. For ends at 0 and
    // 10 and a height of 2, the anchor is at -2 or 12.
    if (m_textOutside == 0.0)
        return A + (B - A) * 0.5;
    CUnitVector3d u(A, B);
    if (m_textOutside < 0.0)
        return A - LinearAxis(u) * GetTextHeight(pView, A);
    return B + LinearAxis(u) * GetTextHeight(pView, B);
}

bool CDimensionLinear::PlaceText(IModelView* pView, const CPoint3d& P, const CPoint3d& A, const CPoint3d& B,
                                 bool bSameSide, const CVector3d& X, const CVector3d& Yin, int& alignment,
                                 CPoint3d& T) const
{
    // The result tells the caller whether the dimension line has to be broken around the text. X
    // and Yin are the dimension's axes in the same coordinates as P, so the method serves both
    // local and model points.
    bool bResult = true;
    T = P;
    if (!IsTextAligned())
    {
        // Text parallel to the screen is centred on the anchor, and the line is broken around it.
        alignment = 4;
    }
    else
    {
        CVector3d Y = Yin;
        CDimensionStyle* pStyle = GetDimensionStyle();
        if (pView != nullptr && IsKeepTextReadable())
        {
            // Projecting P and a step along each axis shows how the dimension's x and y run on
            // screen, where y grows downward.
            CPoint3d S0, S1, S2;
            pView->ModelToScreen(P, &S0);
            pView->ModelToScreen(P + Y, &S1);
            pView->ModelToScreen(P + X, &S2);
            CVector3d u = S1 - S0, v = S2 - S0;
            u.Normalize();
            v.Normalize();
            CVector3d c = v.Cross(u);
            c.Normalize();
            // bFirst is true when the frame is seen from behind, bSecond when its x axis runs
            // leftward or nearly straight down. Either alone turns Y down relative to the readable
            // text, so Y is flipped; both together cancel out. Seen from the front with x to the
            // right, both are false and Y stays.
            const bool bFirst = c.m_z > 0.0;
            const bool bSecond = v.m_x < 0.0 || (std::fabs(v.m_x) < 0.1 && v.m_y > 0.0);
            if (bFirst != bSecond)
                Y = -Y;
        }
        // In the drawing frame Y is one unit up or down, so s is the offset, with its sign turned
        // if Y was flipped.
        const double s = Y.m_y * m_offset;
        const double w = pStyle != nullptr ? pStyle->GetLineWidth() : 1.0;
        // The distance is half the line width plus two pixels, rounded: a width of 1 gives 3
        // pixels, a width of 3 gives 4. Without a view it becomes 0, and above and below both fall
        // on P.
        const int k = static_cast<int>(w * 0.5 + 2.0 + 0.5);
        const double m = pView != nullptr ? pView->PixelsToModel(k, P) : 0.0;
        const CPoint3d above = P + Y * m;
        const CPoint3d below = P - Y * m;
        switch (m_textPosition)
        {
        case 0:
            // Alignment 1 stands the text on its anchor, so it rises clear of the line, which may
            // then stay whole.
            alignment = 1;
            T = above;
            bResult = false;
            break;
        case 1:
            alignment = 4;
            break;
        case 2:
            alignment = 7;
            T = below;
            bResult = false;
            break;
        case 3:
        case 4:
        {
            // Position 3 hangs the text below when both extension lines come from above; 4 the other way.
            const bool bBelow = (bSameSide && s < 0.0) == (m_textPosition == 3);
            // With both extension lines on one side and s negative, position 3 goes below and
            // position 4 above. When that condition does not hold, the two swap.
            alignment = bBelow ? 7 : 1;
            T = bBelow ? below : above;
            bResult = false;
            break;
        }
        default:
            // An unlisted position keeps the caller's alignment, which is why callers set J to 4
            // beforehand.
            break;
        }
    }
    if (!IsBelowTolerance(m_textOutside))
    {
        // Outside text overrides the choice made above, so T goes back to the anchor, undoing any
        // shift above or below the line.
        T = P;
        const CPoint3d E = m_textOutside < 0.0 ? A : B;
        CPoint3d sp, se;
        if (pView != nullptr)
        {
            pView->ModelToScreen(P, &sp);
            pView->ModelToScreen(E, &se);
        }
        // This points on screen from the end of the line to the text. The text then grows away
        // from that end: alignment 3 if it lies to the right, 5 if to the left. Close to vertical,
        // up counts as right and down as left.
        CVector3d w = sp - se;
        w.m_z = 0.0;
        w.Normalize();
        if (w.m_x > 0.1)
            alignment = 3;
        else if (w.m_x < -0.1)
            alignment = 5;
        else
            alignment = w.m_y < 0.0 ? 3 : 5;
        // The text stands past the end, so there is nothing on the line to break around.
        bResult = false;
    }
    return bResult;
}

bool CDimensionLinear::GetTextPlacement(IModelView* pView, CPoint3d& anchor, int& alignment,
                                        int& justification)
{
    justification = 1;
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    // The points come in the dimension's frame; this takes them to the coordinates in which the
    // anchor is handed back.
    const CPoint3d A = frame * points[2];
    const CPoint3d B = frame * points[3];
    const CPoint3d P = GetTextAnchor(pView, A, B);
    CVector3d d1, d2;
    const bool bSameSide = GetExtensionDirections(points[0], points[1], d1, d2);
    // In model coordinates the dimension's own axes stand for the frame's x and y.
    return PlaceText(pView, P, A, B, bSameSide, LinearAxis(frame.GetXAxis()), LinearAxis(frame.GetYAxis()),
                     alignment, anchor);
}

int CDimensionLinear::GetPixelLength(IModelView* pView)
{
    if (pView == nullptr)
        return 0;
    CTransformation frame;
    CPoint3d points[6];
    GetLocalGeometry(frame, points);
    const CPoint3d A = frame * points[2];
    const CPoint3d B = frame * points[3];
    const double squared = (B - A).LengthSquared();
    const double len = squared <= g_lengthTolerance * g_lengthTolerance ? 0.0 : std::sqrt(squared);
    // The model size of a pixel is taken at the text's anchor because it can vary with depth. A
    // length of 50 at 0.4 units per pixel gives 125; a size that is not positive gives 0.
    const double p = pView->PixelsToModel(1, GetTextAnchor(pView, A, B));
    if (!(p > 0.0))
        return 0;
    return SaturatedPixels(len / p);
}

// ---- drawing and picking

void CDimensionLinear::DrawDimension(IModelView* pView, bool bDrawNormally)
{
    if (pView == nullptr)
        return;
    CTransformation frame;
    CPoint3d P[6];
    GetLocalGeometry(frame, P);
    // From here on everything is in the dimension's frame, with the dimension line in the plane z
    // = 0.
    pView->PushTransform(frame, true);
    CActiveSectionPlaneStack* pSections = pView->GetActiveSectionPlaneStack();
    if (pSections != nullptr && !pSections->IsEmpty())
    {
        // If a section plane cuts away either measured point, the whole dimension is dropped. The
        // pop keeps the transform stack balanced on this early way out.
        if (!pSections->IsPointVisible(P[0]) || !pSections->IsPointVisible(P[1]))
        {
            pView->PopTransform(true);
            return;
        }
    }
    // Clipping is switched off only after that test, so a dimension that passes is drawn complete.
    // No return may come between here and the matching EnableClipPlanes.
    if (pSections != nullptr)
        pSections->DisableClipPlanes(-1);

    // The points measured, for whoever checks where a selected dimension took them from.
    if (IsSelected() && GetModelHost().IsDebugMenuDisplayed())
    {
        // Saving the point attributes keeps the changed point size from leaking into later
        // drawing. The size has to be set before Begin, as OpenGL does not accept it inside a
        // primitive.
        glPushAttrib(GL_POINT_BIT);
        const double scale = pView->GetPixelScale();
        glPointSize(static_cast<GLfloat>(5.0 * (scale > 0.0 ? scale : 1.0)));
        pView->Begin(GL_POINTS);
        pView->Vertex(P[0]);
        pView->Vertex(P[1]);
        pView->End();
        glPopAttrib();
    }

    const CPoint3d anchor = GetTextAnchor(pView, P[2], P[3]);
    // The gap is the largest of the active edge effects, not their sum: jitter's 10 with a
    // silhouette width of 4 and a line extension of 12 gives 12.
    int gap = 0;
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions())
    {
        if (pOptions->GetJitterEdges())
            gap = 10;
        if (pOptions->GetDrawSilhouettes() && pOptions->GetSilhouetteWidth() > gap)
            gap = pOptions->GetSilhouetteWidth();
        if (pOptions->GetExtendLines() && pOptions->GetLineExtension() > gap)
            gap = pOptions->GetLineExtension();
    }
    // Extension lines start half of h, plus the pixel gap, away from the measured point and run h
    // past the dimension line. At a text height of 8 that is 1 and 2 units. The pixel part is
    // converted at each point separately.
    const double h = GetTextHeight(pView, anchor) * 0.25;
    const double g1 = h * 0.5 + pView->PixelsToModel(gap, P[0]);
    const double g2 = h * 0.5 + pView->PixelsToModel(gap, P[1]);
    CVector3d d1, d2;
    const bool bSameSide = GetExtensionDirections(P[0], P[1], d1, d2);

    CPoint3d start1 = P[0] + d1 * g1;
    CPoint3d start2 = P[1] + d2 * g2;
    // These are the heights of P[4] and P[5] above or below P[0] and P[1]; where one is not
    // negligible, a leader along z may be needed.
    const double z[2] = {P[4].m_z - P[0].m_z, P[5].m_z - P[1].m_z};
    CPoint3d leaders[4];
    int leaderCount = 0;
    if (!IsBelowTolerance(z[0]) || !IsBelowTolerance(z[1]))
    {
        CVector3d look(0.0, 0.0, 1.0);
        bool bPerspective = false;
        if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        {
            look = LinearAxis(pDefinition->GetCamera().GetDirection());
            // The camera's direction is brought into the dimension's frame, since the leaders run
            // along that frame's z axis.
            pView->GetInverseTransformation().Transform(look);
            bPerspective = pDefinition->GetCamera().GetPerspective();
        }
        CUnitVector3d lookUnit(look);
        const bool bAlongZ = lookUnit.IsParallelTo(CUnitVector3d(0.0, 0.0, 1.0));
        const double gaps[2] = {g1, g2};
        for (int i = 0; i < 2; ++i)
        {
            // In a parallel view straight along z the leader would shrink to a dot, so it is left
            // out. Perspective still shows it.
            if (IsBelowTolerance(z[i]) || (!bPerspective && bAlongZ))
                continue;
            // With a leader, the extension line starts right at the foot so that the two join, and
            // the gap moves to the leader's far end. For z = 5 and a gap of 1.5 the leader stops
            // at 3.5; for z = -5 it stops at -3.5.
            const CPoint3d& foot = P[i];
            (i == 0 ? start1 : start2) = foot;
            const CPoint3d& point = P[4 + i];
            leaders[leaderCount++] = foot;
            leaders[leaderCount++] =
                CPoint3d(point.m_x, point.m_y, point.m_z - (z[i] > 0.0 ? gaps[i] : -gaps[i]));
        }
    }
    pView->Begin(GL_LINES);
    pView->Vertex(start1);
    pView->Vertex(P[2] + d1 * h);
    pView->Vertex(start2);
    pView->Vertex(P[3] + d2 * h);
    for (int i = 0; i < leaderCount; ++i)
        pView->Vertex(leaders[i]);
    pView->End();

    const CPlane plane(0.0, 0.0, 1.0, 0.0);
    // Coincident ends give no direction for the arrows. Otherwise each head opens toward the
    // opposite end.
    if (P[2] != P[3])
    {
        DrawDimensionArrow(pView, plane, P[2], CUnitVector3d(P[2], P[3]));
        DrawDimensionArrow(pView, plane, P[3], CUnitVector3d(P[3], P[2]));
    }

    int noPlaceholder = 0;
    const CString text = GetDisplayText(pView, &noPlaceholder);
    const CColor color = GetOverrideColor(noPlaceholder != 0);
    int J = 4;
    CPoint3d T;
    const bool bBroken = PlaceText(pView, anchor, P[2], P[3], bSameSide, CVector3d(1.0, 0.0, 0.0),
                                   CVector3d(0.0, 1.0, 0.0), J, T);
    // Outside text stands a text height past the line's end, and this piece bridges that distance.
    if (!IsBelowTolerance(m_textOutside))
    {
        pView->Begin(GL_LINES);
        pView->Vertex(m_textOutside < 0.0 ? P[2] : P[3]);
        pView->Vertex(T);
        pView->End();
    }
    CKvFont* pFont = GetFont();
    // A broken line is drawn in two pieces around the text, except in draw mode 3, where it stays
    // whole. In the broken case T is still the anchor, so the gap and the text agree.
    if (pView->GetDrawMode() == 3 || !bBroken)
    {
        pView->Begin(GL_LINES);
        pView->Vertex(P[2]);
        pView->Vertex(P[3]);
        pView->End();
    }
    else
    {
        DrawDimensionLine(pView, P[2], P[3], anchor, pFont, text, J, IsTextAligned());
    }
    // An override colour with an RGBA of 0 is passed as null, meaning no override.
    pView->DrawText(pFont, T, text, J, 1, color.GetRGBA() != 0 ? &color : nullptr, !bDrawNormally,
                    bDrawNormally, !IsTextAligned(), &plane, IsKeepTextReadable(), GetTextCache());
    pView->PopTransform(true);
    if (pSections != nullptr)
        pSections->EnableClipPlanes(-1);
}

int CDimensionLinear::Pick(IPickHelper& pick)
{
    if (!pick.IsElementVisible(this))
        return 0;
    CTransformation frame;
    CPoint3d local[6];
    GetLocalGeometry(frame, local);
    CPoint3d P[6];
    // No frame is pushed yet, so the section and segment tests need the points in model
    // coordinates.
    for (int i = 0; i < 6; ++i)
        P[i] = frame * local[i];
    CActiveSectionPlaneStack* pSections = pick.GetActiveSectionPlaneStack();
    // A dimension cut away by a section plane answers 2, apart from the 0 of a miss and the 1 of a
    // hit on a line.
    if (pSections != nullptr && (!pSections->IsPointVisible(P[0]) || !pSections->IsPointVisible(P[1])))
        return 2;
    // Section planes have been dealt with by the test above and are ignored for the rest. All
    // paths below run on to the reset at the end.
    pick.SetIgnoreSectionPlanes(true);
    // The value -1 means undecided and leaves the answer to the text.
    int result = -1;
    const int method = pick.GetPickMethod();
    if (method == kPickPoint || method == kPickCrossing)
    {
        // These are the first extension line, the dimension line and the second extension line;
        // touching one of them is enough.
        const std::pair<int, int> segments[3] = {{0, 2}, {2, 3}, {3, 1}};
        for (const auto& [from, to] : segments)
        {
            if ((pick.TestSegment(P[from], P[to]) & 1) != 0)
            {
                result = 1;
                break;
            }
        }
    }
    else
    {
        // For the other pick methods one point that does not test as 1 settles the answer as 0. If
        // all six pass, the text still has to be tested.
        for (const CPoint3d& p : P)
        {
            if (pick.TestPoint(p) != 1)
            {
                result = 0;
                break;
            }
        }
    }
    if (result < 0)
    {
        // The text test runs in the dimension's frame, like its drawing.
        IModelView* pView = pick.GetView();
        pick.PushTransform(frame, false);
        const CPoint3d anchor = GetTextAnchor(pView, local[2], local[3]);
        CVector3d d1, d2;
        const bool bSameSide = GetExtensionDirections(local[0], local[1], d1, d2);
        int J = 4;
        CPoint3d T;
        // The placement is repeated with the same inputs as in DrawDimension, so the text is
        // picked where it is drawn. The result about breaking the line is not needed.
        PlaceText(pView, anchor, local[2], local[3], bSameSide, CVector3d(1.0, 0.0, 0.0),
                  CVector3d(0.0, 1.0, 0.0), J, T);
        const CString text = GetDisplayText(pView, nullptr);
        CKvFont* pFont = GetFont();
        // Without a font there is no text to test and the pick ends as 0, even if all points
        // passed.
        result = pFont != nullptr ? pFont->PickText(&pick, this, T, text, J, 1, !IsTextAligned(),
                                                    IsKeepTextReadable(), nullptr, false)
                                  : 0;
        // The font leaves the frame to its caller whether or not it could place the text.
        pick.PopTransform(false);
    }
    pick.SetIgnoreSectionPlanes(false);
    return result;
}
