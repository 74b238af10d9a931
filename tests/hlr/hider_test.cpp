#include "hlr/hider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "hlr/hlr.h"
#include "platform/base/cores.h"
#include "tests/hlr/hlritems_helpers.h"
#include "tests/support/onecore_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{
using kvtest::AddRect;
using kvtest::Hide;
using kvtest::PieceRecorder;

TEST(HiderTiles, EqualItemsMakeOneTileWithRoomForThreeTimesTheItems)
{
    CHlr run;
    for (int i = 0; i < 5; ++i)
        AddRect(run, 0, 0, 2, 2, -i);
    run.BuildItemIndex();
    const CHlrItemIndex& index = run.GetItemIndex();
    EXPECT_EQ(index.GetColumns() * index.GetRows(), 1);
    EXPECT_EQ(index.GetStraddleCapacity(), 15);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(index.GetTileCode(i), 1);
}

TEST(HiderTiles, ItemsWithoutAreaTakeTheCountLimitOrASingleTile)
{
    {
        // Edge-on faces spread over an area: the first limit is unbounded, 50 + log2(4) tiles wanted.
        CHlr run;
        for (int i = 0; i < 4; ++i)
            kvtest::AddItem(run, {{{0.0 + 3 * i, 0, 0}, {1.0 + 3 * i, 0, -1}, {1.0 + 3 * i, 0, -2}}});
        kvtest::AddItem(run, {{{0, 9, 0}, {1, 9, -1}, {1, 9, -2}}});
        run.BuildItemIndex();
        EXPECT_EQ(run.GetItemIndex().GetColumns(), 7); // trunc(sqrt(52) + 0.5)
        EXPECT_EQ(run.GetItemIndex().GetRows(), 7);
    }
    {
        // No area anywhere, the union included.
        CHlr run;
        for (int i = 0; i < 4; ++i)
            kvtest::AddItem(run, {{{0.0 + i, 0, 0}, {1.0 + i, 0, -1}, {1.0 + i, 0, -2}}});
        run.BuildItemIndex();
        EXPECT_EQ(run.GetItemIndex().GetColumns() * run.GetItemIndex().GetRows(), 1);
    }
}

TEST(HiderTiles, ABoundaryBelongsToTheTileBelowIt)
{
    CHlr run;
    // Unit squares in a 4 x 4 union: average area 1, so 16 / 4 = 4 tiles split at x = 2 and y = 2.
    AddRect(run, 0, 0, 1, 1, 0);
    AddRect(run, 3, 0, 4, 1, 0);
    AddRect(run, 0, 3, 1, 4, 0);
    AddRect(run, 3, 3, 4, 4, 0);
    const int endsOnBoundary = AddRect(run, 1, 0, 2, 1, 0);
    const int startsOnBoundary = AddRect(run, 2, 0, 3, 1, 0);
    const int rowBoundary = AddRect(run, 0, 2, 1, 3, 0);
    run.BuildItemIndex();
    const CHlrItemIndex& index = run.GetItemIndex();
    ASSERT_EQ(index.GetColumns(), 2);
    ASSERT_EQ(index.GetRows(), 2);
    EXPECT_EQ(index.GetColumnBounds()[1], 2.0);
    const int64_t base = 5;
    EXPECT_EQ(index.GetTileCode(0), 1);
    EXPECT_EQ(index.GetTileCode(1), 2);
    EXPECT_EQ(index.GetTileCode(2), 3);
    EXPECT_EQ(index.GetTileCode(3), 4);
    // Its maximum on the boundary: inside the first tile, not touching the second.
    EXPECT_EQ(index.GetTileCode(endsOnBoundary), 1);
    // Its minimum on the boundary: not inside the first column, so it straddles both.
    EXPECT_EQ(index.GetTileCode(startsOnBoundary), 1 + 2 * base);
    EXPECT_EQ(index.GetTileCode(rowBoundary), 1 + 3 * base);
    EXPECT_EQ(index.GetStraddleCount(1), 2);
    EXPECT_EQ(index.GetStraddleCapacity(), 3);
}

// Every item whose box overlaps the query box is among the candidates, whatever list answers it,
// tile lists that overflowed included.
TEST(HiderTiles, CandidateQueriesLoseNoOverlappingItem)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> pos(0.0, 100.0);
    std::uniform_real_distribution<double> size(0.1, 30.0);
    for (int n : {1, 2, 7, 60, 400})
    {
        CHlr run;
        for (int i = 0; i < n; ++i)
        {
            const double x = pos(random), y = pos(random), w = size(random), h = size(random);
            AddRect(run, x, y, x + w, y + h, -pos(random));
        }
        run.BuildItemIndex();
        CHlrItemIndex& index = run.GetItemIndex();
        std::vector<int> out(n);
        for (int q = 0; q < n; ++q)
        {
            const HlrItem& box = *run.GetItem(q);
            for (int64_t code : {int64_t(0), index.GetTileCode(q)})
            {
                const int found = index.FindCandidateItems(box, code, out.data());
                const std::set<int> got(out.begin(), out.begin() + found);
                EXPECT_EQ(static_cast<int>(got.size()), found) << "duplicates";
                for (int k = 0; k < n; ++k)
                {
                    const HlrItem& other = *run.GetItem(k);
                    const bool bOverlaps = other.xmin < box.xmax && box.xmin < other.xmax &&
                                           other.ymin < box.ymax && box.ymin < other.ymax &&
                                           other.zmax > box.zmin;
                    if (bOverlaps)
                    {
                        EXPECT_TRUE(got.count(k + 1)) << "n " << n << " query " << q << " item " << k;
                    }
                }
            }
        }
    }
}

// The grid's candidates, filtered to the overlapping boxes and put in order, are exactly the
// overlapping ones of the list search in its order: the face-intersection pass depends on that order.
// Items on a lattice share keys and tile boundaries; a few large ones cover many cells; crowded tiles
// overflow their straddle lists, sparse ones keep them.
TEST(HiderTiles, OrderedGridCandidatesAreTheListSearchsOverlappingOnes)
{
    struct Case
    {
        int n;
        int lattice;    // positions from 0 to this, whole numbers
        int largeEvery; // every this many items one covers most of the union
    };
    // Sparse items leave the tile lists short of overflowing, so they answer; large ones touch too many.
    for (const Case c : {Case{70, 12, 0}, Case{400, 60, 37}, Case{1500, 100, 200}, Case{600, 8, 0},
                         Case{200, 100, 0}, Case{400, 60, 0}, Case{250, 80, 0}})
    {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " lattice " << c.lattice);
        std::mt19937 random(static_cast<unsigned>(c.n));
        std::uniform_int_distribution<int> pos(0, c.lattice);
        std::uniform_int_distribution<int> size(1, 4);
        CHlr run;
        for (int i = 0; i < c.n; ++i)
        {
            const bool bLarge = c.largeEvery > 0 && i % c.largeEvery == 0;
            const double x = pos(random), y = pos(random);
            const double w = bLarge ? c.lattice * 0.8 : size(random),
                         h = bLarge ? c.lattice * 0.7 : size(random);
            AddRect(run, x, y, x + w, y + h, -pos(random));
        }
        run.BuildItemIndex();
        CHlrItemIndex& index = run.GetItemIndex();
        auto overlaps = [&](const HlrItem& box, int item)
        {
            const HlrItem& other = *run.GetItem(item - 1);
            return box.xmin < other.xmax && other.xmin < box.xmax && box.ymin < other.ymax &&
                   other.ymin < box.ymax && box.zmin < other.zmax;
        };
        std::vector<int> out(c.n);
        int gridAnswers = 0;
        for (int q = 0; q < c.n; ++q)
        {
            const HlrItem& box = *run.GetItem(q);
            for (int64_t code : {int64_t(0), index.GetTileCode(q)})
            {
                std::vector<int> expected;
                const int listed = index.FindCandidateItems(box, code, out.data());
                for (int k = 0; k < listed; ++k)
                {
                    if (overlaps(box, out[k]))
                        expected.push_back(out[k]);
                }
                const int found = index.FindItemsInBins(box, out.data());
                if (found < 0)
                    continue;
                ++gridAnswers;
                int kept = 0;
                for (int k = 0; k < found; ++k)
                {
                    if (overlaps(box, out[k]))
                        out[kept++] = out[k];
                }
                const int ordered = index.OrderAsCandidates(box, code, out.data(), kept);
                EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + ordered), expected)
                    << "query " << q << " code " << code;
            }
        }
        EXPECT_GT(gridAnswers, c.n);

        // With only its grid kept the index answers the grid's queries as before, with flags of its
        // own or the caller's.
        std::vector<std::vector<int>> answers;
        for (int q = 0; q < c.n; ++q)
        {
            const int found = index.FindItemsInBins(*run.GetItem(q), out.data());
            answers.emplace_back(out.begin(), out.begin() + std::max(found, 0));
            answers.back().push_back(found);
        }
        index.KeepGridOnly();
        EXPECT_EQ(index.GetItemCount(), c.n);
        std::vector<unsigned char> collected(c.n + 1, 0);
        for (int q = 0; q < c.n; ++q)
        {
            for (const bool bOwnFlags : {true, false})
            {
                const int found = bOwnFlags
                                      ? index.FindItemsInBins(*run.GetItem(q), out.data())
                                      : index.FindItemsInBins(*run.GetItem(q), out.data(), collected.data());
                std::vector<int> answer(out.begin(), out.begin() + std::max(found, 0));
                answer.push_back(found);
                EXPECT_EQ(answer, answers[q]) << "query " << q;
            }
        }
        EXPECT_EQ(std::count(collected.begin(), collected.end(), 0), c.n + 1);
        // Into room for just the answer it comes the same; into less it does not come, and the flags
        // are left clear for the next query.
        for (int q = 0; q < c.n; ++q)
        {
            const int expected = answers[q].back();
            if (expected < 0)
                continue;
            const HlrItem& box = *run.GetItem(q);
            ASSERT_EQ(index.FindItemsInBins(box, out.data(), collected.data(), static_cast<size_t>(expected)),
                      expected)
                << "query " << q;
            EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + expected),
                      std::vector<int>(answers[q].begin(), answers[q].end() - 1))
                << "query " << q;
            if (expected > 0)
            {
                EXPECT_EQ(index.FindItemsInBins(box, out.data(), collected.data(),
                                                static_cast<size_t>(expected - 1)),
                          -2)
                    << "query " << q;
            }
        }
        EXPECT_EQ(std::count(collected.begin(), collected.end(), 0), c.n + 1);
    }
}

// An index over enough items to be built in parts is the index built on one core: the same tiles and
// straddle lists, the same sorted lists (the candidates of a list search, in their order) and the same
// grid, whose cells list their items in the items' order. Items on a lattice share keys; a few large
// ones cover many cells.
TEST(HiderTiles, AnIndexBuiltInPartsIsTheIndexBuiltOnOneCore)
{
    const int n = static_cast<int>(platform::kLeastItemsInParts) + 300;
    struct Built
    {
        std::vector<double> bounds;
        std::vector<int64_t> codes;
        std::vector<int> straddles;
        // Each sampled query's list candidates, then its grid answer, each after its count.
        std::vector<int> answers;
    };
    Built built[2];
    for (const bool bOneCore : {false, true})
    {
        SCOPED_TRACE(bOneCore ? "one core" : "every core");
        std::optional<OnOneCore> core;
        if (bOneCore)
            core.emplace();
        std::mt19937 random(17);
        std::uniform_int_distribution<int> pos(0, 400);
        std::uniform_int_distribution<int> size(1, 3);
        CHlr run;
        int large = 0;
        for (int i = 0; i < n; ++i)
        {
            const bool bLarge = i % 5000 == 7;
            large += bLarge ? 1 : 0;
            const double x = pos(random), y = pos(random);
            const double w = bLarge ? 30 : size(random), h = bLarge ? 40 : size(random);
            AddRect(run, x, y, x + w, y + h, -pos(random));
        }
        run.BuildItemIndex();
        CHlrItemIndex& index = run.GetItemIndex();
        Built& got = built[bOneCore];
        got.bounds = index.GetColumnBounds();
        got.bounds.insert(got.bounds.end(), index.GetRowBounds().begin(), index.GetRowBounds().end());
        for (int i = 0; i < n; ++i)
            got.codes.push_back(index.GetTileCode(i));
        for (int tile = 1; tile <= index.GetColumns() * index.GetRows(); ++tile)
            got.straddles.push_back(index.GetStraddleCount(tile));
        std::vector<int> out(n);
        for (int q = 0; q < n; q += 101)
        {
            const HlrItem& box = *run.GetItem(q);
            const int listed = index.FindCandidateItems(box, index.GetTileCode(q), out.data());
            got.answers.push_back(listed);
            got.answers.insert(got.answers.end(), out.begin(), out.begin() + listed);
            const int found = index.FindItemsInBins(box, out.data());
            ASSERT_GE(found, 0) << q;
            got.answers.push_back(found);
            got.answers.insert(got.answers.end(), out.begin(), out.begin() + found);
            // A point query asks one cell: after the large items, its items in their order.
            HlrItem point = box;
            point.xmax = point.xmin;
            point.ymax = point.ymin;
            const int inCell = index.FindItemsInBins(point, out.data());
            ASSERT_GT(inCell, large) << q;
            EXPECT_TRUE(std::is_sorted(out.begin() + large, out.begin() + inCell)) << q;
            EXPECT_NE(std::find(out.begin(), out.begin() + inCell, q + 1), out.begin() + inCell) << q;
        }
    }
    EXPECT_TRUE(built[0].bounds == built[1].bounds);
    EXPECT_TRUE(built[0].codes == built[1].codes);
    EXPECT_TRUE(built[0].straddles == built[1].straddles);
    EXPECT_TRUE(built[0].answers == built[1].answers);
}

TEST(HiderSearch, PositionJustPastTheLastValueNotAbove)
{
    CHlr run;
    for (int i = 0; i < 9; ++i)
        AddRect(run, i, 0, i + 1, 1, 0);
    run.BuildItemIndex();
    const double v[] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
    struct Case
    {
        double x;
        int expected;
    };
    for (const Case c : {Case{5, 4}, Case{6, 5}, Case{1.5, 2}, Case{54, 9}})
    {
        EXPECT_EQ(run.GetItemIndex().SearchSorted(c.x, v, 9, false), c.expected) << c.x;
    }
    // Outside the values: the whole list (or 1 counted from the end).
    EXPECT_EQ(run.GetItemIndex().SearchSorted(100, v, 9, false), 9);
    EXPECT_EQ(run.GetItemIndex().SearchSorted(0, v, 9, true), 1);
    EXPECT_EQ(IntPower(5, 0), 1);
    EXPECT_EQ(IntPower(5, 3), 125);
}

// ---- hiding single segments

class HideSegmentTest : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::PreparePlainRun(run, out); }
    CHlr run;
    PieceRecorder out;
};

TEST_F(HideSegmentTest, ASegmentInFrontOfEveryFaceComesOutWhole)
{
    AddRect(run, 0, 0, 10, 10, -5);
    AddRect(run, 2, -3, 6, 12, -1);
    run.BuildItemIndex();
    Hide(run, CPoint3d(-2, 5, 0), CPoint3d(12, 5, 0));
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_TRUE(out.pieces[0].from.IsEqual(CPoint3d(-2, 5, 0), 1e-9));
    EXPECT_TRUE(out.pieces[0].to.IsEqual(CPoint3d(12, 5, 0), 1e-9));
}

TEST_F(HideSegmentTest, ASegmentBehindAFaceLosesTheCoveredPart)
{
    AddRect(run, 0, 0, 10, 10, 0);
    run.BuildItemIndex();
    Hide(run, CPoint3d(-2, 5, -1), CPoint3d(12, 5, -1));
    ASSERT_EQ(out.pieces.size(), 2u);
    EXPECT_NEAR(out.pieces[0].to.m_x, 0.0, 1e-9);
    EXPECT_NEAR(out.pieces[1].from.m_x, 10.0, 1e-9);
}

TEST_F(HideSegmentTest, AnEndOnSegmentGivesNothing)
{
    AddRect(run, 0, 0, 10, 10, -5);
    run.BuildItemIndex();
    Hide(run, CPoint3d(20, 20, -1), CPoint3d(20, 20, -3)); // no face near: still nothing
    Hide(run, CPoint3d(5, 5, -6), CPoint3d(5, 5, -9));
    Hide(run, CPoint3d(5, 5, -1), CPoint3d(5, 5 + 1e-12, -3));
    EXPECT_TRUE(out.pieces.empty());
}

TEST_F(HideSegmentTest, SectionLinesAreNotCutByThePlaneTheyLieIn)
{
    run.BuildItemIndex();
    // Head: the plane being cut (keeps x > 0); second: another active plane (keeps y > 0).
    CHlrClipPlane* pOther = run.PushClipPlane();
    pOther->Set(CPlane(0, 1, 0, 0), nullptr, tavrel::utils::CColor(0, 0, 255, 255));
    CHlrClipPlane* pHead = run.PushClipPlane();
    pHead->Set(CPlane(1, 0, 0, 0), nullptr, tavrel::utils::CColor(255, 0, 0, 255));

    run.HideSegment(0, nullptr, CPoint3d(-4, 2, 0), CPoint3d(4, 2, 0));
    run.HideSegment(0, nullptr, CPoint3d(1, -4, 0), CPoint3d(1, 4, 0));
    ASSERT_EQ(out.pieces.size(), 2u);
    EXPECT_TRUE(out.pieces[0].bSection);
    EXPECT_NEAR(out.pieces[0].from.m_x, -4.0, 1e-12); // the head plane left it whole
    EXPECT_NEAR(out.pieces[1].from.m_y, 0.0, 1e-12);  // the other plane cut it

    // An edge piece is cut by every active plane, the head included.
    Hide(run, CPoint3d(-4, 2, 0), CPoint3d(4, 2, 0));
    ASSERT_EQ(out.pieces.size(), 3u);
    EXPECT_NEAR(out.pieces[2].from.m_x, 0.0, 1e-12);
    // Wholly behind a plane: dropped.
    Hide(run, CPoint3d(-4, 2, 0), CPoint3d(-1, 2, 0));
    EXPECT_EQ(out.pieces.size(), 3u);
}

TEST_F(HideSegmentTest, PerspectiveCutsAtTheNearPlaneAndDividesByDepth)
{
    run.SetPrintSpace(100.0, 99.0);
    run.BuildItemIndex();
    // From z = -100 (half size on the page) to beyond the near plane.
    Hide(run, CPoint3d(10, 0, -100), CPoint3d(10, 0, 99.5));
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_NEAR(out.pieces[0].from.m_x, 5.0, 1e-9);
    EXPECT_NEAR(out.pieces[0].to.m_x, 1000.0, 1e-6); // at z = 99: 10 x 100 / 1
    Hide(run, CPoint3d(10, 0, 99.2), CPoint3d(11, 0, 99.5));
    EXPECT_EQ(out.pieces.size(), 1u);
    // IsSegmentPartlyHidden: beyond the near plane, outside the page, or covered.
    EXPECT_TRUE(run.IsSegmentPartlyHidden(CPoint3d(0, 0, 99.5), CPoint3d(1, 0, 99.6), false));
    EXPECT_FALSE(run.IsSegmentPartlyHidden(CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), false));
    EXPECT_TRUE(run.IsSegmentPartlyHidden(CPoint3d(0, 0, 0), CPoint3d(3e6, 0, 0), true));
}

// ---- the brute-force oracle: rays from sample points to the eye against every face

struct Scene
{
    std::vector<std::vector<CPoint3d>> faces; // unprojected print space
    std::vector<std::pair<CPoint3d, CPoint3d>> edges;
};

Scene MakeScene(std::mt19937& random, int boxes, int quads)
{
    Scene scene;
    std::uniform_real_distribution<double> xy(-20.0, 20.0);
    std::uniform_real_distribution<double> depth(-60.0, -5.0);
    std::uniform_real_distribution<double> size(1.0, 8.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int b = 0; b < boxes; ++b)
    {
        const double x = xy(random), y = xy(random), z = depth(random);
        const double w = size(random), h = size(random), d = size(random);
        CPoint3d c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = CPoint3d(x + (i & 1 ? w : 0), y + (i & 2 ? h : 0), z + (i & 4 ? d : 0));
        const int f[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& q : f)
            scene.faces.push_back({c[q[0]], c[q[1]], c[q[2]], c[q[3]]});
        const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& ed : e)
            scene.edges.push_back({c[ed[0]], c[ed[1]]});
    }
    for (int q = 0; q < quads; ++q)
    {
        const CPoint3d o(xy(random), xy(random), depth(random));
        const CVector3d u(unit(random) * 8, unit(random) * 8, unit(random) * 4);
        const CVector3d v(unit(random) * 8, unit(random) * 8, unit(random) * 4);
        const std::vector<CPoint3d> quad{o, o + u, o + u + v, o + v};
        scene.faces.push_back(quad);
        for (int i = 0; i < 4; ++i)
            scene.edges.push_back({quad[i], quad[(i + 1) % 4]});
    }
    return scene;
}

// Distance from a point to the polygon's boundary, negative inside (2D in the plane's best axes).
double SignedBoundaryDistance(const std::vector<CPoint3d>& polygon, const CPoint3d& p)
{
    CPlane plane;
    plane.SetFromPolygon(polygon.data(), static_cast<int>(polygon.size()));
    double best = 1e300;
    bool bInside = false;
    // Project on the plane's dominant axis pair.
    const double ax = std::fabs(plane.A()), ay = std::fabs(plane.B()), az = std::fabs(plane.C());
    auto uv = [&](const CPoint3d& q)
    {
        if (az >= ax && az >= ay)
            return std::pair<double, double>(q.m_x, q.m_y);
        if (ay >= ax)
            return std::pair<double, double>(q.m_x, q.m_z);
        return std::pair<double, double>(q.m_y, q.m_z);
    };
    const auto [px, py] = uv(p);
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const CPoint3d& a = polygon[i];
        const CPoint3d& b = polygon[(i + 1) % polygon.size()];
        const CVector3d ab = b - a;
        const double t = std::clamp((p - a).Dot(ab) / ab.Dot(ab), 0.0, 1.0);
        best = std::min(best, (p - (a + ab * t)).Length());
        const auto [x0, y0] = uv(a);
        const auto [x1, y1] = uv(b);
        if ((y0 > py) != (y1 > py) && px < x0 + (py - y0) * (x1 - x0) / (y1 - y0))
            bInside = !bInside;
    }
    return bInside ? -best : best;
}

enum class Truth
{
    Visible,
    Hidden,
    Unsure
};

Truth OracleVisibility(const Scene& scene, const CPoint3d& q, const CPoint3d& eye, double band)
{
    bool bHidden = false;
    for (const auto& face : scene.faces)
    {
        CPlane plane;
        plane.SetFromPolygon(face.data(), static_cast<int>(face.size()));
        const double sq = plane.SignedDistanceTo(q);
        const double se = plane.SignedDistanceTo(eye);
        if (std::fabs(sq) < band)
        {
            // On the face's plane: a face never hides what lies in it, but near its outline the
            // neighbouring faces decide, so leave the sample out when it is also near the outline.
            if (std::fabs(SignedBoundaryDistance(face, q)) < band || SignedBoundaryDistance(face, q) < 0)
                continue;
            return Truth::Unsure;
        }
        if ((sq > 0) == (se > 0))
            continue;
        const double t = sq / (sq - se);
        const CPoint3d hit = q + (eye - q) * t;
        const double boundary = SignedBoundaryDistance(face, hit);
        if (std::fabs(boundary) < band)
            return Truth::Unsure;
        if (boundary < 0)
            bHidden = true;
    }
    return bHidden ? Truth::Hidden : Truth::Visible;
}

TEST(HiderOracle, VisiblePiecesAgreeWithRaysToTheEye)
{
    const double d = 100.0;
    const CPoint3d eye(0, 0, d);
    std::mt19937 random(2024);
    long agree = 0, total = 0, hidden = 0;
    for (int trial = 0; trial < 6; ++trial)
    {
        const Scene scene = MakeScene(random, 6, 6);
        CHlr run;
        PieceRecorder out;
        kvtest::PreparePlainRun(run, out);
        run.SetPrintSpace(d, d - 1.0);
        for (const auto& face : scene.faces)
        {
            kvtest::Loop projected;
            for (CPoint3d p : face)
            {
                p.PerspectiveDivide(d, false);
                projected.push_back(p);
            }
            kvtest::AddItem(run, {projected});
        }
        run.BuildItemIndex();
        for (const auto& [a, b] : scene.edges)
        {
            out.pieces.clear();
            Hide(run, a, b);
            for (int s = 1; s < 50; ++s)
            {
                const CPoint3d q = a + (b - a) * (s / 50.0);
                const Truth truth = OracleVisibility(scene, q, eye, 0.02);
                if (truth == Truth::Unsure)
                    continue;
                CPoint3d projected = q;
                projected.PerspectiveDivide(d, false);
                bool bShown = false, bNearEnd = false;
                for (const auto& piece : out.pieces)
                {
                    const CVector3d along(piece.to.m_x - piece.from.m_x, piece.to.m_y - piece.from.m_y, 0);
                    const CVector3d rel(projected.m_x - piece.from.m_x, projected.m_y - piece.from.m_y, 0);
                    const double length = along.Length();
                    const double t = along.Dot(rel) / (length * length);
                    if (std::fabs(t * length) < 0.02 || std::fabs((1 - t) * length) < 0.02)
                        bNearEnd = true;
                    if (t >= 0 && t <= 1 && (rel - along * t).Length() < 1e-6)
                        bShown = true;
                }
                if (bNearEnd)
                    continue;
                ++total;
                hidden += truth == Truth::Hidden ? 1 : 0;
                if (bShown == (truth == Truth::Visible))
                    ++agree;
            }
        }
    }
    ASSERT_GT(total, 3000);
    // Both answers are well represented, so agreement is not a matter of always saying one.
    EXPECT_GT(hidden, total / 10);
    EXPECT_GT(total - hidden, total / 10);
    EXPECT_GE(static_cast<double>(agree) / total, 0.999) << agree << " of " << total << ", hidden " << hidden;
}

} // namespace
