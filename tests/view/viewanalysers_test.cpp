#include "view/viewanalysers.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/geomfilter.h"
#include "model/components/component.h"
#include "model/components/sketchcs.h"
#include "model/draw/offscreenglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/text/fonts.h"
#include "tests/view/pickview_helpers.h"
#include "view/sketchview.h"

using namespace tavrel::geometry;

namespace
{

// Fills the window rectangle (x, y from the bottom) at a window depth, straight into the depth buffer.
void FillDepth(int x, int y, int width, int height, double depth)
{
    glViewport(0, 0, kvtest::PickView::kWidth, kvtest::PickView::kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kvtest::PickView::kWidth, 0, kvtest::PickView::kHeight, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glBegin(GL_QUADS);
    glVertex3d(x, y, depth);
    glVertex3d(x + width, y, depth);
    glVertex3d(x + width, y + height, depth);
    glVertex3d(x, y + height, depth);
    glEnd();
    glDepthFunc(GL_LESS);
    glFinish();
}

TEST(ViewAnalyzerTest, GrowingSearchFindsTheNearestDrawnPixels)
{
    kvtest::PickView view(true);
    if (!view.IsReady())
        GTEST_SKIP() << "no off-screen OpenGL context on this system";
    view.MakeCurrent();
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);

    CViewAnalyzer empty(&view);
    empty.AnalyzeAroundPoint(POINT{10, 10});
    EXPECT_EQ(empty.m_count, 0);
    EXPECT_DOUBLE_EQ(empty.GetMeanDepth(), 0.5);

    // A strip at the right edge just beyond the first square around the click, and a speck in the far
    // corner: the first ring reaches the strip and stops before the speck.
    FillDepth(300, 100, 20, 40, 0.25);
    FillDepth(0, 236, 4, 4, 0.75);
    CViewAnalyzer analyzer(&view);
    analyzer.AnalyzeAroundPoint(POINT{250, 120});
    EXPECT_EQ(analyzer.m_count, 20 * 40);
    EXPECT_NEAR(analyzer.GetMeanDepth(), 0.25, 1e-6);

    // A rectangle is read once: 20 x 40 pixels of the strip, with y counted from the top.
    analyzer.AnalyzeRect(POINT{290, kvtest::PickView::kHeight - 150},
                         POINT{320, kvtest::PickView::kHeight - 90}, GL_DEPTH_COMPONENT);
    EXPECT_EQ(analyzer.m_count, 20 * 40);
    EXPECT_NEAR(analyzer.GetMeanDepth(), 0.25, 1e-6);
    // Clamped to the viewport, and nothing but depth gathers statistics.
    analyzer.AnalyzeRect(POINT{-50, -50}, POINT{2, 500}, GL_DEPTH_COMPONENT);
    EXPECT_EQ(analyzer.m_count, 2 * 4);
    EXPECT_NEAR(analyzer.GetMeanDepth(), 0.75, 1e-6);
    analyzer.AnalyzeRect(POINT{0, 0}, POINT{320, 240}, GL_RGBA);
    EXPECT_EQ(analyzer.m_count, 0);
}

class FinderTest : public kvtest::PickModelTest
{
protected:
    // The window box of the model's points.
    CBoundingBox2d ScreenBox(const std::vector<CPoint3d>& points)
    {
        CBoundingBox2d box;
        box.SetEmpty();
        for (const CPoint3d& p : points)
        {
            CPoint3d window;
            EXPECT_TRUE(view.ModelToScreen(p, &window));
            box.Add(CPoint2d(window.m_x, window.m_y));
        }
        return box;
    }
};

TEST_F(FinderTest, ZoomExtentsFitsTheModelWithAMarginInOnePass)
{
    Rectangle(20, 24, 0, 1, 5);
    const std::vector<CPoint3d> corners = {CPoint3d(20, 5, 0), CPoint3d(24, 5, 0), CPoint3d(24, 5, 1),
                                           CPoint3d(20, 5, 1)};
    for (bool bPerspective : {false, true})
    {
        SCOPED_TRACE(bPerspective ? "perspective" : "parallel");
        view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), bPerspective);
        view.m_invalidations = 0;
        CViewExtentsFinder finder(&view);
        finder.ZoomExtents(nullptr);
        EXPECT_EQ(view.m_invalidations, 1);
        EXPECT_EQ(view.GetGeomFilterDepth(), 0);
        const CBoundingBox2d box = ScreenBox(corners);
        // Everything inside the viewport, the wide model filling its width but for the margin.
        EXPECT_GE(box.XRange().GetMin(), 0.0);
        EXPECT_LE(box.XRange().GetMax(), kvtest::PickView::kWidth);
        EXPECT_GE(box.YRange().GetMin(), 0.0);
        EXPECT_LE(box.YRange().GetMax(), kvtest::PickView::kHeight);
        const double width = box.XRange().GetMax() - box.XRange().GetMin();
        if (!bPerspective)
            EXPECT_NEAR(width / kvtest::PickView::kWidth, 0.95, 0.01);
        else
            EXPECT_GT(width / kvtest::PickView::kWidth, 0.5);
    }
}

TEST_F(FinderTest, ZoomExtentsTakesFourPassesWithAText)
{
    // The test's own fonts, as every text test uses.
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    Rectangle(-1, 1, -1, 1, 0);
    auto* pText = new CText(CString(u"Note"), 0.1, 0.1);
    m_pModel->GetRootComponent()->AddElement(pText);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    CViewExtentsFinder finder(&view);
    finder.ZoomExtents(nullptr);
    EXPECT_EQ(view.m_invalidations, 4);
}

TEST_F(FinderTest, EmptyModelRecentresOnTheShownAxesOnly)
{
    view.LookAt(CPoint3d(5, -10, 3), CPoint3d(5, 0, 3), false);
    {
        CViewExtentsFinder finder(&view);
        finder.ZoomExtents(nullptr);
    }
    EXPECT_EQ(view.m_invalidations, 0);
    m_pModel->GetRenderingOptions()->SetDisplaySketchAxes(true);
    {
        CViewExtentsFinder finder(&view);
        finder.ZoomExtents(nullptr);
    }
    EXPECT_EQ(view.m_invalidations, 1);
    const CCamera& camera = view.GetViewDefinition()->GetCamera();
    const CPoint3d origin = m_pModel->GetActiveSketchCS()->GetOrigin();
    EXPECT_LT((camera.GetTarget() - origin).Length(), 1e-9);
    EXPECT_LT((camera.GetEye() - (origin + CVector3d(0, -10, 0))).Length(), 1e-9);
}

TEST_F(FinderTest, CentreOfWhatIsShownElseOfTheModel)
{
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), true);
    Rectangle(-1, 1, -1, 1, 0);
    // Out of sight: left behind the camera.
    Rectangle(-1, 1, -1, 1, -30);
    {
        CViewCenterFinder finder(&view);
        const CPoint3d centre = finder.GetCenterPoint();
        EXPECT_LT((centre - CPoint3d(0, 0, 0)).Length(), 1e-9);
        // Every point seen lies 10 in front of the eye: that is the mean.
        EXPECT_GT(finder.m_count, 0);
        EXPECT_NEAR(finder.m_depthSum, 10.0, 1e-9);
    }
    EXPECT_EQ(view.GetGeomFilterDepth(), 0);
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(-20, -10, 0), true);
    CViewCenterFinder away(&view);
    EXPECT_LT((away.GetCenterPoint() - m_pModel->GetRootComponent()->GetBoundsCenter()).Length(), 1e-9);
}

TEST_F(FinderTest, TargetPointKeepsTheFinderVolumeAcrossItsInnerPick)
{
    view.LookAt(CPoint3d(0.5, -10, 0.5), CPoint3d(0.5, 0, 0.5), true);
    Rectangle(-1, 2, -1, 2, 0);
    CViewCenterFinder finder(&view);
    const CPoint3d target = finder.GetTargetPoint(POINT{100, 100});
    // The mean depth of what is seen, along the centre ray.
    EXPECT_LT((target - CPoint3d(0.5, 0, 0.5)).Length(), 1e-9);
    // The point pick inside took the view's filters with it; the finder put its own back.
    EXPECT_EQ(view.GetGeomFilterDepth(), 1);
    EXPECT_NE(dynamic_cast<CGeomFilterInsideVolume*>(view.GetGeomFilter()), nullptr);
}

TEST_F(FinderTest, ScreenExtentsOfA2DView)
{
    view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), false);
    CBoundingBox2d box;
    {
        CViewExtentsFinder finder(&view);
        EXPECT_FALSE(finder.GetScreenExtents(&box, nullptr));
    }
    Rectangle(-1, 3, -2, 1, 0);
    CViewExtentsFinder finder(&view);
    ASSERT_TRUE(finder.GetScreenExtents(&box, nullptr));
    // In the camera's frame about the eye: x to the right, y up.
    EXPECT_NEAR(box.XRange().GetMin(), -1.0, 1e-9);
    EXPECT_NEAR(box.XRange().GetMax(), 3.0, 1e-9);
    EXPECT_NEAR(box.YRange().GetMin(), -2.0, 1e-9);
    EXPECT_NEAR(box.YRange().GetMax(), 1.0, 1e-9);
    EXPECT_EQ(view.GetSelectionDisplayMode(), 0);
}

TEST_F(FinderTest, LeavingThe2DStateAimsAtThePointUnderTheCentre)
{
    Rectangle(-1, 1, -1, 1, 5);
    struct Case
    {
        double scale;
        CPoint3d eye;
    };
    for (const Case& c : {Case{1.0, CPoint3d(0, -10, 0)}, Case{0.5, CPoint3d(0, -2.5, 0)}})
    {
        SCOPED_TRACE(c.scale);
        view.LookAt(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), true);
        EXPECT_FALSE(view.LeaveTwoDimensionalView(-1, -1));
        view.GetViewDefinition()->Set2d(true, c.scale, 0.0, 0.0);
        view.m_invalidations = 0;
        EXPECT_TRUE(view.LeaveTwoDimensionalView(-1, -1));
        const CCamera& camera = view.GetViewDefinition()->GetCamera();
        EXPECT_FALSE(camera.Is2d());
        EXPECT_LT((camera.GetEye() - c.eye).Length(), 1e-9);
        // As far ahead of the new eye as the point was from the old one.
        EXPECT_LT((camera.GetTarget() - (c.eye + CVector3d(0, 15, 0))).Length(), 1e-9);
        EXPECT_LT((CVector3d(camera.GetUp()) - CVector3d(0, 0, 1)).Length(), 1e-9);
        EXPECT_EQ(view.m_invalidations, 1);
    }
}

} // namespace
