// Primitives and texts that annotations draw on the run's view proxy, as the run captures them.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plane.h"
#include "hlr/hlr.h"
#include "model/draw/gltextcache.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/font.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/hlr/hlritems_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/recordingview_helpers.h"

using tavrel::geometry::CBoundingBox2d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{
using kvtest::AddRect;
using kvtest::PieceRecorder;

// Draws lines, polygons and texts through the proxy that a CHlr run puts in front of a view, and
// checks what the run makes of them: line pieces sent to a recorder, and faces, text lines and
// text pictures kept by the run. The proxy takes the geometry, while the colour comes from the
// recording view behind it. Items that may hide something go in first, then BuildItemIndex, then
// the drawing. Tests that vary the page, projection or options build a new run per case and share
// only the view, the font and the view definition.
class HlrCaptureTest : public ::testing::Test
{
protected:
    // The eye is at z = 100 looking down at the origin with y up, so a larger z is nearer the
    // viewer: a rectangle at z = 1 covers what is drawn at z = 0.
    HlrCaptureTest() : definition(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CVector3d(0, 1, 0))
    {
        definition.SetViewport(0, 0, 800, 600);
        view.answers.pViewDefinition = &definition;
        pModel = std::make_unique<CKorvantaModel>();
        CKorvantaModel::SetActiveModel(pModel.get());
        kvtest::PreparePlainRun(run, out);
        SetPage(-50, -50, 50, 50);
        run.SetView(&view);
        font.Set(u"DejaVu Sans", false, false, 12, false, 1.0);
    }
    // The active model is a raw pointer, so it is cleared here, before pModel deletes the model it
    // points to.
    ~HlrCaptureTest() override { CKorvantaModel::SetActiveModel(nullptr); }

    void SetPage(double x0, double y0, double x1, double y1)
    {
        CBoundingBox2d page;
        page.Add(CPoint2d(x0, y0));
        page.Add(CPoint2d(x1, y1));
        run.SetPageExtents(page);
    }
    // Drawing goes through the run's proxy and not through the view member: calls made on the view
    // directly would bypass the run and capture nothing.
    ISketchView& Proxy() { return *run.GetView(); }
    void Draw(int mode, const std::vector<CPoint3d>& vertices)
    {
        Proxy().Begin(mode);
        for (const CPoint3d& v : vertices)
            Proxy().Vertex(v);
        Proxy().End();
    }
    void DrawText(const CPoint3d& at, const CString& text, int justification = 0, bool bFrame = false)
    {
        Proxy().DrawText(&font, at, text, 0, justification, nullptr, bFrame, true, false, nullptr, false,
                         nullptr);
    }
    // The vertices come in the enumerator's order, which the polygon test relies on when it
    // compares by index. The caller owns the enumerator, and a null one gives an empty list.
    static std::vector<CPoint3d> FaceVertices(CFace* pFace)
    {
        std::vector<CPoint3d> points;
        std::unique_ptr<CEnumVertex> it(pFace->EnumVertices());
        CVertex* pVertex = nullptr;
        while (it && it->Next(pVertex))
            points.push_back(pVertex->GetPosition());
        return points;
    }

    // Members are destroyed in reverse order, so declaring this first keeps it in force until the
    // model is gone. For the same reason the run ends before the model, the view and the
    // definition it was given.
    CUndoSuspend noUndo;
    CViewDefinition definition;
    kvtest::RecordingView view;
    std::unique_ptr<CKorvantaModel> pModel;
    CHlr run;
    PieceRecorder out;
    CKvFont font;
};

// ---- lines

TEST_F(HlrCaptureTest, LinePrimitivesBecomeHiddenLineSegments)
{
    // No items were added, so nothing can hide a line and the pieces come out whole.
    run.BuildItemIndex();
    const CPoint3d a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), e(5, 5, 0);
    struct Case
    {
        const char* name;
        int mode;
        std::vector<CPoint3d> vertices;
        std::vector<std::pair<CPoint3d, CPoint3d>> pieces;
    };
    // A strip of n vertices gives n - 1 pieces, and a loop adds the one back to the start: a, b, c
    // give two and three. A loop of one vertex would close from a to a, and that piece of no
    // length must not appear. Points and filled modes give no pieces.
    const std::vector<Case> cases = {
        {"pairs, the odd last vertex ignored", GL_LINES, {a, b, c, d, e}, {{a, b}, {c, d}}},
        {"strip", GL_LINE_STRIP, {a, b, c}, {{a, b}, {b, c}}},
        {"loop, closed", GL_LINE_LOOP, {a, b, c}, {{a, b}, {b, c}, {c, a}}},
        {"loop of one vertex", GL_LINE_LOOP, {a}, {}},
        {"points", GL_POINTS, {a, b}, {}},
        {"triangles", GL_TRIANGLES, {a, b, c}, {}},
        {"quads", GL_QUADS, {a, b, c, d}, {}},
    };
    for (const Case& k : cases)
    {
        // The recorder is shared by the cases and keeps adding, so the pieces of the case before
        // would be counted too.
        out.pieces.clear();
        Draw(k.mode, k.vertices);
        // -1 stands for no open primitive; End must restore it even for the modes that yield
        // nothing.
        EXPECT_EQ(run.GetPrimitiveMode(), -1) << k.name;
        ASSERT_EQ(out.pieces.size(), k.pieces.size()) << k.name;
        for (size_t i = 0; i < k.pieces.size(); ++i)
        {
            EXPECT_TRUE(out.pieces[i].from.IsEqual(k.pieces[i].first, 1e-9)) << k.name << " " << i;
            EXPECT_TRUE(out.pieces[i].to.IsEqual(k.pieces[i].second, 1e-9)) << k.name << " " << i;
        }
    }
    // Captured faces pile up over the whole loop, so this one check shows that neither the
    // triangles nor the quads became a face.
    EXPECT_TRUE(run.GetCapturedFaces().empty());
}

TEST_F(HlrCaptureTest, CapturedLinesAreHiddenButNeverCutBySectionPlanes)
{
    // In front of half of the line; a section plane whose cut-away side holds the whole line.
    AddRect(run, 0, -1, 5, 1, 1);
    run.BuildItemIndex();
    CHlrClipPlane* pPlane = run.PushClipPlane();
    // The plane is z - 10 = 0, and the line at z = 0 gives -10, the negative side that clipping
    // removes. Were the plane applied, no piece would be left. The rectangle covers x from 0 to 5,
    // so hiding alone leaves -5 to 0.
    pPlane->Set(CPlane(0, 0, 1, -10), nullptr, CColor(0, 0, 255, 255));
    Draw(GL_LINES, {CPoint3d(-5, 0, 0), CPoint3d(5, 0, 0)});
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_TRUE(out.pieces[0].from.IsEqual(CPoint3d(-5, 0, 0), 1e-9));
    EXPECT_TRUE(out.pieces[0].to.IsEqual(CPoint3d(0, 0, 0), 1e-9));
    // Capturing must leave the caller's plane on top of the stack, or the pop below would take off
    // the wrong record.
    EXPECT_EQ(run.GetClipPlanes(), pPlane);
    run.PopClipPlane();
}

TEST_F(HlrCaptureTest, InRegionModeCapturedLinesAreDrawnOnTopInTheViewsColour)
{
    run.SetModes(false, true);
    run.BuildItemIndex();
    // The colour is set on the real view, behind the proxy's back, so the line matches only if the
    // run asks the view for its current colour.
    view.state.color = CColor(200, 10, 10, 255);
    Draw(GL_LINE_STRIP, {CPoint3d(0, 0, 0), CPoint3d(2, 0, 0)});
    EXPECT_TRUE(run.GetHlrEdges().empty());
    ASSERT_EQ(run.GetLines().size(), 1u);
    EXPECT_EQ(run.GetLines()[0]->m_color, CColor(200, 10, 10, 255));
}

// ---- polygons

TEST_F(HlrCaptureTest, PolygonsBecomeFacesOnlyWhenWhollyVisible)
{
    // The square lies 100 behind the print plane; the faces expected below are at z = 0, so
    // capture also flattens the polygon onto that plane.
    const std::vector<CPoint3d> square = {CPoint3d(0, 0, -100), CPoint3d(4, 0, -100), CPoint3d(4, 4, -100),
                                          CPoint3d(0, 4, -100)};
    struct Case
    {
        const char* name;
        std::vector<CPoint3d> polygon;
        bool bCoverCorner;          // an item in front of one corner
        bool bAlways;               // drawn with the always-passing depth function
        double perspective;         // print-space distance; negative: parallel
        double pageEdge;            // the page from -edge to edge
        std::vector<CPoint3d> face; // expected vertices; none: no face
    };
    // The covering rectangle starts at (3, 3) and hides only the corner (4, 4), yet the whole
    // polygon is refused: a face is never cut down to its visible part. The page case works alike,
    // as 4 lies past the edge at 3. In perspective the eye is 100 before the print plane and the
    // square 200 from the eye, so 4 becomes 4 * 100 / 200 = 2.
    const std::vector<Case> cases = {
        {"visible", square, false, false, -100, 50, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}},
        {"one corner behind a face", square, true, false, -100, 50, {}},
        {"behind a face, drawn always on top",
         square,
         true,
         true,
         -100,
         50,
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}},
        {"reaching past the page", square, false, false, -100, 3, {}},
        {"two vertices", {CPoint3d(0, 0, -100), CPoint3d(4, 0, -100)}, false, false, -100, 50, {}},
        {"perspective, halved at twice the distance",
         square,
         false,
         false,
         100,
         50,
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
    };
    for (const Case& k : cases)
    {
        CHlr r;
        PieceRecorder o;
        kvtest::PreparePlainRun(r, o);
        // The second value is the near plane's z, one unit short of the eye: 99 for an eye at 100.
        // The parallel cases pass 0.
        r.SetPrintSpace(k.perspective, k.perspective > 0 ? k.perspective - 1 : 0.0);
        CBoundingBox2d page;
        page.Add(CPoint2d(-k.pageEdge, -k.pageEdge));
        page.Add(CPoint2d(k.pageEdge, k.pageEdge));
        r.SetPageExtents(page);
        r.SetView(&view);
        if (k.bCoverCorner)
            AddRect(r, 3, 3, 10, 10, -1);
        r.BuildItemIndex();
        view.state.color = CColor(0, 128, 255, 255);
        // The depth function goes through the proxy, since the run has to know it: with GL_ALWAYS
        // the covering item no longer counts.
        r.GetView()->DepthFunc(k.bAlways ? GL_ALWAYS : GL_LEQUAL);
        r.GetView()->Begin(GL_POLYGON);
        for (const CPoint3d& v : k.polygon)
            r.GetView()->Vertex(v);
        r.GetView()->End();
        if (k.face.empty())
        {
            EXPECT_TRUE(r.GetCapturedFaces().empty()) << k.name;
            continue;
        }
        ASSERT_EQ(r.GetCapturedFaces().size(), 1u) << k.name;
        CFace* pFace = r.GetCapturedFaces()[0];
        EXPECT_EQ(pFace->GetMaterialColor(), CColor(0, 128, 255, 255)) << k.name;
        const std::vector<CPoint3d> vertices = FaceVertices(pFace);
        ASSERT_EQ(vertices.size(), k.face.size()) << k.name;
        // The loop runs round the face's normal, which looks away from the viewer.
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            // Walks the drawn order backwards from its second vertex: for four vertices, i = 0, 1,
            // 2, 3 compares with 1, 0, 3, 2. A change of the loop's start or direction in the
            // capture needs a change here.
            const CPoint3d& expected = k.face[(vertices.size() - i + 1) % vertices.size()];
            EXPECT_TRUE(vertices[i].IsEqual(expected, 1e-9)) << k.name << " " << i;
        }
        EXPECT_TRUE(out.pieces.empty()) << k.name;
    }
}

// ---- texts

TEST_F(HlrCaptureTest, ATextIsPrintedOnlyWhenItsBoxPassesTheTest)
{
    struct Case
    {
        const char* name;
        bool bHideObscured;
        bool bAlways;
        CPoint3d at;
        bool bFrame;
        size_t lines;
        size_t framePieces;
    };
    // The text's box is about 0.3 by 0.15 units; the face in front covers the left of the one at the
    // origin, and the page ends at x = 50.
    const CPoint3d clear(10, 10, 0), covered(0, 0, 0), pastPage(49.9, 0, 0);
    // The page test does not depend on the option: a box starting at 49.9 and about 0.3 wide ends
    // near 50.2, past 50, and is dropped either way. A refused text takes its frame along, so no
    // lone frame pieces remain; an accepted frame gives four, one per side.
    const std::vector<Case> cases = {
        {"clear", false, false, clear, false, 1, 0},
        {"clear, framed", false, false, clear, true, 1, 4},
        {"partly covered, option off", false, false, covered, false, 1, 0},
        {"partly covered, option on", true, false, covered, false, 0, 0},
        {"partly covered, option on, framed", true, false, covered, true, 0, 0},
        {"partly covered, option on, drawn always on top", true, true, covered, false, 1, 0},
        {"past the page, option off", false, false, pastPage, false, 0, 0},
        {"past the page, option on, framed", true, false, pastPage, true, 0, 0},
    };
    for (const Case& k : cases)
    {
        CHlr r;
        PieceRecorder o;
        kvtest::PreparePlainRun(r, o);
        CBoundingBox2d page;
        page.Add(CPoint2d(-50, -50));
        page.Add(CPoint2d(50, 50));
        r.SetPageExtents(page);
        r.SetView(&view);
        r.SetHideObscuredText(k.bHideObscured);
        AddRect(r, -1, -1, 0.05, 1, 1);
        r.BuildItemIndex();
        r.GetView()->DepthFunc(k.bAlways ? GL_ALWAYS : GL_LEQUAL);
        r.GetView()->DrawText(&font, k.at, CString(u"Plan"), 0, 0, nullptr, k.bFrame, true, false, nullptr,
                              false, nullptr);
        EXPECT_EQ(r.GetTextLines().size(), k.lines) << k.name;
        EXPECT_EQ(o.pieces.size(), k.framePieces) << k.name;
        // The obscured state is only for the text being tested and must be cleared again, also
        // after a text that was refused.
        EXPECT_FALSE(r.IsObscured()) << k.name;
        // The placement's two transformations are off the real view again.
        EXPECT_EQ(view.TransformDepth(), 0) << k.name;
    }
}

TEST_F(HlrCaptureTest, LinesOfATextAreJustifiedWithinItsBlock)
{
    run.BuildItemIndex();
    // Lines of different lengths make the shifts visible, and the empty one tests that a line
    // without characters still takes up its height.
    const CString text(u"Ground floor\nHall\n\nWC");
    std::vector<std::vector<CHlrTextLine>> byJustification;
    for (int justification = 0; justification < 3; ++justification)
    {
        CHlr r;
        PieceRecorder o;
        kvtest::PreparePlainRun(r, o);
        r.SetView(&view);
        r.BuildItemIndex();
        view.state.color = CColor(1, 2, 3, 255);
        r.GetView()->DrawText(&font, CPoint3d(1, 2, 0), text, 0, justification, nullptr, false, true, false,
                              nullptr, false, nullptr);
        ASSERT_EQ(r.GetTextLines().size(), 4u);
        std::vector<CHlrTextLine> lines;
        // The lines are copied by value because the run that owns them ends with this pass of the
        // loop.
        for (const CHlrTextLine* pLine : r.GetTextLines())
            lines.push_back(*pLine);
        byJustification.push_back(lines);
    }
    const auto& left = byJustification[0];
    const auto& centred = byJustification[1];
    const auto& right = byJustification[2];
    EXPECT_EQ(left[2].m_text, CString(u" ")); // the empty line keeps its place
    const double blockShift = right[0].m_anchor.m_x + right[0].m_baseline.m_x - left[0].m_anchor.m_x;
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ(left[i].m_color, CColor(1, 2, 3, 255));
        EXPECT_GT(left[i].m_width, 0.0) << i;
        // Left lines start together; right lines end together; centred lines move half as far.
        EXPECT_NEAR(left[i].m_anchor.m_x, left[0].m_anchor.m_x, 1e-9) << i;
        EXPECT_NEAR(right[i].m_anchor.m_x + right[i].m_baseline.m_x, left[0].m_anchor.m_x + blockShift, 1e-9)
            << i;
        const double rightShift = right[i].m_anchor.m_x - left[i].m_anchor.m_x;
        EXPECT_NEAR(centred[i].m_anchor.m_x - left[i].m_anchor.m_x, rightShift / 2, 1e-9) << i;
        // One line height apart, top line first; up reaches the line above's anchor.
        if (i > 0)
        {
            EXPECT_NEAR(left[i - 1].m_anchor.m_y - left[i].m_anchor.m_y, left[i].m_up.m_y, 1e-9) << i;
        }
        EXPECT_GT(left[i].m_up.m_y, 0.0);
        EXPECT_NEAR(left[i].m_height, left[0].m_height, 1e-12);
    }
    // The short lines did move.
    EXPECT_GT(right[1].m_anchor.m_x, left[1].m_anchor.m_x);

    // A single line is never moved.
    std::vector<double> anchors;
    for (int justification = 0; justification < 3; ++justification)
    {
        CHlr r;
        PieceRecorder o;
        kvtest::PreparePlainRun(r, o);
        r.SetView(&view);
        r.BuildItemIndex();
        r.GetView()->DrawText(&font, CPoint3d(1, 2, 0), CString(u"Hall"), 0, justification, nullptr, false,
                              true, false, nullptr, false, nullptr);
        ASSERT_EQ(r.GetTextLines().size(), 1u);
        anchors.push_back(r.GetTextLines()[0]->m_anchor.m_x);
    }
    // Compared exactly, without a tolerance, so that even a shift the size of a rounding error
    // shows.
    EXPECT_EQ(anchors[1], anchors[0]);
    EXPECT_EQ(anchors[2], anchors[0]);
}

TEST_F(HlrCaptureTest, TextsInPerspectiveAreDividedOntoThePrintPlane)
{
    // At twice the eye distance behind the print plane everything is halved about the centre.
    run.SetPrintSpace(100, 99);
    run.BuildItemIndex();
    DrawText(CPoint3d(10, 10, -100), CString(u"Far"));
    // The same text from a parallel run serves as the measure, so the test needs no knowledge of
    // the font's real sizes.
    CHlr flat;
    PieceRecorder o;
    kvtest::PreparePlainRun(flat, o);
    flat.SetView(&view);
    flat.BuildItemIndex();
    flat.GetView()->DrawText(&font, CPoint3d(10, 10, -100), CString(u"Far"), 0, 0, nullptr, false, true,
                             false, nullptr, false, nullptr);
    ASSERT_EQ(run.GetTextLines().size(), 1u);
    ASSERT_EQ(flat.GetTextLines().size(), 1u);
    const CHlrTextLine& divided = *run.GetTextLines()[0];
    const CHlrTextLine& plain = *flat.GetTextLines()[0];
    // Position and size must both shrink: halving only the anchor would put a text of full size in
    // the right place.
    EXPECT_NEAR(divided.m_anchor.m_x, plain.m_anchor.m_x / 2, 1e-9);
    EXPECT_NEAR(divided.m_anchor.m_y, plain.m_anchor.m_y / 2, 1e-9);
    EXPECT_NEAR(divided.m_baseline.m_x, plain.m_baseline.m_x / 2, 1e-9);
    EXPECT_NEAR(divided.m_up.m_y, plain.m_up.m_y / 2, 1e-9);
}

TEST_F(HlrCaptureTest, ATiltedTextBecomesAPictureOfItsExtentOnThePage)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    run.BuildItemIndex();
    // The block's size in text pixels, as the proxy measures it.
    CGLTextImageCache cache;
    // The pixel size has to be known before the cached text is drawn and measured. This measuring
    // draw must leave no capture of its own, as the counts below allow for a single picture.
    font.ComputePixelSize();
    font.DrawCachedText(CString(u"Tilt"), 0, &Proxy(), CPoint3d(0, 0, 0), &cache);
    const double m = view.answers.modelPerPixel;
    const double w = cache.GetWidth() * m, h = cache.GetHeight() * m;
    // With a width of zero the size comparisons below would hold without proving anything.
    ASSERT_GT(w, 0.0);

    // Laid back by 60 degrees about x: seen from above at half its height.
    Proxy().PushTransform(CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), M_PI / 3),
                          true);
    DrawText(CPoint3d(0, 0, 0), CString(u"Tilt"));
    Proxy().PopTransform(true);
    EXPECT_TRUE(run.GetTextLines().empty());
    ASSERT_EQ(run.GetTextImages().size(), 1u);
    const CHlrTextImage& image = *run.GetTextImages()[0];
    EXPECT_NEAR(image.m_width, w, 1e-9);
    // The cosine of 60 degrees is 0.5, which halves the height; the width runs along the axis of
    // rotation and keeps its length. The axis also passes through the text's corner, so that stays
    // at the origin.
    EXPECT_NEAR(image.m_height, h / 2, 1e-9);
    EXPECT_NEAR(image.m_corner.m_x, 0.0, 1e-9);
    EXPECT_NEAR(image.m_corner.m_y, 0.0, 1e-9);
    ASSERT_NE(image.m_pImage, nullptr);
    // Three times the pixels the box covers in the view: 600 pixels for the frustum's height.
    double left = 0, right = 0, bottom = 0, top = 0;
    definition.GetFrustum(left, right, bottom, top);
    // 600 is the viewport height set in the fixture's constructor; divided by the frustum's height
    // it gives pixels per model unit.
    const double perUnit = 600 / (top - bottom);
    // The pixel count is truncated before it is tripled: 10.7 pixels give 30, not 32.
    EXPECT_EQ(image.m_pImage->GetWidth(), 3 * static_cast<int>(std::trunc(w * perUnit)));
    EXPECT_EQ(image.m_pImage->GetHeight(), 3 * static_cast<int>(std::trunc(h / 2 * perUnit)));
    // The view's frustum is as it was.
    EXPECT_FALSE(definition.IsAdjustedFrustum());
}

// A run ended before its flush still frees what it captured (the leak checker watches this).
TEST_F(HlrCaptureTest, ARunEndedBeforeItsFlushFreesItsCaptures)
{
    kvtest::GLScope gl;
    // Held on the heap so that the run can be ended at a chosen point, while the view and font it
    // used are still alive.
    auto pRun = std::make_unique<CHlr>();
    PieceRecorder o;
    kvtest::PreparePlainRun(*pRun, o);
    pRun->SetView(&view);
    pRun->BuildItemIndex();
    view.state.color = CColor(0, 128, 255, 255);
    pRun->GetView()->Begin(GL_POLYGON);
    for (const CPoint3d& v : {CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0)})
        pRun->GetView()->Vertex(v);
    pRun->GetView()->End();
    pRun->GetView()->DrawText(&font, CPoint3d(0, 0, 0), CString(u"Left"), 0, 0, nullptr, false, true, false,
                              nullptr, false, nullptr);
    // Only the tilted text needs GL for its picture; without a context the face and the plain text
    // are still tested.
    if (gl.IsReady())
    {
        pRun->GetView()->PushTransform(
            CTransformation::Rotation(CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), M_PI / 3), true);
        pRun->GetView()->DrawText(&font, CPoint3d(0, 0, 0), CString(u"Over"), 0, 0, nullptr, false, true,
                                  false, nullptr, false, nullptr);
        pRun->GetView()->PopTransform(true);
    }
    // These counts show that there is something to free. The tilted text becomes a picture and not
    // a line, so one text line is right with or without GL.
    EXPECT_EQ(pRun->GetCapturedFaces().size(), 1u);
    EXPECT_EQ(pRun->GetTextLines().size(), 1u);
    pRun.reset();
}
} // namespace
