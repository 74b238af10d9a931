/*
 * Places the camera by clicks, drags, the Return key and typed heights, and checks the view that
 * results. Events go through the tool manager to the position-camera tool, which picks points with
 * the view's finder and starts a camera transition. FinalCamera runs that transition to its end
 * before a test reads the eye and the directions. The eye height offset and the unit settings are
 * static and outlive a test, so they are set and put back around the code that uses them.
 */
#include "tools/camera/positioncameratool.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "foundation/lengthformatter.h"
#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tools/inference/inputpointfinder.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr UINT kLeft = 0x2;
constexpr UINT kShift = 0x20000;

// The box scene seen from the front and above, a finder for its view and a current tool manager
// running a position-camera tool.
class PositionCameraToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        m_pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
        scene.view.m_pFinder = &finder;
        scene.view.LookAt(CPoint3d(1, -6, 4), CPoint3d(1, 1, 1), CVector3d(0, 0, 1), 35.0);
        CToolManager::SetCurrent(&manager);
        m_pTool = new CPositionCameraTool;
        manager.SelectTool(m_pTool, CPositionCameraTool::kToolId);
        m_pTool->SetView(&scene.view);
        // The offset belongs to the class, not to one tool, so a height typed in another test
        // would otherwise still be in force here. TearDown sets it again for the same reason.
        CPositionCameraTool::SetEyeHeightOffset(66.0);
    }
    void TearDown() override
    {
        // The transition goes first, while the view's finder, the tool manager and the active
        // model are still in place.
        scene.view.SetAnimation(nullptr);
        manager.Clear();
        CToolManager::SetCurrent(nullptr);
        // The finder is declared after the scene and so is destroyed before it; the view must not
        // keep a pointer to it.
        scene.view.m_pFinder = nullptr;
        CKorvantaModel::SetActiveModel(m_pPrevious);
        CPositionCameraTool::SetEyeHeightOffset(66.0);
    }

    // Runs the camera transition the tool started to its end.
    const CCamera& FinalCamera()
    {
        IAnimation* pAnimation = scene.view.GetCurrentAnimationObject();
        // NextFrame in the loop condition does the work, and false from it ends the run. The limit
        // of 1000 steps keeps an animation that never finishes from hanging the test. If no
        // animation is running, the camera is returned as it stands.
        for (int i = 0; pAnimation != nullptr && i < 1000 && pAnimation->NextFrame(&scene.view); ++i)
        {
        }
        return scene.view.GetViewDefinition()->GetCamera();
    }
    // Other flags, such as kShift, are sent with both events, but kLeft only with the press, since
    // the button is already up at the release.
    void Click(UINT flags, POINT p)
    {
        manager.OnLButtonDown(flags | kLeft, p.x, p.y, &scene.view);
        manager.OnLButtonUp(flags, p.x, p.y, &scene.view);
    }

    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    // Takes the address of the scene's view, so the scene has to be declared before it.
    CInputPointFinder finder{&scene.view};
    CToolManager manager;
    CPositionCameraTool* m_pTool = nullptr;
    CKorvantaModel* m_pPrevious = nullptr;
};

} // namespace

TEST_F(PositionCameraToolTest, AClickPutsTheEyeAboveThePickedPointLookingLevel)
{
    KV_REQUIRE_BOX_SCENE(scene);
    struct Case
    {
        const char* name;
        UINT flags;
        double raise;
    };
    // The picked corner is at z = 2: a plain click puts the eye at 2 + 66 = 68, a shift click at
    // 2.
    for (const Case& c : {Case{"click", 0, 66.0}, Case{"shift click", kShift, 0.0}})
    {
        SCOPED_TRACE(c.name);
        scene.view.LookAt(CPoint3d(1, -6, 4), CPoint3d(1, 1, 1), CVector3d(0, 0, 1), 35.0);
        // The first click hands over to another tool, so the second case has to select a new
        // position-camera tool.
        if (manager.GetActiveToolId() != CPositionCameraTool::kToolId)
        {
            m_pTool = new CPositionCameraTool;
            manager.SelectTool(m_pTool, CPositionCameraTool::kToolId);
            m_pTool->SetView(&scene.view);
        }
        // A copy, because the click is about to change the camera it is read from.
        const CUnitVector3d oldDirection = scene.view.GetViewDefinition()->GetCamera().GetDirection();
        // A box corner, because a whole pixel alone could not give the point to within 1e-6; the
        // finder has to infer the vertex.
        const CPoint3d corner(2, 0, 2);
        Click(c.flags, scene.view.ScreenPoint(corner));
        const CCamera& camera = FinalCamera();
        EXPECT_TRUE(camera.GetEye().IsEqual(corner + CVector3d(0, 0, c.raise), 1e-6)) << camera.GetEye();
        // The old direction without its vertical part.
        CVector3d level(oldDirection.m_x, oldDirection.m_y, 0.0);
        // The view from (1, -6, 4) to (1, 1, 1) runs along (0, 7, -3), so the level direction is
        // (0, 1, 0).
        level.Normalize();
        EXPECT_TRUE(camera.GetDirection().IsEqual(CUnitVector3d(level), 1e-6));
        EXPECT_TRUE(camera.GetUp().IsEqual(CUnitVector3d(0, 0, 1), 1e-6));
        // The turn tool takes over.
        EXPECT_EQ(manager.GetActiveToolId(), 10525u);
        // Drops the transition so that the next case starts with an empty slot.
        scene.view.SetAnimation(nullptr);
    }
}

TEST_F(PositionCameraToolTest, SixPixelsOfMotionStayAClickSevenStartADragThatAimsTheCamera)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CPoint3d eyeCorner(0, 0, 2);
    const POINT down = scene.view.ScreenPoint(eyeCorner);
    manager.OnLButtonDown(kLeft, down.x, down.y, &scene.view);
    manager.OnMouseMove(kLeft, down.x + 6, down.y, &scene.view);
    // The limit is on the distance from the press: 6 pixels leave the pick state at 0, and the
    // seventh takes it to 1.
    EXPECT_EQ(m_pTool->GetPickState(), 0);
    manager.OnMouseMove(kLeft, down.x + 7, down.y, &scene.view);
    EXPECT_EQ(m_pTool->GetPickState(), 1);
    EXPECT_FALSE(IsVCBEditable());

    const CPoint3d target(2, 0, 2);
    const POINT up = scene.view.ScreenPoint(target);
    manager.OnMouseMove(kLeft, up.x, up.y, &scene.view);
    // Without a target point the drawing and the aim checked below would prove nothing.
    ASSERT_FALSE(m_pTool->GetTargetPoint().IsNull());
    // The feedback covers both points and draws cleanly.
    CScreenExtents extents;
    m_pTool->AddScreenExtents(&scene.view, extents);
    for (const POINT& p : {down, up})
        EXPECT_TRUE(extents.GetBox().Contains(tavrel::geometry::CPoint2d(p.x, p.y))) << p.x << "," << p.y;
    // Drawing and glGetError both act on the current GL context, so the view's own has to be
    // current first.
    scene.view.MakeCurrent();
    m_pTool->Draw(&scene.view);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Released over the second corner: from (0, 0, 2) to (2, 0, 2) the aim is (1, 0, 0).
    manager.OnLButtonUp(0, up.x, up.y, &scene.view);
    const CCamera& camera = FinalCamera();
    // No height offset after a drag: the eye at the first point, aimed at the second.
    EXPECT_TRUE(camera.GetEye().IsEqual(eyeCorner, 1e-6)) << camera.GetEye();
    EXPECT_TRUE(camera.GetDirection().IsEqual(CUnitVector3d(1, 0, 0), 1e-6));
    EXPECT_TRUE(camera.GetUp().IsEqual(CUnitVector3d(0, 0, 1), 1e-6));
}

// Return works without a picked point: the eye stays at z = 4 with no offset of 66 added, and the
// direction loses its vertical part.
TEST_F(PositionCameraToolTest, ReturnKeepsTheEyeAndLevelsTheView)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CPoint3d eye = scene.view.GetViewDefinition()->GetCamera().GetEye();
    manager.OnReturnKey(&scene.view);
    const CCamera& camera = FinalCamera();
    EXPECT_TRUE(camera.GetEye().IsEqual(eye, 1e-6)) << camera.GetEye();
    EXPECT_NEAR(camera.GetDirection().m_z, 0.0, 1e-9);
}

TEST_F(PositionCameraToolTest, TypedMetricHeightSetsTheOffsetInModelUnits)
{
    KV_REQUIRE_BOX_SCENE(scene);
    // The unit settings are shared by the whole process, so they are kept here and put back at the
    // end.
    const int format = CUnitsOptions::GetLengthFormat();
    const int unit = CUnitsOptions::GetLengthUnit();
    CUnitsOptions::SetLengthFormat(tavrel::utils::CUnitsInfo::kDecimal);
    CUnitsOptions::SetLengthUnit(tavrel::utils::CUnitsInfo::kMeters);

    manager.OnUserText(CString(u"2m"), &scene.view);
    // Model units are inches: 2 m / 0.0254 is about 78.74.
    EXPECT_NEAR(CPositionCameraTool::GetEyeHeightOffset(), 2.0 / 0.0254, 1e-9);
    // The box shows it in metres, and reading it back gives the same length.
    const CString shown = GetShellState().m_panes[2];
    double parsed = 0.0;
    ASSERT_TRUE(CLengthFormatter(-1).Parse(shown, &parsed)) << shown.ToUTF8();
    // The shown text is rounded, so the length read back may differ by a centimetre, about 0.39
    // units.
    EXPECT_NEAR(parsed, 2.0 / 0.0254, 0.01 / 0.0254);
    EXPECT_NE(shown.ToUTF8().find('m'), std::string::npos) << shown.ToUTF8();
    // Not a length: nothing changes.
    manager.OnUserText(CString(u"tall"), &scene.view);
    EXPECT_NEAR(CPositionCameraTool::GetEyeHeightOffset(), 2.0 / 0.0254, 1e-9);

    CUnitsOptions::SetLengthUnit(unit);
    CUnitsOptions::SetLengthFormat(format);
}
