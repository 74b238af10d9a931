// Texts seen through a view: the leader's points in camera and model terms, drawing, visibility,
// picking and bounds.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/components/componentinstance.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/globjecttable.h"
#include "model/draw/gltextcache.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimension.h"
#include "model/text/font.h"
#include "model/text/text.h"
#include "model/topology/face.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

// Lengths below this count as no leader at all. It is also the slack when near depths are compared
// and the distance at which an attach point coincides with the eye.
constexpr double kLeaderTolerance = 0.001;
// |viewing direction . plane normal| below this, a text that hides out of plane is seen edge-on.
constexpr double kOutOfPlaneLimit = 0.6;
// Two bits on, two bits off.
constexpr unsigned short kDimmedStipple = 0x3333;
// Draw mode in which a screen text is not picked and the viewport and depth tests are skipped.
constexpr int kMeasuringExtents = 4;

CVector3d AsVector(const CUnitVector3d& u)
{
    return CVector3d(u.X(), u.Y(), u.Z());
}

// A point of the view's current local coordinates in world coordinates, and back.
CPoint3d ToWorld(IModelView* pView, const CPoint3d& local)
{
    return pView->GetTransformation() * local;
}

CPoint3d ToLocal(IModelView* pView, const CPoint3d& world)
{
    return pView->GetInverseTransformation() * world;
}

// The model point of a screen text's window position: on the plane facing the camera at the model's
// nearest depth, else where the window depth 0.1 unprojects, else on the near plane.
CPoint3d ScreenTextPoint(IModelView* pView, int x, int y)
{
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CPoint2d window(x, y);
    if (pDefinition == nullptr)
        return CPoint3d(0.0, 0.0, 0.0);
    const CCamera& camera = pDefinition->GetCamera();
    const CVector3d direction = AsVector(camera.GetDirection());
    // The model's near depth serves only when it is not in front of the near plane, beyond the
    // tolerance; a point placed nearer than that plane would be clipped away.
    if (pDefinition->GetModelNear() >= pDefinition->GetNear() - kLeaderTolerance)
    {
        // Only the depth of ref matters: it is the point straight ahead of the eye at that
        // distance, and the window position is then unprojected at the same depth.
        const CPoint3d ref = camera.GetEye() + direction * pDefinition->GetModelNear();
        return ToLocal(pView, pDefinition->ScreenPointAtDepth(window, ref));
    }
    CPoint3d model;
    if (pView->ScreenToModel(CPoint3d(x, y, 0.1), &model))
        return model;
    const CPoint3d ref = camera.GetEye() + direction * pDefinition->GetNear();
    return ToLocal(pView, pDefinition->ScreenPointAtDepth(window, ref));
}

} // namespace

// ---- the text cache

void CText::ClearTextCache()
{
    CGLObjectTable::Get().ClearTextCaches(this);
}

void CText::DeleteTextCache()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kTextCache);
}

// ---- editing in the active view's terms

void CText::ChangeLeaderTypeInView(ISketchView* pView, int type)
{
    // The vector must be converted before m_leaderType changes, because the old type tells which
    // terms it is stored in: camera terms for kALeaderView, model terms otherwise.
    m_leaderVector = m_leaderType == kALeaderView ? ViewToModelVector(pView, m_leaderVector)
                                                  : ModelToViewVector(pView, m_leaderVector);
    m_leaderType = type;
    if (const CViewDefinition* pDefinition = pView->GetViewDefinition())
        SetPlaneNormal(pDefinition->GetCamera().GetDirection());
}

void CText::KeepTextSideInView(ISketchView* pView)
{
    // Fixes the side that ComputeLeaderPoints would otherwise choose anew from the leader's
    // direction: an x of 2 gives 1 (right), an x of -2 gives 2 (left). A leader with no length in
    // the view leaves the side unchanged.
    const CVector3d w = GetViewLeaderVector(pView);
    if (w.Length() >= 0.001)
        m_textSide = w.X() >= 0.0 ? 1 : 2;
}

// ---- the leader in camera and model terms

CVector3d CText::ViewToModelVector(IModelView* pView, const CVector3d& vector)
{
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return CVector3d(0.0, 0.0, 0.0);
    // Only x and y are used, so the leader lies parallel to the screen: (2, 3, 5) becomes 2 times
    // the camera's x axis plus 3 times its y axis. The sum is a world vector, which is then
    // carried into local coordinates in place.
    CVector3d world =
        AsVector(pDefinition->GetXAxis()) * vector.X() + AsVector(pDefinition->GetYAxis()) * vector.Y();
    pView->GetInverseTransformation().Transform(world);
    return world;
}

CVector3d CText::ModelToViewVector(IModelView* pView, const CVector3d& vector)
{
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return CVector3d(0.0, 0.0, 0.0);
    const CPoint3d local = GetPoint();
    const CPoint3d p = ToWorld(pView, local);
    const CPoint3d q = ToWorld(pView, local + vector);
    const CCamera& camera = pDefinition->GetCamera();
    const CVector3d direction = AsVector(camera.GetDirection());
    // The leader's end is moved onto the plane through the attach point that faces the camera,
    // along the eye's ray in perspective and along the viewing direction otherwise. With the eye
    // at the origin looking along z, p = (0, 0, 10) and q = (2, 0, 20), the factor is 10 / 20, so
    // onPlane is (1, 0, 10) and d is (1, 0, 0).
    CPoint3d onPlane = q;
    if (camera.GetPerspective())
    {
        const CPoint3d eye = camera.GetEye();
        const double along = CVector3d(q - eye).Dot(direction);
        // A point level with the eye never reaches the plane: it stays where it is.
        if (std::fabs(along) > 1e-12)
            onPlane = eye + CVector3d(q - eye) * (CVector3d(p - eye).Dot(direction) / along);
    }
    else
    {
        onPlane = q - direction * CVector3d(q - p).Dot(direction);
    }
    const CVector3d d(onPlane - p);
    return CVector3d(d.Dot(AsVector(pDefinition->GetXAxis())), d.Dot(AsVector(pDefinition->GetYAxis())), 0.0);
}

// m_leaderVector is stored in model terms for a pushpin leader and in camera terms for a view
// leader, so only the latter depends on the view here. GetViewLeaderVector converts in the
// opposite case.
CVector3d CText::GetModelLeaderVector(IModelView* pView)
{
    if (m_leaderType == kALeaderPushpin)
        return m_leaderVector;
    if (m_leaderType == kALeaderView)
        return ViewToModelVector(pView, m_leaderVector);
    return CVector3d(0.0, 0.0, 0.0);
}

CVector3d CText::GetViewLeaderVector(IModelView* pView)
{
    if (m_leaderType == kALeaderPushpin)
        return ModelToViewVector(pView, m_leaderVector);
    if (m_leaderType == kALeaderView)
        return m_leaderVector;
    return CVector3d(0.0, 0.0, 0.0);
}

CPoint3d CText::GetLeaderEndPoint(IModelView* pView)
{
    // A screen text has no leader end; the origin is only a filler, and its real place comes from
    // ComputeLeaderPoints.
    if (m_leaderType == kALeaderNone)
        return CPoint3d(0.0, 0.0, 0.0);
    return GetPoint() + GetModelLeaderVector(pView);
}

void CText::GetScreenPosition(IModelView* pView, int& x, int& y)
{
    KV_ASSERT(m_leaderType == kALeaderNone);
    int width = 0, height = 0;
    pView->GetStoredViewportSize(width, height);
    // m_x and m_y are fractions of the viewport, so the text keeps its relative place when the
    // window changes size: 0.25 of a width of 800 is device x 200. The casts drop the fraction of
    // a pixel.
    const CPoint2d window = pView->DeviceToScreen(CPoint2d(width * m_x, height * m_y));
    x = static_cast<int>(window.X());
    y = static_cast<int>(window.Y());
}

void CText::BecomeScreenTextInView(ISketchView* pView)
{
    if (pView == nullptr)
        return;
    int width = 0, height = 0;
    pView->GetStoredViewportSize(width, height);
    CPoint3d window;
    // The inverse of GetScreenPosition. An empty viewport would mean a division by zero, and a
    // failed projection gives no position; in both cases the stored fractions stay and only the
    // type changes.
    if (width > 0 && height > 0 && pView->ModelToScreen(GetPoint(), &window))
    {
        const CPoint2d device = pView->ScreenToDevice(CPoint2d(window.m_x, window.m_y));
        SetScreenPosition(device.X() / width, device.Y() / height);
    }
    SetLeaderTypeRaw(kALeaderNone);
    SetToScreenText(false);
}

// Point 0 is the attach point, 1 the leader's end, 2 the end of the drawn line and 3 the text's
// anchor. Drawing, picking and bounds all take their positions from here and so agree. Every
// return leaves all four points set, merged into one where there is nothing to tell them apart.
void CText::ComputeLeaderPoints(IModelView* pView, CPoint3d points[4], int& alignment, int& justification)
{
    alignment = 9;
    justification = 0;
    if (m_leaderType == kALeaderNone)
    {
        CPoint3d point(0.0, 0.0, 0.0);
        if (pView != nullptr)
        {
            int x = 0, y = 0;
            GetScreenPosition(pView, x, y);
            point = ScreenTextPoint(pView, x, y);
        }
        for (int i = 0; i < 4; ++i)
            points[i] = point;
        return;
    }
    points[0] = GetPoint();
    if (m_leaderVector.Length() < kLeaderTolerance)
    {
        for (int i = 1; i < 4; ++i)
            points[i] = points[0];
        return;
    }
    points[1] = GetLeaderEndPoint(pView);
    points[2] = points[3] = points[1];
    if (pView == nullptr)
        return;
    const CVector3d w = GetViewLeaderVector(pView);
    // A leader that runs straight towards or away from the eye has no length on the screen, so it
    // gives no side; the text then sits on the leader's end without a gap.
    if (w.Length() < kLeaderTolerance)
        return;
    // Side 1 puts the text to the right, 0 follows the leader's direction and other values put it
    // to the left. With side 0 and an x of -3, alignment is 10 and justification is 2.
    const bool bRight = m_textSide == 1 || (m_textSide == 0 && w.X() >= 0.0);
    alignment = bRight ? 9 : 10;
    justification = bRight ? 0 : 2;
    const CVector3d gap = CDimension::GetTextGap(pView, GetDrawFont(), points[1], alignment);
    // The line runs one gap past the leader's end and the text starts half a gap further: a gap of
    // 4 puts point 2 at 4 and point 3 at 6 from point 1.
    points[2] = points[1] + gap;
    points[3] = points[1] + gap * 1.5;
}

CPoint3d CText::GetTextAnchor(IModelView* pView)
{
    CPoint3d points[4];
    int alignment = 0, justification = 0;
    ComputeLeaderPoints(pView, points, alignment, justification);
    return points[3];
}

CPoint3d CText::ScreenToAttachPlane(IModelView* pView, const CPoint2d& window)
{
    // Without a view definition the attach point itself is returned, so ScreenOffsetToModelVector
    // then reports no movement.
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (pDefinition == nullptr)
        return GetPoint();
    return ToLocal(pView, pDefinition->ScreenPointAtDepth(window, ToWorld(pView, GetPoint())));
}

CVector3d CText::ScreenOffsetToModelVector(IModelView* pView, const CVector3d& offset)
{
    // The attach point is projected, shifted by the offset in window units and unprojected at its
    // old depth; the difference is the model vector. The offset's z plays no part.
    const CPoint3d attached = GetPoint();
    CPoint3d screen;
    pView->ModelToScreen(attached, &screen);
    const CPoint3d moved =
        ScreenToAttachPlane(pView, CPoint2d(screen.X() + offset.X(), screen.Y() + offset.Y()));
    return moved - attached;
}

// ---- visibility

bool CText::IsUnoccluded(IModelView* pView)
{
    if (pView == nullptr)
    {
        KV_ASSERT(pView != NULL);
        return true;
    }
    if (m_leaderType == kALeaderNone || pView->GetDrawMode() == kMeasuringExtents)
        return true;
    int width = 0, height = 0;
    pView->GetStoredViewportSize(width, height);
    // A point far off the screen (or no number) has no pixel: it lies outside.
    const auto isPixel = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e9; };
    const auto inViewport = [&](const CPoint3d& point, int& x, int& y)
    {
        CPoint3d screen;
        pView->ModelToScreen(point, &screen);
        // This test must come before the casts, since converting a double outside the range of int
        // is undefined.
        if (!isPixel(screen.X()) || !isPixel(screen.Y()))
            return false;
        const CPoint2d viewport =
            pView->ScreenToDevice(CPoint2d(static_cast<int>(screen.X()), static_cast<int>(screen.Y())));
        if (!isPixel(viewport.X()) || !isPixel(viewport.Y()))
            return false;
        x = static_cast<int>(viewport.X());
        y = static_cast<int>(viewport.Y());
        // The borders count as inside: for a width of 800 both 0 and 800 pass.
        return x >= 0 && x <= width && y >= 0 && y <= height;
    };
    const CPoint3d attached = GetPoint();
    int x = 0, y = 0;
    if (!inViewport(attached, x, y))
        return false;
    if (m_bLeaderShown)
    {
        // A shown leader needs both ends in the viewport; one end outside hides the whole text.
        int endX = 0, endY = 0;
        if (!inViewport(GetLeaderEndPoint(pView), endX, endY))
            return false;
    }
    // View leaders and texts with a hidden leader are drawn over the model by Draw, so nothing can
    // cover them and they need no depth test.
    const bool bUntested = m_leaderType == kALeaderView || !m_bLeaderShown;
    if (!bUntested || m_pointRef.GetType() <= kPointRefPlain)
        return true;
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (pDefinition == nullptr)
        return true;
    // GL forbids glReadPixels between glBegin and glEnd, so an open batch is ended first. The
    // depth read is that of whatever has been drawn so far, so the answer depends on the model
    // being drawn before its texts.
    pView->End();
    // A pixel outside the frame buffer reads nothing and leaves the far depth.
    GLfloat depth = 1.0f;
    // GL counts rows from the bottom, hence height - y: with a height of 600, y = 100 reads row
    // 500.
    glReadPixels(static_cast<GLint>(x + 0.5), static_cast<GLint>(height - y + 0.5), 1, 1, GL_DEPTH_COMPONENT,
                 GL_FLOAT, &depth);
    const CCamera& camera = pDefinition->GetCamera();
    const double distance = pDefinition->DepthToDistance(depth);
    const double pointDistance =
        CVector3d(ToWorld(pView, attached) - camera.GetEye()).Dot(AsVector(camera.GetDirection()));
    // The slack of a hundredth of the depth range keeps the surface that carries the text from
    // hiding it through rounding. With near 1 and far 1001 it is 10: a point at distance 50 is
    // visible behind a surface at 42, but not behind one at 38.
    return distance >= pointDistance - (pDefinition->GetFar() - pDefinition->GetNear()) / 100.0;
}

bool CText::IsVisible(IModelView* pView)
{
    if (!CDrawingElement::IsVisible(pView))
        return false;
    if (pView == nullptr)
        return true;
    // An attach point at the eye has no direction from it, and so no place on the screen.
    if (const CViewDefinition* pDefinition = pView->GetViewDefinition();
        pDefinition != nullptr &&
        pDefinition->GetCamera().GetEye().Distance(ToWorld(pView, GetPoint())) < kLeaderTolerance)
        return false;
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions();
        pOptions != nullptr && !pOptions->GetDisplayText())
        return false;
    // The text disappears with what it is attached to: every instance on the path and the element
    // itself must be visible.
    if (CDrawingElement* pElement = m_pointRef.GetDrawingElement())
    {
        const CInstancePath& path = m_pointRef.GetPath();
        for (int i = 0; i < path.GetDepth(); ++i)
        {
            CDrawingElement* pInst = path.GetAt(i);
            KV_ASSERT(pInst);
            if (pInst != nullptr && !pInst->IsVisible(pView))
                return false;
        }
        if (!pElement->IsVisible(pView))
            return false;
        // View leaders get no depth test in IsUnoccluded, so this comparison is what hides a text
        // whose face has turned its other side to the viewer.
        if (m_leaderType == kALeaderView && pElement->GetEntityType() == KVR_Face &&
            static_cast<CFace*>(pElement)->IsFrontFacing(pView, &path) != m_bFrontSide)
            return false;
    }
    // This comes last because it may read the depth buffer back, which makes GL finish its pending
    // drawing.
    return IsUnoccluded(pView);
}

// ---- drawing

void CText::Draw(IModelView* pView)
{
    if (pView == nullptr)
        return;
    if ((pView->GetLevelOfDetail() & LOD_TEXT) == 0 || pView->GetPassState() == 1 || !IsVisible(pView))
        return;
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    bool bDimmed = IsHiddenFlag();
    if (m_bHideOutOfPlane)
    {
        const CViewDefinition* pDefinition = pView->GetViewDefinition();
        const CVector3d direction = pDefinition != nullptr ? AsVector(pDefinition->GetCamera().GetDirection())
                                                           : CVector3d(0.0, 0.0, 0.0);
        // The limit of 0.6 is an angle of about 53 degrees between viewing direction and normal;
        // beyond it the text is dropped, or dimmed when hidden things are drawn. Without a view
        // definition the direction is zero, so the text counts as edge-on.
        if (std::fabs(direction.Dot(AsVector(m_planeNormal))) < kOutOfPlaneLimit)
        {
            if (pOptions == nullptr || !pOptions->GetDrawHidden())
                return;
            bDimmed = true;
        }
    }
    const bool bLeader = m_leaderType != kALeaderNone;
    CActiveSectionPlaneStack* pSections = pView->GetActiveSectionPlaneStack();
    // The attach point alone decides whether a section cuts the text away; past this test the text
    // is drawn whole, with the clip planes off. The planes are turned on again at the end, so a
    // return added in between would leave them off for later drawing.
    if (bLeader && pSections != nullptr && !pSections->IsPointVisible(GetPoint()))
        return;
    if (pSections != nullptr)
        pSections->DisableClipPlanes(-1);

    if (bDimmed)
    {
        pView->SetLineStipple(kDimmedStipple);
        pView->SetLineWidth(1.0);
    }
    else
    {
        pView->SetLineWidth(m_leaderLineWidth);
    }
    pView->SetLighting(false);
    pView->SetColor(GetDrawColor(pView));
    // The same texts that IsUnoccluded leaves untested are painted over everything; GL_LESS is set
    // afterwards so that later drawing is depth-tested again.
    const bool bAlwaysOnTop = m_leaderType == kALeaderView || (bLeader && !m_bLeaderShown);
    if (bAlwaysOnTop)
        pView->DepthFunc(GL_ALWAYS);
    DrawParts(pView, bDimmed);
    if (bAlwaysOnTop)
        pView->DepthFunc(GL_LESS);
    if (bDimmed)
        pView->SetLineStipple(0);
    if (pSections != nullptr)
        pSections->EnableClipPlanes(-1);
}

void CText::DrawParts(IModelView* pView, bool bDimmed)
{
    KV_ASSERT(pView);
    if (pView == nullptr)
        return;
    CPoint3d points[4];
    int alignment = 0, justification = 0;
    ComputeLeaderPoints(pView, points, alignment, justification);
    CKvFont* pDrawFont = GetDrawFont();
    const bool bLeader = m_leaderType != kALeaderNone;
    if (bLeader && m_bLeaderShown)
    {
        // The leader and its arrow are drawn in world coordinates, because the camera's direction
        // is given in them. The points are converted first, with a copy of the transformation,
        // since the pushed inverse cancels the current one.
        const CTransformation toWorld = pView->GetTransformation();
        CPoint3d world[3];
        // Point 3 is left out, so the line stops short of the text.
        for (int i = 0; i < 3; ++i)
            world[i] = toWorld * points[i];
        pView->PushTransform(pView->GetInverseTransformation(), true);
        pView->Begin(GL_LINE_STRIP);
        for (const CPoint3d& point : world)
            pView->Vertex(point);
        pView->End();
        const CVector3d toEnd(world[1] - world[0]);
        const CViewDefinition* pDefinition = pView->GetViewDefinition();
        // A leader without length has no direction to make a unit vector from, so it gets no
        // arrow.
        if (pDefinition != nullptr && toEnd.Length() > 0.0)
        {
            // A text without a font of its own sizes its arrow by the font it is drawn with.
            CKvFont* pArrowFont = m_pFont != nullptr ? m_pFont : pDrawFont;
            const double size =
                pArrowFont != nullptr ? 0.5 * pArrowFont->GetModelHeight(pView, world[0]) : 0.0;
            // The arrow lies in the plane facing the camera and is half as large as the font's
            // height: a height of 4 gives 2. Without any font the size is 0.
            const CPlane plane(world[0], pDefinition->GetCamera().GetDirection());
            CDimension::DrawArrow(pView, plane, world[0], CUnitVector3d(toEnd), m_arrowType, 1.0, size);
        }
        pView->PopTransform(true);
    }
    if (pDrawFont == nullptr)
        return;
    pView->SetLighting(false);
    CPlane plane;
    // pPlane stays null for a screen text or a point without a plane. Otherwise it points at a
    // local variable, so it must not be used after this method returns.
    const CPlane* pPlane = nullptr;
    if (bLeader && m_pointRef.HasPlane())
    {
        plane = m_pointRef.GetPlane();
        pPlane = &plane;
    }
    CRenderingOptions* pOptions = pView->GetRenderingOptions();
    // A screen text's depth is only a matter of placement, so fog must not fade it. The same flag
    // guards both calls, so fog is not turned on where the options have it off.
    const bool bFogOff = !bLeader && pOptions != nullptr && pOptions->GetDisplayFog();
    if (bFogOff)
        pView->SetupFog(false);
    IGLTextCache* pCache = CGLObjectTable::Get().GetTextCache(this, *pDrawFont);
    pView->DrawText(pDrawFont, points[3], m_text, alignment, justification, nullptr, bDimmed, !bDimmed, true,
                    pPlane, false, pCache);
    if (bFogOff)
        pView->SetupFog(true);
}

// ---- picking and bounds

bool CText::GetPickDepth(IPickHelper&, double& dNear, double& dFar)
{
    // Both depths lie below any real distance along the pick ray, so a nearest-first comparison
    // puts the text ahead of geometry.
    dNear = -1.0;
    dFar = -1.0;
    return true;
}

int CText::Pick(IPickHelper& pick)
{
    IPickHelper* pHelper = &pick;
    ISketchView* pView = pHelper->GetView();
    const bool bLeader = m_leaderType != kALeaderNone;
    if ((pView != nullptr && pView->GetDrawMode() == kMeasuringExtents && !bLeader) ||
        !pHelper->IsElementVisible(this))
        return 0;
    CPoint3d points[4];
    int alignment = 0, justification = 0;
    ComputeLeaderPoints(pView, points, alignment, justification);
    // What a containing pick must enclose: both ends of the leader and the eight corners of the
    // text's box. A screen text has only its box.
    std::vector<CPoint3d> tested;
    if (bLeader)
    {
        tested.push_back(points[0]);
        tested.push_back(points[1]);
    }
    CKvFont* pFont = GetDrawFont();
    if (pFont != nullptr && pView != nullptr)
    {
        const CBoundingBox3d box = pFont->GetTextBounds(pView, m_text, points[3], alignment);
        if (!box.IsEmpty())
            for (int i = 0; i < 8; ++i)
                tested.push_back(box.GetCorner(i));
    }
    // A screen text is not part of the model, so section planes must not cut it. The flag belongs
    // to the helper and is reset before the single return below.
    if (!bLeader)
        pHelper->SetIgnoreSectionPlanes(true);
    int result = 0;
    if (bLeader && m_bLeaderShown && pHelper->GetActiveSectionPlaneStack() != nullptr &&
        !pHelper->GetActiveSectionPlaneStack()->IsPointVisible(points[0]))
    {
        // The value 2 has bit 1 clear, the bit that marks a hit in the tests below.
        result = 2;
    }
    else
    {
        const int method = pHelper->GetPickMethod();
        // Point and crossing picks skip the containment test. For other methods one point outside
        // settles it: the remaining points are not tested and the result stays 0.
        bool bAllInside = true;
        if (method != kPickPoint && method != kPickCrossing)
            for (const CPoint3d& point : tested)
                bAllInside = bAllInside && (pHelper->TestPoint(point) & 1) != 0;
        if (bAllInside)
        {
            // A hit on the leader answers without testing the text. The second segment runs on to
            // the text's anchor, so the gap beyond the drawn line can be picked too.
            if (bLeader && (method == kPickPoint || method == kPickCrossing) &&
                ((pHelper->TestSegment(points[0], points[1]) & 1) != 0 ||
                 (pHelper->TestSegment(points[1], points[3]) & 1) != 0))
                result = 1;
            else if (pFont != nullptr)
                result = pFont->PickText(pHelper, this, points[3], m_text, alignment, justification, true,
                                         false, nullptr, false);
        }
    }
    if (!bLeader)
        pHelper->SetIgnoreSectionPlanes(false);
    return result;
}

bool CText::ExportGeometry(IGeometryExportSink& sink)
{
    return sink.AddText(this);
}

CBoundingBox3d CText::GetExtents(IModelView* pView)
{
    CBoundingBox3d box;
    // A screen text takes its place from the window, not the model, so it adds nothing to the
    // model's bounds.
    if (m_leaderType == kALeaderNone || pView == nullptr)
        return box;
    CPoint3d points[4];
    int alignment = 0, justification = 0;
    ComputeLeaderPoints(pView, points, alignment, justification);
    // The anchor is added even when the font gives no bounds, so a text with a leader never has an
    // empty box.
    box.Add(points[3]);
    if (CKvFont* pFont = GetDrawFont())
    {
        const CBoundingBox3d text = pFont->GetTextBounds(pView, m_text, points[3], alignment);
        if (!text.IsEmpty())
            box += text;
    }
    box.Add(points[0]);
    box.Add(points[1]);
    return box;
}

void CText::AddExtentsInView(ISketchView* pView, CBoundingBox3d& box)
{
    const CBoundingBox3d extents = GetExtents(pView);
    if (!extents.IsEmpty())
        box += extents;
}

void CText::AddTransformedExtentsInView(ISketchView* pView, const CTransformation& transform,
                                        CBoundingBox3d& box)
{
    CPoint3d points[4];
    int alignment = 0, justification = 0;
    ComputeLeaderPoints(pView, points, alignment, justification);
    std::vector<CPoint3d> corners{points[0], points[1]};
    if (CKvFont* pFont = GetDrawFont())
    {
        const CBoundingBox3d text = pFont->GetTextBounds(pView, m_text, points[3], alignment);
        if (!text.IsEmpty())
            for (int i = 0; i < 8; ++i)
                corners.push_back(text.GetCorner(i));
    }
    // Each corner is transformed by itself and the box grows around the results, because a rotated
    // box no longer fits its old extremes. For a unit square turned by 45 degrees, the images of
    // (0, 0) and (1, 1) alone span a width of 0, while all four corners span 1.41.
    for (const CPoint3d& corner : corners)
        box.Add(transform * corner);
}
