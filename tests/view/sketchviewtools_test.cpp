/*
 * Checks how a view's frame involves the active tool and how ZoomFieldOfView changes the lens. A
 * probe tool pushed on the current tool manager counts the calls a Refresh makes to it and reports
 * extents the test can enlarge between frames. The zoom test sets a lens, zooms and reads the
 * result back from the view definition.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "tests/support/boxscene.h"
#include "view/document/shellservices.h"
#include "view/tool.h"
#include "view/toolmanager.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;

namespace
{

// A tool that counts its drawing and reaches as far as it is told.
class CFrameProbeTool : public CTool
{
public:
    void Draw(ISketchView*) override { ++m_draws; }
    CBoundingBox3d GetExtents() override { return m_extents; }
    int GetRequiredLOD() override
    {
        ++m_lodQueries;
        // The base class still gives the answer, so counting the query does not alter the level of
        // detail the frame uses.
        return CTool::GetRequiredLOD();
    }

    int m_draws = 0;
    int m_lodQueries = 0;
    CBoundingBox3d m_extents;
};

} // namespace

TEST(SketchViewToolsTest, TheFrameAsksTheActiveToolForDetailDrawingAndExtents)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    CToolManager manager;
    CToolManager::SetCurrent(&manager);
    EXPECT_EQ(scene.view.GetToolManager(), &manager);
    auto* pTool = new CFrameProbeTool;
    manager.PushTool(pTool, 1, false);

    scene.view.Refresh(0, true);
    EXPECT_EQ(pTool->m_draws, 1);
    EXPECT_EQ(pTool->m_lodQueries, 1);
    // Taken before the probe's extents grow, as the baseline for the depth range check at the end.
    const double far0 = scene.view.GetViewDefinition()->GetFar();

    // Tool drawing off: the frame leaves the tool out.
    scene.view.GetRenderingOptions()->SetToolDrawing(false);
    scene.view.Refresh(0, true);
    EXPECT_EQ(pTool->m_draws, 1);
    scene.view.GetRenderingOptions()->SetToolDrawing(true);

    // Feedback far behind the model widens the depth range.
    pTool->m_extents.Add(CPoint3d(3, 200, 1));
    scene.view.Refresh(0, true);
    EXPECT_GT(scene.view.GetViewDefinition()->GetFar(), far0 + 150);

    // The manager is a local object, so the current pointer must be reset before it goes out of
    // scope. The probe's counters are not read after Clear.
    manager.Clear();
    CToolManager::SetCurrent(nullptr);
    EXPECT_EQ(scene.view.GetToolManager(), nullptr);
}

TEST(SketchViewToolsTest, ZoomFieldOfViewScalesTheLensWithinItsLimits)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    struct Case
    {
        double fov;
        double factor;
        double expected;
        bool bChanged;
    };
    // The angle is multiplied by 1 + factor and held between 1 and 120 degrees: 35 * 1.5 = 52.5,
    // 100 * 1.5 = 150 becomes 120, and 2 * 0.1 = 0.2 becomes 1. At 120 nothing changes and the
    // call returns false.
    for (const Case& c : {Case{35, 0.5, 52.5, true}, Case{100, 0.5, 120, true}, Case{120, 0.5, 120, false},
                          Case{2, -0.9, 1, true}})
    {
        scene.view.GetViewDefinition()->SetFOV(c.fov);
        EXPECT_EQ(scene.view.ZoomFieldOfView(c.factor), c.bChanged) << c.fov;
        EXPECT_NEAR(scene.view.GetViewDefinition()->GetCamera().GetFOV(), c.expected, 1e-9) << c.fov;
    }
    CViewDefinition* pDefinition = scene.view.GetViewDefinition();
    pDefinition->SetPerspective(false);
    const double height = pDefinition->GetParallelHeight();
    EXPECT_TRUE(scene.view.ZoomFieldOfView(0.25));
    // Without perspective the same factor scales the parallel height instead, so 0.25 makes it
    // 1.25 times as large.
    EXPECT_NEAR(pDefinition->GetParallelHeight(), height * 1.25, 1e-9 * height);
}
