/*
 * Checks how stencil shadow volumes are set up and drawn, and how smooth-shaded faces are split
 * where their normals turn from the light. One fixture puts a slab under a noon sun and moves the
 * eye above or below it, then reads the state a draw context holds after its setup call. The free
 * helpers for bit masks, segment clipping and the volume's polygons are called directly, the last
 * with a real GL view whose stencil and depth are read back. A second fixture builds a small roof
 * with calculated vertex normals for the terminator, classification and region tests. The shadow
 * mode and the software clipping switch are shared by the whole process, so they are saved and put
 * back around each slab test.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "tests/support/face_helpers.h"
#include "tests/support/gltesting.h"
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
        // Two horizontal squares stand in for the slab, one at z = 1 and one at z = 3; no side
        // faces are built.
        Square(-50, -50, 100, 1);
        Square(-50, -50, 100, 3);
        m_pShadowInfo = m_pModel->GetShadowInfo();
        m_pShadowInfo->SetDisplayShadows(true);
        m_pShadowInfo->SetDisplayOnAllFaces(true);
        m_pShadowInfo->SetDisplayOnGroundPlane(false);
        const int32_t t = m_pShadowInfo->GetShadowTime_time_t();
        // Moves the time to 12:00 of the same day, counted in whole days of 86400 seconds: 90000
        // becomes 90000 - 3600 + 43200 = 129600.
        m_pShadowInfo->SetShadowTime_time_t(t - t % 86400 + 12 * 3600);
        // Taken before a test body runs, because the depth-fail test overwrites the mode and
        // setting up volumes can switch software clipping on.
        m_savedMode = g_nShadowCarmackReverse;
        m_savedClipping = IsSoftwareSectionClipping();
    }
    void TearDown() override
    {
        g_nShadowCarmackReverse = m_savedMode;
        SetSoftwareSectionClipping(m_savedClipping);
        FaceViewTest::TearDown();
    }
    // The eye looks level along +y, so changing z moves it over or under the slab without tilting
    // the view.
    void EyeAt(double z) { viewDefinition.SetEyeTargetUp(P(0, 0, z), P(0, 1, z), CVector3d(0, 0, 1)); }

    CShadowInfo* m_pShadowInfo = nullptr;
    int m_savedMode = 0;
    bool m_savedClipping = false;
};

TEST(ShadowMasks, LowBits)
{
    struct Case
    {
        int n;
        unsigned below, all;
    };
    // Of the n low bits, the first mask leaves out the highest and the second has them all: 8
    // gives 127 and 255. The widths 0 and 32 are the edges, since shifting a 32-bit value by 32 or
    // by a negative count is undefined in C++.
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
    // Where the ends lie on different sides, the lower one moves to the crossing. Heights -1 and 1
    // cross half way, at x = 1; heights 3 and -1 cross at 3 / (3 + 1) = 0.75 of the way, at y = 3.
    // A rejected segment keeps both ends as they were.
    const Case cases[] = {
        {"both above", {0, 0, 1}, {2, 0, 3}, true, {0, 0, 1}, {2, 0, 3}},
        {"both below", {0, 0, -1}, {2, 0, -3}, false, {0, 0, -1}, {2, 0, -3}},
        {"on the plane counts as below", {0, 0, 0}, {2, 0, 0}, false, {0, 0, 0}, {2, 0, 0}},
        {"first below", {0, 0, -1}, {2, 0, 1}, true, {1, 0, 0}, {2, 0, 1}},
        {"second below", {0, 0, 3}, {0, 4, -1}, true, {0, 0, 3}, {0, 3, 0}},
    };
    for (const Case& c : cases)
    {
        // The clip writes its result into the points it is given, so each case works on copies.
        CPoint3d a = c.a, b = c.b;
        EXPECT_EQ(ClipSegmentAbovePlane(a, b, ground), c.kept) << c.what;
        EXPECT_TRUE(a.IsEqual(c.a2, 1e-9) && b.IsEqual(c.b2, 1e-9)) << c.what;
    }
}

TEST_F(ShadowContextTest, VolumesEndBelowTheModelAndTheEyeUnderGround)
{
    CShadowDrawContext context;
    EyeAt(10);
    // The last argument says whether the sun is seen from the eye; the two before it are the
    // stencil and the model transparency.
    context.SetupVolumes(&view, m_pShadowInfo, true, false, true);
    EXPECT_TRUE(context.m_bDrawFaceShadows);
    // The plane z + 1 = 0 lies two units under the slab's lower face, so volumes ending there pass
    // through the whole model.
    EXPECT_TRUE(context.m_terminationPlane.IsEqual(CPlane(0, 0, 1, 1), false, 1e-9)) << "z = -1";
    EXPECT_TRUE(context.m_worldTerminationPlane.IsEqual(CPlane(0, 0, 1, 1), false, 1e-9));
    // The stored light direction runs from the sun into the scene, opposite to what the shadow
    // options return. Reverse works in place, hence the local copy.
    CUnitVector3d against = m_pShadowInfo->GetSunDirection();
    against.Reverse();
    EXPECT_TRUE(context.m_lightDirection.IsEqual(against, 1e-12));
    EXPECT_TRUE(context.m_eyeRay.GetOrigin().IsEqual(P(0, 0, 10), 1e-9));

    CShadowDrawContext below;
    EyeAt(-5);
    below.SetupVolumes(&view, m_pShadowInfo, true, false, false);
    // An eye at z = -5 is lower than the plane of the first setup, so the end moves down to one
    // unit below the eye.
    EXPECT_TRUE(below.m_terminationPlane.IsEqual(CPlane(0, 0, 1, 6), false, 1e-9)) << "z = -6";

    struct Case
    {
        const char* what;
        bool bStencil, bModelTransparency, bExpected;
    };
    // Either condition alone is enough to switch face shadows off, although the options ask for
    // them and the sun is seen.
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
    // The eye is flagged as possibly in shadow only where the sun is hidden and depth-fail is off.
    // With depth-fail on, the flag stays false even for the hidden sun in the last case.
    const Case cases[] = {
        {"never, sun seen", 0, 10, false, false},
        {"never, sun hidden: the eye counts volumes", 0, -5, false, true},
        {"always", 1, 10, true, false},
        {"when inside, sun seen", 2, 10, false, false},
        {"when inside, sun hidden", 2, -5, true, false},
    };
    for (const Case& c : cases)
    {
        // Each case starts with clipping off, so finding it on after the setup shows that
        // depth-fail switched it on.
        SetSoftwareSectionClipping(false);
        // The mode has to be set before SetupVolumes, which picks depth-fail from it: 0 never, 1
        // always, 2 when the sun is hidden from the eye.
        g_nShadowCarmackReverse = c.mode;
        EyeAt(c.eyeZ);
        CShadowDrawContext context;
        context.SetupVolumes(&view, m_pShadowInfo, true, false, c.eyeZ > 0);
        EXPECT_EQ(context.m_bDepthFail, c.bDepthFail) << c.what;
        EXPECT_EQ(context.m_bEyeMayBeInShadow, c.bEyeMayBeInShadow) << c.what;
        EXPECT_EQ(IsSoftwareSectionClipping(), c.bDepthFail) << c.what;
        // Puts back the clipping state from before the setup, which is off here. Without this call
        // the switch would stay on after a depth-fail case.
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
    // The last two cases differ in model transparency alone, and that is what brings the ground
    // shadow back while its option is off.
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
    // The segment runs along x, and the two lights have opposite x and y parts, so the volume
    // leans to either side of it. The winding has to hold for both.
    const Case cases[] = {{"light across the segment one way", CUnitVector3d(0.3, 0.4, -1)},
                          {"the other way", CUnitVector3d(-0.3, -0.4, -1)}};
    CPoint3d centre;
    // The middle of the lit segment is projected once, and its pixel is where the depths of the
    // near and far polygons are compared.
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(0, 0, 1), &centre));
    for (const Case& c : cases)
    {
        double depths[2] = {0, 0};
        // Culling back faces leaves the front ones to be drawn, and the reverse, so each round
        // looks at one half of the box.
        for (GLenum culled : {GLenum(GL_BACK), GLenum(GL_FRONT)})
        {
            view.BeginFrame(tavrel::utils::CColor(255, 255, 255, 255));
            glClearStencil(0);
            glClear(GL_STENCIL_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
            // Colour is masked because only stencil and depth matter, while depth writes stay on
            // for the depth read after the draw.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 0, 0xff);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            glEnable(GL_CULL_FACE);
            glCullFace(culled);
            glFrontFace(GL_CCW);
            DrawEdgeSegmentShadowVolume(CPoint3d(-2, 0, 1), CPoint3d(2, 0, 1), 0.5, c.light, end);
            glDisable(GL_CULL_FACE);
            glDisable(GL_STENCIL_TEST);
            // The colour mask also applies to clears, so it is opened again before the next round
            // begins its frame.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glFinish();
            // Slot 0 holds the depth of the front polygons and slot 1 that of the back ones.
            depths[culled == GL_BACK ? 0 : 1] =
                view.ReadDepth(static_cast<int>(centre.m_x), static_cast<int>(centre.m_y));
            std::vector<GLubyte> stencil(64 * 64);
            // Rows are packed without padding, matching a buffer of exactly 64 * 64 bytes.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, 64, 64, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
            int covered = 0, other = 0;
            for (GLubyte s : stencil)
                covered += s == 1, other += s > 1;
            // A lower limit on covered pixels keeps the test from passing when nothing is drawn.
            EXPECT_GT(covered, 50) << c.what;
            EXPECT_EQ(other, 0) << c.what << (culled == GL_BACK ? ", front faces" : ", back faces");
        }
        // Front polygons are the near side: the box's top over its middle.
        EXPECT_LT(depths[0], depths[1]) << c.what;
        // A depth of 1.0 is the far end of the range, so a smaller value shows that a back polygon
        // was drawn at this pixel.
        EXPECT_LT(depths[1], 1.0) << c.what;
    }
}

// A roof: two faces sloping down from the ridge x = 0 (z = 1) to z = 0 at x = 2 and x = -2, joined by
// a smooth ridge; the eaves are hard. At the ridge the smooth normal points straight up, at the eaves
// each face's own normal.
class SmoothTerminatorTest : public kvtest::FaceViewTest
{
protected:
    void SetUp() override
    {
        FaceViewTest::SetUp();
        // The right slope is z = 1 - x / 2, which gives the normal (0.5, 0, 1); the left one
        // mirrors it in x.
        const CUnitVector3d n1(0.5, 0, 1), n2(-0.5, 0, 1);
        m_pRight = Face({{0, 0, 1}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}}, CPlane(P(2, 0, 0), n1));
        m_pLeft = Face({{0, 0, 1}, {0, 2, 1}, {-2, 2, 0}, {-2, 0, 0}}, CPlane(P(-2, 0, 0), n2));
        m_pRidge = E({0, 0, 1}, {0, 2, 1});
        // The ridge is made smooth before the normals are calculated, because its shared upward
        // normal depends on that.
        m_pRidge->SetSoftAndSmooth(true, true);
        m_normals.Calculate(m_pModel->GetRootComponent());
    }

    CFace* m_pRight = nullptr;
    CFace* m_pLeft = nullptr;
    CEdge* m_pRidge = nullptr;
    // Calculated once in SetUp and handed by pointer to the functions under test; changing the
    // roof later would leave it out of date.
    CVertexNormalCalculator m_normals;
};

TEST_F(SmoothTerminatorTest, TheShadowLineCrossesWhereTheSmoothNormalsTurnFromTheLight)
{
    ASSERT_TRUE(m_pRight->HasSmoothShading());
    // Light from +x, a little upwards: it meets the right slope, but not the ridge's normal.
    const CUnitVector3d light(-1, 0, 0.2);
    const CVector3d up(0, 0, 1), slope(CUnitVector3d(0.5, 0, 1));
    const double atRidge = CVector3d(light).Dot(up), atEave = CVector3d(light).Dot(slope);
    ASSERT_GT(atRidge, 0.0);
    ASSERT_LT(atEave, 0.0);
    // The dot product runs linearly between the two normals, from about -0.263 at the eave to
    // 0.196 at the ridge, and is zero at t = 0.263 / 0.459, about 0.573. That puts the line at x =
    // 0.854, z = 0.573.
    const double t = atEave / (atEave - atRidge); // from the eave towards the ridge
    const double x = 2 - 2 * t, z = t;

    CPoint3d a, b;
    CUnitVector3d direction;
    // A result of 0 means the line crosses the face and both ends and the direction are filled in.
    ASSERT_EQ(ComputeSmoothTerminator(m_pRight, m_pRight->GetPlane(), light, &m_normals, a, b, direction), 0);
    // The order of the two ends is not part of what is tested, so they are sorted by y first.
    if (a.m_y > b.m_y)
        std::swap(a, b);
    EXPECT_TRUE(a.IsEqual(P(x, 0, z), 1e-9)) << a.m_x << " " << a.m_y << " " << a.m_z;
    EXPECT_TRUE(b.IsEqual(P(x, 2, z), 1e-9));
    // Towards the ridge, the side the light does not reach, within the face's plane.
    EXPECT_TRUE(direction.IsEqual(CUnitVector3d(-1, 0, 0.5), 1e-9));

    struct Case
    {
        const char* what;
        CUnitVector3d light;
        int expected;
    };
    const Case cases[] = {{"lit at every corner", CUnitVector3d(0, 0, -1), 1},
                          {"turned from the light at every corner", CUnitVector3d(0, 0, 1), -1}};
    for (const Case& c : cases)
    {
        // Recognisable values show that the first point is left alone when there is no crossing to
        // report.
        CPoint3d untouched(7, 7, 7), other(7, 7, 7);
        EXPECT_EQ(ComputeSmoothTerminator(m_pRight, m_pRight->GetPlane(), c.light, &m_normals, untouched,
                                          other, direction),
                  c.expected)
            << c.what;
        EXPECT_TRUE(untouched.IsEqual(P(7, 7, 7), 1e-12)) << c.what;
    }

    // Seen from below, the plane turns to the eye; the crossing stays where it is.
    viewDefinition.SetEyeTargetUp(P(1, 1, -10), P(1, 1, 0), CVector3d(0, 1, 0));
    CPoint3d c, d;
    EXPECT_EQ(ComputeFaceTerminator(m_pRight, light, &view, &m_normals, c, d, direction), 0);
    // Both ends of the line share this x, so the check holds whichever end comes first.
    EXPECT_NEAR(c.m_x, x, 1e-9);
}

TEST_F(SmoothTerminatorTest, FacesStraddlingTheLightAlongAMarkedEdgeTakeAClass)
{
    struct Case
    {
        const char* what;
        CUnitVector3d light;
        short marker;
        bool bFlag;
        int expected;
    };
    // For the light (1, 0, -0.3) the slope gives 0.5 - 0.3 = 0.2 before scaling, turned away,
    // while the ridge's upward normal gives -0.3, lit. The flag then chooses between class 1 and
    // class 2. The opposite straddle gives 3.
    const Case cases[] = {
        {"lit slope, ridge turned away, running off the light", CUnitVector3d(-1, 0, 0.2), 2, false, 3},
        {"slope turned away, ridge lit: flag", CUnitVector3d(1, 0, -0.3), 2, true, 1},
        {"slope turned away, ridge lit: no flag", CUnitVector3d(1, 0, -0.3), 2, false, 2},
        {"unmarked ridge", CUnitVector3d(-1, 0, 0.2), 0, false, 0},
        {"no straddle", CUnitVector3d(0, 0, -1), 2, false, 0},
    };
    for (const Case& c : cases)
    {
        // The code must go back to 0 for each case, since a face that already has a class keeps
        // it.
        m_pRight->SetShadowCode(0);
        // The marker travels in the edge's shadow count; with 0 there, a straddling face gets no
        // class.
        m_pRidge->SetShadowCount(c.marker);
        ClassifySmoothFace(m_pRight, c.light, &view, &m_normals, c.bFlag);
        EXPECT_EQ(m_pRight->GetShadowCode(), c.expected) << c.what;
    }
    // A class already given stays.
    m_pRight->SetShadowCode(1);
    m_pRidge->SetShadowCount(2);
    // These are the inputs of the first case, which give class 3 when the face starts from 0.
    ClassifySmoothFace(m_pRight, CUnitVector3d(-1, 0, 0.2), &view, &m_normals, false);
    EXPECT_EQ(m_pRight->GetShadowCode(), 1);
}

TEST_F(SmoothTerminatorTest, ARegionSpreadsOverCoplanarSmoothNeighboursOnly)
{
    // Three coplanar squares in a row at z = 5 behind smooth edges, and a tilted one after them.
    CFace* row[3] = {Square(10, 0, 1, 5), Square(11, 0, 1, 5), Square(12, 0, 1, 5)};
    // This face rises from the row's last edge as z = x - 8, so it shares that edge but not the
    // plane.
    CFace* pTilted =
        Face({{13, 0, 5}, {14, 0, 6}, {14, 1, 6}, {13, 1, 5}}, CPlane(P(13, 0, 5), CUnitVector3d(-1, 0, 1)));
    // The third joint is smooth and never marked, so it is the change of plane that keeps the
    // tilted face out.
    CEdge* joints[3] = {E({11, 0, 5}, {11, 1, 5}), E({12, 0, 5}, {12, 1, 5}), E({13, 0, 5}, {13, 1, 5})};
    for (CEdge* pJoint : joints)
        pJoint->SetSoftAndSmooth(true, true);
    struct Case
    {
        const char* what;
        short secondJointMarker;
        int reached; // how many of the row take the class
    };
    for (const Case& c : {Case{"unmarked joints", 0, 3}, Case{"a marked joint stops it", 1, 2}})
    {
        for (CFace* pFace : row)
            pFace->SetShadowCode(0);
        pTilted->SetShadowCode(0);
        joints[1]->SetShadowCount(c.secondJointMarker);
        // The starting face gets its class by hand and the others are at 0, so a 2 found on
        // another face can only have come from the spreading.
        row[0]->SetShadowCode(2);
        MarkSmoothRegion(row[0], 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(row[i]->GetShadowCode(), i < c.reached ? 2 : 0) << c.what << ", face " << i;
        EXPECT_EQ(pTilted->GetShadowCode(), 0) << c.what;
    }
}

} // namespace
