#include "tests/support/gltestview_helpers.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "tests/support/gltesting.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

constexpr CColor kWhite(255, 255, 255, 255);
constexpr CColor kBlack(0, 0, 0, 255);
constexpr CColor kRed(255, 0, 0, 255);
constexpr CColor kBlue(0, 0, 255, 255);

// A 64 x 64 view looking down -z from 32 units with a 90 degree field of view: the plane z = 0 shows
// 64 x 64 units, one unit a pixel, and a model point (x, y, 0) lands at window (32 + x, 32 - y) with y
// counted from the top. Pixel (col, row) covers window x col..col+1 and y row..row+1.
class GLTestViewTest : public testing::Test
{
protected:
    GLTestViewTest() : view(64, 64)
    {
        view.SetCamera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
    }

    kvtest::GLTestView view;
};

} // namespace

TEST_F(GLTestViewTest, TheCameraMapsModelPointsWhereItsGeometryPredicts)
{
    KV_REQUIRE_GL(view);
    CPoint3d screen;
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(10, 5, 0), &screen));
    EXPECT_NEAR(screen.m_x, 42.0, 1e-9);
    EXPECT_NEAR(screen.m_y, 27.0, 1e-9);
    // Behind the eye there is no image.
    EXPECT_FALSE(view.ModelToScreen(CPoint3d(0, 0, 40), &screen));

    // One pixel is one unit at the depth of z = 0 and two units twice as far.
    EXPECT_NEAR(view.PixelsToModel(4, CPoint3d(0, 0, 0)), 4.0, 1e-9);
    EXPECT_NEAR(view.PixelsToModel(1, CPoint3d(0, 0, -32)), 2.0, 1e-9);
    EXPECT_EQ(view.PixelsToModel(0, CPoint3d(0, 0, 0)), 0.0);

    // The pick ray leaves the eye through the window point.
    const tavrel::geometry::CRay3d ray = view.GetPickRay(POINT{42, 27});
    const CVector3d toPoint(10, 5, -32);
    const CVector3d direction(ray.GetDirection());
    const double along =
        toPoint.m_x * direction.m_x + toPoint.m_y * direction.m_y + toPoint.m_z * direction.m_z;
    EXPECT_NEAR(along * along, 10 * 10 + 5 * 5 + 32 * 32, 1e-6);

    // Back from the window with the depth of a projected point.
    ASSERT_TRUE(view.ModelToScreen(CPoint3d(-7, 3, 0), &screen));
    CPoint3d model;
    ASSERT_TRUE(view.ScreenToModel(screen, &model));
    EXPECT_NEAR(model.m_x, -7.0, 1e-6);
    EXPECT_NEAR(model.m_y, 3.0, 1e-6);
    EXPECT_NEAR(model.m_z, 0.0, 1e-6);
}

TEST_F(GLTestViewTest, ALineLandsOnThePredictedRowInItsWidthAndStipple)
{
    KV_REQUIRE_GL(view);
    view.BeginFrame(kWhite);
    // y = 10.5 is the centre of row 21; x -16..16 spans columns 16..47.
    view.DrawLine(CPoint3d(-16, 10.5, 0), CPoint3d(16, 10.5, 0));
    EXPECT_EQ(view.ReadPixel(30, 21), kBlack);
    EXPECT_EQ(view.ReadPixel(30, 20), kWhite);
    EXPECT_EQ(view.ReadPixel(30, 22), kWhite);
    EXPECT_EQ(view.ReadPixel(12, 21), kWhite);
    EXPECT_EQ(view.ReadPixel(52, 21), kWhite);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(view.InkBox(kWhite, left, top, right, bottom));
    EXPECT_EQ(top, 21);
    EXPECT_EQ(bottom, 21);
    EXPECT_NEAR(left, 16, 1);
    EXPECT_NEAR(right, 47, 1);

    // Five pixels wide about row 21, in the styled line's colour.
    view.BeginFrame(kWhite);
    view.DrawStyledLine(CPoint3d(-16, 10.5, 0), CPoint3d(16, 10.5, 0), kRed, 5.0, 0);
    for (int row = 19; row <= 23; ++row)
        EXPECT_EQ(view.ReadPixel(30, row), kRed) << row;
    EXPECT_EQ(view.ReadPixel(30, 17), kWhite);
    EXPECT_EQ(view.ReadPixel(30, 25), kWhite);

    // 0x00FF: eight pixels drawn, eight left out, from the start of the line.
    view.BeginFrame(kWhite);
    view.SetLineStipple(0x00FF);
    view.DrawLine(CPoint3d(-16, 10.5, 0), CPoint3d(16, 10.5, 0));
    for (int x : {19, 20, 35, 36})
        EXPECT_EQ(view.ReadPixel(x, 21), kBlack) << x;
    for (int x : {27, 28, 43, 44})
        EXPECT_EQ(view.ReadPixel(x, 21), kWhite) << x;
    view.ResetDrawState();
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(GLTestViewTest, TrianglesFillWhereTheCameraPutsThemAndTheNearerWins)
{
    KV_REQUIRE_GL(view);
    view.BeginFrame(kWhite);
    // A red triangle at z = 0 covering window x 22..42, y 22..42 below its slanted sides.
    view.SetColor(kRed);
    view.Begin(GL_TRIANGLES);
    view.Vertex(-10, -10, 0);
    view.Vertex(10, -10, 0);
    view.Vertex(0, 10, 0);
    view.End();
    // A larger blue one behind it (37 units from the eye: 32 / 37 pixels a unit), drawn later, shows
    // only around it.
    view.SetColor(kBlue);
    view.Begin(GL_TRIANGLES);
    view.Vertex(-25, -20, -5);
    view.Vertex(25, -20, -5);
    view.Vertex(0, 25, -5);
    view.End();

    EXPECT_EQ(view.ReadPixel(32, 35), kRed);  // the centroid (0, -3.3)
    EXPECT_EQ(view.ReadPixel(32, 41), kRed);  // just above the base y = -10
    EXPECT_EQ(view.ReadPixel(32, 45), kBlue); // below the red base, (0.6, -15.6) on the blue one
    EXPECT_EQ(view.ReadPixel(2, 2), kWhite);  // beyond the blue apex
    EXPECT_GT(view.ReadDepth(32, 35), 0.0);
    EXPECT_LT(view.ReadDepth(32, 35), view.ReadDepth(32, 45));
}

TEST_F(GLTestViewTest, PlacementsAndPolygonOffsetsReachGL)
{
    KV_REQUIRE_GL(view);
    view.BeginFrame(kWhite);
    auto square = [&](CColor color)
    {
        view.SetColor(color);
        view.Begin(GL_QUADS);
        view.Vertex(-4, -4, 0);
        view.Vertex(4, -4, 0);
        view.Vertex(4, 4, 0);
        view.Vertex(-4, 4, 0);
        view.End();
    };
    // Moved 20 units right by a placement applied to GL: window x 48..56.
    view.PushTransform(CTransformation::Translation(CVector3d(20, 0, 0)), true);
    square(kBlue);
    // The same square again at equal depth: hidden by the depth test, shown when pulled forward.
    square(kRed);
    EXPECT_EQ(view.ReadPixel(52, 32), kBlue);
    view.PushPolygonOffset(true, -1.0, -1.0);
    square(kRed);
    view.PopPolygonOffset();
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    view.PopTransform(true);
    EXPECT_EQ(view.ReadPixel(52, 32), kRed);
    EXPECT_EQ(view.ReadPixel(32, 32), kWhite);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(view.Commands({"PushTransform", "PushPolygonOffset", "PopPolygonOffset", "PopTransform"}),
              "PushTransform([1 0 0 20; 0 1 0 0; 0 0 1 0], true)\n"
              "PushPolygonOffset(true, -1, -1)\n"
              "PopPolygonOffset()\n"
              "PopTransform(true)");
}
