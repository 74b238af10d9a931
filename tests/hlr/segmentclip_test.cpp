/*
 * Tests how segments are cut into visible and hidden parts, from the interval and line arithmetic
 * up to whole segments behind faces. The face tests add items to a run, build its index once the
 * items are in, and then hide segments; the visible pieces reach a recorder, whose count, ends and
 * length are checked.
 */
#include "hlr/segmentclip.h"

#include <gtest/gtest.h>

#include "hlr/hlr.h"
#include "tests/hlr/hlritems_helpers.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;

namespace
{
using kvtest::AddItem;
using kvtest::AddRect;
using kvtest::Hide;
using kvtest::PieceRecorder;

TEST(IntervalMerges, IntersectionClosesShortGapsAndDropsShortPieces)
{
    // A list holds starts and ends in turn: {0, 3, 6, 10} is 0 to 3 and 6 to 10, and cut with 2 to
    // 8 it leaves 2 to 3 and 6 to 8.
    struct Case
    {
        std::vector<double> W, C, expected;
    };
    const Case cases[] = {
        {{0, 5}, {2, 8}, {2, 5}},
        {{0, 10}, {0, 10}, {0, 10}},
        {{0, 3, 6, 10}, {2, 8}, {2, 3, 6, 8}},
        {{}, {0, 1}, {}},
        // A gap shorter than the tolerance closes.
        {{0, 4, 4.0005, 10}, {0, 10}, {0, 10}},
        // A piece shorter than the tolerance disappears.
        {{0, 0.0004}, {0, 10}, {}},
        {{0, 2}, {3, 4}, {}},
    };
    for (const Case& c : cases)
    {
        // The stray 99 shows that old content of the result is dropped.
        std::vector<double> out{99};
        std::vector<double> W = c.W, C = c.C;
        IntersectIntervals(W, C, out);
        EXPECT_EQ(out, c.expected);
    }
    std::vector<double> out;
    std::vector<double> A{4, 0, 2, 6}, B;
    XorBoundaries(A, B, out);
    EXPECT_EQ(out, (std::vector<double>{0, 2, 4, 6}));
}

TEST(IntervalMerges, LinesMeetUnlessParallel)
{
    double t = 5, u = 5;
    // Each line is a point and a direction: (0, 0) + 3 * (1, 0) and (3, -2) + 2 * (0, 1) both give
    // (3, 0).
    EXPECT_TRUE(IntersectLines2d(CPoint2d(0, 0), CPoint2d(1, 0), CPoint2d(3, -2), CPoint2d(0, 1), &t, &u));
    EXPECT_DOUBLE_EQ(t, 3.0);
    EXPECT_DOUBLE_EQ(u, 2.0);
    // Parallel lines must set both parameters to 0, here over the 3 and 2 left by the call before.
    EXPECT_FALSE(IntersectLines2d(CPoint2d(0, 0), CPoint2d(1, 0), CPoint2d(0, 1), CPoint2d(1, 0), &t, &u));
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(u, 0.0);
}

class SegmentAgainstFaces : public ::testing::Test
{
protected:
    void SetUp() override { kvtest::PreparePlainRun(run, out); }
    CHlr run;
    PieceRecorder out;
};

TEST_F(SegmentAgainstFaces, AFacesOwnEdgeIsNeverHiddenByIt)
{
    // A tilted face and its own edges, which lie in its plane.
    const kvtest::Loop face{{0, 0, 0}, {10, 0, -5}, {10, 10, -5}, {0, 10, 0}};
    AddItem(run, {face});
    run.BuildItemIndex();
    for (size_t i = 0; i < face.size(); ++i)
        Hide(run, face[i], face[(i + 1) % face.size()]);
    EXPECT_EQ(out.pieces.size(), 4u);
    // 40 is four times 10, the lengths seen in the xy plane; in space the two slanted edges
    // measure about 11.18.
    EXPECT_NEAR(out.Length(), 40.0, 1e-9);
    // A segment across the face just behind its plane is hidden.
    out.pieces.clear();
    // The plane is z = -x / 2, which gives -0.5 and -4.5 at the two ends; larger z is nearer the
    // viewer.
    Hide(run, CPoint3d(1, 5, -0.5 - 0.01), CPoint3d(9, 5, -4.5 - 0.01));
    EXPECT_TRUE(out.pieces.empty());
}

TEST_F(SegmentAgainstFaces, ASegmentComingOutInFrontKeepsItsFrontPart)
{
    AddRect(run, 0, 0, 10, 10, 0);
    run.BuildItemIndex();
    // From behind (z -5) to in front (z +5), crossing the plane at x = 5.
    Hide(run, CPoint3d(0, 5, -5), CPoint3d(10, 5, 5));
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_NEAR(out.pieces[0].from.m_x, 5.0, 1e-9);
    EXPECT_NEAR(out.pieces[0].to.m_x, 10.0, 1e-9);
}

TEST_F(SegmentAgainstFaces, HiddenHalvesMeetingWithinTheToleranceHideTheWhole)
{
    // The slit from 5 to 5.0005 is shorter than the tolerance, though neither face covers the
    // segment alone.
    AddRect(run, 0, 0, 5, 10, 0);
    AddRect(run, 5.0005, 0, 10, 10, 0);
    run.BuildItemIndex();
    Hide(run, CPoint3d(1, 5, -1), CPoint3d(9, 5, -1));
    EXPECT_TRUE(out.pieces.empty());
    // A gap wider than the tolerance stays visible.
    CHlr wide;
    PieceRecorder wideOut;
    kvtest::PreparePlainRun(wide, wideOut);
    AddRect(wide, 0, 0, 5, 10, 0);
    AddRect(wide, 5.1, 0, 10, 10, 0);
    wide.BuildItemIndex();
    Hide(wide, CPoint3d(1, 5, -1), CPoint3d(9, 5, -1));
    ASSERT_EQ(wideOut.pieces.size(), 1u);
    EXPECT_NEAR(wideOut.Length(), 0.1, 1e-9);
}

TEST_F(SegmentAgainstFaces, AHoleShowsWhatLiesBehindIt)
{
    AddItem(run,
            {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}}});
    run.BuildItemIndex();
    Hide(run, CPoint3d(-1, 5, -1), CPoint3d(11, 5, -1));
    // Visible are x from -1 to 0, 3 to 7 through the hole, and 10 to 11, listed along the segment.
    ASSERT_EQ(out.pieces.size(), 3u);
    EXPECT_NEAR(out.pieces[1].from.m_x, 3.0, 1e-9);
    EXPECT_NEAR(out.pieces[1].to.m_x, 7.0, 1e-9);
    // Along the projected outline of a face behind: the outline's own line is not inside it.
    out.pieces.clear();
    Hide(run, CPoint3d(-1, 0, -1), CPoint3d(11, 0, -1));
    EXPECT_NEAR(out.Length(), 12.0, 1e-9);
}

TEST_F(SegmentAgainstFaces, DirectCallsReportDegenerateSegmentsAsHidden)
{
    AddRect(run, 0, 0, 10, 10, 0);
    run.BuildItemIndex();
    run.GetCandidates()[0] = 1;
    EXPECT_EQ(run.ClipSegmentAgainstFaces(CPoint3d(2, 2, 1), CPoint3d(2, 2, 1), 1), 0);
    // This segment projects onto a single point, so it gives 0 although it lies in front of the
    // face.
    EXPECT_EQ(run.ClipSegmentAgainstFaces(CPoint3d(2, 2, 1), CPoint3d(2, 2, 3), 1), 0);
    EXPECT_EQ(run.ClipSegmentAgainstFaces(CPoint3d(-2, 2, 1), CPoint3d(12, 2, 1), 1), 2);
}

} // namespace
