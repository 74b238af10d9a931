/*
 * Exercises loops and the rings of edge uses that tie them to edges: orientation, point
 * classification, convexity, storing and loading, and joining and leaving a ring. The edges are
 * made by the fixture and outlive the faces and loops built on them. Each test therefore erases
 * its faces and loops itself, and the fixture erases the edges last.
 */
#include "model/loop.h"

#include <gtest/gtest.h>

#include "model/edge.h"
#include "model/edgeuse.h"
#include "model/face.h"
#include "model/vertex.h"
#include "model/versionmap.h"
#include "tests/model/modeltesting.h"
#include "tests/model/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace {

class Loop : public ModelTest
{
protected:
    // Runs after the test body, when the faces and loops using these edges are gone. Edges that
    // come from loading a stored loop are not in this list, so the test that loads them has to
    // erase them.
    ~Loop() override
    {
        for (CEdge* pEdge : m_edges)
            pEdge->Erase();
    }

    // A closed polygon of new edges through the points.
    std::vector<CEdge*> Polygon(const std::vector<CPoint3d>& points)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        // The index wraps round to close the polygon: with four points the last edge runs from
        // vertex 3 to vertex 0.
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false));
        // Callers get the same pointers back but must not erase them, since the destructor does.
        m_edges.insert(m_edges.end(), edges.begin(), edges.end());
        return edges;
    }

    std::vector<CEdge*> m_edges;
};

TEST_F(Loop, OrientationFollowsTheFaceOrTheNormal)
{
    std::vector<CEdge*> edges = Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Given in reverse order, the loop still runs counter-clockwise about the face's normal.
    std::vector<CEdge*> reversed(edges.rbegin(), edges.rend());
    auto* pFace = new CFace(3, reversed.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    EXPECT_TRUE(pLoop->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    EXPECT_DOUBLE_EQ(pLoop->ComputeArea(CUnitVector3d(0, 0, 1), nullptr), 0.5);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    // Erased before the edges are used again below, so the final count of zero uses covers both
    // the face and the loop.
    pFace->Erase();

    // The same edges in counter-clockwise order and the same normal now give a clockwise loop, the
    // direction of a hole.
    auto* pInner = new CLoop(3, edges.data(), CVector3d(0, 0, 1));
    EXPECT_FALSE(pInner->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    EXPECT_FALSE(pInner->IsOuter());
    EXPECT_EQ(pInner->CountEdges(), 3);
    pInner->Erase();
    // Erasing a loop takes its uses off the edges but leaves the edges themselves alive.
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pEdge->CountEdgeUses(), 0);
}

TEST_F(Loop, ClassifyPoint)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    struct Case
    {
        CPoint3d p;
        int expected;
    };
    // (1, 1) lies on two edges as well, but the vertex wins. (-0.5, 0) is in line with the bottom
    // edge yet beyond its end, so it is outside.
    const Case cases[] = {
        {{0.5, 0.5, 0}, kPointInside}, {{1, 0.5, 0}, kPointOnEdge},    {{1, 1, 0}, kPointOnVertex},
        {{1.5, 0.5, 0}, kPointOutside}, {{-0.5, 0, 0}, kPointOutside}, {{0.5, 0, 0}, kPointOnEdge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pLoop->ClassifyPoint(c.p, 0.001, 0, nullptr), c.expected) << c.p.X() << "," << c.p.Y();
    pFace->Erase();

    // A point level with a corner of a diamond is counted once.
    std::vector<CEdge*> diamond = Polygon({{0, 0, 0}, {1, -1, 0}, {2, 0, 0}, {1, 1, 0}});
    auto* pDiamond = new CFace(4, diamond.data(), CPlane(0, 0, 1, 0));
    EXPECT_EQ(pDiamond->GetOuterLoop()->ClassifyPoint(CPoint3d(-1, 0, 0), 0.001, 0, nullptr), kPointOutside);
    // Along the line y = 0 one corner lies to either side of the centre. Counting that corner once
    // for each of its two edges would give an even number and call the centre outside.
    EXPECT_EQ(pDiamond->GetOuterLoop()->ClassifyPoint(CPoint3d(1, 0, 0), 0.001, 0, nullptr), kPointInside);
    pDiamond->Erase();
}

TEST_F(Loop, Convexity)
{
    std::vector<CEdge*> five = Polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    auto* pFace = new CFace(5, five.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    // The corner at (1, 0) is straight, lying between (0, 0) and (2, 0). The last argument decides
    // whether such a corner is accepted.
    EXPECT_FALSE(pLoop->ComputeConvexity(CUnitVector3d(0, 0, 1), false));
    EXPECT_TRUE(pLoop->ComputeConvexity(CUnitVector3d(0, 0, 1), true));
    pFace->Erase();
}

TEST_F(Loop, RingsRoundTripInOrderAndEmptyLoopsStayEmpty)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    // The square is convex by shape, so a false value after loading can come only from the stored
    // flag and not from computing it again.
    pLoop->ClearConvex();
    std::vector<CEntity*> read = LoadTopology(StoreTopology({pLoop}), KORVANTA7_0);
    ASSERT_EQ(read.size(), 1u);
    auto* pCopy = static_cast<CLoop*>(read[0]);
    EXPECT_FALSE(pCopy->IsConvex());
    EXPECT_TRUE(pCopy->IsOuter());
    ASSERT_EQ(pCopy->CountEdges(), 4);
    CEdgeUse* a = pLoop->GetFirstEdgeUse();
    CEdgeUse* b = pCopy->GetFirstEdgeUse();
    // Both rings are walked in step from their first use, so the starting point has to survive as
    // well as the order and the directions.
    for (int i = 0; i < 4; ++i, a = a->GetNext(), b = b->GetNext()) {
        EXPECT_EQ(a->IsReversed(), b->IsReversed());
        EXPECT_EQ(a->GetStart()->GetPosition(), b->GetStart()->GetPosition());
        EXPECT_EQ(b->GetLoop(), pCopy);
    }
    // The edges are collected while the copy still has its uses, because once the loop is erased
    // there is no ring left to reach them through.
    std::vector<CEdge*> copiedEdges;
    CEnumEdge* pEdges = pCopy->EnumEdges();
    CEdge* pEdge = nullptr;
    while (pEdges->Next(pEdge))
        copiedEdges.push_back(pEdge);
    delete pEdges;
    pCopy->Erase();
    for (CEdge* p : copiedEdges)
        p->Erase();
    pFace->Erase();

    auto* pEmpty = new CLoop;
    std::vector<CEntity*> empty = LoadTopology(StoreTopology({pEmpty}), KORVANTA7_0);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(static_cast<CLoop*>(empty[0])->CountEdges(), 0);
    // With no first use to start from, the enumerator has to end at once.
    CEnumVertex* pVertices = static_cast<CLoop*>(empty[0])->EnumVertices();
    CVertex* pVertex = nullptr;
    EXPECT_FALSE(pVertices->Next(pVertex));
    delete pVertices;
    empty[0]->Erase();
    pEmpty->Erase();
}

TEST_F(Loop, EdgeUsesJoinAndLeaveTheirRings)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pLoop = new CLoop;
    auto* first = new CEdgeUse(square[0], 0, nullptr, pLoop);
    EXPECT_EQ(pLoop->GetFirstEdgeUse(), first);
    // A ring of one entry points to itself.
    EXPECT_EQ(first->GetNext(), first);
    EXPECT_EQ(pLoop->CountEdges(), 1);
    // Without a loop the second use joins no ring, but it still becomes a partner through the
    // shared edge.
    auto* second = new CEdgeUse(square[0], 1, nullptr, nullptr);
    EXPECT_EQ(first->GetPartner(), second);
    EXPECT_EQ(second->GetPartner(), first);
    CEnumEdgeUse* pPartners = first->EnumPartners();
    CEdgeUse* pUse = nullptr;
    EXPECT_TRUE(pPartners->Next(pUse));
    EXPECT_EQ(pUse, second);
    // The enumeration leaves out the use it was started from, so it ends after one partner.
    EXPECT_FALSE(pPartners->Next(pUse));
    delete pPartners;
    second->SetEdge(square[0], 0);
    EXPECT_TRUE(second->IsReversed());
    // Erasing the edge's entry hands the entry on.
    first->Erase();
    EXPECT_EQ(square[0]->GetEdgeUse(), second);
    // The loop's only use is gone, so its entry becomes null.
    EXPECT_EQ(pLoop->GetFirstEdgeUse(), nullptr);
    CEnumEdgeUse* pLone = second->EnumPartners();
    EXPECT_FALSE(pLone->Next(pUse));
    delete pLone;
    // This use belongs to no loop, so it is erased on its own, before the fixture erases the edge.
    second->Erase();
    pLoop->Erase();
}

} // namespace
