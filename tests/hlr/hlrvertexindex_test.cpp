#include "hlr/hlrvertexindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/tolerance.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPoint3d;

namespace
{
class HlrVertexIndexTest : public testing::Test
{
protected:
    CUndoSuspend m_noUndo;
    CHlrVertexIndex m_index;
};

// With the tolerance 0.001: closer than it on every axis shares a vertex, as far as it does not, also
// across the lines between the index's cells.
TEST_F(HlrVertexIndexTest, PointsWithinTheToleranceShareOneVertex)
{
    ASSERT_DOUBLE_EQ(tavrel::geometry::g_lengthTolerance, 0.001);
    struct Case
    {
        CPoint3d a, b;
        bool bShared;
    };
    const Case cases[] = {
        {{0.0, 0.0, 0}, {0.0009, 0.0, 0}, true},
        {{0.0, 0.0, 0}, {0.001, 0.0, 0}, false},
        {{0.0, 0.0, 0}, {0.0007, 0.0007, 0}, true},         // each axis and the distance below it
        {{0.0, 0.0, 0}, {0.0008, 0.0008, 0}, false},        // each axis below, the distance not
        {{0.0995, 5.0, 0}, {0.1004, 5.0, 0}, true},         // on either side of a cell line
        {{0.09999, 5.0, 0}, {0.10098, 5.0, 0}, true},       // almost the tolerance across it, upwards
        {{5.0, 0.10001, 0}, {5.0, 0.09902, 0}, true},       // and downwards
        {{-0.0003, -0.0003, 0}, {0.0003, 0.0003, 0}, true}, // about the origin
        {{1e6, -1e6, 0}, {1e6 + 0.0005, -1e6, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.m_x << ", " << c.a.m_y << " / " << c.b.m_x << ", " << c.b.m_y);
        CHlrVertexIndex index;
        CVertex* pA = index.FindOrInsert(c.a);
        CVertex* pB = index.FindOrInsert(c.b);
        EXPECT_EQ(pA == pB, c.bShared);
        EXPECT_EQ(index.GetVertices().size(), c.bShared ? 1u : 2u);
        EXPECT_EQ(index.FindOrInsert(c.a), pA);
    }
}

TEST_F(HlrVertexIndexTest, TheFirstMadeOfSeveralWithinReachIsAnswered)
{
    CVertex* pLeft = m_index.FindOrInsert(CPoint3d(0.0, 0.0, 0));
    CVertex* pRight = m_index.FindOrInsert(CPoint3d(0.0016, 0.0, 0));
    ASSERT_NE(pLeft, pRight);
    EXPECT_EQ(m_index.FindOrInsert(CPoint3d(0.0008, 0.0, 0)), pLeft);
    EXPECT_EQ(m_index.GetVertices(), (std::vector<CVertex*>{pLeft, pRight}));
}

// Once its table of places is let go, the index keeps its vertices and files them again at the next
// search: the same vertex for a point as before, the first made where several are within reach.
TEST_F(HlrVertexIndexTest, APlaceForgottenIsFoundAgain)
{
    CVertex* pLeft = m_index.FindOrInsert(CPoint3d(0.0, 0.0, 0));
    CVertex* pRight = m_index.FindOrInsert(CPoint3d(0.0016, 0.0, 0));
    std::vector<CVertex*> grid;
    for (int k = 0; k < 200; ++k)
        grid.push_back(m_index.FindOrInsert(CPoint3d(1.0 + 0.25 * (k % 20), 0.25 * (k / 20), 0)));
    m_index.ForgetPlaces();
    EXPECT_EQ(m_index.GetVertices().size(), 202u);
    EXPECT_EQ(m_index.FindOrInsert(CPoint3d(0.0008, 0.0, 0)), pLeft);
    EXPECT_EQ(m_index.FindOrInsert(CPoint3d(0.0017, 0.0, 0)), pRight);
    for (int k = 0; k < 200; ++k)
        EXPECT_EQ(m_index.FindOrInsert(CPoint3d(1.0 + 0.25 * (k % 20) + 0.0003, 0.25 * (k / 20), 0)), grid[k])
            << k;
    CVertex* pNew = m_index.FindOrInsert(CPoint3d(-3.0, -3.0, 0));
    EXPECT_EQ(m_index.GetVertices().size(), 203u);
    m_index.ForgetPlaces();
    m_index.ForgetPlaces();
    EXPECT_EQ(m_index.FindOrInsert(CPoint3d(-3.0, -3.0, 0)), pNew);
}

// The same points in drawing order or shuffled give the same vertices.
TEST_F(HlrVertexIndexTest, TheOrderOfThePointsDoesNotMatter)
{
    std::vector<CPoint3d> points;
    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 40; ++x)
        {
            points.emplace_back(x * 0.5, y * 0.5, 0);
            points.emplace_back(x * 0.5 + 0.0004, y * 0.5 - 0.0004, 0); // the same point again
        }
    }
    std::vector<CPoint3d> shuffled = points;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    CHlrVertexIndex ordered, mixed;
    for (const CPoint3d& p : points)
        ordered.FindOrInsert(p);
    for (const CPoint3d& p : shuffled)
        mixed.FindOrInsert(p);
    EXPECT_EQ(ordered.GetVertices().size(), 1600u);
    EXPECT_EQ(mixed.GetVertices().size(), 1600u);
}

// Asking ahead for what a search will read, before any vertex, after the places are let go, for points
// that are no numbers or lie far off, changes no answer and files nothing.
TEST_F(HlrVertexIndexTest, ASearchAskedForAheadChangesNoAnswer)
{
    const CPoint3d points[] = {{0.0, 0.0, 0},      {0.0004, 0.0, 0},       {0.0016, 0.0, 0},
                               {0.0008, 0.0, 0},   {std::nan(""), 1.0, 0}, {HUGE_VAL, -HUGE_VAL, 0},
                               {-1e300, 1e300, 0}, {0.0995, 5.0, 0},       {0.1004, 5.0, 0}};
    CHlrVertexIndex plain;
    std::vector<size_t> expected;
    for (const CPoint3d& p : points)
    {
        CVertex* pVertex = plain.FindOrInsert(p);
        expected.push_back(std::find(plain.GetVertices().begin(), plain.GetVertices().end(), pVertex) -
                           plain.GetVertices().begin());
    }
    for (const CPoint3d& p : points)
        m_index.Prefetch(p);
    for (size_t k = 0; k < std::size(points); ++k)
    {
        if (k == 4)
        {
            m_index.ForgetPlaces();
            for (const CPoint3d& p : points)
                m_index.Prefetch(p);
        }
        m_index.Prefetch(points[(k + 1) % std::size(points)]);
        CVertex* pVertex = m_index.FindOrInsert(points[k]);
        const auto& vertices = m_index.GetVertices();
        EXPECT_EQ(
            static_cast<size_t>(std::find(vertices.begin(), vertices.end(), pVertex) - vertices.begin()),
            expected[k])
            << k;
    }
    EXPECT_EQ(m_index.GetVertices().size(), plain.GetVertices().size());
}

TEST_F(HlrVertexIndexTest, PointsThatAreNotNumbersEachGetTheirOwnVertex)
{
    CVertex* pA = m_index.FindOrInsert(CPoint3d(std::nan(""), 0, 0));
    CVertex* pB = m_index.FindOrInsert(CPoint3d(std::nan(""), 0, 0));
    EXPECT_NE(pA, pB);
    EXPECT_NE(m_index.FindOrInsert(CPoint3d(HUGE_VAL, 0, 0)), nullptr);
}
} // namespace
