#include "view/renderstylethumbview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "tests/support/renderengine_helpers.h"

using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

namespace
{

// Notes the line scale its frames draw with and every GL reset after it was made.
class ProbeStyleThumbView : public CRenderStyleThumbView
{
public:
    using CRenderStyleThumbView::CRenderStyleThumbView;
    void DrawModel() override
    {
        lineScales.push_back(GetLineWidthScale());
        CRenderStyleThumbView::DrawModel();
    }
    void ResetOpenGL() override
    {
        ++resets;
        CRenderStyleThumbView::ResetOpenGL();
    }
    // The scene's style has no stroke to draw stroked edges with.
    bool UseStrokeEdges() override { return false; }
    std::vector<double> lineScales;
    int resets = 0;
};

class RenderStyleThumbViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        kvtest::EnsureRenderEngine();
    }
    // The thumbnail pixel (24 bits, top row first) where the view's camera puts the point.
    static CColor PixelAt(const CDib& thumbnail, const CViewDefinition& view, const CPoint3d& point)
    {
        CViewDefinition definition = view;
        definition.SetViewportSize(thumbnail.GetWidth(), thumbnail.GetHeight());
        CPoint3d screen;
        definition.Project(point, screen);
        const int x = static_cast<int>(std::floor(screen.m_x)), y = static_cast<int>(std::floor(screen.m_y));
        const unsigned char* p =
            thumbnail.GetPixelData() + (static_cast<size_t>(y) * thumbnail.GetWidth() + x) * 3;
        return CColor(p[0], p[1], p[2], 255);
    }

    CUndoSuspend m_suspend{true};
    kvtest::BoxScene scene;
};

TEST_F(RenderStyleThumbViewTest, ARequestRendersFourTimesLargerAndShowsTheWholeModel)
{
    ProbeStyleThumbView view(scene.m_pModel, 24, 0);
    EXPECT_TRUE(view.IsThumbnailView());
    EXPECT_EQ(view.GetBytesPerPixel(), 3);
    int viewport[4];
    view.GetViewDefinition()->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(viewport[3], 256);

    std::unique_ptr<CDib> thumbnail(view.RenderThumbnail(64, 64));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetWidth(), 64);
    EXPECT_EQ(thumbnail->GetHeight(), 64);
    EXPECT_EQ(thumbnail->GetBitsPerPixel(), 24);
    int width = 0, height = 0;
    view.GetStoredViewportSize(width, height);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
    EXPECT_GE(view.resets, 1);

    // Fitted to the extents with room around them: every corner of the model lies inside the picture,
    // and the front face shows where the camera puts it.
    CViewDefinition definition = *view.GetViewDefinition();
    definition.SetViewportSize(64, 64);
    std::vector<CPoint3d> corners{kvtest::BoxScene::HoleCentre(),
                                  kvtest::BoxScene::InstancePlacement() * CPoint3d(0, 0, 0)};
    for (int i = 0; i < 8; ++i)
        corners.push_back(kvtest::BoxScene::BoxBounds().GetCorner(i));
    for (const CPoint3d& corner : corners)
    {
        CPoint3d screen;
        definition.Project(corner, screen);
        EXPECT_GT(screen.m_x, 0.0);
        EXPECT_LT(screen.m_x, 64.0);
        EXPECT_GT(screen.m_y, 0.0);
        EXPECT_LT(screen.m_y, 64.0);
    }
    const CColor front = PixelAt(*thumbnail, *view.GetViewDefinition(), kvtest::BoxScene::FrontCentroid());
    const CColor expected = kvtest::BoxScene::kFrontColor;
    EXPECT_NEAR(front.GetRed(), expected.GetRed(), 12);
    EXPECT_NEAR(front.GetGreen(), expected.GetGreen(), 12);
    EXPECT_NEAR(front.GetBlue(), expected.GetBlue(), 12);
}

// A view made with alpha keeps its four bytes a pixel in the bitmap rather than reading them as three.
TEST_F(RenderStyleThumbViewTest, AViewWithAlphaGivesABitmapWithAlpha)
{
    ProbeStyleThumbView view(scene.m_pModel, 24, 8);
    EXPECT_EQ(view.GetBytesPerPixel(), 4);
    std::unique_ptr<CDib> thumbnail(view.RenderThumbnail(16, 16));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->GetBitsPerPixel(), 32);
    EXPECT_EQ(thumbnail->GetWidth(), 16);
}

TEST_F(RenderStyleThumbViewTest, OnlyThePlainEdgeStyleKeepsItsLineWidths)
{
    for (const auto& [edgeType, scale] : {std::pair{1, 1.0}, std::pair{0, 3.0}})
    {
        scene.m_pModel->GetRenderingOptions()->SetEdgeType(edgeType);
        ProbeStyleThumbView view(scene.m_pModel, 24, 0);
        std::unique_ptr<CDib> thumbnail(view.RenderThumbnail(16, 16));
        ASSERT_NE(thumbnail, nullptr);
        ASSERT_FALSE(view.lineScales.empty());
        EXPECT_EQ(view.lineScales.front(), scale) << edgeType;
        // The view's own scale is back afterwards.
        EXPECT_EQ(view.GetLineWidthScale(), 1.0);
    }
}

TEST_F(RenderStyleThumbViewTest, AFailedRenderGivesNoBitmapAndStillResetsTheGLObjects)
{
    ProbeStyleThumbView view(scene.m_pModel, 24, 0);
    // Without its render context nothing can be drawn.
    view.ReleaseRenderContext();
    EXPECT_EQ(view.GetGLContext(), nullptr);
    const int resets = view.resets;
    testing::internal::CaptureStderr();
    EXPECT_EQ(view.RenderThumbnail(64, 64), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `m_pContext'"),
              std::string::npos);
    EXPECT_EQ(view.resets, resets + 1);
    // Sizes no bitmap can have are refused before anything is drawn.
    ProbeStyleThumbView fresh(scene.m_pModel, 24, 0);
    for (const auto& [w, h] : {std::pair{0, 64}, std::pair{64, -1}, std::pair{1 << 20, 1 << 20}})
    {
        EXPECT_EQ(fresh.RenderThumbnail(w, h), nullptr);
        EXPECT_TRUE(fresh.lineScales.empty());
    }
    EXPECT_EQ(fresh.resets, 3);
}

} // namespace
