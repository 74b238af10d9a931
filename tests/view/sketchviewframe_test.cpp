#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/text/fonts.h"
#include "tests/support/boxscene.h"
#include "tests/support/notificationlog_helpers.h"
#include "view/levelofdetailhelper.h"
#include "view/sketchview.h"
#include "view/tool.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// Counts the frames announced, and what each frame announced as its view.
struct RefreshCounter : kvtest::NotificationLog
{
    RefreshCounter() : NotificationLog("ViewRefreshNotification") {}
};

// Frames on the virtual clock and its run loop: a frame lasts as long as the test says.
class FrameRoadTest : public ::testing::Test
{
protected:
    FrameRoadTest() { platform::RunLoop::main().reset(); }
    ~FrameRoadTest() override { platform::RunLoop::main().reset(); }

    // One frame that takes the given time (the clock moves while the frame is presented).
    void Frame(double seconds)
    {
        scene.view.m_onSwap = [this, seconds] { clock.clock().advance(seconds); };
        scene.view.Refresh(0, true);
        scene.view.m_onSwap = nullptr;
    }

    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
};

TEST_F(FrameRoadTest, AFrameIsAnnouncedOnceAfterwardsAndCounted)
{
    KV_REQUIRE_BOX_SCENE(scene);
    RefreshCounter counter;
    CKorvantaModel other;
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(&other);
    Frame(0.25);
    EXPECT_EQ(counter.values, std::vector<void*>{static_cast<ISketchView*>(&scene.view)});
    EXPECT_EQ(scene.view.m_swaps, 1);
    EXPECT_DOUBLE_EQ(scene.view.GetAverageFrameTime(), 0.25);
    // The frame's model was active only while it was drawn.
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), &other);
    CKorvantaModel::SetActiveModel(pPrevious);

    // Without presenting, the frame stays where it was drawn.
    scene.view.Refresh(0, false);
    EXPECT_EQ(scene.view.m_swaps, 1);
    EXPECT_EQ(counter.values.size(), 2u);
}

TEST_F(FrameRoadTest, WithoutAModelNothingHappens)
{
    RefreshCounter counter;
    scene.view.SetModel(nullptr);
    scene.view.SetRequiredLevelOfDetail(195);
    scene.view.Refresh(0, true);
    EXPECT_TRUE(counter.values.empty());
    EXPECT_EQ(scene.view.m_swaps, 0);
    EXPECT_DOUBLE_EQ(scene.view.GetAverageFrameTime(), 0.0);
    EXPECT_EQ(scene.view.GetRequiredLevelOfDetail(), 195u);
}

TEST_F(FrameRoadTest, FullDetailTimerWaitsAsLongAsTheLastFullDetailFrameTook)
{
    KV_REQUIRE_BOX_SCENE(scene);
    struct Case
    {
        double fullDetailFrame;
        unsigned delay; // milliseconds
    };
    const Case cases[] = {{0.0, 1000}, {0.2, 1000}, {2.5, 2500}, {8.0, 5000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fullDetailFrame);
        kvtest::BoxScene fresh;
        fresh.view.m_onSwap = [&] { clock.clock().advance(c.fullDetailFrame); };
        fresh.view.Refresh(0, true);
        EXPECT_TRUE(fresh.view.IsFullDetail());
        EXPECT_FALSE(fresh.view.GetLODTimer()->m_bArmed) << "a full-detail frame arms nothing";
        // Slow frames outside the view bring the detail down; the next frame is quick.
        LevelOfDetailHelper* pHelper = fresh.view.GetLevelOfDetailHelper();
        for (int i = 0; i < 3; ++i)
        {
            pHelper->BeginFrame();
            clock.clock().advance(1.0);
            pHelper->EndFrame();
        }
        fresh.view.m_onSwap = [&] { clock.clock().advance(0.01); };
        fresh.view.Refresh(0, true);
        ASSERT_FALSE(fresh.view.IsFullDetail());
        EXPECT_NEAR(fresh.view.GetLastFrameTime(), c.fullDetailFrame, 1e-9);
        ASSERT_TRUE(fresh.view.GetLODTimer()->m_bArmed);
        EXPECT_EQ(fresh.view.GetLODTimer()->GetDelay(), c.delay);

        // When it fires, the next frame is required at full detail and asked for.
        fresh.view.m_invalidations = 0;
        platform::RunLoop::main().advance(c.delay / 1000.0 + 0.01);
        EXPECT_EQ(fresh.view.GetRequiredLevelOfDetail(), static_cast<unsigned>(LOD_FULL));
        EXPECT_EQ(fresh.view.m_invalidations, 1);
        fresh.view.Refresh(0, true);
        EXPECT_TRUE(fresh.view.IsFullDetail());
        EXPECT_FALSE(fresh.view.GetLODTimer()->m_bArmed);
        platform::RunLoop::main().reset();
    }
}

TEST_F(FrameRoadTest, WithLevelOfDetailOffTheTimerIsNeverArmed)
{
    KV_REQUIRE_BOX_SCENE(scene);
    scene.view.SetLevelOfDetailEnabled(false);
    for (int i = 0; i < 4; ++i)
        Frame(2.0);
    EXPECT_FALSE(scene.view.GetLODTimer()->m_bArmed);
}

TEST_F(FrameRoadTest, RequiredLevelOfDetailHoldsForOneFrame)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // Slow frames first, so that the helper has switched features off.
    for (int i = 0; i < 6; ++i)
        Frame(1.0);
    ASSERT_NE(scene.view.GetLevelOfDetail() & 195u, 195u);
    scene.view.SetRequiredLevelOfDetail(195);
    Frame(1.0);
    EXPECT_EQ(scene.view.GetLevelOfDetail() & 195u, 195u);
    EXPECT_EQ(scene.view.GetRequiredLevelOfDetail(), 0u);
    // Nothing is left pushed: without a tool the next frame requires nothing.
    Frame(1.0);
    EXPECT_NE(scene.view.GetLevelOfDetail() & 195u, 195u);
}

TEST_F(FrameRoadTest, ItemBufferFrameDrawsNoSkyOrGround)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
    {
        CUndoSuspend suspend(true);
        pOptions->SetDrawHorizon(true);
        pOptions->SetDrawGround(true);
    }
    // The camera looks down 15.7 degrees with a half field of 17.5: the horizon is 13 rows below
    // the top edge, so the top rows show sky and the bottom corner ground.
    const POINT sky{5, 4}, ground{5, kvtest::BoxSceneView::kHeight - 5};
    scene.view.Refresh(0, true);
    EXPECT_NE(scene.view.ReadPixel(sky.x, sky.y), kvtest::BoxScene::kBackground);
    EXPECT_NE(scene.view.ReadPixel(ground.x, ground.y), kvtest::BoxScene::kBackground);
    EXPECT_NE(scene.view.ReadPixel(sky.x, sky.y), scene.view.ReadPixel(ground.x, ground.y));

    scene.view.SetDrawMode(kDrawItemBuffer);
    scene.view.Refresh(0, true);
    const CColor black(0, 0, 0, 255);
    EXPECT_EQ(scene.view.ReadPixel(sky.x, sky.y), black);
    EXPECT_EQ(scene.view.ReadPixel(ground.x, ground.y), black);
    // Not held, so the next frame is a normal one again.
    EXPECT_EQ(scene.view.GetDrawMode(), kDrawNormal);
}

// The model's drawing reads the pass through the view: 1 for the opaque pass, 2 for the translucent
// one, while the view's transparency names the kind of the frame in both.
TEST_F(FrameRoadTest, TransparentFramesDrawTheModelInTwoPasses)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
    IModelView& view = scene.view;
    std::vector<int> passes;
    std::vector<int> transparency;
    scene.view.m_onDrawModel = [&]
    {
        passes.push_back(view.GetFrameTransparencyPass());
        transparency.push_back(view.GetTransparencyMode());
    };
    struct Case
    {
        const char* what;
        bool bModelTransparency, bMaterialTransparency;
        int renderMode;
        int drawMode;
        std::vector<int> passes;
        std::vector<int> transparency;
    };
    const Case cases[] = {
        {"opaque", false, false, 2, kDrawNormal, {0}, {0}},
        {"model transparency", true, false, 2, kDrawNormal, {1, 2}, {1, 1}},
        {"material transparency", false, true, 2, kDrawNormal, {1, 2}, {2, 2}},
        {"both: the model's", true, true, 2, kDrawNormal, {1, 2}, {1, 1}},
        {"wireframe", true, true, 0, kDrawNormal, {0}, {0}},
        {"item buffer", true, false, 2, kDrawItemBuffer, {0}, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            CUndoSuspend suspend(true);
            pOptions->SetModelTransparency(c.bModelTransparency);
            pOptions->SetMaterialTransparency(c.bMaterialTransparency);
            pOptions->SetRenderMode(c.renderMode);
        }
        passes.clear();
        transparency.clear();
        scene.view.SetDrawMode(c.drawMode);
        scene.view.Refresh(0, true);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(transparency, c.transparency);
        // The passes last only while the frame is drawn.
        EXPECT_EQ(view.GetTransparencyMode(), 0);
        EXPECT_EQ(view.GetFrameTransparencyPass(), 0);
    }
    scene.view.m_onDrawModel = nullptr;
}

// The frame alone holds its transparency pass, and the view answers it from there: 1 for the opaque
// pass, 2 for the translucent one, and 0 once the frame is over, also when a pass ends the frame early.
TEST_F(FrameRoadTest, TheFramesTransparencyPassesEndWithTheFrameHoweverItEnds)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
    {
        CUndoSuspend suspend(true);
        pOptions->SetModelTransparency(true);
    }
    IModelView& view = scene.view;
    struct Case
    {
        const char* what;
        int failingDraw; // the model drawing that throws, 0 for none
        std::vector<int> passes;
    };
    const Case cases[] = {
        {"whole frame", 0, {1, 2}},
        {"ends in the opaque pass", 1, {1}},
        {"ends in the translucent pass", 2, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<int> passes;
        scene.view.m_onDrawModel = [&]
        {
            const int pass = scene.view.GetFrame().GetTransparencyPass();
            EXPECT_EQ(view.GetFrameTransparencyPass(), pass);
            EXPECT_EQ(view.GetTransparencyMode(), 1);
            passes.push_back(pass);
            if (static_cast<int>(passes.size()) == c.failingDraw)
                throw std::runtime_error("no memory");
        };
        // A frame after one that failed starts afresh: nothing of the last one is left open.
        testing::internal::CaptureStderr();
        if (c.failingDraw != 0)
            EXPECT_THROW(scene.view.Refresh(0, true), std::runtime_error);
        else
            scene.view.Refresh(0, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(scene.view.GetFrame().GetTransparencyPass(), 0);
        EXPECT_EQ(view.GetFrameTransparencyPass(), 0);
        EXPECT_EQ(view.GetTransparencyMode(), 0);
        EXPECT_FALSE(scene.view.GetFrame().IsStated());
    }
    scene.view.m_onDrawModel = nullptr;
}

// While a tool's feedback is in a view's front buffer the view draws no frame, also one asked for
// while the tool presents the frame under it; frames of another view are drawn all the same, and once
// the feedback is over the view draws again.
TEST_F(FrameRoadTest, AFrameDuringToolFeedbackDrawsNothing)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CTool tool;
    tool.SetView(&scene.view);
    int swapsInFeedback = -1;
    scene.view.m_onSwap = [&]
    {
        scene.view.m_onSwap = nullptr;
        scene.view.Refresh(0, true);
        swapsInFeedback = scene.view.m_swaps;
    };
    tool.DrawFeedback(&scene.view);
    EXPECT_EQ(swapsInFeedback, 1) << "the tool's own presenting only";
    EXPECT_TRUE(tool.IsFeedbackDrawn());
    EXPECT_FALSE(scene.view.GetFrame().IsHeldForFeedback());

    {
        const CViewFrame::FeedbackGuard held = scene.view.HoldFramesForFeedback();
        scene.view.Refresh(0, true);
        EXPECT_EQ(scene.view.m_swaps, 1);
        kvtest::BoxScene other;
        other.view.MakeCurrent();
        other.view.Refresh(0, true);
        EXPECT_EQ(other.view.m_swaps, 1);
        {
            const CViewFrame::FeedbackGuard again = scene.view.HoldFramesForFeedback();
        }
        EXPECT_TRUE(scene.view.GetFrame().IsHeldForFeedback()) << "the outer guard holds on";
        scene.view.MakeCurrent();
    }
    scene.view.Refresh(0, true);
    EXPECT_EQ(scene.view.m_swaps, 2);
}

TEST_F(FrameRoadTest, RunningAnimationGetsItsNextFrameUnlessSuspended)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CCamera to = scene.view.GetViewDefinition()->GetCamera();
    to.SetEyeTargetUp(CPoint3d(3, -20, 6), CPoint3d(3, 0, 1.5), CUnitVector3d(0, 0, 1));
    scene.view.AnimateToCamera(to, 2.0);
    ASSERT_TRUE(scene.view.IsAnimating());
    scene.view.Refresh(0, true);
    EXPECT_EQ(scene.view.m_scheduledFrames, 1);
    scene.view.SetAnimationSuspended(true);
    EXPECT_FALSE(scene.view.IsAnimating());
    scene.view.Refresh(0, true);
    EXPECT_EQ(scene.view.m_scheduledFrames, 1);
    scene.view.SetAnimationSuspended(false);
    scene.view.Refresh(0, true);
    EXPECT_EQ(scene.view.m_scheduledFrames, 2);
    scene.view.SetAnimation(nullptr);
}

TEST_F(FrameRoadTest, ShortMovesSetTheCameraAtOnce)
{
    struct Case
    {
        double seconds;
        bool bAnimates;
    };
    for (const Case& c : {Case{0.0, false}, Case{0.1, false}, Case{0.11, true}})
    {
        SCOPED_TRACE(c.seconds);
        scene.LookFromFront();
        CCamera to = scene.view.GetViewDefinition()->GetCamera();
        to.SetEyeTargetUp(CPoint3d(0, -30, 0), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
        scene.view.m_invalidations = 0;
        scene.view.AnimateToCamera(to, c.seconds);
        EXPECT_EQ(scene.view.IsAnimating(), c.bAnimates);
        if (!c.bAnimates)
        {
            EXPECT_TRUE(scene.view.GetViewDefinition()->GetCamera().IsEqual(to));
        }
        // An immediate move leaves the redraw to its caller; an animation's first step sets its frame
        // delay, which asks for the frame.
        EXPECT_EQ(scene.view.m_invalidations, c.bAnimates ? 1 : 0);
        scene.view.SetAnimation(nullptr);
    }
}

} // namespace

namespace
{

// Pixels unlike the background inside a window rectangle (y from the top, inclusive).
int InkIn(kvtest::BoxSceneView& view, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (view.ReadPixel(x, y) != kvtest::BoxScene::kBackground)
                ++count;
    return count;
}

TEST_F(FrameRoadTest, FixedAspectRatioDarkensBandsOutsideTheFrame)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CCamera camera = scene.view.GetViewDefinition()->GetCamera();
    struct Case
    {
        double aspect;
        POINT inside, band;
    };
    // 320 x 240: aspect 2 leaves 160 rows, bands of 40 at top and bottom; aspect 1 leaves 240
    // columns, bands of 40 at left and right.
    const Case cases[] = {{2.0, {160, 45}, {160, 35}}, {1.0, {45, 5}, {35, 5}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.aspect);
        camera.SetAspectRatio(c.aspect);
        scene.view.GetViewDefinition()->SetCamera(camera);
        scene.view.Refresh(0, true);
        EXPECT_EQ(scene.view.ReadPixel(c.inside.x, c.inside.y), kvtest::BoxScene::kBackground);
        const CColor band = scene.view.ReadPixel(c.band.x, c.band.y);
        // Black at half alpha over white.
        EXPECT_NEAR(band.GetRed(), 128, 1);
        EXPECT_EQ(band.GetRed(), band.GetBlue());
    }
    // The viewport's own aspect ratio, or none, shows no bands.
    for (double aspect : {320.0 / 240.0, 0.0})
    {
        camera.SetAspectRatio(aspect);
        scene.view.GetViewDefinition()->SetCamera(camera);
        scene.view.Refresh(0, true);
        EXPECT_EQ(scene.view.ReadPixel(160, 2), kvtest::BoxScene::kBackground);
        EXPECT_EQ(scene.view.ReadPixel(2, 120), kvtest::BoxScene::kBackground);
    }
}

TEST_F(FrameRoadTest, ViewNameStandsInTheTopLeftCorner)
{
    KV_REQUIRE_BOX_SCENE(scene);
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    // The view's names come from the application's own string tables.
    const std::filesystem::path savedResources = platform::Bundle::main().resourcePath();
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
    scene.view.CreateFont();
    // Looking straight along +y names the view; the model lies low in the frame.
    scene.view.LookAt(CPoint3d(3, -30, 12), CPoint3d(3, 0, 12), CVector3d(0, 0, 1), 35.0);
    scene.view.Refresh(0, true);
    EXPECT_GT(InkIn(scene.view, 0, 0, 100, 30), 0);
    EXPECT_EQ(InkIn(scene.view, 200, 0, 319, 30), 0);
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetShowViewName(false);
    }
    scene.view.Refresh(0, true);
    EXPECT_EQ(InkIn(scene.view, 0, 0, 100, 30), 0);
    platform::Bundle::main().setResourcePath(savedResources);
}

} // namespace

namespace
{

// The frame clears the stencil for shadow volumes only when the stencil shadow technique applies.
TEST_F(FrameRoadTest, StencilIsClearedOnlyForStencilShadows)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
    CShadowInfo* pShadows = scene.m_pModel->GetShadowInfo();
    struct Case
    {
        const char* what;
        bool bShadows;
        int renderMode;
        bool bModelTransparency, bMaterialTransparency;
        int technique;
        int stencil; // what the frame leaves in a stencil cleared to 5 before it
    };
    const Case cases[] = {
        {"no shadows", false, 2, false, false, 32, 5},
        {"shadows on all faces", true, 2, false, false, 16, 127},
        {"material transparency", true, 2, false, true, 32, 127},
        {"model transparency", true, 2, true, false, 32, 5},
        {"wireframe", true, 0, true, false, 32, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            CUndoSuspend suspend(true);
            pShadows->SetDisplayShadows(c.bShadows);
            pShadows->SetDisplayOnAllFaces(true);
            pOptions->SetRenderMode(c.renderMode);
            pOptions->SetModelTransparency(c.bModelTransparency);
            pOptions->SetMaterialTransparency(c.bMaterialTransparency);
        }
        EXPECT_EQ(scene.view.GetShadowTechnique(), c.technique);
        scene.view.MakeCurrent();
        glStencilMask(0xFF);
        glClearStencil(5);
        glClear(GL_STENCIL_BUFFER_BIT);
        scene.view.Refresh(0, true);
        GLint stencil = -1;
        glReadPixels(2, 2, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
        EXPECT_EQ(stencil, c.stencil);
    }
}

} // namespace

namespace
{

TEST_F(FrameRoadTest, NorthLineRunsFromTheAxesOriginTowardsNorth)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CColor orange(255, 127, 0, 255);
    // Far along north, well clear of the box standing at the origin.
    const POINT far = scene.view.ScreenPoint(CPoint3d(0, 60, 0));
    for (bool bShown : {false, true})
    {
        SCOPED_TRACE(bShown);
        {
            CUndoSuspend suspend(true);
            scene.m_pModel->GetShadowInfo()->SetDisplayNorth(bShown);
        }
        scene.view.Refresh(0, true);
        EXPECT_EQ(scene.view.ReadPixel(far.x, far.y) == orange, bShown);
    }
    // Not in item-buffer drawing.
    scene.view.SetDrawMode(kDrawItemBuffer);
    scene.view.Refresh(0, true);
    EXPECT_NE(scene.view.ReadPixel(far.x, far.y), orange);
}

} // namespace

namespace
{

// What the camera predicts, checked in the frame's pixels: the faces' own colours where they project,
// the background through the hole and around the model.
TEST_F(FrameRoadTest, TheBoxSceneShowsWhereTheCameraPutsIt)
{
    KV_REQUIRE_BOX_SCENE(scene);
    RefreshCounter counter;
    scene.view.Refresh(0, true);
    EXPECT_EQ(counter.values.size(), 1u);

    const POINT front = scene.view.ScreenPoint(kvtest::BoxScene::FrontCentroid());
    EXPECT_EQ(scene.view.ReadPixel(front.x, front.y), kvtest::BoxScene::kFrontColor);
    const POINT hole = scene.view.ScreenPoint(kvtest::BoxScene::HoleCentre());
    EXPECT_EQ(scene.view.ReadPixel(hole.x, hole.y), kvtest::BoxScene::kBackground);
    // Beside the hole, on the holed face itself.
    const POINT ring = scene.view.ScreenPoint(CPoint3d(4.5, 0, 2));
    EXPECT_EQ(scene.view.ReadPixel(ring.x, ring.y), kvtest::BoxScene::kHoledColor);
    const POINT corner = kvtest::BoxScene::EmptyCorner();
    EXPECT_EQ(scene.view.ReadPixel(corner.x, corner.y), kvtest::BoxScene::kBackground);
    // The moved instance shows where its placement puts it, not at the definition's origin.
    const POINT cube =
        scene.view.ScreenPoint(kvtest::BoxScene::InstancePlacement() * CPoint3d(0.25, 0, 0.25));
    EXPECT_NE(scene.view.ReadPixel(cube.x, cube.y), kvtest::BoxScene::kBackground);

    // Without edges the box's faces cover the area its corners project to: its pixels inside their
    // screen rectangle.
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetEdgeDisplayMode(0);
        scene.m_pModel->GetRenderingOptions()->SetDrawSilhouettes(false);
    }
    scene.view.Refresh(0, true);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int i = 0; i < 8; ++i)
    {
        CPoint3d screen;
        scene.view.ModelToScreen(kvtest::BoxScene::BoxBounds().GetCorner(i), &screen);
        left = std::min(left, screen.m_x);
        right = std::max(right, screen.m_x);
        top = std::min(top, screen.m_y);
        bottom = std::max(bottom, screen.m_y);
    }
    const int ink = InkIn(scene.view, static_cast<int>(left) - 1, static_cast<int>(top) - 1,
                          static_cast<int>(right) + 1, static_cast<int>(bottom) + 1);
    const double area = scene.view.ProjectedArea(kvtest::BoxScene::BoxBounds());
    EXPECT_NEAR(ink, area, 0.03 * area);
}

} // namespace

// A section plane through the box's middle: the box is cut away above it, and where the plane meets the
// sides the cut is drawn in the cut colour; without section cuts shown, neither happens.
TEST_F(FrameRoadTest, SectionCutsDrawInTheCutColourWhereThePlaneMeetsTheBox)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
    const CColor cut(255, 0, 255, 255);
    {
        CUndoSuspend suspend(true);
        auto* pPlane = new CSectionPlane(tavrel::geometry::CPlane(0, 0, -1, 1)); // keeps z <= 1
        scene.m_pModel->GetRootComponent()->AddElement(pPlane);
        pPlane->Activate();
        pOptions->SetSectionDefaultCutColor(cut);
        pOptions->SetSectionDisplayFlags(kSectionDisplayCuts);
    }
    scene.view.Refresh(0, true);
    const auto count = [&](CColor color)
    { return scene.view.CountPixels([color](CColor c) { return c == color; }); };
    const POINT above = scene.view.ScreenPoint(tavrel::geometry::CPoint3d(1, 0, 1.5));
    const POINT below = scene.view.ScreenPoint(tavrel::geometry::CPoint3d(1, 0, 0.5));
    EXPECT_NE(scene.view.ReadPixel(above.x, above.y), kvtest::BoxScene::kFrontColor);
    EXPECT_EQ(scene.view.ReadPixel(below.x, below.y), kvtest::BoxScene::kFrontColor);
    EXPECT_GT(count(cut), 40);
    // The front side's cut runs across its middle.
    const POINT middle = scene.view.ScreenPoint(tavrel::geometry::CPoint3d(1, 0, 1));
    int near = 0;
    for (int dy = -3; dy <= 3; ++dy)
        near += scene.view.ReadPixel(middle.x, middle.y + dy) == cut;
    EXPECT_GT(near, 0);
    {
        CUndoSuspend suspend(true);
        pOptions->SetSectionDisplayFlags(0);
    }
    scene.view.Refresh(0, true);
    EXPECT_EQ(count(cut), 0);
    EXPECT_EQ(scene.view.ReadPixel(above.x, above.y), kvtest::BoxScene::kFrontColor);
}
