#include "view/groundskyhelper.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "model/draw/offscreenglcontext.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "view/sketchview.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The real view on an off-screen context; its model's display settings are the ones drawn.
class GroundSkyView : public CSketchView
{
public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    GroundSkyView()
    {
        IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 8, 0, 0, 0);
        m_bReady = pContext != nullptr;
        SetGLContext(pContext);
        OnSize(kWidth, kHeight);
    }
    bool IsReady() const { return m_bReady; }
    void Invalidate(bool) override {}

    // Up is +z; perspective with a 35 degree field of view, or parallel 10 units high; near 1 and far
    // 1000 whatever the model holds (a depth buffer of 24 bits still tells the far depth from 1).
    void LookAt(const CPoint3d& eye, const CPoint3d& target, bool bPerspective)
    {
        m_viewDefinition.SetEyeTargetUp(eye, target, CVector3d(0, 0, 1));
        m_viewDefinition.SetPerspective(bPerspective);
        if (bPerspective)
            m_viewDefinition.SetFOV(35.0);
        else
            m_viewDefinition.SetParallelHeight(10.0);
        m_viewDefinition.SetUseForcedNearFar(true, 1.0, 1000.0);
        SetupProjection();
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
    }
    // Window pixel, y counted from the top.
    CColor ReadPixel(int x, int y)
    {
        glFinish();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return CColor(rgba[0], rgba[1], rgba[2], 255);
    }

private:
    bool m_bReady = false;
};

struct GroundSkyScope
{
    GroundSkyScope() : pModel(new CKorvantaModel())
    {
        CKorvantaModel::SetActiveModel(pModel);
        view.SetModel(pModel);
        CRenderingOptions* p = Options();
        p->SetSkyColor(kSky);
        p->SetHorizonColor(kHorizon);
        p->SetGroundColor(kGround);
        p->SetBackgroundColor(kClear);
        p->SetDrawGround(true);
        p->SetGroundTransparency(0);
    }
    ~GroundSkyScope()
    {
        view.SetModel(nullptr);
        CKorvantaModel::SetActiveModel(nullptr);
        pModel->Release();
    }
    CRenderingOptions* Options() { return pModel->GetRenderingOptions(); }

    static inline const CColor kSky{0, 0, 255, 255};
    static inline const CColor kHorizon{255, 0, 0, 255};
    static inline const CColor kGround{0, 128, 0, 255};
    static inline const CColor kClear{255, 255, 255, 255};

    CUndoSuspend suspend;
    CKorvantaModel* pModel;
    GroundSkyView view;
};

// Channels within a few steps of each other.
::testing::AssertionResult Near(CColor actual, CColor expected, int tolerance = 2)
{
    if (std::abs(actual.GetRed() - expected.GetRed()) <= tolerance &&
        std::abs(actual.GetGreen() - expected.GetGreen()) <= tolerance &&
        std::abs(actual.GetBlue() - expected.GetBlue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << int(actual.GetRed()) << ", " << int(actual.GetGreen()) << ", " << int(actual.GetBlue())
           << ") is not (" << int(expected.GetRed()) << ", " << int(expected.GetGreen()) << ", "
           << int(expected.GetBlue()) << ")";
}

CColor Lerp(CColor a, CColor b, double t)
{
    auto mix = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
    return CColor(mix(a.GetRed(), b.GetRed()), mix(a.GetGreen(), b.GetGreen()), mix(a.GetBlue(), b.GetBlue()),
                  255);
}

#define KV_REQUIRE_GROUND_VIEW(scope)                                                                        \
    if (!(scope).view.IsReady())                                                                             \
    GTEST_SKIP() << "no off-screen OpenGL context on this system"

constexpr int kW = GroundSkyView::kWidth;
constexpr int kH = GroundSkyView::kHeight;

} // namespace

// Parallel projection 10 units high, the eye 2 units above the ground: a level view is split at the
// row of world height 0, sky above and ground below; looking down shows only ground, looking up only
// sky.
TEST(GroundSkyHelperTest, ParallelViewsSplitAtTheHorizonOrFillTheView)
{
    GroundSkyScope scope;
    KV_REQUIRE_GROUND_VIEW(scope);
    GroundSkyView& view = scope.view;
    auto row = [](double z) { return static_cast<int>(std::floor(kH / 2.0 - (z - 2.0) * kH / 10.0)); };
    view.LookAt(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), false);
    DrawSkyAndGround(true, true, true, 0.5, &view);
    for (double z : {6.9, 3.0, 0.3})
        EXPECT_EQ(view.ReadPixel(kW / 2, row(z)), GroundSkyScope::kSky) << z;
    for (double z : {-0.3, -2.0, -2.9})
        EXPECT_EQ(view.ReadPixel(10, row(z)), GroundSkyScope::kGround) << z;

    struct Case
    {
        CPoint3d eye, target;
        bool bSky, bGround;
        CColor expected;
    };
    const Case cases[] = {
        {CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), true, true, GroundSkyScope::kGround},
        {CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), true, false, GroundSkyScope::kClear},
        {CPoint3d(0, 0, -10), CPoint3d(0, 0, 0), true, true, GroundSkyScope::kSky},
        {CPoint3d(0, 0, -10), CPoint3d(0, 0, 0), false, true, GroundSkyScope::kClear},
    };
    for (const Case& c : cases)
    {
        view.LookAt(c.eye, c.target, false);
        DrawSkyAndGround(c.bSky, c.bGround, true, 0.5, &view);
        EXPECT_EQ(view.ReadPixel(3, 3), c.expected) << c.eye.m_z << " " << c.bSky;
        EXPECT_EQ(view.ReadPixel(kW - 3, kH - 3), c.expected) << c.eye.m_z << " " << c.bSky;
    }
}

// A level perspective view puts the horizon on the middle row. The sky quad runs from the horizon
// colour on that line to the sky colour at 1.1 times the view's half height, so a row at y (-1 to 1
// up the view) shows the mix at y / 1.1; below the horizon the sky leaves the view alone.
TEST(GroundSkyHelperTest, PerspectiveSkyFadesFromTheHorizonColour)
{
    GroundSkyScope scope;
    KV_REQUIRE_GROUND_VIEW(scope);
    GroundSkyView& view = scope.view;
    view.LookAt(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), true);
    DrawSkyAndGround(true, false, true, 0.5, &view);
    for (int y : {0, 10, 20, 31})
    {
        const double up = 1.0 - (y + 0.5) * 2.0 / kH;
        EXPECT_TRUE(
            Near(view.ReadPixel(kW / 2, y), Lerp(GroundSkyScope::kHorizon, GroundSkyScope::kSky, up / 1.1)))
            << "row " << y;
    }
    for (int y : {33, 50, 63})
        EXPECT_EQ(view.ReadPixel(kW / 2, y), GroundSkyScope::kClear) << "row " << y;

    // Looking 45 degrees down with 17.5 degrees above the view's middle, the horizon lies above the view:
    // no sky.
    view.LookAt(CPoint3d(0, -10, 10), CPoint3d(0, 0, 0), true);
    DrawSkyAndGround(true, false, true, 0.5, &view);
    EXPECT_EQ(view.ReadPixel(kW / 2, 0), GroundSkyScope::kClear);
    EXPECT_EQ(view.ReadPixel(kW / 2, kH / 2), GroundSkyScope::kClear);

    // Straight down there is no horizon line: the ground colour fills the view.
    view.LookAt(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), true);
    DrawSkyAndGround(true, true, true, 0.5, &view);
    EXPECT_EQ(view.ReadPixel(0, 0), GroundSkyScope::kGround);
    EXPECT_EQ(view.ReadPixel(kW - 1, kH - 1), GroundSkyScope::kGround);

    // Under fog the sky fades from the fog colour instead of the horizon colour.
    const CColor fog(0, 255, 0, 255);
    scope.Options()->SetDisplayFog(true);
    scope.Options()->SetFogUseBkColor(false);
    scope.Options()->SetFogColor(fog);
    view.LookAt(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), true);
    DrawSkyAndGround(true, false, true, 0.5, &view);
    const double up = 1.0 - 20.5 * 2.0 / kH;
    EXPECT_TRUE(Near(view.ReadPixel(kW / 2, 20), Lerp(fog, GroundSkyScope::kSky, up / 1.1)));
}

// With the far edge 1000 units away the ground in view lies between the horizon and a far edge one
// fifth of a pixel below it, and the near edge far below the view: it keeps the horizon colour, which
// the haze weight 0.5 puts halfway between the ground colour and white. Without haze it is the ground
// colour.
TEST(GroundSkyHelperTest, PerspectiveGroundTakesTheHazeColourAtTheHorizon)
{
    GroundSkyScope scope;
    KV_REQUIRE_GROUND_VIEW(scope);
    GroundSkyView& view = scope.view;
    const CColor haze = Lerp(GroundSkyScope::kGround, GroundSkyScope::kClear, 0.5);
    view.LookAt(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), true);
    DrawSkyAndGround(true, true, true, 0.5, &view);
    for (int y : {33, 36, 40})
        EXPECT_TRUE(Near(view.ReadPixel(kW / 2, y), haze)) << "row " << y;
    EXPECT_TRUE(Near(view.ReadPixel(kW / 2, 28),
                     Lerp(GroundSkyScope::kHorizon, GroundSkyScope::kSky, (1.0 - 28.5 * 2.0 / kH) / 1.1)));

    view.LookAt(CPoint3d(0, -10, 2), CPoint3d(0, 0, 2), true);
    DrawSkyAndGround(true, true, false, 0.5, &view);
    for (int y : {33, 50, 63})
        EXPECT_EQ(view.ReadPixel(kW / 2, y), GroundSkyScope::kGround) << "row " << y;
    // Without the horizon flag the sky starts in the sky colour itself.
    EXPECT_TRUE(Near(view.ReadPixel(kW / 2, 31), GroundSkyScope::kSky));
}

// The ground in the scene, looked at 45 degrees from above: the middle pixel is ground, as opaque as
// the transparency leaves it over the white background.
TEST(GroundSkyHelperTest, GroundTransparencyBlendsOrHidesTheGround)
{
    GroundSkyScope scope;
    KV_REQUIRE_GROUND_VIEW(scope);
    GroundSkyView& view = scope.view;
    struct Case
    {
        int transparency;
        bool bDrawGround;
        CColor expected;
    };
    const Case cases[] = {
        {0, true, GroundSkyScope::kGround},
        {5, true, GroundSkyScope::kGround},
        {50, true, Lerp(GroundSkyScope::kGround, GroundSkyScope::kClear, 0.5)},
        {95, true, Lerp(GroundSkyScope::kGround, GroundSkyScope::kClear, 0.95)},
        {96, true, GroundSkyScope::kClear},
        {0, false, GroundSkyScope::kClear},
    };
    for (const Case& c : cases)
    {
        scope.Options()->SetGroundTransparency(c.transparency);
        scope.Options()->SetDrawGround(c.bDrawGround);
        view.LookAt(CPoint3d(0, -10, 10), CPoint3d(0, 0, 0), true);
        GLint modeBefore = 0, modeAfter = 0;
        glMatrixMode(GL_PROJECTION);
        glGetIntegerv(GL_MATRIX_MODE, &modeBefore);
        DrawGroundPlane(false, false, 0.5, &view);
        glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
        glMatrixMode(GL_MODELVIEW);
        EXPECT_TRUE(Near(view.ReadPixel(kW / 2, kH / 2), c.expected, 1)) << c.transparency;
        EXPECT_TRUE(Near(view.ReadPixel(kW / 2, kH - 2), c.expected, 1)) << c.transparency;
        // The state is as it was: matrix mode, blending, depth writes.
        EXPECT_EQ(modeAfter, modeBefore);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
    }
    // As background the transparency does not count.
    scope.Options()->SetGroundTransparency(96);
    view.LookAt(CPoint3d(0, -10, 10), CPoint3d(0, 0, 0), true);
    DrawGroundPlane(true, false, 0.5, &view);
    EXPECT_EQ(view.ReadPixel(kW / 2, kH / 2), GroundSkyScope::kGround);
}

// In the item-buffer pass only an opaque ground is drawn, in black.
TEST(GroundSkyHelperTest, ItemBufferPassDrawsOnlyAnOpaqueGroundInBlack)
{
    GroundSkyScope scope;
    KV_REQUIRE_GROUND_VIEW(scope);
    GroundSkyView& view = scope.view;
    view.SetDrawMode(kDrawItemBuffer);
    for (auto [transparency, expected] :
         {std::pair{0, CColor(0, 0, 0, 255)}, std::pair{1, GroundSkyScope::kClear},
          std::pair{30, GroundSkyScope::kClear}})
    {
        scope.Options()->SetGroundTransparency(transparency);
        view.LookAt(CPoint3d(0, -10, 10), CPoint3d(0, 0, 0), true);
        DrawGroundPlane(false, true, 0.5, &view);
        EXPECT_EQ(view.ReadPixel(kW / 2, kH / 2), expected) << transparency;
    }
    view.SetDrawMode(kDrawNormal);
}

// Below the ground the underside shows only when asked for, and never as background.
TEST(GroundSkyHelperTest, UndergroundNeedsItsOwnSetting)
{
    GroundSkyScope scope;
    KV_REQUIRE_GROUND_VIEW(scope);
    GroundSkyView& view = scope.view;
    scope.Options()->SetDrawUnderground(false);
    view.LookAt(CPoint3d(0, -10, -10), CPoint3d(0, 0, 0), true);
    DrawGroundPlane(false, false, 0.5, &view);
    EXPECT_EQ(view.ReadPixel(kW / 2, kH / 2), GroundSkyScope::kClear);
    scope.Options()->SetDrawUnderground(true);
    view.LookAt(CPoint3d(0, -10, -10), CPoint3d(0, 0, 0), true);
    DrawGroundPlane(true, false, 0.5, &view);
    EXPECT_EQ(view.ReadPixel(kW / 2, kH / 2), GroundSkyScope::kClear);
    view.LookAt(CPoint3d(0, -10, -10), CPoint3d(0, 0, 0), true);
    DrawGroundPlane(false, false, 0.5, &view);
    EXPECT_EQ(view.ReadPixel(kW / 2, kH / 2), GroundSkyScope::kGround);
}

TEST(GroundSkyHelperTest, RangesOfARectangleAlongALine)
{
    // A line along x through (0, 1): the rectangle of half sizes 2 x 3 reaches from -2 to 2 along it
    // and from -4 to 2 across it.
    const CRay3d line(CPoint3d(0, 1, -5), CUnitVector3d(1, 0, 0));
    double sMin, sMax, eMin, eMax;
    GetRectangleRanges(line, 2.0, 3.0, -5.0, sMin, sMax, eMin, eMax);
    EXPECT_DOUBLE_EQ(sMin, -2.0);
    EXPECT_DOUBLE_EQ(sMax, 2.0);
    EXPECT_DOUBLE_EQ(eMin, -4.0);
    EXPECT_DOUBLE_EQ(eMax, 2.0);
}
