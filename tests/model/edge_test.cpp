/*
 * Checks edges on their own and as members of a curve, the object that joins a chain of edges end
 * to end. Most tests build the same three-edge chain, then save and load it, erase an edge or
 * attach a branch, and look at which curve each edge reports and at the curve's reference count
 * and end edges. The tests erase the edges they build or load, and those that go through a file
 * set the static file version before building the chain.
 */
#include "model/edge.h"

#include <gtest/gtest.h>

#include "model/curve.h"
#include "model/edgeuse.h"
#include "model/face.h"
#include "model/vertex.h"
#include "model/versioninfo.h"
#include "tests/model/modeltesting.h"
#include "tests/model/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace {

class Edge : public ModelTest
{
protected:
    // A polyline of three edges along x, all on one curve.
    std::vector<CEdge*> CurveChain()
    {
        // The vertices are (0,0), (1,1), (2,4) and (3,9). Neighbouring edges share a vertex
        // object, which is what makes the chain continuous.
        std::vector<CVertex*> vertices;
        for (int i = 0; i < 4; ++i)
            vertices.push_back(new CVertex(CPoint3d(i, i * i, 0)));
        auto* pCurve = new CCurve;
        std::vector<CEdge*> edges;
        for (int i = 0; i < 3; ++i) {
            edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
            edges.back()->SetCurve(pCurve);
        }
        // The ends are set by hand once all edges have joined the curve.
        pCurve->SetFirstEdge(edges.front());
        pCurve->SetLastEdge(edges.back());
        return edges;
    }

    static void EraseAll(const std::vector<CEntity*>& entities)
    {
        for (CEntity* pEntity : entities)
            pEntity->Erase();
    }
};

TEST_F(Edge, VertexQueries)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(3, 4, 0));
    auto* c = new CVertex(CPoint3d(9, 9, 9));
    auto* ab = new CEdge(a, b, false);
    // A vertex that is not on the edge is no error here: the query answers with the start vertex,
    // and ReplaceVertex returns false and leaves the edge alone.
    EXPECT_EQ(ab->GetOtherVertex(c), a);
    EXPECT_FALSE(ab->ReplaceVertex(c, c));
    EXPECT_EQ(ab->GetStart(), a);
    EXPECT_DOUBLE_EQ(ab->GetLength(), 5.0);
    EXPECT_EQ(ab->GetMidPoint(), CPoint3d(1.5, 2, 0));
    // The edge runs from (0,0) to (3,4), so its length is 5 and its direction (3/5, 4/5).
    EXPECT_EQ(ab->GetLine().GetDirection(), CUnitVector3d(0.6, 0.8, 0));
    EXPECT_TRUE(ab->ReplaceVertex(b, c));
    EXPECT_EQ(ab->GetEnd(), c);
    ab->Erase();
}

TEST_F(Edge, ACurveChainRoundTripsAndReadsItsEnds)
{
    for (int version : {KORVANTA3_0, KORVANTA7_0}) {
        SCOPED_TRACE(version);
        CVersionInfo::SetFileVersion(version);
        std::vector<CEdge*> edges = CurveChain();
        CCurve* pCurve = edges[0]->GetCurve();
        EXPECT_EQ(pCurve->GetReferenceCount(), 3);
        EXPECT_EQ(edges[1]->GetCurveDirection(), 1);
        // The middle edge is stored first, so read[0] is the middle, read[1] the first and read[2]
        // the last. The curve's ends must therefore come from the curve and not from the order of
        // loading.
        std::vector<CEntity*> read = LoadTopology(StoreTopology({edges[1], edges[0], edges[2]}), version);
        ASSERT_EQ(read.size(), 3u);
        auto* pMiddle = static_cast<CEdge*>(read[0]);
        CCurve* pCopy = pMiddle->GetCurve();
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetReferenceCount(), 3);
        EXPECT_EQ(pCopy->GetFirstEdge(), read[1]);
        EXPECT_EQ(pCopy->GetLastEdge(), read[2]);
        std::vector<CVertex*> vertices;
        // Three edges in a row have 3 + 1 = 4 vertices, listed from the start, so index 3 is the
        // far end at (3,9).
        EXPECT_EQ(pCopy->GetVertices(vertices), 4);
        EXPECT_EQ(vertices[3]->GetPosition(), CPoint3d(3, 9, 0));
        EraseAll(read);
        for (CEdge* pEdge : edges)
            pEdge->Erase();
    }
}

TEST_F(Edge, ABrokenCurveChainIsDroppedOnLoad)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    std::vector<CEdge*> edges = CurveChain();
    // Without the middle edge the two ends of the curve do not meet.
    std::vector<CEntity*> read = LoadTopology(StoreTopology({edges[0], edges[2]}), KORVANTA7_0);
    ASSERT_EQ(read.size(), 2u);
    for (CEntity* pEntity : read)
        EXPECT_EQ(static_cast<CEdge*>(pEntity)->GetCurve(), nullptr);
    EraseAll(read);
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(Edge, ErasingOneCurveEdgeLeavesPlainEdges)
{
    std::vector<CEdge*> edges = CurveChain();
    // Taken before the erase, this is the vertex between the first and middle edges. Afterwards
    // only the first edge is left on it.
    CVertex* pShared = edges[0]->GetEnd();
    edges[1]->Erase();
    EXPECT_EQ(edges[0]->GetCurve(), nullptr);
    EXPECT_EQ(edges[2]->GetCurve(), nullptr);
    EXPECT_EQ(pShared->CountEdges(), 1);
    edges[0]->Erase();
    edges[2]->Erase();
}

TEST_F(Edge, ATwiceUsedEdgeIsYieldedTwice)
{
    Topology cube = BuildUnitCube();
    CEdge* pEdge = cube.m_edges[0];
    CFace* pFace = cube.m_faces[0];
    EXPECT_EQ(pEdge->CountEdgeUses(), 2);
    // The face already borders this edge once, so the extra use in its outer loop makes it the
    // face of two uses. The enumerator goes by uses and does not merge duplicates.
    auto* pExtra = new CEdgeUse(pEdge, 0, nullptr, pFace->GetOuterLoop());
    CEnumFace* pFaces = pEdge->EnumFaces();
    int count = 0;
    CFace* pOut = nullptr;
    while (pFaces->Next(pOut))
        count += pOut == pFace ? 1 : 0;
    // The caller owns the enumerator and must delete it.
    delete pFaces;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pEdge->CountFacesInPlane(CPlane(1, 0, 0, 5)), 1);
    // The extra use goes before the cube, which then has only its own uses to take down.
    pExtra->Erase();
    cube.Erase();
}

TEST_F(Edge, AThirdEdgeAtAnInnerCurveVertexSplitsTheCurve)
{
    std::vector<CEdge*> edges = CurveChain();
    CCurve* pCurve = edges[1]->GetCurve();
    CVertex* pInner = edges[0]->GetEnd();
    // Constructing the branch is what splits the curve: its start vertex now has three edges, and
    // a curve may not run on through such a vertex.
    auto* pBranch = new CEdge(pInner, new CVertex(CPoint3d(5, 5, 5)), true);
    CCurve* pSplit = edges[0]->GetCurve();
    ASSERT_NE(pSplit, nullptr);
    EXPECT_NE(pSplit, pCurve);
    // The edge before the branch moves to a new curve on which it is both first and last. The
    // other two keep the old curve, whose first edge moves on to edges[1], so the three references
    // are now shared out as 1 + 2.
    EXPECT_EQ(pSplit->GetReferenceCount(), 1);
    EXPECT_EQ(pSplit->GetFirstEdge(), edges[0]);
    EXPECT_EQ(pSplit->GetLastEdge(), edges[0]);
    EXPECT_EQ(edges[1]->GetCurve(), pCurve);
    EXPECT_EQ(pCurve->GetReferenceCount(), 2);
    EXPECT_EQ(pCurve->GetFirstEdge(), edges[1]);
    EXPECT_EQ(pCurve->GetLastEdge(), edges[2]);
    std::vector<CEdge*> chain;
    EXPECT_EQ(pCurve->GetEdges(chain), 2);
    pBranch->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

} // namespace
