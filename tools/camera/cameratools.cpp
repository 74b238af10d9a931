/*
 * Implements camera tools on top of CCameraTool, mostly by choosing a mode and a cursor and
 * leaving the drags to the base. The zoom window tool instead handles the left button itself,
 * drawing a rectangle and popping itself on release. The zoom, field of view and eye height tools
 * also tie the value box to the camera: typed text changes the camera, and the box is then
 * refilled from the camera. Their display methods remember the value last shown and skip smaller
 * changes, so activation raises a refresh flag to force the first write.
 */
#include "tools/camera/cameratools.h"

#include "tools/typedtext.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/lengthformatter.h"
#include "foundation/profile.h"
#include "geometry/tolerance.h"
#include "model/draw/cameratransition.h"
#include "model/scenes/viewdefinition.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr UINT kFocalLengthLabel = 10027;
constexpr UINT kFieldOfViewLabel = 10028;
constexpr UINT kFieldOfViewFormat = 10029;
constexpr UINT kFocalLengthFormat = 10030;
constexpr UINT kEyeHeightLabel = 10065;
constexpr double kEyeHeightTransition = 0.5;

} // namespace

// ---- orbit, pan and zoom window

CCameraOrbitTool::CCameraOrbitTool(bool bTurnInsteadOfOrbit) : CCameraTool(kCameraOrbit)
{
    // The mode stays kCameraOrbit either way; only this flag and the cursor tell the turning
    // variant apart.
    m_bTurnInsteadOfOrbit = bTurnInsteadOfOrbit;
    SetCursor(GetModeCursor(bTurnInsteadOfOrbit ? kCameraTurn : kCameraOrbit, 0));
}

CCameraDollyTool::CCameraDollyTool() : CCameraTool(kCameraPan)
{
    SetCursor(GetModeCursor(kCameraPan, 0));
}

CCameraZoomWindowTool::CCameraZoomWindowTool() : CCameraTool(kCameraZoomWindow)
{
    SetCursor(GetModeCursor(kCameraZoomWindow, 0));
}

void CCameraZoomWindowTool::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    if (pView == nullptr)
        return;
    // Autopan stays off while the rectangle is open and comes back on in OnLButtonUp.
    pView->EnableAutopan(false);
    m_downPoint = POINT{x, y};
    BeginSelectionRectangle(pView, x, y);
}

void CCameraZoomWindowTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    SetCursor(m_cursorId);
    UpdateSelectionRectangle(x, y, false);
}

void CCameraZoomWindowTool::OnLButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    // The rectangle ends before the null check, so it is closed even when the release comes
    // without a view.
    EndSelectionRectangle();
    if (pView != nullptr)
    {
        pView->EnableAutopan(true);
        // The begin and end calls bracket the zoom, so it counts as one camera change.
        pView->BeginCameraChange();
        pView->ZoomWindow(m_downPoint, POINT{x, y});
        pView->EndCameraChange(0);
        pView->Invalidate(false);
    }
    // One rectangle, then the tool before returns; the manager deletes this one after the event.
    if (CToolManager* pManager = GetToolManager())
        pManager->PopTool();
}

// ---- zoom and field of view

CCameraZoomTool::CCameraZoomTool()
    : CCameraTool(kCameraZoom), m_bRefreshDisplay(true),
      m_fovDisplayMode(GetProfileInt(u"Tools", u"FovDisplayMode", 0)), m_lastShownFov(-1.0)
{
    SetCursor(GetModeCursor(kCameraZoom, 0));
}

CCameraZoomTool::~CCameraZoomTool()
{
    WriteProfileInt(u"Tools", u"FovDisplayMode", m_fovDisplayMode);
}

// A unit in the text picks the reading and becomes the new display mode; a bare number follows the
// current mode. So 35 with "mm" is converted from a focal length, 35 with "deg" is taken as the
// angle, and a plain 35 is converted only if focal lengths are being shown.
void CCameraZoomTool::OnUserText(const CString& text)
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    pView->LeaveTwoDimensionalView(-1, -1);
    SetCursor(GetModeCursor(kCameraZoom, 0));
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    // The box shows the field of view the camera has afterwards, never the text as it was typed.
    m_lastShownFov = -1.0;
    double value = 0.0;
    if (!ReadTypedNumber(text, value))
    {
        // Text that is not a number leaves the field of view alone and is replaced by the current
        // value.
        UpdateFieldOfViewDisplay(pView);
        return;
    }
    double fov = value;
    const std::string ascii = AsciiOf(text);
    if (ascii.find("mm") != std::string::npos)
    {
        fov = camera.FocalLengthToFOV(value);
        m_fovDisplayMode = 1;
        // The label is set here because UpdateFieldOfViewDisplay leaves it alone while the box is
        // editable and no refresh is pending.
        SetStatusPaneId(1, kFocalLengthLabel, true);
    }
    else if (ascii.find("deg") != std::string::npos)
    {
        m_fovDisplayMode = 0;
        SetStatusPaneId(1, kFieldOfViewLabel, true);
    }
    else if (m_fovDisplayMode != 0)
        fov = camera.FocalLengthToFOV(value);
    // The limits apply after conversion, so they bound focal lengths too: a typed 150 deg becomes
    // 120.
    fov = std::clamp(fov, 1.0, 120.0);
    SetFieldOfView(fov, pView);
    pView->Invalidate(false);
    UpdateFieldOfViewDisplay(pView);
}

void CCameraZoomTool::SetFieldOfView(double fov, ISketchView* pView)
{
    pView->GetViewDefinition()->SetFOV(fov);
}

void CCameraZoomTool::UpdateFieldOfViewDisplay(ISketchView* pView)
{
    if (pView == nullptr)
        return;
    const CCamera& camera = pView->GetViewDefinition()->GetCamera();
    if (!camera.GetPerspective())
    {
        // A camera without perspective has no field of view to show, so the box is emptied and
        // disabled once.
        if (IsVCBEditable())
        {
            SetVCBValue(CString());
            SetVCBEnabled(false);
            SetStatusPaneId(1, 0, true);
            // No real field of view is near -1, so the value is written again when perspective
            // returns, even if it has not changed.
            m_lastShownFov = -1.0;
        }
        m_bRefreshDisplay = false;
        return;
    }
    if (m_bRefreshDisplay || !IsVCBEditable())
    {
        SetStatusPaneId(1, m_fovDisplayMode == 0 ? kFieldOfViewLabel : kFocalLengthLabel, true);
        SetVCBEnabled(true);
    }
    const double fov = camera.GetFOV();
    if (m_bRefreshDisplay || std::fabs(fov - m_lastShownFov) > g_lengthTolerance)
    {
        m_lastShownFov = fov;
        CString shown;
        if (m_fovDisplayMode == 0)
            shown.Format(kFieldOfViewFormat, fov);
        else
            shown.Format(kFocalLengthFormat, camera.FOVToFocalLength(fov));
        SetVCBValue(shown);
    }
    m_bRefreshDisplay = false;
}

void CCameraZoomTool::OnActivate()
{
    if (ISketchView* pView = GetView())
    {
        m_bRefreshDisplay = true;
        UpdateFieldOfViewDisplay(pView);
    }
    CCameraTool::OnActivate();
}

void CCameraZoomTool::OnDeactivate()
{
    SetVCBEnabled(false);
    ObserveAnimation(false);
}

void CCameraZoomTool::OnResume()
{
    OnActivate();
    ObserveAnimation(true);
}

CCameraFOVTool::CCameraFOVTool()
{
    // The base constructor was given no mode here, so the fixed and the current mode are both set
    // afterwards.
    m_fixedMode = kCameraFieldOfView;
    m_mode = kCameraFieldOfView;
}

void CCameraFOVTool::SetFieldOfView(double fov, ISketchView* pView)
{
    // Typed input has no mouse position, so the viewport centre, cut to whole pixels, serves as
    // the point for the pan start.
    const CPoint2d centre = pView->GetViewDefinition()->GetViewportCenter();
    const int cx = static_cast<int>(centre.x);
    const int cy = static_cast<int>(centre.y);
    pView->LeaveTwoDimensionalView(cx, cy);
    BeginPan(cx, cy, pView);
    SetFieldOfViewKeepingSize(fov, pView);
}

// ---- eye height and turning

CCameraEyeHeightTool::CCameraEyeHeightTool(int mode)
    : CCameraTool(mode), m_bRefreshDisplay(true), m_lastShownEyeHeight(0.0)
{
}

void CCameraEyeHeightTool::OnUserText(const CString& text)
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    const CCamera camera = pView->GetViewDefinition()->GetCamera();
    const CPoint3d eye = camera.GetEye();
    double height = 0.0;
    if (!CLengthFormatter(-1).Parse(text, &height) || !std::isfinite(height))
        return;
    // Checked before the view leaves 2D, so retyping the present height changes nothing at all.
    if (std::fabs(height - eye.m_z) < g_lengthTolerance)
        return;
    pView->LeaveTwoDimensionalView(-1, -1);
    // Read again because leaving the 2D view may have changed the camera; the transition must
    // start from what the view now has.
    const CCamera from = pView->GetViewDefinition()->GetCamera();
    CCamera to(from);
    // Only the height changes: an eye at (2, 3, 1) with 5 typed goes to (2, 3, 5), still looking
    // the same way.
    to.SetEyeDirectionUp(CPoint3d(eye.m_x, eye.m_y, height), from.GetDirection(), from.GetUp());
    auto* pTransition = new CCameraTransition(from, to, kEyeHeightTransition);
    pView->SetAnimation(pTransition);
    pTransition->NextFrame(pView);
    UpdateEyeHeightDisplay(pView);
}

void CCameraEyeHeightTool::UpdateEyeHeightDisplay(ISketchView* pView)
{
    if (pView == nullptr)
        return;
    const double z = pView->GetViewDefinition()->GetCamera().GetEye().m_z;
    // The comparison is with the height last shown, not the previous step, so slow movement adds
    // up: steps of 0.4 tolerances trigger a write on the third, at 1.2.
    if (m_bRefreshDisplay || std::fabs(z - m_lastShownEyeHeight) >= g_lengthTolerance)
    {
        m_lastShownEyeHeight = z;
        SetVCBValue(CLengthFormatter(-1).Format(z));
    }
    m_bRefreshDisplay = false;
}

void CCameraEyeHeightTool::OnActivate()
{
    ObserveAnimation(true);
    SetVCBEnabled(true);
    SetStatusPaneId(1, kEyeHeightLabel, true);
    if (ISketchView* pView = GetView())
    {
        // Without the flag, an eye still at the last shown height would leave the box blank after
        // OnDeactivate cleared it.
        m_bRefreshDisplay = true;
        UpdateEyeHeightDisplay(pView);
    }
    ShowStatusText();
}

void CCameraEyeHeightTool::OnDeactivate()
{
    ObserveAnimation(false);
    if (IsVCBEditable())
    {
        SetVCBEnabled(false);
        ClearVCBValue();
    }
}

void CCameraEyeHeightTool::OnResume()
{
    OnActivate();
    ObserveAnimation(true);
}

// Runs the turn mode; kCameraPan belongs to CCameraDollyTool. The eye height base sets no cursor,
// so it is set here.
CCameraPanTool::CCameraPanTool() : CCameraEyeHeightTool(kCameraTurn)
{
    SetCursor(GetModeCursor(kCameraTurn, 0));
}
