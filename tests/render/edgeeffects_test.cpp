#include "render/edgeeffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxTransform.h"
#include "geometry/plane.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "render/builders/edgebuilder.h"
#include "render/shaders/edgegroupshaderfancy.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;
using Qon::Math::qxVec3f;

// An edge-group shader that hands the traversal at each edge group to the test, so the effects run
// under the state a real frame has there.
class ProbeShader : public Qon::korvanta::EdgeGroupShader
{
public:
    std::function<void(Qon::korvanta::EdgeGroup*, Qon::Sg::qxCommonTraversal*)> probe;
    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::EdgeGroup* group,
                                       Qon::Sg::qxCommonTraversal* traversal) override
    {
        if (probe)
            probe(group, traversal);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
};

class EdgeEffectsTest : public PipelineFrameTest
{
protected:
    void SetUp() override
    {
        PipelineFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::srand(7);
        simple_ = library_.edge_group_shader_;
        library_.edge_group_shader_ = &probe_;
        options_->SetEdgeDisplayMode(1);
        options_->SetEdgeColorMode(0);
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
            library_.edge_group_shader_ = simple_;
        PipelineFrameTest::TearDown();
    }

    // A curve over the points; closed when the last point is the first.
    std::vector<CEdge*> Curve(const std::vector<P>& points)
    {
        auto* curve = new CCurve;
        std::vector<CEdge*> edges;
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            edges.push_back(E(points[i], points[i + 1]));
            edges.back()->SetCurve(curve);
        }
        curve->SetFirstEdge(edges.front());
        curve->SetLastEdge(edges.back());
        return edges;
    }
    // Runs the effects over every edge of the fixture (or the given ones) in one frame, optionally
    // under a transform of the model-view.
    EdgeBuckets Run(const Qon::Math::qxMatrix44f* transform = nullptr)
    {
        EdgeBuckets buckets;
        EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
        for (CEdge* edge : edges_)
            builder.AddEdge(edge);
        Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
        Qon::qxSmartPointer<Qon::Sg::qxTransform> node;
        node.adopt(Qon::Sg::qxTransform::_instantiateFromPool(nullptr));
        if (transform)
            node->setMatrix(transform);
        node->appendChild(graph.get());
        bool initialised = true;
        probe_.probe = [&](Qon::korvanta::EdgeGroup* group, Qon::Sg::qxCommonTraversal* traversal)
        {
            EdgeEffects effects;
            initialised = initialised && effects.Initialize(traversal);
            for (int i = 0; i < group->_edgeList->getCount(); ++i)
                effects.AddEdge(group->_edgeList->get(i), &buckets);
            if (also_)
                also_(traversal);
        };
        Traverse(node.get());
        Draw();
        EXPECT_TRUE(initialised);
        return buckets;
    }
    static const std::vector<qxVec3f>& At(const EdgeBuckets& buckets, EdgeStyle style)
    {
        static const std::vector<qxVec3f> none;
        auto found = buckets.find(style);
        return found == buckets.end() ? none : found->second;
    }
    // The segments of a bucket as pairs of points in order.
    static std::vector<std::pair<P, P>> Segments(const EdgeBuckets& buckets, EdgeStyle style)
    {
        const std::vector<qxVec3f>& points = At(buckets, style);
        std::vector<std::pair<P, P>> out;
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            out.push_back({P(points[i].x, points[i].y, points[i].z),
                           P(points[i + 1].x, points[i + 1].y, points[i + 1].z)});
        return out;
    }
    static bool Near(const P& a, const P& b, double tolerance = 1e-3) { return a.Distance(b) < tolerance; }

    ProbeShader probe_;
    // Run calls it at every edge group too.
    std::function<void(Qon::Sg::qxCommonTraversal*)> also_;
    Qon::korvanta::EdgeGroupShader* simple_ = nullptr;
    BuildContext build_context_;
};

const EdgeStyle kPlain{-1, -1, 1};

// The ends a line geometry draws, in order: through its indices where it has them.
std::vector<qxVec3f> DrawnPoints(Qon::Attrs::qxGeometryAttr* geometry)
{
    std::vector<qxVec3f> points;
    Qon::Gfx::qxVertexArray* vertices = geometry ? geometry->getVertexArray() : nullptr;
    Qon::Gfx::qxIndexArray* indices = geometry ? geometry->getIndexArray() : nullptr;
    const unsigned int count = geometry ? 2 * geometry->_numPrims : 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        const unsigned int v = indices ? indices->getIndex(geometry->_offset + i) : geometry->_offset + i;
        qxVec3f point;
        if (!vertices || !vertices->getPosition(v, point))
        {
            ADD_FAILURE() << "end " << i << " names no vertex (" << v << ")";
            break;
        }
        points.push_back(point);
    }
    return points;
}

// The lines style by style as they are drawn: one style's may come in several geometries in a row.
std::vector<std::pair<EdgeStyle, std::vector<qxVec3f>>> Drawn(const EdgeGroupShaderFancy::StyledLines& lines)
{
    std::vector<std::pair<EdgeStyle, std::vector<qxVec3f>>> drawn;
    for (const auto& [style, geometry] : lines)
    {
        if (drawn.empty() || !(drawn.back().first == style))
            drawn.emplace_back(style, std::vector<qxVec3f>());
        const std::vector<qxVec3f> points = DrawnPoints(geometry.get());
        drawn.back().second.insert(drawn.back().second.end(), points.begin(), points.end());
    }
    return drawn;
}
} // namespace

TEST_F(EdgeEffectsTest, WithEdgesOffOnlySelectedEdgesAreAddedInTheHighlightColour)
{
    CEdge* chosen = E(P(-30, 10, 0), P(30, 10, 0));
    E(P(-30, -10, 0), P(30, -10, 0));
    chosen->SetSelectedFlag(true);
    options_->SetEdgeDisplayMode(0);
    EdgeBuckets buckets = Run();
    ASSERT_EQ(buckets.size(), 1u);
    auto segments = Segments(buckets, EdgeStyle{7, -1, 1});
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_TRUE(Near(segments[0].first, P(-30, 10, 0)));
    EXPECT_TRUE(Near(segments[0].second, P(30, 10, 0)));

    // Profiles still draw with edges off: a lone edge is one.
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(3);
    buckets = Run();
    EXPECT_EQ(Segments(buckets, EdgeStyle{-1, -1, 3}).size(), 1u);
    EXPECT_EQ(Segments(buckets, EdgeStyle{7, -1, 3}).size(), 1u);
}

// The camera sits at z = 100 looking down -z with near 1 and far 200, so an edge at height z lies
// at normalised depth (100 - z - 1) / 199.
TEST_F(EdgeEffectsTest, DepthCueWidthsFollowTheDepthAndNeverThinAProfile)
{
    struct Case
    {
        bool profiles;
        int silhouette;
        int depthCue;
        double z;
        int width;
    };
    const Case cases[] = {
        {true, 3, 5, 80, 5},                          // depth 0.095: the cue's 5 beats the profile's 3
        {true, 3, 5, 15, 3},                          // depth 0.42: the cue's 2 leaves the profile at 3
        {false, 1, 2, 80, 3},                         // W = 2: the nearest edges get 3
        {false, 1, 2, 40, 2},                         // depth 0.30
        {false, 1, 2, -20, 1},                        // depth 0.60: past the last bound
        {false, 1, 1, 80, 1},                         // W = 1 switches the cue off
        {false, 1, 10, 99, 10}, {false, 1, 7, 60, 5}, // depth 0.196: < 0.25 gives 5 for W = 7
    };
    for (const Case& c : cases)
    {
        edges_.clear();
        E(P(-20, 0, c.z), P(20, 0, c.z));
        options_->SetDrawSilhouettes(c.profiles);
        options_->SetSilhouetteWidth(c.silhouette);
        options_->SetDrawDepthQue(true);
        options_->SetDepthQueWidth(c.depthCue);
        EdgeBuckets buckets = Run();
        ASSERT_EQ(buckets.size(), 1u) << "z " << c.z;
        EXPECT_EQ(buckets.begin()->first, (EdgeStyle{-1, -1, c.width})) << "z " << c.z << " W " << c.depthCue;
    }
}

// One model unit per pixel: an extension of 5 pixels is 5 units.
TEST_F(EdgeEffectsTest, ExtensionsOnlyAtCornersOfEdgesLongEnoughAcrossTheSightLine)
{
    options_->SetExtendLines(true);
    options_->SetLineExtension(5);
    // A corner with a perpendicular edge, and a second corner with an edge running towards the eye.
    CEdge* base = E(P(-40, -40, 0), P(0, -40, 0));
    E(P(-40, -40, 0), P(-40, -20, 0));
    CEdge* towardsEye = E(P(0, -40, 0), P(0, -40, 30));
    // A straight line split in two: no corner at the split, lone ends elsewhere.
    CEdge* left = E(P(-40, 0, 0), P(0, 0, 0));
    CEdge* right = E(P(0, 0, 0), P(40, 0, 0));
    // Too short: 8 units is under twice the extension.
    CEdge* shortEdge = E(P(20, 20, 0), P(28, 20, 0));
    E(P(20, 20, 0), P(20, 40, 0));
    // A shallow bend of 30 degrees is no corner.
    CEdge* bent = E(P(-40, 40, 0), P(-10, 40, 0));
    E(P(-10, 40, 0), P(-10 + 30 * std::cos(0.5236), 40 + 30 * std::sin(0.5236), 0));

    EdgeBuckets buckets = Run();
    auto segmentOf = [&](CEdge* edge) -> std::pair<P, P>
    {
        for (auto& segment : Segments(buckets, kPlain))
            if (edge->GetMidPoint().Distance(P((segment.first.X() + segment.second.X()) / 2,
                                               (segment.first.Y() + segment.second.Y()) / 2,
                                               (segment.first.Z() + segment.second.Z()) / 2)) < 3)
                return segment;
        ADD_FAILURE() << "no segment";
        return {};
    };
    // The base is extended at its start (a corner) and at its end (the edge towards the eye meets it
    // at 90 degrees); the edge towards the eye itself is never extended.
    auto s = segmentOf(base);
    EXPECT_TRUE(Near(s.first, P(-45, -40, 0))) << s.first.X();
    EXPECT_TRUE(Near(s.second, P(5, -40, 0))) << s.second.X();
    s = segmentOf(towardsEye);
    EXPECT_TRUE(Near(s.first, P(0, -40, 0)));
    EXPECT_TRUE(Near(s.second, P(0, -40, 30)));
    for (CEdge* edge : {left, right, shortEdge, bent})
    {
        s = segmentOf(edge);
        EXPECT_TRUE(Near(s.first, edge->GetStart()->GetPosition())) << edge->GetMidPoint().X();
        EXPECT_TRUE(Near(s.second, edge->GetEnd()->GetPosition())) << edge->GetMidPoint().X();
    }
}

TEST_F(EdgeEffectsTest, CurvesExtendOnlyAtTheirEndsAndOnlyAtCornersOfOtherEdges)
{
    options_->SetExtendLines(true);
    options_->SetLineExtension(4);
    // A zig-zag curve with right angles inside it; a perpendicular plain edge at its start.
    std::vector<CEdge*> curve = Curve({P(-40, 0, 0), P(-10, 0, 0), P(-10, 30, 0), P(20, 30, 0)});
    E(P(-40, 0, 0), P(-40, 30, 0));
    EdgeBuckets buckets = Run();
    auto segments = Segments(buckets, kPlain);
    ASSERT_EQ(segments.size(), 4u);
    // In edge order: the curve, then the plain edge.
    EXPECT_TRUE(Near(segments[0].first, P(-44, 0, 0))) << segments[0].first.X();
    EXPECT_TRUE(Near(segments[0].second, P(-10, 0, 0)));
    EXPECT_TRUE(Near(segments[1].first, P(-10, 0, 0)));
    EXPECT_TRUE(Near(segments[1].second, P(-10, 30, 0)));
    EXPECT_TRUE(Near(segments[2].first, P(-10, 30, 0)));
    EXPECT_TRUE(Near(segments[2].second, P(20, 30, 0))) << "a lone end";
    EXPECT_TRUE(Near(segments[3].first, P(-40, 0, 0) - tavrel::geometry::CVector3d(0, 4, 0)));
}

TEST_F(EdgeEffectsTest, EndStrokesAtLoneEdgesAndCurveEndsNeverPastAThird)
{
    options_->SetDrawLineEnds(true);
    options_->SetLineEndWidth(6);
    E(P(-40, -40, 0), P(20, -40, 0));
    E(P(-40, -20, 0), P(-28, -20, 0)); // 12 long: strokes cut to 4
    Curve({P(-40, 0, 0), P(-20, 0, 0), P(0, 0, 0), P(20, 0, 0)});
    Curve({P(-40, 30, 0), P(-20, 30, 0), P(-20, 40, 0), P(-40, 30, 0)}); // closed

    EdgeBuckets buckets = Run();
    auto strokes = Segments(buckets, EdgeStyle{-1, -1, 3});
    std::vector<std::pair<P, P>> expected = {
        {P(-40, -40, 0), P(-34, -40, 0)}, {P(20, -40, 0), P(14, -40, 0)}, {P(-40, -20, 0), P(-36, -20, 0)},
        {P(-28, -20, 0), P(-32, -20, 0)}, {P(-40, 0, 0), P(-34, 0, 0)},   {P(20, 0, 0), P(14, 0, 0)},
    };
    ASSERT_EQ(strokes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(Near(strokes[i].first, expected[i].first)) << i;
        EXPECT_TRUE(Near(strokes[i].second, expected[i].second)) << i << ": " << strokes[i].second.X();
    }
    EXPECT_EQ(Segments(buckets, kPlain).size(), 8u) << "every edge itself at width 1";
}

TEST_F(EdgeEffectsTest, JitterClassesBySegmentLengthOnScreen)
{
    options_->SetJitterEdges(true);
    struct Case
    {
        double length;
        std::set<size_t> counts;
        double offset; // the pixel displacement of copies; 0 for the plain segment
    };
    const Case cases[] = {
        {0.6, {0}, 0},
        {5, {0, 1}, 0},
        {15, {1, 2}, 1},
        {35, {2, 3}, 2},
    };
    for (const Case& c : cases)
    {
        edges_.clear();
        const P a(-20, 0.5, 0), b(-20 + c.length, 0.5, 0);
        E(a, b);
        std::set<size_t> seen;
        for (unsigned seed = 1; seed <= 40; ++seed)
        {
            std::srand(seed);
            auto segments = Segments(Run(), kPlain);
            seen.insert(segments.size());
            for (auto& s : segments)
            {
                if (c.offset == 0)
                {
                    EXPECT_TRUE(Near(s.first, a) && Near(s.second, b)) << c.length;
                    continue;
                }
                for (auto [from, to] : {std::pair{s.first, a}, std::pair{s.second, b}})
                    for (double d : {from.X() - to.X(), from.Y() - to.Y(), from.Z() - to.Z()})
                        EXPECT_TRUE(std::fabs(d) < 1e-3 || std::fabs(std::fabs(d) - c.offset) < 1e-3)
                            << c.length << ": " << d;
            }
        }
        EXPECT_EQ(seen, c.counts) << c.length;
    }
}

TEST_F(EdgeEffectsTest, JitterJudgesLengthInPixelsUnderAPerspective)
{
    // 100 units from the eye a 45 degree view of 128 pixels shows about 1.55 pixels per unit: a
    // segment of 3.5 units is about 5.4 pixels long on screen, so it is drawn plain or not at all.
    Perspective(qxVec3f(0, 0, 100));
    options_->SetJitterEdges(true);
    const P a(-1.75, 0, 0), b(1.75, 0, 0);
    E(a, b);
    qxVec3f wa = Project(qxVec3f(-1.75f, 0, 0)), wb = Project(qxVec3f(1.75f, 0, 0));
    ASSERT_GT(wb.x - wa.x, 5.0f);
    ASSERT_LT(wb.x - wa.x, 6.0f);
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        std::srand(seed);
        for (auto& s : Segments(Run(), kPlain))
            EXPECT_TRUE(Near(s.first, a) && Near(s.second, b)) << "seed " << seed;
    }
}

TEST_F(EdgeEffectsTest, HiddenEdgesAreDottedAndOneWideWhateverTheEffects)
{
    CEdge* hidden = E(P(-30, 0, 80), P(30, 0, 80));
    hidden->SetHidden(true);
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(4);
    options_->SetDrawDepthQue(true);
    options_->SetDepthQueWidth(6);
    options_->SetDrawLineEnds(true);
    options_->SetLineEndWidth(5);
    options_->SetJitterEdges(true);
    EXPECT_TRUE(Run().empty()) << "hidden geometry not shown";
    options_->SetDrawHidden(true);
    EdgeBuckets buckets = Run();
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets.begin()->first, (EdgeStyle{-1, 1, 1}));
    EXPECT_EQ(buckets.begin()->second.size(), 2u);
    options_->SetDrawHidden(false);
    hidden->SetSelectedFlag(true);
    buckets = Run();
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets.begin()->first, (EdgeStyle{7, 1, 1}));
}

TEST_F(EdgeEffectsTest, SoftEdgesAreDashedUnlessTheyAreProfiles)
{
    // Two faces folding along a soft edge: seen from above both face up, so it is no profile.
    CEdge* fold = E(P(0, -20, 0), P(0, 20, 0));
    CEdge* a1 = E(P(0, 20, 0), P(-20, 20, 0));
    CEdge* a2 = E(P(-20, 20, 0), P(-20, -20, 0));
    CEdge* a3 = E(P(-20, -20, 0), P(0, -20, 0));
    CEdge* b1 = E(P(0, 20, 0), P(20, 20, 0));
    CEdge* b2 = E(P(20, 20, 0), P(20, -20, 0));
    CEdge* b3 = E(P(20, -20, 0), P(0, -20, 0));
    std::vector<CEdge*> left = {fold, a1, a2, a3}, right = {fold, b1, b2, b3};
    m_pModel->GetRootComponent()->AddElement(new CFace(4, left.data(), tavrel::geometry::CPlane(0, 0, 1, 0)));
    m_pModel->GetRootComponent()->AddElement(
        new CFace(4, right.data(), tavrel::geometry::CPlane(0, 0, 1, 0)));
    fold->SetSoft(true);
    edges_ = {fold};
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(3);
    EXPECT_TRUE(Run().empty()) << "soft edges need hidden geometry shown";
    options_->SetDrawHidden(true);
    EdgeBuckets buckets = Run();
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets.begin()->first, (EdgeStyle{-1, 0, 1}));
    // A lone soft edge is a profile and takes the profile width, unless profiles only are drawn
    // without plain edges (EdgeType 1).
    edges_ = {b2};
    E(P(30, -20, 0), P(30, 20, 0))->SetSoft(true);
    edges_ = {edges_.back()};
    buckets = Run();
    ASSERT_EQ(buckets.size(), 1u);
    EXPECT_EQ(buckets.begin()->first, (EdgeStyle{-1, -1, 3}));
    options_->SetEdgeType(1);
    EXPECT_TRUE(Run().empty());
}

TEST_F(EdgeEffectsTest, AxisColoursJudgeWorldDirectionsInsideARotatedInstance)
{
    options_->SetEdgeColorMode(2);
    CEdge* x = E(P(0, 0, 0), P(30, 0, 0));
    CEdge* y = E(P(0, 0, 0), P(0, -30, 0));
    CEdge* z = E(P(10, 10, 0), P(10, 10, 30));
    CEdge* slant = E(P(0, 0, 0), P(-20, 20, 0));
    auto colourOf = [&](const EdgeBuckets& buckets, CEdge* edge)
    {
        for (auto& [style, points] : buckets)
            for (size_t i = 0; i < points.size(); i += 2)
                if (Near(P(points[i].x, points[i].y, points[i].z), edge->GetStart()->GetPosition()) &&
                    Near(P(points[i + 1].x, points[i + 1].y, points[i + 1].z), edge->GetEnd()->GetPosition()))
                    return style.color_index;
        return -100;
    };
    EdgeBuckets buckets = Run();
    EXPECT_EQ(colourOf(buckets, x), 8);
    EXPECT_EQ(colourOf(buckets, y), 9);
    EXPECT_EQ(colourOf(buckets, z), 10);
    EXPECT_EQ(colourOf(buckets, slant), 2);

    // Turned 90 degrees about z, the local x runs along world y and the local y along world x; the
    // diagonal turns onto no axis.
    Qon::Math::qxMatrix44f turn;
    turn.makeRotationRadians(1.5707963f, qxVec3f(0, 0, 1));
    buckets = Run(&turn);
    EXPECT_EQ(colourOf(buckets, x), 9);
    EXPECT_EQ(colourOf(buckets, y), 8);
    EXPECT_EQ(colourOf(buckets, z), 10);
    EXPECT_EQ(colourOf(buckets, slant), 2);
    // A 45 degree turn lays the diagonal onto the x axis.
    turn.makeRotationRadians(0.78539816f, qxVec3f(0, 0, 1));
    buckets = Run(&turn);
    EXPECT_EQ(colourOf(buckets, slant), 8);
    EXPECT_EQ(colourOf(buckets, x), 2);

    x->SetSelectedFlag(true);
    EXPECT_EQ(colourOf(Run(), x), 7) << "selection wins over the axis";
}

TEST_F(EdgeEffectsTest, FailedSetUpIsReportedAndAddsNothing)
{
    E(P(-30, 0, 0), P(30, 0, 0));
    EdgeBuckets buckets;
    std::string printed = CapturedOutput(
        [&]
        {
            EdgeEffects effects;
            EXPECT_FALSE(effects.Initialize(nullptr));
            effects.AddEdge(nullptr, &buckets);
            effects.AddEdge(edges_[0], &buckets);
        });
    EXPECT_TRUE(buckets.empty());
    for (const char* expression : {"traversal != NULL", "(edge != NULL) && (buckets != NULL)"})
        EXPECT_NE(printed.find(std::string("failed assertion `") + expression + "'"), std::string::npos)
            << expression;

    // A traversal without frame information, and frame information without options.
    Qon::korvanta::FrameInfo::SetFrameInfo(nullptr, traversal_.get());
    printed = CapturedOutput([&] { EXPECT_FALSE(EdgeEffects().Initialize(traversal_.get())); });
    EXPECT_NE(printed.find("failed assertion `frame_info != NULL'"), std::string::npos);
    Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info_, traversal_.get());
    frame_info_.rendering_options_ = nullptr;
    printed = CapturedOutput([&] { EXPECT_FALSE(EdgeEffects().Initialize(traversal_.get())); });
    EXPECT_NE(printed.find("failed assertion `render_options_ != NULL'"), std::string::npos);
    frame_info_.rendering_options_ = options_;

    // A singular model-view fails quietly: nothing can be judged on screen.
    Qon::Math::qxMatrix44f flat;
    flat.makeScale(1, 1, 0);
    bool initialised = true;
    probe_.probe = [&](Qon::korvanta::EdgeGroup*, Qon::Sg::qxCommonTraversal* traversal)
    { initialised = EdgeEffects().Initialize(traversal); };
    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    builder.AddEdge(edges_[0]);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    Qon::qxSmartPointer<Qon::Sg::qxTransform> node;
    node.adopt(Qon::Sg::qxTransform::_instantiateFromPool(nullptr));
    node->setMatrix(&flat);
    node->appendChild(graph.get());
    Traverse(node.get());
    Draw();
    EXPECT_FALSE(initialised);
}

// A relief of triangles under a low eye, with a fin standing on one inner edge (three faces), a soft
// and a hidden edge: the shapes a group keeps must lead to the very segments the model walk gives,
// whatever the effects and the projection.
TEST_F(EdgeEffectsTest, KeptShapesGiveTheSegmentsOfTheModelWalk)
{
    constexpr int kCells = 6;
    auto at = [](int x, int y)
    { return P(10.0 * x - 30, 10.0 * y - 30, 14 * std::sin(x * 0.9) * std::cos(y * 0.7)); };
    // Neighbouring triangles share their edge.
    auto edge = [&](const P& a, const P& b)
    {
        CVertex* va = V(a);
        CVertex* vb = V(b);
        for (CEdge* e : edges_)
            if (e->UsesVertex(va) && e->UsesVertex(vb))
                return e;
        return E(a, b);
    };
    auto triangle = [&](const P& a, const P& b, const P& c)
    {
        CEdge* ring[3] = {edge(a, b), edge(b, c), edge(c, a)};
        m_pModel->GetRootComponent()->AddElement(new CFace(3, ring, tavrel::geometry::CPlane(a, b, c)));
    };
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
        {
            triangle(at(x, y), at(x + 1, y), at(x, y + 1));
            triangle(at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
        }
    CEdge* finBase = edge(at(2, 3), at(3, 3));
    triangle(at(2, 3), at(3, 3), P(25 - 30, 30 - 30, 40));
    edge(at(4, 4), at(4, 5))->SetSoft(true);
    edge(at(1, 1), at(2, 1))->SetHidden(true);
    E(P(40, 40, 0), P(50, 45, 5)); // a lone edge

    options_->SetDrawHidden(true);
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(3);
    options_->SetExtendLines(true);
    options_->SetLineExtension(3);
    options_->SetDrawDepthQue(true);
    options_->SetDepthQueWidth(4);
    options_->SetDrawLineEnds(true);
    options_->SetLineEndWidth(4);

    EXPECT_EQ(EdgeShape::Of(finBase).face_count, 3);
    EXPECT_FALSE(EdgeShape::Of(nullptr).complete);

    EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
    for (CEdge* e : edges_)
        builder.AddEdge(e);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    for (int view = 0; view < 2; ++view)
    {
        if (view == 0)
            Perspective(qxVec3f(-70, -90, 35));
        else
            Orthographic();
        EdgeBuckets walked, kept;
        int profiles = 0, others = 0;
        probe_.probe = [&](Qon::korvanta::EdgeGroup* group, Qon::Sg::qxCommonTraversal* traversal)
        {
            EdgeEffects effects;
            ASSERT_TRUE(effects.Initialize(traversal));
            for (int i = 0; i < group->_edgeList->getCount(); ++i)
            {
                const CEdge* e = group->_edgeList->get(i);
                const EdgeShape shape = EdgeShape::Of(e);
                effects.AddEdge(e, &walked);
                effects.AddEdge(e, &shape, &kept);
                const bool profile = effects.IsSilhouette(e);
                EXPECT_EQ(effects.IsSilhouette(e, &shape), profile) << view << " edge " << i;
                ++(profile ? profiles : others);
            }
        };
        Traverse(graph.get());
        Draw();
        EXPECT_TRUE(walked == kept) << "view " << view;
        EXPECT_GT(profiles, 8) << "view " << view;
        EXPECT_GT(others, 8) << "view " << view;
        EXPECT_EQ(At(walked, EdgeStyle{-1, 1, 1}).size(), 2u) << "the hidden edge";
    }
}

// The kept shapes of a group last as long as its edge list: a list read once is not read again, an
// edit that rebuilds the group brings a new list read anew, and the sweep drops a list no group holds.
TEST_F(EdgeEffectsTest, ShapeCacheFollowsTheGroupsEdgeLists)
{
    CEdge* first = E(P(0, 0, 0), P(10, 0, 0));
    E(P(10, 0, 0), P(10, 10, 0));
    EdgeShapeCache cache;
    auto build = [&]
    {
        Qon::qxSmartPointer<Qon::korvanta::EdgeList> list;
        list.adopt(Qon::korvanta::EdgeList::_instantiateFromPool(nullptr));
        for (CEdge* e : edges_)
            list->append(e);
        return list;
    };
    Qon::qxSmartPointer<Qon::korvanta::EdgeList> list = build();
    const std::vector<EdgeShape>& shapes = cache.Get(list.get());
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(shapes[0].complete);
    EXPECT_EQ(shapes[0].end, P(10, 0, 0));
    EXPECT_EQ(shapes[1].face_count, 0);

    // Read once: a later move of a vertex shows only through a new list, as the rebuild makes it.
    first->GetEnd()->SetPosition(P(12, 0, 0));
    EXPECT_EQ(&cache.Get(list.get()), &shapes);
    EXPECT_EQ(cache.Get(list.get())[0].end, P(10, 0, 0));
    Qon::qxSmartPointer<Qon::korvanta::EdgeList> rebuilt = build();
    EXPECT_EQ(cache.Get(rebuilt.get())[0].end, P(12, 0, 0));
    EXPECT_EQ(cache.size(), 2u);

    // A list that grew is read again.
    list->append(E(P(0, 0, 0), P(0, 5, 0)));
    EXPECT_EQ(cache.Get(list.get()).size(), 3u);

    cache.DropUnused();
    EXPECT_EQ(cache.size(), 2u) << "both lists are still held";
    list = nullptr;
    cache.DropUnused();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.Get(rebuilt.get())[0].end, P(12, 0, 0));
}

// A frame takes kept shapes only for a list drawn in an earlier frame: a picture drawn once reads the
// model itself, however often its frame asks, and keeps nothing but the list, which the sweep drops
// with its group all the same.
TEST_F(EdgeEffectsTest, ShapesAreKeptFromAListsSecondFrame)
{
    E(P(0, 0, 0), P(10, 0, 0));
    EdgeShapeCache cache;
    Qon::qxSmartPointer<Qon::korvanta::EdgeList> list;
    list.adopt(Qon::korvanta::EdgeList::_instantiateFromPool(nullptr));
    for (CEdge* e : edges_)
        list->append(e);
    EXPECT_EQ(cache.GetForFrame(list.get(), 7), nullptr);
    EXPECT_EQ(cache.GetForFrame(list.get(), 7), nullptr) << "asked again in its first frame";
    EXPECT_EQ(cache.size(), 1u);
    const std::vector<EdgeShape>* second = cache.GetForFrame(list.get(), 8);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ((*second)[0].end, P(10, 0, 0));
    EXPECT_EQ(cache.GetForFrame(list.get(), 8), second);
    EXPECT_EQ(&cache.Get(list.get()), second);

    Qon::qxSmartPointer<Qon::korvanta::EdgeList> once;
    once.adopt(Qon::korvanta::EdgeList::_instantiateFromPool(nullptr));
    once->append(edges_.front());
    EXPECT_EQ(cache.GetForFrame(once.get(), 9), nullptr);
    once = nullptr;
    cache.DropUnused();
    EXPECT_EQ(cache.size(), 1u) << "the list drawn once goes with its group";
}

TEST_F(EdgeEffectsTest, ViewTransformsMatchTheCamera)
{
    Perspective(qxVec3f(3, 4, 50));
    E(P(0, 0, 0), P(1, 0, 0));
    ViewTransforms view;
    also_ = [&](Qon::Sg::qxCommonTraversal* traversal) { EXPECT_TRUE(view.Initialize(traversal)); };
    Run();
    EXPECT_TRUE(view.IsPerspective());
    P eye = view.GetEyePosition();
    EXPECT_NEAR(eye.X(), 3, 1e-3);
    EXPECT_NEAR(eye.Y(), 4, 1e-3);
    EXPECT_NEAR(eye.Z(), 50, 1e-3);
    qxVec3f expected = Project(qxVec3f(10, -5, 2));
    P window = view.ModelPointToWindow(P(10, -5, 2));
    EXPECT_NEAR(window.X(), expected.x, 1e-2);
    EXPECT_NEAR(window.Y(), expected.y, 1e-2);
    EXPECT_NEAR(window.Z(), expected.z, 1e-4);
    // Depth runs linearly from the near plane (1) to the far plane (1000).
    EXPECT_NEAR(view.GetNormalizedDepth(1.0), 0.0, 1e-4);
    EXPECT_NEAR(view.GetNormalizedDepth(500.5), 0.5, 1e-3);
    P back = view.EyePointToModel(view.ModelPointToEye(P(7, 8, 9)));
    EXPECT_NEAR(back.X(), 7, 1e-3);
    EXPECT_NEAR(back.Z(), 9, 1e-3);

    Orthographic();
    Run();
    EXPECT_FALSE(view.IsPerspective());
    tavrel::geometry::CUnitVector3d direction = view.GetParallelViewDirection();
    EXPECT_NEAR(direction.Z(), -1, 1e-6);
    EXPECT_NEAR(view.PixelsToModelSize(3, P(5, 5, 0)), 3, 1e-4) << "one unit per pixel";
    EXPECT_NEAR(view.GetNormalizedDepth(100.5), 0.5, 1e-4);
    frame_info_.pixel_size_scale_ = 2;
    Run();
    EXPECT_NEAR(view.PixelsToModelSize(3, P(5, 5, 0)), 6, 1e-4);
}

// A window's frames keep each group's segments and how each edge is drawn, and make only the profile
// test again. After the camera turns, after an instance draws the same group a second time in the
// frame, and after the profile width changes, the kept frame shows what the effects decided afresh for
// new groups of the same edges.
TEST_F(EdgeEffectsTest, KeptLinesAfterACameraTurnShowTheProfilesOfAFreshFrame)
{
    // Closed boxes standing apart: which of their edges are profiles depends on the eye.
    auto box = [&](double x, double y, double side, double height)
    {
        const P corners[8] = {
            P(x, y, 0),      P(x + side, y, 0),      P(x + side, y + side, 0),      P(x, y + side, 0),
            P(x, y, height), P(x + side, y, height), P(x + side, y + side, height), P(x, y + side, height)};
        constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                      {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        auto edge = [&](const P& a, const P& b)
        {
            CVertex* va = V(a);
            CVertex* vb = V(b);
            for (CEdge* e : edges_)
                if (e->UsesVertex(va) && e->UsesVertex(vb))
                    return e;
            return E(a, b);
        };
        for (const auto& face : kFaces)
        {
            CEdge* ring[4];
            for (int i = 0; i < 4; ++i)
                ring[i] = edge(corners[face[i]], corners[face[(i + 1) % 4]]);
            m_pModel->GetRootComponent()->AddElement(new CFace(
                4, ring, tavrel::geometry::CPlane(corners[face[0]], corners[face[1]], corners[face[2]])));
        }
    };
    box(-45, -10, 20, 25);
    box(-10, -10, 20, 12);
    box(25, -10, 20, 30);
    edges_.front()->SetSoft(true);
    options_->SetForegroundColor(tavrel::utils::CColor(255, 255, 255, 255));
    options_->SetEdgeColorMode(1);
    options_->SetDrawHidden(true);
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(4);

    // The edges drawn once as they are and once more turned about z, as a second instance would be:
    // through one group (as a component's instances share it) or, for frames that decide every edge
    // afresh, through groups of their own.
    auto graphOf = [&](bool shared)
    {
        Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph;
        Qon::qxSmartPointer<Qon::Sg::qxAttrSet> both;
        both.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
        Qon::Math::qxMatrix44f turn;
        turn.makeRotationRadians(0.6f, qxVec3f(0, 0, 1));
        const Qon::Math::qxMatrix44f* const matrices[] = {nullptr, &turn};
        for (const Qon::Math::qxMatrix44f* matrix : matrices)
        {
            if (!graph || !shared)
            {
                EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
                for (CEdge* e : edges_)
                    builder.AddEdge(e);
                graph = builder.BuildEdgeGraph();
            }
            Qon::qxSmartPointer<Qon::Sg::qxTransform> node;
            node.adopt(Qon::Sg::qxTransform::_instantiateFromPool(nullptr));
            if (matrix)
                node->setMatrix(matrix);
            node->appendChild(graph.get());
            both->appendChild(node.get());
        }
        return both;
    };
    // A frame as a window draws it: a new shader over the same attribute factory; how many of its
    // lines were kept ones (held for later frames beyond the shader's list of what it drew) is counted.
    auto frame = [&](Qon::Sg::qxNode* graph, int& kept)
    {
        EdgeGroupShaderFancy shader(factory_.get());
        library_.edge_group_shader_ = &shader;
        frame_info_.frame_number_ += 1;
        std::vector<unsigned char> image = Frame(graph);
        kept = 0;
        Qon::Attrs::qxAttrList* drawn = shader.geometry_attrs();
        for (int i = 0; drawn && i < drawn->getCount(); ++i)
            kept += drawn->get(i)->getRefCount() > 1;
        library_.edge_group_shader_ = &probe_;
        return image;
    };
    auto lit = [](const std::vector<unsigned char>& image)
    {
        int count = 0;
        for (size_t i = 0; i < image.size(); i += 4)
            count += image[i] > 128;
        return count;
    };

    const qxVec3f eyes[] = {qxVec3f(-70, -90, 60), qxVec3f(80, -40, 50), qxVec3f(10, 95, 70)};
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> window = graphOf(true);
    int kept = 0;
    Perspective(eyes[0]);
    frame(window.get(), kept);
    EXPECT_EQ(kept, 0) << "a group's first frame keeps nothing, not even for its second instance";
    std::vector<unsigned char> before = frame(window.get(), kept);
    EXPECT_GT(kept, 0) << "from its second frame on, the group's lines are kept";
    for (int turn = 1; turn < 3; ++turn)
    {
        Perspective(eyes[turn]);
        const std::vector<unsigned char> turned = frame(window.get(), kept);
        EXPECT_GT(kept, 0);
        Qon::qxSmartPointer<Qon::Sg::qxAttrSet> fresh = graphOf(false);
        int freshKept = 0;
        const std::vector<unsigned char> expected = frame(fresh.get(), freshKept);
        EXPECT_EQ(freshKept, 0) << "a group's first frame decides every edge";
        EXPECT_GT(lit(expected), 100) << "eye " << turn;
        EXPECT_TRUE(turned == expected) << "eye " << turn;
        EXPECT_FALSE(turned == before) << "eye " << turn;
        before = turned;
    }

    // Thinner profiles: the kept decisions give way to the new width.
    options_->SetSilhouetteWidth(1);
    const std::vector<unsigned char> thinner = frame(window.get(), kept);
    EXPECT_GT(kept, 0);
    Qon::qxSmartPointer<Qon::Sg::qxAttrSet> fresh = graphOf(false);
    int freshKept = 0;
    const std::vector<unsigned char> expected = frame(fresh.get(), freshKept);
    EXPECT_TRUE(thinner == expected);
    EXPECT_LT(lit(thinner), lit(before));
}

// A frame that keeps nothing of earlier ones decides each edge's style first and writes the segments
// straight into arrays of their exact size where only the profile test depends on the eye: its lines
// must be the buckets' segments, style for style in the buckets' order, edge for edge in the same order,
// from the model walk (a list's first frame) as from the kept shapes (its later ones), for every kind
// of edge and the option sets that allow it; where the options decide more, the buckets are used.
TEST_F(EdgeEffectsTest, FirstLinesAreTheBucketsSegmentsStyleForStyle)
{
    constexpr int kCells = 5;
    auto at = [](int x, int y)
    { return P(10.0 * x - 25, 10.0 * y - 25, 12 * std::sin(x * 0.9) * std::cos(y * 0.7)); };
    auto edge = [&](const P& a, const P& b)
    {
        CVertex* va = V(a);
        CVertex* vb = V(b);
        for (CEdge* e : edges_)
            if (e->UsesVertex(va) && e->UsesVertex(vb))
                return e;
        return E(a, b);
    };
    auto triangle = [&](const P& a, const P& b, const P& c)
    {
        CEdge* ring[3] = {edge(a, b), edge(b, c), edge(c, a)};
        m_pModel->GetRootComponent()->AddElement(new CFace(3, ring, tavrel::geometry::CPlane(a, b, c)));
    };
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
        {
            triangle(at(x, y), at(x + 1, y), at(x, y + 1));
            triangle(at(x + 1, y), at(x + 1, y + 1), at(x, y + 1));
        }
    triangle(at(2, 3), at(3, 3), P(0, 5, 40)); // a fin: three faces on one edge
    edge(at(4, 4), at(4, 5))->SetSoft(true);
    edge(at(1, 2), at(2, 2))->SetSoft(true);
    edge(at(1, 1), at(2, 1))->SetHidden(true);
    edge(at(3, 1), at(3, 2))->SetSelectedFlag(true);
    edge(at(0, 0), at(1, 0))->SetSelectedFlag(true);
    edge(at(0, 0), at(1, 0))->SetSoft(true);
    E(P(40, 40, 0), P(50, 45, 5)); // a lone edge

    struct Case
    {
        const char* what;
        int displayMode;
        bool profiles;
        bool hidden;
        int edgeType;
        bool decides; // the options leave only the profile test to the eye
        bool extend;
    };
    const Case cases[] = {
        {"edges, no profiles", 1, false, false, 0, true, false},
        {"edges and profiles, hidden edges shown", 1, true, true, 0, true, false},
        {"profiles only", 0, true, false, 0, true, false},
        {"profiles of soft edges left out", 1, true, true, 1, true, false},
        {"extended lines", 1, true, true, 0, false, true},
    };
    for (const Case& c : cases)
    {
        options_->SetEdgeDisplayMode(c.displayMode);
        options_->SetDrawSilhouettes(c.profiles);
        options_->SetSilhouetteWidth(3);
        options_->SetDrawHidden(c.hidden);
        options_->SetEdgeType(c.edgeType);
        options_->SetExtendLines(c.extend);
        options_->SetLineExtension(3);
        EdgeBuilder builder(&build_context_, m_pModel->GetRootComponent());
        for (CEdge* e : edges_)
            builder.AddEdge(e);
        Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
        EdgeGroupShaderFancy shader(factory_.get());
        for (int frame = 0; frame < 3; ++frame)
        {
            SCOPED_TRACE(std::string(c.what) + ", frame " + std::to_string(frame));
            if (frame == 2)
                Orthographic();
            else
                Perspective(qxVec3f(-60, -80, 30));
            int groups = 0, segments = 0;
            probe_.probe = [&](Qon::korvanta::EdgeGroup* group, Qon::Sg::qxCommonTraversal* traversal)
            {
                EdgeEffects effects;
                ASSERT_TRUE(effects.Initialize(traversal));
                EXPECT_EQ(effects.OnlyProfilesDependOnTheEye(), c.decides);
                EdgeBuckets walked;
                for (int i = 0; i < group->_edgeList->getCount(); ++i)
                    effects.AddEdge(group->_edgeList->get(i), &walked);
                const EdgeGroupShaderFancy::StyledLines lines = shader.FirstLines(group, traversal);
                ++groups;
                const std::vector<std::pair<EdgeStyle, std::vector<qxVec3f>>> drawn = Drawn(lines);
                ASSERT_EQ(drawn.size(), walked.size());
                auto bucket = walked.begin();
                for (const auto& [style, points] : drawn)
                {
                    EXPECT_TRUE(style == bucket->first);
                    ASSERT_EQ(points.size(), bucket->second.size());
                    for (size_t v = 0; v < points.size(); ++v)
                        EXPECT_TRUE(points[v] == bucket->second[v]) << "vertex " << v;
                    segments += (int)bucket->second.size() / 2;
                    ++bucket;
                }
            };
            Traverse(graph.get());
            Draw();
            EXPECT_GT(groups, 2) << "hidden, soft and plain edges are grouped apart";
            EXPECT_GT(segments, 10);
        }
    }
}

// A group with more vertices than 16-bit indices reach, in each of the parts it is decided in, draws
// through vertex arrays of a few edges each: every line, the profiles (squares' sides, lone strokes)
// and the rest (the squares' diagonals, between two faces seen from one side) alike, must land where
// the camera puts it, and nothing anywhere else.
TEST_F(EdgeEffectsTest, LinesOfAGroupPastSixteenBitIndicesLandWhereTheCameraPutsThem)
{
    // Unit k lies in cell k % 61 of 8 x 8 cells of 16 pixels, with vertices of its own: a square of
    // two triangles and two or three strokes; 33,000 units hold more than 4 x 65,536. A line drawn
    // to another unit's vertex would cross the dark bands between the cells.
    constexpr int kUnits = 33000;
    struct Segment
    {
        qxVec3f a, b;
    };
    std::vector<Segment> expected;
    auto corner = [](int cell, double x, double y)
    { return P((cell % 8) * 16 - 64 + x, (cell / 8) * 16 - 64 + y, 0); };
    // Every third unit has a third stroke: a vertex numbered a whole number of units too far would
    // be of another kind.
    auto shape = [&](int cell, bool third, std::vector<std::pair<P, P>>& strokes, P square[4])
    {
        square[0] = corner(cell, 2.5, 2.5);
        square[1] = corner(cell, 5.5, 2.5);
        square[2] = corner(cell, 5.5, 5.5);
        square[3] = corner(cell, 2.5, 5.5);
        strokes = {{corner(cell, 2.5, 9.5), corner(cell, 9.5, 9.5)},
                   {corner(cell, 9.5, 2.5), corner(cell, 9.5, 6.5)}};
        if (third)
            strokes.emplace_back(corner(cell, 7.5, 2.5), corner(cell, 7.5, 5.5));
    };
    auto vec = [](const P& p) { return qxVec3f((float)p.X(), (float)p.Y(), (float)p.Z()); };
    for (int cell = 0; cell < 61; ++cell)
    {
        std::vector<std::pair<P, P>> strokes;
        P square[4];
        shape(cell, true, strokes, square);
        for (int i = 0; i < 4; ++i)
            expected.push_back({vec(square[i]), vec(square[(i + 1) % 4])});
        expected.push_back({vec(square[0]), vec(square[2])});
        for (const auto& [a, b] : strokes)
            expected.push_back({vec(a), vec(b)});
    }
    CComponent* root = m_pModel->GetRootComponent();
    std::vector<CEdge*> edges;
    edges.reserve(8 * kUnits);
    auto edge = [&](CVertex* a, CVertex* b)
    {
        auto* made = new CEdge(a, b, false);
        root->AddElement(made);
        edges.push_back(made);
        return made;
    };
    for (int k = 0; k < kUnits; ++k)
    {
        std::vector<std::pair<P, P>> strokes;
        P square[4];
        shape(k % 61, k % 3 == 0, strokes, square);
        CVertex* v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = new CVertex(square[i]);
        CEdge* sides[4];
        for (int i = 0; i < 4; ++i)
            sides[i] = edge(v[i], v[(i + 1) % 4]);
        CEdge* diagonal = edge(v[0], v[2]);
        CEdge* first[3] = {sides[0], sides[1], diagonal};
        CEdge* second[3] = {diagonal, sides[2], sides[3]};
        root->AddElement(new CFace(3, first, tavrel::geometry::CPlane(square[0], square[1], square[2])));
        root->AddElement(new CFace(3, second, tavrel::geometry::CPlane(square[0], square[2], square[3])));
        for (const auto& [a, b] : strokes)
            edge(new CVertex(a), new CVertex(b));
    }
    options_->SetForegroundColor(tavrel::utils::CColor(255, 255, 255, 255));
    options_->SetEdgeColorMode(1);
    options_->SetEdgeDisplayMode(1);
    options_->SetDrawSilhouettes(true);
    options_->SetSilhouetteWidth(3);
    Orthographic();
    EdgeBuilder builder(&build_context_, root);
    for (CEdge* e : edges)
        builder.AddEdge(e);
    Qon::qxSmartPointer<Qon::korvanta::EdgeGraph> graph = builder.BuildEdgeGraph();
    ASSERT_EQ(builder.GetGroupCount(), 1u);
    EdgeGroupShaderFancy shader(factory_.get());
    library_.edge_group_shader_ = &shader;
    frame_info_.frame_number_ += 1;
    const std::vector<unsigned char> image = Frame(graph.get());
    library_.edge_group_shader_ = &probe_;

    // The lines went through several arrays, none past what its indices reach.
    Qon::Attrs::qxAttrList* drawn = shader.geometry_attrs();
    ASSERT_NE(drawn, nullptr);
    EXPECT_GT(drawn->getCount(), 8);
    for (int i = 0; i < drawn->getCount(); ++i)
    {
        auto* geometry = static_cast<Qon::Attrs::qxGeometryAttr*>(drawn->get(i));
        ASSERT_NE(geometry->getIndexArray(), nullptr);
        EXPECT_LE(geometry->getIndexArray()->getMaxIndex(0, geometry->getIndexArray()->getCount()),
                  (long long)geometry->getVertexArray()->getVertexCount() - 1);
    }
    // Lit along every line, dark wherever no line comes within 2.5 pixels.
    std::vector<std::pair<qxVec3f, qxVec3f>> windowed;
    for (const Segment& segment : expected)
        windowed.emplace_back(Project(segment.a), Project(segment.b));
    int lit = 0, stray = 0;
    for (const auto& [a, b] : windowed)
        for (float t = 0.2f; t < 0.85f; t += 0.2f)
            lit += Lit(image, (int)(a.x + t * (b.x - a.x)), (int)(a.y + t * (b.y - a.y)));
    EXPECT_EQ(lit, (int)windowed.size() * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float px = (float)x + 0.5f, py = (float)y + 0.5f;
            float nearest = 1e9f;
            for (const auto& [a, b] : windowed)
            {
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float t =
                    std::clamp(((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                nearest = std::min(nearest, std::hypot(px - a.x - t * dx, py - a.y - t * dy));
            }
            if (nearest > 2.5f && Lit(image, x, y))
                ++stray;
        }
    EXPECT_EQ(stray, 0);
}

} // namespace korvanta::graphics
