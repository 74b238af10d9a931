#include "hlr/faceintersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hlr/hlr.h"
#include "tests/hlr/hlritems_helpers.h"

using tavrel::geometry::CPoint3d;

namespace
{
using kvtest::AddItem;

std::vector<double> Intersections(CHlr& run)
{
    run.BuildItemIndex();
    std::vector<double> segments;
    const int n = run.GetItemPool().GetCount();
    std::vector<int> all(n);
    for (int i = 0; i < n; ++i)
    {
        all[i] = i + 1;
        run.GetItem(i)->straddles = 1;
    }
    for (int i = 0; i < n; ++i)
        run.CollectFaceIntersections(i, n, all.data(), segments);
    return segments;
}

TEST(FaceIntersections, TwoFacesCrossingInAnXGiveOneRaisedSegment)
{
    struct Case
    {
        double jLow, jHigh; // y range of the second face; the first spans y 0 .. 6
        double segmentLow, segmentHigh;
    };
    const Case cases[] = {
        // Scissors: each outline passes through the other face.
        {4, 10, 4, 6},
        // Piercing: the second face lies within the first's range, only its own outline meets the line.
        {2, 5, 2, 5},
    };
    for (const Case& c : cases)
    {
        CHlr run;
        // One face rises in x, the other falls: they meet along x = 5, at depth 0.
        AddItem(run, {{{0, 0, -5}, {10, 0, 5}, {10, 6, 5}, {0, 6, -5}}});
        AddItem(run, {{{0, c.jLow, 5}, {10, c.jLow, -5}, {10, c.jHigh, -5}, {0, c.jHigh, 5}}});
        const std::vector<double> s = Intersections(run);
        ASSERT_EQ(s.size(), 6u) << c.jLow;
        // Along the common part of the two outlines, lifted by 0.001 towards the viewer.
        EXPECT_NEAR(s[0], 5.0, 1e-9);
        EXPECT_NEAR(s[3], 5.0, 1e-9);
        EXPECT_NEAR(std::min(s[1], s[4]), c.segmentLow, 1e-9);
        EXPECT_NEAR(std::max(s[1], s[4]), c.segmentHigh, 1e-9);
        EXPECT_NEAR(s[2], 0.001, 1e-9);
        EXPECT_NEAR(s[5], 0.001, 1e-9);
    }
}

TEST(FaceIntersections, AFaceWhoseOtherCrossingLiesBeyondTheCommonRangeStillBoundsTheSegment)
{
    // Both meet x = 5 at depth 0. The slanted band crosses that line from y 4 to 5 but reaches y 0 .. 9,
    // so the line stops at y 9; the wide face crosses it at y 3 and again at y 12, beyond the stop.
    const std::vector<CPoint3d> wide{{0, 3, -5}, {10, 3, 5}, {10, 12, 5}, {0, 12, -5}};
    const std::vector<CPoint3d> band{{0, 0, 5}, {10, 8, -5}, {10, 9, -5}, {0, 1, 5}};
    for (const bool bWideFirst : {true, false})
    {
        CHlr run;
        AddItem(run, {bWideFirst ? wide : band});
        AddItem(run, {bWideFirst ? band : wide});
        const std::vector<double> s = Intersections(run);
        ASSERT_EQ(s.size(), 6u) << bWideFirst;
        EXPECT_NEAR(s[0], 5.0, 1e-9);
        EXPECT_NEAR(s[3], 5.0, 1e-9);
        EXPECT_NEAR(std::min(s[1], s[4]), 4.0, 1e-9);
        EXPECT_NEAR(std::max(s[1], s[4]), 5.0, 1e-9);
    }
}

TEST(FaceIntersections, NoSegmentAcrossAHole)
{
    CHlr run;
    // The flat face has a hole from x 3 to 7 across the whole crossing line.
    AddItem(run,
            {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}}});
    AddItem(run, {{{0, 5, -5}, {10, 5, -5}, {10, 5.0001, 5}, {0, 5.0001, 5}}});
    const std::vector<double> s = Intersections(run);
    ASSERT_EQ(s.size(), 12u);
    // Two pieces: 0 .. 3 and 7 .. 10, nothing between.
    for (size_t k = 0; k < s.size(); k += 6)
    {
        const double lo = std::min(s[k], s[k + 3]), hi = std::max(s[k], s[k + 3]);
        EXPECT_TRUE((lo < 0.01 && std::fabs(hi - 3) < 0.01) || (std::fabs(lo - 7) < 0.01 && hi > 9.99))
            << lo << " " << hi;
    }
}

TEST(FaceIntersections, CoplanarFacesGiveNothing)
{
    CHlr same;
    AddItem(same, {{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}}});
    AddItem(same, {{{5, 5, 1}, {15, 5, 1}, {15, 15, 1}, {5, 15, 1}}});
    EXPECT_TRUE(Intersections(same).empty());
    CHlr opposite;
    AddItem(opposite, {{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}}});
    AddItem(opposite, {{{5, 5, 1}, {5, 15, 1}, {15, 15, 1}, {15, 5, 1}}});
    EXPECT_TRUE(Intersections(opposite).empty());
}

TEST(FaceIntersections, PointsAndPlanesAreClassified)
{
    CHlr run;
    const int square = AddItem(
        run, {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}});
    const HlrItem& item = *run.GetItem(square);
    struct Case
    {
        CPoint3d p;
        bool bInOrOn;
    };
    const Case cases[] = {{{3, 3, 0}, true},   {{1.5, 1.5, 0}, false}, {{4, 2, 0}, true},
                          {{0, 0, 0}, true},   {{5, 2, 0}, false},     {{2, 0, 0}, true},
                          {{-1, 0, 0}, false}, {{1, 1.5, 0}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsPointInOrOnItem(c.p, item), c.bInOrOn) << c.p.m_x << ", " << c.p.m_y;

    const CPoint3d above[] = {{1, 1, 1}, {2, 2, 0.5}};
    const CPoint3d mixed[] = {{1, 1, 1}, {2, 2, -0.5}};
    const CPoint3d on[] = {{1, 1, 0.0001}};
    EXPECT_EQ(ClassifyAgainstPlane(item, above, 2), 1);
    EXPECT_EQ(ClassifyAgainstPlane(item, mixed, 2), 0);
    EXPECT_EQ(ClassifyAgainstPlane(item, on, 1), -1);
    EXPECT_EQ(ClassifyAgainstPlane(item, nullptr, 0), 1);

    CPoint3d points[] = {{3, 0, 0}, {1, 0, 0}, {1.0005, 0, 0}, {2, 0, 0}};
    double parameters[] = {3, 1, 1.0005, 2};
    EXPECT_EQ(SortAndMergeLinePoints(points, parameters, 4), 3);
    EXPECT_EQ(points[1].m_x, 2.0);
}

TEST(FaceIntersections, PolygonsOnEitherSideOfTheEqualDepthLineAreSeparated)
{
    CHlr run;
    // Equal depth where x = 5: one face left of it, the other right.
    const std::vector<CPoint3d> left{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    const std::vector<CPoint3d> right{{6, 0, 1}, {9, 0, 4}, {9, 4, 4}};
    const int i = AddItem(run, {left});
    const int j = AddItem(run, {{{6, 0, 1}, {9, 0, 4}, {9, 4, 4}}});
    EXPECT_EQ(AreSeparatedInProjection(*run.GetItem(i), left, *run.GetItem(j), right), 0);
    const std::vector<CPoint3d> across{{3, 0, -2}, {9, 0, 4}, {9, 4, 4}};
    const int k = AddItem(run, {across});
    EXPECT_EQ(AreSeparatedInProjection(*run.GetItem(i), left, *run.GetItem(k), across), 1);
}

// Faces of the model that meet at an edge: two convex ones have nothing in common but their shared side,
// a model edge that draws itself, so they give no line; where either is not convex the test runs in
// full and still finds where they overlap elsewhere, and faces that share only a corner still cross.
TEST(FaceIntersections, FacesThatShareASideGiveOnlyTheirOtherCrossings)
{
    struct Segment
    {
        double x0, y0, x1, y1;
    };
    struct Case
    {
        const char* name;
        std::vector<CPoint3d> first, second;
        std::vector<Segment> expected;
    };
    // A convex item of many sides, its lowest side from 0, 0 to 1, 0; and a face rising from that side.
    std::vector<CPoint3d> manySided;
    const int sides = 100;
    const double pi = std::acos(-1.0);
    const double radius = 0.5 / std::sin(pi / sides);
    for (int k = 0; k < sides; ++k)
    {
        const double angle = -pi / 2 - pi / sides + 2 * pi * k / sides;
        manySided.emplace_back(0.5 + radius * std::cos(angle),
                               radius + radius * std::sin(angle) - radius * (1.0 - std::cos(pi / sides)),
                               0.0);
    }
    manySided[0] = CPoint3d(0, 0, 0);
    manySided[1] = CPoint3d(1, 0, 0);
    const Case cases[] = {
        // A hinge: the second face rises from the first one's lower side.
        {"convex hinge",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
         {{4, 0, 0}, {0, 0, 0}, {0, 3, 3}, {4, 3, 3}},
         {}},
        // The same hinge with the side shared the same way round.
        {"convex hinge, side the same way",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
         {{0, 0, 0}, {4, 0, 0}, {4, 3, 3}, {0, 3, 3}},
         {}},
        // Many sides: the shared one is looked up among them.
        {"many-sided hinge", manySided, {{1, 0, 0}, {0, 0, 0}, {0, 3, 3}, {1, 3, 3}}, {}},
        // Two U shapes share the side 0 .. 3 of their common line; their other prongs overlap on it
        // from 7 to 9.
        {"two U shapes",
         {{0, 0, 0}, {3, 0, 0}, {3, 5, 0}, {7, 5, 0}, {7, 0, 0}, {10, 0, 0}, {10, 8, 0}, {0, 8, 0}},
         {{0, 0, 0}, {3, 0, 0}, {3, 2, 2}, {6, 2, 2}, {6, 0, 0}, {9, 0, 0}, {9, 6, 6}, {0, 6, 6}},
         {{0, 0, 3, 0}, {7, 0, 9, 0}}},
        // Triangles with one corner in common cross along the diagonal from it.
        {"triangles sharing a corner",
         {{0, 0, 0}, {6, 0, 0}, {0, 6, 0}},
         {{0, 0, 0}, {4, 2, -2}, {2, 4, 2}},
         {{0, 0, 3, 3}}},
    };
    for (const Case& c : cases)
    {
        CHlr run;
        AddItem(run, {c.first});
        AddItem(run, {c.second});
        const std::vector<double> s = Intersections(run);
        ASSERT_EQ(s.size(), 6 * c.expected.size()) << c.name;
        // In any order, each either way round.
        for (const Segment& e : c.expected)
        {
            bool bFound = false;
            for (size_t k = 0; k + 6 <= s.size() && !bFound; k += 6)
            {
                const double* got = s.data() + k;
                bFound = (std::hypot(got[0] - e.x0, got[1] - e.y0) < 1e-6 &&
                          std::hypot(got[3] - e.x1, got[4] - e.y1) < 1e-6) ||
                         (std::hypot(got[0] - e.x1, got[1] - e.y1) < 1e-6 &&
                          std::hypot(got[3] - e.x0, got[4] - e.y0) < 1e-6);
            }
            EXPECT_TRUE(bFound) << c.name << ": no segment " << e.x0 << ", " << e.y0 << " - " << e.x1 << ", "
                                << e.y1;
        }
    }
}

// A face that stops short of another's plane has no line with it; whether the pair can be passed over
// before the crossing test is told from how far the face keeps from that plane, measured against the
// plane's steepness and the snapping reach, so that no pair the test would give a line is passed over.
TEST(FaceIntersections, AFaceClearOfAnothersPlaneGivesNoLineAndOneWithinReachDoes)
{
    struct Case
    {
        const char* name;
        double gap;   // how far the flat face stops short of x = 5, where the other's plane has depth 0
        double slope; // the other's depth per unit of x
        bool bClear, bLine;
    };
    const Case cases[] = {
        {"well apart", 2.0, 1.0, true, false},
        {"crossing", -1.0, 1.0, false, true},
        // Its outline is snapped onto the crossing line from within the tolerance.
        {"within the snapping reach", 0.0005, 1.0, false, true},
        {"steep, beyond its reach", 0.05, 1000.0, true, false},
        // No line, but too near for the depths to tell.
        {"steep, near", 0.005, 1000.0, false, false},
    };
    for (const Case& c : cases)
    {
        CHlr run;
        const int i = AddItem(run, {{{0, 0, 0}, {5 - c.gap, 0, 0}, {5 - c.gap, 4, 0}, {0, 4, 0}}});
        const int j = AddItem(
            run, {{{3, -1, -2 * c.slope}, {7, -1, 2 * c.slope}, {7, 5, 2 * c.slope}, {3, 5, -2 * c.slope}}});
        EXPECT_EQ(LiesClearOfPlane(*run.GetItem(j), *run.GetItem(i)), c.bClear) << c.name;
        // The other passes through the flat face's plane: only the flat face can keep clear.
        EXPECT_FALSE(LiesClearOfPlane(*run.GetItem(i), *run.GetItem(j))) << c.name;
        EXPECT_EQ(!Intersections(run).empty(), c.bLine) << c.name;
    }
}

// Faces that pass through or touch each other's planes still have no line where their parts along the
// line of the two planes lie apart; parts nearer than the crossing test's snapping reaches are not
// told apart, so no pair that gives a line is passed over.
TEST(FaceIntersections, FacesWhosePartsLieApartAlongTheirCommonLineGiveNoLine)
{
    struct Case
    {
        const char* name;
        std::vector<CPoint3d> first, second;
        bool bApart;
        int line; // 1 a line, 0 none, -1 either
    };
    // The second face's depth rises across x = 0, where the flat first face has the same depth; the
    // short one lies within the first face's stretch of that line.
    const std::vector<CPoint3d> steep{{-1, 0, -3}, {1, 0, 3}, {1, 2, 3}, {-1, 2, -3}};
    const std::vector<CPoint3d> steepShort{{-1, 1, -3}, {1, 1, 3}, {1, 2, 3}, {-1, 2, -3}};
    const Case cases[] = {
        // The flat face's side lies on the line, beyond the other's end.
        {"touching, apart", {{0, 3, 0}, {2, 3, 0}, {2, 5, 0}, {0, 5, 0}}, steep, true, 0},
        {"touching, alongside", {{0, 0, 0}, {2, 0, 0}, {2, 5, 0}, {0, 5, 0}}, steepShort, false, 1},
        {"crossing, apart", {{-1, 3, 0}, {2, 3, 0}, {2, 5, 0}, {-1, 5, 0}}, steep, true, 0},
        {"crossing, alongside", {{-1, 0, 0}, {2, 0, 0}, {2, 5, 0}, {-1, 5, 0}}, steepShort, false, 1},
        // Apart by less than the snapping reaches.
        {"crossing, a hair apart",
         {{-1, 2.0005, 0}, {2, 2.0005, 0}, {2, 5, 0}, {-1, 5, 0}},
         steep,
         false,
         -1},
        {"coplanar", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {{5, 5, 0}, {7, 5, 0}, {7, 7, 0}}, false, 0},
    };
    for (const Case& c : cases)
    {
        CHlr run;
        const int i = AddItem(run, {c.first});
        const int j = AddItem(run, {c.second});
        EXPECT_EQ(MeetApartAlongTheirLine(*run.GetItem(i), *run.GetItem(j)), c.bApart) << c.name;
        EXPECT_EQ(MeetApartAlongTheirLine(*run.GetItem(j), *run.GetItem(i)), c.bApart) << c.name;
        if (c.line >= 0)
        {
            EXPECT_EQ(!Intersections(run).empty(), c.line == 1) << c.name;
        }
    }
    // A corner at no number could lie anywhere: nothing is told apart.
    CHlr run;
    const int i = AddItem(run, {cases[0].first});
    const int j = AddItem(run, {steep});
    const_cast<double*>(ItemSideStart(*run.GetItem(i), 1))[0] = std::nan("");
    EXPECT_FALSE(MeetApartAlongTheirLine(*run.GetItem(i), *run.GetItem(j)));
}

} // namespace
