/*
 * Turns held input into camera steps, taken once per animation frame. Button and key handlers only
 * record points, flags and held arrows, then start or stop the walk; NextFrame reads that shared
 * state and moves the camera. Each frame either turns and then goes forward, or, with Shift,
 * slides in the view's plane. The eye height is a goal while walking, to which the ground
 * following pulls the eye back, and a measurement at other times. Starting installs the tool as
 * the view's animation, so suspending, deactivating and destroying it must all stop the walk
 * first.
 */
#include "tools/camera/camerawalktool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/lengthformatter.h"
#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/draw/cameratransition.h"
#include "model/entity/instancepath.h"
#include "model/scenes/viewdefinition.h"
#include "platform/base/clock.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr UINT kWalkHint = 10586;
constexpr UINT kWalkEyeHeightLabel = 10065;
constexpr UINT kWalkBlockedCursor = 466;
// In seconds, the shortest time from one frame to the next that NextFrame aims for, 16 frames per
// second.
constexpr double kWalkFramePeriod = 0.0625;
// Compared with the z part of a unit vector, so about 45 degrees: gazes flatter than this walk
// level, steeper ones fly along the line of sight.
constexpr double kWalkLevel = 0.707;
constexpr double kWalkTransition = 0.5;
const CUnitVector3d kWalkDown(0, 0, -1);

// Index 2 is used as the width for horizontal drags and index 3 as the height for vertical ones.
int WalkViewportSize(const CViewDefinition& definition, int index)
{
    int viewport[4];
    definition.GetViewport(viewport);
    return viewport[index];
}

// The first hit along the segment, as a distance from its start; false without one.
bool WalkHitDistance(CComponent* pRoot, const CPoint3d& from, const CVector3d& direction, double length,
                     double& distance)
{
    if (pRoot == nullptr || length <= 0.0)
        return false;
    CVector3d along = direction;
    // Normalized so that length is a true distance whatever the length of the given direction; a
    // zero direction has no line to test.
    if (!along.Normalize())
        return false;
    CPoint3d hit;
    CInstancePath path;
    if (!pRoot->IntersectPickRay(CLine3d(from, from + along * length), 1.0, hit, path, true))
        return false;
    distance = from.Distance(hit);
    return true;
}

} // namespace

CCameraWalkTool::CCameraWalkTool()
    : CCameraEyeHeightTool(kCameraWalk), m_frameCount(0), m_walkFlags(0), m_arrowKeys(0), m_bFast(false),
      m_bWalking(false), m_frameStartTime(platform::wallTime()), m_frameInterval(0.0), m_bCrossDrawn(false),
      m_eyeHeight(0.0), m_lastShownHeight(0.0), m_pWalkView(nullptr)
{
    SetCursor(GetModeCursor(kCameraWalk, 0));
}

CCameraWalkTool::~CCameraWalkTool()
{
    // The view must not run a tool that is gone.
    StopWalking();
}

// ---- walking as the view's animation

void CCameraWalkTool::StartWalking()
{
    // Key repeats and a press during an arrow walk arrive here again; without this test they would
    // restart the frame clock in mid walk.
    if (m_bWalking)
        return;
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    pView->SetAnimation(this);
    m_pWalkView = pView;
    m_frameCount = 0;
    m_frameInterval = 0.0;
    m_frameStartTime = platform::wallTime();
    // Set only after SetAnimation, so that a Release made from within that call could not leave
    // the flag cleared.
    m_bWalking = true;
    pView->Invalidate(false);
}

void CCameraWalkTool::StopWalking()
{
    if (!m_bWalking)
        return;
    // Kept in a local because m_pWalkView is cleared before the last height display. The stored
    // view is used, not GetView, since the animation has to be taken off the view it was put on.
    ISketchView* pView = m_pWalkView;
    // Another animation may have taken the view's slot already; that one stays.
    if (pView != nullptr && pView->GetCurrentAnimationObject() == this)
        pView->SetAnimation(nullptr);
    m_bWalking = false;
    m_pWalkView = nullptr;
    if (pView != nullptr)
        OnCameraChanged(pView);
}

bool CCameraWalkTool::NextFrame(IModelView* pModelView)
{
    auto* pView = dynamic_cast<ISketchView*>(pModelView);
    if (pView == nullptr)
        return true;
    const double now = platform::wallTime();
    // The time from the start of the previous frame, or from StartWalking for the first one.
    // GetRate scales every step by it, so slow frames take longer steps and the speed stays the
    // same.
    m_frameInterval = now - m_frameStartTime;
    m_frameCount += 1;
    // Waits out the rest of the period: an interval of 0.02 gives a delay of 0.0425, one of 0.1
    // gives none.
    const double delay = m_frameInterval < kWalkFramePeriod ? kWalkFramePeriod - m_frameInterval : 0.0;
    m_frameStartTime = platform::wallTime();
    pView->LeaveTwoDimensionalView(-1, -1);
    if ((m_walkFlags & kToolShift) == 0)
    {
        // The turn comes first, so the forward step already follows the new direction in the same
        // frame.
        TurnStep(pView);
        ForwardStep(pView);
    }
    else
    {
        SlideStep(pView);
        // A slide may change the height on purpose. Measuring it again makes the new height the
        // goal; otherwise the next forward step would pull the eye back to the old one.
        m_eyeHeight = MeasureEyeHeight(pView->GetViewDefinition()->GetCamera().GetEye());
    }
    OnCameraChanged(pView);
    pView->SetFrameDelay(delay);
    return true;
}

// ---- speeds

double CCameraWalkTool::DragFactor(double offset, int size) const
{
    if (size == 0)
        return 1.0;
    // The cubic term is small near the press and dominates further out: a tenth of the viewport
    // gives 0.102, half gives 0.75 and the full size gives 3. Odd powers keep the sign, so
    // opposite drags give opposite speeds.
    const double u = offset / size;
    return u + 2.0 * u * u * u;
}

double CCameraWalkTool::GetForwardSpeed()
{
    ISketchView* pView = GetView();
    double factor = 0.0;
    if (!m_bDragging || pView == nullptr)
    {
        const UINT keys = m_arrowKeys & (kArrowUp | kArrowDown);
        // Opposite arrows held together match neither case and cancel to 0.
        factor = keys == kArrowUp ? 0.4 : keys == kArrowDown ? -0.4 : 0.0;
    }
    else
        factor = DragFactor(m_downPoint.y - m_lastPoint.y, WalkViewportSize(*pView->GetViewDefinition(), 3));
    return m_bFast ? factor * 4.0 : factor;
}

double CCameraWalkTool::GetTurnSpeed()
{
    ISketchView* pView = GetView();
    double factor = 0.0;
    if (!m_bDragging || pView == nullptr)
    {
        const UINT keys = m_arrowKeys & (kArrowLeft | kArrowRight);
        factor = keys == kArrowRight ? 0.5 : keys == kArrowLeft ? -0.5 : 0.0;
    }
    else
        factor = DragFactor(m_lastPoint.x - m_downPoint.x, WalkViewportSize(*pView->GetViewDefinition(), 2));
    return m_bFast ? factor * 4.0 : factor;
}

double CCameraWalkTool::GetVerticalSpeed()
{
    // Up and down slide as forward and back walk.
    return GetForwardSpeed();
}

double CCameraWalkTool::GetRate(ISketchView* pView)
{
    // NextFrame counts the frame before it steps, so a walk uses its own measured interval; the
    // view's average serves only before the first frame.
    const double interval = m_frameCount > 0 ? m_frameInterval : pView->GetAverageFrameTime();
    if (std::fabs(interval) <= g_lengthTolerance)
        return 64.0;
    return 4.0 / interval;
}

// ---- steps

void CCameraWalkTool::TurnStep(ISketchView* pView)
{
    if (m_lastPoint.x == m_downPoint.x)
        return;
    // A factor of 1 is a full turn in four seconds. With a factor of 0.5 and an interval of 0.0625
    // the rate is 64 and the angle 0.5 * 2 pi / 64, about 0.049 radians or 2.8 degrees.
    const double angle = GetTurnSpeed() * 2.0 * std::numbers::pi / GetRate(pView);
    if (std::fabs(angle) <= g_lengthTolerance)
        return;
    CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    CPoint3d target = camera.GetTarget();
    // Only the target is rotated, about an axis through the eye, so the eye stays where it is. The
    // up vector is then computed anew to keep the view from tilting.
    CTransformation::Rotation(eye, definition.GetYAxis(), -angle).Transform(target);
    definition.SetEyeTargetUp(eye, target,
                              CVector3d(ComputeUprightUp(eye, target, CVector3d(definition.GetYAxis()))));
}

double CCameraWalkTool::MeasureEyeHeight(const CPoint3d& eye)
{
    double distance = 0.0;
    // Far enough to reach anything below the model's lowest point.
    CComponent* pRoot = GetActiveRoot();
    // With the eye at z 66 over a model whose lowest point is at 0, the ray is 67 long. No root or
    // an empty one gives 0, which WalkHitDistance refuses.
    const double reach = pRoot != nullptr && !pRoot->GetBounds().IsEmpty()
                             ? std::fabs(eye.m_z - pRoot->GetBounds().GetMin().m_z) + 1.0
                             : 0.0;
    if (WalkHitDistance(pRoot, eye, CVector3d(kWalkDown), reach, distance))
        return distance;
    // With nothing below, z = 0 serves as the ground, so the eye can walk off the edge of the
    // model. The result is negative for an eye below that plane.
    return eye.m_z;
}

void CCameraWalkTool::FollowGround(const CPoint3d& eye, CVector3d& move, double step)
{
    // Measured where the step would end, not where the eye stands. With a goal of 66 and 60
    // measured there, the ground has risen by 6 and the move is lifted by 6.
    const double ground = MeasureEyeHeight(eye + move);
    // The step must not be negative, or the bounds of the clamp would be reversed; ForwardStep
    // ensures that by flying when the eye height is not positive.
    move.m_z += std::clamp(m_eyeHeight - ground, -step, step);
}

void CCameraWalkTool::ForwardStep(ISketchView* pView)
{
    if (m_lastPoint.y == m_downPoint.y)
        return;
    CComponent* pRoot = GetActiveRoot();
    CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CPoint3d target = camera.GetTarget();
    const CVector3d direction(camera.GetDirection());
    double scale = 0.0;
    if (pRoot != nullptr && !pRoot->GetBounds().IsEmpty())
    {
        const CBoundingBox3d& box = pRoot->GetBounds();
        // Speed follows the model's size, and also the distance to its centre when that lies
        // further ahead, so a remote model is reached in reasonable time. With a diagonal of 1000
        // and a centre 3000 ahead the scale is 3000; a centre behind the eye counts negative and
        // the diagonal wins. An empty model leaves 0, hence no step.
        scale = std::max(box.GetDiagonal(), (box.GetCenter() - eye).Dot(direction));
    }
    const double distance = GetForwardSpeed() * scale / GetRate(pView);
    if (std::fabs(distance) < 1e-10)
        return;
    CVector3d move = target - eye;
    move.Normalize();
    // Looking slightly up or down must not lift or sink the walker. The second Normalize below
    // gives the flattened vector its full length back, so the gaze does not slow the walk.
    if (std::fabs(move.m_z) < kWalkLevel)
        move.m_z = 0.0;
    if (!move.Normalize())
        return;
    // The unit vector of actual travel, reversed when backing up, so that obstacles are looked for
    // on the side the eye moves to. move itself takes its sign from distance.
    const CVector3d walking = distance < 0 ? move * -1.0 : move;
    move = move * distance;
    // Flying: no obstacle test and no ground following. With the Command flag and a fairly level
    // gaze the move is still the flattened one, so the eye keeps its z.
    if (std::fabs(direction.m_z) >= kWalkLevel || m_eyeHeight <= 0.0 || (m_walkFlags & kToolCommand) != 0)
    {
        definition.SetEyeTargetUp(eye + move, target + move, CVector3d(camera.GetUp()));
        return;
    }
    // The same third limits the climb per frame and sets the height of the obstacle ray. With an
    // eye height of 66 the step is about 22 and the ray starts 44 below the eye, so whatever is
    // lower than 22 passes under it and is left to FollowGround to climb.
    const double step = 0.333 * m_eyeHeight;
    const CPoint3d knee = eye + CVector3d(0, 0, -(m_eyeHeight - step));
    const double nearCheck = 1.1 * definition.GetNear();
    // The clearance needed ahead grows with the step, so a long frame looks further. It never
    // falls below the near distance plus a tenth, closer than which the view would cut into the
    // obstacle.
    const double check = std::max(1.1 * std::fabs(distance), nearCheck);
    // Starts beyond the clearance, so that no hit counts as a free way. With a step of 6.25 and a
    // near distance of 1, check is 6.875 and the ray 27.5 long: a wall at 20 lets the step
    // through, one at 5 blocks it and one at 0.5 pushes the eye back by 0.6.
    double obstacle = 2.0 * check;
    double hit = 0.0;
    if (WalkHitDistance(pRoot, knee, walking, 4.0 * check, hit))
        obstacle = hit;
    if (obstacle >= check)
    {
        SetCursor(GetModeCursor(kCameraWalk, 0));
        FollowGround(eye, move, step);
    }
    else
    {
        SetCursor(kWalkBlockedCursor);
        if (obstacle >= nearCheck)
            return;
        // Closer than the near distance allows: a step back from the obstacle.
        move = walking * (obstacle - nearCheck);
        FollowGround(eye, move, step);
    }
    // Eye and target move by the same vector, which keeps the viewing direction through climbs and
    // descents.
    definition.SetEyeTargetUp(eye + move, target + move, CVector3d(camera.GetUp()));
}

void CCameraWalkTool::SlideStep(ISketchView* pView)
{
    if (m_lastPoint.x == m_downPoint.x && m_lastPoint.y == m_downPoint.y)
        return;
    CComponent* pRoot = GetActiveRoot();
    const double scale =
        pRoot != nullptr && !pRoot->GetBounds().IsEmpty() ? pRoot->GetBounds().GetDiagonal() : 0.0;
    const double rate = GetRate(pView);
    // The turn speed serves as the sideways speed here, so the same horizontal input turns without
    // Shift and slides with it.
    const double a = GetTurnSpeed() * scale / rate;
    const double b = GetVerticalSpeed() * scale / rate;
    CViewDefinition& definition = *pView->GetViewDefinition();
    const CCamera& camera = definition.GetCamera();
    // The offset lies along the view's own axes, so with a tilted gaze up is the screen's up and
    // not the model's z. Obstacles and ground are not looked at.
    const CVector3d offset = CVector3d(definition.GetXAxis()) * a + CVector3d(definition.GetYAxis()) * b;
    definition.SetEyeTargetUp(camera.GetEye() + offset, camera.GetTarget() + offset,
                              CVector3d(camera.GetUp()));
}

// ---- input

void CCameraWalkTool::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    if (pView == nullptr)
        return;
    // Walking needs a perspective camera; with a parallel one the press only shows a hint and
    // starts no drag.
    if (!pView->GetViewDefinition()->GetCamera().GetPerspective())
    {
        ShowToolTipAt(m_lastPoint.x, m_lastPoint.y, kWalkHint);
        return;
    }
    // Held off during the drag, as the pointer's distance from the press sets the speed and may
    // reach the view's edge. OnLButtonUp turns it on again.
    pView->EnableAutopan(false);
    m_lastPoint = POINT{x, y};
    m_downPoint = POINT{x, y};
    m_bDragging = true;
    m_walkFlags = flags;
    StartWalking();
}

void CCameraWalkTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    m_walkFlags = flags;
    m_lastPoint = POINT{x, y};
    // Puts the plain walk cursor back; a forward step that is still blocked sets the other one
    // again in its frame.
    SetCursor(GetModeCursor(kCameraWalk, 0));
}

void CCameraWalkTool::OnLButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    if (pView != nullptr)
        pView->EnableAutopan(true);
    m_walkFlags = flags;
    m_bDragging = false;
    StopWalking();
    if (pView != nullptr)
        pView->StoreCameraInModel();
}

bool CCameraWalkTool::OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    switch (key)
    {
    case kKeyUpArrow:
        m_arrowKeys |= kArrowUp;
        break;
    case kKeyDownArrow:
        m_arrowKeys |= kArrowDown;
        break;
    case kKeyLeftArrow:
        m_arrowKeys |= kArrowLeft;
        break;
    case kKeyRightArrow:
        m_arrowKeys |= kArrowRight;
        break;
    // The same constant is the key code here and the bit in the mouse flags, so Shift switches to
    // sliding even while the mouse rests.
    case kToolShift:
        m_walkFlags |= kToolShift;
        break;
    case kToolOption:
        m_bFast = true;
        break;
    default:
        break;
    }
    if (m_arrowKeys != 0)
        StartWalking();
    return false;
}

bool CCameraWalkTool::OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    switch (key)
    {
    case kKeyUpArrow:
        m_arrowKeys &= ~static_cast<UINT>(kArrowUp);
        break;
    case kKeyDownArrow:
        m_arrowKeys &= ~static_cast<UINT>(kArrowDown);
        break;
    case kKeyLeftArrow:
        m_arrowKeys &= ~static_cast<UINT>(kArrowLeft);
        break;
    case kKeyRightArrow:
        m_arrowKeys &= ~static_cast<UINT>(kArrowRight);
        break;
    case kToolShift:
        m_walkFlags &= ~static_cast<UINT>(kToolShift);
        break;
    case kToolOption:
        m_bFast = false;
        break;
    default:
        break;
    }
    // A drag outlives the arrows: releasing the last arrow ends the walk only when the button is
    // up.
    if (m_arrowKeys == 0 && !m_bDragging)
        StopWalking();
    return false;
}

// ---- eye height

void CCameraWalkTool::UpdateHeightDisplay()
{
    // Runs on every camera change, so the text is formatted only when the height has really moved.
    if (std::fabs(m_eyeHeight - m_lastShownHeight) < g_lengthTolerance)
        return;
    m_lastShownHeight = m_eyeHeight;
    SetVCBValue(CLengthFormatter(-1).Format(m_eyeHeight));
}

void CCameraWalkTool::OnUserText(const CString& text)
{
    ISketchView* pView = GetView();
    if (pView == nullptr)
        return;
    const CCamera camera = pView->GetViewDefinition()->GetCamera();
    const double measured = MeasureEyeHeight(camera.GetEye());
    m_eyeHeight = measured;
    // One off the measured height, which makes UpdateHeightDisplay write the box anew. Text that
    // cannot be parsed is thereby replaced by the present height.
    m_lastShownHeight = measured + 1.0;
    double typed = 0.0;
    if (CLengthFormatter(-1).Parse(text, &typed) && std::isfinite(typed) &&
        std::fabs(typed - measured) >= g_lengthTolerance)
    {
        pView->LeaveTwoDimensionalView(-1, -1);
        const CCamera from = pView->GetViewDefinition()->GetCamera();
        // The ground's z under the eye: at z 166 with 66 measured it is 100, and typing 60 moves
        // the eye to z 160 with its direction unchanged.
        const double ground = from.GetEye().m_z - measured;
        CCamera to(from);
        const CPoint3d eye = from.GetEye();
        to.SetEyeDirectionUp(CPoint3d(eye.m_x, eye.m_y, ground + typed), from.GetDirection(), from.GetUp());
        // Set at once, before the transition ends, so the box shows the typed value and a
        // following walk keeps it.
        m_eyeHeight = typed;
        auto* pTransition = new CCameraTransition(from, to, kWalkTransition);
        pView->SetAnimation(pTransition);
        pTransition->NextFrame(pView);
    }
    OnCameraChanged(pView);
}

void CCameraWalkTool::OnActivate()
{
    m_bCrossDrawn = false;
    m_bFast = false;
    ObserveAnimation(true);
    SetVCBEnabled(true);
    SetStatusPaneId(1, kWalkEyeHeightLabel, true);
    if (ISketchView* pView = GetView())
    {
        m_eyeHeight = MeasureEyeHeight(pView->GetViewDefinition()->GetCamera().GetEye());
        m_lastShownHeight = m_eyeHeight + 1.0;
        OnCameraChanged(pView);
    }
    ShowStatusText();
}

void CCameraWalkTool::OnDeactivate()
{
    // The walk ends before the measurements box is cleared, because StopWalking itself writes the
    // height into it.
    StopWalking();
    if (ISketchView* pView = GetView(); pView != nullptr && m_bCrossDrawn)
    {
        pView->Invalidate(false);
        m_bCrossDrawn = false;
    }
    ObserveAnimation(false);
    if (IsVCBEditable())
    {
        SetVCBEnabled(false);
        ClearVCBValue();
    }
}

void CCameraWalkTool::OnSuspend()
{
    StopWalking();
    ObserveAnimation(false);
}

bool CCameraWalkTool::OnContextMenu(UINT flags, int x, int y, ISketchView* pView)
{
    StopWalking();
    return CCameraTool::OnContextMenu(flags, x, y, pView);
}

void CCameraWalkTool::Draw(ISketchView* pView)
{
    if (pView != nullptr && !m_bDragging && !pView->IsAnimating())
    {
        const CPoint3d eye = pView->GetViewDefinition()->GetCamera().GetEye();
        // Exact comparison is enough, as an untouched camera returns the same numbers. The outer
        // test leaves out drags and animations: measuring then would replace the height being kept
        // by whatever the ground gives.
        if (!m_bEyeMeasured || !(eye == m_measuredEye))
        {
            m_measuredEye = eye;
            m_bEyeMeasured = true;
            m_eyeHeight = MeasureEyeHeight(eye);
            UpdateHeightDisplay();
        }
    }
    if (m_bDragging && pView != nullptr)
    {
        CViewDefinition& definition = *pView->GetViewDefinition();
        const CCamera& camera = definition.GetCamera();
        const CVector3d direction(camera.GetDirection());
        const CRay3d ray = pView->GetPickRay(m_downPoint);
        const double along = direction.Dot(CVector3d(ray.GetDirection()));
        // A ray parallel to the plane or pointing away from it has no usable crossing, and the
        // division below would fail.
        if (along > 1e-12)
        {
            // On the plane just beyond the near distance, so that nothing hides the cross.
            const double depth = definition.GetNear() + 0.001;
            // Solves for the ray point whose depth along the view direction is the wanted one. For
            // a ray starting at the eye with along 0.8 and a near distance of 1, t is 1.001 / 0.8,
            // about 1.251.
            const double t = (depth - direction.Dot(ray.GetOrigin() - camera.GetEye())) / along;
            const CPoint3d centre = ray.GetPoint(t);
            // Arms of 8 pixels converted to model length at that point, so the cross keeps its
            // size on screen at any field of view.
            const double half = pView->PixelsToModel(8, centre);
            const CVector3d dx = CVector3d(definition.GetXAxis()) * half;
            const CVector3d dy = CVector3d(definition.GetYAxis()) * half;
            pView->SetLighting(false);
            pView->SetColor(pView->GetForegroundColor());
            pView->DrawLine(centre - dx, centre + dx);
            pView->DrawLine(centre - dy, centre + dy);
            m_bCrossDrawn = true;
        }
    }
    CCameraEyeHeightTool::Draw(pView);
}
