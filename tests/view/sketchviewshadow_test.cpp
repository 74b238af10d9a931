#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"
#include "view/itembuffer.h"
#include "view/sketchview.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kGroundFace(200, 120, 40, 255);

std::string Text(CColor c)
{
    return "(" + std::to_string(c.GetRed()) + ", " + std::to_string(c.GetGreen()) + ", " +
           std::to_string(c.GetBlue()) + ")";
}

bool Near(CColor a, CColor b, int tolerance)
{
    return std::abs(a.GetRed() - b.GetRed()) <= tolerance &&
           std::abs(a.GetGreen() - b.GetGreen()) <= tolerance &&
           std::abs(a.GetBlue() - b.GetBlue()) <= tolerance;
}

// Each channel times k, as GL lights it: clamped channel by channel.
CColor Scaled(CColor c, double k)
{
    auto channel = [k](int v) { return static_cast<unsigned char>(std::min(255L, std::lround(v * k))); };
    return CColor(channel(c.GetRed()), channel(c.GetGreen()), channel(c.GetBlue()), 255);
}

// What GL holds while the view draws the model.
struct DrawState
{
    int shadowPass;
    bool bLight0;
    bool bStencilTest;
    GLint stencilFunc, stencilRef, stencilMask, depthFunc;
    GLfloat ambient, diffuse, modelAmbient;
};

// The box scene with the sun 45 degrees high over the -x, +y quadrant, Dark 50 and Light 80; the
// box's shadow then falls in front of it, on the ground at about (2.7, -0.7).
class ShadowPassTest : public ::testing::Test
{
protected:
    ShadowPassTest()
        : m_savedSinglePass(g_bShadowSinglePassVolumes), m_savedDrawGeometry(g_bShadowDrawGeometry),
          m_savedCarmack(g_nShadowCarmackReverse)
    {
        g_nShadowCarmackReverse = 0;
        // Slow frames on a loaded machine would otherwise drop the shadow volumes these tests look at.
        scene.view.SetLevelOfDetailEnabled(false);
        CUndoSuspend suspend(true);
        CShadowInfo* pShadows = Shadows();
        pShadows->SetDisplayShadows(true);
        pShadows->SetDisplayOnAllFaces(false);
        pShadows->SetDisplayOnGroundPlane(false);
        pShadows->SetDark(50);
        pShadows->SetLight(80);
        AimSun(45.0);
    }
    ~ShadowPassTest() override
    {
        g_bShadowSinglePassVolumes = m_savedSinglePass;
        g_bShadowDrawGeometry = m_savedDrawGeometry;
        g_nShadowCarmackReverse = m_savedCarmack;
    }

    CShadowInfo* Shadows() { return scene.m_pModel->GetShadowInfo(); }
    CRenderingOptions* Options() { return scene.m_pModel->GetRenderingOptions(); }

    // The first minute of the morning the sun reaches the height, then north turned until the sun
    // stands over the -x, +y quadrant.
    void AimSun(double degrees)
    {
        CShadowInfo* pShadows = Shadows();
        const int32_t midnight = pShadows->GetShadowTime_time_t() - pShadows->GetShadowTime_time_t() % 86400;
        const double height = std::sin(degrees * M_PI / 180.0);
        for (int minute = 6 * 60; minute <= 12 * 60; ++minute)
        {
            pShadows->SetShadowTime_time_t(midnight + minute * 60);
            if (pShadows->GetSunDirection().m_z >= height)
                break;
        }
        double best = 1e9, bestAngle = 0.0;
        for (double angle = 0.0; angle < 360.0; angle += 0.25)
        {
            pShadows->SetNorthAngle(angle);
            const CUnitVector3d sun = pShadows->GetSunDirection();
            const double miss =
                std::fabs(sun.m_x + sun.m_y) + std::fabs(std::atan2(sun.m_y, sun.m_x) - 0.75 * M_PI);
            if (miss < best)
                best = miss, bestAngle = angle;
        }
        pShadows->SetNorthAngle(bestAngle);
    }

    void SetStencilShadows(bool bOn)
    {
        CUndoSuspend suspend(true);
        Shadows()->SetDisplayOnAllFaces(bOn);
    }

    // A face on the ground under the whole scene, facing up: it receives the box's shadow.
    CFace* AddGroundFace()
    {
        CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
        CUndoSuspend suspend(true);
        CComponent* pRoot = scene.m_pModel->GetRootComponent();
        const CPoint3d corners[4] = {{-4, -4, 0}, {10, -4, 0}, {10, 6, 0}, {-4, 6, 0}};
        CVertex* vertices[4];
        for (int i = 0; i < 4; ++i)
            vertices[i] = new CVertex(corners[i]);
        std::vector<CEdge*> edges;
        for (int i = 0; i < 4; ++i)
        {
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % 4], false));
            pRoot->AddEntity(edges.back());
        }
        auto* pFace = new CFace(4, edges.data(), CPlane(0, 0, 1, 0));
        pRoot->AddEntity(pFace);
        pFace->SetMaterial(pRoot->GetMaterialManager()->GetColorMaterial(kGroundFace));
        CKorvantaModel::SetActiveModel(pPrevious);
        return pFace;
    }

    // Records the GL state of every model drawing of the next frames, but the transparent pass's.
    void RecordDraws()
    {
        scene.view.m_onDrawModel = [this]
        {
            if (scene.view.GetFrameTransparencyPass() == 2)
                return;
            DrawState s{};
            s.shadowPass = scene.view.GetFrameShadowPass();
            s.bLight0 = glIsEnabled(GL_LIGHT0) == GL_TRUE;
            s.bStencilTest = glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
            glGetIntegerv(GL_STENCIL_FUNC, &s.stencilFunc);
            glGetIntegerv(GL_STENCIL_REF, &s.stencilRef);
            glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.stencilMask);
            glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
            GLfloat v[4];
            glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
            s.ambient = v[0];
            glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
            s.diffuse = v[0];
            glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
            s.modelAmbient = v[0];
            draws.push_back(s);
        };
    }

    int StencilAt(POINT p)
    {
        scene.view.MakeCurrent();
        GLint value = -1;
        glReadPixels(p.x, kvtest::BoxSceneView::kHeight - 1 - p.y, 1, 1, GL_STENCIL_INDEX, GL_INT, &value);
        return value;
    }

    static CPoint3d InShadow() { return CPoint3d(2.7, -0.7, 0); }
    static CPoint3d InSun() { return CPoint3d(5, -2, 0); }

    kvtest::BoxScene scene;
    std::vector<DrawState> draws;
    int m_savedSinglePass, m_savedDrawGeometry, m_savedCarmack;
};

TEST_F(ShadowPassTest, TheSunStandsWhereTheTestsExpectIt)
{
    const CUnitVector3d sun = Shadows()->GetSunDirection();
    EXPECT_NEAR(std::asin(sun.m_z) * 180.0 / M_PI, 45.0, 0.5);
    EXPECT_NEAR(sun.m_x, -sun.m_y, 0.02);
    EXPECT_LT(sun.m_x, 0.0);
}

TEST_F(ShadowPassTest, PlanarShadowColour)
{
    struct Case
    {
        const char* what;
        CColor ground;
        int dark;
        CColor expected;
    };
    const Case cases[] = {
        {"coloured ground, Dark 50: 0.6 of it", CColor(200, 100, 50, 255), 50, CColor(120, 60, 30, 255)},
        {"coloured ground, Dark 20: 0.36 of it", CColor(200, 100, 50, 255), 20, CColor(72, 36, 18, 255)},
        {"Dark 100: the ground itself", CColor(200, 100, 50, 255), 100, CColor(200, 100, 50, 255)},
        {"grey ground: plain grey", CColor(128, 128, 128, 255), 50, CColor(153, 153, 153, 255)},
        {"white ground: plain grey", CColor(255, 255, 255, 255), 0, CColor(51, 51, 51, 255)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(CSketchView::PlanarShadowColor(c.ground, c.dark), c.expected, 1)) << c.what;
}

TEST_F(ShadowPassTest, GroundShadowFallsAlongTheSunInTheShadowColour)
{
    KV_REQUIRE_BOX_SCENE(scene);
    const CColor ground(200, 100, 50, 255);
    {
        CUndoSuspend suspend(true);
        Options()->SetDrawGround(true);
        Options()->SetGroundColor(ground);
        Shadows()->SetDisplayOnGroundPlane(true);
    }
    scene.view.Refresh(0, true);
    const POINT shadow = scene.view.ScreenPoint(InShadow());
    const POINT sun = scene.view.ScreenPoint(InSun());
    EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(ground, 0.6), 1))
        << "0.6 of the ground colour where the box's shadow falls";
    EXPECT_FALSE(Near(scene.view.ReadPixel(sun.x, sun.y), Scaled(ground, 0.6), 10));
    // The shadow's far corner: the box's top corner (0, 2, 2) carried to the ground along the sun.
    const CUnitVector3d s = Shadows()->GetSunDirection();
    const CPoint3d tip(2 - 2 * s.m_x / s.m_z, 0 - 2 * s.m_y / s.m_z, 0);
    const POINT inside = scene.view.ScreenPoint(CPoint3d(tip.m_x - 0.15, tip.m_y + 0.1, 0));
    const POINT outside = scene.view.ScreenPoint(CPoint3d(tip.m_x + 0.3, tip.m_y - 0.3, 0));
    EXPECT_TRUE(Near(scene.view.ReadPixel(inside.x, inside.y), Scaled(ground, 0.6), 1));
    EXPECT_FALSE(Near(scene.view.ReadPixel(outside.x, outside.y), Scaled(ground, 0.6), 10));

    // A sun below the horizon throws no ground shadow.
    {
        CUndoSuspend suspend(true);
        Shadows()->SetShadowTime_time_t(Shadows()->GetShadowTime_time_t() -
                                        Shadows()->GetShadowTime_time_t() % 86400);
    }
    ASSERT_LT(Shadows()->GetSunDirection().m_z, 0.0);
    scene.view.Refresh(0, true);
    EXPECT_FALSE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(ground, 0.6), 10));
}

TEST_F(ShadowPassTest, ModelTransparencyThrowsDisplayedShadowsOntoTheGround)
{
    KV_REQUIRE_BOX_SCENE(scene);
    {
        CUndoSuspend suspend(true);
        Options()->SetModelTransparency(true);
        Options()->SetBackgroundColor(CColor(128, 128, 128, 255));
    }
    SetStencilShadows(true);
    RecordDraws();
    scene.view.Refresh(0, true);
    const POINT shadow = scene.view.ScreenPoint(InShadow());
    EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), CColor(153, 153, 153, 255), 1));
    for (const DrawState& s : draws)
        EXPECT_EQ(s.shadowPass, 0) << "no stencil pass under model transparency";
}

TEST_F(ShadowPassTest, StencilPassDarkensThenLightsWhereTheCountIsBackAt127)
{
    KV_REQUIRE_BOX_SCENE(scene);
    ASSERT_EQ(scene.view.GetStencilBits(), 8);
    AddGroundFace();
    const POINT shadow = scene.view.ScreenPoint(InShadow());
    const POINT sun = scene.view.ScreenPoint(InSun());
    // The ground faces straight up: ambient 0.2 + 0.5 and diffuse 0.8 times the sun's height.
    const CColor lit = Scaled(kGroundFace, 0.7 + 0.8 * Shadows()->GetSunDirection().m_z);

    scene.view.Refresh(0, true);
    EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), lit, 2))
        << "no shadows: lit " << Text(scene.view.ReadPixel(shadow.x, shadow.y));

    SetStencilShadows(true);
    for (int singlePass : {1, 0})
    {
        SCOPED_TRACE(singlePass ? "single-pass volumes" : "two-pass volumes");
        g_bShadowSinglePassVolumes = singlePass;
        draws.clear();
        RecordDraws();
        scene.view.Refresh(0, true);
        // Darkened: light-model ambient 0.2 and light ambient 0.5, no diffuse light.
        EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(kGroundFace, 0.7), 2))
            << Text(scene.view.ReadPixel(shadow.x, shadow.y));
        EXPECT_TRUE(Near(scene.view.ReadPixel(sun.x, sun.y), lit, 2))
            << Text(scene.view.ReadPixel(sun.x, sun.y));
        EXPECT_EQ(StencilAt(sun), 127);
        EXPECT_NE(StencilAt(shadow), 127);
        EXPECT_EQ(StencilAt(kvtest::BoxScene::EmptyCorner()), 127);

        ASSERT_EQ(draws.size(), 2u);
        const DrawState& dark = draws[0];
        EXPECT_EQ(dark.shadowPass, 1);
        EXPECT_TRUE(dark.bStencilTest);
        EXPECT_EQ(dark.stencilFunc, GL_ALWAYS);
        EXPECT_EQ(dark.depthFunc, GL_LESS);
        EXPECT_FLOAT_EQ(dark.modelAmbient, 0.2f);
        EXPECT_FLOAT_EQ(dark.ambient, 0.5f);
        EXPECT_FLOAT_EQ(dark.diffuse, 0.0f);
        const DrawState& lit = draws[1];
        EXPECT_EQ(lit.shadowPass, 2);
        EXPECT_EQ(lit.stencilFunc, GL_EQUAL);
        EXPECT_EQ(lit.stencilRef, 127);
        EXPECT_EQ(lit.stencilMask, 255);
        EXPECT_EQ(lit.depthFunc, GL_LEQUAL);
        EXPECT_FLOAT_EQ(lit.ambient, 0.5f);
        EXPECT_FLOAT_EQ(lit.diffuse, 0.8f);
        EXPECT_EQ(scene.view.GetFrameShadowPass(), 0);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    }
}

// The frame alone holds its shadow pass, and the view answers it from there to the model's drawing:
// 1 for the darkened pass, 2 for the lit one, and 0 once the frame is over, also when a pass ends the
// frame early.
TEST_F(ShadowPassTest, TheShadowPassEndsWithItsDrawingHoweverItEnds)
{
    KV_REQUIRE_BOX_SCENE(scene);
    SetStencilShadows(true);
    {
        // The stencil pass alone, without a translucent pass after it.
        CUndoSuspend suspend(true);
        Options()->SetMaterialTransparency(false);
    }
    struct Case
    {
        const char* what;
        int failingDraw; // the model drawing that throws, 0 for none
        std::vector<int> passes;
    };
    const Case cases[] = {
        {"whole pass", 0, {1, 2}},
        {"ends in the darkened pass", 1, {1}},
        {"ends in the lit pass", 2, {1, 2}},
    };
    IModelView& view = scene.view;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<int> passes;
        scene.view.m_onDrawModel = [&]
        {
            const int pass = scene.view.GetFrame().GetShadowPass();
            EXPECT_EQ(view.GetFrameShadowPass(), pass);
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
        EXPECT_EQ(scene.view.GetFrame().GetShadowPass(), 0);
        EXPECT_EQ(view.GetFrameShadowPass(), 0);
    }
    scene.view.m_onDrawModel = nullptr;
}

// The item buffer tells edges apart by colour over the faces: a shadow, stencilled onto a face or
// flattened onto the ground, would change the colours there. A face keeps one colour in and out of the
// shadow that the window's frame shows.
TEST_F(ShadowPassTest, AnItemBufferFrameHasNoShadowPixels)
{
    KV_REQUIRE_BOX_SCENE(scene);
    AddGroundFace();
    {
        CUndoSuspend suspend(true);
        // Strokes, as a style that draws them gives the options.
        Options()->SetEdgeType(1);
        auto* pEdge = new tavrel::NPREdge;
        pEdge->SetWidth(3);
        auto* pStyle = new CKvrStyle;
        pStyle->GetStyle().SetItem(tavrel::kStyleNPREdge, tavrel::Variant(pEdge));
        scene.m_pModel->GetStyleManager()->SelectStyle(pStyle, false);
        Shadows()->SetDisplayOnGroundPlane(true);
    }
    SetStencilShadows(true);
    scene.view.Refresh(0, true);
    const POINT shadow = scene.view.ScreenPoint(InShadow());
    const POINT sun = scene.view.ScreenPoint(InSun());
    ASSERT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(kGroundFace, 0.7), 2))
        << "the window's frame shows the shadow";

    CItemBuffer buffer(&scene.view, false);
    ASSERT_TRUE(buffer.Render());
    // As the buffer is asked: the view's pixels scaled, rows from the bottom.
    auto colourAt = [&buffer](POINT p)
    {
        const int column = static_cast<int>(buffer.GetScale() * p.x + 0.49);
        const int row = buffer.GetHeight() - static_cast<int>(buffer.GetScale() * p.y + 0.49);
        const unsigned char* pixel =
            buffer.GetPixels() + (static_cast<size_t>(row) * buffer.GetWidth() + column) * 4;
        return CColor(pixel[0], pixel[1], pixel[2], 255);
    };
    EXPECT_EQ(colourAt(shadow), colourAt(sun))
        << Text(colourAt(shadow)) << " in the shadow, " << Text(colourAt(sun)) << " in the sun";
    int identities = 0;
    for (unsigned i = 0; i < buffer.GetCapacity(); i += 4)
    {
        const unsigned char* p = buffer.GetPixels() + i;
        const unsigned value = p[0] | p[1] << 8 | p[2] << 16;
        identities += value >= 128 && value < 128 + 4096;
    }
    EXPECT_GT(identities, 50) << "the edges are in the buffer";
}

TEST_F(ShadowPassTest, SunBelowTheHorizonDrawsOnceWithoutLightZero)
{
    KV_REQUIRE_BOX_SCENE(scene);
    SetStencilShadows(true);
    {
        CUndoSuspend suspend(true);
        Shadows()->SetShadowTime_time_t(Shadows()->GetShadowTime_time_t() -
                                        Shadows()->GetShadowTime_time_t() % 86400);
    }
    ASSERT_LT(Shadows()->GetSunDirection().m_z, 0.001);
    RecordDraws();
    scene.view.Refresh(0, true);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].bLight0);
    EXPECT_EQ(draws[0].shadowPass, 0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0)) << "light 0 comes back after the model";
}

TEST_F(ShadowPassTest, WithoutDrawGeometryTheStencilPassDrawsNoModel)
{
    KV_REQUIRE_BOX_SCENE(scene);
    SetStencilShadows(true);
    g_bShadowDrawGeometry = 0;
    RecordDraws();
    scene.view.Refresh(0, true);
    EXPECT_TRUE(draws.empty());
}

TEST_F(ShadowPassTest, VolumeListIsKeptOnlyForTwoPassVolumesOutsideAnEdit)
{
    KV_REQUIRE_BOX_SCENE(scene);
    AddGroundFace();
    SetStencilShadows(true);
    const POINT shadow = scene.view.ScreenPoint(InShadow());

    // Single-pass volumes are drawn directly every frame.
    g_bShadowSinglePassVolumes = 1;
    scene.view.Refresh(0, true);
    scene.view.Refresh(0, true);
    EXPECT_EQ(Shadows()->GetShadowDisplayList(), 0u);

    // Two passes: the first frame compiles the list, the second replays it with the same shadow.
    g_bShadowSinglePassVolumes = 0;
    scene.view.Refresh(0, true);
    const unsigned list = Shadows()->GetShadowDisplayList();
    ASSERT_NE(list, 0u);
    scene.view.Refresh(0, true);
    EXPECT_EQ(Shadows()->GetShadowDisplayList(), list);
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(kGroundFace, 0.7), 2));

    // Volumes culled by the view's widened frustum depend on the camera: never kept.
    g_bShadowVolumeCulling = 1;
    scene.view.Refresh(0, true);
    g_bShadowVolumeCulling = 0;
    EXPECT_EQ(Shadows()->GetShadowDisplayList(), 0u);
    EXPECT_FALSE(glIsList(list));
    EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(kGroundFace, 0.7), 2));
    scene.view.Refresh(0, true);
    ASSERT_NE(Shadows()->GetShadowDisplayList(), 0u);

    // An open operation may change the model between frames: nothing is replayed.
    CUndoManager* pUndo = scene.m_pModel->GetUndoManager();
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
    pUndo->StartOperation(20001);
    const unsigned kept = Shadows()->GetShadowDisplayList();
    scene.view.Refresh(0, true);
    EXPECT_FALSE(glIsList(kept)) << "the old list is deleted";
    EXPECT_TRUE(Near(scene.view.ReadPixel(shadow.x, shadow.y), Scaled(kGroundFace, 0.7), 2));
    pUndo->AbortOperation(0, false);
    CKorvantaModel::SetActiveModel(pPrevious);
}

// Single-pass volumes are kept between frames and turned for each eye; what they keep is made again
// after the sun moves, the model changes and an undo. Each picture shows the shadows the sun throws:
// the ground is dark where the way to the sun meets the box or the instance, lit elsewhere.
TEST_F(ShadowPassTest, KeptVolumesFollowTheEyeTheSunAndTheModel)
{
    KV_REQUIRE_BOX_SCENE(scene);
    AddGroundFace();
    SetStencilShadows(true);
    g_bShadowSinglePassVolumes = 1;
    const CColor dark = Scaled(kGroundFace, 0.7);
    // A point on the ground in the shadow of p: p along the sun down to z = 0.
    auto shadowOf = [this](const CPoint3d& p)
    {
        const CUnitVector3d sun = Shadows()->GetSunDirection();
        return CPoint3d(p.m_x - sun.m_x * p.m_z / sun.m_z, p.m_y - sun.m_y * p.m_z / sun.m_z, 0);
    };
    const CPoint3d boxCentre(1, 1, 1);
    const tavrel::geometry::CBoundingBox3d cube = scene.m_pDefinition->GetBounds();
    const CPoint3d cubeTop = kvtest::BoxScene::InstancePlacement() *
                             CPoint3d(cube.GetCenter().m_x, cube.GetCenter().m_y, cube.GetMax().m_z);
    auto pixel = [this](const CPoint3d& p)
    {
        const POINT at = scene.view.ScreenPoint(p);
        return scene.view.ReadPixel(at.x, at.y);
    };
    auto expectShadow = [&](const CPoint3d& p, bool bShadow, const char* what)
    {
        const CColor c = pixel(p);
        if (bShadow)
            EXPECT_TRUE(Near(c, dark, 2)) << what << ": " << Text(c);
        else
            EXPECT_FALSE(Near(c, dark, 10)) << what << ": " << Text(c);
        const POINT at = scene.view.ScreenPoint(p);
        EXPECT_EQ(StencilAt(at) != 127, bShadow) << what;
    };

    // The first frame keeps the sides, the second draws them from what was kept; then from another eye.
    for (int frame = 0; frame < 2; ++frame)
    {
        scene.view.Refresh(0, true);
        ASSERT_TRUE(scene.view.GetKeptShadowVolumes().IsKept());
        expectShadow(InShadow(), true, "the box's shadow");
        expectShadow(InSun(), false, "the sun beside it");
    }
    // The instance's sides stand under its placement, apart from the root's.
    EXPECT_GE(scene.view.GetKeptShadowVolumes().GetRuns().size(), 2u);
    scene.view.LookAt(CPoint3d(9, -11, 9), CPoint3d(2, 0, 0), CVector3d(0, 0, 1), 40.0);
    scene.view.Refresh(0, true);
    expectShadow(InShadow(), true, "the box's shadow from another eye");
    expectShadow(InSun(), false, "the sun from another eye");
    scene.LookFromFront();

    // A lower sun throws the shadow of the cube's top out beyond where the high sun threw it.
    const CPoint3d lowShadow = [&]
    {
        CUndoSuspend suspend(true);
        AimSun(20.0);
        const CPoint3d p = shadowOf(cubeTop);
        AimSun(45.0);
        return p;
    }();
    scene.view.Refresh(0, true);
    expectShadow(lowShadow, false, "the high sun beside the cube");
    {
        CUndoSuspend suspend(true);
        AimSun(20.0);
    }
    scene.view.Refresh(0, true);
    expectShadow(lowShadow, true, "the low sun's shadow of the cube");
    expectShadow(shadowOf(boxCentre), true, "the low sun's shadow of the box");

    // The cube erased, then the erase undone.
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
    CUndoManager* pUndo = scene.m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    scene.m_pInstance->Erase();
    pUndo->CommitOperation(3, true);
    scene.view.Refresh(0, true);
    expectShadow(lowShadow, false, "the erased cube's ground");
    expectShadow(shadowOf(boxCentre), true, "the box's shadow without the cube");
    pUndo->Undo();
    scene.view.Refresh(0, true);
    expectShadow(lowShadow, true, "the cube's shadow after the undo");
    CKorvantaModel::SetActiveModel(pPrevious);
}

TEST_F(ShadowPassTest, GroundListIsKeptOnlyWhereTheGeometryCannotChange)
{
    KV_REQUIRE_BOX_SCENE(scene);
    {
        CUndoSuspend suspend(true);
        Shadows()->SetDisplayOnGroundPlane(true);
    }
    scene.view.SetUseDisplayLists(true);
    scene.view.Refresh(0, true);
    const unsigned list = Shadows()->GetModelDisplayList();
    ASSERT_NE(list, 0u);
    scene.view.Refresh(0, true);
    EXPECT_EQ(Shadows()->GetModelDisplayList(), list) << "replayed";

    scene.view.SetUseDisplayLists(false);
    scene.view.Refresh(0, true);
    EXPECT_EQ(Shadows()->GetModelDisplayList(), 0u);
    EXPECT_FALSE(glIsList(list));

    // An instance that turns with the camera is flattened anew every frame.
    scene.view.SetUseDisplayLists(true);
    {
        CUndoSuspend suspend(true);
        scene.m_pDefinition->GetBehavior()->SetAlwaysFaceCamera(true);
    }
    scene.view.Refresh(0, true);
    EXPECT_EQ(Shadows()->GetModelDisplayList(), 0u);
}

} // namespace
