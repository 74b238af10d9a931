// Radius and diameter dimensions seen through a view: where the text stands, the measured value, the
// length on screen, drawing and picking.
#include "model/text/dimensionradial.h"

#include <GL/gl.h>

#include <climits>
#include <cmath>

#include "foundation/lengthformatter.h"
#include "geometry/tolerance.h"
#include "model/draw/activesectionplanestack.h"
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

CVector3d RadialAxis(const CUnitVector3d& u)
{
    return CVector3d(u.X(), u.Y(), u.Z());
}

} // namespace

// ---- text

bool CDimensionRadial::PlaceText(IModelView* pView, const CPoint3d& L0, const CPoint3d& L1,
                                 const CPlane& plane, CPoint3d& T, int& alignment, int& justification) const
{
    T = L0;
    // A diameter whose leader value lies from 0 to 1 carries its text centred on the line itself.
    // False tells the caller that the text needs no leader beside it.
    if (m_bDiameter && m_leader >= 0.0 && m_leader <= 1.0)
    {
        alignment = 4;
        justification = 1;
        return false;
    }
    CPoint3d s0, s1;
    if (pView != nullptr)
    {
        pView->ModelToScreen(L0, &s0);
        pView->ModelToScreen(L1, &s1);
    }
    // The text goes on the side of L1 on which L0 appears on screen. With L0 at x = 220 and L1 at
    // 180 it grows to the right; equal x also counts as right.
    const bool bRight = s0.m_x - s1.m_x >= 0.0;
    alignment = bRight ? 3 : 5;
    justification = bRight ? 0 : 2;
    CVector3d v(1.0, 0.0, 0.0);
    if (pView != nullptr && pView->GetViewDefinition() != nullptr)
        v = RadialAxis(pView->GetViewDefinition()->GetXAxis());
    // The view's horizontal is brought into the dimension's coordinates, where the leader points
    // and the plane are given.
    if (pView != nullptr)
        pView->GetInverseTransformation().Transform(v);
    if (!bRight)
        v = -v;
    const CVector3d n = RadialAxis(plane.GetNormal());
    // The two cross products lay the horizontal into the dimension's plane. For n = (0, 0, 1) and
    // v = (0.6, 0, 0.8), q becomes (0, 1, 0) and inPlane (1, 0, 0), of full length despite the
    // tilt.
    CVector3d q = n.Cross(v);
    // When the horizontal runs along the plane's normal it has no direction in the plane, so the
    // text stays at L0.
    if (!q.Normalize())
        return true;
    const CVector3d inPlane = q.Cross(n);
    // The text stands one text height from L0; DrawDimension draws a short line across that
    // distance.
    T = L0 + inPlane * GetTextHeight(pView, L0);
    return true;
}

bool CDimensionRadial::GetTextPlacement(IModelView* pView, CPoint3d& anchor, int& alignment,
                                        int& justification)
{
    CPoint3d L0, L1, L2;
    GetLeaderPoints(L0, L1, L2);
    return PlaceText(pView, L0, L1, GetPlane(), anchor, alignment, justification);
}

CString CDimensionRadial::GetValueText(IModelView* pView, int*)
{
    const CArc3d arc = GetArc();
    const double r = arc.m_radius;
    const CVector3d scales =
        pView != nullptr ? pView->GetTransformation().GetScales() : CVector3d(1.0, 1.0, 1.0);
    const double sx = scales.m_x, sy = scales.m_y, sz = scales.m_z;
    auto same = [](double a, double b) { return std::fabs(a - b) <= g_lengthTolerance; };
    const CUnitVector3d normal = arc.GetNormal();
    double value = 0.0;
    // A circle has one radius only if the two scales in its plane agree. With scales (2, 2, 5) and
    // the normal along z, a radius of 3 reads as 6; with the normal along x it becomes an ellipse,
    // and the text is a plain question mark.
    if (same(sx, sy) && same(sx, sz))
        value = r * sx;
    else if (same(sx, sy) && normal == CUnitVector3d(0.0, 0.0, 1.0))
        value = r * sx;
    else if (same(sx, sz) && normal == CUnitVector3d(0.0, 1.0, 0.0))
        value = r * sx;
    else if (same(sy, sz) && normal == CUnitVector3d(1.0, 0.0, 0.0))
        value = r * sy;
    else
        return CString(u"?");
    // Doubling comes before formatting, so any rounding by the formatter applies to the diameter,
    // not to the radius.
    if (m_bDiameter)
        value *= 2.0;
    CString text = StyledValueText(CLengthFormatter().Format(value));
    CDimensionStyle* pStyle = GetDimensionStyle();
    if (pStyle != nullptr && pStyle->GetShowPrefix())
    {
        // The prefix goes in front after the value has been styled, and the question mark above
        // returns before ever getting one.
        CString prefix;
        prefix.LoadString(m_bDiameter ? 21441 : 21440);
        text = prefix + text;
    }
    return text;
}

int CDimensionRadial::GetPixelLength(IModelView* pView)
{
    if (pView == nullptr)
        return 0;
    const CArc3d arc = GetArc();
    const double length = m_bDiameter ? 2.0 * arc.m_radius : arc.m_radius;
    // The pixel size is taken at the arc's centre. A radius of 10 at 0.5 units per pixel gives 20,
    // or 40 for a diameter.
    const double p = pView->PixelsToModel(1, arc.m_centre);
    if (!(p > 0.0))
        return 0;
    const double pixels = length / p;
    // The negated test also turns a NaN into 0, and the cap below avoids an undefined conversion
    // to int.
    if (!(pixels > 0.0))
        return 0;
    return pixels >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(pixels);
}

// ---- drawing and picking

void CDimensionRadial::DrawDimension(IModelView* pView, bool bDrawNormally)
{
    if (pView == nullptr)
        return;
    CPoint3d L0, L1, L2;
    GetLeaderPoints(L0, L1, L2);
    CActiveSectionPlaneStack* pSections = pView->GetActiveSectionPlaneStack();
    // Only points on the arc count: L1, and L2 for a diameter. The test comes before the clip
    // planes are switched off, so this return has nothing to restore.
    if (pSections != nullptr &&
        (!pSections->IsPointVisible(L1) || (m_bDiameter && !pSections->IsPointVisible(L2))))
        return;
    if (pSections != nullptr)
        pSections->DisableClipPlanes(-1);
    CKvFont* pFont = GetFont();
    const bool bAligned = IsTextAligned();
    int noPlaceholder = 0;
    const CString text = GetDisplayText(pView, &noPlaceholder);
    const CColor color = GetOverrideColor(noPlaceholder != 0);
    const CPlane plane = GetPlane();
    CPoint3d T;
    int alignment = 4, justification = 1;
    // The placement has to come before any line, because T and the alignment decide where a
    // diameter's line is broken.
    const bool bBeside = PlaceText(pView, L0, L1, plane, T, alignment, justification);

    auto segment = [pView](const CPoint3d& a, const CPoint3d& b)
    {
        pView->Begin(GL_LINES);
        pView->Vertex(a);
        pView->Vertex(b);
        pView->End();
    };
    if (m_bDiameter)
    {
        // DrawDimensionLine opens the line only if the text's box crosses it, so a diameter with
        // its text beside it can take the same path.
        if (pView->GetDrawMode() != 3)
            DrawDimensionLine(pView, L1, L2, T, pFont, text, alignment, bAligned);
        else
            segment(L1, L2);
        // Coincident points give no direction for the arrows. Otherwise each head opens toward the
        // opposite end.
        if (L1 != L2)
        {
            DrawDimensionArrow(pView, plane, L1, CUnitVector3d(L1, L2));
            DrawDimensionArrow(pView, plane, L2, CUnitVector3d(L2, L1));
        }
        // With its text on the line, a diameter needs no leader.
        if (bBeside)
            segment(L0, L1);
    }
    else
    {
        segment(L0, L1);
        if (L0 != L1)
            DrawDimensionArrow(pView, plane, L1, CUnitVector3d(L1, L0));
    }
    // For a radius PlaceText returns true in every case, so this short line from the leader to the
    // text is always part of it.
    if (bBeside)
        segment(L0, T);

    CPoint3d at = T;
    if (bAligned)
    {
        // Aligned text is drawn in a frame with its origin at T, built on the plane's normal; the
        // anchor therefore becomes the origin. The pop below must stay under the same condition.
        pView->PushTransform(CTransformation(T, plane.GetNormal()), true);
        at = CPoint3d(0.0, 0.0, 0.0);
    }
    pView->DrawText(pFont, at, text, alignment, justification, color.GetRGBA() != 0 ? &color : nullptr,
                    !bDrawNormally, bDrawNormally, !bAligned, &plane, IsKeepTextReadable(), GetTextCache());
    if (bAligned)
        pView->PopTransform(true);
    if (pSections != nullptr)
        pSections->EnableClipPlanes(-1);
}

int CDimensionRadial::Pick(IPickHelper& pick)
{
    if (!pick.IsElementVisible(this))
        return 0;
    CPoint3d L0, L1, L2;
    GetLeaderPoints(L0, L1, L2);
    CActiveSectionPlaneStack* pSections = pick.GetActiveSectionPlaneStack();
    // The same points decide as in drawing, so a dimension left undrawn by a section plane answers
    // 2 here.
    if (pSections != nullptr &&
        (!pSections->IsPointVisible(L1) || (m_bDiameter && !pSections->IsPointVisible(L2))))
        return 2;
    pick.SetIgnoreSectionPlanes(true);
    // The value -1 means undecided: no line was touched, or all points passed, and the text has
    // the last word.
    int result = -1;
    const int method = pick.GetPickMethod();
    if (method == kPickPoint || method == kPickCrossing)
    {
        // Touching the leader is enough, or for a diameter also the line across the arc.
        if ((pick.TestSegment(L0, L1) & 1) != 0 || (m_bDiameter && (pick.TestSegment(L1, L2) & 1) != 0))
            result = 1;
    }
    else if (pick.TestPoint(L0) != 1 || pick.TestPoint(L1) != 1 || (m_bDiameter && pick.TestPoint(L2) != 1))
    {
        result = 0;
    }
    if (result < 0)
    {
        IModelView* pView = pick.GetView();
        const CString text = GetDisplayText(pView, nullptr);
        CPoint3d T;
        int alignment = 4, justification = 1;
        // This repeats the placement used for drawing, so the text is picked where it is seen. No
        // frame is pushed, as the leader points are already in the dimension's coordinates.
        PlaceText(pView, L0, L1, GetPlane(), T, alignment, justification);
        CKvFont* pFont = GetFont();
        // Without a font the answer is 0, even when all the points passed.
        result = pFont != nullptr ? pFont->PickText(&pick, this, T, text, alignment, justification,
                                                    !IsTextAligned(), IsKeepTextReadable(), nullptr, false)
                                  : 0;
    }
    // Each path after the section test reaches this line, so the pick helper heeds section planes
    // again for the next element.
    pick.SetIgnoreSectionPlanes(false);
    return result;
}
