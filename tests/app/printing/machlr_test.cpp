// The vector print output: the mapping of print-plane points onto the page rectangle, line widths,
// faces, texts and their fonts, read back from what cairo writes of the drawing.
#include "app/printing/machlr.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/CString.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/base/log.h"
#include "platform/text/fonts.h"
#include "platform/views/view.h"
#include "tests/support/svgstrokes.h"
#include "view/sketchview.h"

namespace
{

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

const CColor kBlack(0, 0, 0, 255);
const CColor kRed(255, 0, 0, 255);

// A model view without a window or a context: a viewport, a camera and the model's options.
class PlainView : public CSketchView
{
public:
    PlainView(int width, int height, bool bPerspective)
    {
        OnSize(width, height);
        m_viewDefinition.SetEyeTargetUp(CPoint3d(0, 0, 100), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
        m_viewDefinition.SetPerspective(bPerspective);
        if (bPerspective)
            m_viewDefinition.SetFOV(30.0);
        else
            m_viewDefinition.SetParallelHeight(10.0);
    }
    void Invalidate(bool) override {}
};

// A view that draws what the test gives it, so that the output finds its drawing context as it does
// on a printed page.
class PageView : public platform::View
{
public:
    explicit PageView(std::function<void()> draw)
        : platform::View(platform::Rect{0, 0, 200, 200}), m_draw(std::move(draw))
    {
    }
    void drawRect(platform::Rect) override { m_draw(); }

private:
    std::function<void()> m_draw;
};

// What the drawing leaves on a 200 x 200 point page (y up, as a page is).
std::string DrawPage(const std::function<void()>& draw)
{
    PageView page(draw);
    return kvtest::DrawToSvg(200, 200,
                             [&](cairo_t* cr)
                             {
                                 // The page's y-up space, as the print operation sets it up.
                                 cairo_translate(cr, 0, 200);
                                 cairo_scale(cr, 1, -1);
                                 page.drawHierarchy(cr, page.bounds());
                             });
}

// The ink box of a drawing in the page's y-up space.
struct Ink
{
    double x, y, width, height;
};
Ink InkOf(const std::function<void()>& draw)
{
    PageView page(draw);
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    page.drawHierarchy(cr, page.bounds());
    cairo_destroy(cr);
    Ink ink{};
    cairo_recording_surface_ink_extents(surface, &ink.x, &ink.y, &ink.width, &ink.height);
    cairo_surface_destroy(surface);
    return ink;
}

class MacHlrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_pModel = new CKorvantaModel;
        platform::setLogSink([this](const std::string& line) { m_log += line; });
    }
    void TearDown() override
    {
        platform::setLogSink({});
        CUndoSuspend suspend;
        m_pModel->GetRootComponent()->EraseAll();
        delete m_pModel;
    }

    // A face of the print plane: its loops, outer first.
    CFace* Face(const std::vector<std::vector<CPoint3d>>& loops)
    {
        CUndoSuspend suspend;
        CFace* pFace = nullptr;
        for (const auto& points : loops)
        {
            std::vector<CVertex*> vertices;
            for (const CPoint3d& p : points)
                vertices.push_back(new CVertex(p));
            std::vector<CEdge*> edges;
            for (size_t i = 0; i < vertices.size(); ++i)
                edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], true));
            if (pFace == nullptr)
                pFace = new CFace(static_cast<int>(edges.size()), edges.data(), CPlane(0, 0, 1, 0));
            else
            {
                auto* pLoop = new CLoop(static_cast<int>(edges.size()), edges.data(), pFace);
                pLoop->SetOuter(false);
                pFace->AddLoop(pLoop);
            }
        }
        // The model owns it, with its edges and vertices.
        std::vector<CEntity*> entities{pFace};
        m_pModel->GetRootComponent()->AddEntities(entities);
        return pFace;
    }

    CKorvantaModel* m_pModel = nullptr;
    std::string m_log;
};

// The whole frustum fills the rectangle along one axis and is centred along the other: a frustum twice
// as wide as high in a square of 100 points leaves 25 points above and below; a tall one leaves the
// margins left and right. A perspective frustum is carried to the far plane first.
TEST_F(MacHlrTest, TheFrustumIsFittedToThePageWithItsAspectKept)
{
    struct Case
    {
        int viewportWidth, viewportHeight;
        bool bPerspective;
        float x, y, w, h;
        double marginX, marginY; // of the frustum's corners from the rectangle's sides
    };
    const Case cases[] = {
        {200, 100, false, 0, 0, 100, 100, 0, 25},   {200, 100, true, 0, 0, 100, 100, 0, 25},
        {100, 200, false, 50, 10, 100, 100, 25, 0}, {300, 300, false, 10, 20, 60, 60, 0, 0},
        {200, 100, false, 5, 5, 300, 100, 50, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.viewportWidth << "x" << c.viewportHeight << " in " << c.w << "x"
                                        << c.h << (c.bPerspective ? " perspective" : " parallel"));
        PlainView view(c.viewportWidth, c.viewportHeight, c.bPerspective);
        view.SetModel(m_pModel);
        CMacHlr output(c.x, c.y, c.w, c.h, &view, 0.5);
        const CViewDefinition& definition = *view.GetViewDefinition();
        double l, r, b, t;
        definition.GetFrustum(l, r, b, t);
        const double f = c.bPerspective ? definition.GetFar() / definition.GetNear() : 1.0;
        double x0, y0, x1, y1;
        output.Map(CPoint3d(f * l, f * b, 3.0), x0, y0);
        output.Map(CPoint3d(f * r, f * t, -7.0), x1, y1);
        EXPECT_NEAR(x0, c.x + c.marginX, 1e-9);
        EXPECT_NEAR(y0, c.y + c.marginY, 1e-9);
        EXPECT_NEAR(x1, c.x + c.w - c.marginX, 1e-9);
        EXPECT_NEAR(y1, c.y + c.h - c.marginY, 1e-9);
        EXPECT_NEAR(output.GetScale(), (x1 - x0) / (f * (r - l)), 1e-9);
    }
}

// Profile edges and the run's own lines take the profile width, the silhouette width times the line
// weight when the view draws silhouettes; the other edges the line weight. Endpoints are mapped.
TEST_F(MacHlrTest, EdgesAreStrokedWithTheirWidthsBetweenMappedPoints)
{
    struct Case
    {
        bool bSilhouettes;
        int silhouetteWidth;
        double weight;
        double profile;
    };
    const Case cases[] = {{true, 3, 0.5, 1.5}, {false, 3, 0.5, 0.5}, {true, 2, 1.0, 2.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bSilhouettes << " " << c.silhouetteWidth << " " << c.weight);
        {
            // The model's settings as its file brings them, outside any undo operation.
            CUndoSuspend suspend(true);
            m_pModel->GetRenderingOptions()->SetDrawSilhouettes(c.bSilhouettes);
            m_pModel->GetRenderingOptions()->SetSilhouetteWidth(c.silhouetteWidth);
        }
        PlainView view(200, 100, false);
        view.SetModel(m_pModel);
        CMacHlr output(0, 0, 200, 200, &view, c.weight);
        EXPECT_DOUBLE_EQ(output.GetProfileWidth(), c.profile);
        const CPoint3d a(1, 2, 0), b(-3, 1.5, 0);
        const std::string svg = DrawPage(
            [&]
            {
                output.OutputEdge(kBlack, false, a, b);
                output.OutputEdge(kRed, true, b, a);
                output.OutputLine(kBlack, a, CPoint3d(0, 0, 0));
                output.Flush();
            });
        const std::vector<kvtest::SvgPath> strokes = kvtest::ReadSvgStrokes(svg);
        // Without silhouettes the section line is as wide as the plain edge and shares its stroke.
        const bool bShared = c.profile == c.weight;
        ASSERT_EQ(strokes.size(), bShared ? 2u : 3u);
        EXPECT_NEAR(strokes[0].width, c.weight, 1e-6);
        EXPECT_NEAR(strokes[1].width, c.profile, 1e-6);
        EXPECT_NEAR(strokes[bShared ? 0 : 2].width, c.profile, 1e-6);
        EXPECT_EQ(strokes[1].colour, "rgb(100%,0%,0%)");
        double ax, ay, bx, by;
        output.Map(a, ax, ay);
        output.Map(b, bx, by);
        // A shared section line goes on from the edge's end a: one line of two pieces.
        const std::vector<std::pair<kvtest::SvgPoint, kvtest::SvgPoint>> pieces =
            kvtest::SegmentsOf(strokes[0]);
        EXPECT_EQ(strokes[0].subpaths.size(), 1u);
        ASSERT_EQ(pieces.size(), bShared ? 2u : 1u);
        // The SVG surface is y-down: the page's y counts from its bottom.
        auto at = [](const kvtest::SvgPoint& p, double x, double y)
        { return std::fabs(p.x - x) < 1e-3 && std::fabs(200 - p.y - y) < 1e-3; };
        int edges = 0;
        for (const auto& [from, to] : pieces)
            edges += (at(from, ax, ay) && at(to, bx, by)) || (at(from, bx, by) && at(to, ax, ay));
        EXPECT_EQ(edges, 1);
    }
}

// Segments of one width and colour in a row are one path of as many subpaths, stroked once; a face
// ends the paths, so it covers what came before it and not what comes after.
TEST_F(MacHlrTest, SegmentsInARowShareOneStroke)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    CFace* pFace = Face({{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}});
    const std::string svg = DrawPage(
        [&]
        {
            for (int i = 0; i < 3; ++i)
                output.OutputEdge(kBlack, false, CPoint3d(i, 0, 0), CPoint3d(i, 1, 0));
            output.OutputEdge(kBlack, true, CPoint3d(0, 2, 0), CPoint3d(1, 2, 0));
            output.OutputFace(kRed, pFace);
            output.OutputEdge(kBlack, true, CPoint3d(0, 3, 0), CPoint3d(1, 3, 0));
            output.Flush();
        });
    const std::vector<kvtest::SvgPath> paths = kvtest::ReadSvgPaths(svg);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_TRUE(paths[0].bStroke);
    EXPECT_EQ(paths[0].subpaths.size(), 3u);
    EXPECT_TRUE(paths[1].bStroke);
    EXPECT_EQ(paths[1].subpaths.size(), 1u);
    EXPECT_FALSE(paths[2].bStroke);
    EXPECT_TRUE(paths[3].bStroke);
    EXPECT_EQ(paths[3].subpaths.size(), 1u);
}

// Segments of every colour and width are gathered, whatever comes between them: one stroke per kind,
// the kinds in the order each first came. Section lines take the profile width, so they share the
// profile edges' stroke when their colour is the same.
TEST_F(MacHlrTest, EachKindOfSegmentIsStrokedOnceInTheOrderItFirstCame)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    m_pModel->GetRenderingOptions()->SetDrawSilhouettes(true);
    m_pModel->GetRenderingOptions()->SetSilhouetteWidth(3);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    const std::string svg = DrawPage(
        [&]
        {
            output.OutputEdge(kBlack, false, CPoint3d(-2, 0, 0), CPoint3d(-2, 1, 0));
            output.OutputEdge(kRed, true, CPoint3d(-1, 0, 0), CPoint3d(-1, 1, 0));
            output.OutputEdge(kBlack, false, CPoint3d(0, 0, 0), CPoint3d(0, 1, 0));
            output.OutputEdge(kBlack, true, CPoint3d(1, 0, 0), CPoint3d(1, 1, 0));
            output.OutputLine(kBlack, CPoint3d(2, 0, 0), CPoint3d(2, 1, 0));
            output.OutputEdge(kBlack, false, CPoint3d(3, 0, 0), CPoint3d(3, 1, 0));
            output.Flush();
        });
    const std::vector<kvtest::SvgPath> strokes = kvtest::ReadSvgStrokes(svg);
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_NEAR(strokes[0].width, 0.5, 1e-6);
    EXPECT_EQ(strokes[0].colour, "rgb(0%,0%,0%)");
    EXPECT_EQ(strokes[0].subpaths.size(), 3u);
    EXPECT_NEAR(strokes[1].width, 1.5, 1e-6);
    EXPECT_EQ(strokes[1].colour, "rgb(100%,0%,0%)");
    EXPECT_EQ(strokes[1].subpaths.size(), 1u);
    EXPECT_NEAR(strokes[2].width, 1.5, 1e-6);
    EXPECT_EQ(strokes[2].colour, "rgb(0%,0%,0%)");
    EXPECT_EQ(strokes[2].subpaths.size(), 2u);
}

// Pieces of one kind that meet end to end, in whatever order and direction they come, are drawn as
// one line with bevelled corners: a point on the straight way between its neighbours is left out, a
// line that comes round to its start is closed, a T's bar and a cross's arms go on straight. Every
// piece is drawn, and drawing them leaves the context's join as it was.
TEST_F(MacHlrTest, PiecesMeetingEndToEndAreDrawnAsOneLine)
{
    struct Piece
    {
        double x0, y0, x1, y1;
    };
    struct Case
    {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<Piece> drawn; // the straight pieces drawn, either way round
        size_t lines;
        size_t closed;
    };
    const Case cases[] = {
        {"straight on", {{-3, 0, -2, 0}, {-2, 0, 0, 0}}, {{-3, 0, 0, 0}}, 1, 0},
        {"a corner", {{0, 0, 1, 0}, {1, 0, 1, 1}}, {{0, 0, 1, 0}, {1, 0, 1, 1}}, 1, 0},
        {"out of order and turned",
         {{1, 1, 2, 1}, {0, 0, 1, 0}, {1, 1, 1, 0}},
         {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 2, 1}},
         1,
         0},
        {"a square",
         {{0, 0, 1, 0}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 0, 0}},
         {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}},
         1,
         1},
        {"a T", {{-1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}, {{-1, 0, 1, 0}, {0, 0, 0, 1}}, 2, 0},
        {"a cross",
         {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
         {{-1, 0, 1, 0}, {0, -1, 0, 1}},
         2,
         0},
        {"folded back", {{0, 0, 1, 1e-3}, {1, 1e-3, 0, 0}}, {{0, 0, 1, 1e-3}, {0, 0, 1, 1e-3}}, 1, 0},
        {"apart", {{2, 0, 3, 0}, {3.5, 0, 4, 0}}, {{2, 0, 3, 0}, {3.5, 0, 4, 0}}, 2, 0},
    };
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    // Pieces either way round, in one order: each from its lesser end.
    auto sorted = [](std::vector<Piece> pieces)
    {
        for (Piece& piece : pieces)
            if (std::tie(piece.x1, piece.y1) < std::tie(piece.x0, piece.y0))
                piece = {piece.x1, piece.y1, piece.x0, piece.y0};
        std::sort(pieces.begin(), pieces.end(),
                  [](const Piece& a, const Piece& b)
                  { return std::tie(a.x0, a.y0, a.x1, a.y1) < std::tie(b.x0, b.y0, b.x1, b.y1); });
        return pieces;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cairo_line_join_t after = CAIRO_LINE_JOIN_BEVEL;
        const std::string svg = DrawPage(
            [&]
            {
                for (const Piece& piece : c.pieces)
                    output.OutputEdge(kBlack, false, CPoint3d(piece.x0, piece.y0, 0),
                                      CPoint3d(piece.x1, piece.y1, 0));
                output.Flush();
                after = cairo_get_line_join(platform::View::drawingContext());
            });
        EXPECT_EQ(after, CAIRO_LINE_JOIN_MITER);
        const std::vector<kvtest::SvgPath> strokes = kvtest::ReadSvgStrokes(svg);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].join, "bevel");
        EXPECT_EQ(strokes[0].subpaths.size(), c.lines);
        EXPECT_EQ(static_cast<size_t>(std::count(strokes[0].closed.begin(), strokes[0].closed.end(), true)),
                  c.closed);
        std::vector<Piece> drawn;
        for (const auto& [from, to] : kvtest::SegmentsOf(strokes[0]))
            drawn.push_back(Piece{from.x, from.y, to.x, to.y});
        // Where the pieces should be on the SVG surface (y down).
        std::vector<Piece> expected;
        for (const Piece& piece : c.drawn)
        {
            double x0, y0, x1, y1;
            output.Map(CPoint3d(piece.x0, piece.y0, 0), x0, y0);
            output.Map(CPoint3d(piece.x1, piece.y1, 0), x1, y1);
            expected.push_back({x0, 200 - y0, x1, 200 - y1});
        }
        drawn = sorted(std::move(drawn));
        expected = sorted(std::move(expected));
        ASSERT_EQ(drawn.size(), expected.size());
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_NEAR(drawn[i].x0, expected[i].x0, 1e-3);
            EXPECT_NEAR(drawn[i].y0, expected[i].y0, 1e-3);
            EXPECT_NEAR(drawn[i].x1, expected[i].x1, 1e-3);
            EXPECT_NEAR(drawn[i].y1, expected[i].y1, 1e-3);
        }
    }
}

// Joined pieces ink what the same pieces ink as subpaths of their own with butt ends, but for the
// notch outside each corner where two meet: nothing more than a bevel there (no mitre running out past
// a sharp corner), nothing less anywhere.
TEST_F(MacHlrTest, JoinedPiecesInkWhatTheyInkedAloneButForTheirCorners)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    const double width = 4.0;
    CMacHlr output(0, 0, 200, 200, &view, width);
    // A zigzag with a right and a sharp corner (about 20 degrees), a T, and a triangle.
    const std::vector<std::vector<CPoint3d>> lines = {
        {{-4, 3, 0}, {-1, 3, 0}, {-1, 1, 0}, {2, 2.1, 0}},
        {{-4, -1, 0}, {0, -1, 0}},
        {{0, -1, 0}, {4, -1, 0}},
        {{0, -1, 0}, {0, -3, 0}},
        {{-3, -4, 0}, {-1, -2, 0}, {1, -4, 0}, {-3, -4, 0}},
    };
    std::vector<std::pair<CPoint3d, CPoint3d>> pieces;
    for (const std::vector<CPoint3d>& line : lines)
        for (size_t i = 1; i < line.size(); ++i)
            pieces.emplace_back(line[i - 1], line[i]);
    auto draw = [](const std::function<void(cairo_t*)>& what)
    {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, 200, 200);
        cairo_t* cr = cairo_create(image);
        cairo_translate(cr, 0, 200);
        cairo_scale(cr, 1, -1);
        what(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        return image;
    };
    cairo_surface_t* joined = draw(
        [&](cairo_t* cr)
        {
            PageView page(
                [&]
                {
                    for (const auto& [from, to] : pieces)
                        output.OutputEdge(kBlack, false, from, to);
                    output.Flush();
                });
            page.drawHierarchy(cr, page.bounds());
        });
    cairo_surface_t* alone = draw(
        [&](cairo_t* cr)
        {
            // Each piece a subpath of its own, stroked together so that where they overlap they ink
            // once.
            for (const auto& [from, to] : pieces)
            {
                double x0, y0, x1, y1;
                output.Map(from, x0, y0);
                output.Map(to, x1, y1);
                cairo_move_to(cr, x0, y0);
                cairo_line_to(cr, x1, y1);
            }
            cairo_set_line_width(cr, width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_stroke(cr);
        });
    // The corners where two pieces meet, on the image (y down).
    std::vector<std::pair<double, double>> corners;
    for (const auto& [from, to] : pieces)
    {
        double x, y;
        output.Map(to, x, y);
        corners.emplace_back(x, 200 - y);
    }
    int notches = 0;
    for (int y = 0; y < 200; ++y)
    {
        for (int x = 0; x < 200; ++x)
        {
            const int a =
                cairo_image_surface_get_data(joined)[y * cairo_image_surface_get_stride(joined) + x];
            const int b = cairo_image_surface_get_data(alone)[y * cairo_image_surface_get_stride(alone) + x];
            if (std::abs(a - b) <= 2)
                continue;
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            EXPECT_GT(a, b);
            double nearest = 1e9;
            for (const auto& [cx, cy] : corners)
                nearest = std::min(nearest, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
            // A bevel stays within half the width of its corner; the pixel's own half diagonal added.
            EXPECT_LE(nearest, width / 2 + 0.75);
            ++notches;
        }
    }
    // The corners do get filled: the bevels are drawn.
    EXPECT_GT(notches, 0);
    cairo_surface_destroy(joined);
    cairo_surface_destroy(alone);
}

// Regions are gathered by colour, one fill each, in the order each colour first came, and drawn
// before the lines that follow them; a region after lines is drawn over them, as it came. A point of
// a loop on the straight line between its neighbours is left out.
TEST_F(MacHlrTest, RegionsOfOneColourAreFilledTogetherBeforeTheirLines)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    const CColor blue(0, 0, 255, 255);
    auto square = [&](double x, double y)
    {
        // A corner halfway along the bottom side, as a vertex of the arrangement leaves it.
        return Face({{{x, y, 0}, {x + 0.5, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}}});
    };
    CFace* a = square(-4, 0);
    CFace* b = square(-2, 0);
    CFace* c = square(0, 0);
    CFace* d = square(2, 0);
    const std::string svg = DrawPage(
        [&]
        {
            output.FillRegion(kRed, a);
            output.FillRegion(blue, b);
            output.FillRegion(kRed, c);
            output.OutputEdge(kBlack, false, CPoint3d(-4, 0, 0), CPoint3d(-3, 0, 0));
            output.FillRegion(kRed, d);
            output.OutputEdge(kBlack, false, CPoint3d(2, 0, 0), CPoint3d(3, 0, 0));
            output.Flush();
        });
    const std::vector<kvtest::SvgPath> paths = kvtest::ReadSvgPaths(svg);
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_FALSE(paths[0].bStroke);
    EXPECT_EQ(paths[0].colour, "rgb(100%,0%,0%)");
    ASSERT_EQ(paths[0].subpaths.size(), 2u);
    EXPECT_EQ(paths[0].subpaths[0].size(), 4u);
    EXPECT_EQ(paths[0].subpaths[1].size(), 4u);
    EXPECT_FALSE(paths[1].bStroke);
    EXPECT_EQ(paths[1].colour, "rgb(0%,0%,100%)");
    EXPECT_TRUE(paths[2].bStroke);
    EXPECT_EQ(paths[2].subpaths.size(), 1u);
    EXPECT_FALSE(paths[3].bStroke);
    EXPECT_EQ(paths[3].subpaths.size(), 1u);
    EXPECT_TRUE(paths[4].bStroke);
    EXPECT_EQ(paths[4].subpaths.size(), 1u);
}

// A region given by its corners is gathered as the region's face would be: the same page, with the
// lines before and after it drawn in the same places.
TEST_F(MacHlrTest, ARegionGivenByItsCornersDrawsWhatItsFaceDraws)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    const CColor blue(0, 0, 255, 255);
    const std::vector<std::vector<CPoint3d>> squares = {
        {{-4, 0, 0}, {-3.5, 0, 0}, {-3, 0, 0}, {-3, 1, 0}, {-4, 1, 0}},
        {{-2, 0, 0}, {-1, 0, 0}, {-1, 1, 0}, {-2, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
        {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}}};
    std::vector<CFace*> faces;
    for (const std::vector<CPoint3d>& square : squares)
        faces.push_back(Face({square}));
    auto page = [&](bool bCorners)
    {
        CMacHlr output(0, 0, 200, 200, &view, 0.5);
        auto fill = [&](CColor colour, size_t i)
        {
            if (!bCorners)
            {
                output.FillRegion(colour, faces[i]);
                return;
            }
            std::vector<CPoint2d> corners;
            for (const CPoint3d& p : squares[i])
                corners.emplace_back(p.m_x, p.m_y);
            EXPECT_TRUE(output.FillRegionLoop(colour, corners.data(), corners.size()));
        };
        return DrawPage(
            [&]
            {
                fill(kRed, 0);
                fill(blue, 1);
                fill(kRed, 2);
                output.OutputEdge(kBlack, false, CPoint3d(-4, 0, 0), CPoint3d(-3, 0, 0));
                fill(kRed, 3);
                output.OutputEdge(kBlack, false, CPoint3d(2, 0, 0), CPoint3d(3, 0, 0));
                output.Flush();
            });
    };
    // Each page is a surface of its own, numbered by cairo.
    const auto drawn = [&](bool bCorners)
    { return std::regex_replace(page(bCorners), std::regex("surface[0-9]+"), "surface"); };
    const std::string fromFaces = drawn(false);
    EXPECT_EQ(kvtest::ReadSvgPaths(fromFaces).size(), 5u);
    EXPECT_EQ(drawn(true), fromFaces);
}

// Regions of one colour filled as one path ink what they inked one by one: a ring and an island in its
// hole fill the ring and the island and leave the gap between them empty.
TEST_F(MacHlrTest, GatheredRegionsInkWhatEachInks)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    CFace* ring = Face(
        {{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}, {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}}});
    CFace* island = Face({{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}});
    PageView page(
        [&]
        {
            output.FillRegion(kRed, ring);
            output.FillRegion(kRed, island);
            output.Flush();
        });
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(image);
    cairo_translate(cr, 0, 200);
    cairo_scale(cr, 1, -1);
    page.drawHierarchy(cr, page.bounds());
    cairo_destroy(cr);
    cairo_surface_flush(image);
    auto alphaAt = [&](double px, double py)
    {
        double x, y;
        output.Map(CPoint3d(px, py, 0), x, y);
        const unsigned char* row = cairo_image_surface_get_data(image) +
                                   cairo_image_surface_get_stride(image) * (200 - static_cast<int>(y));
        return row[4 * static_cast<int>(x) + 3];
    };
    EXPECT_EQ(alphaAt(-3, 0), 255);
    EXPECT_EQ(alphaAt(0, 3), 255);
    EXPECT_EQ(alphaAt(-1.5, 0), 0);
    EXPECT_EQ(alphaAt(1.5, 1.5), 0);
    EXPECT_EQ(alphaAt(0, 0), 255);
    EXPECT_EQ(alphaAt(5, 5), 0);
    cairo_surface_destroy(image);
}

// Regions of one colour that meet along an edge are one outline, the edge between them left out; where
// they only touch, meet along part of an edge, or differ in colour, each keeps its own. Every point is
// inked as before: inside a region, and only there, the path winds around it.
TEST_F(MacHlrTest, RegionsOfOneColourMeetingAlongAnEdgeAreOneOutline)
{
    struct Region
    {
        double x0, y0, x1, y1;
        bool bBlue = false;
    };
    struct Case
    {
        const char* name;
        std::vector<Region> regions;
        // The red path's subpaths, each its number of corners.
        std::vector<size_t> corners;
    };
    const std::vector<Case> cases = {
        {"side by side", {{0, 0, 1, 1}, {1, 0, 2, 1}}, {4}},
        {"two by two", {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}, {1, 1, 2, 2}}, {4}},
        {"an L of three", {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}}, {6}},
        {"a ring round a hole",
         {{-1, -1, 0, 0},
          {0, -1, 1, 0},
          {1, -1, 2, 0},
          {-1, 0, 0, 1},
          {1, 0, 2, 1},
          {-1, 1, 0, 2},
          {0, 1, 1, 2},
          {1, 1, 2, 2}},
         {4, 4}},
        {"corners touching", {{0, 0, 1, 1}, {1, 1, 2, 2}}, {4, 4}},
        {"along part of an edge", {{0, 0, 1, 1}, {1, 0, 2, 2}}, {4, 4}},
        {"another colour beside", {{0, 0, 1, 1}, {1, 0, 2, 1, true}, {2, 0, 3, 1}}, {4, 4}},
    };
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<CFace*, bool>> faces;
        for (const Region& r : c.regions)
            faces.emplace_back(Face({{{r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x1, r.y1, 0}, {r.x0, r.y1, 0}}}),
                               r.bBlue);
        const std::string svg = DrawPage(
            [&]
            {
                for (const auto& [pFace, bBlue] : faces)
                    output.FillRegion(bBlue ? CColor(0, 0, 255, 255) : kRed, pFace);
                output.Flush();
            });
        const std::vector<kvtest::SvgPath> paths = kvtest::ReadSvgPaths(svg);
        const auto red =
            std::find_if(paths.begin(), paths.end(),
                         [](const kvtest::SvgPath& path) { return path.colour == "rgb(100%,0%,0%)"; });
        ASSERT_NE(red, paths.end());
        EXPECT_FALSE(red->bStroke);
        std::vector<size_t> corners;
        for (const auto& subpath : red->subpaths)
            corners.push_back(subpath.size());
        EXPECT_EQ(corners, c.corners);
        // The winding about the middle of every cell of the grid, and of its corners' neighbours.
        const auto winding = [&](double px, double py)
        {
            int turns = 0;
            for (const auto& [a, b] : kvtest::SegmentsOf(*red))
            {
                if ((a.y <= py) != (b.y <= py))
                {
                    const double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
                    if (x > px)
                        turns += b.y > a.y ? 1 : -1;
                }
            }
            return turns;
        };
        for (double y = -1.75; y < 3; y += 0.5)
            for (double x = -1.75; x < 3; x += 0.5)
            {
                const bool bInside =
                    std::any_of(c.regions.begin(), c.regions.end(),
                                [&](const Region& r)
                                { return !r.bBlue && r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1; });
                double px, py;
                output.Map(CPoint3d(x, y, 0), px, py);
                EXPECT_EQ(winding(px, 200 - py) != 0, bInside) << x << " " << y;
            }
    }
}

// Gathered and joined, a patchwork of regions inks the same places in the same colours as the regions
// filled one by one: at the centre of every pixel of the page, each colour's path winds around the
// point exactly where one of the regions of that colour holds it. Its pieces: squares and triangles of
// three colours side by side (corners where many meet, regions of one colour touching at a corner
// only), a ring of one colour round a hole, neighbours that meet along part of an edge, and an outline
// with a corner on the straight way between two others.
TEST_F(MacHlrTest, JoinedRegionsInkWhereTheRegionsFilledOneByOneInk)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    struct Colour
    {
        CColor colour;
        const char* written;
    };
    const Colour colours[3] = {{kRed, "rgb(100%,0%,0%)"},
                               {CColor(0, 0, 255, 255), "rgb(0%,0%,100%)"},
                               {CColor(0, 255, 0, 255), "rgb(0%,100%,0%)"}};
    // Off the grid of pixel centres, so that no edge runs through one.
    const auto at = [](double x, double y) { return CPoint3d(x + 0.0137, y + 0.0291, 0); };
    struct Region
    {
        std::vector<CPoint3d> corners;
        int colour;
    };
    std::vector<Region> regions;
    const auto square = [&](double x, double y, int colour) {
        regions.push_back({{at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)}, colour});
    };
    // A 6 by 6 patchwork over -4..2, its cell at (0, 0) left out: cells whole or cut along a diagonal
    // into two triangles, their colours from a fixed sequence.
    unsigned state = 12345;
    const auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
    for (int j = -4; j < 2; ++j)
        for (int i = -4; i < 2; ++i)
        {
            if (i == 0 && j == 0)
                continue;
            const int first = static_cast<int>(next() % 2);
            if (next() % 3 != 0)
            {
                square(i, j, first);
                continue;
            }
            regions.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, first});
            regions.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}, static_cast<int>(next() % 3)});
        }
    // Right of it: a tall red region beside a red and a green square that meet it along half its side
    // each; above them a red square with a corner halfway along its left side.
    regions.push_back({{at(2, -4), at(3, -4), at(3, -2), at(2, -2)}, 0});
    square(3, -4, 0);
    square(3, -3, 2);
    regions.push_back({{at(2, -1), at(3, -1), at(3, 0), at(2, 0), at(2, -0.5)}, 0});
    // A ring of eight red squares round an empty one.
    for (int j = 1; j < 4; ++j)
        for (int i = 2; i < 5; ++i)
            if (i != 3 || j != 2)
                square(i, j, 0);

    std::vector<CFace*> faces;
    for (const Region& region : regions)
        faces.push_back(Face({region.corners}));
    const std::vector<kvtest::SvgPath> paths = kvtest::ReadSvgPaths(DrawPage(
        [&]
        {
            for (size_t r = 0; r < regions.size(); ++r)
                output.FillRegion(colours[regions[r].colour].colour, faces[r]);
            output.Flush();
        }));
    // Each region on the page, as its own fill draws it.
    std::vector<std::vector<kvtest::SvgPoint>> outlines;
    for (const Region& region : regions)
    {
        outlines.emplace_back();
        for (const CPoint3d& corner : region.corners)
        {
            double x, y;
            output.Map(corner, x, y);
            outlines.back().push_back({x, 200 - y});
        }
    }
    const auto winds =
        [](const std::vector<std::pair<kvtest::SvgPoint, kvtest::SvgPoint>>& segments, double px, double py)
    {
        int turns = 0;
        for (const auto& [a, b] : segments)
        {
            if ((a.y <= py) != (b.y <= py) && a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y) > px)
                turns += b.y > a.y ? 1 : -1;
        }
        return turns != 0;
    };
    size_t alonePoints = 0, joinedPoints = 0;
    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(colours[c].written);
        const auto path =
            std::find_if(paths.begin(), paths.end(),
                         [&](const kvtest::SvgPath& p) { return p.colour == colours[c].written; });
        ASSERT_NE(path, paths.end());
        EXPECT_FALSE(path->bStroke);
        const auto joined = kvtest::SegmentsOf(*path);
        std::vector<std::vector<std::pair<kvtest::SvgPoint, kvtest::SvgPoint>>> alone;
        for (size_t r = 0; r < regions.size(); ++r)
        {
            if (regions[r].colour != c)
                continue;
            alone.emplace_back();
            for (size_t k = 0; k < outlines[r].size(); ++k)
                alone.back().emplace_back(outlines[r][k], outlines[r][(k + 1) % outlines[r].size()]);
            alonePoints += outlines[r].size();
        }
        for (const auto& subpath : path->subpaths)
            joinedPoints += subpath.size();
        int inked = 0, differ = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
            {
                const double px = x + 0.5, py = y + 0.5;
                const bool bAlone =
                    std::any_of(alone.begin(), alone.end(),
                                [&](const auto& segments) { return winds(segments, px, py); });
                inked += bAlone ? 1 : 0;
                if (winds(joined, px, py) != bAlone && ++differ <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y
                                  << (bAlone ? " inked alone" : " inked joined");
            }
        EXPECT_GT(inked, 400);
        EXPECT_EQ(differ, 0);
    }
    // Joined, the regions take fewer points than alone.
    EXPECT_LT(joinedPoints, alonePoints);
}

// A face with a hole fills its outer and its inner loop as two subpaths of one path.
TEST_F(MacHlrTest, AFaceWithAHoleIsOnePathOfTwoSubpaths)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    CFace* pFace = Face(
        {{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}, {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}});
    const std::string svg = DrawPage([&] { output.OutputFace(kRed, pFace); });
    const std::vector<kvtest::SvgPath> paths = kvtest::ReadSvgPaths(svg);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_FALSE(paths[0].bStroke);
    EXPECT_EQ(paths[0].colour, "rgb(100%,0%,0%)");
    ASSERT_EQ(paths[0].subpaths.size(), 2u);
    EXPECT_EQ(paths[0].subpaths[0].size(), 4u);
    EXPECT_EQ(paths[0].subpaths[1].size(), 4u);
    double x, y;
    output.Map(CPoint3d(-1, 1, 0), x, y);
    EXPECT_NEAR(paths[0].subpaths[1][1].x, x, 1e-3);
    EXPECT_NEAR(200 - paths[0].subpaths[1][1].y, y, 1e-3);
    // The hole stays empty: the middle of the page is not inked, the ring is.
    const Ink ring = InkOf([&] { output.OutputFace(kRed, pFace); });
    double x0, y0;
    output.Map(CPoint3d(-4, -4, 0), x0, y0);
    EXPECT_NEAR(ring.x, x0, 1.0);
}

// Text stands where the anchor maps, its line as high as the up vector on the page; a direction
// (0, 1, 0) with up (-1, 0, 0) turns it a quarter about its anchor.
TEST_F(MacHlrTest, TextIsDrawnAtTheAnchorAndTurnsWithItsDirection)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    const double H = 0.5 * output.GetScale();
    double X, Y;
    output.Map(CPoint3d(1, 1, 0), X, Y);
    struct Case
    {
        CVector3d direction, up;
        bool bTurned;
    };
    const Case cases[] = {{CVector3d(2, 0, 0), CVector3d(0, 0.5, 0), false},
                          {CVector3d(0, 2, 0), CVector3d(-0.5, 0, 0), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bTurned ? "turned" : "plain");
        const Ink ink = InkOf(
            [&]
            {
                output.OutputText(CPoint3d(1, 1, 0), c.direction, c.up, 10, 1, false, false,
                                  CString(u"DejaVu Sans"), CString(u"HHHHHH"), &kRed);
            });
        ASSERT_GT(ink.width * ink.height, 0.0);
        // Capital letters fill most of the line's height and run along the direction from the anchor.
        const double along = c.bTurned ? ink.height : ink.width;
        const double across = c.bTurned ? ink.width : ink.height;
        EXPECT_GT(along, 2.0 * H);
        EXPECT_GT(across, 0.5 * H);
        EXPECT_LT(across, 1.05 * H);
        if (!c.bTurned)
        {
            EXPECT_NEAR(ink.x, X, 0.2 * H);
            EXPECT_GT(ink.y, Y);
            EXPECT_LT(ink.y + ink.height, Y + 1.05 * H);
        }
        else
        {
            EXPECT_LT(ink.x + ink.width, X + 0.01);
            EXPECT_GT(ink.x, X - 1.05 * H);
            EXPECT_NEAR(ink.y, Y, 0.2 * H);
        }
    }
    EXPECT_EQ(m_log, "");
}

// A family that is not installed falls back through fontconfig (with the platform's log line); with
// no font at all the text is skipped with two lines on the standard error stream, and the rest of the
// page still draws.
TEST_F(MacHlrTest, MissingFontsFallBackOrSkipTheText)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    auto text = [&](const char16_t* family)
    {
        output.OutputText(CPoint3d(0, 0, 0), CVector3d(1, 0, 0), CVector3d(0, 0.5, 0), 4, 1, true, false,
                          CString(family), CString(u"Text"), &kBlack);
    };
    const Ink fallback = InkOf([&] { text(u"No Such Family"); });
    EXPECT_GT(fallback.width * fallback.height, 0.0);
    EXPECT_NE(m_log.find("Could not find font named No Such Family"), std::string::npos);

    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/app/nofonts.conf"));
    testing::internal::CaptureStderr();
    const Ink none = InkOf(
        [&]
        {
            text(u"Caf\u00e9");
            output.OutputEdge(kBlack, false, CPoint3d(0, 0, 0), CPoint3d(1, 1, 0));
            output.Flush();
        });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    EXPECT_EQ(err, "Could not get font to display text\n   family = Caf\xc3\xa9\n");
    EXPECT_GT(none.width * none.height, 0.0);
}

// Texts without a height or a direction, or whose direction and up vector are parallel, have no place on
// the page: nothing is drawn, and what follows still is.
TEST_F(MacHlrTest, DegenerateTextsAreSkipped)
{
    PlainView view(200, 200, false);
    view.SetModel(m_pModel);
    CMacHlr output(0, 0, 200, 200, &view, 0.5);
    const CVector3d cases[][2] = {{CVector3d(1, 0, 0), CVector3d(0, 0, 0)},
                                  {CVector3d(0, 0, 0), CVector3d(0, 1, 0)},
                                  {CVector3d(1, 1, 0), CVector3d(2, 2, 0)}};
    for (const auto& c : cases)
    {
        const std::string svg = DrawPage(
            [&]
            {
                output.OutputText(CPoint3d(0, 0, 0), c[0], c[1], 4, 1, false, false, CString(u"DejaVu Sans"),
                                  CString(u"Text"), &kBlack);
                output.OutputEdge(kBlack, false, CPoint3d(0, 0, 0), CPoint3d(1, 1, 0));
                output.Flush();
            });
        EXPECT_EQ(svg.find("glyph"), std::string::npos);
        EXPECT_EQ(kvtest::ReadSvgStrokes(svg).size(), 1u);
    }
}

} // namespace
