/*
 * Checks the geometry queries: which points lie on a face, which entities meet at a point or on a
 * plane, which faces a set of edges has in common, and how a loop that doubles back on itself is
 * cut. Each test builds its edges and faces in the root component through the fixture's helpers,
 * runs a query on them and compares counts or pointers. The queries write into vectors the test
 * owns, so a vector used again is cleared first where leftovers would spoil the count.
 */
#include "model/algorithms/geomutil.h"

#include <gtest/gtest.h>

#include "model/entity/instancepath.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace tavrel::geometry;

namespace
{

class GeometryFinder : public TopologyTest
{
public:
    // A 6 by 6 square in z = 0 with a 2 by 2 hole from (2, 2) to (4, 4). The hole's loop is built
    // with the face's own normal, so both loops lie in one plane.
    CFace* FaceWithHole()
    {
        CFace* pFace = Polygon({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}});
        std::vector<CEdge*> hole = Ring({{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
        pFace->AddLoop(new CLoop(4, hole.data(), CVector3d(pFace->GetNormal())));
        return pFace;
    }
};

TEST_F(GeometryFinder, PointsOnFacesAndPaths)
{
    CFace* pFace = FaceWithHole();
    struct Case
    {
        CPoint3d p;
        bool bOn;
    };
    // Boundaries count as on the face: (3, 2, 0) lies on the hole's edge and (0, 0, 0) on an outer
    // corner. (3, 3, 0) is inside the hole, and a height of 0.01 is already off the plane.
    const Case cases[] = {
        {{1, 1, 0}, true}, {{3, 2, 0}, true},     {{3, 3, 0}, false},
        {{0, 0, 0}, true}, {{1, 1, 0.01}, false}, {{7, 1, 0}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CGeometryFinder::IsPointOnFace(c.p, pFace), c.bOn) << c.p;
        CInstancePath path;
        EXPECT_EQ(CGeometryFinder::FindPathToPoint(c.p, pFace, path), c.bOn ? 1 : 0) << c.p;
        EXPECT_EQ(path.GetDepth(), c.bOn ? 1 : 0);
    }
    std::vector<CInstancePath> paths;
    CGeometryFinder::FindPathsToPoint(CPoint3d(1, 0, 0), Root(), paths);
    // The outer edge under the point and the face.
    EXPECT_EQ(paths.size(), 2u);
}

TEST_F(GeometryFinder, CollectAtPointGivesEachVertexAndEdgeOnce)
{
    // Three faces around the corner (1, 1, 1) of a unit cube.
    kvtest::Topology cube = kvtest::BuildUnitCube();
    for (CEdge* pEdge : cube.m_edges)
        Root()->AddEntity(pEdge);
    for (CFace* pFace : cube.m_faces)
        Root()->AddEntity(pFace);
    std::vector<CVertex*> vertices;
    std::vector<CEdge*> edges;
    std::vector<CFace*> faces;
    CGeometryFinder::CollectAtPoint(CPoint3d(1, 1, 1), Root(), &vertices, &edges, &faces);
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(edges.size(), 3u);
    EXPECT_EQ(faces.size(), 3u);

    // A loose edge: the middle gives the edge only, and nothing when only vertices are wanted.
    CEdge* pLoose = Edge({5, 0, 0}, {7, 0, 0});
    vertices.clear();
    edges.clear();
    CGeometryFinder::CollectAtPoint(CPoint3d(6, 0, 0), Root(), &vertices, &edges, nullptr);
    EXPECT_TRUE(vertices.empty());
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0], pLoose);
    // With the edge vector null as well, a point in the middle of an edge has nothing to report,
    // as it is no vertex.
    edges.clear();
    CGeometryFinder::CollectAtPoint(CPoint3d(6, 0, 0), Root(), &vertices, nullptr, nullptr);
    EXPECT_TRUE(vertices.empty());

    faces.clear();
    // The plane 0x + 0y + 1z - 1 = 0 is z = 1, the top of the cube: four corners, four edges and
    // one face. The loose edge at z = 0 stays out.
    CGeometryFinder::CollectOnPlane(Root(), CPlane(0, 0, 1, -1), &vertices, &edges, &faces);
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(edges.size(), 4u);
    EXPECT_EQ(faces.size(), 1u);
}

TEST_F(GeometryFinder, CommonFacesOfEdges)
{
    CFace* pFirst = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    CFace* pSecond = Polygon({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}});
    std::vector<CEdge*> sides;
    std::unique_ptr<CEnumEdge> pEdges(pFirst->EnumEdges());
    CEdge* pEdge = nullptr;
    while (pEdges->Next(pEdge))
        sides.push_back(pEdge);
    std::vector<CFace*> faces;
    EXPECT_EQ(FindCommonFaces(4, sides.data(), faces), 1);
    EXPECT_EQ(faces, std::vector<CFace*>{pFirst});
    CEdge* mixed[] = {sides[0], pSecond->GetOuterLoop()->GetFirstEdgeUse()->GetEdge()};
    EXPECT_EQ(FindCommonFaces(2, mixed, faces), 0);
    // A count of zero answers 0 and leaves the caller's vector as it was, so the face put in here
    // is still there afterwards.
    faces = {pSecond};
    EXPECT_EQ(FindCommonFaces(0, mixed, faces), 0);
    EXPECT_EQ(faces.size(), 1u);
}

TEST_F(GeometryFinder, PartialSpikeIsCutAway)
{
    // A -> B -> A' with A' between A and B: the loop runs out to B and half way back.
    auto* pA = new CVertex(CPoint3d(0, 0, 0));
    auto* pB = new CVertex(CPoint3d(4, 0, 0));
    auto* pMid = new CVertex(CPoint3d(2, 0, 0));
    auto* pC = new CVertex(CPoint3d(2, 3, 0));
    // The second edge lies on top of the first one's far half. With the stretch from x = 2 to x =
    // 4 cut away, a triangle of base 2 and height 3 is left, hence three edges and an area of 3.
    CEdge* ring[] = {Edge(pA, pB), Edge(pB, pMid), Edge(pMid, pC), Edge(pC, pA)};
    auto* pFace = static_cast<CFace*>(Root()->AddEntity(new CFace(4, ring, CPlane(0, 0, 1, 0))));
    EXPECT_TRUE(RemoveLoopSpikes(pFace, Root()));
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 3);
    EXPECT_NEAR(pFace->GetArea(), 3.0, 1e-9);
    EXPECT_EQ(kvtest::CheckRings({pFace}), std::vector<std::string>());
    // B is no corner of the face any more.
    EXPECT_FALSE(pB->HasFace(pFace));
}

} // namespace
