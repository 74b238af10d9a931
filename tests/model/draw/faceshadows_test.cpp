#include <gtest/gtest.h>

#include <GL/gl.h>

#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/shadowdrawcontext.h"
#include "tests/support/face_helpers.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kRed(255, 0, 0, 255);

class FaceShadows : public kvtest::FaceViewTest
{
protected:
    // The box [-4, 4] x [-4, 4] x [0, 8] standing on the ground; faces bottom, top, -x, +x, -y, +y.
    std::vector<CFace*> Box()
    {
        const P c[8] = {{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0},
                        {-4, -4, 8}, {4, -4, 8}, {4, 4, 8}, {-4, 4, 8}};
        return {Face({c[0], c[3], c[2], c[1]}, CPlane(0, 0, -1, 0)),
                Face({c[4], c[5], c[6], c[7]}, CPlane(0, 0, 1, -8)),
                Face({c[0], c[4], c[7], c[3]}, CPlane(-1, 0, 0, -4)),
                Face({c[1], c[2], c[6], c[5]}, CPlane(1, 0, 0, -4)),
                Face({c[0], c[1], c[5], c[4]}, CPlane(0, -1, 0, -4)),
                Face({c[3], c[7], c[6], c[2]}, CPlane(0, 1, 0, -4))};
    }

    CShadowDrawContext context;
    kvtest::GLScope gl;
};

TEST_F(FaceShadows, ShadowClasses)
{
    CFace* pFace = Square(0, 0, 1, 5);
    pFace->SetCastsShadows(true);
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    CMaterial* pOpaque = Material(kRed);
    CMaterial* pHalf = Material(kRed, 0.5);
    CMaterial* pFifth = Material(kRed, 0.2);
    struct Case
    {
        const char* name;
        CMaterial* pMaterial;
        bool bModelTransparency;
        bool bMaterialTransparency;
        bool bFaceMe;
        bool bTransparentCanCast;
        int expected;
    };
    const Case cases[] = {
        {"no material", nullptr, false, true, false, true, 2},
        {"opaque", pOpaque, false, true, false, true, 2},
        {"model transparency: ground only", pOpaque, true, true, false, true, 1},
        {"face-me instance", pOpaque, false, true, true, true, 3},
        {"50 % transparent casts nothing", pHalf, false, true, false, true, 0},
        {"20 % transparent casts with a cap", pFifth, false, true, false, true, 3},
        {"20 %, transparent casters switched off", pFifth, false, true, false, false, 0},
        {"50 % shown opaque: its material still has no opaque parts", pHalf, false, false, false, true, 0},
    };
    for (const Case& c : cases)
    {
        pFace->SetMaterial(c.pMaterial);
        options.SetModelTransparency(c.bModelTransparency);
        options.SetMaterialTransparency(c.bMaterialTransparency);
        context.m_bFaceMeInstance = c.bFaceMe ? 1 : 0;
        context.m_bTransparentCanCast = c.bTransparentCanCast;
        EXPECT_EQ(pFace->GetShadowClass(context, &view), c.expected) << c.name;
    }

    // Faces that do not cast, are hidden, or lie in an active section plane have no class.
    pFace->SetMaterial(nullptr);
    pFace->SetCastsShadows(false);
    EXPECT_EQ(pFace->GetShadowClass(context, &view), 0);
    pFace->SetCastsShadows(true);
    pFace->SetHidden(true);
    EXPECT_EQ(pFace->GetShadowClass(context, &view), 0);
    pFace->SetHidden(false);
    CSectionPlane plane(CPlane(0, 0, 1, -5));
    CActiveSectionPlaneStack stack;
    stack.Push(&plane, false);
    view.answers.pSectionPlaneStack = &stack;
    EXPECT_EQ(pFace->GetShadowClass(context, &view), 0);
    stack.Pop(false);
}

TEST_F(FaceShadows, SinglePassSidesSkipNonProfileEdgesAndChooseTheirStencilOperation)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1, 5);
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    context.m_bDrawFaceShadows = true;
    context.m_terminationPlane = CPlane(0, 0, 1, 1);
    pFace->SetSearchMark(2);
    // The edge at y = 1 lies between two casting faces: its counter is 0.
    E({0, 0, 5}, {1, 0, 5})->SetShadowCount(1);
    E({1, 0, 5}, {1, 1, 5})->SetShadowCount(1);
    E({1, 1, 5}, {0, 1, 5})->SetShadowCount(0);
    E({0, 1, 5}, {0, 0, 5})->SetShadowCount(2);
    pFace->DrawShadows(&view, context);
    EXPECT_EQ(view.Count("Begin"), 3);
    EXPECT_EQ(view.Count("Vertex"), 12);
    for (const kvtest::ViewCall& call : view.log.CallsOf("Begin"))
        EXPECT_EQ(call.args, "GL_QUADS");
    // A side reaches from the edge down to the end plane z = -1.
    EXPECT_NE(view.Log({"Vertex"}).find("Vertex(1, 0, -1)"), std::string::npos);
    EXPECT_EQ(E({0, 0, 5}, {1, 0, 5})->GetShadowCount(), 0);
    EXPECT_EQ(E({0, 1, 5}, {0, 0, 5})->GetShadowCount(), 1);
    // Positive counters count up on depth pass.
    GLint pass = 0;
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
    EXPECT_EQ(pass, GL_INCR);

    // Once more: only the edge with a count left, and a negative count counts down.
    E({0, 1, 5}, {0, 0, 5})->SetShadowCount(-1);
    view.ClearLog();
    pFace->DrawShadows(&view, context);
    EXPECT_EQ(view.Count("Begin"), 1);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
    EXPECT_EQ(pass, GL_DECR);
    view.ClearLog();
    pFace->DrawShadows(&view, context);
    EXPECT_EQ(view.Count("Begin"), 0);
}

TEST_F(FaceShadows, TwoPassVolumesAndTheEyeCount)
{
    KV_REQUIRE_GL(gl);
    context.m_bDrawFaceShadows = true;
    context.m_terminationPlane = CPlane(0, 0, 1, 1);
    context.m_lightDirection = CUnitVector3d(1, 0, 0);
    const int savedSinglePass = g_bShadowSinglePassVolumes;
    g_bShadowSinglePassVolumes = 0;
    // A face parallel to the light casts no volume.
    CFace* pFlat = Square(0, 0, 1, 5);
    pFlat->SetSearchMark(2);
    pFlat->DrawShadows(&view, context);
    EXPECT_EQ(view.Count("Begin"), 0);

    // Straight down: for the face's own run along each edge, L x v against n x v is negative, so
    // negative counters draw their sides and move to 0, positive ones are skipped.
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    const std::vector<CEdge*> edges = {E({0, 0, 5}, {1, 0, 5}), E({1, 0, 5}, {1, 1, 5}),
                                       E({1, 1, 5}, {0, 1, 5}), E({0, 1, 5}, {0, 0, 5})};
    for (CEdge* pEdge : edges)
        pEdge->SetShadowCount(-1);
    edges[3]->SetShadowCount(1);
    context.m_eyeRay = CRay3d(CPoint3d(0.5, 0.5, 0), CUnitVector3d(0, 0, -1));
    pFlat->DrawShadows(&view, context);
    EXPECT_EQ(view.Count("Vertex"), 12);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(edges[static_cast<size_t>(i)]->GetShadowCount(), 0);
    EXPECT_EQ(edges[3]->GetShadowCount(), 1);
    g_bShadowSinglePassVolumes = savedSinglePass;

    // The eye under the face: the ray towards the sun passes through it.
    context.m_bEyeMayBeInShadow = true;
    pFlat->DrawShadows(&view, context);
    EXPECT_EQ(context.m_eyeVolumeCount, 1);
    context.m_eyeRay = CRay3d(CPoint3d(3, 3, 0), CUnitVector3d(0, 0, -1));
    pFlat->DrawShadows(&view, context);
    EXPECT_EQ(context.m_eyeVolumeCount, 1);
}

TEST_F(FaceShadows, CapsOfBothMethodsLeaveTheMatricesAsTheyWere)
{
    KV_REQUIRE_GL(gl);
    CFace* pFace = Square(0, 0, 1, 5);
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    context.m_bDrawFaceShadows = true;
    context.m_terminationPlane = CPlane(0, 0, 1, 1);
    pFace->SetSearchMark(3);
    for (const bool bDepthFail : {false, true})
    {
        context.m_bDepthFail = bDepthFail;
        const std::string before = kvtest::CaptureGLState();
        pFace->DrawShadows(&view, context);
        EXPECT_EQ(kvtest::CaptureGLState(), before) << bDepthFail;
    }
}

// Ground shadows on a 64 x 64 view looking down from 32 units with a 90 degree field of view: the
// ground shows 64 x 64 units, one unit a pixel, (x, y, 0) at window (32 + x, 32 - y).
class FaceGroundShadows : public FaceShadows
{
protected:
    FaceGroundShadows() : glView(64, 64)
    {
        glView.SetCamera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
    }
    void SetUp() override
    {
        FaceShadows::SetUp();
        glView.answers.pRenderingOptions = &options;
        glView.answers.pModel = m_pModel;
    }

    kvtest::GLTestView glView;
};

TEST_F(FaceGroundShadows, ABoxOnTheGround)
{
    KV_REQUIRE_GL(glView);
    const std::vector<CFace*> box = Box();
    struct Case
    {
        const char* name;
        int face;
        CVector3d light;
        bool bShadow;
    };
    const Case cases[] = {
        {"bottom, in the ground", 0, CVector3d(1, 1, -4), false},
        {"top", 1, CVector3d(1, 1, -4), true},
        {"side -x", 2, CVector3d(1, 1, -4), true},
        {"side +x", 3, CVector3d(1, 1, -4), true},
        {"side -y", 4, CVector3d(1, 1, -4), true},
        {"side +y", 5, CVector3d(1, 1, -4), true},
        {"side parallel to the light", 4, CVector3d(1, 0, -4), false},
    };
    for (const Case& c : cases)
    {
        context.m_lightDirection = CUnitVector3d(c.light);
        box[static_cast<size_t>(c.face)]->SetSearchMark(2);
        glView.BeginFrame(kWhite);
        box[static_cast<size_t>(c.face)]->DrawShadows(&glView, context);
        int left = 0, top = 0, right = 0, bottom = 0;
        EXPECT_EQ(glView.InkBox(kWhite, left, top, right, bottom), c.bShadow) << c.name;
    }

    // Straight down, the top's shadow is its own square on the ground: x and y -4..4.
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    glView.BeginFrame(kWhite);
    box[1]->DrawShadows(&glView, context);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(glView.InkBox(kWhite, left, top, right, bottom));
    EXPECT_EQ(left, 28);
    EXPECT_EQ(right, 35);
    EXPECT_EQ(top, 28);
    EXPECT_EQ(bottom, 35);
}

TEST(ShadowDrawContext, MatrixStencilAndSidePolygons)
{
    // Flattening along (0, 0, -1) onto z = 0 drops z.
    double m[16];
    ComputeShadowMatrix(CPlane(0, 0, 1, 0), CVector3d(0, 0, -1), false, m);
    const double p[4] = {3, 4, 5, 1};
    double out[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i] += m[4 * j + i] * p[j];
    EXPECT_DOUBLE_EQ(out[0] / out[3], 3.0);
    EXPECT_DOUBLE_EQ(out[1] / out[3], 4.0);
    EXPECT_DOUBLE_EQ(out[2] / out[3], 0.0);

    // A side whose two images coincide is a triangle; one that collapses to two points is nothing.
    CShadowPolygon triangle;
    AddShadowSideQuad(CPoint3d(0, 0, 1), CPoint3d(0, 0, 2), CUnitVector3d(0, 0, -1), CPlane(0, 0, 1, 0),
                      triangle);
    EXPECT_EQ(triangle.GetCount(), 3);
    CShadowPolygon missed;
    AddShadowSideQuad(CPoint3d(0, 0, 1), CPoint3d(1, 0, 1), CUnitVector3d(1, 0, 0), CPlane(0, 0, 1, 0),
                      missed);
    EXPECT_EQ(missed.GetCount(), 0);

    // An edge along the light has no shadow plane; otherwise the eye lies on the negative side.
    CShadowDrawContext context;
    context.m_lightDirection = CUnitVector3d(0, 0, -1);
    context.m_eyeRay = CRay3d(CPoint3d(0, -10, 5), CUnitVector3d(0, 1, 0));
    CPlane plane;
    CUnitVector3d viewDirection;
    EXPECT_FALSE(ComputeEdgeShadowPlane(CPoint3d(0, 0, 0), CPoint3d(0, 0, 1), context, plane, viewDirection));
    ASSERT_TRUE(ComputeEdgeShadowPlane(CPoint3d(-1, 0, 0), CPoint3d(1, 0, 0), context, plane, viewDirection));
    EXPECT_LT(plane.SignedDistanceTo(CPoint3d(0, -10, 5)), 0.0);
}

} // namespace
