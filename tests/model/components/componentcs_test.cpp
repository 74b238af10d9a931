/*
 * Draws coordinate axes into a view that records its calls, and compares the recorded calls with
 * the expected ones. Axis length is given in pixels and turned into model units by the view's
 * scale. The axes appear as styled lines or, on request, as flat ribbons turned to the eye.
 */
#include "model/components/componentcs.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "geometry/transformation.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "tests/support/model_helpers.h"
#include "tests/support/recordingview_helpers.h"

using namespace tavrel::geometry;

namespace
{

// The axes drawn are the view's own, no part of the model: made and moved with no undo recording.
using ComponentCSTest = UnrecordedModelTest;

TEST_F(ComponentCSTest, AxesOfNoLengthOrInTheItemBufferDrawNothing)
{
    kvtest::RecordingView view;
    // The arguments are ribbon width, axis length in pixels, glued, depth test and ribbons. Here
    // the length of 0 alone prevents drawing; the second axes have a length but meet the item
    // buffer mode.
    CComponentCS root(1.0 / 15.0, 0, false, true, false);
    root.Draw(&view);
    CComponentCS axes(1.0 / 15.0, 100, false, true, false);
    view.answers.drawMode = kDrawItemBuffer;
    axes.Draw(&view);
    EXPECT_EQ(view.Commands(), "");
}

TEST_F(ComponentCSTest, GluedAxesShowACrossInsteadOfZ)
{
    struct Case
    {
        bool bGlued;
        const char* lines;
    };
    // One pixel is 0.01 model units: 100 pixels make an axis of length 1.
    const Case cases[] = {
        {false, "DrawStyledLine((0, 0, 0), (1, 0, 0), rgba(178, 0, 0, 255), 3, 0x0000)\n"
                "DrawStyledLine((0, 0, 0), (0, 1, 0), rgba(0, 178, 0, 255), 3, 0x0000)\n"
                "DrawStyledLine((0, 0, 0), (0, 0, 1), rgba(0, 0, 178, 255), 3, 0x0000)"},
        {true, "DrawStyledLine((0, 0, 0), (1, 0, 0), rgba(178, 0, 0, 255), 3, 0x0000)\n"
               "DrawStyledLine((0, 0, 0), (0, 1, 0), rgba(0, 178, 0, 255), 3, 0x0000)\n"
               "DrawStyledLine((-0.25, -0.25, 0), (0.25, 0.25, 0), rgba(0, 0, 178, 255), 3, 0x0000)\n"
               "DrawStyledLine((0.25, -0.25, 0), (-0.25, 0.25, 0), rgba(0, 0, 178, 255), 3, 0x0000)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bGlued);
        kvtest::RecordingView view;
        CComponentCS axes(1.0 / 15.0, 100, c.bGlued, true, false);
        axes.SetTransformation(CTransformation::Translation(CVector3d(5, 0, 0)));
        axes.Draw(&view);
        EXPECT_EQ(view.Commands({"DrawStyledLine"}), c.lines);
        // The line coordinates stay local, and the shift of 5 reaches the view only through the
        // pushed transform. Each push needs its pop, and the line width goes back to 1.
        EXPECT_EQ(view.Commands({"PushTransform", "PopTransform", "SetLineWidth"}),
                  "PushTransform([1 0 0 5; 0 1 0 0; 0 0 1 0], true)\nPopTransform(true)\nSetLineWidth(1)");
        EXPECT_FALSE(view.IsTransformActive());
    }
}

TEST_F(ComponentCSTest, RibbonsFaceThePerspectiveEye)
{
    CViewDefinition definition;
    CCamera camera = definition.GetCamera();
    camera.SetEyeTargetUp(CPoint3d(3, -7, 5), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1));
    camera.SetPerspective(true);
    definition.SetCamera(camera);
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &definition;
    CComponentCS axes(1.0 / 15.0, 25, false, true, true);
    axes.Draw(&view);
    const auto quads = view.log.CallsOf("Vertex");
    // Three axes with four corners each, one Begin per axis.
    ASSERT_EQ(quads.size(), 12u);
    ASSERT_EQ(view.log.Count("Begin"), 3);
    const CVector3d toEye = CPoint3d(3, -7, 5) - CPoint3d(0, 0, 0);
    const CVector3d axesDir[3] = {CVector3d(1, 0, 0), CVector3d(0, 1, 0), CVector3d(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
    {
        SCOPED_TRACE(a);
        // start - n comes first, start + n second: their difference is the ribbon's width.
        double v[2][3];
        // The corners of axis a start at index 4 * a, so the Z axis uses 8 and 9 for its first
        // pair.
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(std::sscanf(quads[static_cast<size_t>(4 * a + k)].args.c_str(), "%lf, %lf, %lf",
                                  &v[k][0], &v[k][1], &v[k][2]),
                      3);
        const CVector3d width(v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]);
        // 25 pixels at 0.01 units give a length of 0.25; a fifteenth of that on both sides makes a
        // width of about 0.0333.
        EXPECT_NEAR(width.Length(), 2.0 * 0.25 / 15.0, 1e-6) << "the log keeps six digits";
        EXPECT_NEAR(width.Dot(axesDir[a]), 0.0, 1e-6);
        // A width at right angles to both the axis and the eye direction means the ribbon shows
        // its flat side. The tolerance is wider because toEye is about 9 units long and scales up
        // the rounding.
        EXPECT_NEAR(width.Dot(toEye), 0.0, 1e-5);
    }
}

TEST_F(ComponentCSTest, ResetKeepsThePlacement)
{
    // Each setting starts different from its value after Reset, so every check below proves a
    // change. Only the origin must survive.
    CComponentCS axes(0.5, 25, true, false, true);
    axes.m_bShowBounds = true;
    axes.SetTransformation(CTransformation::Translation(CVector3d(1, 2, 3)));
    axes.Reset();
    EXPECT_EQ(axes.GetAxisPixels(), 0);
    EXPECT_FALSE(axes.IsGlued());
    EXPECT_TRUE(axes.GetDepthTest());
    EXPECT_FALSE(axes.GetRibbons());
    EXPECT_DOUBLE_EQ(axes.GetRibbonWidth(), 1.0 / 15.0);
    EXPECT_FALSE(axes.m_bShowBounds);
    EXPECT_EQ(axes.GetOrigin(), CPoint3d(1, 2, 3));
}

} // namespace
