/*
 * Works the camera tools through a tool manager, with made-up mouse drags and typed text on a box
 * scene, and reads the camera back to check the geometry. A typical test refreshes the view, notes
 * the eye or a model point, makes a tool active, sends it input and compares the new camera with
 * what the drag or the text should give. Tests of typed text also set the active view and clear it
 * again themselves, as the fixture does not. A few tests need no drawing and question tool objects
 * directly about modes, cursors and notifications.
 */
#include "tools/camera/cameratool.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/profile.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tests/support/undolog_helpers.h"
#include "tools/camera/cameratools.h"
#include "view/document/shellservices.h"
#include "view/textprovider.h"
#include "view/toolmanager.h"
#include "view/viewanalysers.h"
#include "view/viewinfo.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

constexpr int kWidth = kvtest::BoxSceneView::kWidth;
constexpr int kHeight = kvtest::BoxSceneView::kHeight;
constexpr UINT kLeft = 0x2;
constexpr UINT kShift = 0x20000;

// A box scene with a current tool manager, on the virtual clock.
class CameraToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        CToolManager::SetCurrent(&manager);
    }
    // The manager lets go of its tools while it is still current and the scene still exists.
    void TearDown() override
    {
        manager.Clear();
        CToolManager::SetCurrent(nullptr);
    }

    // Hands out a reference, so a test that compares before and after a drag copies the eye or
    // target out first.
    const CCamera& Camera() { return scene.view.GetViewDefinition()->GetCamera(); }
    // A press, a single move straight to the end point and a release there, all with the same
    // flags. The tool sees no points in between.
    void Drag(UINT flags, POINT from, POINT to)
    {
        manager.OnLButtonDown(flags, from.x, from.y, &scene.view);
        manager.OnMouseMove(flags, to.x, to.y, &scene.view);
        manager.OnLButtonUp(flags, to.x, to.y, &scene.view);
    }
    // The frame of the new camera draws without GL errors.
    void ExpectCleanFrame()
    {
        scene.view.Refresh(0, true);
        // glGetError reports on the current context, so this view's context has to be current
        // before the question.
        scene.view.MakeCurrent();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // First of the three members, so the virtual clock is there before the scene and the manager
    // and outlives both.
    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    CToolManager manager;
};

// Angle in radians, from 0 to pi. Rounding can push the cosine of parallel vectors just past 1,
// where acos gives NaN, hence the clamp. Neither vector may have zero length.
double AngleBetween(const CVector3d& a, const CVector3d& b)
{
    return std::acos(std::clamp(a.Dot(b) / (a.Length() * b.Length()), -1.0, 1.0));
}

} // namespace

TEST_F(CameraToolTest, AnOrbitDragOverTheViewportHeightTurnsAQuarterAboutThePivot)
{
    KV_REQUIRE_BOX_SCENE(scene);
    scene.view.Refresh(0, true);
    const POINT centre{kWidth / 2, kHeight / 2};
    CPoint3d pivot;
    {
        // The pivot is worked out before the drag and from the pixel where the drag will start,
        // because the camera has moved afterwards.
        CViewCenterFinder finder(&scene.view);
        pivot = finder.GetTargetPoint(centre);
    }
    const CPoint3d eye0 = Camera().GetEye();
    const CVector3d xAxis(scene.view.GetViewDefinition()->GetXAxis());
    manager.PushTool(new CCameraOrbitTool(false), 10508, true);
    // Starts at the centre and goes up one full view height, so it ends half a height above the
    // view's top edge.
    Drag(kLeft, centre, POINT{centre.x, centre.y - kHeight});

    const CPoint3d eye1 = Camera().GetEye();
    // Three checks pin the move down as a turn about the view's x axis through the pivot: a
    // quarter turn, no shift along the axis and an unchanged distance. The angle between the
    // offsets equals the turn only because the offset from a pivot at the view centre is
    // perpendicular to that axis.
    EXPECT_NEAR(AngleBetween(eye0 - pivot, eye1 - pivot), std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR((eye1 - pivot).Dot(xAxis), (eye0 - pivot).Dot(xAxis), 1e-6);
    EXPECT_NEAR(eye1.Distance(pivot), eye0.Distance(pivot), 1e-6);
    // Upright: the up vector lies in the vertical plane of the view direction.
    const CVector3d side = CVector3d(0, 0, 1).Cross(CVector3d(Camera().GetDirection()));
    EXPECT_NEAR(CVector3d(Camera().GetUp()).Dot(side), 0.0, 1e-9);
    // The whole drag counts as one history entry, so a single UndoView below brings the first eye
    // back.
    EXPECT_EQ(scene.view.GetDelegate()->GetHistory().GetCount(), 1);
    ExpectCleanFrame();

    scene.view.UndoView();
    EXPECT_TRUE(Camera().GetEye().IsEqual(eye0, 1e-9));
    scene.view.RedoView();
    EXPECT_TRUE(Camera().GetEye().IsEqual(eye1, 1e-9));
}

TEST_F(CameraToolTest, LookingStraightDownAHorizontalOrbitDragChangesNothing)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // Eye and target differ in z alone, so the view direction is exactly vertical, and the up
    // vector has to be given along y.
    scene.view.LookAt(CPoint3d(1, 1, 20), CPoint3d(1, 1, 0), CVector3d(0, 1, 0), 35.0);
    scene.view.Refresh(0, true);
    const CPoint3d eye0 = Camera().GetEye();
    const CPoint3d target0 = Camera().GetTarget();
    manager.PushTool(new CCameraOrbitTool(false), 10508, true);
    Drag(kLeft, POINT{100, 120}, POINT{220, 120});
    EXPECT_TRUE(Camera().GetEye().IsEqual(eye0, 1e-9));
    EXPECT_TRUE(Camera().GetTarget().IsEqual(target0, 1e-9));
}

TEST_F(CameraToolTest, ZoomAndPanDragsKeepTheGrabbedPointUnderTheCursor)
{
    KV_REQUIRE_BOX_SCENE(scene);
    struct Case
    {
        CTool* pTool;
        UINT id;
        UINT flags;
        int dx;
        int dy;
    };
    // Each row brings its own tool object, because SelectTool replaces the one from the row
    // before.
    const Case cases[] = {
        {new CCameraZoomTool, 10509, kLeft, 0, 24},  // out
        {new CCameraZoomTool, 10509, kLeft, 0, -36}, // in
        {new CCameraOrbitTool(false), 10508, kLeft | kShift, 20, 10},
        {new CCameraDollyTool, 10523, kLeft, -30, 15},
    };
    for (const Case& c : cases)
    {
        // Back to the same camera for each row; otherwise the depth and screen position would
        // depend on the drags before.
        scene.LookFromFront();
        scene.view.Refresh(0, true);
        const POINT p = scene.view.ScreenPoint(kvtest::BoxScene::FrontCentroid());
        const POINT end{p.x + c.dx, p.y + c.dy};
        // A zoom keeps the model point under the cursor where the drag ends; a pan carries the point
        // grabbed at the press along.
        const bool bZoom = c.id == 10509;
        // For a zoom the point must be picked before the drag, while the pixel at its end still
        // shows the model as it was.
        const CPoint3d point =
            bZoom ? scene.view.PickPointUnderPixel(end) : kvtest::BoxScene::FrontCentroid();
        CPoint3d before;
        scene.view.ModelToScreen(point, &before);
        // Depth is measured along the view direction, not as the straight distance from the eye to
        // the point.
        const double depth0 = (point - Camera().GetEye()).Dot(CVector3d(Camera().GetDirection()));
        const CPoint3d eye0 = Camera().GetEye();
        manager.SelectTool(c.pTool, c.id);
        Drag(c.flags, p, end);
        CPoint3d after;
        scene.view.ModelToScreen(point, &after);
        if (bZoom)
        {
            // The camera moved by 2 dy / height of the point's depth, back for a downward drag.
            EXPECT_NEAR(after.m_x, before.m_x, 0.5) << c.dy;
            EXPECT_NEAR(after.m_y, before.m_y, 0.5) << c.dy;
            const CVector3d moved = Camera().GetEye() - eye0;
            // A drag of 24 pixels down should move the eye by 48 / kHeight of the depth; one
            // percent of the depth is allowed as error.
            EXPECT_NEAR(moved.Length(), std::fabs(2.0 * c.dy / kHeight) * depth0, 1e-2 * depth0) << c.dy;
            EXPECT_EQ(moved.Dot(CVector3d(Camera().GetDirection())) < 0, c.dy > 0) << c.dy;
        }
        else
        {
            // A pan shifts the point on screen by exactly the drag, give or take half a pixel.
            EXPECT_NEAR(after.m_x, before.m_x + c.dx, 0.5) << c.id;
            EXPECT_NEAR(after.m_y, before.m_y + c.dy, 0.5) << c.id;
        }
        ExpectCleanFrame();
    }
}

TEST_F(CameraToolTest, TypedFieldsOfViewSwitchTheDisplayUnitAndKeepIt)
{
    KV_REQUIRE_BOX_SCENE(scene);
    SetActiveView(&scene.view);
    scene.view.Refresh(0, true);
    // Mode 0 is degrees and 1 is millimetres, as the steps show. It is written before the tool is
    // made, so the test does not start from a unit left in the profile.
    WriteProfileInt(u"Tools", u"FovDisplayMode", 0);
    struct Step
    {
        const char16_t* text;
        double fov;
        int mode;
    };
    // About 39.6 degrees, from 2 atan(0.36).
    const double fiftyMillimetres = 2.0 * std::atan(18.0 / 50.0) * 180.0 / std::numbers::pi;
    // The order matters, since each step starts from the camera and unit the last one left. "45"
    // is read as degrees because "30deg" switched the unit back, and "wide" expects 45 because
    // that was the last value taken. "5mm" and "0.5deg" land on the limits of 120 and 1 degree.
    const Step steps[] = {
        {u"50mm", fiftyMillimetres, 1},
        {u"5mm", 120.0, 1}, // 2 atan(3.6) is about 149 degrees
        {u"30deg", 30.0, 0},
        {u"45", 45.0, 0},   // a bare number in the display unit
        {u"wide", 45.0, 0}, // unreadable: nothing changes
        {u"0.5deg", 1.0, 0},
    };
    {
        CCameraZoomTool* pTool = new CCameraZoomTool;
        manager.SelectTool(pTool, 10509);
        for (const Step& step : steps)
        {
            // The box shows the text as it is typed; once it is taken, the value the camera has.
            SetStatusPaneText(2, CString(step.text), true, &scene.view);
            pTool->OnUserText(CString(step.text));
            EXPECT_NEAR(Camera().GetFOV(), step.fov, 1e-9) << CString(step.text).ToUTF8();
            EXPECT_EQ(pTool->GetFovDisplayMode(), step.mode) << CString(step.text).ToUTF8();
            // The pane held the typed text a moment ago, so a difference proves that the tool
            // wrote to it, even for the unreadable "wide".
            EXPECT_NE(GetShellState().m_panes[2], CString(step.text)) << CString(step.text).ToUTF8();
        }
        // Switches to millimetres once more, as the last step left degrees; the checks after the
        // tool is gone look for 1.
        pTool->OnUserText(CString(u"50mm"));
        manager.Clear();
    }
    // The unit outlives the tool.
    EXPECT_EQ(GetProfileInt(u"Tools", u"FovDisplayMode", 0), 1);
    // A new tool starts with the unit from the profile.
    CCameraZoomTool next;
    EXPECT_EQ(next.GetFovDisplayMode(), 1);
    SetActiveView(nullptr);
}

TEST_F(CameraToolTest, TheFieldOfViewToolKeepsTheSizeOfWhatTheCentreShows)
{
    KV_REQUIRE_BOX_SCENE(scene);
    SetActiveView(&scene.view);
    scene.view.Refresh(0, true);
    WriteProfileInt(u"Tools", u"FovDisplayMode", 0);
    auto* pTool = new CCameraFOVTool;
    manager.SelectTool(pTool, 21494);
    const CPoint3d eye0 = Camera().GetEye();
    // A bare number, read as degrees because the display mode was set to 0 above.
    pTool->OnUserText(CString(u"60"));
    EXPECT_NEAR(Camera().GetFOV(), 60.0, 1e-9);
    const CPoint3d grabbed = pTool->GetPanPoint();
    const double toRadians = std::numbers::pi / 180.0;
    // The view height at the grabbed point is what it was at 35 degrees.
    const double before = eye0.Distance(grabbed) * std::tan(35.0 * toRadians / 2);
    // The view height at a distance d is 2 d tan(fov / 2), and the common factor 2 is left out on
    // both sides. Going from 35 to 60 degrees, the eye must come in to about 0.546 of its
    // distance, tan 17.5 / tan 30.
    const double after = Camera().GetEye().Distance(grabbed) * std::tan(60.0 * toRadians / 2);
    EXPECT_NEAR(after, before, 1e-6);
    SetActiveView(nullptr);
}

TEST_F(CameraToolTest, TheZoomWindowToolPopsItselfEvenForAnEmptyRectangle)
{
    KV_REQUIRE_BOX_SCENE(scene);
    scene.view.Refresh(0, true);
    // The orbit tool lies underneath so that there is something to return to when the zoom window
    // tool pops itself.
    manager.PushTool(new CCameraOrbitTool(false), 10508, false);
    manager.PushTool(new CCameraZoomWindowTool, 10526, false);
    EXPECT_EQ(manager.GetStackDepth(), 2);
    manager.OnLButtonDown(kLeft, 50, 50, &scene.view);
    EXPECT_TRUE(GetShellState().m_bSelectionRectangle);
    // Released on the pixel of the press, so the rectangle is empty; the tool must still take the
    // selection rectangle down and leave the stack.
    manager.OnLButtonUp(kLeft, 50, 50, &scene.view);
    EXPECT_FALSE(GetShellState().m_bSelectionRectangle);
    EXPECT_TRUE(manager.IsActiveTool(10508));
    EXPECT_EQ(manager.GetStackDepth(), 1);
}

TEST_F(CameraToolTest, ModesCursorsAndFamilies)
{
    CCameraOrbitTool orbit(false);
    // ChooseMode also stores the mode, and GetCursorId answers for the stored one, so each pair of
    // checks has to stay in this order.
    EXPECT_EQ(orbit.ChooseMode(kLeft), kCameraOrbit);
    EXPECT_EQ(orbit.GetCursorId(), 419u);
    EXPECT_EQ(orbit.ChooseMode(kLeft | kShift), kCameraPan);
    EXPECT_EQ(orbit.GetCursorId(), 1003u);
    // The chord: left and middle together pan.
    EXPECT_EQ(orbit.ChooseMode(kLeft | 0x2000000), kCameraPan);
    // The constructor argument decides what a plain left drag does: orbit with false, turn with
    // true.
    CCameraOrbitTool turning(true);
    EXPECT_EQ(turning.ChooseMode(kLeft), kCameraTurn);
    EXPECT_EQ(turning.GetCursorId(), 418u);
    EXPECT_EQ(CCameraTool::GetModeCursor(kCameraZoom, kShift), 421u);
    // A mode it does not know gets the same cursor as orbiting.
    EXPECT_EQ(CCameraTool::GetModeCursor(99, 0), 419u);
    CCameraZoomTool zoom;
    EXPECT_TRUE(orbit.IsSameToolFamily(&zoom));
    EXPECT_FALSE(orbit.CanBeSuspended());
    EXPECT_FALSE(orbit.OnContextMenu(0x40000, 1, 1, nullptr));
}

namespace
{

// Counts the camera changes the tool took from the notifications it got.
class CountingOrbitTool : public CCameraOrbitTool
{
public:
    // Does not call the base class, so a notification is counted without the orbit tool's own
    // reaction to it.
    void OnCameraChanged(ISketchView* pView) override
    {
        ++m_changes;
        m_pLastView = pView;
    }
    int m_changes = 0;
    ISketchView* m_pLastView = nullptr;
};

} // namespace

TEST_F(CameraToolTest, AnEndOfLabelEditingIsNoAnimationRecord)
{
    // The end of an in-place edit carries the text provider, not a view's animation record.
    CountingOrbitTool tool;
    CTextProvider provider;
    // The same argument carries different types depending on the notification's name. The tool has
    // to go by the name before it reads a record, or it would take a view pointer out of a text
    // provider.
    tool.OnNotify("EndEditingNotificaiton", &provider);
    tool.OnNotify("CancelEditingNotificaiton", &provider);
    EXPECT_EQ(tool.m_changes, 0);
    // A real record of the view's animation is one.
    AnimationNotificationData record{AnimationNotificationData::kFrame, nullptr, &scene.view};
    tool.OnNotify("Animation Notification", &record);
    EXPECT_EQ(tool.m_changes, 1);
    EXPECT_EQ(tool.m_pLastView, static_cast<ISketchView*>(&scene.view));
}

TEST_F(CameraToolTest, TheUndoLogNamesTheOrbitTool)
{
    // Logging is switched on before the undo manager is built, and the assertion below confirms
    // that its log is open.
    WriteProfileBool(u"Undo", u"Logging", TRUE);
    CUndoManager undo(nullptr);
    ASSERT_TRUE(undo.IsLogOpen());
    CUndoManager* pPrevious = g_pActiveUndoManager;
    // The global points at a local object, so it is replaced just for the push and put back
    // straight after it.
    g_pActiveUndoManager = &undo;
    manager.PushTool(new CCameraOrbitTool(false), 10508, true);
    g_pActiveUndoManager = pPrevious;
    EXPECT_EQ(TakeUndoLog(undo), "Tool(CameraOrbitTool)\n");
}

TEST_F(CameraToolTest, TypingTheEyeHeightAnimatesOnlyAChange)
{
    KV_REQUIRE_BOX_SCENE(scene);
    SetActiveView(&scene.view);
    // Eye and target are both at height 1.5, so the view is level and typing "1.5" asks for the
    // height it already has.
    scene.view.LookAt(CPoint3d(1, -10, 1.5), CPoint3d(1, 0, 1.5), CVector3d(0, 0, 1), 35.0);
    auto* pTool = new CCameraPanTool;
    manager.SelectTool(pTool, 10525);
    EXPECT_TRUE(IsVCBEditable());
    struct Step
    {
        const char16_t* text;
        bool bAnimates;
    };
    // Inches: the eye stands 1.5 high.
    for (const Step& step : {Step{u"1.5", false}, Step{u"high", false}, Step{u"3", true}})
    {
        // Cleared before each text, so an animation found afterwards can only come from that text.
        // Of the three, "3" alone is both readable and a new height.
        scene.view.SetAnimation(nullptr);
        pTool->OnUserText(CString(step.text));
        EXPECT_EQ(scene.view.GetCurrentAnimationObject() != nullptr, step.bAnimates)
            << CString(step.text).ToUTF8();
    }
    // Drops the animation started by the last step before the view stops being the active one.
    scene.view.SetAnimation(nullptr);
    SetActiveView(nullptr);
}
