#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "geometry/transformation.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edgeuse.h"
#include "tests/support/face_helpers.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

class EdgeShadows : public kvtest::FaceViewTest
{
protected:
    // The box [-4, 4] x [-4, 4] x [0, 8]; faces bottom, top, -x, +x, -y, +y, each marked as casting.
    std::vector<CFace*> Box()
    {
        const P c[8] = {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0},
                        {-4, -4, 8}, {4, -4, 8}, {4, 4, 8}, {-4, 4, 8}};
        std::vector<CFace*> faces = {Face({c[0], c[3], c[2], c[1]}, CPlane(0, 0, -1, 0)),
                                     Face({c[4], c[5], c[6], c[7]}, CPlane(0, 0, 1, -8)),
                                     Face({c[0], c[4], c[7], c[3]}, CPlane(-1, 0, 0, -4)),
                                     Face({c[1], c[2], c[6], c[5]}, CPlane(1, 0, 0, -4)),
                                     Face({c[0], c[1], c[5], c[4]}, CPlane(0, -1, 0, -4)),
                                     Face({c[3], c[7], c[6], c[2]}, CPlane(0, 1, 0, -4))};
        for (CFace* pFace : faces)
            pFace->SetSearchMark(2);
        return faces;
    }
    void SetUp() override
    {
        kvtest::FaceViewTest::SetUp();
        context.m_bDrawFaceShadows = true;
        context.m_bEdgesCastShadows = true;
        context.m_terminationPlane = CPlane(0, 0, 1, 1);
        context.m_eyeRay = CRay3d(CPoint3d(0, 0, 40), CUnitVector3d(0, 0, -1));
    }

    CShadowDrawContext context;
    kvtest::GLScope gl;
};

TEST_F(EdgeShadows, ProfileCountsFollowTheLitAndUnlitFacesOfABox)
{
    const std::vector<CFace*> box = Box();
    // Lit: top, -x and -y; the others turn away from the light.
    const CVector3d light(1, 0.5, -1);
    context.m_lightDirection = CUnitVector3d(light);
    int profiles = 0;
    for (CFace* pFace : box)
    {
        CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
        for (int k = 0; k < 4; ++k, pUse = pUse->GetNext())
        {
            CEdge* pEdge = pUse->GetEdge();
            pEdge->SetShadowCount(7);
            pEdge->DrawShadows(&view, context);
            std::vector<bool> lit;
            CEnumFaceEdge faces(pEdge);
            CFace* pSide = nullptr;
            while (faces.Next(pSide))
                lit.push_back(CVector3d(pSide->GetNormal()).Dot(light) < 0.0);
            ASSERT_EQ(lit.size(), 2u);
            const bool bProfile = lit[0] != lit[1];
            profiles += bProfile ? 1 : 0;
            EXPECT_EQ(std::abs(pEdge->GetShadowCount()), bProfile ? 2 : 0);
        }
    }
    // Six profile edges, each met from both of its faces.
    EXPECT_EQ(profiles, 12);
    // Edges of casting faces leave the volume to the faces.
    EXPECT_EQ(view.Count("Begin"), 0);

    // A face the shadow pass left out does not count.
    box[3]->SetSearchMark(0);
    CEdge* pEdge = E({4, -4, 8}, {4, 4, 8}); // top and +x
    pEdge->DrawShadows(&view, context);
    EXPECT_EQ(std::abs(pEdge->GetShadowCount()), 1);
}

// The volume's width follows each frame's pixel size, so a cached volume list keeps the piece itself,
// in model coordinates, for the view to sweep on every frame.
TEST_F(EdgeShadows, WhileTheVolumeListCompilesALooseEdgeKeepsItsPiece)
{
    CEdge* pEdge = E({-2, 0, 4}, {2, 0, 4});
    context.m_lightDirection = CUnitVector3d(0.5, 0, -1);
    CShadowInfo* pShadowInfo = m_pModel->GetShadowInfo();
    pShadowInfo->GetEdgeSegments().clear();
    context.m_pShadowInfo = pShadowInfo;
    context.m_bCompilingList = true;
    view.PushTransform(CTransformation::Translation(CVector3d(10, 0, 0)), false);
    view.ClearLog();
    pEdge->DrawShadows(&view, context);
    view.PopTransform(false);
    EXPECT_EQ(view.Count("Begin"), 0);
    ASSERT_EQ(pShadowInfo->GetEdgeSegments().size(), 1u);
    EXPECT_TRUE(pShadowInfo->GetEdgeSegments()[0].m_start.IsEqual(CPoint3d(8, 0, 4), 1e-9));
    EXPECT_TRUE(pShadowInfo->GetEdgeSegments()[0].m_end.IsEqual(CPoint3d(12, 0, 4), 1e-9));
    pShadowInfo->GetEdgeSegments().clear();
}

TEST_F(EdgeShadows, ALooseEdgeCastsItsOwnShadowByTheContextsMode)
{
    KV_REQUIRE_GL(gl);
    CEdge* pEdge = E({-2, 0, 4}, {2, 0, 4});
    context.m_lightDirection = CUnitVector3d(0.5, 0, -1);
    struct Case
    {
        const char* name;
        bool bFaceShadows;
        bool bOutline;
        bool bEdgesCast;
        bool bCaps;
        int singlePass;
        const char* commands;
        int begins;
        int vertices;
    };
    const Case cases[] = {
        {"ground: its own line under the flattening matrix", false, false, true, true, 1, "DrawLine", 0, 0},
        {"ground, edges cast no shadow", false, false, false, true, 1, "", 0, 0},
        {"volume outline", true, true, true, true, 1, "", 1, 4},
        // A closed box drawn twice, once for each culled side.
        {"capped volume", true, false, true, true, 1, "", 12, 48},
        {"open volume", true, false, true, false, 1, "", 5, 20},
        {"open volume in two passes", true, false, true, false, 0, "", 5, 20},
        {"volume, edges cast no shadow", true, false, false, true, 1, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        context.m_bDrawFaceShadows = c.bFaceShadows;
        context.m_bOutlineVolumes = c.bOutline;
        context.m_bEdgesCastShadows = c.bEdgesCast;
        g_bEdgeShadowVolumeCaps = c.bCaps;
        g_bShadowSinglePassVolumes = c.singlePass;
        view.ClearLog();
        const std::string before = kvtest::CaptureGLState();
        pEdge->DrawShadows(&view, context);
        EXPECT_EQ(kvtest::CaptureGLState(), before) << c.name;
        EXPECT_EQ(view.Commands({"DrawLine"}),
                  std::string(c.commands).empty() ? "" : "DrawLine((-2, 0, 4), (2, 0, 4))")
            << c.name;
        EXPECT_EQ(view.Count("Begin"), c.begins) << c.name;
        EXPECT_EQ(view.Count("Vertex"), c.vertices) << c.name;
    }
    g_bEdgeShadowVolumeCaps = true;
    g_bShadowSinglePassVolumes = 1;

    // Along the light, or cut away by a section plane: nothing.
    context.m_bDrawFaceShadows = false;
    CEdge* pAlong = E({5, 5, 4}, {6, 5, 2});
    context.m_lightDirection = CUnitVector3d(0.5, 0, -1);
    view.ClearLog();
    pAlong->DrawShadows(&view, context);
    CSectionPlane plane(CPlane(0, 0, 1, -5)); // keeps z > 5, above the edge
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    view.answers.pSectionPlaneStack = &stack;
    pEdge->DrawShadows(&view, context);
    stack.Pop(false);
    view.answers.pSectionPlaneStack = nullptr;
    EXPECT_EQ(view.Count("DrawLine"), 0);
}

TEST_F(EdgeShadows, WhichEdgesCast)
{
    const std::vector<CFace*> box = Box();
    context.m_lightDirection = CUnitVector3d(1, 0.5, -1);
    CEdge* pProfile = E({4, -4, 8}, {4, 4, 8});    // top (lit) and +x (unlit)
    CEdge* pInterior = E({-4, -4, 8}, {4, -4, 8}); // top and -y, both lit
    CMaterial* pHalf = Material(CColor(255, 0, 0, 255), 0.5);
    CMaterial* pFifth = Material(CColor(255, 0, 0, 255), 0.2);
    struct Case
    {
        const char* name;
        CEdge* pEdge;
        bool bSoft;
        CMaterial* pMaterial;
        bool bTransparentCanCast;
        bool bDrawHidden;
        bool bSelected;
        bool expected;
    };
    const Case cases[] = {
        {"plain edge", pInterior, false, nullptr, true, false, false, true},
        {"soft edge between two lit faces", pInterior, true, nullptr, true, false, false, false},
        {"soft edge shown by DrawHidden", pInterior, true, nullptr, true, true, false, true},
        {"soft edge selected", pInterior, true, nullptr, true, false, true, true},
        {"soft edge on the light's profile", pProfile, true, nullptr, true, false, false, true},
        {"50 % transparent", pInterior, false, pHalf, true, false, false, false},
        {"20 % transparent", pInterior, false, pFifth, true, false, false, true},
        {"20 %, transparent casters off", pInterior, false, pFifth, false, false, false, false},
    };
    options.SetModelTransparency(false);
    options.SetMaterialTransparency(true);
    options.SetEdgeColorMode(0);
    for (const Case& c : cases)
    {
        c.pEdge->SetSoft(c.bSoft);
        c.pEdge->SetMaterial(c.pMaterial);
        c.pEdge->SetSelectedFlag(c.bSelected);
        options.SetDrawHidden(c.bDrawHidden);
        context.m_bTransparentCanCast = c.bTransparentCanCast;
        EXPECT_EQ(c.pEdge->IsShadowCaster(&view, context), c.expected) << c.name;
        c.pEdge->SetSoft(false);
        c.pEdge->SetMaterial(nullptr);
        c.pEdge->SetSelectedFlag(false);
    }
    // Colours by axis or model transparency leave materials out of it.
    pInterior->SetMaterial(pHalf);
    options.SetEdgeColorMode(2);
    EXPECT_TRUE(pInterior->IsShadowCaster(&view, context));
    pInterior->SetMaterial(nullptr);
    // What is hidden casts nothing, as a hidden face casts nothing.
    options.SetDrawHidden(false);
    pInterior->SetHidden(true);
    EXPECT_FALSE(pInterior->IsShadowCaster(&view, context));
    pInterior->SetHidden(false);
    EXPECT_TRUE(pInterior->IsShadowCaster(&view, context));
}

// A 64 x 64 view looking down -z from 32 units with a 90 degree field of view: z = 0 shows 64 x 64
// units, one unit a pixel; (x, y, 0) lands at window (32 + x, 32 - y), y counted from the top.
class EdgeShadowPixels : public EdgeShadows
{
protected:
    EdgeShadowPixels() : glView(64, 64)
    {
        glView.SetCamera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
    }
    void SetUp() override
    {
        EdgeShadows::SetUp();
        glView.answers.pRenderingOptions = &options;
        glView.answers.pModel = m_pModel;
        glView.answers.modelPerPixel = 1.0;
        context.m_eyeRay = CRay3d(CPoint3d(0, 0, 32), CUnitVector3d(0, 0, -1));
    }
    int Stencil(int x, int y)
    {
        GLubyte value = 0;
        glReadPixels(x, glView.Height() - 1 - y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
        return value;
    }

    kvtest::GLTestView glView;
};

TEST_F(EdgeShadowPixels, ALooseEdgesVolumeCountsOnlyWhereItsShadowMeetsTheGround)
{
    KV_REQUIRE_GL(glView);
    // The edge at height 4 over y = 10, seen at row 21; the light falls 1 in y for each unit down,
    // and the volume, a pixel wide across the light, meets the ground between y = 4.6 and 7.4: rows
    // 25 to 27.
    context.m_lightDirection = CUnitVector3d(0, -1, -1);
    CEdge* pEdge = E({-10, 10, 4}, {10, 10, 4});
    for (const bool bCaps : {true, false})
    {
        g_bEdgeShadowVolumeCaps = bCaps;
        glView.BeginFrame(CColor(255, 255, 255, 255));
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        // The ground fills the depth buffer, then only the stencil counts.
        glView.Begin(GL_QUADS);
        for (const P& p : {P(-32, -32, 0), P(32, -32, 0), P(32, 32, 0), P(-32, 32, 0)})
            glView.Vertex(p);
        glView.End();
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xff);
        pEdge->DrawShadows(&glView, context);
        glView.End();
        glDisable(GL_STENCIL_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        SCOPED_TRACE(bCaps ? "capped" : "open");
        // In the shadow line, in the middle of the edge's span.
        EXPECT_NE(Stencil(32, 26), 0);
        // Between the edge and its shadow the ray leaves the volume above the ground: no count.
        EXPECT_EQ(Stencil(32, 22), 0);
        // Beyond the edge's ends and away from the shadow.
        EXPECT_EQ(Stencil(50, 26), 0);
        EXPECT_EQ(Stencil(32, 40), 0);
    }
    g_bEdgeShadowVolumeCaps = true;
}

} // namespace
