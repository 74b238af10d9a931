#include "model/scenes/viewdefinition.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"

namespace
{

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

const double kTan15 = std::tan(15.0 * std::numbers::pi / 180.0);

// A view from (0, -10, 0) at the origin, z up, fov 30 (vertical), on a viewport of the given size.
CViewDefinition MakeView(int width, int height, bool bPerspective = true)
{
    CViewDefinition view(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    view.SetViewportSize(width, height);
    if (!bPerspective)
        view.SetPerspective(false);
    return view;
}

TEST(ViewDefinitionTest, ExtentsAndThe2dWindow)
{
    CViewDefinition view = MakeView(400, 200);
    EXPECT_EQ(view.GetNear(), 1.0);
    EXPECT_DOUBLE_EQ(view.GetAspectRatio(), 2.0);
    double l, r, b, t;
    view.GetNearPlaneExtents(l, r, b, t, false);
    EXPECT_NEAR(t, kTan15, 1e-12);
    EXPECT_NEAR(b, -kTan15, 1e-12);
    EXPECT_NEAR(r, 2 * kTan15, 1e-12);
    EXPECT_NEAR(l, -2 * kTan15, 1e-12);
    EXPECT_NEAR(view.GetScale(), 10 * 2 * kTan15 / 200, 1e-12);
    EXPECT_NEAR(view.GetViewHeightAt(10.0), 20 * kTan15, 1e-12);
    EXPECT_FALSE(view.GetFrustum(l, r, b, t));

    view.Set2d(true, 0.5, 0.5, 0.0);
    view.GetNearPlaneExtents(l, r, b, t, true);
    EXPECT_NEAR(l, 0.0, 1e-12);
    EXPECT_NEAR(r, 2 * kTan15, 1e-12);
    EXPECT_NEAR(b, -0.5 * kTan15, 1e-12);
    EXPECT_NEAR(t, 0.5 * kTan15, 1e-12);
    view.GetFrustumAt(10.0, l, r, b, t);
    EXPECT_NEAR(r, 20 * kTan15, 1e-12);

    view.SetAdjustedFrustum(true, -1, 2, -3, 4);
    EXPECT_TRUE(view.GetFrustum(l, r, b, t));
    EXPECT_EQ(r, 2.0);
    view.GetFrustumAt(10.0, l, r, b, t);
    EXPECT_EQ(t, 40.0);

    CViewDefinition parallel = MakeView(400, 200, false);
    EXPECT_NEAR(parallel.GetParallelHeight(), 20 * kTan15, 1e-12);
    EXPECT_NEAR(parallel.GetWidth(), 40 * kTan15, 1e-12);
    parallel.GetFrustumExtents(123.0, l, r, b, t, false);
    EXPECT_NEAR(t, 10 * kTan15, 1e-12);
    EXPECT_EQ(parallel.GetViewportCenter().X(), 200.0);
}

TEST(ViewDefinitionTest, DepthRangeFitsTheModelOnce)
{
    // Looking down -Z from the origin at a box from depth 0.005 to 100.
    CViewDefinition view(CPoint3d(0, 0, 0), CPoint3d(0, 0, -1), CVector3d(0, 1, 0));
    view.SetViewportSize(400, 200);
    CBoundingBox3d box;
    box += CPoint3d(-1, -1, -100);
    box += CPoint3d(1, 1, -0.005);
    view.SetDepthRange(box);
    EXPECT_NEAR(view.GetModelNear(), -0.495, 1e-12);
    EXPECT_NEAR(view.GetModelFar(), 100.5, 1e-12);
    EXPECT_NEAR(view.GetFar(), 110.55, 1e-9);
    EXPECT_NEAR(view.GetNear(), 0.11055, 1e-12);

    // The same box again recomputes nothing: near and far set meanwhile stay.
    view.SetUseForcedNearFar(true, 5.0, 50.0);
    view.SetUseForcedNearFar(false, 0.0, 0.0);
    view.SetDepthRange(box);
    EXPECT_EQ(view.GetNear(), 5.0);
    EXPECT_EQ(view.GetFar(), 50.0);
    // Forced distances are kept for a new box too.
    view.SetUseForcedNearFar(true, 5.0, 50.0);
    box += CPoint3d(0, 0, -200);
    view.SetDepthRange(box);
    EXPECT_EQ(view.GetNear(), 5.0);
    EXPECT_NEAR(view.GetModelFar(), 200.5, 1e-12);

    CViewDefinition empty = MakeView(100, 100);
    empty.SetDepthRange(CBoundingBox3d());
    EXPECT_EQ(empty.GetModelNear(), -0.5);
    EXPECT_EQ(empty.GetModelFar(), 0.5);
    EXPECT_NEAR(empty.GetFar(), 0.55, 1e-12);
    EXPECT_NEAR(empty.GetNear(), 0.00055, 1e-12);
}

TEST(ViewDefinitionTest, ProjectAndUnProjectAreInverse)
{
    for (bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective);
        CViewDefinition view = MakeView(400, 200, bPerspective);
        CBoundingBox3d box;
        box += CPoint3d(-5, -5, -5);
        box += CPoint3d(5, 5, 5);
        view.SetDepthRange(box);
        CPoint3d window;
        ASSERT_TRUE(view.Project(CPoint3d(0, 0, 0), window));
        EXPECT_NEAR(window.X(), 200.0, 1e-9);
        EXPECT_NEAR(window.Y(), 100.0, 1e-9);
        EXPECT_GT(window.Z(), 0.0);
        EXPECT_LT(window.Z(), 1.0);
        EXPECT_NEAR(window.Z(), view.DistanceToDepth(10.0), 1e-9);
        // Up on the screen is +Z in the model, right is +X.
        ASSERT_TRUE(view.Project(CPoint3d(1, 0, 1), window));
        EXPECT_GT(window.X(), 200.0);
        EXPECT_LT(window.Y(), 100.0);
        for (const CPoint3d& p : {CPoint3d(1, 2, 3), CPoint3d(-4, 0.5, 2), CPoint3d(0.1, -3, -1)})
        {
            CPoint3d w;
            CPoint3d back;
            ASSERT_TRUE(view.Project(p, w));
            ASSERT_TRUE(view.UnProject(w, back));
            EXPECT_NEAR(back.Distance(p), 0.0, 1e-7);
            EXPECT_NEAR(view.DepthToDistance(view.DistanceToDepth(3.5)), 3.5, 1e-9);
            // The pick ray through the window point passes the point.
            CRay3d ray = view.GetPickRay(CPoint2d(w.X(), w.Y()));
            EXPECT_NEAR(p.DistanceTo(ray), 0.0, 1e-7);
            CPoint3d atDepth = view.ScreenPointAtDepth(CPoint2d(w.X(), w.Y()), p);
            EXPECT_NEAR(atDepth.Distance(p), 0.0, 1e-6);
        }
        EXPECT_GT(view.GetDepthEpsilon(CPoint3d(0, 0, 0)), 0.0);
        EXPECT_LT(view.GetDepthEpsilon(CPoint3d(0, 0, 0)), 0.1);
    }
}

TEST(ViewDefinitionTest, PickAndFrustumPlanesBoundTheVolume)
{
    for (bool bPerspective : {true, false})
    {
        SCOPED_TRACE(bPerspective);
        CViewDefinition view = MakeView(400, 200, bPerspective);
        CPoint3d inside(0.2, 0, 0.1);
        CPoint3d window;
        view.Project(inside, window);
        CPlane planes[6];
        view.GetPickPlanes(CPoint2d(window.X(), window.Y()), 10.0, planes);
        for (int i = 0; i < 5; ++i)
            EXPECT_LT(planes[i].SignedDistanceTo(inside), 0.0) << "plane " << i;
        EXPECT_EQ(planes[5].A(), 0.0);
        EXPECT_EQ(planes[5].D(), 3.4028234663852886e38);
        // Twenty pixels to the right is outside the right plane only.
        CPoint3d outside;
        view.UnProject(CPoint3d(window.X() + 20, window.Y(), window.Z()), outside);
        EXPECT_GT(planes[1].SignedDistanceTo(outside), 0.0);
        EXPECT_LT(planes[0].SignedDistanceTo(outside), 0.0);
        // The rectangle form orders its corners.
        CPlane same[6];
        view.GetPickPlanes(CPoint2d(window.X() + 5, window.Y() + 5), CPoint2d(window.X() - 5, window.Y() - 5),
                           same);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(same[i].SignedDistanceTo(outside), planes[i].SignedDistanceTo(outside), 1e-9);

        view.UpdateFrustumPlanes();
        CPlane frustum[6];
        view.GetFrustumPlanes(frustum);
        for (int i = 0; i < 6; ++i)
            EXPECT_LT(frustum[i].SignedDistanceTo(CPoint3d(0, 0, 0)), 0.0) << "frustum plane " << i;
        EXPECT_GT(frustum[4].SignedDistanceTo(CPoint3d(0, -10.5, 0)), 0.0); // behind the eye
    }
}

TEST(ViewDefinitionTest, ResizingKeepsTheVisibleWidth)
{
    CViewDefinition view = MakeView(400, 200);
    EXPECT_EQ(view.ResizeViewport(400, 400), 30.0);
    EXPECT_NEAR(view.GetCamera().GetFOV(), 2 * std::atan(2 * kTan15) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(view.GetCamera().GetFOV(), 56.4, 0.05);

    CViewDefinition square = MakeView(400, 400);
    square.ResizeViewport(400, 200);
    EXPECT_EQ(square.GetCamera().GetFOV(), 30.0);
    int viewport[4];
    square.GetViewport(viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 200);

    CViewDefinition parallel = MakeView(400, 200, false);
    const double height = parallel.GetParallelHeight();
    EXPECT_EQ(parallel.ResizeViewport(400, 400), height);
    EXPECT_NEAR(parallel.GetParallelHeight(), 2 * height, 1e-12);

    // A first sizing from nothing changes no angle.
    CViewDefinition fresh(CPoint3d(0, -10, 0), CPoint3d(0, 0, 0), CVector3d(0, 0, 1));
    fresh.ResizeViewport(300, 600);
    EXPECT_EQ(fresh.GetCamera().GetFOV(), 30.0);

    // A camera frame of aspect 2 shown in 400 x 400 covers 400 x 200: going to 400 x 800 doubles the
    // relative height of what it covered before, against 4 x 2 by the whole viewport.
    CViewDefinition framed = MakeView(400, 400);
    CCamera camera = framed.GetCamera();
    camera.SetAspectRatio(2.0);
    framed.SetCamera(camera);
    framed.ResizeViewportToFrame(400, 800);
    EXPECT_NEAR(framed.GetCamera().GetFOV(), 2 * std::atan(4 * kTan15) * 180 / std::numbers::pi, 1e-9);
}

// A view of whole points sized on a screen of any density reads back the points a plain screen
// gives it: one rounding of its pixels, half a point away from zero; a scale that is none reads the
// pixels as points.
TEST(ViewDefinitionTest, TheViewportInPointsUndoesTheScreensRounding)
{
    const struct
    {
        int width, height; // pixels
        double scale;
        int pointsWide, pointsHigh;
    } rows[] = {
        {960, 683, 1.5, 640, 455},  // 455 points are 682.5 pixels, rounded up
        {1280, 910, 2.0, 640, 455}, //
        {640, 455, 1.0, 640, 455},  //
        {3, 1, 2.0, 2, 1},          // half a point away from zero
        {640, 455, 0.0, 640, 455},  // no scale
        {640, 455, NAN, 640, 455},  //
        {640, 455, -2.0, 640, 455}, //
        {100, 50, 0.5, 200, 100},   // fewer pixels than points
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " at " +
                     std::to_string(row.scale));
        const CViewDefinition view = MakeView(row.width, row.height);
        int width = -1, height = -1;
        view.GetViewportSizeInPoints(row.scale, width, height);
        EXPECT_EQ(width, row.pointsWide);
        EXPECT_EQ(height, row.pointsHigh);
    }
    // Far more points than an int holds stop at its largest.
    const CViewDefinition huge = MakeView(2000000000, 1);
    int width = 0, height = 0;
    huge.GetViewportSizeInPoints(1e-3, width, height);
    EXPECT_EQ(width, INT_MAX);
    EXPECT_EQ(height, 1000);
}

TEST(ViewDefinitionTest, CameraMoves)
{
    // Zooming a parallel view about a point by -1 or less leaves the height and moves the camera.
    CViewDefinition parallel = MakeView(400, 200, false);
    const double height = parallel.GetParallelHeight();
    parallel.ZoomAbout(CPoint2d(300, 100), 10.0, -1.0);
    EXPECT_EQ(parallel.GetParallelHeight(), height);
    EXPECT_NE(parallel.GetCamera().GetEye().X(), 0.0);
    CViewDefinition halved = MakeView(400, 200, false);
    CPoint3d under;
    halved.UnProject(CPoint3d(300, 100, 0.5), under);
    halved.ZoomAbout(CPoint2d(300, 100), 10.0, -0.5);
    EXPECT_NEAR(halved.GetParallelHeight(), height / 2, 1e-12);
    CPoint3d window;
    halved.Project(under, window);
    EXPECT_NEAR(window.X(), 300.0, 1e-6); // the point under the cursor stays there

    CViewDefinition view = MakeView(400, 200);
    view.Zoom(10.0, 0.5); // out: 5 units back
    EXPECT_NEAR(view.GetCamera().GetEye().Y(), -15.0, 1e-9);
    view.OrbitAbout(CPoint3d(0, 0, 0), CVector3d(0, 0, 1), std::numbers::pi / 2);
    EXPECT_NEAR(view.GetCamera().GetEye().X(), 15.0, 1e-9);
    EXPECT_NEAR(view.GetCamera().GetEye().Y(), 0.0, 1e-9);
    EXPECT_NEAR(view.GetXAxis().Y(), 1.0, 1e-12);
    view.RotateAboutViewAxis(2, 90.0); // about the up axis (+Z) through the target
    EXPECT_NEAR(view.GetCamera().GetEye().Y(), 15.0, 1e-9);
    view.MoveCamera(CVector3d(1, 0, 0));
    EXPECT_NEAR(view.GetCamera().GetTarget().X(), -1.0, 1e-9);

    CViewDefinition flat = MakeView(400, 200);
    flat.Set2d(true, 1.0, 0.0, 0.0);
    flat.Zoom(1.0, -0.5);
    EXPECT_EQ(flat.GetCamera().Get2dScale(), 0.5);
    flat.Pan2d(100, 50);
    EXPECT_DOUBLE_EQ(flat.GetCamera().Get2dXCenter(), 0.25);
    EXPECT_DOUBLE_EQ(flat.GetCamera().Get2dYCenter(), 0.25);
    flat.Zoom2dTo(200, 100, 2.0); // the viewport centre: only the scale changes
    EXPECT_DOUBLE_EQ(flat.GetCamera().Get2dScale(), 1.0);
    EXPECT_DOUBLE_EQ(flat.GetCamera().Get2dXCenter(), 0.25);
}

TEST(ViewDefinitionTest, LoadGLMatricesOnAHeadlessContext)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    // An odd viewport, so that the view's centre is the centre of one pixel.
    CViewDefinition view(CPoint3d(3, -7, 2), CPoint3d(1, 1, 1), CVector3d(0, 0, 1));
    view.SetViewportSize(15, 15);
    CBoundingBox3d box;
    box += CPoint3d(-2, -2, -2);
    box += CPoint3d(4, 4, 4);
    view.SetDepthRange(box);
    view.LoadGLMatrices();

    GLdouble projection[16];
    GLdouble modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    CTransformation expected;
    ASSERT_GT(view.GetCamera().GetViewTransformation(&expected, true), 0.0);
    double viewMatrix[16];
    expected.GetMatrix(viewMatrix);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(projection[i], view.GetProjectionMatrix()[i], 1e-5 * (1 + std::fabs(projection[i]))) << i;
        EXPECT_NEAR(modelView[i], viewMatrix[i], 1e-5 * (1 + std::fabs(modelView[i]))) << i;
    }

    glViewport(0, 0, 15, 15);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(1.0f);
    glColor3d(1, 1, 1);
    // The target, and a second point where the view says it lands.
    const CPoint3d other(2.5, 0, 1.5);
    CPoint3d window;
    ASSERT_TRUE(view.Project(other, window));
    glBegin(GL_POINTS);
    glVertex3d(1, 1, 1);
    glVertex3d(other.X(), other.Y(), other.Z());
    glEnd();
    glFinish();
    std::vector<unsigned char> pixels(16 * 16 * 4);
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto lit = [&](int x, int y) { return pixels[(y * 16 + x) * 4] > 128; }; // GL rows from the bottom
    EXPECT_TRUE(lit(7, 7));
    const int ox = static_cast<int>(window.X());
    const int oy = static_cast<int>(15 - window.Y());
    EXPECT_TRUE(ox != 7 || oy != 7);
    EXPECT_TRUE(lit(ox, oy)) << ox << "," << oy;
    int litCount = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            litCount += lit(x, y) ? 1 : 0;
    EXPECT_EQ(litCount, 2);
}

} // namespace
