/*
 * Checks how the proxy view of a CHlr run splits its work between a real view and the run itself.
 * Questions, matrix stacks and most state go on to the real view, while Begin/Vertex/End
 * primitives, DrawText and DepthFunc end up in the run. The tests call the proxy and then look at
 * both ends: the log and state of a recording view, and the pieces, text lines or flags of the
 * run. Tests that capture primitives or text first call BuildItemIndex. The picture test stands
 * outside the fixture because it needs a current GL context.
 */
#include "hlr/hlrsketchview.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/line3d.h"
#include "hlr/hlr.h"
#include "model/draw/gltextcache.h"
#include "model/entity/layer.h"
#include "model/materials/dib.h"
#include "model/root/activeview.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/font.h"
#include "model/undo/undomanager.h"
#include "tests/hlr/hlritems_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{
using kvtest::PieceRecorder;

// Joins a recording view, a run bound to it and a recorder for the pieces the run puts out. Member
// order matters: the view holds a pointer to the definition and the run is bound to the view, so
// each is declared before its user and destroyed after it.
class HlrProxyTest : public ::testing::Test
{
protected:
    HlrProxyTest() : definition(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CVector3d(0, 1, 0))
    {
        definition.SetViewport(0, 0, 800, 600);
        // The view hands out this very address, which lets a test compare pointers to prove that
        // the proxy returned the real view's definition and not a copy.
        view.answers.pViewDefinition = &definition;
        kvtest::PreparePlainRun(run, out);
        run.SetView(&view);
    }

    // Returns the run's own proxy by reference, so after run.SetView() the same call answers for
    // the newly bound view.
    CHlrSketchView& Proxy() { return run.GetProxy(); }

    // Declared first, so it is constructed before and destroyed after the other members and spans
    // everything a test builds.
    CUndoSuspend noUndo;
    CViewDefinition definition;
    kvtest::RecordingView view;
    CHlr run;
    PieceRecorder out;
};

// ---- binding

TEST_F(HlrProxyTest, TheRunDrawsThroughItsProxyBoundToTheGivenOrTheActiveView)
{
    // The run gives out its proxy, not the view it was bound to, so code that draws through
    // GetView() is captured. The cast makes both sides the same pointer type for the comparison.
    EXPECT_EQ(run.GetView(), static_cast<ISketchView*>(&run.GetProxy()));
    EXPECT_EQ(Proxy().GetRealView(), &view);
    EXPECT_EQ(Proxy().GetHlr(), &run);
    EXPECT_TRUE(run.IsViewGiven());

    // Without a view the active document view is taken, again at every binding.
    kvtest::RecordingView first, second;
    // A second run keeps the fixture's binding out of this test. It is declared after the two
    // views, so it is gone before they are.
    CHlr unbound;
    // The active view is state outside this test. It points at a local from here on, and the last
    // block sets it back to null before the locals die.
    SetActiveView(&first);
    unbound.SetView(nullptr);
    EXPECT_FALSE(unbound.IsViewGiven());
    EXPECT_EQ(unbound.GetProxy().GetRealView(), &first);
    EXPECT_EQ(unbound.GetView(), static_cast<ISketchView*>(&unbound.GetProxy()));
    SetActiveView(&second);
    // The active view is looked up when SetView runs, so a new one is picked up by binding again.
    unbound.SetView(nullptr);
    EXPECT_EQ(unbound.GetProxy().GetRealView(), &second);

    // No view at all: nothing to print from, the run stays unbound.
    SetActiveView(nullptr);
    unbound.SetView(nullptr);
    // Null, rather than a proxy with nothing behind it, is how a caller recognises an unbound run.
    EXPECT_EQ(unbound.GetView(), nullptr);
    EXPECT_EQ(unbound.SetViewExtents(nullptr), nullptr);
}

// ---- questions answered by the real view

TEST_F(HlrProxyTest, EveryForwardedOperationReachesTheRealView)
{
    // Two opposite corners give the box a real extent for the DrawBox and DrawBoxEdges rows.
    CBoundingBox3d box;
    box.Add(CPoint3d(0, 0, 0));
    box.Add(CPoint3d(1, 1, 1));
    CColor colour(1, 2, 3, 255);
    POINT point{3, 4};
    CPoint3d screen;
    // One row per operation. The name has to match the text the recording view logs for that call,
    // since the check counts log entries by this string.
    struct Case
    {
        const char* name;
        std::function<void(CHlrSketchView&)> call;
    };
    // The rows check routing only, which is why null and default arguments will do. They run in
    // order against one view, so where a push and its pop are both listed the push comes first.
    // Lambdas that capture do so by reference, which holds because the table is used up within
    // this function.
    const std::vector<Case> cases = {
        {"PushTransform", [](CHlrSketchView& p) { p.PushTransform(CTransformation(), false); }},
        {"PopTransform", [](CHlrSketchView& p) { p.PopTransform(false); }},
        {"IsTransformActive", [](CHlrSketchView& p) { p.IsTransformActive(); }},
        {"GetInverseTransformation", [](CHlrSketchView& p) { p.GetInverseTransformation(); }},
        {"GetLocalEyePoint", [](CHlrSketchView& p) { p.GetLocalEyePoint(); }},
        {"GetLocalViewDirection", [](CHlrSketchView& p) { p.GetLocalViewDirection(); }},
        {"PushLocalView",
         [](CHlrSketchView& p) { p.PushLocalView(CPoint3d(0, 0, 5), CUnitVector3d(0, 0, -1)); }},
        {"GetGeomFilter", [](CHlrSketchView& p) { p.GetGeomFilter(); }},
        {"ClearGeomFilters", [](CHlrSketchView& p) { p.ClearGeomFilters(); }},
        {"PushSectionPlane", [](CHlrSketchView& p) { p.PushSectionPlane(nullptr, false); }},
        {"PopSectionPlane", [](CHlrSketchView& p) { p.PopSectionPlane(false); }},
        {"GetActiveSectionPlaneStack", [](CHlrSketchView& p) { p.GetActiveSectionPlaneStack(); }},
        {"GetModel", [](CHlrSketchView& p) { p.GetModel(); }},
        {"GetPickRay", [&](CHlrSketchView& p) { p.GetPickRay(point); }},
        {"PixelsToModel", [](CHlrSketchView& p) { p.PixelsToModel(3, CPoint3d()); }},
        {"SetPixelScale", [](CHlrSketchView& p) { p.SetPixelScale(2.0); }},
        {"GetPixelScale", [](CHlrSketchView& p) { p.GetPixelScale(); }},
        {"PixelsToLocalModel", [](CHlrSketchView& p) { p.PixelsToLocalModel(3, CPoint3d()); }},
        {"ModelToScreen", [&](CHlrSketchView& p) { p.ModelToScreen(CPoint3d(), &screen); }},
        {"ScreenToModel", [&](CHlrSketchView& p) { p.ScreenToModel(CPoint3d(), &screen); }},
        {"GetSelectionDisplayMode", [](CHlrSketchView& p) { p.GetSelectionDisplayMode(); }},
        {"GetLevelOfDetail", [](CHlrSketchView& p) { p.GetLevelOfDetail(); }},
        {"GetLevelOfDetailTime", [](CHlrSketchView& p) { p.GetLevelOfDetailTime(); }},
        {"GetLastFrameTime", [](CHlrSketchView& p) { p.GetLastFrameTime(); }},
        {"GetAverageFrameTime", [](CHlrSketchView& p) { p.GetAverageFrameTime(); }},
        {"SetFrameDelay", [](CHlrSketchView& p) { p.SetFrameDelay(0.5); }},
        {"IsAccelerated", [](CHlrSketchView& p) { p.IsAccelerated(); }},
        {"DrawLine", [](CHlrSketchView& p) { p.DrawLine(CPoint3d(), CPoint3d(1, 0, 0)); }},
        {"DrawStyledLine",
         [&](CHlrSketchView& p) { p.DrawStyledLine(CPoint3d(), CPoint3d(1, 0, 0), colour, 2.0, 0); }},
        {"DrawArrowLine",
         [&](CHlrSketchView& p) { p.DrawArrowLine(CPoint3d(), CPoint3d(1, 0, 0), colour, 0, true, false); }},
        {"DrawBox", [&](CHlrSketchView& p) { p.DrawBox(box, 1.0); }},
        {"DrawBoxEdges", [&](CHlrSketchView& p) { p.DrawBoxEdges(box, CPoint3d(), colour, colour, 1.0, 0); }},
        {"DrawInfiniteLine",
         [&](CHlrSketchView& p) {
             p.DrawInfiniteLine(tavrel::geometry::CLine3d(CPoint3d(), CPoint3d(1, 0, 0)), 0, true, colour,
                                1.0);
         }},
        {"ResetDrawState", [](CHlrSketchView& p) { p.ResetDrawState(); }},
        {"SetLineWidth", [](CHlrSketchView& p) { p.SetLineWidth(2.0); }},
        {"GetLineWidth", [](CHlrSketchView& p) { p.GetLineWidth(); }},
        {"SetLineStipple", [](CHlrSketchView& p) { p.SetLineStipple(0x3333); }},
        {"GetLineStipple", [](CHlrSketchView& p) { p.GetLineStipple(); }},
        {"IsLineStippled", [](CHlrSketchView& p) { p.IsLineStippled(); }},
        {"SetLighting", [](CHlrSketchView& p) { p.SetLighting(true); }},
        {"MakeCurrent", [](CHlrSketchView& p) { p.MakeCurrent(); }},
        {"PushInstance", [](CHlrSketchView& p) { p.PushInstance(nullptr); }},
        {"PopInstance", [](CHlrSketchView& p) { p.PopInstance(); }},
        {"GetInstancePathDepth", [](CHlrSketchView& p) { p.GetInstancePathDepth(); }},
        {"GetInstancePath", [](CHlrSketchView& p) { p.GetInstancePath(); }},
        {"IsComponentFaded", [](CHlrSketchView& p) { p.IsComponentFaded(); }},
        {"ApplyComponentFade", [&](CHlrSketchView& p) { p.ApplyComponentFade(colour); }},
        {"IsHiddenByComponentContext", [](CHlrSketchView& p) { p.IsHiddenByComponentContext(nullptr); }},
        {"GetComponentColorMode", [](CHlrSketchView& p) { p.GetComponentColorMode(); }},
        {"PushComponentColorMode", [](CHlrSketchView& p) { p.PushComponentColorMode(kCCInactive); }},
        {"PopComponentColorMode", [](CHlrSketchView& p) { p.PopComponentColorMode(); }},
        {"BeginComponentContext", [](CHlrSketchView& p) { p.BeginComponentContext(nullptr); }},
        {"EndComponentContext", [](CHlrSketchView& p) { p.EndComponentContext(); }},
        {"GetLineWidthScale", [](CHlrSketchView& p) { p.GetLineWidthScale(); }},
        {"SetLineWidthScale", [](CHlrSketchView& p) { p.SetLineWidthScale(2.0); }},
        {"GetCurrentDisplayList", [](CHlrSketchView& p) { p.GetCurrentDisplayList(); }},
        {"SetCurrentDisplayList", [](CHlrSketchView& p) { p.SetCurrentDisplayList(7); }},
        {"PopLayer", [](CHlrSketchView& p) { p.PopLayer(); }},
        {"PushMaterial", [](CHlrSketchView& p) { p.PushMaterial(nullptr); }},
        {"PopMaterial", [](CHlrSketchView& p) { p.PopMaterial(); }},
        {"GetGLMaterial", [](CHlrSketchView& p) { p.GetGLMaterial(); }},
        {"GetRenderingOptions", [](CHlrSketchView& p) { p.GetRenderingOptions(); }},
        {"GetForegroundColor", [](CHlrSketchView& p) { p.GetForegroundColor(); }},
        {"GetBackgroundColor", [](CHlrSketchView& p) { p.GetBackgroundColor(); }},
        {"GetAxisColorForDirection",
         [](CHlrSketchView& p) { p.GetAxisColorForDirection(CPoint3d(), CPoint3d(1, 0, 0)); }},
        {"GetAxisColor", [](CHlrSketchView& p) { p.GetAxisColor(1); }},
        {"SetupFog", [](CHlrSketchView& p) { p.SetupFog(false); }},
        {"ResetOpenGL", [](CHlrSketchView& p) { p.ResetOpenGL(); }},
        {"GetOutputFlag", [](CHlrSketchView& p) { p.GetOutputFlag(); }},
        {"SetOutputFlag", [](CHlrSketchView& p) { p.SetOutputFlag(true); }},
        {"GetFont", [](CHlrSketchView& p) { p.GetFont(); }},
        {"SetStoredViewportSize", [](CHlrSketchView& p) { p.SetStoredViewportSize(640, 480); }},
        {"GetStoredViewportSize", [&](CHlrSketchView& p) { p.GetStoredViewportSize(point.x, point.y); }},
        {"ScreenToDevice", [](CHlrSketchView& p) { p.ScreenToDevice(tavrel::geometry::CPoint2d(1, 2)); }},
        {"DeviceToScreen", [](CHlrSketchView& p) { p.DeviceToScreen(tavrel::geometry::CPoint2d(1, 2)); }},
        {"SetStoredFrustum", [](CHlrSketchView& p) { p.SetStoredFrustum(-1, 1, -1, 1); }},
        {"GetStoredFrustum",
         [](CHlrSketchView& p)
         {
             double l = 0, r = 0, b = 0, t = 0;
             p.GetStoredFrustum(&l, &r, &b, &t);
         }},
        {"Invalidate", [](CHlrSketchView& p) { p.Invalidate(false); }},
        {"WindowHook1", [&](CHlrSketchView& p) { p.WindowHook1(point); }},
        {"WindowHook2", [](CHlrSketchView& p) { p.WindowHook2(); }},
        {"WindowHook3", [](CHlrSketchView& p) { p.WindowHook3(); }},
    };
    for (const Case& c : cases)
    {
        // Clearing first makes the count belong to this row alone: 0 means the call never arrived,
        // 2 that it was forwarded twice. EXPECT lets the remaining rows run after a failure, and
        // the printed name tells which row it was.
        view.ClearLog();
        c.call(Proxy());
        EXPECT_EQ(view.Count(c.name), 1) << c.name;
    }
}

// Goes beyond the call log: what is set through the proxy is read back from the view, and what the
// view answers is read back through the proxy.
TEST_F(HlrProxyTest, AnswersComeBackFromTheRealViewUnchanged)
{
    CLayer layer;
    // Chosen to differ from the 800 x 600 viewport of the definition, so a size taken from there
    // would not pass.
    view.answers.viewportWidth = 321;
    view.answers.viewportHeight = 123;
    view.answers.foregroundColor = CColor(9, 8, 7, 255);

    // The layer the proxy pushes is the real view's current one.
    Proxy().PushLayer(&layer);
    EXPECT_EQ(view.GetCurrentLayer(), &layer);
    EXPECT_EQ(Proxy().GetCurrentLayer(), &layer);
    Proxy().PopLayer();
    EXPECT_EQ(view.GetCurrentLayer(), nullptr);

    // Three different offsets, so swapped axes would show up in the comparison.
    const CTransformation shift = CTransformation::Translation(CVector3d(1, 2, 3));
    Proxy().PushTransform(shift, true);
    EXPECT_EQ(view.TransformDepth(), 1);
    EXPECT_TRUE(Proxy().GetTransformation() == shift);
    Proxy().PopTransform(true);
    EXPECT_EQ(view.TransformDepth(), 0);

    Proxy().SetColor(CColor(10, 20, 30, 255));
    EXPECT_EQ(view.state.color, CColor(10, 20, 30, 255));
    EXPECT_EQ(Proxy().GetColor(), CColor(10, 20, 30, 255));

    int width = 0, height = 0;
    Proxy().GetViewportSize(width, height);
    EXPECT_EQ(width, 321);
    EXPECT_EQ(height, 123);
    EXPECT_EQ(Proxy().GetForegroundColor(), CColor(9, 8, 7, 255));
    EXPECT_EQ(Proxy().GetViewDefinition(), &definition);
    // A const reference can only reach const member functions, so this checks the const form of
    // the getter as well.
    const CHlrSketchView& constProxy = Proxy();
    EXPECT_EQ(constProxy.GetViewDefinition(), &definition);
}

// A view that draws a large picture piece by piece answers for the whole picture; the proxy passes
// its answers on rather than the single piece's.
TEST_F(HlrProxyTest, TheWholePicturesAnswersComeFromTheRealView)
{
    // Overrides just the three answers about the whole picture. The numbers agree with each other:
    // 3200 / 800 and 2400 / 600 are both 4, the screen scale, and the 8 x 6 frustum has the same
    // 4:3 shape.
    struct PieceView : kvtest::RecordingView
    {
        bool GetPictureFrustum(double& left, double& right, double& bottom, double& top) override
        {
            left = -4;
            right = 4;
            bottom = -3;
            top = 3;
            return true;
        }
        void GetPictureSize(int& width, int& height) override
        {
            width = 3200;
            height = 2400;
        }
        double GetScreenScale() override { return 4.0; }
    } pieces;
    pieces.answers.pViewDefinition = &definition;
    run.SetView(&pieces);
    double l = 0, r = 0, b = 0, t = 0;
    EXPECT_TRUE(Proxy().GetPictureFrustum(l, r, b, t));
    EXPECT_EQ(std::vector<double>({l, r, b, t}), std::vector<double>({-4, 4, -3, 3}));
    int width = 0, height = 0;
    Proxy().GetPictureSize(width, height);
    EXPECT_EQ(width, 3200);
    EXPECT_EQ(height, 2400);
    EXPECT_EQ(Proxy().GetScreenScale(), 4.0);
    // The local view dies at the end of this test while the run lives on in the fixture, so the
    // run is bound back to the longer-lived view.
    run.SetView(&view);
}

// The proxy answers false whichever way the real view is set, and the zero count shows that it
// does not even ask.
TEST_F(HlrProxyTest, APrintIsDrawnAtFullDetail)
{
    view.state.bLevelOfDetailEnabled = true;
    EXPECT_FALSE(Proxy().IsLevelOfDetailEnabled());
    view.state.bLevelOfDetailEnabled = false;
    EXPECT_FALSE(Proxy().IsLevelOfDetailEnabled());
    EXPECT_TRUE(Proxy().IsPrinting());
    EXPECT_EQ(view.Count("IsLevelOfDetailEnabled"), 0);
}

// ---- what is captured instead of drawn

TEST_F(HlrProxyTest, AlwaysDepthSwitchesHidingOffWithoutTouchingGL)
{
    struct Case
    {
        int func;
        bool bNoHiding;
    };
    // Switching back and forth shows that the flag follows the latest call and does not stick once
    // set. GL_ALWAYS ignores stored depth, whereas GL_LEQUAL and GL_LESS both compare against it.
    const Case cases[] = {{GL_ALWAYS, true}, {GL_LEQUAL, false}, {GL_ALWAYS, true}, {GL_LESS, false}};
    for (const Case& c : cases)
    {
        Proxy().DepthFunc(c.func);
        EXPECT_EQ(run.IsNoHiding(), c.bNoHiding) << c.func;
    }
    EXPECT_EQ(view.Count("DepthFunc"), 0);
}

// The placement is pushed onto the real view's stack, yet it must be applied to vertices that view
// never receives. With the shift (10, 20, 0), the vertex (0, 0, 0) arrives as (10, 20, 0) and (1,
// 0, 0) as (11, 20, 0).
TEST_F(HlrProxyTest, VerticesReachTheRunInModelCoordinatesOfTheRealViewsStack)
{
    run.BuildItemIndex();
    // A component placement pushed while drawing lands on the real view and moves the vertices.
    Proxy().PushTransform(CTransformation::Translation(CVector3d(10, 20, 0)), true);
    Proxy().Begin(GL_LINES);
    Proxy().Vertex(CPoint3d(0, 0, 0));
    // The overload with three numbers has to take the same path as the one with a point; GL_LINES
    // then joins the two vertices into one segment.
    Proxy().Vertex(1.0, 0.0, 0.0);
    Proxy().End();
    Proxy().PopTransform(true);
    // Counts cannot be negative, so a sum of zero means none of the three calls was forwarded.
    EXPECT_EQ(view.Count("Begin") + view.Count("Vertex") + view.Count("End"), 0);
    // ASSERT stops the test here if nothing came out, because the next lines index the first
    // piece.
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_TRUE(out.pieces[0].from.IsEqual(CPoint3d(10, 20, 0), 1e-9));
    EXPECT_TRUE(out.pieces[0].to.IsEqual(CPoint3d(11, 20, 0), 1e-9));
}

TEST_F(HlrProxyTest, TextWithoutACacheIsStillHandedToTheRun)
{
    CKvFont font;
    font.Set(u"DejaVu Sans", false, false, 12, false, 1.0);
    run.BuildItemIndex();
    Proxy().DrawText(&font, CPoint3d(0, 0, 0), CString(u"Plan"), 0, 0, nullptr, false, true, false, nullptr,
                     false, nullptr);
    ASSERT_EQ(run.GetTextLines().size(), 1u);
    EXPECT_EQ(run.GetTextLines()[0]->m_text, CString(u"Plan"));
    // Only the sign is checked, as the exact width depends on the font's metrics.
    EXPECT_GT(run.GetTextLines()[0]->m_width, 0.0);
    EXPECT_EQ(view.Count("DrawText"), 0);
}

// ---- the picture of a tilted text

TEST(HlrProxyPicture, ATextIsRenderedIntoAPictureOfTheAskedSize)
{
    // Declared first so that the context outlives everything below that uses GL.
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CUndoSuspend noUndo;
    // A parallel view whose frustum holds the text block drawn at the origin in pixel units.
    CViewDefinition definition(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    definition.SetViewport(0, 0, 800, 600);
    definition.SetPerspective(false);
    definition.SetUseForcedNearFar(true, 1.0, 1000.0);
    // The frustum spans 90 x 30 units, the same numbers as the picture size asked for below, so
    // one unit covers one pixel. The text lies at z = 0, 100 from the eye and well inside the
    // forced near and far range of 1 to 1000.
    definition.SetAdjustedFrustum(true, 0.0, 90.0, 0.0, 30.0);
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &definition;
    CHlr run;
    run.SetView(&view);
    // The model-view matrix of the caller's context is the one the text is drawn with.
    CTransformation camera;
    definition.GetCamera().GetViewTransformation(&camera, true);
    double modelView[16];
    camera.GetMatrix(modelView);
    glMatrixMode(GL_MODELVIEW);
    // Has to be loaded before RenderTextImage, which draws with the matrix it finds in the current
    // context.
    glLoadMatrixd(modelView);
    CKvFont font;
    font.Set(u"DejaVu Sans", false, false, 24, false, 1.0);
    const CColor red(255, 0, 0, 255);
    // The caller owns the returned picture, hence the unique_ptr.
    std::unique_ptr<CDib> pImage(
        run.GetProxy().RenderTextImage(90, 30, &font, CString(u"Tilt"), 0, 0, &red, nullptr));
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetWidth(), 90);
    EXPECT_EQ(pImage->GetHeight(), 30);
    // Text in the asked colour on white.
    const CColor average = pImage->GetAverageColor();
    // Red on white leaves the red channel at 255 and lowers green and blue by the same amount,
    // even on blended edge pixels. An all-white picture has equal channels and fails here; a gap
    // of 5 needs roughly 2 percent of the area covered, as 5 / 255 is about 0.02.
    EXPECT_GT(average.GetRed(), average.GetGreen() + 5);
    EXPECT_EQ(average.GetGreen(), average.GetBlue());
    // The real view rebuilds what it cached for its own context.
    EXPECT_EQ(view.Count("ResetOpenGL"), 1);
    // Nothing to draw into: no picture.
    EXPECT_EQ(run.GetProxy().RenderTextImage(0, 30, &font, CString(u"Tilt"), 0, 0, &red, nullptr), nullptr);
}
} // namespace
