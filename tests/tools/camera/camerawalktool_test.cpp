/*
 * Walks a camera through the box scene by sending key and mouse events to a tool manager, then
 * checks where the eye ends up. The fixture makes the model, the view and the manager current;
 * StartAt places the eye and selects a new walk tool, and Frame advances the virtual clock, runs
 * one step and refreshes the view. The results are read from the view's own camera, so tool,
 * animation slot and view are tested together. Parallel projection is tried on a recording view
 * without a manager, and the last test reads the prompt texts of the camera tools.
 */
#include "tools/camera/camerawalktool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/strres.h"
#include "geometry/line3d.h"
#include "model/components/component.h"
#include "model/draw/cameratransition.h"
#include "model/entity/instancepath.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/camera/cameratools.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

// The box scene's view with a walk tool on a current manager, on the virtual clock. The pointer
// stands away from the press point, so that the arrow keys turn and walk.
class WalkToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        CToolManager::SetCurrent(&manager);
        CKorvantaModel::SetActiveModel(scene.m_pModel);
        SetActiveView(&scene.view);
    }
    void TearDown() override
    {
        // The manager is cleared while the active view and model are still set, so a tool that is
        // leaving still finds both.
        manager.Clear();
        SetActiveView(nullptr);
        CToolManager::SetCurrent(nullptr);
        CKorvantaModel::SetActiveModel(nullptr);
    }

    // The look is level along +y, so a walk with the up arrow changes y and leaves x alone. A
    // second call selects a new tool, and the caller must go on with the pointer it returns.
    CCameraWalkTool* StartAt(const CPoint3d& eye)
    {
        scene.view.LookAt(eye, eye + CVector3d(0, 10, 0), CVector3d(0, 0, 1), 35.0);
        // Fits the depth range to the new eye before any step; the back-off test reads the near
        // distance straight after StartAt.
        scene.view.Refresh(0, true);
        auto* pTool = new CCameraWalkTool;
        manager.SelectTool(pTool, 10520);
        manager.OnMouseMove(0, 160, 120, &scene.view);
        return pTool;
    }
    // One step a tenth of a second after the last, and its frame, which fits the depth range anew.
    void Frame(CCameraWalkTool* pTool)
    {
        clock.clock().advance(0.1);
        pTool->NextFrame(&scene.view);
        scene.view.Refresh(0, true);
    }
    const CCamera& Camera() { return scene.view.GetViewDefinition()->GetCamera(); }
    // The larger of the model's diagonal and the depth of its centre along the view. The second
    // shrinks as the eye walks towards the box, so a caller must take the scale before the step it
    // wants to predict.
    double Scale()
    {
        const auto& box = scene.m_pModel->GetRootComponent()->GetBounds();
        const CPoint3d eye = Camera().GetEye();
        return std::max(box.GetDiagonal(), (box.GetCenter() - eye).Dot(CVector3d(Camera().GetDirection())));
    }

    // Members are built in this order and destroyed in reverse: the virtual clock is in place
    // before the scene is built, and the manager goes before the scene whose view it worked on.
    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    CToolManager manager;
};

} // namespace

TEST_F(WalkToolTest, TheUpArrowWalksForwardAtFourTenthsOfAQuarterOfTheScaleASecond)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CCameraWalkTool* pTool = StartAt(CPoint3d(1, -20, 1.5));
    EXPECT_DOUBLE_EQ(pTool->GetEyeHeight(), 1.5);
    // The key is answered with false even though it starts the walk, so the return value does not
    // tell whether the tool used it.
    EXPECT_FALSE(manager.OnKeyDown(kKeyUpArrow, 1, 0, &scene.view));
    ASSERT_TRUE(pTool->IsWalking());
    EXPECT_EQ(scene.view.GetCurrentAnimationObject(), static_cast<IAnimation*>(pTool));
    for (int i = 0; i < 5; ++i)
    {
        const CPoint3d before = Camera().GetEye();
        // With a scale of 20, for example, a step is 0.4 * 20 * 0.1 / 4 = 0.2. It is worked out
        // anew for each frame from the eye before the step.
        const double expected = 0.4 * Scale() * 0.1 / 4.0;
        Frame(pTool);
        const CPoint3d after = Camera().GetEye();
        // The virtual wall clock keeps about seven digits of a tenth of a second.
        EXPECT_NEAR(after.m_y - before.m_y, expected, 1e-5 * expected)
            << "frame " << i << " at " << before.m_y;
        EXPECT_NEAR(after.m_z, 1.5, 1e-9);
        EXPECT_NEAR(after.m_x, 1.0, 1e-9);
    }
    // At 16 frames a second or slower the next frame follows at once.
    EXPECT_EQ(scene.view.GetFrameDelay(), 0.0);
    // No frame runs after the release: the walk must end and free the view's animation slot at
    // once.
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &scene.view);
    EXPECT_FALSE(pTool->IsWalking());
    EXPECT_EQ(scene.view.GetCurrentAnimationObject(), nullptr);
}

TEST_F(WalkToolTest, AStepBelowAThirdOfTheEyeHeightIsClimbedAndAWallStopsTheWalk)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // Eye height 7: the box, 2 high, is a step of less than a third.
    CCameraWalkTool* pTool = StartAt(CPoint3d(1, -3, 7));
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &scene.view);
    double highest = 7.0;
    // The front of the box is at y = 0, so y = 1 is well over its top. The limit of 60 frames ends
    // the loop if the eye gets stuck.
    for (int i = 0; i < 60 && Camera().GetEye().m_y < 1.0; ++i)
    {
        const double z = Camera().GetEye().m_z;
        Frame(pTool);
        // One frame may lift the eye by at most 0.333 * 7 = 2.331, which is enough for the box's
        // height of 2.
        EXPECT_LE(Camera().GetEye().m_z - z, 0.333 * 7 + 1e-9);
        highest = std::max(highest, Camera().GetEye().m_z);
    }
    ASSERT_GE(Camera().GetEye().m_y, 1.0);
    // The top of the box at 2 plus the eye height of 7.
    EXPECT_NEAR(Camera().GetEye().m_z, 9.0, 1e-6);
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &scene.view);

    // Eye height 1.5: the box is a wall.
    pTool = StartAt(CPoint3d(1, -4, 1.5));
    // A third of 1.5 is about 0.5, less than the box's height of 2, so the walk has to end in
    // front of y = 0.
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &scene.view);
    for (int i = 0; i < 200; ++i)
        Frame(pTool);
    const double stopped = Camera().GetEye().m_y;
    EXPECT_LT(stopped, 0.0);
    // The key is still down. The comparison is exact, so an eye that creeps or trembles at the
    // wall would fail.
    Frame(pTool);
    EXPECT_EQ(Camera().GetEye().m_y, stopped);
    EXPECT_EQ(pTool->GetCursorId(), 466u);
}

TEST_F(WalkToolTest, CloserToAWallThanTheNearDistanceAllowsTheEyeBacksOff)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CCameraWalkTool* pTool = StartAt(CPoint3d(1, -0.001, 1.5));
    // Read before the step, because Frame refreshes the view and with it the depth range. The
    // check below makes sure that the start, 0.001 from the wall, is nearer than this distance;
    // otherwise there would be nothing to back off from.
    const double nearCheck = 1.1 * scene.view.GetViewDefinition()->GetNear();
    ASSERT_GT(nearCheck, 0.0011);
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &scene.view);
    Frame(pTool);
    // Although the key asks for a walk forward, the eye moves back, to 1.1 times the near distance
    // in front of the wall.
    EXPECT_NEAR(Camera().GetEye().m_y, -nearCheck, 1e-6);
}

TEST_F(WalkToolTest, ParallelViewsOnlyHintAndAnotherAnimationTakesTheSlotCleanly)
{
    CViewDefinition definition(CPoint3d(0, -10, 1), CPoint3d(0, 0, 1), CVector3d(0, 0, 1));
    definition.SetPerspective(false);
    // The recording view counts calls by name, which shows that the press put up one tooltip and
    // started no autopan.
    kvtest::RecordingView view;
    CEditString edit;
    view.answers.pEditString = &edit;
    view.answers.pViewDefinition = &definition;
    CCameraWalkTool tool;
    tool.SetView(&view);
    tool.OnLButtonDown(0x2, 10, 10, &view);
    EXPECT_FALSE(tool.IsWalking());
    ASSERT_EQ(view.Count("ShowToolTipAt"), 1);
    EXPECT_EQ(view.Count("EnableAutopan"), 0);

    KV_REQUIRE_BOX_SCENE(scene);
    CCameraWalkTool* pTool = StartAt(CPoint3d(1, -20, 1.5));
    manager.OnKeyDown(kKeyUpArrow, 1, 0, &scene.view);
    ASSERT_TRUE(pTool->IsWalking());
    // A transition from the camera to itself: it takes the animation slot without asking for
    // another view.
    auto* pOther = new CCameraTransition(Camera(), Camera(), 1.0);
    scene.view.SetAnimation(pOther);
    EXPECT_FALSE(pTool->IsWalking());
    // The late key release belongs to a walk that has already ended, and must not clear the slot
    // the transition now holds.
    manager.OnKeyUp(kKeyUpArrow, 1, 0, &scene.view);
    EXPECT_EQ(scene.view.GetCurrentAnimationObject(), static_cast<IAnimation*>(pOther));
    scene.view.SetAnimation(nullptr);
}

// The camera tools' prompts name the keys a Linux user holds: Alt where a Mac has Option, Ctrl for
// Command, Super for Control.
TEST(CameraToolPrompts, NameThisPlatformsKeys)
{
    CCameraOrbitTool orbit;
    CCameraDollyTool pan;
    CCameraZoomWindowTool zoomWindow;
    CCameraZoomTool zoom;
    CCameraFOVTool fieldOfView;
    CCameraPanTool lookAround;
    CCameraWalkTool walk;
    CCameraTool* tools[] = {&orbit, &pan, &zoomWindow, &zoom, &fieldOfView, &lookAround, &walk};
    for (CCameraTool* pTool : tools)
    {
        const std::string prompt = LoadNSString(pTool->GetStatusTextId()).utf8();
        // An empty prompt would pass the searches below, so it is ruled out first.
        EXPECT_FALSE(prompt.empty()) << pTool->GetStatusTextId();
        // The last three are the signs for Command, Option and Control. The search is for the
        // exact text, so "Ctrl" does not count as "Control".
        for (const char* macName : {"Option", "Command", "Control", "Cmd", "\u2318", "\u2325", "\u2303"})
            EXPECT_EQ(prompt.find(macName), std::string::npos) << prompt;
    }
    EXPECT_NE(LoadNSString(walk.GetStatusTextId()).utf8().find("Alt = Run"), std::string::npos);
}
