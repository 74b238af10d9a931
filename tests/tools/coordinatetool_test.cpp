/*
 * Points and clicks at known places of the box scene and checks what two tools report in the first
 * status pane. The fixture gives the view a finder and a slanted look at the box, and the tests
 * call the tools directly, without a tool manager. Counters of pane updates and view invalidations
 * show whether a tool did work it could have spared.
 */
#include "tools/coordinatetool.h"

#include <gtest/gtest.h>

#include "foundation/lengthformatter.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "model/topology/face.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tools/inference/inputpointfinder.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

class CoordinateToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        m_pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
        scene.view.m_pFinder = &finder;
        scene.view.LookAt(CPoint3d(1, -6, 4), CPoint3d(1, 1, 1), CVector3d(0, 0, 1), 35.0);
    }
    void TearDown() override
    {
        // The finder is destroyed before the scene, so the view has to let go of it here.
        scene.view.m_pFinder = nullptr;
        CKorvantaModel::SetActiveModel(m_pPrevious);
    }

    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    CInputPointFinder finder{&scene.view};
    CKorvantaModel* m_pPrevious = nullptr;
};

} // namespace

TEST_F(CoordinateToolTest, ShowsTheInferredPointOnceAndRewritesNothingForTheSamePoint)
{
    KV_REQUIRE_BOX_SCENE(scene);
    CCoordinateTool tool;
    const POINT corner = scene.view.ScreenPoint(CPoint3d(2, 0, 2));
    tool.OnMouseMove(0, corner.x, corner.y, &scene.view);
    ASSERT_FALSE(tool.GetInputPoint().IsNull());
    const CLengthFormatter formatter(-1);
    // Built with the same formatter settings as a length, so the test holds for whatever units are
    // in use.
    const CString expected = CString(u"(") + formatter.Format(2.0) + u", " + formatter.Format(0.0) + u", " +
                             formatter.Format(2.0) + u")";
    EXPECT_EQ(GetShellState().m_panes[0].ToUTF8(), expected.ToUTF8());
    // Both counters are kept so that the next move can be shown to change neither.
    const int updates = GetShellState().m_paneUpdates;
    const int invalidations = scene.view.m_invalidations;
    EXPECT_GT(invalidations, 0);

    // The same vertex a pixel away: the same point, nothing shown again.
    tool.OnMouseMove(0, corner.x + 1, corner.y, &scene.view);
    EXPECT_EQ(GetShellState().m_paneUpdates, updates);
    EXPECT_EQ(scene.view.m_invalidations, invalidations);

    // The marker draws and is taken away when the tool leaves.
    scene.view.MakeCurrent();
    tool.Draw(&scene.view);
    EXPECT_TRUE(tool.IsMarkerDrawn());
    tool.OnDeactivate();
    EXPECT_FALSE(tool.IsMarkerDrawn());
}

TEST_F(CoordinateToolTest, FaceEdgesToolReportsLoopsAndEdgesOfTheClickedFace)
{
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::BoxScene& s = scene;
    // Replaces the slanted view from SetUp, so that the points below fall on the face as seen from
    // the front.
    s.LookFromFront();
    CShowFaceEdgesTool tool;
    CSelectionSet& selection = s.m_pModel->GetSelectionSet();

    // The holed square, beside its hole.
    const POINT onFace = s.view.ScreenPoint(CPoint3d(4.5, 0, 2));
    tool.OnLButtonDown(0x2, onFace.x, onFace.y, &s.view);
    CString expected;
    // The outer square and its square hole make 2 loops of 4 edges each, 8 edges in all.
    expected.Format(u"Face %d has %d loops and %d edges\n", s.m_pHoledFace->GetId(), 2, 8);
    EXPECT_EQ(GetShellState().m_panes[0].ToUTF8(), expected.ToUTF8());
    // The face itself and its 8 edges.
    EXPECT_EQ(selection.size(), 9);
    EXPECT_TRUE(selection.Contains(s.m_pHoledFace));

    // Empty space: only the selection is cleared and the view redrawn.
    GetShellState().Reset();
    const int invalidations = s.view.m_invalidations;
    const POINT empty = kvtest::BoxScene::EmptyCorner();
    tool.OnLButtonDown(0x2, empty.x, empty.y, &s.view);
    EXPECT_EQ(selection.size(), 0);
    EXPECT_TRUE(GetShellState().m_panes[0].IsEmpty());
    EXPECT_EQ(s.view.m_invalidations, invalidations + 1);
}
