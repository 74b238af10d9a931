/*
 * Places the camera at a picked point. A click stands the eye above the point by the eye height
 * offset and looks level; a drag puts the eye on the first point and looks at the second; Return
 * levels the view from where the eye already is. The mouse handlers keep an eye point, a target
 * point and a state, 0 while picking and 1 once a drag has passed the threshold, and
 * PositionCamera turns these into a new camera. It then starts an animated transition and hands
 * over to the turn tool, so one placement ends the tool's work.
 */
#include "tools/camera/positioncameratool.h"

#include <cmath>

#include "foundation/cexception.h"
#include "foundation/lengthformatter.h"
#include "geometry/tolerance.h"
#include "geometry/vector3d.h"
#include "model/draw/cameratransition.h"
#include "model/root/activeview.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "tools/camera/cameratools.h"
#include "tools/inference/inputpointfinder.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

constexpr UINT kCursor = 653;
constexpr UINT kCursor2d = 902;
constexpr UINT kPickPrompt = 20440;
constexpr UINT kDragPrompt = 20441;
constexpr UINT kOffsetLabel = 20452;
constexpr UINT kTurnToolId = 10525;
// The line from the eye point to the target point, dashed as other line feedback is.
constexpr unsigned short kDashPattern = 0x3333;
constexpr double kTransitionSeconds = 1.0;

// Shared by all instances and kept when a tool ends, so a typed offset holds for the next
// placement too.
double s_eyeHeightOffset = 66.0;

// The unit vector, or the zero vector when v has no direction.
CUnitVector3d Direction(const CVector3d& v)
{
    CUnitVector3d u(v);
    if (!u.IsValid())
        u.m_x = u.m_y = u.m_z = 0.0;
    return u;
}

} // namespace

double CPositionCameraTool::GetEyeHeightOffset()
{
    return s_eyeHeightOffset;
}

void CPositionCameraTool::SetEyeHeightOffset(double offset)
{
    s_eyeHeightOffset = offset;
}

CPositionCameraTool::CPositionCameraTool() : m_state(0), m_downX(0), m_downY(0), m_bAddEyeHeight(false)
{
    SetToolCursor();
}

CPositionCameraTool::~CPositionCameraTool() = default;

void CPositionCameraTool::SetToolCursor()
{
    // The active view is asked because the constructor calls this as well; without a view the
    // ordinary cursor is used.
    ISketchView* pView = GetActiveView();
    SetCursor(pView != nullptr && pView->GetViewDefinition()->GetCamera().Is2d() ? kCursor2d : kCursor);
}

void CPositionCameraTool::ShowEyeHeightOffset()
{
    SetVCBValue(CLengthFormatter(-1).Format(s_eyeHeightOffset));
}

// Returns a null pointer without a view or finder, so callers test the result. previous is the
// point already picked, from which the finder can infer the next one; the eye point is found
// without any.
CInputPointPtr CPositionCameraTool::FindPoint(ISketchView* pView, int x, int y,
                                              const CInputPointPtr& previous)
{
    CInputPointFinder* pFinder = pView != nullptr ? pView->GetInputPointFinder() : nullptr;
    if (pFinder == nullptr)
        return CInputPointPtr();
    return pFinder->FindInputPoint(previous, POINT{x, y}, nullptr, nullptr, kPickPoint, false, nullptr, 0,
                                   false);
}

void CPositionCameraTool::OnActivate()
{
    m_bFeedbackDrawn = false;
    // Shift or Return turns this off for one placement; each activation turns it on again.
    m_bAddEyeHeight = true;
    m_state = 0;
    if (ISketchView* pView = GetView())
        pView->BeginCameraChange();
    SetStatusPaneId(0, m_state == 1 ? kDragPrompt : kPickPrompt, true);
    SetVCBEnabled(true);
    SetStatusPaneId(1, kOffsetLabel, true);
    ShowEyeHeightOffset();
    CTool::OnActivate();
}

void CPositionCameraTool::OnDeactivate()
{
    SetVCBEnabled(false);
    if (ISketchView* pView = GetView())
        pView->EndCameraChange(0);
}

void CPositionCameraTool::OnUserText(const CString& text)
{
    double offset = 0.0;
    // Text that is no length, or not a finite one, leaves the offset as it was.
    if (!CLengthFormatter(-1).Parse(text, &offset) || !std::isfinite(offset))
        return;
    s_eyeHeightOffset = offset;
    ShowEyeHeightOffset();
}

void CPositionCameraTool::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    m_downX = x;
    m_downY = y;
    m_state = 0;
    m_pEyePoint = FindPoint(pView, x, y, CInputPointPtr());
    // Shift at the press puts the eye exactly on the picked point. It is read here only, so
    // releasing the key before the button changes nothing.
    if ((flags & kToolShift) != 0)
        m_bAddEyeHeight = false;
}

void CPositionCameraTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    SetToolCursor();
    if ((flags & kToolLeftButton) != 0 && m_state == 0 && !m_pEyePoint.IsNull())
    {
        const double moved = std::hypot(static_cast<double>(x - m_downX), static_cast<double>(y - m_downY));
        // Small movements during a click must not become a drag, which would drop the eye height
        // and aim the camera at a point a few pixels away.
        if (moved > kDragThreshold)
        {
            m_state = 1;
            // A drag does not use the offset, so the box is closed for typing.
            SetVCBEnabled(false);
            SetStatusPaneId(0, kDragPrompt, true);
        }
    }
    if (m_state == 1)
    {
        m_pTargetPoint = FindPoint(pView, x, y, m_pEyePoint);
        UpdateFeedback();
    }
    else
    {
        // Until a drag begins, the eye point follows the pointer, even with the button held inside
        // the threshold.
        m_pEyePoint = FindPoint(pView, x, y, CInputPointPtr());
        // Feedback already on screen has to be refreshed also when the new point shows nothing, or
        // the old mark would remain.
        if ((!m_pEyePoint.IsNull() && m_pEyePoint->IsDisplayable()) || m_bFeedbackDrawn)
            UpdateFeedback();
    }
    if (!m_pTargetPoint.IsNull())
        m_pTargetPoint->ShowTooltip();
    else if (!m_pEyePoint.IsNull())
        m_pEyePoint->ShowTooltip();
}

void CPositionCameraTool::OnLButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    // The press may have found nothing; the release position gets a second try, and PositionCamera
    // does nothing if that fails as well.
    if (m_pEyePoint.IsNull())
        m_pEyePoint = FindPoint(pView, x, y, CInputPointPtr());
    PositionCamera(pView);
}

void CPositionCameraTool::OnReturnKey()
{
    ISketchView* pView = GetView();
    if (m_state != 0 || pView == nullptr)
        return;
    // The present eye becomes the picked point. It is already at its height, so the offset must
    // not be added to it again.
    m_pEyePoint = CInputPointPosition::Create(pView->GetViewDefinition()->GetCamera().GetEye());
    m_bAddEyeHeight = false;
    PositionCamera(pView);
}

void CPositionCameraTool::PositionCamera(ISketchView* pView)
{
    // Without a view or a point there is nothing to place the camera at.
    if (pView == nullptr || m_pEyePoint.IsNull())
        return;
    const CCamera old = pView->GetViewDefinition()->GetCamera();
    CCamera placed(old);
    CPoint3d eye = m_pEyePoint->GetPosition();
    const CUnitVector3d vertical(0, 0, 1);
    CUnitVector3d up = vertical;
    CUnitVector3d dir;
    // A target that coincides with the eye gives no direction, so such a drag takes the other
    // branch and keeps the old heading, still without the added height.
    if (m_state == 1 && !m_pTargetPoint.IsNull() &&
        !m_pTargetPoint->GetPosition().IsEqual(eye, g_lengthTolerance))
    {
        dir = CUnitVector3d(m_pTargetPoint->GetPosition() - eye);
        // Right is direction cross vertical, and up is right cross direction. For a direction of
        // (1, 0, 0) right is (0, -1, 0) and up (0, 0, 1). Looking straight up or down makes the
        // first product zero, so the old up stands in for the vertical, and the y axis if that is
        // parallel too.
        CUnitVector3d right = Direction(dir.Cross(CVector3d(vertical)));
        if (!right.IsNonZero())
            right = Direction(dir.Cross(CVector3d(old.GetUp())));
        if (!right.IsNonZero())
            right = Direction(dir.Cross(CVector3d(0, 1, 0)));
        up = Direction(right.Cross(CVector3d(dir)));
    }
    else
    {
        // Only a click adds the offset; a drag means the picked point itself.
        if (m_state == 0 && m_bAddEyeHeight)
            eye = eye + CVector3d(0, 0, s_eyeHeightOffset);
        // The horizontal part of the old direction; looking straight up or down, that of the old up.
        const CVector3d d(old.GetDirection());
        // The double product removes the vertical part: (0.6, 0, -0.8) becomes (0.6, 0, 0) and,
        // normalized, (1, 0, 0).
        dir = Direction(vertical.Cross(d.Cross(CVector3d(vertical))));
        if (!dir.IsNonZero())
            dir = Direction(vertical.Cross(CVector3d(old.GetUp()).Cross(CVector3d(vertical))));
        KV_ASSERT(dir.IsValid());
    }
    pView->LeaveTwoDimensionalView(-1, -1);
    placed.SetEyeDirectionUp(eye, dir, up);
    auto* pTransition = new CCameraTransition(old, placed, kTransitionSeconds);
    pView->SetAnimation(pTransition);
    // Takes the first step of the transition at once instead of waiting for the view's next frame.
    pTransition->NextFrame(pView);

    if (CToolManager* pManager = GetToolManager())
        pManager->PopTool();
    // The manager is fetched through the static call and no member is read after the pop, since
    // that may end this tool's life; code added here should keep to that.
    if (CToolManager* pCurrent = CToolManager::GetCurrent())
        pCurrent->PushTool(new CCameraPanTool, kTurnToolId, true);
}

void CPositionCameraTool::Draw(ISketchView* pView)
{
    if (!m_pEyePoint.IsNull() && m_pEyePoint->IsDisplayable())
        m_pEyePoint->Draw(pView);
    if (!m_pTargetPoint.IsNull() && m_pTargetPoint->IsDisplayable())
        m_pTargetPoint->Draw(pView);
    // The line needs both ends, while each point above is drawn as soon as it exists.
    if (m_pTargetPoint.IsNull() || m_pEyePoint.IsNull())
        return;
    pView->SetLighting(false);
    pView->SetLineStipple(kDashPattern);
    pView->Begin(kPrimitiveLines);
    CInputPoint::SetInferenceLineColor(pView, m_pEyePoint, m_pTargetPoint);
    pView->Vertex(m_pEyePoint->GetPosition());
    pView->Vertex(m_pTargetPoint->GetPosition());
    pView->End();
    // The dash pattern is view state; left on, it would show in lines drawn afterwards.
    pView->SetLineStipple(0);
}

void CPositionCameraTool::AddScreenExtents(ISketchView* pView, CScreenExtents& extents)
{
    if (m_pEyePoint.IsNull())
        return;
    const auto addBox = [&](const CBoundingBox2d& box)
    {
        // Rounded outwards so that partly covered pixels are included: 10.2 to 20.1 becomes 10 to
        // 21. An empty box is left out, as its limits describe no area.
        if (!box.IsEmpty())
            extents.AddRect(static_cast<int>(std::floor(box.XRange().GetMin())),
                            static_cast<int>(std::floor(box.YRange().GetMin())),
                            static_cast<int>(std::ceil(box.XRange().GetMax())),
                            static_cast<int>(std::ceil(box.YRange().GetMax())));
    };
    addBox(m_pEyePoint->GetScreenExtents(pView));
    if (m_pTargetPoint.IsNull())
        return;
    addBox(m_pTargetPoint->GetScreenExtents(pView));
    // The extents have to cover what Draw puts on screen, so the dashed line is added besides the
    // two points.
    extents.AddSegment(pView, m_pEyePoint->GetPosition(), m_pTargetPoint->GetPosition());
}
