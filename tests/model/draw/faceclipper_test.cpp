/*
 * Checks how planes trim a face's loops and how a plane slices them into line segments. One group
 * of tests fills a CFaceClipper from a face, or point by point, and cuts it directly or through a
 * section plane stack. ClipToPlane changes the clipper in place, so a check that needs the uncut
 * face builds a new one. The other group runs a CFaceSegmentList over a clipper and compares the
 * result after Pieces has put it into a fixed order. A plane is given as a, b, c, d, and clipping
 * keeps the side where ax + by + cz + d is positive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/faceclipper.h"
#include "tests/support/face_helpers.h"

using namespace tavrel::geometry;

namespace
{

class FaceClipper : public kvtest::FaceViewTest
{
};

TEST_F(FaceClipper, ADiagonalCutKeepsATriangleWhoseCutSideHasNoEdge)
{
    CFace* pFace = Square(0, 0, 2);
    CFaceClipper clipper(pFace, &view, false);
    ASSERT_EQ(clipper.GetLoopCount(), 1);
    ASSERT_EQ(clipper.GetLoopPointCount(0), 4);
    EXPECT_TRUE(clipper.IsConvex());
    // Keeps x + y < 2: the corner (2, 2) goes.
    bool bCut = false;
    // The plane gives 2 at (0, 0), 0 at (2, 0) and (0, 2), and -2 at (2, 2). Corners on the plane
    // stay, so four points become three.
    ASSERT_TRUE(clipper.ClipToPlane(CPlane(-1, -1, 0, 2), &bCut));
    EXPECT_FALSE(bCut); // the plane runs through two corners: nothing new was made
    ASSERT_EQ(clipper.GetLoopPointCount(0), 3);
    int nullEdges = 0;
    for (int k = 0; k < 3; ++k)
    {
        CPoint3d a, b;
        CEdge* pEdge = clipper.GetEdgePoints(0, k, a, b);
        // A null edge marks the side the cut made; the two untouched sides still return the face's
        // own edges.
        if (pEdge == nullptr)
        {
            ++nullEdges;
            // The diagonal from (2, 0) to (0, 2).
            EXPECT_NEAR(a.m_x + a.m_y, 2.0, 1e-12);
            EXPECT_NEAR(b.m_x + b.m_y, 2.0, 1e-12);
        }
        else
        {
            // The comparison is by pointer, so E has to hand back the edge the square already has
            // between these points, not a new one.
            EXPECT_TRUE(pEdge == E({0, 0, 0}, {2, 0, 0}) || pEdge == E({0, 2, 0}, {0, 0, 0}));
        }
    }
    EXPECT_EQ(nullEdges, 1);

    // A cut through the middle makes new corners; the kept side piece keeps its edge.
    CFaceClipper half(pFace, &view, false);
    // The plane's value is 1 - x, so the part from x = 0 to x = 1 stays. The flag turns true
    // because (1, 0) and (1, 2) are new points.
    ASSERT_TRUE(half.ClipToPlane(CPlane(-1, 0, 0, 1), &bCut));
    EXPECT_TRUE(bCut);
    EXPECT_EQ(half.GetLoopPointCount(0), 4);

    // Wholly on the cut-away side, or touching the plane along one edge only: nothing is left.
    CFaceClipper gone(pFace, &view, false);
    // x - 5 is at most -3 on this square. The flag pointer may be null when the caller does not
    // need it.
    EXPECT_FALSE(gone.ClipToPlane(CPlane(1, 0, 0, -5), nullptr));
    CFaceClipper touching(pFace, &view, false);
    // -x is 0 along the side x = 0 and negative elsewhere; a lone side encloses no area, so it
    // counts as nothing left.
    EXPECT_FALSE(touching.ClipToPlane(CPlane(-1, 0, 0, 0), nullptr));
}

TEST_F(FaceClipper, ContainmentHolesAndTheSectionStack)
{
    CFace* pFace = Square(0, 0, 3);
    // The hole's points run clockwise, against the direction of the outer square.
    Hole(pFace, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}});
    CFaceClipper clipper(pFace, &view, false);
    EXPECT_EQ(clipper.GetLoopCount(), 2);
    EXPECT_FALSE(clipper.IsConvex());
    EXPECT_TRUE(clipper.ContainsPoint(CPoint3d(0.5, 0.5, 0)));
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(1.5, 1.5, 0))); // in the hole
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(1, 1.5, 0)));   // on the hole's boundary
    EXPECT_FALSE(clipper.ContainsPoint(CPoint3d(0, 1.5, 0)));   // on the outer boundary
    // The last argument leaves the holes out, so the middle of the hole now counts as inside.
    CFaceClipper outerOnly(pFace, &view, true);
    EXPECT_TRUE(outerOnly.ContainsPoint(CPoint3d(1.5, 1.5, 0)));

    // The stack cuts level by level and tells whether any level cut.
    CActiveSectionPlaneStack stack;
    bool bCut = false;
    // With no level on the stack the call succeeds and still sets the flag to true.
    EXPECT_TRUE(stack.ClipPolygon(clipper, &bCut));
    EXPECT_TRUE(bCut);
    CSectionPlane keepsAll(CPlane(1, 0, 0, 1));
    CSectionPlane cuts(CPlane(-1, 0, 0, 2.5));
    // x + 1 is at least 1 on this face, so the level removes nothing and the flag is written back
    // to false.
    stack.Push(&keepsAll, false);
    EXPECT_TRUE(stack.ClipPolygon(clipper, &bCut));
    EXPECT_FALSE(bCut);
    // 2.5 - x turns negative beyond x = 2.5. One cutting level is enough to set the flag, although
    // the level below it cuts nothing.
    stack.Push(&cuts, false);
    EXPECT_TRUE(stack.ClipPolygon(clipper, &bCut));
    EXPECT_TRUE(bCut);
    CSectionPlane away(CPlane(1, 0, 0, -10));
    stack.Push(&away, false);
    EXPECT_FALSE(stack.ClipPolygon(clipper, &bCut));
    // The stack was given the addresses of planes declared after it, which are destroyed before
    // it, so the three pushes are popped first.
    stack.Pop(false);
    stack.Pop(false);
    stack.Pop(false);

    // Duplicate consecutive points are dropped while clipping.
    CFaceClipper points;
    points.AddPoint(CPoint3d(0, 0, 0), nullptr);
    points.AddPoint(CPoint3d(1, 0, 0), nullptr);
    points.AddPoint(CPoint3d(1.0005, 0, 0), nullptr);
    points.AddPoint(CPoint3d(1, 1, 0), nullptr);
    points.CloseLoop(0);
    // z + 1 is 1 at all four points, so the plane itself removes nothing. The count still drops to
    // 3, because (1.0005, 0, 0) lies only 0.0005 from the point before it.
    ASSERT_TRUE(points.ClipToPlane(CPlane(0, 0, 1, 1), nullptr));
    EXPECT_EQ(points.GetLoopPointCount(0), 3);
}

} // namespace

namespace
{

// A slice's pieces as unordered end points, and whether a model edge carries them.
struct Piece
{
    CPoint3d a, b;
    bool bEdge;
};

// Makes slices comparable whatever direction and order they come in: the end with the lower y
// comes first, or the lower x where y is equal, and the pieces are then sorted by the y of that
// first end.
std::vector<Piece> Pieces(const CFaceSegmentList& cut)
{
    std::vector<Piece> pieces;
    for (int i = 0; i < cut.GetSegmentCount(); ++i)
    {
        Piece piece{};
        piece.bEdge = cut.GetSegment(i, piece.a, piece.b) != nullptr;
        if (piece.b.m_y < piece.a.m_y || (piece.b.m_y == piece.a.m_y && piece.b.m_x < piece.a.m_x))
            std::swap(piece.a, piece.b);
        pieces.push_back(piece);
    }
    // Only y is compared, so expected pieces of one case need different starting heights, such as
    // 0 and 2 for the cut through the hole.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) { return p.a.m_y < q.a.m_y; });
    return pieces;
}

class FaceSlices : public kvtest::FaceViewTest
{
};

TEST_F(FaceSlices, APlaneCutsAFaceIntoThePiecesOfTheLineInsideIt)
{
    struct Case
    {
        const char* name;
        std::vector<P> outer;
        std::vector<P> hole;
        CPlane plane;
        // Has to be written in the order Pieces returns, since entries are compared index by
        // index.
        std::vector<Piece> expected;
    };
    const std::vector<P> square{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    const std::vector<P> squareHole{{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
    // Its left side runs along x = 0 below y = 1; above, the face reaches across to x = -1.
    const std::vector<P> step{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}, {-1, 1, 0}, {0, 1, 0}};
    // Its bottom side crosses x = 0 with both ends within the tolerance of the plane: longer than the
    // tolerance, it covers no stretch of the line.
    const std::vector<P> tinyBottom{{-0.0007, 0, 0}, {0.0007, 0, 0}, {2, 3, 0}, {-2, 3, 0}};
    // In the step case the line x = 0 follows the side from (0, 0) to (0, 1), which gives a piece
    // with an edge, and then crosses the interior up to (0, 2), which gives one without.
    const Case cases[] = {
        {"through the middle", square, {}, CPlane(1, 0, 0, -1.5), {{{1.5, 0, 0}, {1.5, 3, 0}, false}}},
        {"through the hole",
         square,
         squareHole,
         CPlane(1, 0, 0, -1.5),
         {{{1.5, 0, 0}, {1.5, 1, 0}, false}, {{1.5, 2, 0}, {1.5, 3, 0}, false}}},
        {"beside the hole", square, squareHole, CPlane(0, 1, 0, -0.5), {{{0, 0.5, 0}, {3, 0.5, 0}, false}}},
        {"along a side: the edge replaces the chord",
         square,
         {},
         CPlane(1, 0, 0, 0),
         {{{0, 0, 0}, {0, 3, 0}, true}}},
        {"along a side and on through the face",
         step,
         {},
         CPlane(1, 0, 0, 0),
         {{{0, 0, 0}, {0, 1, 0}, true}, {{0, 1, 0}, {0, 2, 0}, false}}},
        {"across a side shorter than the tolerance across the line",
         tinyBottom,
         {},
         CPlane(1, 0, 0, 0),
         {{{0, 0, 0}, {0, 3, 0}, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFace* pFace = nullptr;
        {
            std::vector<CEdge*> edges;
            for (size_t i = 0; i < c.outer.size(); ++i)
                edges.push_back(E(c.outer[i], c.outer[(i + 1) % c.outer.size()]));
            pFace = new CFace(static_cast<int>(edges.size()), edges.data(), CPlane(0, 0, 1, 0));
            m_pModel->GetRootComponent()->AddElement(pFace);
        }
        // Exactly four hole points are read, so a case has either none or four.
        if (!c.hole.empty())
            Hole(pFace, {c.hole[0], c.hole[1], c.hole[2], c.hole[3]});
        CFaceClipper polygon(pFace, &view, false);
        CFaceSegmentList cut;
        ASSERT_TRUE(cut.SlicePolygon(polygon, c.plane));
        const std::vector<Piece> pieces = Pieces(cut);
        // Stops the test before the loop below could index past the shorter list.
        ASSERT_EQ(pieces.size(), c.expected.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            EXPECT_TRUE(pieces[i].a.IsEqual(c.expected[i].a, 1e-9)) << i;
            EXPECT_TRUE(pieces[i].b.IsEqual(c.expected[i].b, 1e-9)) << i;
            EXPECT_EQ(pieces[i].bEdge, c.expected[i].bEdge) << i;
        }
    }
}

TEST_F(FaceSlices, PlanesThatDoNotCutGiveNoSegments)
{
    CFace* pFace = Square(0, 0, 2);
    CFaceClipper polygon(pFace, &view, false);
    const CPlane planes[] = {
        CPlane(0, 0, 1, -1), // parallel
        CPlane(1, 0, 0, -5), // misses
        CPlane(1, 1, 0, -4), // touches one corner only
    };
    for (const CPlane& plane : planes)
    {
        // A new list for each plane, so that a count of 0 cannot be affected by the plane before.
        CFaceSegmentList cut;
        EXPECT_FALSE(cut.SlicePolygon(polygon, plane));
        EXPECT_EQ(cut.GetSegmentCount(), 0);
    }
    // Out of range: nothing written, no edge.
    CFaceSegmentList cut;
    // The value 7 is a marker: it shows afterwards that the failed call left its output alone.
    CPoint3d a(7, 7, 7), b(7, 7, 7);
    // The failed assertion prints its message and returns to the caller, so the text can be
    // captured and checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(cut.GetSegment(0, a, b), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "failed assertion `index >= 0 && index < GetSegmentCount()'"),
              std::string::npos);
    EXPECT_EQ(a, CPoint3d(7, 7, 7));
}

TEST(FaceSegmentIntervals, SubtractionKeepsThePiecesOutsideInTheFirstIntervalsSense)
{
    using S = CFaceSegmentList::Segment;
    struct Case
    {
        S a, b;
        std::vector<std::pair<double, double>> expected;
    };
    // Descending intervals stay descending: 10 to 0 without 5 to 3 leaves 3 to 0 and 10 to 5, the
    // piece at the low end first. An end of 10.0005 still counts as inside 0 to 10, and equal
    // intervals leave nothing.
    const Case cases[] = {
        {{0, 10, nullptr}, {3, 5, nullptr}, {{0, 3}, {5, 10}}},
        {{10, 0, nullptr}, {5, 3, nullptr}, {{3, 0}, {10, 5}}},
        {{0, 10, nullptr}, {0, 4, nullptr}, {{4, 10}}},
        {{0, 10, nullptr}, {10.0005, 6, nullptr}, {{0, 6}}},
        {{0, 10, nullptr}, {10, 0, nullptr}, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(CFaceSegmentList::IntervalContains(c.a, c.b));
        S first{}, second{};
        const int count = CFaceSegmentList::SubtractInterval(c.a, c.b, first, second);
        ASSERT_EQ(count, static_cast<int>(c.expected.size()));
        const S* got[2] = {&first, &second};
        for (int i = 0; i < count; ++i)
        {
            EXPECT_DOUBLE_EQ(got[i]->start, c.expected[static_cast<size_t>(i)].first);
            EXPECT_DOUBLE_EQ(got[i]->end, c.expected[static_cast<size_t>(i)].second);
        }
    }
    // -1 sticks out by a whole unit, far more than the 0.0005 accepted above.
    EXPECT_FALSE(CFaceSegmentList::IntervalContains({0, 10, nullptr}, {-1, 5, nullptr}));
}

} // namespace
