#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "common/internet/progresscallback.h"
#include "foundation/notificationcenter.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "hlr/hlr.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/pointref.h"
#include "model/root/modelnotifications.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/base/cores.h"
#include "platform/text/fonts.h"
#include "tests/hlr/hlrrun_helpers.h"

using kvtest::HlrCall;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The modes the print view runs in: wireframe, hidden line, shaded.
struct Mode
{
    bool bShaded, bNoHiding, bRegions;
};
constexpr Mode kWireframe{false, true, false};
constexpr Mode kHiddenLine{false, false, true};
constexpr Mode kShaded{true, false, true};

class HlrRunSequence : public kvtest::HlrRunTest
{
protected:
    bool Run(CHlr& run, const Mode& mode)
    {
        return run.Run(Root(), &out, mode.bShaded, mode.bNoHiding, false, false, mode.bRegions);
    }
    // Whether a printed stroke covers the projection of the model segment ab, either way round.
    bool Covers(const HlrCall& call, const CPoint3d& a, const CPoint3d& b) const
    {
        const kvtest::PrintCamera camera = Camera();
        const CPoint3d pa = camera.Project(a), pb = camera.Project(b);
        return (call.from.IsEqual(pa, 1e-6) && call.to.IsEqual(pb, 1e-6)) ||
               (call.from.IsEqual(pb, 1e-6) && call.to.IsEqual(pa, 1e-6));
    }
    // Hides every edge of the root's own in turn, as the run would one after another, into `inTurn`;
    // answers how many edges there were.
    size_t HideEachEdgeInTurn(kvtest::RecordingHlrOutput& inTurn)
    {
        CHlr reference;
        PrepareRun(reference);
        EXPECT_TRUE(reference.SetupPrintCamera());
        reference.SetOutput(&inTurn);
        reference.SetModes(false, false);
        const std::unique_ptr<int[]> counts(reference.MakeEntityCounts(Root()));
        int made = 0;
        const CTransformation M = reference.GetViewTransform();
        reference.CollectFaceItems(Root(), M, &made);
        reference.GetItemPool().PrepareSlot();
        reference.InitHiderHeader(counts.get());
        reference.BuildItemIndex();
        size_t edges = 0;
        std::unique_ptr<IEntityIterator> it(Root()->CreateIterator());
        CEntity* pEntity = nullptr;
        while (it->Next(pEntity))
        {
            if (auto* pEdge = dynamic_cast<CEdge*>(pEntity))
            {
                ++edges;
                reference.HideSegment(1, pEdge, M * pEdge->GetStart()->GetPosition(),
                                      M * pEdge->GetEnd()->GetPosition());
            }
        }
        return edges;
    }

    kvtest::RecordingHlrOutput out;
};

// ---- a box seen from above a corner

class HlrBoxSeenFromACorner : public HlrRunSequence
{
protected:
    void SetUp() override
    {
        edges = AddBox(CPoint3d(0, 0, 0), CPoint3d(2, 3, 1.5));
        LookAt(CPoint3d(8, -6, 7), CPoint3d(1, 1.5, 0.75));
    }
    // Corners by bits x (1), y (2), z (4): the eye sees corner 5 nearest and corner 2 not at all.
    static bool Touches(CEdge* pEdge, const CPoint3d& corner)
    {
        return pEdge->GetStart()->GetPosition().IsEqual(corner, 1e-9) ||
               pEdge->GetEnd()->GetPosition().IsEqual(corner, 1e-9);
    }
    bool IsHidden(CEdge* pEdge) const { return Touches(pEdge, CPoint3d(0, 3, 0)); }
    bool IsInner(CEdge* pEdge) const { return Touches(pEdge, CPoint3d(2, 0, 1.5)); }
    // The model edge a stroke draws; null when none.
    CEdge* EdgeOf(const HlrCall& call) const
    {
        for (CEdge* pEdge : edges)
        {
            if (Covers(call, pEdge->GetStart()->GetPosition(), pEdge->GetEnd()->GetPosition()))
                return pEdge;
        }
        return nullptr;
    }

    std::vector<CEdge*> edges;
};

TEST_F(HlrBoxSeenFromACorner, HiddenLineModeDrawsTheNineVisibleEdgesSixAsProfiles)
{
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(Run(run, kHiddenLine));
    const std::vector<HlrCall> strokes = out.Of(HlrCall::kEdge);
    ASSERT_EQ(strokes.size(), 9u);
    EXPECT_EQ(out.calls.size(), 9u); // no fills, no section lines
    std::set<CEdge*> drawn;
    for (const HlrCall& stroke : strokes)
    {
        CEdge* pEdge = EdgeOf(stroke);
        ASSERT_NE(pEdge, nullptr) << "a stroke from " << stroke.from.m_x << ", " << stroke.from.m_y;
        EXPECT_FALSE(IsHidden(pEdge));
        EXPECT_EQ(stroke.bProfile, !IsInner(pEdge));
        drawn.insert(pEdge);
    }
    EXPECT_EQ(drawn.size(), 9u);
    EXPECT_EQ(std::count_if(strokes.begin(), strokes.end(), [](const HlrCall& c) { return c.bProfile; }), 6);
}

TEST_F(HlrBoxSeenFromACorner, WireframeDrawsAllTwelveEdgesWhole)
{
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(Run(run, kWireframe));
    ASSERT_EQ(out.calls.size(), 12u);
    std::set<CEdge*> drawn;
    for (const HlrCall& call : out.calls)
    {
        ASSERT_EQ(call.kind, HlrCall::kEdge);
        drawn.insert(EdgeOf(call));
    }
    drawn.erase(nullptr);
    EXPECT_EQ(drawn.size(), 12u);
}

TEST_F(HlrBoxSeenFromACorner, ShadedModeFillsTheThreeVisibleSidesBeforeAnyStroke)
{
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(Run(run, kShaded));
    const std::vector<HlrCall> fills = out.Of(HlrCall::kFill);
    ASSERT_EQ(fills.size(), 3u);
    const auto firstStroke = std::find_if(out.calls.begin(), out.calls.end(),
                                          [](const HlrCall& c) { return c.kind != HlrCall::kFill; });
    EXPECT_EQ(firstStroke - out.calls.begin(), 3);
    EXPECT_EQ(out.Count(HlrCall::kEdge), 9);

    // The colours of the sides the eye sees (top, front, right), lit from the viewer.
    std::multiset<uint32_t> expected, filled;
    CFace* pAny = nullptr;
    for (CEdge* pEdge : edges)
    {
        std::unique_ptr<CEnumFace> faces(pEdge->EnumFaces());
        CFace* pFace = nullptr;
        while (faces->Next(pFace))
            pAny = pFace;
    }
    ASSERT_NE(pAny, nullptr);
    const CColor side = pAny->GetSideColor(&view, true);
    for (const CVector3d& normal : {CVector3d(0, 0, 1), CVector3d(0, -1, 0), CVector3d(1, 0, 0)})
    {
        HlrItem item{};
        ShadeItem(item, &view, side, CUnitVector3d(run.GetViewTransform() * normal), CVector3d(0, 0, 1));
        expected.insert(item.colour.GetRGBA());
    }
    for (const HlrCall& fill : fills)
        filled.insert(fill.colour.GetRGBA());
    EXPECT_EQ(filled, expected);
    // Three sides of distinct brightness: the match says which fill is which.
    EXPECT_EQ(std::set<uint32_t>(expected.begin(), expected.end()).size(), 3u);
}

// A text on the page: it comes after every fill and stroke, in every mode.
TEST_F(HlrBoxSeenFromACorner, TextsComeLast)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    options.SetDisplayText(true);
    auto* pText = new CText(CString(u"Crate"), 0.25, 0.25);
    pText->SetFont(
        m_pModel->m_pFontManager->GetFont(u"DejaVu Sans", false, false, 14, kTextCacheImage, false, 1.0),
        false);
    Root()->AddEntity(pText);
    for (const Mode& mode : {kWireframe, kHiddenLine, kShaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode.bShaded << mode.bNoHiding);
        out.calls.clear();
        CHlr run;
        PrepareRun(run);
        ASSERT_TRUE(Run(run, mode));
        auto isText = [](const HlrCall& c)
        { return c.kind == HlrCall::kTextLine || c.kind == HlrCall::kFontTextLine; };
        const auto firstText = std::find_if(out.calls.begin(), out.calls.end(), isText);
        ASSERT_NE(firstText, out.calls.end());
        EXPECT_EQ(firstText->text, "Crate");
        EXPECT_TRUE(std::all_of(firstText, out.calls.end(), isText));
        EXPECT_GE(out.Count(HlrCall::kEdge), 9);
    }
}

// Texts with leaders place and test themselves by the printed view's picture: its size in pixels and
// its device positions. Both leader kinds print their text and their whole leader line.
TEST_F(HlrBoxSeenFromACorner, LeaderTextsPrintTheirTextAndLeader)
{
    ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    options.SetDisplayText(true);
    view.answers.project = [this](const CPoint3d& p, CPoint3d* pScreen)
    { return definition.Project(p, *pScreen); };
    const CPoint3d attached(2, 0, 1.5);
    struct Case
    {
        const char* name;
        int leaderType;
        CVector3d leader;
    };
    for (const Case& c : {Case{"pushpin", kALeaderPushpin, CVector3d(1, -1, 1)},
                          Case{"view", kALeaderView, CVector3d(1, 1, 0)}})
    {
        SCOPED_TRACE(c.name);
        auto* pText = new CText(CString(u"Corner"), c.leaderType, CPointRef(attached), c.leader, true);
        pText->SetFont(
            m_pModel->m_pFontManager->GetFont(u"DejaVu Sans", false, false, 14, kTextCacheImage, false, 1.0),
            false);
        Root()->AddEntity(pText);
        const CPoint3d end = pText->GetLeaderEndPoint(&view);
        for (const Mode& mode : {kWireframe, kHiddenLine})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode.bNoHiding);
            out.calls.clear();
            CHlr run;
            PrepareRun(run);
            ASSERT_TRUE(Run(run, mode));
            const kvtest::PrintCamera camera = Camera();
            const CPoint3d pa = camera.Project(attached), pb = camera.Project(end);
            const std::vector<HlrCall> texts = out.Of(HlrCall::kTextLine);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, "Corner");
            // The text stands beside the leader's end, within its own length of it.
            const auto distance2d = [](const CPoint3d& p, const CPoint3d& q)
            { return std::hypot(p.m_x - q.m_x, p.m_y - q.m_y); };
            EXPECT_LT(std::min(distance2d(texts[0].from, pb), distance2d(texts[0].to, pb)),
                      distance2d(texts[0].from, texts[0].to));
            // The leader may be cut where it crosses the box's outline: its pieces add up to it.
            double drawn = 0.0;
            for (const HlrCall& call : out.Of(HlrCall::kEdge))
            {
                if (kvtest::DistanceToSegment2d(call.from, pa, pb) < 1e-6 &&
                    kvtest::DistanceToSegment2d(call.to, pa, pb) < 1e-6)
                    drawn += std::hypot(call.to.m_x - call.from.m_x, call.to.m_y - call.from.m_y);
            }
            EXPECT_NEAR(drawn, std::hypot(pb.m_x - pa.m_x, pb.m_y - pa.m_y), 1e-6);
        }
        Root()->EraseEntity(pText);
    }
}

// ---- a box behind a box, against rays cast from points along every edge to the eye

class HlrOracle : public HlrRunSequence
{
protected:
    struct Polygon
    {
        std::vector<CPoint3d> points;
        CPlane plane;
    };

    // Every face of the model as a polygon; every edge as two points.
    void Gather()
    {
        std::set<CFace*> faces;
        for (CEdge* pEdge : modelEdges)
        {
            std::unique_ptr<CEnumFace> it(pEdge->EnumFaces());
            CFace* pFace = nullptr;
            while (it->Next(pFace))
                faces.insert(pFace);
        }
        for (CFace* pFace : faces)
        {
            Polygon polygon;
            CLoop* pLoop = pFace->GetOuterLoop();
            CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
            for (int k = 0; k < pLoop->CountEdges(); ++k, pUse = pUse->GetNext())
                polygon.points.push_back(pUse->GetStart()->GetPosition());
            polygon.plane = CPlane(polygon.points[0], polygon.points[1], polygon.points[2]);
            polygons.push_back(polygon);
        }
    }
    static bool Inside(const Polygon& polygon, const CPoint3d& p)
    {
        const CVector3d n(polygon.plane.GetNormal());
        const size_t m = polygon.points.size();
        for (size_t i = 0; i < m; ++i)
        {
            const CPoint3d& a = polygon.points[i];
            const CPoint3d& b = polygon.points[(i + 1) % m];
            if ((b - a).Cross(p - a).Dot(n) < 0.0)
                return false;
        }
        return true;
    }
    // The segment from p towards the eye (or, for a parallel camera, far back along the view)
    // passes through a face that does not hold p.
    bool IsHiddenByRay(const CPoint3d& p) const
    {
        const kvtest::PrintCamera camera = Camera();
        const CPoint3d to = camera.bPerspective ? m_eye : p - camera.direction * 1e4;
        for (const Polygon& polygon : polygons)
        {
            const double d0 = polygon.plane.SignedDistanceTo(p);
            const double d1 = polygon.plane.SignedDistanceTo(to);
            if (std::fabs(d0) < 1e-9 || (d0 > 0.0) == (d1 > 0.0))
                continue;
            const double t = d0 / (d0 - d1);
            if (Inside(polygon, p + (to - p) * t))
                return true;
        }
        return false;
    }

    std::vector<CEdge*> modelEdges;
    std::vector<Polygon> polygons;
};

TEST_F(HlrOracle, ABoxBehindABoxHidesWhatRaysToTheEyeFind)
{
    modelEdges = AddBox(CPoint3d(0, 0, 0), CPoint3d(2, 2, 2));
    for (CEdge* pEdge : AddBox(CPoint3d(1, 3, 0.5), CPoint3d(4, 5, 3)))
        modelEdges.push_back(pEdge);
    Gather();
    struct Case
    {
        CPoint3d eye;
        bool bPerspective;
    };
    const Case cases[] = {
        {{6, -10, 5}, true},
        {{-4, -9, 6}, true},
        {{3, -12, 1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "eye " << c.eye.m_x << ", " << c.eye.m_y << ", " << c.eye.m_z);
        LookAt(c.eye, CPoint3d(2, 2.5, 1.5), c.bPerspective);
        out.calls.clear();
        CHlr run;
        PrepareRun(run);
        // Hiding, with the pieces emitted as found.
        ASSERT_TRUE(run.Run(Root(), &out, false, false, false, false, false));
        const kvtest::PrintCamera camera = Camera();
        std::vector<std::pair<CPoint3d, CPoint3d>> outlines;
        for (CEdge* pEdge : modelEdges)
            outlines.emplace_back(camera.Project(pEdge->GetStart()->GetPosition()),
                                  camera.Project(pEdge->GetEnd()->GetPosition()));
        int visible = 0, hidden = 0;
        for (size_t e = 0; e < modelEdges.size(); ++e)
        {
            const CPoint3d a = modelEdges[e]->GetStart()->GetPosition();
            const CPoint3d b = modelEdges[e]->GetEnd()->GetPosition();
            for (int k = 1; k < 64; ++k)
            {
                const CPoint3d p = a + (b - a) * (k / 64.0);
                const CPoint3d q = camera.Project(p);
                // Where another outline passes, what the ray and the drawing say cannot be told apart.
                bool bNearOutline = false;
                for (size_t o = 0; o < outlines.size() && !bNearOutline; ++o)
                    bNearOutline = o != e && kvtest::DistanceToSegment2d(q, outlines[o].first,
                                                                         outlines[o].second) < 1e-3;
                if (bNearOutline)
                    continue;
                double nearest = 1e9;
                for (const HlrCall& call : out.calls)
                    nearest = std::min(nearest, kvtest::DistanceToSegment2d(q, call.from, call.to));
                const bool bHidden = IsHiddenByRay(p);
                (bHidden ? hidden : visible) += 1;
                EXPECT_EQ(nearest < 1e-6, !bHidden) << "edge " << e << " sample " << k;
            }
        }
        // Both kinds were sampled.
        EXPECT_GT(visible, 100);
        EXPECT_GT(hidden, 100);
    }
}

// ---- lines where parts pass through each other

// A plank through a wall, beside a low block that keeps clear of both: where the plank's top comes out
// of the wall on the side the eye sees, the shaded run bounds the regions it fills (the wall's side and
// the plank's top) though it strokes no line there; strokes run only along the parts' edges, though
// the block's top lies across the wall's depths.
TEST_F(HlrRunSequence, ShadedRunsBoundRegionsWhereAPlankPassesThroughAWall)
{
    std::vector<CEdge*> edges;
    for (const auto& [lo, hi] : {std::pair{CPoint3d(1, 0, 0), CPoint3d(1.5, 3, 2)},
                                 std::pair{CPoint3d(0, 1, 0.5), CPoint3d(3, 2, 1)},
                                 std::pair{CPoint3d(2, -1.5, 0), CPoint3d(3, -0.5, 0.4)}})
    {
        for (CEdge* pEdge : AddBox(lo, hi))
            edges.push_back(pEdge);
    }
    // A row of blocks behind, enough faces for the run to file them in its grid.
    for (int k = 0; k < 10; ++k)
    {
        for (CEdge* pEdge : AddBox(CPoint3d(-4 + 0.8 * k, 5, 0), CPoint3d(-3.6 + 0.8 * k, 5.5, 0.3)))
            edges.push_back(pEdge);
    }
    LookAt(CPoint3d(8, -6, 7), CPoint3d(1.5, 1, 0.75));
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(Run(run, kShaded));
    const kvtest::PrintCamera camera = Camera();
    using Line = std::pair<CPoint3d, CPoint3d>;
    auto on = [](const CPoint3d& from, const CPoint3d& to, const Line& line)
    {
        return kvtest::DistanceToSegment2d(from, line.first, line.second) < 1e-5 &&
               kvtest::DistanceToSegment2d(to, line.first, line.second) < 1e-5;
    };
    auto length = [](const CPoint3d& from, const CPoint3d& to)
    { return std::hypot(to.m_x - from.m_x, to.m_y - from.m_y); };
    // Where the plank's top and its front come out of the wall's near side: each a side of two regions.
    for (const auto& [what, crossing] :
         {std::pair{"top", Line{camera.Project(CPoint3d(1.5, 1, 1)), camera.Project(CPoint3d(1.5, 2, 1))}},
          std::pair{"front",
                    Line{camera.Project(CPoint3d(1.5, 1, 0.5)), camera.Project(CPoint3d(1.5, 1, 1))}}})
    {
        SCOPED_TRACE(what);
        double bounded = 0.0;
        for (const HlrCall& fill : out.Of(HlrCall::kFill))
        {
            for (size_t k = 0; k < fill.outline.size(); ++k)
            {
                const CPoint3d& from = fill.outline[k];
                const CPoint3d& to = fill.outline[(k + 1) % fill.outline.size()];
                if (on(from, to, crossing))
                    bounded += length(from, to);
            }
        }
        EXPECT_NEAR(bounded, 2.0 * length(crossing.first, crossing.second), 1e-5);
    }
    std::vector<Line> modelLines;
    for (CEdge* pEdge : edges)
        modelLines.emplace_back(camera.Project(pEdge->GetStart()->GetPosition()),
                                camera.Project(pEdge->GetEnd()->GetPosition()));
    for (const HlrCall& stroke : out.Of(HlrCall::kEdge))
        EXPECT_TRUE(std::any_of(modelLines.begin(), modelLines.end(),
                                [&](const Line& line) { return on(stroke.from, stroke.to, line); }))
            << "a stroke from " << stroke.from.m_x << ", " << stroke.from.m_y << " to " << stroke.to.m_x
            << ", " << stroke.to.m_y;
}

// Boxes standing a little apart, the eye almost in the plane of one row of their sides: no two faces
// meet but along a box's own edges, so a run that looks for the lines where faces cross draws what one
// that does not look draws. Planes fitted to faces seen so nearly edge-on meet within the search's
// tolerance of the next box's corner, which is no crossing of faces.
TEST_F(HlrRunSequence, BoxesStandingApartGiveNoLinesWhereFacesCross)
{
    for (int column = -1; column <= 1; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            const CPoint3d lo(0.25 * column, 0.25 * row, 0.0);
            AddBox(lo,
                   CPoint3d(lo.m_x + 0.2, lo.m_y + 0.2, 0.25 + 0.125 * ((column * 7 + row * 13 + 20) % 5)));
        }
    }
    struct Eye
    {
        const char* what;
        double x;
    };
    for (const Eye& eye : {Eye{"near the plane of a row of sides", 0.25}, Eye{"between two columns", 0.225},
                           Eye{"over the middle column", 0.1}})
    {
        SCOPED_TRACE(eye.what);
        LookAt(CPoint3d(eye.x, -57.4, 43.05), CPoint3d(eye.x, 0.5, 0.25));
        std::vector<std::vector<HlrCall>> drawn;
        for (const bool bCrossings : {false, true})
        {
            CHlr run;
            PrepareRun(run);
            out.calls.clear();
            ASSERT_TRUE(run.Run(Root(), &out, false, false, bCrossings, false, true));
            drawn.push_back(out.calls);
        }
        ASSERT_EQ(drawn[0].size(), drawn[1].size());
        for (size_t k = 0; k < drawn[0].size(); ++k)
        {
            EXPECT_EQ(drawn[0][k].kind, drawn[1][k].kind) << k;
            EXPECT_TRUE(drawn[0][k].from.IsEqual(drawn[1][k].from, 1e-12)) << k;
            EXPECT_TRUE(drawn[0][k].to.IsEqual(drawn[1][k].to, 1e-12)) << k;
        }
    }
}

void ExpectTheSameLines(const kvtest::RecordingHlrOutput& out, const kvtest::RecordingHlrOutput& inTurn)
{
    ASSERT_EQ(out.calls.size(), inTurn.calls.size());
    for (size_t k = 0; k < out.calls.size(); ++k)
    {
        const HlrCall& a = out.calls[k];
        const HlrCall& b = inTurn.calls[k];
        ASSERT_EQ(a.kind, b.kind) << k;
        EXPECT_EQ(a.bProfile, b.bProfile) << k;
        EXPECT_TRUE(a.from.m_x == b.from.m_x && a.from.m_y == b.from.m_y && a.to.m_x == b.to.m_x &&
                    a.to.m_y == b.to.m_y)
            << k;
    }
}

// A field of boxes with more edges than the run hides on one thread: their segments are hidden in parts
// side by side, and the pieces come out exactly as hiding one edge after another gives them, in the
// edges' order.
TEST_F(HlrRunSequence, EdgesHiddenSideBySideComeOutAsEachEdgeHiddenInTurn)
{
    for (int column = 0; column < 46; ++column)
    {
        for (int row = 0; row < 46; ++row)
        {
            const CPoint3d lo(column, row, 0.0);
            AddBox(lo, CPoint3d(lo.m_x + 0.8, lo.m_y + 0.8, 1.0 + 0.5 * ((column * 7 + row * 13) % 5)));
        }
    }
    LookAt(CPoint3d(23, -30, 25), CPoint3d(23, 23, 0));
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(run.Run(Root(), &out, false, false, false, false, false));

    kvtest::RecordingHlrOutput inTurn;
    const size_t edges = HideEachEdgeInTurn(inTurn);
    ASSERT_GE(edges, platform::kLeastItemsInParts);
    // Some edges are hidden in part, some whole.
    EXPECT_LT(out.calls.size(), edges);
    ExpectTheSameLines(out, inTurn);
}

// More loose edges than one of the batches the run hides beside its walk (32,768 segments), some behind
// a wall: while the batch is hidden on other threads the walk gathers the rest, and the pieces still come
// out as hiding one edge after another gives them.
TEST_F(HlrRunSequence, BatchesHiddenBesideTheWalkComeOutAsEachEdgeHiddenInTurn)
{
    for (int column = 0; column < 200; ++column)
    {
        for (int row = 0; row < 180; ++row)
            AddLooseEdge(CPoint3d(column, row, 0.0), CPoint3d(column + 0.5, row + 0.3, 0.2 * (row % 3)));
    }
    AddBox(CPoint3d(40, -20, 0), CPoint3d(150, -10, 30));
    LookAt(CPoint3d(100, -300, 120), CPoint3d(100, 90, 0));
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(run.Run(Root(), &out, false, false, false, false, false));

    kvtest::RecordingHlrOutput inTurn;
    const size_t edges = HideEachEdgeInTurn(inTurn);
    ASSERT_GT(edges, size_t{32768});
    // The wall hides some of them, whole or in part.
    EXPECT_LT(out.Count(HlrCall::kEdge), static_cast<int>(edges));
    ExpectTheSameLines(out, inTurn);
}

// ---- refusals and abandoned runs

TEST_F(HlrRunSequence, ADegenerateCameraRefusesTheRunWithOneLine)
{
    AddBox(CPoint3d(0, 0, 0), CPoint3d(1, 1, 1));
    struct Case
    {
        const char* what;
        double farDistance;
        bool bDefinition;
    };
    for (const Case c : {Case{"eye on the target", 0.0, true}, Case{"eye 1e-11 from the target", 1e-11, true},
                         Case{"no view definition", 100.0, false}})
    {
        SCOPED_TRACE(c.what);
        definition.SetUseForcedNearFar(true, 1e-12, c.farDistance);
        view.answers.pViewDefinition = c.bDefinition ? &definition : nullptr;
        view.log.Clear();
        out.calls.clear();
        CHlr run;
        PrepareRun(run);
        testing::internal::CaptureStderr();
        for (const Mode& mode : {kWireframe, kHiddenLine, kShaded})
            EXPECT_FALSE(Run(run, mode));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(out.calls.empty());
        EXPECT_EQ(view.Count("PushLayer"), 0);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors; // one line per run
        EXPECT_NE(errors.find("camera"), std::string::npos) << errors;
    }

    // No view given and no active document view: nothing to print from either.
    CHlr unbound;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unbound.Run(Root(), &out, false, false, false, false, true));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(out.calls.empty());
}

TEST_F(HlrRunSequence, AStageThrowingEndsTheRunWithTheViewAsItWas)
{
    // The box inside a placed component, so that the stage throws with the instance on the view.
    CString name(u"Crate");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    Root()->GetDefinitions()->AddDefinition(pDefinition, false);
    AddBox(CPoint3d(0, 0, 0), CPoint3d(1, 1, 1), pDefinition);
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pInstance->SetTransform(CTransformation::Translation(CVector3d(2, 0, 0)));
    Root()->AddEntity(pInstance);
    LookAt(CPoint3d(6, -8, 5), CPoint3d(2.5, 0.5, 0.5));

    for (const Mode& mode : {kWireframe, kHiddenLine, kShaded})
    {
        for (kvtest::HlrThrow how : kvtest::kHlrThrows)
        {
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode.bShaded << mode.bNoHiding << " throw " << static_cast<int>(how));
            view.log.Clear();
            CHlr run;
            PrepareRun(run);
            // In the wireframe mode the first stroke comes while the walk is inside the instance.
            kvtest::ExpectRunEndsOnThrow(out, how, [&] { return Run(run, mode); });
            EXPECT_EQ(view.Count("PushLayer"), view.Count("PopLayer"));
            EXPECT_EQ(view.Count("PushInstance"), view.Count("PopInstance"));
            EXPECT_EQ(view.Count("PushMaterial"), view.Count("PopMaterial"));
            EXPECT_EQ(view.TransformDepth(), 0);
            EXPECT_EQ(run.GetClipPlanes(), nullptr);
        }
    }
}

TEST_F(HlrRunSequence, AnEmptyModelDrawsNothing)
{
    for (const Mode& mode : {kWireframe, kHiddenLine, kShaded})
    {
        CHlr run;
        PrepareRun(run);
        EXPECT_TRUE(Run(run, mode));
        EXPECT_FALSE(run.IsClippedAtPage());
    }
    EXPECT_TRUE(out.calls.empty());
    EXPECT_EQ(view.Count("PushLayer"), 3);
    EXPECT_EQ(view.Count("PopLayer"), 3);
}

// A model window's scene listens to every entity's changes. A run makes, joins and takes down an
// arrangement of edges, vertices and regions of its own, a million at a large page: the scene hears of
// none of them, in any mode, to the run object's end, and still hears the model's own changes after.
TEST_F(HlrRunSequence, AWindowHearsNothingOfTheRunsOwnObjects)
{
    struct Listener : IObserver
    {
        int heard = 0;
        void OnNotify(const char*, void*) override { ++heard; }
    } listener;
    // A plank through a wall: crossings, splits and regions to trace.
    AddBox(CPoint3d(1, 0, 0), CPoint3d(1.5, 3, 2));
    const std::vector<CEdge*> plank = AddBox(CPoint3d(0, 1, 0.5), CPoint3d(3, 2, 1));
    LookAt(CPoint3d(8, -6, 7), CPoint3d(1.5, 1, 0.75));
    CNotificationCenter* pCenter = CNotificationCenter::GetInstance();
    pCenter->AddObserver(notification::kEntityChanged, &listener);
    for (const Mode& mode : {kWireframe, kHiddenLine, kShaded})
    {
        {
            CHlr run;
            PrepareRun(run);
            ASSERT_TRUE(Run(run, mode));
            EXPECT_FALSE(out.Of(HlrCall::kEdge).empty());
        }
        EXPECT_EQ(listener.heard, 0);
    }
    plank.front()->SetHidden(true);
    EXPECT_GT(listener.heard, 0);
    pCenter->RemoveObserver(&listener);
}

// A run object run again draws the model as it is then, not hidden by the first run's items.
TEST_F(HlrRunSequence, ASecondRunOfOneObjectForgetsTheFirstRunsFaces)
{
    const std::vector<CEdge*> front = AddBox(CPoint3d(0, 0, 0), CPoint3d(2, 2, 2));
    AddBox(CPoint3d(1, 3, 0.5), CPoint3d(4, 5, 3));
    LookAt(CPoint3d(6, -10, 5), CPoint3d(2, 2.5, 1.5));
    CHlr run;
    PrepareRun(run);
    ASSERT_TRUE(run.Run(Root(), &out, false, false, false, false, false));
    // The front box goes: its edges and faces are hidden.
    for (CEdge* pEdge : front)
    {
        pEdge->SetHidden(true);
        std::unique_ptr<CEnumFace> faces(pEdge->EnumFaces());
        CFace* pFace = nullptr;
        while (faces->Next(pFace))
            pFace->SetHidden(true);
    }
    out.calls.clear();
    ASSERT_TRUE(run.Run(Root(), &out, false, false, false, false, false));
    const std::vector<HlrCall> again = out.calls;
    out.calls.clear();
    CHlr fresh;
    PrepareRun(fresh);
    ASSERT_TRUE(fresh.Run(Root(), &out, false, false, false, false, false));
    ASSERT_EQ(again.size(), out.calls.size());
    for (size_t i = 0; i < again.size(); ++i)
    {
        EXPECT_TRUE(again[i].from.IsEqual(out.calls[i].from, 1e-9));
        EXPECT_TRUE(again[i].to.IsEqual(out.calls[i].to, 1e-9));
    }
}

// ---- progress and cancel

// Hears the percentages and answers the cancel question: yes from the given question on (0: never).
class CancellingProgress : public tavrel::utils::IProgressCallback
{
public:
    explicit CancellingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    bool IsCancelled() override
    {
        ++questions;
        return m_cancelAt > 0 && questions >= m_cancelAt;
    }
    void SetPercentDone(double percent) override { percents.push_back(percent); }
    void SetStepPercent(double) override {}
    void Step() override {}
    void SetMessage(const unsigned short*) override {}

    int questions = 0;
    std::vector<double> percents;

private:
    int m_cancelAt;
};

// A run reports a percentage that only rises, to 100 at its end; a cancel at any question abandons
// it at once, without another call on the output or a percentage, and leaves the view as it was: the
// same object then runs the model whole again.
TEST_F(HlrRunSequence, AProgressCallbackHearsTheRunRiseToAHundredAndItsCancelAbandonsTheRun)
{
    // Boxes in the root and in a placed component, so that a cancel may come inside the instance.
    CString name(u"Crate");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    Root()->GetDefinitions()->AddDefinition(pDefinition, false);
    for (int i = 0; i < 24; ++i)
    {
        const CPoint3d lo(3.0 * (i % 6), 3.0 * (i / 6), 0.0);
        AddBox(lo, lo + CVector3d(2, 2, 1 + 0.1 * i), i % 2 == 0 ? Root() : pDefinition);
    }
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pInstance->SetTransform(CTransformation::Translation(CVector3d(0.5, 0.5, 0)));
    Root()->AddEntity(pInstance);
    LookAt(CPoint3d(-15, -25, 30), CPoint3d(9, 6, 0));

    for (const Mode& mode : {kWireframe, kHiddenLine, kShaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode.bShaded << mode.bNoHiding);
        out.calls.clear();
        CHlr whole;
        PrepareRun(whole);
        CancellingProgress never(0);
        whole.SetProgressCallback(&never);
        ASSERT_TRUE(Run(whole, mode));
        const std::vector<HlrCall> all = out.calls;
        ASSERT_GE(never.questions, 3);
        ASSERT_FALSE(never.percents.empty());
        EXPECT_TRUE(std::is_sorted(never.percents.begin(), never.percents.end()));
        EXPECT_GE(never.percents.front(), 0.0);
        EXPECT_EQ(never.percents.back(), 100.0);
        EXPECT_EQ(never.percents.size(), static_cast<size_t>(never.questions) + 1);

        // The first questions, then about eight more spread over the run, the last among them.
        const int stride = std::max(1, never.questions / 8);
        for (int at = 1; at <= never.questions; at += at < 3 ? 1 : stride)
        {
            SCOPED_TRACE(at);
            view.log.Clear();
            out.calls.clear();
            CHlr run;
            PrepareRun(run);
            CancellingProgress cancelling(at);
            run.SetProgressCallback(&cancelling);
            EXPECT_FALSE(Run(run, mode));
            EXPECT_EQ(cancelling.questions, at);
            // Each question comes with the percentage reached; none comes after the cancel.
            EXPECT_EQ(cancelling.percents.size(), static_cast<size_t>(at));
            EXPECT_LE(out.calls.size(), all.size());
            EXPECT_EQ(view.Count("PushLayer"), view.Count("PopLayer"));
            EXPECT_EQ(view.Count("PushInstance"), view.Count("PopInstance"));
            EXPECT_EQ(view.TransformDepth(), 0);
            EXPECT_EQ(run.GetClipPlanes(), nullptr);

            out.calls.clear();
            run.SetProgressCallback(nullptr);
            ASSERT_TRUE(Run(run, mode));
            EXPECT_EQ(out.calls.size(), all.size());
        }
    }
}

} // namespace
