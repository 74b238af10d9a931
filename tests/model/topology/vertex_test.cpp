/*
 * Builds small nets of vertices and edges on the heap and checks the edge list a vertex keeps as
 * edges are added, erased, merged or listed twice. Creating an edge enters it in the lists of both
 * end vertices, and erasing it takes it out again. The tests therefore clean up by erasing edges,
 * and only vertices without an edge are erased by hand. Plane fitting over a vertex set is checked
 * from a table of points.
 */
#include "model/topology/vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/messagelog.h"
#include "geometry/plane.h"
#include "model/entity/entityset.h"
#include "model/topology/edge.h"
#include "tests/support/modeltesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class Vertex : public CheckedModelTest
{
};

TEST_F(Vertex, EdgeListQueries)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(0, 1, 0));
    auto* ab = new CEdge(a, b, false);
    auto* ac = new CEdge(a, c, false);
    EXPECT_EQ(a->CountEdges(), 2);
    EXPECT_EQ(CountVertexEdges(nullptr), 0);
    EXPECT_TRUE(a->IsFirstEdge(ab));
    // The other edge is defined only where a second one exists: a lists ab and ac, while b lists
    // ab alone and answers null.
    EXPECT_EQ(a->GetOtherEdge(ab), ac);
    EXPECT_EQ(b->GetOtherEdge(ab), nullptr);
    EXPECT_EQ(a->FindEdgeTo(c), ac);
    EXPECT_EQ(b->FindEdgeTo(c), nullptr);
    EXPECT_EQ(a->GetParent(), nullptr);
    CEdge* first = nullptr;
    CEdge* second = nullptr;
    EXPECT_FALSE(a->FindCurveEdgePair(first, second));

    // Erasing an edge erases the vertex nothing else uses and keeps the shared one.
    ab->Erase();
    EXPECT_EQ(a->CountEdges(), 1);
    ac->Erase();
}

// A vertex keeps its first four edges in itself and the rest in a block: a fan of six edges built up
// and taken down, from either end, lists what is left at every step.
TEST_F(Vertex, AFanOfEdgesIsListedInOrderAsItGrowsAndShrinks)
{
    for (bool bFromTheFirst : {true, false})
    {
        SCOPED_TRACE(bFromTheFirst);
        auto* hub = new CVertex(CPoint3d(0, 0, 0));
        std::vector<CEdge*> edges;
        for (int i = 0; i < 6; ++i)
        {
            // The spokes end at angles of 0 to 5 radians, less than a full turn, so no two end
            // points coincide.
            edges.push_back(new CEdge(hub, new CVertex(CPoint3d(std::cos(i), std::sin(i), 0)), false));
            ASSERT_EQ(hub->CountEdges(), i + 1);
            for (int k = 0; k <= i; ++k)
                EXPECT_EQ(hub->GetEdge(k), edges[k]) << i;
        }
        while (!edges.empty())
        {
            // Taking the front edge shifts each later one down an index, while taking the back
            // edge moves none. Both must leave the same order as the local list.
            CEdge* pGone = bFromTheFirst ? edges.front() : edges.back();
            edges.erase(bFromTheFirst ? edges.begin() : edges.end() - 1);
            pGone->Erase();
            // The last edge takes the vertex with it.
            if (edges.empty())
                break;
            ASSERT_EQ(hub->CountEdges(), static_cast<int>(edges.size()));
            EXPECT_FALSE(hub->HasEdge(pGone));
            for (size_t k = 0; k < edges.size(); ++k)
                EXPECT_EQ(hub->GetEdge(static_cast<int>(k)), edges[k]);
        }
    }
}

TEST_F(Vertex, RemovingAnUnlistedEdgeChangesNothing)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* ab = new CEdge(a, b, false);
    // Null is not in the list here, so the count stays 1. The validity test below uses the same
    // call to take out a null that was added.
    a->RemoveEdge(nullptr, false);
    EXPECT_EQ(a->CountEdges(), 1);
    ab->Erase();
}

TEST_F(Vertex, MergeMovesEveryEdgeAndErasesTheOther)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(1, 0, 0));
    auto* d = new CVertex(CPoint3d(2, 0, 0));
    auto* ab = new CEdge(a, b, false);
    auto* cd = new CEdge(c, d, false);
    // b and c share a position but are separate vertices. The merge makes b the start of cd, so b
    // lists ab and cd.
    b->Merge(c);
    EXPECT_EQ(cd->GetStart(), b);
    EXPECT_EQ(b->CountEdges(), 2);
    auto* lone = new CVertex(CPoint3d(0, 0, 0));
    // A vertex without edges has nothing to hand over, so a still lists just ab.
    a->Merge(lone);
    EXPECT_EQ(a->CountEdges(), 1);
    ab->Erase();
    cd->Erase();
}

TEST_F(Vertex, FitPlane)
{
    struct Case
    {
        std::vector<CPoint3d> points;
        int expected;
    };
    // A flat square gives 0, three points on a line give 1, and a square with one corner lifted by
    // 0.01 gives 3.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 1},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.01}}, 3},
    };
    for (const Case& c : cases)
    {
        CEntitySet set;
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : c.points)
            vertices.push_back(new CVertex(p));
        // The set walks by address; fill it so that the order is the list's.
        std::vector<CVertex*> sorted = vertices;
        std::sort(sorted.begin(), sorted.end());
        // The vertex at the lowest address gets points[0], the next points[1], and so on.
        for (size_t i = 0; i < sorted.size(); ++i)
            sorted[i]->SetPosition(c.points[i]);
        for (CVertex* pVertex : vertices)
            set.Add(pVertex);
        CEnumVertexSet enumerator(&set);
        CPlane plane;
        EXPECT_EQ(FitPlaneToVertices(&enumerator, plane), c.expected);
        for (CVertex* pVertex : vertices)
            pVertex->Erase();
    }
}

TEST_F(Vertex, ValidityRepairsDuplicatesAndRejectsNullEntries)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(0, 1, 0));
    auto* ab = new CEdge(a, b, false);
    auto* ac = new CEdge(a, c, false);
    // The list is now ab, ac, ab. After the check with 1 it is ab, ac again, so the first entry of
    // a duplicate keeps its place.
    a->AddEdge(ab, false);
    CValidityStatusMap statuses;
    EXPECT_EQ(a->CheckValidity(0, &statuses), 1);
    statuses.clear();
    EXPECT_EQ(a->CheckValidity(1, &statuses), 0);
    ASSERT_EQ(a->CountEdges(), 2);
    EXPECT_EQ(a->GetEdge(0), ab);
    EXPECT_EQ(a->GetEdge(1), ac);
    a->AddEdge(nullptr, false);
    statuses.clear();
    EXPECT_EQ(a->CheckValidity(2, &statuses), 3);
    // The null entry goes before the edges are erased, so the list is whole again for the
    // clean-up.
    a->RemoveEdge(nullptr, false);
    ClearMessageLog();
    ab->Erase();
    ac->Erase();
}

} // namespace
