#include "render/shaders/edgegroupshaderfancy.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/ModelNodes.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/builders/edgebuilder.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::Math::qxVec3f;
using tavrel::utils::CColor;

const CColor kForeground(255, 200, 0, 255);
const CColor kHighlight(0, 255, 255, 255);

class FancyShaderTest : public PipelineFrameTest
{
protected:
    void SetUp() override
    {
        PipelineFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::srand(3);
        simple_ = library_.edge_group_shader_;
        fancy_ = new EdgeGroupShaderFancy(factory_.get());
        library_.edge_group_shader_ = fancy_;
        options_->SetForegroundColor(kForeground);
        options_->SetHighlightColor(kHighlight);
        options_->SetEdgeColorMode(1);
        options_->SetEdgeDisplayMode(1);
        options_->SetDrawHidden(false);
        options_->SetDrawSilhouettes(false);
        options_->SetExtendLines(false);
        options_->SetDrawDepthQue(false);
        options_->SetJitterEdges(false);
        options_->SetDrawLineEnds(false);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            library_.edge_group_shader_ = simple_;
            delete fancy_;
        }
        PipelineFrameTest::TearDown();
    }

    std::vector<unsigned char> FrameOfEdges()
    {
        EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
        for (CEdge* edge : edges_)
            builder.AddEdge(edge);
        Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
        return Frame(graph.get());
    }
    static int LitAround(const std::vector<unsigned char>& image, float x, float y, int radius)
    {
        int lit = 0;
        for (int j = (int)y - radius; j <= (int)y + radius; ++j)
            for (int i = (int)x - radius; i <= (int)x + radius; ++i)
                lit += Lit(image, i, j);
        return lit;
    }
    static int LitInColumn(const std::vector<unsigned char>& image, int x, int from, int to)
    {
        int lit = 0;
        for (int y = from; y < to; ++y)
            lit += Lit(image, x, y);
        return lit;
    }
    int GeometryCount() const { return fancy_->geometry_attrs() ? fancy_->geometry_attrs()->getCount() : 0; }

    Qon::korvanta::EdgeGroupShader* simple_ = nullptr;
    EdgeGroupShaderFancy* fancy_ = nullptr;
    BuildContext build_context_;
};
} // namespace

TEST_F(FancyShaderTest, CubeProfilesDrawWiderThanItsInteriorEdges)
{
    const double s = 1.0;
    P c[8] = {P(-s, -s, -s), P(s, -s, -s), P(s, s, -s), P(-s, s, -s),
              P(-s, -s, s),  P(s, -s, s),  P(s, s, s),  P(-s, s, s)};
    std::vector<CEdge*> bottom = {E(c[0], c[1]), E(c[1], c[2]), E(c[2], c[3]), E(c[3], c[0])};
    std::vector<CEdge*> top = {E(c[4], c[5]), E(c[5], c[6]), E(c[6], c[7]), E(c[7], c[4])};
    std::vector<CEdge*> sides = {E(c[0], c[4]), E(c[1], c[5]), E(c[2], c[6]), E(c[3], c[7])};
    auto face = [&](std::vector<CEdge*> ring, double a, double b, double cc)
    {
        m_pModel->GetRootComponent()->AddElement(
            new CFace(4, ring.data(), tavrel::geometry::CPlane(a, b, cc, -s)));
    };
    face(bottom, 0, 0, -1);
    face(top, 0, 0, 1);
    face({bottom[0], sides[1], top[0], sides[0]}, 0, -1, 0);
    face({bottom[1], sides[2], top[1], sides[1]}, 1, 0, 0);
    face({bottom[2], sides[3], top[2], sides[2]}, 0, 1, 0);
    face({bottom[3], sides[0], top[3], sides[3]}, -1, 0, 0);
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(5);
    Perspective(qxVec3f(3.0f, 2.2f, 5.0f));
    std::vector<unsigned char> image = FrameOfEdges();
    ASSERT_FALSE(image.empty());

    // Seen from (3, 2.2, 5) the three edges at the near corner (1, 1, 1) lie inside the outline; the
    // six edges touching neither it nor the far corner make the outline.
    const P& nearCorner = c[6];
    const P& farCorner = c[0];
    int thinnest = 1000, widest = 0, profiles = 0;
    for (CEdge* edge : edges_)
    {
        P m = edge->GetMidPoint();
        qxVec3f at = Project(qxVec3f((float)m.X(), (float)m.Y(), (float)m.Z()));
        bool interior =
            edge->GetStart()->GetPosition() == nearCorner || edge->GetEnd()->GetPosition() == nearCorner;
        bool hidden =
            edge->GetStart()->GetPosition() == farCorner || edge->GetEnd()->GetPosition() == farCorner;
        if (hidden)
            continue;
        int lit = LitAround(image, at.x, at.y, 4);
        if (interior)
            widest = std::max(widest, lit);
        else
        {
            thinnest = std::min(thinnest, lit);
            ++profiles;
        }
    }
    EXPECT_EQ(profiles, 6);
    EXPECT_GT(thinnest, 2 * widest) << "profile pixels " << thinnest << ", interior " << widest;

    // The effects draw lines of their own from the edges: the groups' plain line lists, a second copy
    // of every end, are never written.
    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    for (CEdge* edge : edges_)
        builder.AddEdge(edge);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    EXPECT_TRUE(Frame(graph.get()) == image);
    ASSERT_GT(graph->getChildCount(), 0);
    for (int i = 0; i < graph->getChildCount(); ++i)
    {
        auto* group = static_cast<Qon::korvanta::EdgeGroup*>(graph->getChild(i));
        auto* shader = static_cast<Qon::korvanta::GeometryShader*>(group->getChild(0));
        auto* geometry = static_cast<Qon::Attrs::qxGeometryAttr*>(shader->getAttr(0));
        EXPECT_EQ(geometry->getVertexArray()->getVertexCount(), 0u) << i;
    }
}

// A group of tens of thousands of edges is decided in parts at once: each style's array still holds
// its segments in the order of the edges. A flat grid of squares seen from above: the edges of its
// rim have one face and are profiles, those inside have two and are not.
TEST_F(FancyShaderTest, ALargeGroupKeepsEachStylesSegmentsInEdgeOrder)
{
    constexpr int kSide = 110;
    std::vector<CVertex*> grid;
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i)
        {
            vertices_.push_back(new CVertex(P(i, j, 0)));
            grid.push_back(vertices_.back());
        }
    auto corner = [&](int i, int j) { return grid[(size_t)j * (kSide + 1) + (size_t)i]; };
    auto edge = [&](CVertex* a, CVertex* b)
    {
        edges_.push_back(new CEdge(a, b, false));
        m_pModel->GetRootComponent()->AddElement(edges_.back());
        return edges_.back();
    };
    // Rows of edges along x, then columns along y, so that rim edges come in every part of the list.
    std::vector<CEdge*> along_x, along_y;
    for (int j = 0; j <= kSide; ++j)
        for (int i = 0; i <= kSide; ++i)
        {
            if (i < kSide)
                along_x.push_back(edge(corner(i, j), corner(i + 1, j)));
            if (j < kSide)
                along_y.push_back(edge(corner(i, j), corner(i, j + 1)));
        }
    auto x_edge = [&](int i, int j) { return along_x[(size_t)j * kSide + (size_t)i]; };
    auto y_edge = [&](int i, int j) { return along_y[(size_t)j * (kSide + 1) + (size_t)i]; };
    for (int j = 0; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
        {
            CEdge* ring[4] = {x_edge(i, j), y_edge(i + 1, j), x_edge(i, j + 1), y_edge(i, j)};
            m_pModel->GetRootComponent()->AddElement(
                new CFace(4, ring, tavrel::geometry::CPlane(0, 0, 1, 0)));
        }
    ASSERT_GT(edges_.size(), 20000u);
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(5);
    Perspective(qxVec3f(kSide / 2.0f + 0.3f, kSide / 2.0f + 0.2f, 300.0f));
    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    for (CEdge* e : edges_)
        builder.AddEdge(e);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();

    auto on_rim = [](const CEdge* e)
    {
        const P& a = e->GetStart()->GetPosition();
        const P& b = e->GetEnd()->GetPosition();
        return (a.X() == b.X() && (a.X() == 0 || a.X() == kSide)) ||
               (a.Y() == b.Y() && (a.Y() == 0 || a.Y() == kSide));
    };
    // Each frame draws each style's segments through indices, two an edge: the first from vertices
    // written in blocks, later ones from the ends kept for the list. A style's segments may come in
    // several geometries one after the other.
    int before = 0;
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame == 0 ? "first frame" : "a later frame");
        Frame(graph.get());
        // The shader lists what each frame dispatches after the frames before.
        std::vector<std::vector<qxVec3f>> styles;
        std::vector<bool> rims;
        for (int g = before; g < GeometryCount(); ++g)
        {
            auto* geometry = static_cast<Qon::Attrs::qxGeometryAttr*>(fancy_->geometry_attrs()->get(g));
            Qon::Gfx::qxVertexArray* array = geometry->getVertexArray();
            Qon::Gfx::qxIndexArray* indices = geometry->getIndexArray();
            ASSERT_NE(array, nullptr);
            ASSERT_NE(indices, nullptr);
            std::vector<qxVec3f> points;
            for (unsigned int k = 0; k < 2 * geometry->_numPrims; ++k)
            {
                qxVec3f at;
                ASSERT_TRUE(array->getPosition(indices->getIndex(geometry->_offset + k), at));
                points.push_back(at);
            }
            ASSERT_FALSE(points.empty());
            // The profiles are the rim's edges: x or y at 0 or kSide at both ends.
            auto rim_point = [](const qxVec3f& q)
            { return q.x == 0 || q.x == kSide || q.y == 0 || q.y == kSide; };
            const bool rim = rim_point(points[0]) && rim_point(points[1]) &&
                             (points[0].x == points[1].x ? points[0].x == 0 || points[0].x == kSide
                                                         : points[0].y == 0 || points[0].y == kSide);
            if (rims.empty() || rims.back() != rim)
            {
                rims.push_back(rim);
                styles.emplace_back();
            }
            styles.back().insert(styles.back().end(), points.begin(), points.end());
        }
        before = GeometryCount();
        ASSERT_EQ(styles.size(), 2u) << "plain edges and profiles";
        for (size_t g = 0; g < styles.size(); ++g)
        {
            std::vector<qxVec3f> expected;
            for (const CEdge* e : edges_)
                if (on_rim(e) == rims[g])
                    for (const CVertex* v : {e->GetStart(), e->GetEnd()})
                        expected.emplace_back((float)v->GetPosition().X(), (float)v->GetPosition().Y(),
                                              (float)v->GetPosition().Z());
            ASSERT_EQ(styles[g].size(), expected.size()) << g;
            EXPECT_EQ(expected.size(), rims[g] ? 2u * 4 * kSide : 2u * (2 * kSide * (kSide + 1) - 4 * kSide));
            for (size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(styles[g][k], expected[k]) << g << " " << k;
        }
    }
}

TEST_F(FancyShaderTest, BucketsAreDispatchedInAscendingColourIndex)
{
    // Colours by axis: a red x line (8) crossed by a green y line (9) and by a foreground diagonal
    // (2). The later bucket covers the earlier one where they cross.
    options_->SetEdgeColorMode(2);
    E(P(-40.25, 0.25, 0), P(40.25, 0.25, 0));
    E(P(-20.25, -40.25, 0), P(-20.25, 40.25, 0));
    E(P(10.25, -30.25, 0), P(50.25, 10.25, 0));
    FrameOfEdges();
    // The geometries in the order they were dispatched: the diagonal (2), the x line (8), the y
    // line (9).
    ASSERT_EQ(GeometryCount(), 3) << "one geometry per bucket";
    const float firstX[3] = {10.25f, -40.25f, -20.25f};
    for (int i = 0; i < 3; ++i)
    {
        auto* geometry = static_cast<Qon::Attrs::qxGeometryAttr*>(fancy_->geometry_attrs()->get(i));
        qxVec3f first;
        ASSERT_TRUE(geometry->getVertexArray()->getPosition(0, first));
        EXPECT_FLOAT_EQ(first.x, firstX[i]) << i;
    }
    EXPECT_EQ(GeometryCount(), 3) << "one geometry per bucket";
}

TEST_F(FancyShaderTest, KeptLinesServeOnlyTheSameEdgesFromTheSameEye)
{
    library_.edge_group_shader_ = simple_;
    delete fancy_;
    fancy_ = new EdgeGroupShaderFancy(factory_.get(), true);
    library_.edge_group_shader_ = fancy_;
    options_->SetDrawSilhouettes(true);
    E(P(-30, 10.25, 0), P(30, 10.25, 0));
    E(P(-10.25, -30, 0), P(-10.25, 30, 0));
    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    for (CEdge* edge : edges_)
        builder.AddEdge(edge);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    std::vector<unsigned char> previous = Frame(graph.get());
    ASSERT_FALSE(previous.empty());
    ASSERT_GT(GeometryCount(), 0);
    auto last = [&] { return fancy_->geometry_attrs()->get(GeometryCount() - 1); };
    struct Case
    {
        const char* what;
        bool moveEye;
        bool newEdges;
        bool kept;
    };
    const Case cases[] = {
        {"the same edges from the same eye", false, false, true},
        {"another eye", true, false, false},
        {"a group made anew", false, true, false},
    };
    for (const Case& c : cases)
    {
        const Qon::Attrs::qxAttr* before = last();
        if (c.moveEye)
            Perspective(qxVec3f(5.0f, 3.0f, 90.0f));
        if (c.newEdges)
        {
            EdgeBuilder again(&build_context_, m_pModel->GetRootComponent());
            for (CEdge* edge : edges_)
                again.AddEdge(edge);
            graph = again.BuildEdgeGraph();
        }
        const std::vector<unsigned char> image = Frame(graph.get());
        EXPECT_EQ(last() == before, c.kept) << c.what;
        // Under the eye of the frame before, the lines kept or made anew draw the same pixels.
        if (!c.moveEye)
        {
            EXPECT_EQ(image, previous) << c.what;
        }
        previous = image;
    }
}

// A picture drawn in tiles decides its groups' lines once for every tile; a tile, whose window
// narrows the frustum, draws only the segments that may reach into it, and those land where the
// camera puts them, as in the whole picture. The window reaches 20 pixels past the tile, as for the
// widest line a context draws; each line is tested against the tile widened by its own reach.
TEST_F(FancyShaderTest, ATileDrawsOnlyTheKeptSegmentsThatReachIntoIt)
{
    library_.edge_group_shader_ = simple_;
    delete fancy_;
    fancy_ = new EdgeGroupShaderFancy(factory_.get(), true);
    library_.edge_group_shader_ = fancy_;
    Orthographic();
    // The tile: the view's left half above its lowest quarter (x < 0 and y > -32, a unit a pixel).
    struct Segment
    {
        const char* what;
        P a, b;
        bool selected;
        bool reaches;
    };
    const Segment segments[] = {
        {"inside", P(-50.25, 20.25, 0), P(-20.25, 20.25, 0), false, true},
        {"wholly right of it", P(30.25, 30.25, 0), P(50.25, 30.25, 0), false, false},
        {"wholly below it", P(-50.25, -50.25, 0), P(-10.25, -50.25, 0), false, false},
        {"crossing its right side", P(-20.25, -10.25, 0), P(40.25, -10.25, 0), false, true},
        {"crossing its lower side", P(-40.25, -60.25, 0), P(-40.25, 0.25, 0), false, true},
        {"right of it and below it", P(10.25, -60.25, 0), P(60.25, -40.25, 0), false, false},
        {"along its upper edge, inside", P(-60.25, 60.25, 0), P(-5.25, 60.25, 0), false, true},
        {"10 pixels right of it, within the window's reach", P(10.25, 0.25, 0), P(10.25, 40.25, 0), false,
         false},
        {"a wide line inside", P(-30.25, -20.25, 0), P(-10.25, -20.25, 0), true, true},
        {"a wide line a quarter pixel right of it, reaching in", P(0.25, 5.25, 0), P(0.25, 45.25, 0), true,
         true},
    };
    int reaching = 0;
    for (const Segment& segment : segments)
    {
        E(segment.a, segment.b)->SetSelectedFlag(segment.selected);
        reaching += segment.reaches ? 1 : 0;
    }
    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    for (CEdge* edge : edges_)
        builder.AddEdge(edge);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    auto segmentsDrawnSince = [&](int first)
    {
        unsigned int drawn = 0;
        for (int g = first; g < GeometryCount(); ++g)
            drawn += static_cast<Qon::Attrs::qxGeometryAttr*>(fancy_->geometry_attrs()->get(g))->_numPrims;
        return drawn;
    };
    auto segmentsOfTheTile = [&]
    {
        unsigned int drawn = 0;
        for (const auto& [style, geometry] : fancy_->tile_lines())
            drawn += geometry->_numPrims;
        return drawn;
    };
    auto pointAt = [&](const Segment& segment, float t)
    {
        auto along = [t](double a, double b) { return (float)(a + (b - a) * t); };
        return Project(qxVec3f(along(segment.a.X(), segment.b.X()), along(segment.a.Y(), segment.b.Y()),
                               along(segment.a.Z(), segment.b.Z())));
    };
    auto inTile = [](const qxVec3f& at) { return at.x < kSize / 2 && at.y > kSize / 4; };

    // The whole picture first, then the tile from the lines it kept, then the whole picture again.
    const std::vector<unsigned char> whole = Frame(graph.get());
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(segmentsDrawnSince(0), std::size(segments));
    constexpr float kReach = 20.0f, kPixel = 2.0f / kSize;
    ASSERT_TRUE(traversal_->setCullWindow(-1.0f - kReach * kPixel, kReach * kPixel, -0.5f - kReach * kPixel,
                                          1.0f + kReach * kPixel));
    ASSERT_TRUE(traversal_->setCullWindowPixels(kPixel, kPixel, kReach));
    const int before = GeometryCount();
    const std::vector<unsigned char> tile = Frame(graph.get());
    traversal_->clearCullWindow();
    EXPECT_EQ(segmentsOfTheTile(), (unsigned int)reaching);
    EXPECT_EQ(GeometryCount(), before) << "the tile's lines are not kept past the frame";
    const int again = GeometryCount();
    EXPECT_EQ(Frame(graph.get()), whole);
    EXPECT_EQ(segmentsDrawnSince(again), std::size(segments));

    int same = 0, pixels = 0;
    for (int y = kSize / 4 + 1; y < kSize; ++y)
        for (int x = 0; x < kSize / 2; ++x)
        {
            ++pixels;
            same += At(tile, x, y) == At(whole, x, y);
        }
    EXPECT_EQ(same, pixels);
    for (const Segment& segment : segments)
        for (float t : {0.1f, 0.5f, 0.9f})
        {
            const qxVec3f at = pointAt(segment, t);
            SCOPED_TRACE(std::string(segment.what) + " at " + std::to_string(t));
            EXPECT_TRUE(segment.selected ? ColourNear(whole, at.x, at.y, kHighlight)
                                         : ColourNear(whole, at.x, at.y, kForeground));
            if (inTile(at))
            {
                EXPECT_TRUE(segment.selected ? ColourNear(tile, at.x, at.y, kHighlight)
                                             : ColourNear(tile, at.x, at.y, kForeground));
            }
            else if (!segment.reaches)
            {
                EXPECT_FALSE(Lit(tile, (int)at.x, (int)at.y));
            }
        }
    // The wide line's left side lies in the tile's last column.
    const qxVec3f wide = pointAt(segments[std::size(segments) - 1], 0.5f);
    EXPECT_TRUE(Lit(whole, kSize / 2 - 1, (int)wide.y));
    EXPECT_TRUE(Lit(tile, kSize / 2 - 1, (int)wide.y));
}

// A tile draws its segments as runs of the kept arrays, which it does not copy: more runs than a
// tile draws of one geometry are joined across gaps, whose segments land outside the tile. Every
// segment reaching into the tile is drawn, in the kept order, and the tile shows what the whole
// picture shows there.
TEST_F(FancyShaderTest, ATileDrawsItsSegmentsAsFewRunsOfTheKeptArrays)
{
    library_.edge_group_shader_ = simple_;
    delete fancy_;
    fancy_ = new EdgeGroupShaderFancy(factory_.get(), true);
    library_.edge_group_shader_ = fancy_;
    Orthographic();
    // The tile as in the test above: x < 0 and y > -32. One segment in it, then one to five beyond
    // its right side (past the widest reach), over and over: many more runs than a tile draws.
    constexpr int kRows = 40;
    int placed = 0;
    auto place = [&](bool inside)
    {
        const int row = placed % kRows, column = placed / kRows;
        const double y = -20.25 + 2.0 * row, x = inside ? -60.25 + 1.5 * column : 24.25 + 1.5 * column;
        E(P(x, y, 0), P(x + 1.0, y, 0));
        ++placed;
    };
    for (int run = 0; run < 150; ++run)
    {
        place(true);
        for (int gap = 0; gap <= run % 5; ++gap)
            place(false);
    }
    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    for (CEdge* edge : edges_)
        builder.AddEdge(edge);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    const std::vector<unsigned char> whole = Frame(graph.get());
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(GeometryCount(), 1);
    const auto* kept = static_cast<Qon::Attrs::qxGeometryAttr*>(fancy_->geometry_attrs()->get(0));
    ASSERT_EQ(kept->_numPrims, (unsigned int)placed);
    // Which of the kept segments reach into the tile, in the kept order, and how many runs they make.
    std::vector<bool> inside(kept->_numPrims);
    size_t exact_runs = 0;
    for (unsigned int i = 0; i < kept->_numPrims; ++i)
    {
        qxVec3f a, b;
        ASSERT_TRUE(kept->getVertexArray()->getPosition(kept->getIndexArray()->getIndex(2 * i), a));
        ASSERT_TRUE(kept->getVertexArray()->getPosition(kept->getIndexArray()->getIndex(2 * i + 1), b));
        inside[i] = a.x < 0.0f && b.x < 0.0f;
        exact_runs += inside[i] && (i == 0 || !inside[i - 1]) ? 1 : 0;
    }
    ASSERT_GT(exact_runs, 2 * EdgeGroupShaderFancy::kTileRunsMax);

    constexpr float kReach = 20.0f, kPixel = 2.0f / kSize;
    ASSERT_TRUE(traversal_->setCullWindow(-1.0f - kReach * kPixel, kReach * kPixel, -0.5f - kReach * kPixel,
                                          1.0f + kReach * kPixel));
    ASSERT_TRUE(traversal_->setCullWindowPixels(kPixel, kPixel, kReach));
    const std::vector<unsigned char> tile = Frame(graph.get());
    traversal_->clearCullWindow();

    const EdgeGroupShaderFancy::StyledLines& runs = fancy_->tile_lines();
    EXPECT_LE(runs.size(), EdgeGroupShaderFancy::kTileRunsMax);
    std::vector<bool> drawn(kept->_numPrims, false);
    unsigned int end = 0, segments = 0;
    for (const auto& [style, run] : runs)
    {
        EXPECT_EQ(run->getIndexArray(), kept->getIndexArray()) << "a run draws from the kept indices";
        EXPECT_EQ(run->getVertexArray(), kept->getVertexArray());
        ASSERT_EQ(run->_offset % 2, 0u);
        const unsigned int first = run->_offset / 2;
        EXPECT_GE(first, end) << "the runs keep the kept order";
        ASSERT_LE(first + run->_numPrims, kept->_numPrims);
        for (unsigned int i = first; i < first + run->_numPrims; ++i)
            drawn[i] = true;
        end = first + run->_numPrims;
        segments += run->_numPrims;
    }
    for (unsigned int i = 0; i < kept->_numPrims; ++i)
        EXPECT_TRUE(drawn[i] || !inside[i]) << "segment " << i;
    EXPECT_LT(segments, kept->_numPrims) << "the tile draws fewer segments than the picture";

    int same = 0, pixels = 0, lit = 0;
    for (int y = kSize / 4 + 1; y < kSize; ++y)
        for (int x = 0; x < kSize / 2; ++x)
        {
            ++pixels;
            same += At(tile, x, y) == At(whole, x, y);
            lit += Lit(whole, x, y);
        }
    EXPECT_EQ(same, pixels);
    EXPECT_GE(lit, (int)exact_runs) << "each segment inside shows in the whole picture";
}

TEST_F(FancyShaderTest, SelectedGroupIsNeverThinnerThanTwoPixels)
{
    CEdge* chosen = E(P(-30, 10.25, 0), P(30, 10.25, 0));
    chosen->SetSelectedFlag(true);
    E(P(-30, -10.25, 0), P(30, -10.25, 0));
    for (int mode : {1, 0})
    {
        options_->SetEdgeDisplayMode(mode);
        std::vector<unsigned char> image = FrameOfEdges();
        EXPECT_EQ(LitInColumn(image, 64, 64 + 5, 64 + 15), 2) << "display mode " << mode;
        EXPECT_TRUE(ColourNear(image, 64.5f, 74.5f, kHighlight, 1));
        EXPECT_EQ(LitInColumn(image, 64, 64 - 15, 64 - 5), mode == 1 ? 1 : 0) << "display mode " << mode;
    }
}

TEST_F(FancyShaderTest, EdgeTypeOneDrawsNoGroupOfNormalEdges)
{
    CEdge* plain = E(P(-30, 20.25, 0), P(30, 20.25, 0));
    CEdge* chosen = E(P(-30, 0.25, 0), P(30, 0.25, 0));
    chosen->SetSelectedFlag(true);
    CEdge* hidden = E(P(-30, -20.25, 0), P(30, -20.25, 0));
    hidden->SetHidden(true);
    options_->SetDrawHidden(true);
    options_->SetEdgeType(1);
    std::vector<unsigned char> image = FrameOfEdges();
    EXPECT_EQ(LitInColumn(image, 64, 64 + 15, 64 + 25), 0) << "normal";
    EXPECT_EQ(LitInColumn(image, 64, 64 - 5, 64 + 5), 0) << "not even selected";
    int hiddenPixels = 0;
    for (int x = 40; x < 88; ++x)
        hiddenPixels += Lit(image, x, 43);
    EXPECT_GT(hiddenPixels, 10) << "hidden groups still draw";
    EXPECT_LT(hiddenPixels, 40) << "dotted";
    (void)plain;
}

TEST_F(FancyShaderTest, GroupWithoutSegmentsDispatchesNothing)
{
    // With jitter, a segment under one pixel on screen is left out.
    options_->SetJitterEdges(true);
    E(P(0, 0, 0), P(0.4, 0, 0));
    std::vector<unsigned char> image = FrameOfEdges();
    EXPECT_EQ(GeometryCount(), 0);
    EXPECT_EQ(LitAround(image, 64, 64, 3), 0);
    E(P(-30, 20, 0), P(30, 20, 0));
    FrameOfEdges();
    EXPECT_EQ(GeometryCount(), 1);
}

TEST_F(FancyShaderTest, KeptEdgeShapesFollowEditsAndGoWithTheirGroups)
{
    CEdge* edge = E(P(-30, 10.25, 0), P(30, 10.25, 0));
    std::vector<unsigned char> image = FrameOfEdges();
    EXPECT_EQ(LitInColumn(image, 64, 64 + 5, 64 + 15), 1);
    EXPECT_GE(factory_->GetEdgeShapes().size(), 1u);
    // An edit makes the groups anew: the next frame draws the edge where it is now.
    edge->GetStart()->SetPosition(P(-30, -9.75, 0));
    edge->GetEnd()->SetPosition(P(30, -9.75, 0));
    image = FrameOfEdges();
    EXPECT_EQ(LitInColumn(image, 64, 64 + 5, 64 + 15), 0);
    EXPECT_EQ(LitInColumn(image, 64, 64 - 15, 64 - 5), 1);
    // Both graphs are gone: the sweep keeps nothing of them.
    traversal_->reset();
    factory_->ReleaseRetiredAttributes();
    EXPECT_EQ(factory_->GetEdgeShapes().size(), 0u);
}

TEST_F(FancyShaderTest, ShouldDrawFollowsTheStyle)
{
    struct Case
    {
        int edgeType, displayMode;
        bool profiles, drawHidden;
        bool hidden, selected, soft;
        bool draw;
    };
    const Case cases[] = {
        {0, 1, false, false, false, false, false, true},
        {1, 1, true, true, false, true, false, false}, // EdgeType 1: no normal group, even selected
        {1, 1, false, true, true, false, false, true},
        {1, 1, false, true, false, false, true, true},
        {0, 0, false, false, false, true, false, true}, // selected
        {0, 0, false, false, false, false, false, false},
        {0, 0, true, false, false, false, false, true},  // profiles only
        {0, 1, false, false, false, false, true, false}, // soft without hidden or profiles
        {0, 1, true, false, false, false, true, true},
        {0, 1, false, false, true, false, false, false}, // hidden not shown
        {0, 1, false, true, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        options_->SetEdgeType(c.edgeType);
        options_->SetEdgeDisplayMode(c.displayMode);
        options_->SetDrawSilhouettes(c.profiles);
        options_->SetDrawHidden(c.drawHidden);
        Qon::korvanta::EdgeProperty key;
        key.hidden = c.hidden;
        key.highlighted = c.selected;
        key.soft = c.soft;
        EXPECT_EQ(fancy_->ShouldDraw(key, traversal_.get()), c.draw)
            << c.edgeType << c.displayMode << c.profiles << c.drawHidden << c.hidden << c.selected << c.soft;
    }
}

TEST_F(FancyShaderTest, MissingPiecesAreReportedAndNothingIsDrawn)
{
    E(P(-30, 0.25, 0), P(30, 0.25, 0));
    std::string printed = CapturedOutput(
        [&]
        {
            EdgeGroupShaderFancy shader(nullptr);
            EXPECT_EQ(shader.Shade(nullptr, traversal_.get()), Qon::Sg::QX_TRAVERSAL_CONTINUE);
            EdgeBuckets buckets;
            EXPECT_FALSE(shader.FillBuckets(nullptr, traversal_.get(), &buckets));
            shader.DrawBuckets(buckets, nullptr, traversal_.get());
            Qon::korvanta::EdgeProperty key;
            EXPECT_FALSE(shader.ShouldDraw(key, nullptr));
        });
    for (const char* expression :
         {"attr_factory != NULL", "(edge_group != NULL) && (traversal != NULL)", "traversal != NULL"})
        EXPECT_NE(printed.find(std::string("failed assertion `") + expression + "'"), std::string::npos)
            << expression;

    // A model-view that cannot be inverted leaves the group undrawn.
    options_->SetDrawSilhouettes(true);
    frame_info_.model_ = nullptr;
    std::vector<unsigned char> image;
    printed = CapturedOutput([&] { image = FrameOfEdges(); });
    EXPECT_NE(printed.find("failed assertion `korvanta_model_ != NULL'"), std::string::npos);
    EXPECT_EQ(LitInColumn(image, 64, 54, 74), 0);
    frame_info_.model_ = m_pModel;
}

} // namespace korvanta::graphics
