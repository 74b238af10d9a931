/*
 * Drives tools that need two points, from mouse, keys and typed text. In state 0 mouse moves look
 * for the first point; once it is fixed, state 1 tracks the second. A click, a release or typed
 * text then supplies the second point and calls OnPointsPicked, whose answer decides whether the
 * tool goes on in state 1 or falls back to 0. Shift and the arrow keys lock the finder, and
 * m_bAxisLocked keeps mouse moves from undoing an arrow lock. Changes of m_state are followed by
 * OnStateChanged, which opens the value box and tells the tool manager.
 */
#include "tools/twopointtool.h"

#include <cmath>
#include <cstdlib>

#include "foundation/lengthformatter.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/components/sketchcs.h"
#include "model/draw/graphicutils.h"
#include "model/root/korvantamodel.h"
#include "platform/base/clock.h"
#include "tools/inference/inputpointfinder.h"
#include "tools/typedtext.h"
#include "view/document/preferences.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

// Click styles of the "ClickStyle" preference.
constexpr int kPressAndDrag = 0;
constexpr int kClickMoveClick = 1;
// Mixes the other two styles: a release finishes the pair only if a drag was detected, otherwise a
// second click does.
constexpr int kAutomatic = 2;

// Key codes and flags of the key events.
constexpr UINT kShiftKey = 0x20000;
// Bit 14 of the flags: the key was already down before this event.
constexpr UINT kAutoRepeat = 0x4000;

// The finder's lock mode while nothing is locked.
constexpr int kNoLock = 3;

// Model events a tool hears.
constexpr int kEntityErased = 2;
constexpr int kModelEvent = 5;

constexpr UINT kInvalidInputTip = 10555;
// Segment from the second point to a derived tool's extension point.
constexpr unsigned short kExtensionStipple = 0x8888;

// Squared pixel distances at or below this count as no distance.
constexpr double kZeroThreshold = 1e-20;

bool SameScreenPoint(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// The model's active drawing axes, identity without them.
CTransformation DrawingAxesTransformation(CKorvantaModel* pModel)
{
    // A missing model is treated like a model without active axes.
    CSketchCS* pAxes = pModel != nullptr ? pModel->GetActiveSketchCS() : nullptr;
    return pAxes != nullptr ? pAxes->GetTransformation() : CTransformation();
}

} // namespace

// A press must have lasted longer than this, in the unit of platform::wallTime, before motion can
// count as a drag.
const double CTwoPointTool::kDragDelay = 0.35;
// In screen pixels.
const double CTwoPointTool::kDragRadius = 6.0;
// Static, so the last distance set through any tool of this class is what GetInferenceDistance
// returns for all of them.
double CTwoPointTool::s_typedDistance = 0.0;

// Starts in state 0 without points or locks. m_bVCBOnSecondPoint is on, so the value box opens
// once the first point is fixed.
CTwoPointTool::CTwoPointTool()
    : m_pressPoint{0, 0}, m_previousPoint{0, 0}, m_currentPoint{0, 0}, m_shiftPoint{0, 0},
      m_bDragDetected(false), m_cursorPoint{0, 0}, m_state(0), m_bCompleting(false), m_bWantFace(false),
      m_pickMode(kPickPoint), m_bIncludeAxes(false), m_pFirstFilter(nullptr), m_pSecondFilter(nullptr),
      m_pFirstContainer(nullptr), m_pSecondContainer(nullptr), m_bAlwaysRefresh(false),
      m_bForgetRemembered(false), m_pSecondSnapper(nullptr), m_bVCBOnSecondPoint(true),
      m_bInferenceLocked(false), m_pressTime(platform::wallTime()), m_eventTime(m_pressTime),
      m_bAxisLocked(false), m_bArrowKeysEnabled(false), m_lockedAxis(0)
{
}

CTwoPointTool::~CTwoPointTool()
{
    m_secondPoint.Clear();
    m_firstPoint.Clear();
}

// ---- helpers

CInputPointFinder* CTwoPointTool::GetFinder(ISketchView* pView)
{
    // Callers that have no view at hand pass null and get the tool's own; the result can still be
    // null.
    if (pView == nullptr)
        pView = GetView();
    return pView != nullptr ? pView->GetInputPointFinder() : nullptr;
}

// Gives a null point when there is no finder, so callers must test the result.
CInputPointPtr CTwoPointTool::FindFirstPoint(CInputPointFinder* pFinder, int x, int y)
{
    if (pFinder == nullptr)
        return CInputPointPtr();
    return pFinder->FindInputPoint(POINT{x, y}, m_bWantFace, m_pFirstContainer, m_pFirstFilter, m_pickMode, 0,
                                   m_bIncludeAxes);
}

// Unlike the first search, this one hands m_firstPoint to the finder, so the result can depend on
// it. The first point must be current before the call.
CInputPointPtr CTwoPointTool::FindSecondPoint(CInputPointFinder* pFinder, int x, int y)
{
    if (pFinder == nullptr)
        return CInputPointPtr();
    return pFinder->FindInputPoint(m_firstPoint, POINT{x, y}, m_pSecondContainer, m_pSecondFilter, m_pickMode,
                                   m_bWantFace, m_pSecondSnapper, 0, m_bIncludeAxes);
}

void CTwoPointTool::ForgetRememberedIfAsked(CInputPointFinder* pFinder)
{
    // The request is one-shot, but it stays pending while there is no finder to carry it out.
    if (!m_bForgetRemembered || pFinder == nullptr)
        return;
    pFinder->ForgetInferences();
    m_bForgetRemembered = false;
}

void CTwoPointTool::ReleasePoints()
{
    m_secondPoint.Clear();
    m_firstPoint.Clear();
}

bool CTwoPointTool::IsActiveTool()
{
    // A tool without a manager counts as active, so its prompts still appear.
    CToolManager* pManager = GetToolManager();
    return pManager == nullptr || pManager->GetActiveTool() == this;
}

// ---- mouse

void CTwoPointTool::OnLButtonDown(UINT flags, int x, int y, ISketchView* pView)
{
    m_pressTime = m_eventTime = platform::wallTime();
    m_previousPoint = m_currentPoint;
    m_currentPoint = m_cursorPoint = POINT{x, y};
    switch (Preferences::GetClickStyle())
    {
    case kClickMoveClick:
    case kAutomatic:
        // These two styles differ only on release. Here the first press fixes the first point, and
        // a press in state 1 fixes the second and may chain to a further one.
        if (m_state == 0)
        {
            m_pressPoint = m_previousPoint = POINT{x, y};
            PickFirstPoint(flags, x, y, pView);
            m_bDragDetected = false;
        }
        else
            PickSecondPoint(flags, x, y, pView, true);
        break;
    case kPressAndDrag:
        // In this style every press starts a new pair, whatever the state; the second point comes
        // from the release.
        m_pressPoint = m_previousPoint = POINT{x, y};
        PickFirstPoint(flags, x, y, pView);
        break;
    default:
        break;
    }
}

void CTwoPointTool::OnLButtonUp(UINT flags, int x, int y, ISketchView* pView)
{
    m_eventTime = platform::wallTime();
    m_previousPoint = m_currentPoint;
    m_currentPoint = POINT{x, y};
    const int style = Preferences::GetClickStyle();
    if (style == kPressAndDrag)
    {
        // Chaining is refused on release, since the next pair needs a new press.
        PickSecondPoint(flags, x, y, pView, false);
    }
    else if (style == kAutomatic && m_state == 1 && m_bDragDetected)
    {
        // Reached when the button was held and dragged after the first pick. A quick click leaves
        // m_bDragDetected false, so its release does nothing here and the tool waits for the
        // second click.
        PickSecondPoint(flags, x, y, pView, false);
        m_bDragDetected = false;
    }
    m_cursorPoint = POINT{x, y};
    // An arrow-key lock lasts until the next button release, including the release that ends the
    // click on the first point. It is dropped after the picks above, so a second point taken on
    // release still obeys it.
    if (m_bAxisLocked)
    {
        m_bAxisLocked = false;
        if (CInputPointFinder* pFinder = GetFinder(pView))
            pFinder->Unlock();
    }
}

void CTwoPointTool::PickFirstPoint(UINT flags, int x, int y, ISketchView* pView)
{
    m_bCompleting = false;
    CInputPointFinder* pFinder = GetFinder(pView);
    ForgetRememberedIfAsked(pFinder);
    m_firstPoint = FindFirstPoint(pFinder, x, y);
    // Without a finder there is no point to fix: the tool keeps looking for one.
    if (m_firstPoint.IsNull())
        return;
    // Passes bChanged as false, so the base handler redraws only with m_bAlwaysRefresh or
    // crosshairs on.
    OnFirstPointMoved(flags, x, y, pView, false);
    m_firstPosition = m_firstPoint->GetPosition();
    // Must be set before OnStateChanged, which reads m_state to decide about the value box.
    m_state = 1;
    OnStateChanged();
    OnFirstPointPicked(flags, x, y, pView);
    UpdatePrompt();
}

void CTwoPointTool::PickSecondPoint(UINT flags, int x, int y, ISketchView* pView, bool bAllowChain)
{
    // A release or click without a fixed first point is ignored, for example when the press found
    // no finder.
    if (m_state != 1 || m_firstPoint.IsNull())
        return;
    // More than one pixel on either axis counts as movement: from (100, 100), a click at (101,
    // 101) does not, one at (102, 100) does.
    const bool bMoved = std::abs(x - m_pressPoint.x) > 1 || std::abs(y - m_pressPoint.y) > 1;
    if (!AcceptsClickInPlace() && !bMoved)
        return;
    CInputPointFinder* pFinder = GetFinder(pView);
    ForgetRememberedIfAsked(pFinder);
    m_secondPoint = FindSecondPoint(pFinder, x, y);
    // Runs before the null test, so overrides must cope with a null second point.
    OnSecondPointMoved(flags, x, y, pView, false);
    if (m_secondPoint.IsNull())
        return;
    // Two different pixels can still yield the same model point, for instance by snapping. The
    // tool then stays in state 1 and waits for another pick.
    if (!AcceptsClickInPlace() &&
        m_firstPoint->GetPosition().IsEqual(m_secondPoint->GetPosition(), g_lengthTolerance))
        return;

    // Stays set for the whole of OnPointsPicked and the state change after it, so that code called
    // from there can tell a completion is running.
    m_bCompleting = true;
    // The null text marks a pair picked with the mouse; OnUserText passes the typed string
    // instead.
    const bool bKeep = OnPointsPicked(pView != nullptr ? pView->GetModel() : GetModel(), nullptr);
    // Both must agree to chain: the tool through its return value, the caller through bAllowChain.
    if (!bKeep || !bAllowChain)
    {
        m_state = 0;
        OnStateChanged();
        ReleasePoints();
    }
    else
    {
        // The first point is not replaced here: a tool that wants to continue from the second
        // point has to set that up in OnPointsPicked.
        m_state = 1;
        OnStateChanged();
        m_bDragDetected = false;
        // The next click is measured from here, so a click on the same spot counts as not moved.
        m_pressPoint = m_previousPoint = POINT{x, y};
        m_secondPoint.Clear();
    }
    m_bCompleting = false;
    OnAfterComplete(pFinder);
    UpdatePrompt();
}

void CTwoPointTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    m_previousPoint = m_currentPoint;
    m_currentPoint = POINT{x, y};
    const double elapsed = platform::wallTime() - m_pressTime;
    const double delay = GetDragDelay();
    // Only a press that has outlasted the delay can become a drag, and once detected it is not
    // tested again.
    if (Preferences::GetClickStyle() == kAutomatic && m_state == 1 && !m_bDragDetected && elapsed > delay)
    {
        const double dx = x - m_pressPoint.x;
        // Measured from the press point, not from the previous move, so slow motion adds up.
        const double dy = y - m_pressPoint.y;
        const double squared = dx * dx + dy * dy;
        const double distance = squared > kZeroThreshold ? std::sqrt(squared) : 0.0;
        // The radius shrinks from kDragRadius at the delay to 0 at twice the delay.
        if ((2.0 * delay - elapsed) * kDragRadius / delay < distance)
        {
            m_bDragDetected = true;
            if (m_bVCBOnSecondPoint)
                SetVCBEnabled(true);
        }
    }

    CInputPointFinder* pFinder = GetFinder(pView);
    // Without Shift or an arrow lock, each move releases the finder first, so the search below
    // runs unconstrained. With either, the lock is left in place.
    if ((flags & kToolShift) == 0 && !m_bAxisLocked)
    {
        if (pFinder != nullptr)
            pFinder->Unlock();
        m_bInferenceLocked = false;
    }
    ForgetRememberedIfAsked(pFinder);

    if (m_state == 1)
    {
        // The second point is replaced on every move, even by null, and the feedback is redrawn
        // each time because the segment follows the cursor.
        m_secondPoint = FindSecondPoint(pFinder, x, y);
        OnSecondPointMoved(flags, x, y, pView, false);
        UpdateFeedback(pView);
    }
    else
    {
        // In state 0 a redraw is needed only if something visible appears, disappears or changes.
        // Going from a displayable point to none counts, as the old mark must go; swapping two
        // undisplayable points does not.
        CInputPointPtr found = FindFirstPoint(pFinder, x, y);
        bool bChanged = false;
        if (m_firstPoint.IsNull())
            bChanged = !found.IsNull() && found->IsDisplayable();
        else if (found.IsNull())
            bChanged = m_firstPoint->IsDisplayable();
        else if (!found->IsEqual(m_firstPoint.Get()))
            bChanged = found->IsDisplayable() || m_firstPoint->IsDisplayable();
        // Assigned before the handler is called, so overrides of OnFirstPointMoved see the new
        // point.
        m_firstPoint = found;
        OnFirstPointMoved(flags, x, y, pView, bChanged);
    }
    m_cursorPoint = POINT{x, y};
    UpdateValueText();
}

void CTwoPointTool::OnFirstPointMoved(UINT flags, int x, int y, ISketchView* pView, bool bChanged)
{
    if (bChanged || m_bAlwaysRefresh || Preferences::GetDisplayCrosshairs())
        UpdateFeedback(pView);
}

// ---- keys

bool CTwoPointTool::OnKeyDown(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    CInputPointFinder* pFinder = GetFinder(pView);
    if (key == kShiftKey)
    {
        // Holding Shift repeats the key event, and a lock mode below kNoLock means something is
        // locked already. Both are left alone so the existing lock is not replaced.
        if ((flags & kAutoRepeat) != 0 || pFinder == nullptr || pFinder->GetLockMode() < kNoLock)
            return false;
        // OnKeyUp compares with this to see whether the mouse moved while Shift was held.
        m_shiftPoint = m_currentPoint;
        // With a second point the lock is made relative to the first; before that the point under
        // the cursor is locked by itself.
        if (m_state == 1 && !m_secondPoint.IsNull())
            m_bInferenceLocked = pFinder->LockInference(m_secondPoint, m_firstPoint);
        else if (!m_firstPoint.IsNull())
            m_bInferenceLocked = pFinder->LockInference(m_firstPoint);
        if (m_bInferenceLocked)
            UpdateFeedback(pView);
        return false;
    }

    // Axis locks need a first point to run through, in state 0 the one under the cursor, and the
    // tool must have switched the arrow keys on.
    if (!m_bArrowKeysEnabled || repeatCount != 1 || m_firstPoint.IsNull() || pFinder == nullptr)
        return false;
    int axis = 0;
    switch (key)
    {
    case kKeyUpArrow:
    case kKeyDownArrow:
        // Up and Down share axis 3, so either one also cancels a lock made by the other.
        axis = 3;
        break;
    case kKeyRightArrow:
        axis = 1;
        break;
    case kKeyLeftArrow:
        axis = 2;
        break;
    default:
        return false;
    }
    // The same axis again switches the lock off; another axis replaces it. Right then Left moves
    // the lock from axis 1 to axis 2, and Left again releases it.
    if (m_bAxisLocked && m_lockedAxis == axis)
    {
        m_bAxisLocked = false;
        pFinder->Unlock();
    }
    else
    {
        m_bAxisLocked = true;
        m_lockedAxis = axis;
        pFinder->LockToAxis(m_firstPoint, axis);
    }
    UpdateFeedback(pView);
    return false;
}

bool CTwoPointTool::OnKeyUp(UINT key, UINT repeatCount, UINT flags, ISketchView* pView)
{
    if (key != kShiftKey)
        return false;
    if (CInputPointFinder* pFinder = GetFinder(pView))
        pFinder->Unlock();
    const bool bWasLocked = m_bInferenceLocked;
    m_bInferenceLocked = false;
    // If the mouse moved during the lock, a move is replayed at the current position with no
    // flags, so the points are found afresh without Shift. Position (0, 0) stands for no mouse
    // event yet, as OnActivate sets it.
    if (!SameScreenPoint(m_currentPoint, POINT{0, 0}) && !SameScreenPoint(m_currentPoint, m_shiftPoint))
        OnMouseMove(0, m_currentPoint.x, m_currentPoint.y, pView != nullptr ? pView : GetView());
    else if (bWasLocked)
        UpdateFeedback(pView);
    return false;
}

// ---- typed values

void CTwoPointTool::OnUserText(const CString& text)
{
    // Text can complete a pair only when both points exist, since a typed length takes its
    // direction from the second; otherwise the derived tool may use it.
    if (m_state != 1 || m_secondPoint.IsNull())
    {
        OnUnusedText(text);
        return;
    }
    CPoint3d point;
    // The points and the state are untouched after a failed parse, so the user can type again.
    if (!ParseTypedPoint(text, point))
        return;
    // The typed position replaces the one found under the cursor; OnPointsPicked reads it like a
    // picked point.
    m_secondPoint = CInputPointPosition::Create(point);
    m_bCompleting = true;
    const bool bKeep = OnPointsPicked(GetModel(), &text);
    // Typed text has no bAllowChain: the tool's answer alone decides. The first point is kept when
    // it goes on.
    if (!bKeep)
    {
        m_state = 0;
        OnStateChanged();
        m_firstPoint.Clear();
    }
    else
    {
        m_state = 1;
        OnStateChanged();
        m_bDragDetected = false;
    }
    m_secondPoint.Clear();
    m_bCompleting = false;
    UpdatePrompt();
}

bool CTwoPointTool::ParseTypedPoint(const CString& text, CPoint3d& point)
{
    // Without a first point, relative coordinates count from the model origin.
    const CPoint3d first = m_firstPoint.IsNull() ? CPoint3d() : m_firstPoint->GetPosition();
    // Coordinates are tried before a plain length; only text that does not read as coordinates
    // goes to the length parser.
    if (ParseCoordinateText(text, first, point))
        return true;
    double length = 0.0;
    // An infinite or undefined length would spoil the point computed below, so it is rejected as
    // invalid input.
    if (CLengthFormatter(-1).Parse(text, &length) && std::isfinite(length))
    {
        const bool bBoth = !m_firstPoint.IsNull() && !m_secondPoint.IsNull();
        if (bBoth)
        {
            // Scales the current direction to the typed length. From (0, 0, 0) towards (3, 4, 0)
            // the distance is 5, so a typed 10 gives a factor of 2 and the point (6, 8, 0).
            const CVector3d v = m_secondPoint->GetPosition() - first;
            const double distance = v.Length();
            // A second point on the first gives no direction: the typed length goes nowhere.
            point = distance > 0.0 ? first + v * (length / distance) : first;
        }
        // The length is also remembered as the inference distance shared by the tools.
        SetInferenceDistance(length);
        if (bBoth)
            return true;
    }
    ShowToolTipAt(m_cursorPoint.x, m_cursorPoint.y, kInvalidInputTip);
    return false;
}

bool CTwoPointTool::ParseCoordinateText(const CString& text, const CPoint3d& base, CPoint3d& point)
{
    double v[3];
    bool bRelative = false;
    if (!ReadTypedCoordinates(text, v, bRelative))
        return false;
    // Absolute coordinates are read in the drawing axes as well, so both branches end with a
    // transformation back to model space.
    const CTransformation axes = DrawingAxesTransformation(GetModel());
    if (bRelative)
    {
        // The offsets run along the drawing axes from the base point.
        const CPoint3d local = axes.GetInverse() * base;
        // With unrotated axes at (10, 0, 0) and a base of (10, 0, 0), local is (0, 0, 0); offsets
        // 1, 2, 3 give local (1, 2, 3), which is (11, 2, 3) in the model.
        point = axes * CPoint3d(local.m_x + v[0], local.m_y + v[1], local.m_z + v[2]);
    }
    else
        point = axes * CPoint3d(v[0], v[1], v[2]);
    return true;
}

CString CTwoPointTool::GetDistanceText()
{
    if (m_firstPoint.IsNull() || m_secondPoint.IsNull())
        return CString();
    return CLengthFormatter(-1).Format(m_firstPoint->GetPosition().Distance(m_secondPoint->GetPosition()));
}

void CTwoPointTool::SetInferenceDistance(double distance)
{
    // Kept here for GetInferenceDistance and also passed to the base class.
    s_typedDistance = distance;
    CTool::SetInferenceDistance(distance);
}

double CTwoPointTool::GetInferenceDistance()
{
    return s_typedDistance;
}

// ---- state, texts and prompts

void CTwoPointTool::OnStateChanged()
{
    // The box is only ever opened here. Going back to state 0 leaves it open; OnDeactivate closes
    // it.
    if (m_state == 1 && m_bVCBOnSecondPoint)
        SetVCBEnabled(true);
    if (CToolManager* pManager = GetToolManager())
        pManager->NotifyToolStateChanged();
}

void CTwoPointTool::UpdateValueText()
{
    // A label id of 0 means the tool shows no value, so the pane and the box are left alone.
    if (!m_firstPoint.IsNull() && m_state == 1 && !m_secondPoint.IsNull() && GetValueLabelId() != 0)
    {
        SetStatusPaneId(1, GetValueLabelId(), true);
        SetVCBValue(GetValueText());
    }
    UpdateInferenceText();
}

void CTwoPointTool::UpdateInferenceText()
{
    // The tooltip belongs to the point being sought: the second in state 1, if there is one, else
    // the first.
    const CInputPointPtr& current = m_state == 1 && !m_secondPoint.IsNull() ? m_secondPoint : m_firstPoint;
    if (!current.IsNull())
        current->ShowTooltip();
}

void CTwoPointTool::UpdatePrompt()
{
    // A tool that left the stack while it completed leaves the prompt to the one that took over.
    if (GetPromptId() != 0 && IsActiveTool())
        SetStatusPaneId(0, GetPromptId(), true);
}

// ---- life on the tool stack

void CTwoPointTool::OnActivate()
{
    CTool::OnActivate();
    // Marks the mouse position as unknown, which keeps OnKeyUp from replaying a move at a stale
    // position.
    m_currentPoint = POINT{0, 0};
    m_state = 0;
    OnStateChanged();
    m_bCompleting = false;
    if (GetValueLabelId() != 0)
        SetStatusPaneId(1, GetValueLabelId(), true);
    UpdatePrompt();
}

void CTwoPointTool::OnDeactivate()
{
    HideHint();
    HideToolTip();
    if (CInputPointFinder* pFinder = GetFinder(nullptr))
        pFinder->Unlock();
    // The arrow keys are switched off with each deactivation, so a tool that wants them must
    // enable them again when it is activated.
    m_bArrowKeysEnabled = false;
    m_bAxisLocked = false;
    EraseFeedback();
    // Disabling the box clears its value.
    if (IsVCBEditable())
        SetVCBEnabled(false);
}

void CTwoPointTool::OnSuspend()
{
    CTool::OnSuspend();
    if (m_bFeedbackDrawn)
    {
        UpdateFeedback();
        m_bFeedbackDrawn = false;
    }
    // Empties the value label for the tool on top; OnResume puts it back.
    SetStatusPaneText(1, CString(), true);
}

void CTwoPointTool::OnResume()
{
    if (GetValueLabelId() != 0)
        SetStatusPaneId(1, GetValueLabelId(), true);
    UpdatePrompt();
    SetVCBEnabled(m_bVCBWasEditable);
    if (SupportsFastFeedback())
    {
        if (ISketchView* pView = GetView())
            UpdateFeedback(pView);
    }
}

void CTwoPointTool::OnCancel(int reason)
{
    HideHint();
    HideToolTip();
    // In state 0 there is nothing to abandon: the point under the cursor is kept, and only hints
    // and feedback go.
    if (m_state != 0)
    {
        m_state = 0;
        OnStateChanged();
        m_bCompleting = false;
        // Released after OnStateChanged, so handlers of the state change can still see both
        // points.
        ReleasePoints();
        m_bAxisLocked = false;
        m_bDragDetected = false;
        if (CInputPointFinder* pFinder = GetFinder(nullptr))
            pFinder->Unlock();
        UpdateValueText();
        UpdatePrompt();
    }
    EraseFeedback();
}

void CTwoPointTool::OnEntityEvent(int kind, CEntity* pEntity)
{
    if (kind == kEntityErased)
    {
        // Losing the first point takes away the base of the pair, so the tool starts over. Losing
        // only the second keeps state 1, and the next mouse move finds a new one.
        if (!m_firstPoint.IsNull() && m_firstPoint->References(pEntity))
        {
            ReleasePoints();
            m_state = 0;
            OnStateChanged();
        }
        if (!m_secondPoint.IsNull() && m_secondPoint->References(pEntity))
            m_secondPoint.Clear();
    }
    else if (kind == kModelEvent)
    {
        // Both points are dropped whatever they refer to.
        ReleasePoints();
        m_state = 0;
        OnStateChanged();
    }
}

// ---- drawing

void CTwoPointTool::Draw(ISketchView* pView)
{
    if (pView == nullptr)
        return;
    // The flag is only ever raised while drawing; OnSuspend reads it to know whether there is
    // feedback to deal with.
    if (DrawToolFeedback(pView))
        m_bFeedbackDrawn = true;
    if (DrawInputPoints(pView))
        m_bFeedbackDrawn = true;
    if (Preferences::GetDisplayCrosshairs() && pView->IsMouseInView() && !m_firstPoint.IsNull())
    {
        const CPoint3d first = m_firstPoint->GetPosition();
        // Without a second point both ends passed are the first point.
        DrawCrosshairs(pView, first, m_secondPoint.IsNull() ? first : m_secondPoint->GetPosition());
        m_bFeedbackDrawn = true;
    }
    CTool::Draw(pView);
}

bool CTwoPointTool::DrawInputPoints(ISketchView* pView)
{
    bool bDrawn = false;
    for (const CInputPointPtr* pPoint : {&m_firstPoint, &m_secondPoint})
    {
        if (!pPoint->IsNull() && (*pPoint)->IsDisplayable())
        {
            (*pPoint)->Draw(pView);
            bDrawn = true;
        }
    }
    return bDrawn;
}

CBoundingBox3d CTwoPointTool::GetExtents()
{
    CBoundingBox3d box;
    // With fast feedback in use the box stays empty, so the points add nothing to the extents.
    if (SupportsFastFeedback() && Preferences::GetUseFastFeedback7() != 0)
        return box;
    // In state 1 the first point counts even if it is not displayable itself, because the segment
    // starts there.
    if (!m_firstPoint.IsNull() && (m_firstPoint->IsDisplayable() || m_state == 1))
        box += m_firstPoint->GetBounds();
    if (!m_secondPoint.IsNull())
        box += m_secondPoint->GetBounds();
    return box;
}

bool CTwoPointTool::DrawSegment(ISketchView* pView, tavrel::utils::CColor color, unsigned short stipple)
{
    if (pView == nullptr || m_firstPoint.IsNull() || m_secondPoint.IsNull())
        return false;
    // A wider line shows that the inference is locked; the width goes back to 1 before the
    // extension is drawn.
    if (m_bInferenceLocked)
        pView->SetLineWidth(3.0);
    if (stipple != 0)
        pView->SetLineStipple(stipple);
    pView->SetLighting(false);
    // A colour whose RGBA value is 0 asks for the colour the inference between the two points
    // calls for.
    if (color.GetRGBA() != 0)
        pView->SetColor(color);
    else
        CInputPoint::SetInferenceLineColor(pView, m_firstPoint, m_secondPoint);
    const CPoint3d first = m_firstPoint->GetPosition();
    const CPoint3d second = m_secondPoint->GetPosition();
    DrawLineClippedToCamera(pView, first, second);
    if (m_bInferenceLocked)
        pView->SetLineWidth(1.0);
    if (stipple != 0)
        pView->SetLineStipple(0);
    CPoint3d third;
    // Drawn only if the derived tool supplies a third point; the stipple is reset afterwards so
    // later drawing is solid.
    if (GetExtensionPoint(pView, first, second, third))
    {
        pView->SetLineStipple(kExtensionStipple);
        DrawLineClippedToCamera(pView, second, third);
        pView->SetLineStipple(0);
    }
    return true;
}
