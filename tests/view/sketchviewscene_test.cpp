#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/CString.h"
#include "model/draw/iglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "render/renderengine.h"
#include "render/scene.h"
#include "tests/support/boxscene.h"
#include "view/sketchview.h"

namespace
{

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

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

// Both roads show the side of each face the eye sees: from outside the box its faces' own colours,
// from inside it (the eye behind every face) the back colour, a grey that no face colour of the box
// is. Sampled at the middle of faces the eye meets first.
TEST_F(SketchViewSceneTest, BothRoadsShowTheSideOfAFaceTheEyeSees)
{
    const tavrel::utils::CColor grey(128, 128, 128, 255);
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetFaceBackColor(grey);
    }
    struct Look
    {
        const char* name;
        CPoint3d eye, target;
        CVector3d up;
        CPoint3d sample;
        tavrel::utils::CColor front;
        bool bFrontSeen;
    };
    const Look looks[] = {
        {"front, from outside",
         {3, -16, 6},
         {3, 0, 1.5},
         {0, 0, 1},
         {1, 0, 1},
         kvtest::BoxScene::kFrontColor,
         true},
        {"top, from outside",
         {3, -16, 6},
         {3, 0, 1.5},
         {0, 0, 1},
         {1, 1, 2},
         kvtest::BoxScene::kTopColor,
         true},
        {"back, from behind",
         {1, 12, 5},
         {1, 1, 1},
         {0, 0, 1},
         {1, 2, 1},
         kvtest::BoxScene::kBackColor,
         true},
        {"back, from inside",
         {1, 0.4, 1},
         {1, 2, 1},
         {0, 0, 1},
         {1, 2, 1},
         kvtest::BoxScene::kBackColor,
         false},
        {"top, from inside",
         {1, 1, 0.3},
         {1, 1, 2},
         {0, 1, 0},
         {1, 1, 2},
         kvtest::BoxScene::kTopColor,
         false},
        {"front, from inside at a slant",
         {1.6, 1.8, 1.6},
         {0.6, 0, 0.8},
         {0, 0, 1},
         {0.6, 0, 0.8},
         kvtest::BoxScene::kFrontColor,
         false},
    };
    auto check = [&](const char* road)
    {
        for (const Look& look : looks)
        {
            SCOPED_TRACE(::testing::Message() << road << ": " << look.name);
            view->LookAt(look.eye, look.target, look.up, 60.0);
            view->Refresh(0, false);
            const POINT p = view->ScreenPoint(look.sample);
            const tavrel::utils::CColor c = view->ReadPixel(p.x, p.y);
            const int channels[3][2] = {{c.GetRed(), look.front.GetRed()},
                                        {c.GetGreen(), look.front.GetGreen()},
                                        {c.GetBlue(), look.front.GetBlue()}};
            bool bOwn = true;
            for (const auto& [seen, own] : channels)
                bOwn = bOwn && (own == 0 ? seen < 16 : seen > 40);
            const bool bGrey = std::max({c.GetRed(), c.GetGreen(), c.GetBlue()}) -
                                       std::min({c.GetRed(), c.GetGreen(), c.GetBlue()}) <
                                   16 &&
                               c.GetRed() > 16 && c.GetRed() < 240;
            EXPECT_EQ(bOwn, look.bFrontSeen)
                << int(c.GetRed()) << ", " << int(c.GetGreen()) << ", " << int(c.GetBlue());
            EXPECT_EQ(bGrey, !look.bFrontSeen)
                << int(c.GetRed()) << ", " << int(c.GetGreen()) << ", " << int(c.GetBlue());
        }
    };
    check("model road");
    ASSERT_TRUE(view->AttachSurface());
    view->m_bScene = true;
    check("scene road");
    EXPECT_NE(view->GetScene(), nullptr);
}

// Each channel of a colour times the light GL gives it, clamped channel by channel.
tavrel::utils::CColor Lit(tavrel::utils::CColor c, double k)
{
    auto channel = [k](int v) { return static_cast<unsigned char>(std::min(255L, std::lround(v * k))); };
    return tavrel::utils::CColor(channel(c.GetRed()), channel(c.GetGreen()), channel(c.GetBlue()), 255);
}

// Within 2% of full scale, channel by channel.
::testing::AssertionResult WithinTwoPercent(tavrel::utils::CColor seen, tavrel::utils::CColor expected)
{
    for (const auto& [a, b] :
         {std::pair(seen.GetRed(), expected.GetRed()), std::pair(seen.GetGreen(), expected.GetGreen()),
          std::pair(seen.GetBlue(), expected.GetBlue())})
        if (std::abs(int(a) - int(b)) > 5)
            return ::testing::AssertionFailure()
                   << "(" << int(seen.GetRed()) << ", " << int(seen.GetGreen()) << ", " << int(seen.GetBlue())
                   << ") where (" << int(expected.GetRed()) << ", " << int(expected.GetGreen()) << ", "
                   << int(expected.GetBlue()) << ") was due";
    return ::testing::AssertionSuccess();
}

// With shadows on faces and on the ground, the window's road lights what the sun lights by the
// settings' light and dark levels (here a model's defaults, 80 and 20) and darkens only what turns
// away or lies in a shadow: the sun straight overhead keeps the top's lit colour, and the front, which
// the sun grazes, takes the dark level. A sun 45 degrees high throws the box's shadow onto the ground
// where the sun's projection of the box puts it, and nowhere else.
TEST_F(SketchViewSceneTest, TheSceneRoadLightsWhatTheSunLightsWithShadowsOn)
{
    ASSERT_TRUE(view->AttachSurface());
    view->m_bScene = true;
    view->SetLevelOfDetailEnabled(false);
    CShadowInfo* pShadows = scene.m_pModel->GetShadowInfo();
    const tavrel::utils::CColor ground(200, 100, 50, 255);
    {
        CUndoSuspend suspend(true);
        ASSERT_EQ(pShadows->GetLight(), 80);
        ASSERT_EQ(pShadows->GetDark(), 20);
        scene.m_pModel->GetRenderingOptions()->SetDrawGround(true);
        scene.m_pModel->GetRenderingOptions()->SetGroundColor(ground);
        pShadows->SetDisplayShadows(true);
        pShadows->SetDisplayOnAllFaces(true);
        pShadows->SetDisplayOnGroundPlane(true);
        // On the tropic at the solstice, the minute of noon the sun stands highest.
        pShadows->SetLocation(CString(u"Nowhere"), CString(u"Tropic"), 0.0, 23.44, 0.0);
        const int32_t midnight = pShadows->GetShadowTime_time_t() - pShadows->GetShadowTime_time_t() % 86400;
        int32_t best = midnight;
        double highest = -1.0;
        for (int minute = 11 * 60; minute <= 13 * 60; ++minute)
        {
            pShadows->SetShadowTime_time_t(midnight + minute * 60);
            if (pShadows->GetSunDirection().m_z > highest)
                highest = pShadows->GetSunDirection().m_z, best = midnight + minute * 60;
        }
        pShadows->SetShadowTime_time_t(best);
    }
    const CUnitVector3d sun = pShadows->GetSunDirection();
    ASSERT_GT(sun.m_z, 0.999);
    view->Refresh(0, false);
    ASSERT_NE(view->GetScene(), nullptr);
    // Light-model ambient 0.2, the light's ambient Dark / 100, its diffuse Light / 100 along the sun.
    const POINT top = view->ScreenPoint(CPoint3d(1, 1, 2));
    EXPECT_TRUE(WithinTwoPercent(view->ReadPixel(top.x, top.y),
                                 Lit(kvtest::BoxScene::kTopColor, 0.4 + 0.8 * sun.m_z)))
        << "the top";
    const POINT front = view->ScreenPoint(kvtest::BoxScene::FrontCentroid());
    EXPECT_TRUE(WithinTwoPercent(view->ReadPixel(front.x, front.y),
                                 Lit(kvtest::BoxScene::kFrontColor, 0.4 + 0.8 * std::max(0.0, -sun.m_y))))
        << "the front";

    // The sun 45 degrees high in the south (north along +y): the shadow reaches north of the box.
    {
        CUndoSuspend suspend(true);
        pShadows->SetLocation(CString(u"Nowhere"), CString(u"Tropic"), 0.0, 23.44 + 45.0, 0.0);
    }
    const CUnitVector3d low = pShadows->GetSunDirection();
    ASSERT_NEAR(low.m_z, std::sqrt(0.5), 0.02);
    ASSERT_LT(low.m_y, -0.5);
    view->LookAt(CPoint3d(1, 14, 12), CPoint3d(1, 2, 0), CVector3d(0, 0, 1), 50.0);
    view->Refresh(0, false);
    // The box's top edge at y = 2 lands on the ground 2 / tan(45 degrees) further north.
    const double reach = 2.0 - 2.0 * low.m_y / low.m_z;
    const tavrel::utils::CColor shade = CSketchView::PlanarShadowColor(ground, pShadows->GetDark());
    const POINT inside = view->ScreenPoint(CPoint3d(1, (2.0 + reach) / 2.0, 0));
    const POINT beyond = view->ScreenPoint(CPoint3d(1, reach + 0.5, 0));
    const POINT aside = view->ScreenPoint(CPoint3d(3.0, (2.0 + reach) / 2.0, 0));
    EXPECT_TRUE(WithinTwoPercent(view->ReadPixel(inside.x, inside.y), shade)) << "in the shadow";
    EXPECT_FALSE(WithinTwoPercent(view->ReadPixel(beyond.x, beyond.y), shade)) << "beyond the shadow";
    EXPECT_FALSE(WithinTwoPercent(view->ReadPixel(aside.x, aside.y), shade)) << "beside the shadow";
    // Along the top of the picture, far from the box, nothing takes the shadow's tone.
    int inTheAir = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < kvtest::BoxSceneView::kWidth; x += 4)
            inTheAir += WithinTwoPercent(view->ReadPixel(x, y), shade) ? 1 : 0;
    EXPECT_EQ(inTheAir, 0);
}

} // namespace

// The frame's passes are stated before it draws and hold while it does: the Scene takes the faces
// where it can, the model draws what the Scene cannot over them, and the passes of face shadows go
// by the model. Once the frame is drawn nothing stated is left behind.
TEST_F(SketchViewSceneTest, EachFrameStatesWhichRoadDrawsWhat)
{
    CRenderingOptions* pOptions = view->GetRenderingOptions();
    ASSERT_NE(pOptions, nullptr);
    {
        // Display settings the view is given, outside any undo operation.
        CUndoSuspend suspend(true);
        pOptions->SetModelTransparency(false);
        pOptions->SetMaterialTransparency(false);
    }
    std::vector<CViewFrame::Passes> drawn;
    view->m_onDrawModel = [&]
    {
        EXPECT_TRUE(view->GetFrame().IsStated());
        drawn.push_back(view->GetFrame().GetPasses());
    };
    view->Refresh(0, false);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().faces, EFrameRoad::Model);
    EXPECT_EQ(drawn.back().strokes, EFrameRoad::None);
    EXPECT_EQ(drawn.back().text, EFrameRoad::None);
    EXPECT_FALSE(view->GetFrame().IsStated());

    ASSERT_TRUE(view->AttachSurface());
    view->m_bScene = true;
    view->Refresh(0, false);
    ASSERT_NE(view->GetScene(), nullptr);
    drawn.clear();
    view->Refresh(0, false);
    ASSERT_FALSE(drawn.empty());
    const CViewFrame::Passes scene = drawn.back();
    EXPECT_EQ(scene.faces, EFrameRoad::Scene);
    EXPECT_EQ(scene.translucentFaces, EFrameRoad::None);
    EXPECT_EQ(scene.text, EFrameRoad::Model);
    EXPECT_EQ(scene.strokes, view->UseStrokeEdges() ? EFrameRoad::Model : EFrameRoad::None);
    EXPECT_FALSE(view->GetFrame().IsStated());
    EXPECT_FALSE(view->DrawsStrokeEdgesOnly());

    // Translucent materials, not sorted finer than the Scene sorts: a second pass the Scene draws too.
    {
        CUndoSuspend suspend(true);
        pOptions->SetMaterialTransparency(true);
        pOptions->SetTransparencySort(1);
    }
    const CViewFrame::Passes translucent = view->StateFramePasses();
    EXPECT_EQ(translucent.transparency, 2);
    EXPECT_EQ(translucent.faces, EFrameRoad::Scene);
    EXPECT_EQ(translucent.translucentFaces, EFrameRoad::Scene);
}

TEST(ViewFrame, ThePassInForceSaysWhoDrawsTheFacesAndWhatTheModelDraws)
{
    CViewFrame frame;
    CViewFrame::Passes passes;
    passes.faces = EFrameRoad::Scene;
    passes.translucentFaces = EFrameRoad::Model;
    {
        CViewFrame::Stated stated(frame, passes);
        EXPECT_TRUE(frame.IsStated());
        struct Case
        {
            int transparencyPass, shadowPass;
            EFrameRoad road;
        };
        for (const Case& c :
             {Case{0, 0, EFrameRoad::Scene}, Case{1, 0, EFrameRoad::Scene}, Case{2, 0, EFrameRoad::Model},
              Case{0, 1, EFrameRoad::Model}, Case{1, 2, EFrameRoad::Model}})
            EXPECT_EQ(frame.FacesRoad(c.transparencyPass, c.shadowPass), c.road)
                << c.transparencyPass << " " << c.shadowPass;
        EXPECT_FALSE(frame.DrawsStrokeEdgesOnly());
        {
            CViewFrame::StrokePass strokes(frame);
            EXPECT_TRUE(frame.DrawsStrokeEdgesOnly());
            {
                CViewFrame::StrokePass again(frame);
                EXPECT_TRUE(frame.DrawsStrokeEdgesOnly());
            }
            EXPECT_TRUE(frame.DrawsStrokeEdgesOnly());
        }
        EXPECT_FALSE(frame.DrawsStrokeEdgesOnly());
    }
    EXPECT_FALSE(frame.IsStated());
    // A frame without a translucent pass draws pass 2 as it draws the opaque one.
    passes.translucentFaces = EFrameRoad::None;
    CViewFrame::Stated stated(frame, passes);
    EXPECT_EQ(frame.FacesRoad(2, 0), EFrameRoad::Scene);
}

// A pass inside another gives back the outer pass, and the frame is at no pass once the outer one
// ends, also when a drawing inside throws: the frame is the passes' only holder, so a pass left
// behind would be read by every later frame.
TEST(ViewFrame, EachPassGivesBackThePassItFoundHoweverItEnds)
{
    CViewFrame frame;
    for (const bool bThrows : {false, true})
    {
        SCOPED_TRACE(bThrows ? "a drawing throws" : "the passes end");
        try
        {
            const CViewFrame::TransparencyPass opaque(frame, 1);
            const CViewFrame::ShadowPass darkened(frame, 1);
            {
                const CViewFrame::TransparencyPass translucent(frame, 2);
                const CViewFrame::ShadowPass lit(frame, 2);
                EXPECT_EQ(frame.GetTransparencyPass(), 2);
                EXPECT_EQ(frame.GetShadowPass(), 2);
                if (bThrows)
                    throw std::runtime_error("no memory");
            }
            EXPECT_EQ(frame.GetTransparencyPass(), 1);
            EXPECT_EQ(frame.GetShadowPass(), 1);
        }
        catch (const std::runtime_error&)
        {
            EXPECT_TRUE(bThrows);
        }
        EXPECT_EQ(frame.GetTransparencyPass(), 0);
        EXPECT_EQ(frame.GetShadowPass(), 0);
    }
}
