/*
 * Turns mouse drags, modifier keys and double clicks into camera moves. A button press leads to
 * BeginDrag, which picks the mode and has BeginOrbit or BeginPan fix a reference point in the
 * model where the mode needs one. Each OnMouseMove applies the small step from m_lastPoint to the
 * pointer, and EndDrag stores the finished camera in the model. The mode is worked out anew at
 * every move, so a drag can change its kind halfway. The step functions return whether the view is
 * to be redrawn and rely on the reference point set beforehand.
 */
#include "tools/camera/cameratool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/viewdefinition.h"
#include "tools/camera/cameracontextmenu.h"
#include "view/commands/command.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "view/pickhelper.h"
#include "view/sketchview.h"
#include "view/toolmanager.h"
#include "view/viewanalysers.h"
#include "viewapi/ianimation.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr double kPi = std::numbers::pi;
const CVector3d kWorldUp(0, 0, 1);
// Below this a vector has no direction.
constexpr double kZeroLength = 1e-12;

struct ModeCursors
{
    UINT normal;
    UINT flat; // for a 2D camera
    bool bFlatNeedsDebugMenu;
};

// Indexed by mode, so the rows must keep the order of the mode constants; the range check in
// GetModeCursor takes kCameraZoomWindow as the last.
constexpr ModeCursors kModeCursors[] = {
    {419, 900, false}, // orbit
    {1003, 901, true}, // pan
    {418, 903, false}, // turn
    {420, 904, false}, // walk
    {421, 907, true},  // zoom
    {421, 905, false}, // field of view
    {422, 906, true},  // zoom window
};

// Where the ray meets the plane through the point with the normal; false when it runs along it.
bool MeetPlane(const CRay3d& ray, const CPoint3d& point, const CVector3d& normal, CPoint3d& hit)
{
    const double along = normal.Dot(CVector3d(ray.GetDirection()));
    if (std::fabs(along) < 1e-12)
        return false;
    // For a ray from (0, 0, 10) straight down and the plane z = 4, along is -1 and t is -6 / -1 =
    // 6, which gives the hit (0, 0, 4). A negative t, behind the ray's origin, is accepted too.
    const double t = normal.Dot(point - ray.GetOrigin()) / along;
    hit = ray.GetPoint(t);
    return true;
}

int ViewportWidth(const CViewDefinition& definition)
{
    int viewport[4];
    definition.GetViewport(viewport);
    return viewport[2];
}

int ViewportHeight(const CViewDefinition& definition)
{
    int viewport[4];
    definition.GetViewport(viewport);
    return viewport[3];
}

} // namespace

// Finds the up vector that keeps the horizon level. The vertical crossed with the view direction
// gives a horizontal side vector, and the direction crossed with that gives up: looking along x,
// side is (0, 1, 0) and up is (0, 0, 1).
CUnitVector3d ComputeUprightUp(const CPoint3d& eye, const CPoint3d& target, const CVector3d& reference)
{
    CVector3d d = target - eye;
    d.Normalize();
    CVector3d side = kWorldUp.Cross(d);
    // Looking straight up or down leaves no side vector. The reference then replaces the vertical,
    // and the y axis replaces the reference if that is parallel to the view as well.
    if (side.Length() <= 1e-6)
    {
        side = reference.Cross(d);
        if (side.Length() <= 1e-6)
            side = CVector3d(0, 1, 0).Cross(d);
    }
    CVector3d up = d.Cross(side);
    up.Normalize();
    // Of the two opposite ups the one on the reference's side is kept, so a view that is upside
    // down does not flip during a drag.
    if (up.Dot(reference) < 0)
        up = up * -1.0;
    return CUnitVector3d(up);
}

// With bRequireDebugMenu a 2D camera counts only while the debug menu is displayed. Without an
// active view the answer is false.
bool IsViewCamera2d(bool bRequireDebugMenu)
{
    ISketchView* pView = GetActiveView();
    if (pView == nullptr)
        return false;
    const bool b2d = pView->GetViewDefinition()->GetCamera().Is2d();
    return bRequireDebugMenu ? b2d && IsDebugMenuDisplayed() : b2d;
}

// ---- construction and life

CCameraTool::CCameraTool() : CCameraTool(kCameraOrbit)
{
    SetCursor(GetModeCursor(kCameraOrbit, 0));
}

// m_fixedMode stays what the tool was made for; m_mode is what the running drag does, which may
// differ, such as a pan within the orbit tool.
CCameraTool::CCameraTool(int mode)
    : m_downPoint{0, 0}, m_lastPoint{0, 0}, m_bDragging(false), m_bAllowChordPan(true), m_orbitRadius(0.0),
      m_fixedMode(mode), m_mode(mode), m_bSwapOrbitAndDolly(false), m_bObservingAnimation(false),
      m_bTurnInsteadOfOrbit(false)
{
}

CCameraTool::~CCameraTool()
{
    // The notification centre must not keep a pointer to a deleted tool.
    ObserveAnimation(false);
}

CSketchView* CCameraTool::AsSketchView(ISketchView* pView)
{
    return dynamic_cast<CSketchView*>(pView);
}

void CCameraTool::ObserveAnimation(bool bObserve)
{
    // The flag keeps adding and removing paired: a tool that is suspended and then deactivated is
    // removed only once.
    if (bObserve == m_bObservingAnimation)
        return;
    if (bObserve)
        CNotificationCenter::GetInstance()->AddObserver(notification::kAnimation, this);
    else
        CNotificationCenter::GetInstance()->RemoveObserver(notification::kAnimation, this);
    m_bObservingAnimation = bObserve;
}

void CCameraTool::ShowStatusText()
{
    // An id of 0 means there is no text, and the status pane keeps what it shows.
    if (const UINT id = GetStatusTextId(); id != 0)
        SetStatusPaneId(0, id, true);
}

void CCameraTool::OnNotify(const char* name, void* data)
{
    // Only the view's animation record is one; the label-edit notifications carry other data.
    if (data != nullptr && name != nullptr && std::strcmp(name, notification::kAnimation) == 0)
    {
        OnCameraChanged(dynamic_cast<ISketchView*>(static_cast<AnimationNotificationData*>(data)->pView));
        return;
    }
    CTool::OnNotify(name, data);
}

void CCameraTool::OnActivate()
{
    CTool::OnActivate();
    ObserveAnimation(true);
    ShowStatusText();
    // Read at each activation, so a changed preference takes effect the next time the tool is
    // activated.
    m_bSwapOrbitAndDolly = GetProfileBool(u"Preferences", u"SwapOrbitAndDolly", FALSE) != FALSE;
}

void CCameraTool::OnDeactivate()
{
    ObserveAnimation(false);
}

void CCameraTool::OnSuspend()
{
    ObserveAnimation(false);
}

void CCameraTool::OnResume()
{
    ObserveAnimation(true);
}

int CCameraTool::GetRequiredLOD()
{
    return Preferences::GetRequiredCameraLOD();
}

bool CCameraTool::IsSameToolFamily(CTool* pOther)
{
    return dynamic_cast<CCameraTool*>(pOther) != nullptr;
}

bool CCameraTool::OnContextMenu(UINT flags, int x, int y, ISketchView* pView)
{
    if (GetProfileBool(u"Tools", u"CameraContextMenu", TRUE) == FALSE)
        return false;
    // The menu is deleted when this method returns, so TrackPopupMenu must have finished with it
    // by then.
    std::unique_ptr<CKorvantaMenu> menu(BuildCameraContextMenu());
    return menu && menu->TrackPopupMenu(x, y, pView);
}

// ---- modes and cursors

UINT CCameraTool::GetModeCursor(int mode, UINT flags)
{
    // Shift exchanges zoom and field of view, as OnMouseMove does with the drag itself, so the
    // cursor matches what a drag would do.
    if ((flags & kToolShift) != 0)
    {
        if (mode == kCameraZoom)
            mode = kCameraFieldOfView;
        else if (mode == kCameraFieldOfView)
            mode = kCameraZoom;
    }
    // A mode outside the table falls back to orbit, which keeps the index in range.
    if (mode < 0 || mode > kCameraZoomWindow)
        mode = kCameraOrbit;
    const ModeCursors& cursors = kModeCursors[mode];
    return IsViewCamera2d(cursors.bFlatNeedsDebugMenu) ? cursors.flat : cursors.normal;
}

// Only the orbit tool varies its mode; the others return m_fixedMode. Shift, or the left and
// middle buttons together where that is allowed, asks for a pan, and the swap preference inverts
// the request, so that a plain drag pans. The cursor is set as well, which is why some callers
// ignore the result.
int CCameraTool::ChooseMode(UINT flags)
{
    int mode = m_fixedMode;
    if (mode == kCameraOrbit)
    {
        bool bPan = (flags & kToolShift) != 0 ||
                    (m_bAllowChordPan && (flags & kToolLeftButton) != 0 && (flags & kToolMiddleButton) != 0);
        if (m_bSwapOrbitAndDolly)
            bPan = !bPan;
        mode = bPan ? kCameraPan : m_bTurnInsteadOfOrbit ? kCameraTurn : kCameraOrbit;
    }
    SetCursor(GetModeCursor(mode, flags));
    return mode;
}

// Sets the cursor after a key change. bShift means that a pan is wanted, so callers combine the
// key's state with the swap preference before passing it.
void CCameraTool::ShowModeCursor(bool bShift)
{
    int mode = m_fixedMode;
    if (mode == kCameraOrbit)
        mode = bShift ? kCameraPan : m_bTurnInsteadOfOrbit ? kCameraTurn : kCameraOrbit;
    SetCursor(GetModeCursor(mode, 0));
}

// ---- events

void CCameraTool::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    // With the middle button down a drag is already running. The left button then only updates the
    // cursor, and the next mouse move takes up the new mode.
    if ((flags & kToolMiddleButton) == 0)
        BeginDrag(flags, x, y, pView);
    else
        ChooseMode(flags);
}

void CCameraTool::OnLButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    // Letting go of the left button does not end a drag that the middle button still holds.
    if ((flags & kToolMiddleButton) == 0)
        EndDrag(flags, x, y, pView);
    else
        ChooseMode(flags);
}

void CCameraTool::OnLButtonDblClk(UINT flags, int x, int y, ISketchView* pView)
{
    m_downPoint = POINT{x, y};
    CenterOnPoint(x, y, pView);
}

void CCameraTool::OnMButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    if ((flags & (kToolLeftButton | kToolRightButton)) == 0)
        m_bAllowChordPan = true;
    else
    {
        // With another button held, panning by left and middle together is allowed only if this
        // tool is alone on the stack.
        CToolManager* pManager = GetToolManager();
        m_bAllowChordPan = pManager != nullptr && pManager->GetStackDepth() == 1;
    }
    if ((flags & kToolLeftButton) != 0)
        ChooseMode(flags | kToolMiddleButton);
    // The middle button's bit is set explicitly, so ChooseMode sees the press whether or not flags
    // already contains it.
    BeginDrag(flags | kToolMiddleButton, x, y, pView);
}

void CCameraTool::OnMButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    if ((flags & kToolLeftButton) != 0)
        ChooseMode(flags & ~static_cast<UINT>(kToolMiddleButton));
    EndDrag(flags, x, y, pView);
}

void CCameraTool::OnMButtonDblClk(UINT flags, int x, int y, ISketchView* pView)
{
    OnLButtonDblClk(flags, x, y, pView);
}

bool CCameraTool::OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    // The repeat count limits this to the first press, so a key that is held down does not set the
    // cursor again and again.
    if ((key == kToolShift || key == kToolOption) && repeatCount == 1)
    {
        const bool bShift = key == kToolShift || (flags & kToolShift) != 0;
        ShowModeCursor(bShift != m_bSwapOrbitAndDolly);
    }
    return CTool::OnKeyDown(key, repeatCount, flags, pView);
}

bool CCameraTool::OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    if (key == kToolShift)
        ShowModeCursor(m_bSwapOrbitAndDolly);
    return CTool::OnKeyUp(key, repeatCount, flags, pView);
}

void CCameraTool::BeginDrag(UINT flags, int x, int y, ISketchView* pView)
{
    if (pView == nullptr)
        return;
    // Autopan stays off until EndDrag switches it on again; BeginCameraChange below is matched by
    // EndCameraChange there.
    pView->EnableAutopan(false);
    m_downPoint = POINT{x, y};
    m_lastPoint = POINT{x, y};
    m_bDragging = true;
    // The mode has to be known first, because it decides which reference point is fixed. Turn and
    // zoom use none.
    m_mode = ChooseMode(flags);
    if (m_mode == kCameraOrbit)
        BeginOrbit(x, y, pView);
    else if (m_mode == kCameraPan || m_mode == kCameraWalk || m_mode == kCameraFieldOfView)
        BeginPan(x, y, pView);
    pView->BeginCameraChange();
}

void CCameraTool::EndDrag(UINT flags, int x, int y, ISketchView* pView)
{
    if (pView == nullptr)
        return;
    pView->EnableAutopan(true);
    m_bDragging = false;
    pView->EndCameraChange(GetCameraChangeKind());
    // The moves change only the view's camera; the model receives the result here, once the drag
    // is over.
    pView->StoreCameraInModel();
}

void CCameraTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    // Called before the early return, so that the cursor follows the modifiers even when nothing
    // is being dragged.
    const int mode = ChooseMode(flags);
    if (!m_bDragging || pView == nullptr || (x == m_lastPoint.x && y == m_lastPoint.y) ||
        (flags & (kToolLeftButton | kToolMiddleButton)) == 0)
        return;
    if (mode != m_mode)
    {
        // A modifier or a second button changed the operation: it starts afresh here.
        m_mode = mode;
        if (mode == kCameraPan || mode == kCameraWalk || mode == kCameraFieldOfView)
            BeginPan(x, y, pView);
        else if (mode == kCameraOrbit)
            BeginOrbit(x, y, pView);
    }
    const bool bShift = (flags & kToolShift) != 0;
    const int height = ViewportHeight(*pView->GetViewDefinition());
    // The vertical step as a share of half the viewport's height: a y larger by 30 in a view 600
    // pixels high gives 0.1.
    const double factor = height > 0 ? 2.0 * (y - m_lastPoint.y) / height : 0.0;
    bool bChanged = false;
    switch (m_mode)
    {
    case kCameraOrbit:
        if (bShift)
            bChanged = Pan(m_lastPoint.x, m_lastPoint.y, x, y, pView);
        else
        {
            pView->LeaveTwoDimensionalView(x, y);
            bChanged = (flags & kToolOption) != 0 ? OrbitTrackball(x, y, pView) : OrbitUpright(x, y, pView);
        }
        break;
    case kCameraPan:
        bChanged = Pan(m_lastPoint.x, m_lastPoint.y, x, y, pView);
        break;
    case kCameraTurn:
        pView->LeaveTwoDimensionalView(x, y);
        bChanged = Turn(x, y, pView);
        break;
    case kCameraWalk:
        pView->LeaveTwoDimensionalView(x, y);
        bChanged = DragWalk(flags, x, y, pView);
        break;
    case kCameraZoom:
    case kCameraFieldOfView:
        // True for the zoom tool without Shift and for the field of view tool with it; both zoom
        // about the pointer.
        if ((m_mode == kCameraZoom) != bShift)
        {
            if (CSketchView* pSketchView = AsSketchView(pView))
                pSketchView->ZoomAboutPoint(factor, POINT{x, y});
            bChanged = true;
        }
        else if (m_mode == kCameraZoom)
        {
            pView->LeaveTwoDimensionalView(x, y);
            if (CSketchView* pSketchView = AsSketchView(pView))
                pSketchView->ZoomFieldOfView(factor);
            bChanged = true;
        }
        else
        {
            pView->LeaveTwoDimensionalView(x, y);
            bChanged = DragFieldOfView(x, y, pView);
        }
        break;
    default:
        break;
    }
    if (bChanged)
    {
        pView->Invalidate(false);
        OnCameraChanged(pView);
    }
    // Moved on even if nothing changed, because each step is measured from the previous event and
    // not from the press.
    m_lastPoint = POINT{x, y};
    ShowStatusText();
}

void CCameraTool::CenterOnPoint(int x, int y, ISketchView* pView)
{
    if (pView == nullptr)
        return;
    // BeginPan fixes the clicked point in the model, and Pan then moves the camera as if that
    // point had been dragged to the middle of the viewport.
    BeginPan(x, y, pView);
    const CPoint2d centre = pView->GetViewDefinition()->GetViewportCenter();
    Pan(x, y, static_cast<int>(centre.x), static_cast<int>(centre.y), pView);
    pView->Invalidate(false);
    pView->StoreCameraInModel();
}

// ---- reference points

void CCameraTool::BeginOrbit(int x, int y, ISketchView* pView)
{
    {
        // The inner block ends the finder's life before the view definition is read.
        CViewCenterFinder finder(pView);
        m_orbitCenter = finder.GetTargetPoint(POINT{x, y});
    }
    const CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const double h = camera.GetPerspective()
                         ? definition.GetViewHeightAt(camera.GetEye().Distance(m_orbitCenter))
                         : definition.GetParallelHeight();
    // The radius is half the visible height at the orbit centre, widened below to the longer side:
    // with h = 10, a view of 1200 by 600 pixels gives 5 x 2 = 10.
    m_orbitRadius = h / 2.0;
    const int width = ViewportWidth(definition);
    const int height = ViewportHeight(definition);
    if (width > height && height >= g_lengthTolerance)
        m_orbitRadius *= static_cast<double>(width) / height;
}

// Sets m_panPoint, the model point the drag holds on to. It tries the point picked under the
// pointer, then, if the pointer meets the model's bounds, the mean depth found around the pixel,
// then the point on the pick ray nearest to the centre of the bounds, or to the origin without a
// root component.
void CCameraTool::BeginPan(int x, int y, ISketchView* pView)
{
    const POINT pixel{x, y};
    CKorvantaModel* pModel = pView->GetModel();
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CPickHelper helper(pView, pixel, 0);
    CPoint3d picked;
    bool bFound = helper.PickModelPoint(picked);
    if (!bFound && pRoot != nullptr && !pRoot->GetBounds().IsEmpty() &&
        helper.TestBoundingBox(pRoot->GetBounds()) != 0)
    {
        CViewAnalyzer analyzer(pView);
        analyzer.AnalyzeAroundPoint(pixel);
        if (analyzer.m_count > 0)
            bFound = pView->ScreenToModel(CPoint3d(x, y, analyzer.GetMeanDepth()), &picked);
    }
    if (!bFound)
    {
        const CPoint3d centre = pRoot != nullptr ? pRoot->GetBoundsCenter() : CPoint3d(0, 0, 0);
        picked = pView->GetPickRay(pixel).ProjectPoint(centre);
    }
    m_panPoint = picked;
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    // A negative product means that the point lies behind the eye, where a drag in perspective
    // would run the wrong way; the camera's target replaces it.
    if ((m_panPoint - camera.GetEye()).Dot(CVector3d(camera.GetDirection())) < 0.0)
        m_panPoint = camera.GetTarget();
}

// Lifts a pixel onto the sphere around m_orbitCenter, on the side of the view's z axis: with
// radius 5, the view-plane position (3, 0) gets the height 4.
CPoint3d CCameraTool::ProjectToOrbitSphere(int x, int y, ISketchView* pView)
{
    const CViewDefinition& definition = *pView->GetViewDefinition();
    const CPoint3d onPlane = definition.ScreenPointToViewPlane(CPoint2d(x, y));
    const double u = onPlane.m_x;
    const double v = onPlane.m_y;
    const double r2 = m_orbitRadius * m_orbitRadius;
    const double rest = r2 - u * u - v * v;
    // Outside the sphere's outline the point stays in the plane through the centre. It may lie
    // farther out than the radius, which does no harm because OrbitTrackball normalizes the
    // vectors.
    const double w = (u * u + v * v >= r2 || rest <= g_lengthTolerance) ? 0.0 : std::sqrt(rest);
    return m_orbitCenter + CVector3d(definition.GetXAxis()) * u + CVector3d(definition.GetYAxis()) * v +
           CVector3d(definition.GetZAxis()) * w;
}

// ---- steps

bool CCameraTool::OrbitUpright(int x, int y, ISketchView* pView)
{
    CViewDefinition& definition = *pView->GetViewDefinition();
    const double dx = x - m_lastPoint.x;
    const double dy = m_lastPoint.y - y;
    // The sine of the angle between the view's z axis and the vertical. It scales the sideways
    // motion: looking straight down, a purely horizontal drag turns nothing, while in a level view
    // it counts in full.
    double s = CVector3d(definition.GetZAxis()).Cross(kWorldUp).Length();
    if (s < kZeroLength)
        s = 0.0;
    CVector3d axis = CVector3d(definition.GetXAxis()) * dy + CVector3d(definition.GetYAxis()) * (-s * dx);
    const int height = ViewportHeight(definition);
    if (!axis.Normalize() || height <= 0)
        return true;
    // A drag over the whole height of the viewport turns by a quarter circle; 300 of 600 pixels
    // straight up give 45 degrees.
    const double angle = std::hypot(s * dx, dy) / height * kPi / 2.0;
    const CTransformation rotation = CTransformation::Rotation(m_orbitCenter, CUnitVector3d(axis), angle);
    const CCamera& camera = definition.GetCamera();
    CPoint3d eye = camera.GetEye();
    CPoint3d target = camera.GetTarget();
    rotation.Transform(eye);
    rotation.Transform(target);
    // Eye and target have turned together, which keeps their distance. The up vector is derived
    // afresh at each step, so no roll can build up.
    const CUnitVector3d up = ComputeUprightUp(eye, target, CVector3d(definition.GetYAxis()));
    definition.SetEyeTargetUp(eye, target, CVector3d(up));
    return true;
}

// Turns the camera along the arc between two points on the orbit sphere, about the axis at right
// angles to both. Unlike OrbitUpright it does not level the horizon, so the view can roll.
bool CCameraTool::OrbitTrackball(int x, int y, ISketchView* pView)
{
    CVector3d a = ProjectToOrbitSphere(m_lastPoint.x, m_lastPoint.y, pView) - m_orbitCenter;
    CVector3d b = ProjectToOrbitSphere(x, y, pView) - m_orbitCenter;
    if (!a.Normalize() || !b.Normalize())
        return false;
    CVector3d c = a.Cross(b);
    const double length = c.Length();
    if (length < 1e-6 || length < kZeroLength)
        return false;
    c.Normalize();
    // The cross product of unit vectors has the sine of their angle as its length, so a length of
    // 0.5 means 30 degrees. The minimum keeps a rounding error from taking the argument of asin
    // above 1, which would give NaN.
    pView->GetViewDefinition()->OrbitAbout(m_orbitCenter, c, -std::asin(std::min(length, 1.0)));
    return true;
}

bool CCameraTool::Pan(int x0, int y0, int x1, int y1, ISketchView* pView)
{
    CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    if (camera.Is2d())
    {
        // A 2D camera is shifted by the pixel distance alone; m_panPoint plays no part.
        definition.Pan2d(x0 - x1, y1 - y0);
        return true;
    }
    // Both pixels are projected onto the plane through m_panPoint that is parallel to the view
    // plane. Hits at x = 0 and x = 2 move eye and target by -2, which keeps the grabbed point
    // under the pointer.
    const CVector3d normal(definition.GetZAxis());
    CPoint3d hit0;
    CPoint3d hit1;
    if (!MeetPlane(pView->GetPickRay(POINT{x0, y0}), m_panPoint, normal, hit0) ||
        !MeetPlane(pView->GetPickRay(POINT{x1, y1}), m_panPoint, normal, hit1))
        return true;
    const CVector3d delta = hit1 - hit0;
    definition.SetEyeTargetUp(camera.GetEye() - delta, camera.GetTarget() - delta, CVector3d(camera.GetUp()));
    return true;
}

// Swings the target around an eye that stays where it is, then levels the horizon with
// ComputeUprightUp.
bool CCameraTool::Turn(int x, int y, ISketchView* pView)
{
    const double dx = x - m_lastPoint.x;
    const double dy = y - m_lastPoint.y;
    if (dx == 0 && dy == 0)
        return false;
    CViewDefinition& definition = *pView->GetViewDefinition();
    CVector3d axis = CVector3d(definition.GetXAxis()) * (-dy) + CVector3d(definition.GetYAxis()) * (-dx);
    const int height = ViewportHeight(definition);
    if (!axis.Normalize() || height <= 0)
        return false;
    // The full height of the viewport turns by 45 degrees, half the rate of OrbitUpright.
    const double angle = std::hypot(dx, dy) / height * kPi / 4.0;
    const CCamera& camera = definition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    CPoint3d target = camera.GetTarget();
    CTransformation::Rotation(eye, CUnitVector3d(axis), angle).Transform(target);
    definition.SetEyeTargetUp(eye, target,
                              CVector3d(ComputeUprightUp(eye, target, CVector3d(definition.GetYAxis()))));
    return true;
}

// Makes one of three moves: with Shift the camera slides within the view plane, a mostly sideways
// step turns it about the eye, and any other step walks forwards or backwards. A camera without
// perspective is left alone.
bool CCameraTool::DragWalk(UINT flags, int x, int y, ISketchView* pView)
{
    CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    if (!camera.GetPerspective())
        return false;
    const double dx = x - m_lastPoint.x;
    const double dy = y - m_lastPoint.y;
    const int height = ViewportHeight(definition);
    if ((dx == 0 && dy == 0) || height <= 0)
        return false;
    const CPoint3d eye = camera.GetEye();
    CPoint3d target = camera.GetTarget();
    if ((flags & kToolShift) != 0)
    {
        const CPoint3d p0 = definition.ScreenPointToViewPlane(CPoint2d(m_lastPoint.x, m_lastPoint.y));
        const CPoint3d p1 = definition.ScreenPointToViewPlane(CPoint2d(x, y));
        const CVector3d offset = CVector3d(definition.GetXAxis()) * (p1.m_x - p0.m_x) +
                                 CVector3d(definition.GetYAxis()) * (p1.m_y - p0.m_y);
        definition.SetEyeTargetUp(eye + offset, target + offset, CVector3d(camera.GetUp()));
        return true;
    }
    if (std::fabs(dy) < std::fabs(dx))
    {
        const double angle = -(dx / height) * kPi / 4.0;
        CTransformation::Rotation(eye, definition.GetYAxis(), angle).Transform(target);
        definition.SetEyeTargetUp(eye, target,
                                  CVector3d(ComputeUprightUp(eye, target, CVector3d(definition.GetYAxis()))));
        return true;
    }
    // The stride depends on the distance to the point found by BeginPan: 60 pixels in a view 600
    // high cover a tenth of it, so the walk slows down on the way there.
    const double distance = eye.Distance(m_panPoint);
    CVector3d m = target - eye;
    m.Normalize();
    // Up to about 45 degrees from level the vertical part is dropped, so the walk keeps its
    // height; a steeper view moves along the line of sight.
    if (std::fabs(m.m_z) < 0.707)
        m.m_z = 0.0;
    if (!m.SetLength(std::fabs(distance * dy / height)))
        return false;
    // The length set above has no sign, so a step with growing y reverses the direction and walks
    // backwards.
    if (dy > 0)
        m = m * -1.0;
    definition.SetEyeTargetUp(eye + m, target + m, CVector3d(camera.GetUp()));
    return true;
}

bool CCameraTool::DragFieldOfView(int x, int y, ISketchView* pView)
{
    const CViewDefinition& definition = *pView->GetViewDefinition();
    const int height = ViewportHeight(definition);
    if (height <= 0)
        return false;
    const double fov = definition.GetCamera().GetFOV();
    // The angle changes in proportion to itself: 30 pixels in a view 600 high add a tenth, so 35
    // degrees become 38.5.
    return SetFieldOfViewKeepingSize(fov + 2.0 * (y - m_lastPoint.y) / height * fov, pView);
}

// Changes the angle and moves the camera along its direction, so that what lies at the distance of
// m_panPoint keeps its size on screen.
bool CCameraTool::SetFieldOfViewKeepingSize(double fov, ISketchView* pView)
{
    CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    // NaN has to be stopped here, because std::clamp would pass it on.
    if (!camera.GetPerspective() || !std::isfinite(fov))
        return false;
    // The limits keep half the angle between 0.5 and 60 degrees, where the tangent used as a
    // divisor below is finite and above zero.
    const double wanted = std::clamp(fov, 1.0, 120.0);
    const double current = camera.GetFOV();
    if (std::fabs(current - wanted) < g_lengthTolerance)
        return false;
    definition.SetFOV(wanted);
    const double distance = camera.GetEye().Distance(m_panPoint);
    const double toRadians = kPi / 180.0;
    // The visible extent grows with distance times the tangent of half the angle, so the tangents'
    // ratio gives the new distance. From 10 units away, going from 60 to 90 degrees needs 10 x
    // 0.577 = 5.77, a move of 4.23 forwards.
    const double move =
        distance - distance * std::tan(current * toRadians / 2) / std::tan(wanted * toRadians / 2);
    CVector3d along(camera.GetDirection());
    along = along * move;
    definition.SetEyeTargetUp(camera.GetEye() + along, camera.GetTarget() + along, CVector3d(camera.GetUp()));
    return true;
}
