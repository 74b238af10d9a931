// What a click picks in the box scene drawn by the real view: the faces, edges and instance the
// camera puts under a pixel or inside a rectangle, and the model point under a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/draw/pickrecord.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "view/pickhelper.h"
#include "view/viewanalysers.h"

using namespace tavrel::geometry;
using kvtest::BoxScene;

namespace
{

class SketchViewPickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        scene.view.Refresh(0, true);
    }

    CEdge* BoxEdge(const CPoint3d& a, const CPoint3d& b)
    {
        for (CEdge* pEdge : scene.m_boxEdges)
        {
            const CPoint3d s = pEdge->GetStart()->GetPosition();
            const CPoint3d e = pEdge->GetEnd()->GetPosition();
            if ((s == a && e == b) || (s == b && e == a))
                return pEdge;
        }
        return nullptr;
    }

    // The frames and picks change nothing a user could undo.
    CUndoSuspend m_suspend{true};
    BoxScene scene;
};

TEST_F(SketchViewPickTest, PointPicksTheFaceOrEdgeUnderThePixel)
{
    CFace* pFront = scene.m_boxFaces[2];
    {
        CPickHelper helper(&scene.view, scene.view.ScreenPoint(BoxScene::FrontCentroid()), 6);
        ASSERT_GE(helper.Pick(nullptr, nullptr), 1);
        const CPickRecord* pRecord = helper.GetPickRecord(0);
        EXPECT_EQ(pRecord->GetLeaf(), pFront);
        EXPECT_GE(pRecord->m_nearDepth, 0.0);
        EXPECT_LE(pRecord->m_farDepth, 1.0);
        EXPECT_LE(pRecord->m_nearDepth, pRecord->m_farDepth);
    }
    {
        // The middle of the front face's top edge.
        CPickHelper helper(&scene.view, scene.view.ScreenPoint(CPoint3d(1, 0, 2)), 6);
        ASSERT_GE(helper.Pick(nullptr, nullptr), 1);
        EXPECT_EQ(helper.GetPickRecord(0)->GetLeaf(), BoxEdge(CPoint3d(0, 0, 2), CPoint3d(2, 0, 2)));
    }
    // Background, and the hole wider than the aperture.
    for (const POINT& p : {BoxScene::EmptyCorner(), scene.view.ScreenPoint(BoxScene::HoleCentre())})
    {
        CPickHelper helper(&scene.view, p, 6);
        EXPECT_EQ(helper.Pick(nullptr, nullptr), 0);
    }
}

TEST_F(SketchViewPickTest, WindowRoundTheBoxHoldsItsFacesAndEdges)
{
    CBoundingBox3d window;
    window.SetEmpty();
    for (int i = 0; i < 8; ++i)
    {
        const CPoint3d corner((i & 1) * 2.0, ((i >> 1) & 1) * 2.0, ((i >> 2) & 1) * 2.0);
        CPoint3d screen;
        ASSERT_TRUE(scene.view.ModelToScreen(corner, &screen));
        window.Add(CPoint3d(screen.m_x, screen.m_y, 0.0));
    }
    const POINT p1{static_cast<LONG>(window.GetMin(0)) - 2, static_cast<LONG>(window.GetMin(1)) - 2};
    const POINT p2{static_cast<LONG>(window.GetMax(0)) + 3, static_cast<LONG>(window.GetMax(1)) + 3};
    CPickHelper helper(&scene.view, p1, p2, kPickWindow);
    const int count = helper.Pick(nullptr, nullptr);
    std::set<CDrawingElement*> picked;
    for (int i = 0; i < count; ++i)
        picked.insert(helper.GetPickRecord(i)->GetLeaf());
    std::set<CDrawingElement*> expected(scene.m_boxFaces, scene.m_boxFaces + 6);
    expected.insert(scene.m_boxEdges.begin(), scene.m_boxEdges.end());
    EXPECT_EQ(count, 18);
    EXPECT_EQ(picked, expected);
}

TEST_F(SketchViewPickTest, PickThroughTheInstanceKeepsItsPathAndPlacement)
{
    // The middle of the small cube's front face, moved with its instance.
    const POINT p = scene.view.ScreenPoint(BoxScene::InstancePlacement() * CPoint3d(0.25, 0, 0.25));
    for (bool bFullPath : {false, true})
    {
        SCOPED_TRACE(bFullPath);
        CPickHelper helper(&scene.view, p, 6);
        helper.m_bFullPath = bFullPath;
        ASSERT_GE(helper.Pick(nullptr, nullptr), 1);
        const CPickRecord* pRecord = helper.GetPickRecord(0);
        EXPECT_EQ(pRecord->GetRoot(), scene.m_pInstance);
        if (!bFullPath)
        {
            EXPECT_EQ(pRecord->GetDepth(), 1);
            continue;
        }
        ASSERT_EQ(pRecord->GetDepth(), 2);
        EXPECT_EQ(pRecord->GetLeaf()->GetEntityType(), KVR_Face);
        const CTransformation t = pRecord->GetTransformation(&scene.view);
        EXPECT_EQ(t * CPoint3d(0, 0, 0), BoxScene::InstancePlacement() * CPoint3d(0, 0, 0));
        EXPECT_EQ(t * CPoint3d(1, 1, 1), BoxScene::InstancePlacement() * CPoint3d(1, 1, 1));
    }
}

TEST_F(SketchViewPickTest, PointUnderAPixelIsOnTheNearestFace)
{
    const CPoint3d point = scene.view.PickPointUnderPixel(scene.view.ScreenPoint(BoxScene::FrontCentroid()));
    // On the front face's plane, within the pixel's width of the centroid.
    EXPECT_NEAR(point.m_y, 0.0, 1e-9);
    EXPECT_NEAR(point.m_x, 1.0, 0.05);
    EXPECT_NEAR(point.m_z, 1.0, 0.05);
}

TEST_F(SketchViewPickTest, ClickBesideTheModelFindsItsDepth)
{
    // Left of the box, between it and the small cube: nothing under the pixel itself.
    const POINT beside = scene.view.ScreenPoint(CPoint3d(-0.7, 0, 1.5));
    scene.view.MakeCurrent();
    CViewAnalyzer analyzer(&scene.view);
    analyzer.AnalyzeAroundPoint(beside);
    ASSERT_GT(analyzer.m_count, 0);
    // The mean lies within the window depths of what is drawn.
    double low = 1.0, high = 0.0;
    for (const CPoint3d& p :
         {CPoint3d(0, 0, 0), CPoint3d(2, 2, 2), CPoint3d(8, 0, 4), CPoint3d(-2, 0.5, 0.5)})
    {
        CPoint3d screen;
        scene.view.ModelToScreen(p, &screen);
        low = std::min(low, screen.m_z);
        high = std::max(high, screen.m_z);
    }
    EXPECT_GE(analyzer.GetMeanDepth(), low - 1e-6);
    EXPECT_LE(analyzer.GetMeanDepth(), high + 1e-6);
}

} // namespace

namespace
{

TEST_F(SketchViewPickTest, CameraFacingContainerIsPlacedAsDrawn)
{
    scene.m_pDefinition->GetBehavior()->SetAlwaysFaceCamera(true);
    // Seen from the front left, the small cube turns to face the camera.
    scene.view.LookAt(CPoint3d(-12, -10, 2), CPoint3d(-2, 0, 0), CVector3d(0, 0, 1), 35.0);
    CPickRecord record;
    record.m_path = {scene.m_pInstance, scene.m_boxFaces[0]};
    const CTransformation drawn = record.GetTransformation(&scene.view);
    const CTransformation stored = record.GetModelTransformation();
    EXPECT_EQ(stored * CPoint3d(0, 1, 0), BoxScene::InstancePlacement() * CPoint3d(0, 1, 0));
    EXPECT_GT((drawn * CPoint3d(0, 1, 0) - stored * CPoint3d(0, 1, 0)).Length(), 0.1);
}

} // namespace
