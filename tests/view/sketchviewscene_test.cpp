#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "model/draw/iglcontext.h"
#include "render/renderengine.h"
#include "render/scene.h"
#include "tests/support/boxscene.h"
#include "view/sketchview.h"

namespace
{

// The box scene's model in a second view of the same camera, which draws by the road asked for: the
// Scene road needs a render surface bound to the view's own context, as the application gives it.
class RoadView : public kvtest::BoxSceneView
{
public:
    bool UsesSceneGraph() override { return m_bScene; }
    using CSketchView::GetScene;
    std::vector<unsigned char> Pixels()
    {
        MakeCurrent();
        glFinish();
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    bool AttachSurface()
    {
        IGLContext* context = GetGLContext();
        if (context == nullptr)
            return false;
        korvanta::graphics::RenderSurface::Description description;
        description.width = kWidth;
        description.height = kHeight;
        description.view = context->GetNativeWindow();
        description.window = context->GetNativeDevice();
        description.gl_context = context->GetNativeContext();
        auto surface = std::make_unique<korvanta::graphics::RenderSurface>();
        if (!surface->Create(description))
            return false;
        SetRenderSurface(surface.release());
        // Binding the engine's context resets GL state the view had set up, as for bitmap views.
        InitializeGLState();
        return true;
    }

    bool m_bScene = false;
};

class SketchViewSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        static const bool s_bEngine = (korvanta::graphics::RenderEngine::Initialize(), true);
        (void)s_bEngine;
        view = std::make_unique<RoadView>();
        ASSERT_TRUE(view->IsReady());
        view->SetModel(scene.m_pModel);
        view->CopyViewDefinition(*scene.view.GetViewDefinition());
        view->OnSize(kvtest::BoxSceneView::kWidth, kvtest::BoxSceneView::kHeight);
    }
    void TearDown() override
    {
        if (view)
            view->SetModel(nullptr);
        view.reset();
    }

    kvtest::BoxScene scene;
    std::unique_ptr<RoadView> view;
};

TEST_F(SketchViewSceneTest, TheSceneRoadDrawsTheBoxAsTheModelRoadDoes)
{
    view->Refresh(0, false);
    const std::vector<unsigned char> model = view->Pixels();
    ASSERT_TRUE(view->AttachSurface());
    view->m_bScene = true;
    view->Refresh(0, false);
    ASSERT_NE(view->GetScene(), nullptr);
    const std::vector<unsigned char> engine = view->Pixels();
    ASSERT_EQ(model.size(), engine.size());
    // Edges may land a pixel apart where the two rasterise a line differently; faces agree.
    int different = 0;
    for (size_t i = 0; i < model.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(int(model[i + k]) - int(engine[i + k])) > 8)
            {
                ++different;
                break;
            }
    EXPECT_LT(different, kvtest::BoxSceneView::kWidth * kvtest::BoxSceneView::kHeight / 100);
    const POINT p = view->ScreenPoint(kvtest::BoxScene::FrontCentroid());
    const tavrel::utils::CColor front = view->ReadPixel(p.x, p.y);
    EXPECT_NEAR(front.GetRed(), kvtest::BoxScene::kFrontColor.GetRed(), 8);
    EXPECT_NEAR(front.GetGreen(), kvtest::BoxScene::kFrontColor.GetGreen(), 8);
    EXPECT_NEAR(front.GetBlue(), kvtest::BoxScene::kFrontColor.GetBlue(), 8);
}

TEST_F(SketchViewSceneTest, ASceneIsBuiltOnlyWhereItCanDrawAndGoesWithTheSurface)
{
    view->m_bScene = true;
    view->Refresh(0, false);
    EXPECT_EQ(view->GetScene(), nullptr);
    ASSERT_TRUE(view->AttachSurface());
    view->Refresh(0, false);
    EXPECT_NE(view->GetScene(), nullptr);
    view->SetRenderSurface(nullptr);
    EXPECT_EQ(view->GetScene(), nullptr);
    view->m_bScene = false;
    ASSERT_TRUE(view->AttachSurface());
    view->Refresh(0, false);
    EXPECT_EQ(view->GetScene(), nullptr);
}

} // namespace
