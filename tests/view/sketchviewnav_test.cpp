// The view's camera commands on the box scene: where each command puts the camera, what the camera
// history records, and where the model then appears on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/ustring.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/sketchcs.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "view/autopananimation.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"
#include "view/tool.h"
#include "view/toolmanager.h"
#include "view/viewanalysers.h"
#include "view/viewinfo.h"

using namespace tavrel::geometry;
using kvtest::BoxScene;

namespace
{

class SketchViewNavTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KV_REQUIRE_BOX_SCENE(scene);
        scene.view.ResetCameraHistory();
    }

    const CCamera& Camera() { return scene.view.GetViewDefinition()->GetCamera(); }
    int Records() { return scene.view.GetDelegate()->GetHistory().GetCount(); }
    // The window point of a model point, unrounded (y from the top).
    CPoint3d Screen(const CPoint3d& p)
    {
        CPoint3d s;
        scene.view.ModelToScreen(p, &s);
        return s;
    }
    // The screen rectangle of the box's corners.
    void BoxOnScreen(double& x0, double& y0, double& x1, double& y1)
    {
        x0 = y0 = 1e30;
        x1 = y1 = -1e30;
        const CBoundingBox3d box = BoxScene::BoxBounds();
        for (int i = 0; i < 8; ++i)
        {
            const CPoint3d s = Screen(box.GetCorner(i));
            x0 = std::min(x0, s.m_x);
            y0 = std::min(y0, s.m_y);
            x1 = std::max(x1, s.m_x);
            y1 = std::max(y1, s.m_y);
        }
    }
    void ExpectDirection(const CVector3d& expected)
    {
        const CUnitVector3d d = Camera().GetDirection();
        const CUnitVector3d e(expected);
        EXPECT_NEAR(d.m_x, e.m_x, 1e-9);
        EXPECT_NEAR(d.m_y, e.m_y, 1e-9);
        EXPECT_NEAR(d.m_z, e.m_z, 1e-9);
    }

    CUndoSuspend m_suspend{true};
    platform::VirtualClockScope m_clock;
    BoxScene scene;
};

TEST_F(SketchViewNavTest, StandardViewsLookAtTheCentreFromTheSameDistance)
{
    struct Case
    {
        const char* name;
        void (CSketchView::*command)();
        CVector3d direction;
        CVector3d up;
    };
    const Case cases[] = {
        {"top", &CSketchView::ViewTop, CVector3d(0, 0, -1), CVector3d(0, 1, 0)},
        {"bottom", &CSketchView::ViewBottom, CVector3d(0, 0, 1), CVector3d(0, 1, 0)},
        {"front", &CSketchView::ViewFront, CVector3d(0, 1, 0), CVector3d(0, 0, 1)},
        {"back", &CSketchView::ViewBack, CVector3d(0, -1, 0), CVector3d(0, 0, 1)},
        {"left", &CSketchView::ViewLeft, CVector3d(1, 0, 0), CVector3d(0, 0, 1)},
        {"right", &CSketchView::ViewRight, CVector3d(-1, 0, 0), CVector3d(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.LookFromFront();
        scene.view.ResetCameraHistory();
        const CPoint3d center = CViewCenterFinder(&scene.view).GetCenterPoint();
        const double distance = Camera().GetEye().Distance(center);
        const int invalidations = scene.view.m_invalidations;
        (scene.view.*c.command)();
        ExpectDirection(c.direction);
        EXPECT_TRUE(Camera().GetUp().IsSameDirection(CUnitVector3d(c.up)));
        EXPECT_TRUE(Camera().GetTarget() == center);
        EXPECT_NEAR(Camera().GetEye().Distance(center), distance, 1e-9);
        EXPECT_EQ(Records(), 1);
        EXPECT_EQ(scene.view.m_invalidations, invalidations + 1);
        // The model keeps the camera for its file.
        EXPECT_TRUE(scene.m_pModel->GetCamera().GetEye() == Camera().GetEye());
    }
}

TEST_F(SketchViewNavTest, TopViewWhenAlreadyThereChangesAndRecordsNothing)
{
    scene.view.LookAt(CPoint3d(1, 1, 20), CPoint3d(1, 1, 1), CVector3d(0, 1, 0), 35.0);
    const CPoint3d eye = Camera().GetEye();
    const int invalidations = scene.view.m_invalidations;
    scene.view.ViewTop();
    EXPECT_TRUE(Camera().GetEye() == eye);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(scene.view.m_invalidations, invalidations);
}

TEST_F(SketchViewNavTest, IsoPicksTheNearestDiagonalFlatterInPerspective)
{
    struct Case
    {
        CVector3d from;
        bool bPerspective;
        CVector3d expected;
    };
    const Case cases[] = {
        {CVector3d(1, 1, -1), true, CVector3d(2, 2, -1)},
        {CVector3d(1, 1, -1), false, CVector3d(1, 1, -1)},
        {CVector3d(-1, 0.9, -0.2), false, CVector3d(-1, 1, -1)},
        {CVector3d(0.3, -1, 0.8), true, CVector3d(2, -2, 1)},
        // Front view: all four lower diagonals tie; the first tried wins.
        {CVector3d(0, 1, 0), false, CVector3d(-1, 1, -1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from.m_x << " " << c.from.m_y << " " << c.from.m_z);
        const CPoint3d target(1, 1, 1);
        scene.view.LookAt(target - c.from * 10.0, target, CVector3d(0, 0, 1), 35.0);
        scene.view.GetViewDefinition()->SetPerspective(c.bPerspective);
        scene.view.ViewIso();
        ExpectDirection(c.expected);
        EXPECT_GT(Camera().GetUp().m_z, 0.0);
    }
}

TEST_F(SketchViewNavTest, ZoomByFactorLimitsTheFieldOfView)
{
    struct Case
    {
        double fov;
        double factor;
        bool bChanged;
        double expected;
    };
    const Case cases[] = {{100, 0.5, true, 120},
                          {35, 1.0, true, 70},
                          {10, -0.95, true, 1},
                          {120, 0.5, false, 120},
                          {35, 0.0, false, 35}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fov << " x " << c.factor);
        scene.view.GetViewDefinition()->SetFOV(c.fov);
        EXPECT_EQ(scene.view.ZoomByFactor(c.factor), c.bChanged);
        EXPECT_NEAR(Camera().GetFOV(), c.expected, 1e-9);
    }
    // A parallel camera grows its view height instead.
    scene.view.GetViewDefinition()->SetPerspective(false);
    const double height = scene.view.GetViewDefinition()->GetParallelHeight();
    EXPECT_TRUE(scene.view.ZoomByFactor(0.5));
    EXPECT_NEAR(scene.view.GetViewDefinition()->GetParallelHeight(), height * 1.5, 1e-9);
    EXPECT_EQ(Records(), 0);
}

TEST_F(SketchViewNavTest, ZoomWindowRoundTheBoxFitsIt)
{
    for (const bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective ? "perspective" : "parallel");
        scene.LookFromFront();
        scene.view.GetViewDefinition()->SetPerspective(bPerspective);
        scene.view.Refresh(0, true);
        double x0, y0, x1, y1;
        BoxOnScreen(x0, y0, x1, y1);
        ASSERT_LT(x1 - x0, 0.5 * kvtest::BoxSceneView::kWidth);
        scene.view.ZoomWindow(POINT{static_cast<int>(x0), static_cast<int>(y0)},
                              POINT{static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))});
        BoxOnScreen(x0, y0, x1, y1);
        // Inside the viewport and filling it in the limiting direction (the front corners of a
        // perspective box lie nearer than the depth the window measured: a little more room).
        const double w = kvtest::BoxSceneView::kWidth, h = kvtest::BoxSceneView::kHeight;
        const double fill = std::max((x1 - x0) / w, (y1 - y0) / h);
        EXPECT_GT(fill, bPerspective ? 0.85 : 0.97);
        EXPECT_LT(fill, 1.25);
        EXPECT_NEAR((x0 + x1) / 2, w / 2, 0.1 * w);
        EXPECT_NEAR((y0 + y1) / 2, h / 2, 0.1 * h);
    }
    // A rectangle without area does nothing.
    const CPoint3d eye = Camera().GetEye();
    scene.view.ZoomWindow(POINT{10, 10}, POINT{10, 100});
    EXPECT_TRUE(Camera().GetEye() == eye);
}

TEST_F(SketchViewNavTest, CenterOnPointCentresTheClickedPoint)
{
    scene.view.Refresh(0, true);
    const CPoint3d clicked(0.5, 0, 1.5);
    const CPoint3d before = Screen(clicked);
    scene.view.CenterOnPoint(POINT{static_cast<int>(before.m_x), static_cast<int>(before.m_y)});
    const CPoint3d after = Screen(clicked);
    EXPECT_NEAR(after.m_x, kvtest::BoxSceneView::kWidth / 2, 1.5);
    EXPECT_NEAR(after.m_y, kvtest::BoxSceneView::kHeight / 2, 1.5);
    EXPECT_EQ(Records(), 1);
    // The up vector and the view direction stay.
    ExpectDirection(CVector3d(0, 16, -4.5));
}

TEST_F(SketchViewNavTest, WheelZoomsTenPercentKeepingThePointUnderTheCursor)
{
    scene.view.Refresh(0, true);
    const CPoint3d point = BoxScene::FrontCentroid();
    const CPoint3d s = Screen(point);
    const POINT p{static_cast<int>(s.m_x), static_cast<int>(s.m_y)};
    const CPoint3d under = scene.view.PickPointUnderPixel(p);
    const double depth = (under - Camera().GetEye()).Dot(CVector3d(Camera().GetDirection()));
    const CPoint3d eye = Camera().GetEye();
    scene.view.OnMouseWheel(1.0, p);
    // Wheel style 0 turns the step round: a step forward moves a tenth of the depth toward the point.
    EXPECT_NEAR(eye.Distance(Camera().GetEye()), 0.1 * depth, 1e-6);
    EXPECT_LT(Camera().GetEye().Distance(under), eye.Distance(under));
    const CPoint3d after = Screen(under);
    EXPECT_NEAR(after.m_x, p.x, 0.5);
    EXPECT_NEAR(after.m_y, p.y, 0.5);
    // A second step soon after joins the same history step.
    m_clock.clock().advance(1.5);
    scene.view.OnMouseWheel(1.0, p);
    EXPECT_EQ(Records(), 1);
}

TEST_F(SketchViewNavTest, ParallelKeepsTheCentreItsSizeAndTogglesBack)
{
    const CPoint3d center = CViewCenterFinder(&scene.view).GetCenterPoint();
    const double fov = Camera().GetFOV();
    const double distance = Camera().GetEye().Distance(center);
    scene.view.SetParallelProjection();
    EXPECT_FALSE(scene.view.IsPerspective());
    EXPECT_NEAR(Camera().GetTargetDistance(), distance, 1e-9);
    EXPECT_NEAR(scene.view.GetViewDefinition()->GetParallelHeight(),
                2.0 * std::tan(fov / 2.0 * M_PI / 180.0) * distance, 1e-6);
    EXPECT_EQ(Records(), 1);
    scene.view.SetParallelProjection();
    EXPECT_TRUE(scene.view.IsPerspective());
    scene.view.SetPerspective();
    EXPECT_FALSE(scene.view.IsPerspective());
    EXPECT_EQ(Records(), 3);
    // Asking for the projection in force records nothing.
    scene.view.ChangeProjection(false);
    EXPECT_EQ(Records(), 3);
}

TEST_F(SketchViewNavTest, ZoomExtentsBringsEverythingIntoView)
{
    scene.view.LookAt(CPoint3d(200, -400, 90), CPoint3d(200, 0, 0), CVector3d(0, 0, 1), 35.0);
    scene.view.ZoomExtents(nullptr);
    double x0, y0, x1, y1;
    BoxOnScreen(x0, y0, x1, y1);
    EXPECT_GE(x0, 0.0);
    EXPECT_GE(y0, 0.0);
    EXPECT_LE(x1, kvtest::BoxSceneView::kWidth);
    EXPECT_LE(y1, kvtest::BoxSceneView::kHeight);
    // The holed square reaches x = 8, the instance x = -2: the box is a small part of the picture.
    EXPECT_GT(x1 - x0, 10.0);
    EXPECT_EQ(Records(), 1);
    EXPECT_EQ(scene.view.GetSelectionDisplayMode(), 0);
}

TEST_F(SketchViewNavTest, ZoomExtentsOfA2dViewFitsThePictureWithAMargin)
{
    scene.view.GetViewDefinition()->Set2d(true, 3.0, 0.4, -0.2);
    scene.view.ZoomExtents(nullptr);
    ASSERT_TRUE(Camera().Is2d());
    // Everything drawn: the box, the holed square and the small instance.
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const CPoint3d& p : {CPoint3d(0, 0, 0), CPoint3d(2, 2, 2), CPoint3d(0, 2, 2), CPoint3d(2, 0, 0),
                              CPoint3d(0, 0, 2), CPoint3d(2, 2, 0), CPoint3d(8, 0, 0), CPoint3d(8, 0, 4),
                              CPoint3d(4, 0, 4), CPoint3d(-2, 0, 0), CPoint3d(-1.5, 0.5, 0.5)})
    {
        const CPoint3d s = Screen(p);
        x0 = std::min(x0, s.m_x);
        y0 = std::min(y0, s.m_y);
        x1 = std::max(x1, s.m_x);
        y1 = std::max(y1, s.m_y);
    }
    const double w = kvtest::BoxSceneView::kWidth, h = kvtest::BoxSceneView::kHeight;
    EXPECT_NEAR(std::max((x1 - x0) / w, (y1 - y0) / h), 1 / 1.05, 0.03);
    EXPECT_NEAR((x0 + x1) / 2, w / 2, 2.0);
    EXPECT_NEAR((y0 + y1) / 2, h / 2, 2.0);
    EXPECT_EQ(Records(), 1);
}

TEST_F(SketchViewNavTest, AlignWithAFaceLooksAtItHeadOnWithoutHistory)
{
    CFace* pTop = scene.m_boxFaces[5];
    CSelectionSet& selection = scene.m_pModel->GetSelectionSet();
    selection.Add(pTop, true);
    selection.Add(scene.m_boxFaces[0], true);
    const CPoint3d eye = Camera().GetEye();
    scene.view.AlignViewWithFace();
    EXPECT_TRUE(Camera().GetEye() == eye) << "two faces selected";
    selection.Remove(scene.m_boxFaces[0], true);
    const double distance = eye.Distance(CPoint3d(1, 1, 2));
    scene.view.AlignViewWithFace();
    ExpectDirection(CVector3d(0, 0, -1));
    EXPECT_TRUE(Camera().GetTarget() == CPoint3d(1, 1, 2));
    EXPECT_NEAR(Camera().GetEye().Distance(CPoint3d(1, 1, 2)), distance, 1e-9);
    EXPECT_TRUE(Camera().GetUp().IsSameDirection(CUnitVector3d(0, 1, 0)));
    // From below, the bottom face's normal is turned toward the viewer.
    scene.view.LookAt(CPoint3d(1, -5, -6), CPoint3d(1, 1, 0), CVector3d(0, 0, 1), 35.0);
    scene.view.LookAtFace(scene.m_boxFaces[4]);
    ExpectDirection(CVector3d(0, 0, 1));
    EXPECT_EQ(Records(), 0);
}

TEST_F(SketchViewNavTest, AlignWithTheAxesLooksDownTheirZ)
{
    const double distance = Camera().GetTargetDistance();
    scene.view.AlignViewWithAxes();
    CSketchCS* pAxes = scene.m_pModel->GetActiveSketchCS();
    ASSERT_NE(pAxes, nullptr);
    EXPECT_TRUE(Camera().GetTarget() == pAxes->GetOrigin());
    ExpectDirection(CVector3d(pAxes->GetAxis(2)) * -1.0);
    EXPECT_NEAR(Camera().GetTargetDistance(), distance, 1e-9);
    EXPECT_EQ(Records(), 0);
}

TEST_F(SketchViewNavTest, RenderModeChangesOnlyWhenDifferent)
{
    CRenderingOptions* pOptions = scene.view.GetRenderingOptions();
    ASSERT_NE(pOptions, nullptr);
    const int mode = pOptions->GetRenderMode();
    int invalidations = scene.view.m_invalidations;
    scene.view.SetRenderMode(mode);
    EXPECT_EQ(scene.view.m_invalidations, invalidations);
    scene.view.SetRenderMode(mode == 1 ? 2 : 1);
    EXPECT_NE(pOptions->GetRenderMode(), mode);
    EXPECT_EQ(scene.view.m_invalidations, invalidations + 1);
}

TEST_F(SketchViewNavTest, AutopanStartsWithinTwoPixelsOfTheBorder)
{
    const int w = kvtest::BoxSceneView::kWidth, h = kvtest::BoxSceneView::kHeight;
    struct Case
    {
        int x, y;
        bool bPans;
        CVector3d direction;
    };
    const Case cases[] = {
        {1, h / 2, true, CVector3d(-1, 0, 0)},    {2, h / 2, false, CVector3d()},
        {w - 1, h / 2, true, CVector3d(1, 0, 0)}, {w - 2, h / 2, false, CVector3d()},
        {w / 2, 0, true, CVector3d(0, 1, 0)},     {w / 2, h - 1, true, CVector3d(0, -1, 0)},
        {0, h, true, CVector3d(-1, -1, 0)},       {w / 2, h / 2, false, CVector3d()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const CPoint3d eye = Camera().GetEye();
        EXPECT_EQ(scene.view.UpdateAutopan(c.x, c.y), c.bPans);
        CAutopanAnimation* pAutopan = scene.view.GetAutopan();
        EXPECT_EQ(pAutopan != nullptr, c.bPans);
        if (pAutopan == nullptr)
            continue;
        EXPECT_EQ(scene.view.GetCurrentAnimationObject(), pAutopan);
        EXPECT_TRUE(pAutopan->GetDirection() == c.direction);
        EXPECT_FALSE(Camera().GetEye() == eye) << "the first step pans at once";
        scene.view.StopAutopan();
        EXPECT_EQ(scene.view.GetCurrentAnimationObject(), nullptr);
    }
    // A running pan keeps its first direction; leaving the border, disabling or another animation ends it.
    ASSERT_TRUE(scene.view.UpdateAutopan(1, h / 2));
    EXPECT_TRUE(scene.view.UpdateAutopan(0, 0));
    EXPECT_TRUE(scene.view.GetAutopan()->GetDirection() == CVector3d(-1, 0, 0));
    EXPECT_FALSE(scene.view.UpdateAutopan(w / 2, h / 2));
    EXPECT_EQ(scene.view.GetAutopan(), nullptr);
    ASSERT_TRUE(scene.view.UpdateAutopan(1, h / 2));
    EXPECT_TRUE(scene.view.EnableAutopan(false));
    EXPECT_FALSE(scene.view.UpdateAutopan(1, h / 2));
    EXPECT_EQ(scene.view.GetCurrentAnimationObject(), nullptr);
    scene.view.EnableAutopan(true);
    ASSERT_TRUE(scene.view.UpdateAutopan(1, h / 2));
    scene.view.AnimateToCamera(Camera(), 1.0);
    EXPECT_EQ(scene.view.GetAutopan(), nullptr);
    EXPECT_TRUE(scene.view.UpdateAutopan(1, h / 2));
    scene.view.SetAnimation(nullptr);
}

// ---- two-point perspective and its tool

// A tool that notes what the manager does to it.
class CTwoPointProbeTool : public CTool
{
public:
    explicit CTwoPointProbeTool(std::vector<std::string>& journal) : m_journal(journal) {}
    void OnCancel(int reason) override { m_journal.push_back("cancel " + std::to_string(reason)); }
    void OnResume() override { m_journal.push_back("resume"); }

private:
    std::vector<std::string>& m_journal;
};

// Stands in for the tools' command under the dolly's id: pushes a probe as that tool.
class CMakeDollyProbe : public CCommand
{
public:
    explicit CMakeDollyProbe(std::vector<std::string>& journal) : CCommand(10523), m_journal(journal) {}
    void Invoke() override
    {
        m_journal.push_back("made");
        CToolManager::GetCurrent()->PushTool(new CTwoPointProbeTool(m_journal), 10523, true);
    }

private:
    std::vector<std::string>& m_journal;
};

class SketchViewTwoPointTest : public SketchViewNavTest
{
protected:
    void SetUp() override
    {
        SketchViewNavTest::SetUp();
        GetShellState().Reset();
        CToolManager::SetCurrent(&manager);
        m_pCommand = new CMakeDollyProbe(journal);
    }
    void TearDown() override
    {
        manager.Clear();
        CToolManager::SetCurrent(nullptr);
        if (m_pCommand != nullptr)
            m_pCommand->Release();
    }
    // Back to the plain perspective of the scene's camera.
    void Leave()
    {
        if (scene.view.IsTwoPointPerspective())
            scene.view.SetTwoPointPerspective();
        journal.clear();
    }

    std::vector<std::string> journal;
    CToolManager manager;
    CCommand* m_pCommand = nullptr;
};

TEST_F(SketchViewTwoPointTest, EnteringMakesTheDollyActiveAndTheSecondCallLeaves)
{
    ASSERT_TRUE(scene.view.IsPerspective());
    ASSERT_FALSE(scene.view.IsTwoPointPerspective());
    manager.PushTool(new CTwoPointProbeTool(journal), 1, false);
    GetShellState().m_panes[0] = u"prompt";
    EXPECT_TRUE(scene.view.SetTwoPointPerspective());
    EXPECT_TRUE(scene.view.IsTwoPointPerspective());
    EXPECT_NEAR(Camera().GetDirection().m_z, 0.0, 1e-12) << "the camera looks level";
    // A new dolly replaced every tool.
    EXPECT_EQ(journal, std::vector<std::string>{"made"});
    EXPECT_EQ(manager.GetStackDepth(), 1);
    EXPECT_EQ(manager.GetActiveToolId(), 10523u);
    EXPECT_TRUE(GetShellState().m_panes[0].IsEmpty());

    // Again: back to plain perspective; the dolly stays.
    EXPECT_TRUE(scene.view.SetTwoPointPerspective());
    EXPECT_FALSE(scene.view.IsTwoPointPerspective());
    EXPECT_TRUE(scene.view.IsPerspective());
    EXPECT_EQ(manager.GetActiveToolId(), 10523u);
    EXPECT_EQ(journal, std::vector<std::string>{"made"});
}

TEST_F(SketchViewTwoPointTest, AnActiveDollyIsCancelledAndAStackedOneResumed)
{
    scene.view.SetTwoPointPerspective();
    Leave();
    // Active: its operation is cancelled, nothing new is made.
    EXPECT_TRUE(scene.view.SetTwoPointPerspective());
    EXPECT_EQ(journal, std::vector<std::string>{"cancel 1"});
    EXPECT_EQ(manager.GetStackDepth(), 1);

    // Below another tool: popped to and resumed.
    Leave();
    manager.PushTool(new CTwoPointProbeTool(journal), 7, false);
    ASSERT_EQ(manager.GetStackDepth(), 2);
    EXPECT_TRUE(scene.view.SetTwoPointPerspective());
    EXPECT_EQ(journal, std::vector<std::string>{"resume"});
    EXPECT_EQ(manager.GetStackDepth(), 1);
    EXPECT_EQ(manager.GetActiveToolId(), 10523u);
}

TEST_F(SketchViewTwoPointTest, WithoutADocumentOrACommandNoToolChanges)
{
    // No document: the camera changes, no tool is active.
    CToolManager::SetCurrent(nullptr);
    EXPECT_FALSE(scene.view.SetTwoPointPerspective());
    EXPECT_TRUE(scene.view.IsTwoPointPerspective());
    EXPECT_TRUE(journal.empty());
    Leave();

    // Nothing registered to make the dolly: the tools in use stay.
    CToolManager::SetCurrent(&manager);
    m_pCommand->Release();
    m_pCommand = nullptr;
    manager.PushTool(new CTwoPointProbeTool(journal), 7, false);
    EXPECT_TRUE(scene.view.SetTwoPointPerspective());
    EXPECT_TRUE(scene.view.IsTwoPointPerspective());
    EXPECT_EQ(manager.GetActiveToolId(), 7u);
    EXPECT_TRUE(journal.empty());
}

// Two-point perspective keeps the eye and levels the direction. A model the level look keeps in the
// picture stays as it is (no 2D zoom or shift); one it turns out of the picture is brought back by
// shifting the picture in image space at its size; one too large for the picture from that eye is
// shown whole by widening the picture. Looked at from 5 and 35 degrees above, the model stands at
// 0.15 to 0.5 of the picture's height; from 60 degrees above and close by it fills the picture.
TEST_F(SketchViewTwoPointTest, EnteringKeepsTheEyeAndTheModelsSize)
{
    struct Case
    {
        double elevation, distance;
        bool shifted, widened;
    };
    const Case cases[] = {{5.0, 30.0, false, false}, {35.0, 30.0, true, false}, {60.0, 12.0, true, true}};
    const CBoundingBox3d bounds = scene.m_pModel->GetRootComponent()->GetBounds();
    const double w = kvtest::BoxSceneView::kWidth, h = kvtest::BoxSceneView::kHeight;
    // The model's bounds on screen, as fractions of the picture's width and height.
    const auto extent = [&](double& x0, double& y0, double& x1, double& y1)
    {
        x0 = y0 = 1e30;
        x1 = y1 = -1e30;
        for (int i = 0; i < 8; ++i)
        {
            const CPoint3d s = Screen(bounds.GetCorner(i));
            x0 = std::min(x0, s.m_x / w);
            y0 = std::min(y0, s.m_y / h);
            x1 = std::max(x1, s.m_x / w);
            y1 = std::max(y1, s.m_y / h);
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elevation);
        Leave();
        const double a = c.elevation * M_PI / 180.0;
        const CPoint3d target = bounds.GetCenter();
        const CPoint3d eye = target + CVector3d(0.3, -std::cos(a), std::sin(a)) * c.distance;
        scene.view.LookAt(eye, target, CVector3d(0, 0, 1), 35.0);
        double x0, y0, x1, y1;
        extent(x0, y0, x1, y1);
        const double before = y1 - y0;
        ASSERT_GT(before, 0.15);
        if (!c.widened)
        {
            ASSERT_LT(before, 0.5);
        }

        scene.view.SetTwoPointPerspective();
        ASSERT_TRUE(scene.view.IsTwoPointPerspective());
        EXPECT_TRUE(Camera().GetEye() == eye);
        EXPECT_NEAR(Camera().GetDirection().m_z, 0.0, 1e-12);
        const CUnitVector3d level(CVector3d(target.m_x - eye.m_x, target.m_y - eye.m_y, 0));
        EXPECT_TRUE(Camera().GetDirection().IsSameDirection(level));
        EXPECT_EQ(Camera().Is2dIdentity(), !c.shifted);
        EXPECT_EQ(Camera().Get2dScale() > 1.0 + 1e-9, c.widened);
        extent(x0, y0, x1, y1);
        EXPECT_GE(x0, 0.02);
        EXPECT_GE(y0, 0.02);
        EXPECT_LE(x1, 0.98);
        EXPECT_LE(y1, 0.98);
        // At its size the model keeps about the height the tilted look gave it (the level look sees
        // its height undistorted), far from filling the picture; widened, the picture grows just
        // enough to hold it with the margin zoom extents leaves.
        if (c.widened)
        {
            EXPECT_NEAR(std::max(x1 - x0, y1 - y0), CViewExtentsFinder::kFitMargin, 0.01);
        }
        else
        {
            EXPECT_NEAR(y1 - y0, before, 0.5 * before);
            EXPECT_LT(std::max(x1 - x0, y1 - y0), 0.6);
        }
    }
}

// ---- the model kept in the picture

// Zoom extents and the switch to two-point perspective, from orbits of the samples at random
// (a fixed seed) sides, heights, distances, fields of view and aims, keep every corner of every box
// of the model in front of the eye and inside the picture with the fit's margin; zoom extents fills
// the picture but for that margin.
class SampleFramingTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        view.SetModel(nullptr);
        if (m_pModel != nullptr)
            m_pModel->Release();
    }

    // The corners of every box the sample is made of: the ends of every edge, through the
    // instances' placements.
    static void Corners(const CComponent& component, const CTransformation& placement,
                        std::vector<CPoint3d>& corners)
    {
        for (CDrawingElement* pElement : component.GetElements())
        {
            if (auto* pInstance = dynamic_cast<CComponentInstance*>(pElement))
                Corners(*pInstance->GetDefinition(), placement * pInstance->GetTransform(), corners);
            else if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
            {
                corners.push_back(placement * pEdge->GetStart()->GetPosition());
                corners.push_back(placement * pEdge->GetEnd()->GetPosition());
            }
        }
    }

    // Every corner in front of the eye and at least 2 % of the picture from its borders (the fits
    // leave 2.4 to 2.5 %); with bFilled, the corners also span 90 % of the width or the height.
    void ExpectInThePicture(const std::vector<CPoint3d>& corners, bool bFilled)
    {
        const CCamera& camera = view.GetViewDefinition()->GetCamera();
        const double w = kvtest::BoxSceneView::kWidth, h = kvtest::BoxSceneView::kHeight;
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        for (const CPoint3d& p : corners)
        {
            ASSERT_GT((p - camera.GetEye()).Dot(CVector3d(camera.GetDirection())), 0.0);
            CPoint3d s;
            ASSERT_TRUE(view.ModelToScreen(p, &s));
            x0 = std::min(x0, s.m_x);
            y0 = std::min(y0, s.m_y);
            x1 = std::max(x1, s.m_x);
            y1 = std::max(y1, s.m_y);
        }
        EXPECT_GE(x0, 0.02 * w);
        EXPECT_LE(x1, 0.98 * w);
        EXPECT_GE(y0, 0.02 * h);
        EXPECT_LE(y1, 0.98 * h);
        if (bFilled)
        {
            EXPECT_GE(std::max((x1 - x0) / w, (y1 - y0) / h), 0.9);
        }
    }

    kvtest::BoxSceneView view;
    CKorvantaModel* m_pModel = nullptr;
    CUndoSuspend m_suspend{true};
};

TEST_F(SampleFramingTest, ZoomExtentsAndTwoPointPerspectiveKeepTheModelInThePicture)
{
    if (!view.IsReady())
        GTEST_SKIP() << "no off-screen OpenGL context on this system";
    constexpr double kPi = 3.14159265358979323846;
    std::mt19937 random(90);
    const auto uniform = [&](double low, double high)
    { return std::uniform_real_distribution<double>(low, high)(random); };
    for (const char16_t* sample : {u"bin/Resources/Samples/components.kvr",
                                   u"bin/Resources/Samples/red-box.kvr", u"bin/Resources/Samples/scenes.kvr"})
    {
        SCOPED_TRACE(ustring(sample).utf8());
        view.SetModel(nullptr);
        if (m_pModel != nullptr)
            m_pModel->Release();
        m_pModel = new CKorvantaModel;
        ASSERT_TRUE(m_pModel->LoadFile(sample));
        view.SetModel(m_pModel);
        std::vector<CPoint3d> corners;
        Corners(*m_pModel->GetRootComponent(), CTransformation(), corners);
        ASSERT_FALSE(corners.empty());
        const CBoundingBox3d bounds = m_pModel->GetRootComponent()->GetBounds();
        const CPoint3d centre = bounds.GetCenter();
        const double radius = (bounds.GetCorner(7) - bounds.GetCorner(0)).Length() / 2.0;
        for (int orbit = 0; orbit < 20; ++orbit)
        {
            SCOPED_TRACE(orbit);
            const double azimuth = uniform(0.0, 2.0 * kPi);
            const double height = uniform(-75.0, 75.0) * kPi / 180.0;
            const double distance = uniform(1.5, 6.0) * radius;
            const double fov = uniform(30.0, 60.0);
            const double dx = uniform(-0.5, 0.5), dy = uniform(-0.5, 0.5), dz = uniform(-0.5, 0.5);
            const CPoint3d target = centre + CVector3d(dx, dy, dz) * radius;
            const CPoint3d eye = target + CVector3d(std::cos(height) * std::cos(azimuth),
                                                    std::cos(height) * std::sin(azimuth), std::sin(height)) *
                                              distance;
            const auto orbitTo = [&](bool bPerspective)
            {
                view.GetViewDefinition()->Set2d(false, 1.0, 0.0, 0.0);
                view.LookAt(eye, target, CVector3d(0, 0, 1), fov);
                view.GetViewDefinition()->SetPerspective(bPerspective);
            };

            orbitTo(true);
            view.SetTwoPointPerspective();
            ASSERT_TRUE(view.IsTwoPointPerspective());
            {
                SCOPED_TRACE("the switch to two-point perspective");
                ExpectInThePicture(corners, false);
            }
            view.ZoomExtents(nullptr);
            {
                SCOPED_TRACE("zoom extents in two-point perspective");
                ExpectInThePicture(corners, true);
            }
            for (const bool bPerspective : {true, false})
            {
                SCOPED_TRACE(bPerspective ? "zoom extents in perspective" : "zoom extents in parallel");
                orbitTo(bPerspective);
                view.ZoomExtents(nullptr);
                ExpectInThePicture(corners, true);
            }
        }
    }
}

// Zoom extents from each standard view, and from the view a sample was saved with (the scenes sample's
// corner view), in perspective and in parallel projection: every corner of the model in the picture,
// which it fills but for the fit's margin.
TEST_F(SampleFramingTest, ZoomExtentsFitsTheModelInEveryStandardView)
{
    if (!view.IsReady())
        GTEST_SKIP() << "no off-screen OpenGL context on this system";
    const struct
    {
        const char* name;
        void (CSketchView::*show)();
    } views[] = {
        {"Top", &CSketchView::ViewTop},     {"Bottom", &CSketchView::ViewBottom},
        {"Front", &CSketchView::ViewFront}, {"Back", &CSketchView::ViewBack},
        {"Left", &CSketchView::ViewLeft},   {"Right", &CSketchView::ViewRight},
        {"Iso", &CSketchView::ViewIso},     {"as saved", nullptr},
    };
    for (const char16_t* sample : {u"bin/Resources/Samples/components.kvr",
                                   u"bin/Resources/Samples/red-box.kvr", u"bin/Resources/Samples/scenes.kvr"})
    {
        SCOPED_TRACE(ustring(sample).utf8());
        view.SetModel(nullptr);
        if (m_pModel != nullptr)
            m_pModel->Release();
        m_pModel = new CKorvantaModel;
        ASSERT_TRUE(m_pModel->LoadFile(sample));
        view.SetModel(m_pModel);
        std::vector<CPoint3d> corners;
        Corners(*m_pModel->GetRootComponent(), CTransformation(), corners);
        ASSERT_FALSE(corners.empty());
        const CCamera saved = m_pModel->GetCamera();
        for (const bool bPerspective : {true, false})
            for (const auto& standard : views)
            {
                SCOPED_TRACE(std::string(standard.name) + (bPerspective ? ", perspective" : ", parallel"));
                view.GetViewDefinition()->Set2d(false, 1.0, 0.0, 0.0);
                view.LookAt(saved.GetEye(), saved.GetTarget(), CVector3d(saved.GetUp()), saved.GetFOV());
                view.GetViewDefinition()->SetPerspective(bPerspective);
                if (standard.show != nullptr)
                    (view.*standard.show)();
                view.ZoomExtents(nullptr);
                ExpectInThePicture(corners, true);
            }
    }
}

} // namespace
