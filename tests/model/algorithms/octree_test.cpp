/*
 * Checks that the vertex octree answers a point with a vertex already filed closer than 0.001 and
 * makes one otherwise, and that the edge octree files edges by the cells that hold them. Octrees
 * are local to a test or come from a static registry, which keeps one per key until
 * DeleteInstances. The octree looks after vertices it made from points until an edge uses them,
 * whereas a ready vertex passed to FindOrInsert stays the caller's.
 */
#include "model/algorithms/octree.h"

#include <gtest/gtest.h>

#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"

using namespace tavrel::geometry;

namespace
{

class Octree : public kvtest::CheckedModelTest
{
protected:
    // The registry outlives a test body. This destructor runs before the base fixture's, so the
    // registered octrees are gone before the model is torn down.
    ~Octree() override { COctree::DeleteInstances(); }
};

TEST_F(Octree, PointsWithinTheToleranceShareOneVertex)
{
    struct Case
    {
        CPoint3d second;
        bool bShared;
    };
    // The limit is exclusive and applies to the straight distance. (-0.0006, 0.0004, 0.0004) is
    // about 0.00082 away and shares, although its components add up to 0.0014; (-0.0009, 0.0004,
    // 0.0004) is about 0.00106 away and does not, although each component is below 0.001.
    const Case cases[] = {
        {{0.0009, 0, 0}, true},
        {{0.001, 0, 0}, false},
        {{-0.0006, 0.0004, 0.0004}, true},
        {{-0.0009, 0.0004, 0.0004}, false},
        {{0, 0, -0.001}, false},
    };
    for (const Case& c : cases)
    {
        COctree octree;
        CVertex* pFirst = octree.FindOrInsert(CPoint3d(0, 0, 0));
        CVertex* pSecond = octree.FindOrInsert(c.second);
        EXPECT_EQ(pFirst == pSecond, c.bShared) << c.second;
    }
}

TEST_F(Octree, FindsAPointAcrossTheSplittingPlaneOfAnIntermediateNode)
{
    COctree octree;
    CVertex* pRoot = octree.FindOrInsert(CPoint3d(0, 0, 0));
    // An intermediate node at x = 5 splits its octant; the target lies just above that plane.
    CVertex* pMiddle = octree.FindOrInsert(CPoint3d(5, 5, 5));
    // The search point below is about 0.00064 from this target, within the tolerance, but on the
    // other side of x = 5. Descending into one octant alone would miss it and make a duplicate.
    CVertex* pTarget = octree.FindOrInsert(CPoint3d(5.0004, 7, 7));
    // Searching from just below the plane must still find it.
    EXPECT_EQ(octree.FindOrInsert(CPoint3d(4.9998, 7.0002, 6.9999)), pTarget);
    EXPECT_NE(pTarget, pMiddle);
    EXPECT_NE(pTarget, pRoot);
    // A point on a node's splitting coordinate goes to the upper side and is found again there.
    CVertex* pOnPlane = octree.FindOrInsert(CPoint3d(5, 2, 2));
    EXPECT_EQ(octree.FindOrInsert(CPoint3d(5, 2, 2)), pOnPlane);
    EXPECT_EQ(octree.GetNodes().size(), 4u);
}

TEST_F(Octree, GivenVerticesAreFiledOrAnswerTheEarlierOne)
{
    COctree octree;
    auto* pA = new CVertex(CPoint3d(1, 1, 1));
    auto* pB = new CVertex(CPoint3d(1.0005, 1, 1));
    EXPECT_EQ(octree.FindOrInsert(pA), pA);
    // pB lies 0.0005 from pA, so it is not filed and the caller has to go on with pA.
    EXPECT_EQ(octree.FindOrInsert(pB), pA);
    EXPECT_EQ(octree.FindOrInsert(CPoint3d(1, 1, 1.0002)), pA);
    delete pA;
    delete pB;
}

TEST_F(Octree, VerticesInABoxIncludeTheFaces)
{
    COctree octree;
    // The null entry shows that the search empties the vector even when it finds nothing.
    std::vector<CVertex*> found{nullptr};
    EXPECT_EQ(octree.GetVerticesInBox(CBoundingBox3d() + CPoint3d(0, 0, 0) + CPoint3d(1, 1, 1), found), 0);
    EXPECT_TRUE(found.empty());
    for (int x = 0; x <= 4; ++x)
        for (int y = 0; y <= 4; ++y)
            octree.FindOrInsert(CPoint3d(x, y, 0));
    CBoundingBox3d box;
    box.Add(CPoint3d(1, 1, 0));
    box.Add(CPoint3d(3, 2, 0));
    // Of the 5 by 5 grid, x = 1 to 3 and y = 1 to 2 count, 3 * 2 = 6, although the box has no
    // thickness in z.
    EXPECT_EQ(octree.GetVerticesInBox(box, found), 6);
    for (CVertex* pVertex : found)
    {
        EXPECT_TRUE(box.Contains(pVertex->GetPosition()));
        EXPECT_EQ(pVertex->GetPosition().m_z, 0.0);
    }
}

TEST_F(Octree, RegistryGivesOneOctreePerKeyUntilDeleted)
{
    int containerA = 0;
    int containerB = 0;
    COctree* pA = COctree::GetInstance(&containerA);
    EXPECT_EQ(COctree::GetInstance(&containerA), pA);
    EXPECT_NE(COctree::GetInstance(&containerB), pA);
    EXPECT_NE(COctree::GetInstance(COctree::Key(0)), pA);
    pA->FindOrInsert(CPoint3d(1, 2, 3));
    COctree::DeleteInstances();
    // The new octree may reuse the old one's address, so the test looks for the filed point (1, 2,
    // 3) instead of comparing pointers.
    COctree* pNew = COctree::GetInstance(&containerA);
    std::vector<CVertex*> found;
    EXPECT_EQ(
        pNew->GetVerticesInBox(CBoundingBox3d() + CPoint3d(-10, -10, -10) + CPoint3d(10, 10, 10), found), 0);
}

// Keys that differ only above 32 bits name different containers on a 64-bit process.
TEST_F(Octree, KeysArePointerSized)
{
    const COctree::Key low = 0x1000;
    const COctree::Key high = (COctree::Key(1) << 40) | 0x1000;
    EXPECT_NE(COctree::GetInstance(low), COctree::GetInstance(high));
}

// Made vertices without edges go with the octree; this test runs without undo recording, where
// ASan reports any that stayed.
TEST_F(Octree, UnusedVerticesGoWithTheOctreeWithoutRecording)
{
    COctree* pOctree = COctree::GetInstance(COctree::Key(7));
    CVertex* pUsedStart = pOctree->FindOrInsert(CPoint3d(0, 0, 0));
    CVertex* pUsedEnd = pOctree->FindOrInsert(CPoint3d(1, 0, 0));
    for (int i = 2; i < 10; ++i)
        pOctree->FindOrInsert(CPoint3d(i, 0, 0));
    // The edge keeps two of the ten vertices alive past DeleteInstances; the other eight have no
    // edge and go.
    auto* pEdge = new CEdge(pUsedStart, pUsedEnd, false);
    COctree::DeleteInstances();
    EXPECT_EQ(pEdge->GetStart(), pUsedStart);
    EXPECT_EQ(pUsedStart->CountEdges(), 1);
    pEdge->Erase();
}

TEST_F(Octree, EdgeOctreeFilesEdgesByTheirCells)
{
    CBoundingBox3d bounds;
    bounds.Add(CPoint3d(-8, -8, -8));
    bounds.Add(CPoint3d(8, 8, 8));
    CEdgeOctree tree(bounds);
    auto edge = [](CPoint3d a, CPoint3d b) { return new CEdge(new CVertex(a), new CVertex(b), false); };
    CEdge* pStraddling = edge({-1, -1, -1}, {1, 1, 1});
    CEdge* pInOctant = edge({3, 3, 3}, {3.5, 3.5, 3.5});
    CEdge* pPointLike = edge({0, 0, 0}, {0, 0, 0});
    for (CEdge* pEdge : {pStraddling, pInOctant, pPointLike})
        tree.Insert(pEdge);
    EXPECT_EQ(tree.GetDepthOf(pStraddling), 0);
    EXPECT_GT(tree.GetDepthOf(pInOctant), 0);
    // On every centre plane the point goes to the lower half, all the way down.
    EXPECT_EQ(tree.GetDepthOf(pPointLike), CEdgeOctree::kMaxDepth);

    std::set<CEdge*> found;
    CBoundingBox3d query;
    query.Add(CPoint3d(3.2, 3.2, 3.2));
    query.Add(CPoint3d(4, 4, 4));
    EXPECT_EQ(tree.GetEdgesInBox(query, found), 1);
    EXPECT_EQ(found.count(pInOctant), 1u);
    CBoundingBox3d aroundOrigin;
    aroundOrigin.Add(CPoint3d(-0.1, -0.1, -0.1));
    aroundOrigin.Add(CPoint3d(0.1, 0.1, 0.1));
    // The set still holds pInOctant from the query before, and the result is the size of the whole
    // set: that one plus the straddling and the point-like edge makes 3.
    EXPECT_EQ(tree.GetEdgesInBox(aroundOrigin, found), 3);
    tree.Clear();
    found.clear();
    EXPECT_EQ(tree.GetEdgesInBox(aroundOrigin, found), 0);
    for (CEdge* pEdge : {pStraddling, pInOctant, pPointLike})
        pEdge->Erase();
}

class OctreeUndo : public ::ModelTest
{
};

// An erased filed vertex is replaced at its position, so that later searches there find a vertex.
TEST_F(OctreeUndo, ErasedVertexIsReplacedAtItsPosition)
{
    m_pModel->GetUndoManager()->StartOperation(20001);
    COctree* pOctree = COctree::GetInstance(m_pModel->GetRootComponent());
    auto* pVertex = new CVertex(CPoint3d(2, 2, 2));
    EXPECT_EQ(pOctree->FindOrInsert(pVertex), pVertex);
    pVertex->Erase();
    // The search point is 0.0001 off in z, so the check within 1e-12 below tells a replacement at
    // the old position from a vertex made at the search point.
    CVertex* pReplacement = pOctree->FindOrInsert(CPoint3d(2, 2, 2.0001));
    ASSERT_NE(pReplacement, nullptr);
    EXPECT_NE(pReplacement, pVertex);
    EXPECT_TRUE(pReplacement->GetPosition().IsEqual(CPoint3d(2, 2, 2), 1e-12));
    // This fixture has no destructor that empties the registry, so the octree keyed by the root
    // component is dropped here, while the model still exists.
    COctree::DeleteInstances();
    m_pModel->GetUndoManager()->CommitOperation(3, true);
}

} // namespace
