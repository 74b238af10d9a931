/*
 * Drives edges through drawing, silhouette tests, picking, ray intersection and export, and
 * compares what they do with exact expected text or numbers. The fixture hands the edges a view
 * that records the calls it receives and answers questions from values the test sets, so a test
 * changes an option or an answer, calls the edge and reads the log. The log grows until ClearLog,
 * which is why the tests clear it between steps. Selection, hidden flags, options and a few global
 * switches carry over from step to step within a test, so the order of the steps matters. The
 * stroke renderer test and the pixel test at the end also need a GL context.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/line3d.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/npredgesettings.h"
#include "model/entity/layer.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "tests/support/glstate_helpers.h"
#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "viewapi/igeometryexportsink.h"

using namespace kvtest;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The two colours differ so that the recorded SetColor text shows whether the highlight or the
// locked colour was chosen.
constexpr CColor kHighlight(0, 0, 255, 255);
constexpr CColor kLocked(255, 0, 0, 255);

// Edges in the plane z = 0 seen from above: the camera looks down -z from z = 10 (near 1, far 101), the
// recording view maps world points to the window unchanged and one pixel is 0.01 model units.
class EdgeDraw : public CheckedModelTest
{
protected:
    // Sets every effect the tests care about to a plain baseline, so that a test turns on just the
    // one it examines. The view keeps pointers to vd and options, not copies, so an option changed
    // later in a test is seen by the next draw.
    EdgeDraw()
    {
        vd = CViewDefinition(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        vd.SetViewportSize(100, 100);
        vd.SetUseForcedNearFar(true, 1.0, 101.0);
        view.answers.pViewDefinition = &vd;
        view.answers.pRenderingOptions = &options;
        view.answers.levelOfDetail = LOD_FULL;
        options.SetRenderMode(2);
        options.SetEdgeDisplayMode(1);
        options.SetDrawSilhouettes(false);
        options.SetExtendLines(false);
        options.SetJitterEdges(false);
        options.SetDrawDepthQue(false);
        options.SetDrawLineEnds(false);
        options.SetEdgeType(0);
        options.SetDrawHidden(false);
        options.SetHighlightColor(kHighlight);
        options.SetLockedColor(kLocked);
    }
    // The contents go before the component that holds them. The root is made with new and given up
    // through Erase, not delete.
    ~EdgeDraw() override
    {
        root->EraseAll();
        root->Erase();
    }

    // Makes a new vertex on each call, even at a position already used, and does not hand it to
    // the root. Edges meet at a corner only if they are built on the same pointer; two vertices
    // with equal coordinates form no corner.
    CVertex* Vertex(double x, double y, double z = 0)
    {
        auto* pVertex = new CVertex(CPoint3d(x, y, z));
        return pVertex;
    }
    CEdge* Edge(CVertex* a, CVertex* b)
    {
        auto* pEdge = new CEdge(a, b, false);
        root->AddEntity(pEdge);
        return pEdge;
    }
    // Two edges through the three points, joined as one open curve (a new plain curve when none is
    // given); answers the two edges.
    std::pair<CEdge*, CEdge*> Curve(CVertex* a, CVertex* b, CVertex* c, CCurve* pCurve = nullptr)
    {
        CEdge* first = Edge(a, b);
        CEdge* last = Edge(b, c);
        if (pCurve == nullptr)
            pCurve = new CCurve;
        // The link is needed in both directions: each edge knows its curve, and the curve knows
        // its first and last edge. End strokes and export depend on which edge is first or last.
        // The two edges share vertex b, so the chain has no gap.
        first->SetCurve(pCurve);
        last->SetCurve(pCurve);
        pCurve->SetFirstEdge(first);
        pCurve->SetLastEdge(last);
        return {first, last};
    }
    // A unit square face in z = 0 with its four edges; the first edge runs from (0, 0) to (1, 0).
    std::vector<CEdge*> Square()
    {
        CVertex* v[4] = {Vertex(0, 0), Vertex(1, 0), Vertex(1, 1), Vertex(0, 1)};
        std::vector<CEdge*> edges;
        // The remainder closes the ring: for i = 3 it gives v[0], so the last edge runs from (0,
        // 1) back to (0, 0).
        for (int i = 0; i < 4; ++i)
            edges.push_back(Edge(v[i], v[(i + 1) % 4]));
        root->AddEntity(new CFace(4, edges.data(), CPlane(0, 0, 1, 0)));
        return edges;
    }

    // Members are destroyed in reverse order, so the view goes before the view definition and the
    // options it points to. Keep it declared after them.
    CComponent* root = new CComponent;
    CViewDefinition vd;
    CRenderingOptions options;
    RecordingView view;
};

TEST_F(EdgeDraw, DisplayModeTwoDrawsOnlyLooseEdges)
{
    std::vector<CEdge*> square = Square();
    CEdge* loose = Edge(Vertex(3, 0), Vertex(4, 0));
    options.SetEdgeDisplayMode(2);
    square[0]->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 0);
    loose->Draw(&view);
    EXPECT_EQ(view.Commands({"DrawLine"}), "DrawLine((3, 0, 0), (4, 0, 0))");

    // In the other modes both are drawn, without any style work.
    view.ClearLog();
    options.SetEdgeDisplayMode(1);
    square[0]->Draw(&view);
    // Commands() without a filter returns the whole log, so a stray colour, stipple or width call
    // would fail here as surely as a wrong line.
    EXPECT_EQ(view.Commands(), "DrawLine((0, 0, 0), (1, 0, 0))");
}

TEST_F(EdgeDraw, VisibilityFollowsTheRenderModeOnlyWhenTheViewHonoursIt)
{
    CEdge* edge = Edge(Vertex(0, 0), Vertex(1, 0));
    struct Case
    {
        unsigned lod;
        int renderMode;
        int edgeDisplayMode;
        bool bSilhouettes;
        bool bSelected;
        bool bVisible;
    };
    // With edge display off, render mode 2 hides the edge, while mode 1 shows it regardless. In
    // mode 3 either silhouettes or selection is enough to bring it back. The last row repeats the
    // hidden second row without LOD_EDGES: the view then does not honour the option and the edge
    // is visible.
    const Case cases[] = {
        {LOD_FULL, 2, 1, false, false, true}, {LOD_FULL, 2, 0, false, false, false},
        {LOD_FULL, 1, 0, false, false, true}, {LOD_FULL, 3, 0, true, false, true},
        {LOD_FULL, 3, 0, false, true, true},  {LOD_FULL & ~LOD_EDGES, 2, 0, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lod << " " << c.renderMode << " " << c.edgeDisplayMode);
        view.answers.levelOfDetail = c.lod;
        options.SetRenderMode(c.renderMode);
        options.SetEdgeDisplayMode(c.edgeDisplayMode);
        options.SetDrawSilhouettes(c.bSilhouettes);
        edge->SetSelectedFlag(c.bSelected);
        EXPECT_EQ(edge->IsVisible(&view), c.bVisible);
    }
    edge->SetSelectedFlag(false);
    // The settings left by the last row made the edge visible, and drawing hidden geometry is
    // still off, so the hidden flag alone turns the answer to false.
    edge->SetHidden(true);
    EXPECT_FALSE(edge->IsVisible(&view));
}

TEST_F(EdgeDraw, ExtensionsOnlyAtCornersAcrossTheSightAndOnLongEnoughEdges)
{
    // Ten pixels of extension are 0.1 model units; twice that is the shortest edge extended.
    options.SetExtendLines(true);
    options.SetLineExtension(10);
    CVertex* origin = Vertex(0, 0);
    CVertex* east = Vertex(1, 0);
    CEdge* base = Edge(origin, east);
    Edge(origin, Vertex(0, 1)); // a corner at the start
    Edge(east, Vertex(2, 0));   // collinear at the end
    // At 0.15 units it is below the 0.2 needed. The next line gives it a right-angled corner at
    // its start, so its length is the only reason it stays as it is.
    CEdge* shortEdge = Edge(Vertex(5, 0), Vertex(5.15, 0));
    Edge(shortEdge->GetStart(), Vertex(5, 1));
    // It is about 1.12 units long and has a corner at its start, so it passes the other two
    // conditions; its direction alone rules it out. The angle is atan(0.5 / 1), about 26.6
    // degrees.
    CEdge* steep = Edge(Vertex(7, 0), Vertex(7, 0.5, -1)); // 27 degrees off the line of sight
    Edge(steep->GetStart(), Vertex(8, 0));

    struct Case
    {
        const char* what;
        CEdge* edge;
        CPoint3d p1, p2;
    };
    const Case cases[] = {
        {"corner at the start, collinear at the end", base, CPoint3d(-0.1, 0, 0), CPoint3d(1, 0, 0)},
        {"shorter than two extensions", shortEdge, CPoint3d(5, 0, 0), CPoint3d(5.15, 0, 0)},
        {"within 45 degrees of the sight", steep, CPoint3d(7, 0, 0), CPoint3d(7, 0.5, -1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // ComputeEdgeExtension moves the two points it is given, so each case starts again from
        // the positions stored in the vertices, which stay unchanged.
        CPoint3d p1 = c.edge->GetStart()->GetPosition(), p2 = c.edge->GetEnd()->GetPosition();
        c.edge->ComputeEdgeExtension(p1, p2, &view);
        EXPECT_TRUE(p1.IsEqual(c.p1, 1e-12)) << p1;
        EXPECT_TRUE(p2.IsEqual(c.p2, 1e-12)) << p2;
    }

    // Drawn with edge styles, the extended points reach the view.
    view.ClearLog();
    // Two lines are expected: the edge between its vertices, then the styled one. Only the second
    // starts at -0.1, and both end at (1, 0, 0) because the neighbour there is collinear.
    base->DrawWithOptions(&view, CEdge::kDrawEffects);
    EXPECT_EQ(view.Commands({"DrawLine"}),
              "DrawLine((0, 0, 0), (1, 0, 0))\nDrawLine((-0.1, 0, 0), (1, 0, 0))");
}

TEST_F(EdgeDraw, DepthCueWidthsStepWithTheDistanceFromTheEye)
{
    // Near 1 and far 101: a midpoint at distance 1 + 100 t.
    options.SetDrawDepthQue(true);
    struct Case
    {
        int cueWidth;
        double t;
        double width;
    };
    // For one cue width the line thins with distance: a cue of 4 gives 4 at t = 0.1 and 2 at t =
    // 0.4. The cue width is no upper limit, since a cue of 2 gives 3 close to the eye, and far
    // away the width comes down to 1.
    const Case cases[] = {
        {2, 0.1, 3}, {2, 0.3, 2},  {2, 0.6, 1},    {3, 0.2, 3},   {4, 0.1, 4},  {4, 0.4, 2},  {5, 0.3, 3},
        {7, 0.2, 5}, {9, 0.12, 8}, {10, 0.01, 10}, {12, 0.55, 2}, {10, 0.7, 1}, {1, 0.01, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cueWidth << " at " << c.t);
        options.SetDepthQueWidth(c.cueWidth);
        // Turns the distance from the eye at z = 10 into a height: t = 0.1 means 11 units away, so
        // z = -1. The edge is centred on x = 0 so that its midpoint lies on the camera axis at
        // exactly that distance; its ends are slightly farther.
        const double z = 10 - (1 + 100 * c.t);
        CEdge* edge = Edge(Vertex(-0.5, 0, z), Vertex(0.5, 0, z));
        view.ClearLog();
        edge->DrawStyledEdge(edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition(), &view, 1.0);
        EXPECT_EQ(view.Commands({"SetLineWidth"}), "SetLineWidth(" + FormatNumber(c.width) + ")");
    }
    // An incoming width above the cue wins.
    CEdge* edge = Edge(Vertex(0, 0, 9), Vertex(1, 0, 9));
    // The midpoint is about 1.12 units from the eye, close to the near distance. The table's
    // widest result for a cue of 2 is 3, so the 5 passed in stands out as the incoming width.
    options.SetDepthQueWidth(2);
    view.ClearLog();
    edge->DrawStyledEdge(edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition(), &view, 5.0);
    EXPECT_EQ(view.Commands({"SetLineWidth"}), "SetLineWidth(5)");
}

TEST_F(EdgeDraw, EndPointStrokesAreWiderAndNeverLongerThanAThirdOfTheEdge)
{
    options.SetDrawLineEnds(true);
    CEdge* edge = Edge(Vertex(0, 0), Vertex(0.6, 0));
    struct Case
    {
        int pixels;
        double strokeLength;
    };
    // 10 pixels are 0.1; 100 pixels would be 1.0 but stop at 0.2.
    for (const Case& c : {Case{10, 0.1}, Case{100, 0.2}})
    {
        SCOPED_TRACE(c.pixels);
        options.SetLineEndWidth(c.pixels);
        view.ClearLog();
        edge->DrawStyledEdge(CPoint3d(0, 0, 0), CPoint3d(0.6, 0, 0), &view, 1.0);
        // The order is part of the check: the full line at the incoming width, then the start
        // stroke, then the end stroke, which runs inward from the end. With 10 pixels the end
        // stroke goes from 0.6 to 0.5, with 100 from 0.6 to 0.4. This edge belongs to no curve, so
        // both ends get one.
        EXPECT_EQ(view.Commands({"DrawLine", "SetLineWidth"}),
                  "SetLineWidth(1)\nDrawLine((0, 0, 0), (0.6, 0, 0))\n"
                  "SetLineWidth(3)\nDrawLine((0, 0, 0), (" +
                      FormatNumber(c.strokeLength) + ", 0, 0))\n" +
                      "SetLineWidth(3)\nDrawLine((0.6, 0, 0), (" + FormatNumber(0.6 - c.strokeLength) +
                      ", 0, 0))");
    }

    // On an open curve only its first edge gets a start stroke and its last an end stroke.
    options.SetLineEndWidth(10);
    auto [first, last] = Curve(Vertex(0, 2), Vertex(1, 2), Vertex(2, 2));
    for (CEdge* pEdge : {first, last})
    {
        view.ClearLog();
        pEdge->DrawStyledEdge(pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition(), &view, 1.0);
        // Two lines are the edge itself and a single end stroke; the joint in the middle of the
        // curve at (1, 2) gets none from either side.
        EXPECT_EQ(view.Count("DrawLine"), 2);
    }
    view.ClearLog();
    first->DrawStyledEdge(CPoint3d(0, 2, 0), CPoint3d(1, 2, 0), &view, 1.0);
    // The last line recorded is the start stroke. Its 0.1 units are well under a third of this
    // edge's length of 1, so nothing shortens it.
    EXPECT_EQ(view.log.CallsOf("DrawLine").back().args, "(0, 2, 0), (0.1, 2, 0)");
}

TEST_F(EdgeDraw, JitterBelowOnePixelDrawsNothingAndNeverMoreThanThreeStrokes)
{
    options.SetJitterEdges(true);
    CEdge* edge = Edge(Vertex(0, 0), Vertex(1, 0));
    // Under a pixel: nothing, whatever the random source says.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        // Seeding before each draw makes every pass repeatable on its own, independent of how many
        // random numbers earlier draws used.
        std::srand(seed);
        edge->DrawJitteredEdge(CPoint3d(0, 0, 0), CPoint3d(0.005, 0, 0), &view, 1.0);
    }
    // The log is not cleared inside the loop, so this one sum covers all twenty seeds.
    EXPECT_EQ(view.Count("DrawLine") + view.Count("DrawStyledLine"), 0);

    // Five pixels: one stroke or none; both happen over a few seeds.
    int drawn = 0;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        std::srand(seed);
        view.ClearLog();
        // The length is measured between projected points, and the recording view projects without
        // scaling, so 5 model units count as five pixels here. The 0.01 units per pixel apply
        // where a pixel size is turned into a model size.
        edge->DrawJitteredEdge(CPoint3d(0, 0, 0), CPoint3d(5, 0, 0), &view, 1.0);
        const int strokes = view.Count("DrawLine") + view.Count("DrawStyledLine");
        ASSERT_LE(strokes, 1);
        drawn += strokes;
    }
    // The sequence rand() gives for a seed differs between C libraries, so only the two outcomes
    // are required, not an exact count: at least one seed draws and at least one does not.
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 40);

    // Thirty pixels: two or three strokes, each end moved by at most two pixels (0.02) per axis.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        std::srand(seed);
        view.ClearLog();
        edge->DrawJitteredEdge(CPoint3d(0, 0, 0), CPoint3d(30, 0, 0), &view, 1.0);
        const std::vector<ViewCall> strokes = view.log.CallsOf("DrawStyledLine");
        ASSERT_GE(strokes.size(), 2u);
        ASSERT_LE(strokes.size(), 3u);
    }
}

TEST_F(EdgeDraw, ScreenLengthOfAnUnprojectablePointDividesByThePixelSize)
{
    view.answers.project = [](const CPoint3d&, CPoint3d*) { return false; };
    // 0.5 model units at 0.01 per pixel are 50 pixels.
    EXPECT_DOUBLE_EQ(CEdge::GetScreenLength(CPoint3d(0, 0, 0), CPoint3d(0.5, 0, 0), &view), 50.0);
    // Clearing the callback brings back the view's own projection. The length is then the distance
    // between the projected points, sqrt(9 + 16) = 5; dividing by the pixel size as in the
    // fallback would give 500.
    view.answers.project = nullptr;
    EXPECT_DOUBLE_EQ(CEdge::GetScreenLength(CPoint3d(0, 0, 0), CPoint3d(3, 4, 0), &view), 5.0);
}

TEST_F(EdgeDraw, SilhouettesHighlightsAndHiddenEdgesPickTheirWidthColourAndStipple)
{
    CEdge* edge = Edge(Vertex(0, 0), Vertex(1, 0)); // no face: always a silhouette
    // Captures by reference, so each call draws with the options and flags in force at that
    // moment. It clears the log first and keeps only the style and line calls, in the order they
    // were made.
    auto draw = [&]()
    {
        view.ClearLog();
        edge->DrawWithOptions(&view, CEdge::kDrawSketch);
        return view.Commands({"SetColor", "SetLineStipple", "SetLineWidth", "DrawLine", "DrawStrokeEdge"});
    };
    options.SetDrawSilhouettes(true);
    options.SetSilhouetteWidth(3);
    EXPECT_EQ(
        draw(),
        "SetLineStipple(0x0000)\nSetLineStipple(0x0000)\nSetLineWidth(3)\nDrawLine((0, 0, 0), (1, 0, 0))");
    // The item-buffer pass asks for no silhouette while edges are displayed, and draws one pixel wide.
    view.answers.drawMode = kDrawItemBuffer;
    // One stipple call instead of two shows that the silhouette path was not taken, and the width
    // is 1 although the silhouette width is still 3.
    EXPECT_EQ(draw(), "SetLineStipple(0x0000)\nSetLineWidth(1)\nDrawLine((0, 0, 0), (1, 0, 0))");
    // Without displayed edges the silhouette is drawn there too, one pixel wide.
    options.SetEdgeDisplayMode(0);
    // The doubled stipple call is back, so the line comes from the silhouette, yet the item-buffer
    // pass still holds it to one pixel instead of the 3 set above.
    EXPECT_EQ(
        draw(),
        "SetLineStipple(0x0000)\nSetLineStipple(0x0000)\nSetLineWidth(1)\nDrawLine((0, 0, 0), (1, 0, 0))");
    options.SetEdgeDisplayMode(1);
    view.answers.drawMode = kDrawNormal;

    options.SetDrawSilhouettes(false);
    edge->SetSelectedFlag(true);
    EXPECT_EQ(draw(), "SetColor(rgba(0, 0, 255, 255))\nSetLineStipple(0x0000)\nSetLineWidth(2)\n"
                      "DrawLine((0, 0, 0), (1, 0, 0))");
    // The edge stays selected, so this shows that the locked colour wins over the highlight colour
    // while width and stipple remain the same.
    edge->SetLocked(true);
    EXPECT_EQ(draw(), "SetColor(rgba(255, 0, 0, 255))\nSetLineStipple(0x0000)\nSetLineWidth(2)\n"
                      "DrawLine((0, 0, 0), (1, 0, 0))");
    edge->SetLocked(false);
    edge->SetSelectedFlag(false);

    // Hidden edges shown with hidden geometry are dashed; selected soft edges more finely.
    options.SetDrawHidden(true);
    edge->SetHidden(true);
    EXPECT_EQ(draw(), "SetLineStipple(0x3333)\nSetLineWidth(1)\nDrawLine((0, 0, 0), (1, 0, 0))");
    edge->SetHidden(false);
    edge->SetSoft(true);
    edge->SetSelectedFlag(true);
    // The hidden flag has been cleared, so the stipple expected below comes from the edge being
    // soft and selected, with edge effects taken out of the level of detail.
    view.answers.levelOfDetail = LOD_FULL & ~LOD_EDGE_EFFECTS;
    EXPECT_EQ(draw(), "SetColor(rgba(0, 0, 255, 255))\nSetLineStipple(0x0f0f)\nSetLineWidth(2)\n"
                      "DrawLine((0, 0, 0), (1, 0, 0))");
}

// An edge of no face or of one is a profile from every view and without one; between two faces turned
// to the eye it is none, and without a view it is none either.
TEST_F(EdgeDraw, AnEdgeOfFewerThanTwoFacesIsAProfileWhateverTheView)
{
    view.PushLocalView(CPoint3d(0.5, 0.5, 10), CUnitVector3d(0, 0, -1));
    CEdge* loose = Edge(Vertex(5, 5), Vertex(6, 5));
    std::vector<CEdge*> square = Square();
    CEdge* shared = square[0];
    for (CEdge* pEdge : {loose, shared})
    {
        EXPECT_TRUE(pEdge->IsSilhouette(&view));
        EXPECT_TRUE(pEdge->IsSilhouette(nullptr));
    }
    CVertex* below = Vertex(0, -1);
    CVertex* belowEast = Vertex(1, -1);
    // The second face lies below the shared edge and uses it as its first side. From the shared
    // edge's start the ring goes down to (0, -1), across to (1, -1) and up to the shared edge's
    // end, so it closes. Both faces have the normal +z and look at the eye.
    CEdge* ring[4] = {shared, Edge(shared->GetStart(), below), Edge(below, belowEast),
                      Edge(belowEast, shared->GetEnd())};
    root->AddEntity(new CFace(4, ring, CPlane(0, 0, 1, 0)));
    EXPECT_FALSE(shared->IsSilhouette(&view));
    EXPECT_FALSE(shared->IsSilhouette(nullptr));
    // The square's next edge still bounds one face only, so it remains a profile; the second face
    // changes the answer for the shared edge alone.
    EXPECT_TRUE(square[1]->IsSilhouette(&view));
}

TEST_F(EdgeDraw, StrokeEdgesGoToTheStrokeRendererAfterTheItemBuffer)
{
    CEdge* edge = Edge(Vertex(0, 0), Vertex(1, 0));
    // Named vertices appear in the log by name, so the expected text does not depend on pointers.
    view.Name(edge->GetStart(), "start");
    view.Name(edge->GetEnd(), "end");
    view.answers.bStrokeEdges = true;
    view.answers.drawMode = kDrawItemBufferReady;
    options.SetEdgeType(1);
    edge->Draw(&view);
    EXPECT_EQ(view.Commands({"DrawStrokeEdge", "DrawLine"}), "DrawStrokeEdge(start, end, false)");

    // A hidden edge in the item-buffer pass leaves no identity.
    edge->SetHidden(true);
    options.SetDrawHidden(true);
    // The same flags make the edge a dashed line in the normal pass, so the empty log comes from
    // the item-buffer pass and not from the edge being hidden as such.
    view.answers.drawMode = kDrawItemBuffer;
    view.ClearLog();
    edge->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine") + view.Count("DrawStrokeEdge"), 0);
}

TEST_F(EdgeDraw, ColourByAxisForegroundOrMaterial)
{
    CEdge* edge = Edge(Vertex(0, 0), Vertex(0, 2));
    options.SetForegroundColor(CColor(10, 20, 30, 255));
    options.SetEdgeColorMode(1);
    EXPECT_EQ(edge->GetDrawColor(&view), CColor(10, 20, 30, 255));
    options.SetEdgeColorMode(2);
    // Compared with the view's own answer for the same two points, so the test fixes where the
    // colour comes from and not which colour an axis has.
    EXPECT_EQ(edge->GetDrawColor(&view), view.GetAxisColorForDirection(CPoint3d(0, 0, 0), CPoint3d(0, 2, 0)));
    options.SetEdgeColorMode(0);
    // The qualified name calls the base class version directly, bypassing the choice by colour
    // mode that CEdge makes.
    EXPECT_EQ(edge->GetDrawColor(&view), edge->CDrawingElement::GetDrawColor(&view));
}

TEST_F(EdgeDraw, SectionPlanesClipTheEdgeOrCutItAway)
{
    auto plane = std::make_unique<CSectionPlane>(CPlane(0, 0, 1, 0)); // keeps z above 0
    CActiveSectionPlaneStack stack;
    // The stack is lent a raw pointer while the unique_ptr keeps ownership. The plane is declared
    // first, so it outlives the stack.
    stack.Push(plane.get(), false);
    view.answers.pSectionPlaneStack = &stack;
    // This edge lies wholly on the cut side, with z from -2 to -1, so nothing is drawn. The next
    // one crosses the plane: its lower end moves from z = -1 to the crossing at z = 0 and its
    // upper end stays.
    CEdge* below = Edge(Vertex(0, 0, -2), Vertex(1, 0, -1));
    CEdge* across = Edge(Vertex(0, 0, -1), Vertex(0, 0, 1));
    below->Draw(&view);
    EXPECT_EQ(view.Count("DrawLine"), 0);
    across->Draw(&view);
    EXPECT_EQ(view.Commands({"DrawLine"}), "DrawLine((0, 0, 0), (0, 0, 1))");

    // With section cuts switched off the planes are not asked.
    g_bClipEdgesToSections = false;
    view.ClearLog();
    below->Draw(&view);
    g_bClipEdgesToSections = true;
    EXPECT_EQ(view.Commands({"DrawLine"}), "DrawLine((0, 0, -2), (1, 0, -1))");
}

TEST_F(EdgeDraw, ScreenBoundsTakeTheProjectedEnds)
{
    CEdge* edge = Edge(Vertex(1, 2), Vertex(3, -1));
    tavrel::geometry::CBoundingBox3d box;
    edge->AddScreenBounds(&view, box);
    // The corners mix the two ends: the smallest x comes from (1, 2) and the smallest y from (3,
    // -1), so a box that merely copied start and end would fail.
    EXPECT_TRUE(box.GetMin().IsEqual(CPoint3d(1, -1, 0), 1e-12));
    EXPECT_TRUE(box.GetMax().IsEqual(CPoint3d(3, 2, 0), 1e-12));
    EXPECT_TRUE(edge->IsDrawableIn(&view));
    view.answers.bHiddenByComponentContext = true;
    EXPECT_FALSE(edge->IsDrawableIn(&view));
    EXPECT_FALSE(edge->IsDrawableIn(nullptr));
}

// ---- picking

TEST_F(EdgeDraw, PickingTestsTheSegmentAndSkipsSoftEdgesTheViewDoesNotShow)
{
    std::vector<CEdge*> square = Square();
    CEdge* edge = square[0];
    RecordingPickHelper pick(&view);
    pick.answers.isElementVisible = [](CDrawingElement*) { return true; };
    // Answers 1 only when it is given the edge's two ends in order, so a result of 1 from Pick
    // also proves which segment was tested.
    pick.answers.testSegment = [](const CPoint3d& a, const CPoint3d& b)
    { return a.IsEqual(CPoint3d(0, 0, 0), 1e-12) && b.IsEqual(CPoint3d(1, 0, 0), 1e-12) ? 1 : 0; };
    EXPECT_EQ(edge->Pick(pick), 1);

    // A soft edge bounding one face is a silhouette: still picked.
    edge->SetSoft(true);
    EXPECT_EQ(edge->Pick(pick), 1);
    // Between two faces turned to the eye it is none: picked only when soft edges are asked for, by a
    // pick that takes everything, or when it is selected.
    CVertex* below = Vertex(0, -1);
    CVertex* belowEast = Vertex(1, -1);
    CEdge* ring[4] = {edge, Edge(edge->GetStart(), below), Edge(below, belowEast),
                      Edge(belowEast, edge->GetEnd())};
    // Adds a second face with the same +z normal below the edge, so that it is no longer a
    // silhouette. From here on each exception is switched on alone and undone before the next, so
    // each has to be enough by itself.
    root->AddEntity(new CFace(4, ring, CPlane(0, 0, 1, 0)));
    view.PushLocalView(CPoint3d(0.5, 0.5, 10), CUnitVector3d(0, 0, -1));
    ASSERT_FALSE(edge->IsSilhouette(&view));
    EXPECT_EQ(edge->Pick(pick), 0);
    pick.SetPickSoftEdges(true);
    EXPECT_EQ(edge->Pick(pick), 1);
    pick.SetPickSoftEdges(false);
    pick.answers.pickMethod = kPickSelectAll;
    EXPECT_EQ(edge->Pick(pick), 1);
    pick.answers.pickMethod = kPickPoint;
    edge->SetSelectedFlag(true);
    EXPECT_EQ(edge->Pick(pick), 1);

    // Filtered out: never tested.
    pick.answers.isElementVisible = [](CDrawingElement*) { return false; };
    // The edge is still selected from the previous step, so this also shows that the visibility
    // filter comes before the exception for selected edges.
    EXPECT_EQ(edge->Pick(pick), 0);
}

TEST_F(EdgeDraw, PickDepthAndRayIntersections)
{
    CEdge* edge = Edge(Vertex(0, 0), Vertex(2, 0));
    RecordingPickHelper pick(&view);
    pick.answers.worldRay = CRay3d(CPoint3d(1, 0, 10), CUnitVector3d(0, 0, -1));
    double dNear = 0, dFar = 0;
    // The ray drops from z = 10 onto (1, 0, 0). It meets the edge in a single point, so near and
    // far depth are both 10. The second ray runs parallel to the edge one unit away and yields no
    // depth.
    ASSERT_TRUE(edge->GetPickDepth(pick, dNear, dFar));
    EXPECT_DOUBLE_EQ(dNear, 10.0);
    EXPECT_DOUBLE_EQ(dFar, 10.0);
    pick.answers.worldRay = CRay3d(CPoint3d(0, 1, 0), CUnitVector3d(1, 0, 0));
    EXPECT_FALSE(edge->GetPickDepth(pick, dNear, dFar));

    CPoint3d point;
    // The ray passes the edge's line closest at (5, 0, 0), beyond the end at x = 2, so the point
    // is held to the end (2, 0, 0). A miss like this still answers 1; the parallel ray below
    // answers 4.
    EXPECT_EQ(edge->Intersect(CRay3d(CPoint3d(5, 3, 1), CUnitVector3d(0, 0, -1)), point), 1);
    EXPECT_TRUE(point.IsEqual(CPoint3d(2, 0, 0), 1e-12));
    EXPECT_EQ(edge->Intersect(CRay3d(CPoint3d(0, 1, 0), CUnitVector3d(1, 0, 0)), point), 4);

    // Through the segment's middle from above; behind the ray's origin or beyond its end does not count.
    const CRay3d down(CPoint3d(1, 0, 5), CUnitVector3d(0, 0, -1));
    EXPECT_TRUE(edge->IntersectPickRay(CLine3d(down, true, true), point, false));
    EXPECT_TRUE(point.IsEqual(CPoint3d(1, 0, 0), 1e-12));
    const CRay3d up(CPoint3d(1, 0, 5), CUnitVector3d(0, 0, 1));
    // Three ways to miss: this line starts at z = 5 and climbs, leaving the edge behind it; the
    // next stops at z = 2 above the edge; the last passes at y = 1, one unit to the side.
    EXPECT_FALSE(edge->IntersectPickRay(CLine3d(up, false, true), point, false));
    EXPECT_FALSE(edge->IntersectPickRay(CLine3d(CPoint3d(1, 0, 5), CPoint3d(1, 0, 2)), point, false));
    EXPECT_FALSE(edge->IntersectPickRay(
        CLine3d(CRay3d(CPoint3d(1, 1, 5), CUnitVector3d(0, 0, -1)), true, true), point, false));
    edge->SetHidden(true);
    // The last argument decides about hidden edges: with true the edge is refused, with false the
    // same line hits it.
    EXPECT_FALSE(edge->IntersectPickRay(CLine3d(down, true, true), point, true));
    EXPECT_TRUE(edge->IntersectPickRay(CLine3d(down, true, true), point, false));
}

// Checks, while the view draws a stroke edge, that the stroke renderer is open.
class StrokeStateView : public RecordingView
{
public:
    void DrawStrokeEdge(const std::vector<CVertex*>& vertices, bool emphasis) override
    {
        // The state is sampled before the call is passed on, and the base class still logs it, so
        // both the renderer's state and the recorded calls can be checked.
        begunWhileDrawing.push_back(tavrel::NPREdgeSettings::IsBegun());
        RecordingView::DrawStrokeEdge(vertices, emphasis);
    }
    std::vector<bool> begunWhileDrawing;
};

TEST_F(EdgeDraw, StrokeEdgesAreDrawnInsideTheStrokeRenderer)
{
    GLScope gl;
    KV_REQUIRE_GL(gl);
    StrokeStateView strokeView;
    // Takes over the fixture's definition and options; the two answers changed next are set on
    // this view's copy and leave the fixture's view as it was.
    strokeView.answers = view.answers;
    strokeView.answers.bStrokeEdges = true;
    strokeView.answers.drawMode = kDrawItemBufferReady;
    options.SetEdgeType(1);
    CEdge* edge = Edge(Vertex(0, 0), Vertex(1, 0));
    // Constructed before the state is captured, so whatever its construction changes already
    // belongs to the reference and only the drawing is compared.
    tavrel::NPREdgeSettings settings(&strokeView);
    const std::string before = CaptureGLState();
    edge->Draw(&strokeView);
    EXPECT_EQ(strokeView.begunWhileDrawing, std::vector<bool>{true});
    EXPECT_FALSE(tavrel::NPREdgeSettings::IsBegun());
    EXPECT_EQ(CaptureGLState(), before);

    // The switch leaves the renderer open for the next edge; whoever set it ends the drawing.
    g_bLeaveStrokeRendererOpen = true;
    edge->Draw(&strokeView);
    edge->Draw(&strokeView);
    // Read before EndDraw closes the renderer, and checked only after the global switch is back.
    // The GL state can match the reference again only once EndDraw has run, because the two draws
    // above leave the renderer open.
    const bool bStillBegun = tavrel::NPREdgeSettings::IsBegun();
    tavrel::NPREdgeSettings::EndDraw();
    g_bLeaveStrokeRendererOpen = false;
    EXPECT_TRUE(bStillBegun);
    EXPECT_EQ(strokeView.begunWhileDrawing, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(CaptureGLState(), before);
}

// ---- export

// Records what an exporter would be handed.
class RecordingSink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return false; }
    void AddFaceMesh(std::vector<CPoint3d>&, int, std::vector<short>&, CColor*, CLayer*) override {}
    CMaterial* GetInheritedMaterial() override { return nullptr; }
    CColor GetColorOverride() override { return override; }
    CColor GetDefaultColor() override { return fallback; }
    bool WantsEdges() override { return bWantsEdges; }
    bool AddLine(const CPoint3d& p1, const CPoint3d& p2, CColor* pColor, CLayer* pLayer) override
    {
        Add("Line((" + FormatPoint(p1) + "), (" + FormatPoint(p2) + "))", pColor, pLayer);
        return bAnswer;
    }
    bool AddArc(CArcCurve* pArc, CColor* pColor, CLayer* pLayer) override
    {
        // The radius is the length of the arc's x axis vector, so the axis (2, 0, 0) used below is
        // logged as radius 2.
        Add("Arc(radius " + FormatNumber(pArc->GetArc().m_xAxis.Length()) + ")", pColor, pLayer);
        return bAnswer;
    }
    bool AddPolyline(std::vector<CPoint3d>& points, CColor* pColor, CLayer* pLayer) override
    {
        std::string text = "Polyline(";
        for (size_t i = 0; i < points.size(); ++i)
            text += (i > 0 ? ", (" : "(") + FormatPoint(points[i]) + ")";
        Add(text + ")", pColor, pLayer);
        return bAnswer;
    }
    void Add(const std::string& text, CColor* pColor, CLayer* pLayer)
    {
        // The colour is read without a null test, so whoever calls must pass one; the layer may be
        // null and is then left out of the text.
        log.push_back(text + " " + FormatColor(*pColor) + (pLayer != nullptr ? " layer" : ""));
    }

    bool bWantsEdges = true;
    bool bAnswer = true;
    // A default-constructed colour here stands for no override, and the test returns to it after
    // trying one. The name is legal because override is a keyword only in certain places.
    CColor override;
    CColor fallback;
    std::vector<std::string> log;
};

TEST_F(EdgeDraw, ExportGivesLinesAndWholeCurvesThroughTheirFirstEdge)
{
    RecordingSink sink;
    CEdge* line = Edge(Vertex(0, 0), Vertex(1, 0));
    // A sink that takes no edges lets the walk go on.
    sink.bWantsEdges = false;
    EXPECT_TRUE(line->ExportGeometry(sink));
    EXPECT_TRUE(sink.log.empty());

    sink.bWantsEdges = true;
    sink.fallback = CColor(1, 2, 3, 255);
    EXPECT_TRUE(line->ExportGeometry(sink));
    // The sink's answer is the edge's.
    sink.bAnswer = false;
    // The sink logs the line before it answers, so the refused call still leaves an entry. That is
    // why three lines are expected below: accepted, refused and overridden.
    EXPECT_FALSE(line->ExportGeometry(sink));
    sink.bAnswer = true;
    // An override replaces the element's colour.
    sink.override = CColor(9, 9, 9, 255);
    EXPECT_TRUE(line->ExportGeometry(sink));
    sink.override = CColor();
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Line((0, 0, 0), (1, 0, 0)) rgba(1, 2, 3, 255)",
                                                  "Line((0, 0, 0), (1, 0, 0)) rgba(1, 2, 3, 255)",
                                                  "Line((0, 0, 0), (1, 0, 0)) rgba(9, 9, 9, 255)"}));

    // An open polyline curve of two edges, and a true arc of two chords.
    auto [first, last] = Curve(Vertex(0, 2), Vertex(1, 2), Vertex(2, 3));
    // The vertices lie on the arc at the angles 0, 1.5 and 3.0 radians, at radius 2 around (0, 0,
    // 5), so the two chords agree with the curve that replaces them in the export.
    auto [arcFirst, arcLast] =
        Curve(Vertex(2, 0, 5), Vertex(2 * std::cos(1.5), 2 * std::sin(1.5), 5),
              Vertex(2 * std::cos(3.0), 2 * std::sin(3.0), 5),
              new CArcCurve(CPoint3d(0, 0, 5), CVector3d(2, 0, 0), CUnitVector3d(0, 0, 1), 0, 3.0));
    sink.log.clear();
    // Four edges give two entries: a curve is handed over once and whole, with the vertex its
    // edges share listed once. The edges that add nothing still answer true, so the walk goes on.
    for (CEdge* pEdge : {last, first, arcLast, arcFirst})
        EXPECT_TRUE(pEdge->ExportGeometry(sink));
    EXPECT_EQ(sink.log,
              (std::vector<std::string>{"Polyline((0, 2, 0), (1, 2, 0), (2, 3, 0)) rgba(1, 2, 3, 255)",
                                        "Arc(radius 2) rgba(1, 2, 3, 255)"}));
}

// ---- on a real view

TEST_F(EdgeDraw, SilhouetteWidthShowsInThePixelsAndLeavesNoState)
{
    GLTestView glView(64, 64);
    KV_REQUIRE_GL(glView);
    // Looking down -z from 32 with a 90 degree field of view: (x, y, 0) lands at window (32 + x, 32 - y).
    glView.SetCamera(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0), 90.0);
    // Repeats the camera given to the GL view, since that one places the pixels while this
    // definition answers the edge's questions. The two have to be changed together.
    CViewDefinition glDefinition(CPoint3d(0, 0, 32), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    glDefinition.SetViewportSize(64, 64);
    glDefinition.SetFOV(90.0);
    glDefinition.SetUseForcedNearFar(true, 0.1, 1000.0);
    glView.answers.pViewDefinition = &glDefinition;
    glView.answers.pRenderingOptions = &options;
    options.SetDrawSilhouettes(true);
    options.SetSilhouetteWidth(3);
    // The height 10.5 lands at 32 - 10.5 = 21.5, the centre of row 21, so a width of 3 fills rows
    // 20 to 22 evenly. The ends at -16 and 16 land at 16 and 48, and the last pixel filled is 47.
    CEdge* edge = Edge(Vertex(-16, 10.5), Vertex(16, 10.5)); // the middle of row 21

    glView.BeginFrame(CColor(255, 255, 255, 255));
    // Captured after the frame has begun, so only the edge's own drawing lies between the two
    // captures.
    const std::string before = CaptureGLState();
    edge->DrawWithOptions(&glView, CEdge::kDrawSketch);
    EXPECT_EQ(CaptureGLState(), before);
    int left, top, right, bottom;
    // The four bounds have no initial values and are filled in by this call, so a failure must end
    // the test before they are read.
    ASSERT_TRUE(glView.InkBox(CColor(255, 255, 255, 255), left, top, right, bottom));
    EXPECT_EQ(top, 20);
    EXPECT_EQ(bottom, 22);
    EXPECT_EQ(left, 16);
    EXPECT_EQ(right, 47);
}

} // namespace
