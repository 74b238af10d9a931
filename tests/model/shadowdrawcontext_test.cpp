/*
 * Tests how shadow volumes are prepared and drawn. The fixture builds the slab and fixes the sun's
 * time; each fixture test then places the eye, runs a setup call on a fresh context and reads the
 * context's fields back. The depth-fail mode and the software clipping switch are global state, so
 * the fixture saves and restores them around each test. The remaining tests need no model: two
 * check plain arithmetic, and the last renders a volume and counts its pixels in the stencil
 * buffer.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "model/activesectionplanestack.h"
#include "model/korvantamodel.h"
#include "model/shadowdrawcontext.h"
#include "model/shadowinfo.h"
#include "tests/model/face_helpers.h"
#include "tests/model/gltesting.h"
#include "tests/support/gltestview_helpers.h"

using namespace tavrel::geometry;

namespace
{

// A wide slab [-50, 50] x [-50, 50] x [1, 3] under a sun high in the sky: the eye below it has the sun
// hidden, the eye above does not.
class ShadowContextTest : public kvtest::FaceViewTest
{
protected:
    void SetUp() override
    {
        FaceViewTest::SetUp();
        Square(-50, -50, 100, 1);
        Square(-50, -50, 100, 3);
        m_pShadowInfo = m_pModel->GetShadowInfo();
        m_pShadowInfo->SetDisplayShadows(true);
        m_pShadowInfo->SetDisplayOnAllFaces(true);
        m_pShadowInfo->SetDisplayOnGroundPlane(false);
        const int32_t t = m_pShadowInfo->GetShadowTime_time_t();
        // Moves the time to 12:00 of the same day by cutting off the seconds since midnight. With
        // t = 100000 the remainder is 13600, so the result is 86400 + 43200 = 129600.
        m_pShadowInfo->SetShadowTime_time_t(t - t % 86400 + 12 * 3600);
        m_savedMode = g_nShadowCarmackReverse;
        m_savedClipping = IsSoftwareSectionClipping();
    }
    void TearDown() override
    {
        g_nShadowCarmackReverse = m_savedMode;
        SetSoftwareSectionClipping(m_savedClipping);
        FaceViewTest::TearDown();
    }
    // The target lies one unit along y at the eye's own height, so the view is level and never
    // parallel to the up vector, whatever z is.
    void EyeAt(double z) { viewDefinition.SetEyeTargetUp(P(0, 0, z), P(0, 1, z), CVector3d(0, 0, 1)); }

    CShadowInfo* m_pShadowInfo = nullptr;
    int m_savedMode = 0;
    bool m_savedClipping = false;
};

// For n bits the first mask has the lowest n - 1 bits set and the second the lowest n: n = 8 gives
// 127 and 255. The ends matter most, because shifting a 32-bit value by 32 or by a negative count
// is undefined in C++; n = 0 must give 0 for both.
TEST(ShadowMasks, LowBits)
{
    struct Case
    {
        int n;
        unsigned below, all;
    };
    for (const Case& c : {Case{1, 0u, 1u}, Case{8, 127u, 255u}, Case{16, 32767u, 65535u},
                          Case{32, 0x7fffffffu, 0xffffffffu}, Case{0, 0u, 0u}})
    {
        EXPECT_EQ(MakeLowBitMaskBelow(c.n), c.below) << c.n;
        EXPECT_EQ(MakeLowBitMask(c.n), c.all) << c.n;
    }
}

TEST(ShadowSegments, ClipAbovePlane)
{
    const CPlane ground(0, 0, 1, 0);
    struct Case
    {
        const char* what;
        CPoint3d a, b;
        bool kept;
        CPoint3d a2, b2;
    };
    // Endpoints are clipped in place, and a rejected segment keeps its old ones. In "second below"
    // z runs from 3 to -1 and reaches 0 after 3/4 of the way, so y = 4 * 3/4 = 3.
    const Case cases[] = {
        {"both above", {0, 0, 1}, {2, 0, 3}, true, {0, 0, 1}, {2, 0, 3}},
        {"both below", {0, 0, -1}, {2, 0, -3}, false, {0, 0, -1}, {2, 0, -3}},
        {"on the plane counts as below", {0, 0, 0}, {2, 0, 0}, false, {0, 0, 0}, {2, 0, 0}},
        {"first below", {0, 0, -1}, {2, 0, 1}, true, {1, 0, 0}, {2, 0, 1}},
        {"second below", {0, 0, 3}, {0, 4, -1}, true, {0, 0, 3}, {0, 3, 0}},
    };
    for (const Case& c : cases)
    {
        CPoint3d a = c.a, b = c.b;
        EXPECT_EQ(ClipSegmentAbovePlane(a, b, ground), c.kept) << c.what;
        EXPECT_TRUE(a.IsEqual(c.a2, 1e-9) && b.IsEqual(c.b2, 1e-9)) << c.what;
    }
}

TEST_F(ShadowContextTest, VolumesEndBelowTheModelAndTheEyeUnderGround)
{
    CShadowDrawContext context;
    EyeAt(10);
    // The three flags are, in order, stencil available, model transparency, and sun visible from
    // the eye.
    context.SetupVolumes(&view, m_pShadowInfo, true, false, true);
    EXPECT_TRUE(context.m_bDrawFaceShadows);
    EXPECT_TRUE(context.m_terminationPlane.IsEqual(CPlane(0, 0, 1, 1), false, 1e-9)) << "z = -1";
    EXPECT_TRUE(context.m_worldTerminationPlane.IsEqual(CPlane(0, 0, 1, 1), false, 1e-9));
    // The light direction points from the sun towards the model, the reverse of the stored sun
    // direction.
    CUnitVector3d against = m_pShadowInfo->GetSunDirection();
    against.Reverse();
    EXPECT_TRUE(context.m_lightDirection.IsEqual(against, 1e-12));
    EXPECT_TRUE(context.m_eyeRay.GetOrigin().IsEqual(P(0, 0, 10), 1e-9));

    CShadowDrawContext below;
    EyeAt(-5);
    below.SetupVolumes(&view, m_pShadowInfo, true, false, false);
    // An eye under the ground pushes the end plane down to one unit below itself: -5 - 1 = -6,
    // written as the plane z + 6 = 0.
    EXPECT_TRUE(below.m_terminationPlane.IsEqual(CPlane(0, 0, 1, 6), false, 1e-9)) << "z = -6";

    struct Case
    {
        const char* what;
        bool bStencil, bModelTransparency, bExpected;
    };
    for (const Case& c :
         {Case{"no stencil", false, false, false}, Case{"model transparency", true, true, false}})
    {
        CShadowDrawContext off;
        off.SetupVolumes(&view, m_pShadowInfo, c.bStencil, c.bModelTransparency, true);
        EXPECT_EQ(off.m_bDrawFaceShadows, c.bExpected) << c.what;
    }
}

TEST_F(ShadowContextTest, DepthFailFollowsTheModeAndTurnsSoftwareClippingOn)
{
    struct Case
    {
        const char* what;
        int mode;
        double eyeZ;
        bool bDepthFail, bEyeMayBeInShadow;
    };
    // Mode 0 never uses depth fail, 1 always does, and 2 does so only when the sun is hidden from
    // the eye. The eye is flagged as possibly in shadow only where the sun is hidden and depth
    // fail is off.
    const Case cases[] = {
        {"never, sun seen", 0, 10, false, false},
        {"never, sun hidden: the eye counts volumes", 0, -5, false, true},
        {"always", 1, 10, true, false},
        {"when inside, sun seen", 2, 10, false, false},
        {"when inside, sun hidden", 2, -5, true, false},
    };
    for (const Case& c : cases)
    {
        // SetupVolumes may switch this global on, so each case starts from off; otherwise the two
        // checks below could pass on a leftover value.
        SetSoftwareSectionClipping(false);
        g_nShadowCarmackReverse = c.mode;
        EyeAt(c.eyeZ);
        CShadowDrawContext context;
        context.SetupVolumes(&view, m_pShadowInfo, true, false, c.eyeZ > 0);
        EXPECT_EQ(context.m_bDepthFail, c.bDepthFail) << c.what;
        EXPECT_EQ(context.m_bEyeMayBeInShadow, c.bEyeMayBeInShadow) << c.what;
        EXPECT_EQ(IsSoftwareSectionClipping(), c.bDepthFail) << c.what;
        context.RestoreSectionClipping();
        EXPECT_FALSE(IsSoftwareSectionClipping()) << c.what;
    }
}

TEST_F(ShadowContextTest, GroundShadowsUnderModelTransparencyFallOnTheGroundAnyway)
{
    struct Case
    {
        const char* what;
        bool bOnGround, bModelTransparency, bExpected;
    };
    // Shadows are drawn if either flag is set. The ground plane is filled in for all three cases,
    // even when no ground shadows are drawn.
    const Case cases[] = {
        {"on the ground", true, false, true},
        {"faces only", false, false, false},
        {"faces only, model transparent", false, true, true},
    };
    for (const Case& c : cases)
    {
        m_pShadowInfo->SetDisplayOnGroundPlane(c.bOnGround);
        CShadowDrawContext context;
        context.SetupGroundShadows(&view, m_pShadowInfo, c.bModelTransparency);
        EXPECT_EQ(context.GetDrawGroundShadows(), c.bExpected) << c.what;
        EXPECT_TRUE(context.m_groundPlane.IsEqual(CPlane(0, 0, 1, 0), false, 1e-12)) << c.what;
    }
}

// Each buffered piece is a closed box whose polygons all face outwards: seen from anywhere, every
// covered pixel has exactly one front and one back polygon over it.
TEST(ShadowSegments, SegmentVolumeIsClosedAndWoundOutwards)
{
    kvtest::GLTestView view(64, 64);
    KV_REQUIRE_GL(view);
    view.SetCamera(CPoint3d(3, -12, 8), CPoint3d(0, 0, -1), CVector3d(0, 0, 1), 50.0);
    const CPlane end(0, 0, 1, 3); // z = -3
    struct Case
    {
        const char* what;
        CUnitVector3d light;
    };
    // The segment runs along x, so the sign of the light's y decides to which side the volume
    // leans. The winding has to stay outward for both.
    const Case cases[] = {{"light across the segment one way", CUnitVector3d(0.3, 0.4, -1)},
                          {"the other way", CUnitVector3d(-0.3, -0.4, -1)}};
    CPoint3d centre;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, 0, 1), &centre));
    for (const Case& c : cases)
    {
        double depths[2] = {0, 0};
        // Culling back faces leaves the front polygons to be counted, and culling front faces
        // leaves the back ones.
        for (GLenum culled : {GLenum(GL_BACK), GLenum(GL_FRONT)})
        {
            view.BeginFrame(tavrel::utils::CColor(255, 255, 255, 255));
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 0, 0xff);
            // Only fragments that pass the depth test raise the count, so a pixel's value is the
            // number of polygons drawn over it.
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            glEnable(GL_CULL_FACE);
            glCullFace(culled);
            glFrontFace(GL_CCW);
            DrawEdgeSegmentShadowVolume(CPoint3d(-2, 0, 1), CPoint3d(2, 0, 1), 0.5, c.light, end);
            glDisable(GL_CULL_FACE);
            glDisable(GL_STENCIL_TEST);
            // The colour mask also governs glClear, so it is reopened before the next pass begins
            // its frame.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glFinish();
            depths[culled == GL_BACK ? 0 : 1] =
                view.ReadDepth(static_cast<int>(centre.m_x), static_cast<int>(centre.m_y));
            std::vector<GLubyte> stencil(64 * 64);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, 64, 64, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
            int covered = 0, other = 0;
            for (GLubyte s : stencil)
                covered += s == 1, other += s > 1;
            // Without a minimum of covered pixels, an empty picture would satisfy the check for
            // overlaps below.
            EXPECT_GT(covered, 50) << c.what;
            EXPECT_EQ(other, 0) << c.what << (culled == GL_BACK ? ", front faces" : ", back faces");
        }
        // Front polygons are the near side: the box's top over its middle.
        EXPECT_LT(depths[0], depths[1]) << c.what;
        // The cleared depth is 1.0, so a smaller value proves that a back polygon was drawn at
        // this pixel.
        EXPECT_LT(depths[1], 1.0) << c.what;
    }
}

} // namespace
