#include "view/autopananimation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/scenes/viewdefinition.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

TEST(AutopanAnimationTest, StepAndDelayFollowTheFrameTimes)
{
    struct Case
    {
        double frameTime;
        double divisor;
    };
    for (const Case& c :
         {Case{0.0, 32.0}, Case{0.0624, 32.0}, Case{0.1, 20.0}, Case{0.5, 4.0}, Case{1.0, 4.0}})
        EXPECT_DOUBLE_EQ(CAutopanAnimation::StepDivisor(c.frameTime), c.divisor) << c.frameTime;
    EXPECT_NEAR(CAutopanAnimation::FrameDelay(0.02), 0.0425, 1e-12);
    EXPECT_EQ(CAutopanAnimation::FrameDelay(0.0625), 0.0);
    EXPECT_EQ(CAutopanAnimation::FrameDelay(0.2), 0.0);
}

TEST(AutopanAnimationTest, AFramePansContentAtTheReferenceDepthByItsShareOfTheViewport)
{
    // Frames take no time on the virtual clock: each pans a 32nd.
    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    scene.view.Refresh(0, true);
    ASSERT_EQ(scene.view.GetAverageFrameTime(), 0.0);
    const double width = kvtest::BoxSceneView::kWidth;
    const double height = kvtest::BoxSceneView::kHeight;
    struct Case
    {
        CVector3d direction;
        double dx; // screen pixels, y from the top
        double dy;
    };
    // Panning towards a border brings what lies beyond it in: the content moves the other way.
    const Case cases[] = {{CVector3d(-1, 0, 0), width / 32, 0},
                          {CVector3d(1, 0, 0), -width / 32, 0},
                          {CVector3d(0, 1, 0), 0, height / 32},
                          {CVector3d(-1, -1, 0), width / 32, -height / 32}};
    for (const Case& c : cases)
    {
        scene.LookFromFront();
        scene.view.Refresh(0, true);
        auto* pAnimation = new CAutopanAnimation(&scene.view, c.direction);
        // The reference point lies on the model, where the viewport's centre shows it.
        const CPoint3d reference = pAnimation->GetReferencePoint();
        CPoint3d before;
        ASSERT_TRUE(scene.view.ModelToScreen(reference, &before));
        EXPECT_NEAR(before.m_x, width / 2, 1.0);
        EXPECT_NEAR(before.m_y, height / 2, 1.0);
        EXPECT_TRUE(pAnimation->NextFrame(&scene.view));
        CPoint3d after;
        ASSERT_TRUE(scene.view.ModelToScreen(reference, &after));
        EXPECT_NEAR(after.m_x - before.m_x, c.dx, 0.05) << c.direction.m_x << " " << c.direction.m_y;
        EXPECT_NEAR(after.m_y - before.m_y, c.dy, 0.05) << c.direction.m_x << " " << c.direction.m_y;
        EXPECT_DOUBLE_EQ(scene.view.GetFrameDelay(),
                         CAutopanAnimation::FrameDelay(scene.view.GetLevelOfDetailTime()));
        pAnimation->Release();
    }
}

TEST(AutopanAnimationTest, NothingDrawnMakesTheTargetTheReferenceAndA2dCameraPansWholePixels)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    // Looking away from the model: nothing in the depth buffer.
    scene.view.LookAt(CPoint3d(3, -16, 6), CPoint3d(3, -30, 6), CVector3d(0, 0, 1), 35.0);
    scene.view.Refresh(0, true);
    auto* pAnimation = new CAutopanAnimation(&scene.view, CVector3d(-1, 0, 0));
    EXPECT_TRUE(pAnimation->GetReferencePoint().IsEqual(CPoint3d(3, -30, 6), 1e-9));
    pAnimation->Release();

    // 20 pixels wide: a 32nd is below one pixel, so no horizontal step.
    CViewDefinition* pDefinition = scene.view.GetViewDefinition();
    pDefinition->SetViewport(0, 0, 20, 240);
    pDefinition->Set2d(true, 2.0, 0.25, 0.5);
    // No frame timed yet, so the step is a 32nd whatever the machine's load made the frame above take.
    scene.view.ResetFrameTimes();
    CAutopanAnimation pan(&scene.view, CVector3d(-1, 1, 0));
    pan.NextFrame(&scene.view);
    EXPECT_DOUBLE_EQ(pDefinition->GetCamera().Get2dXCenter(), 0.25);
    EXPECT_NE(pDefinition->GetCamera().Get2dYCenter(), 0.5);
}
