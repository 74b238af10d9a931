/*
 * Checks the making of faces from edges and their nesting in one another. FindFaces starts from a
 * single edge and either divides a face, joins two of its loops, or closes loose edges into a new
 * face, while MakeFaceFromEdges takes a complete edge list and answers with a status. Faces found
 * by FindFaces wait in the finder until AddFacesTo puts them into a component. NestNewFace handles
 * a face already in the component, turning outlines into holes of the faces around them. Ring
 * checks after the edits confirm that the loops are still properly linked.
 */
#include "model/algorithms/facefinder.h"

#include <gtest/gtest.h>

#include <functional>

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

class FaceFinder : public TopologyTest
{
};

TEST_F(FaceFinder, DiagonalSplitsARectangle)
{
    CFace* pFace = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
    // The diagonal parts the area of 8 into two halves of 4: the old face keeps one and the new
    // face gets the other.
    CEdge* pDiagonal = Edge(Corner(pFace, 0), Corner(pFace, 2));
    CFaceFinder finder(Root());
    EXPECT_TRUE(finder.FindFaces(pDiagonal, false));
    ASSERT_EQ(finder.GetNumFaces(), 1);
    CFace* pNew = finder.GetFace(0);
    // With one face found, 0 is the sole valid index, and these two lie just past either end. The
    // getter reports the failed check on stderr and returns null instead of stopping the program.
    for (int index : {1, -1})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(finder.GetFace(index), nullptr) << index;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      "failed assertion `0 <= nIndex && nIndex < (int) m_faces.size()'"),
                  std::string::npos)
            << index;
    }
    // The pointer fetched earlier stays good: the finder hands over the same face object.
    finder.AddFacesTo(Root());
    EXPECT_NEAR(pFace->GetArea(), 4.0, 1e-9);
    EXPECT_NEAR(pNew->GetArea(), 4.0, 1e-9);
    // One use for each of the two faces that now meet along the diagonal.
    EXPECT_EQ(pDiagonal->CountEdgeUses(), 2);
    EXPECT_EQ(kvtest::CheckRings({pFace, pNew}), std::vector<std::string>());
}

TEST_F(FaceFinder, EdgeFromOuterLoopToHoleJoinsTheLoops)
{
    CFace* pFace = Polygon({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}});
    CLoop* pHole = Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    CVertex* pHoleCorner = pHole->GetFirstEdgeUse()->GetStart();
    CVertex* pOuterCorner = nullptr;
    // The loop may begin at any corner, so the origin is looked for by position. The fourth corner
    // is the fallback, so the bridge always has a start.
    for (int i = 0; i < 4; ++i)
        if (Corner(pFace, i)->GetPosition().IsEqual(CPoint3d(0, 0, 0), 1e-9) ||
            (pOuterCorner == nullptr && i == 3))
            pOuterCorner = Corner(pFace, i);
    CEdge* pBridge = Edge(pOuterCorner, pHoleCorner);
    CFaceFinder finder(Root());
    EXPECT_TRUE(finder.FindFaces(pBridge, false));
    // The bridge encloses no new area: it links the hole to the outer loop, making one loop out of
    // two.
    EXPECT_EQ(finder.GetNumFaces(), 0);
    EXPECT_EQ(pFace->CountLoops(), 1);
    // The outline covers 36 and the former hole 4. Joining the loops must not change the area.
    EXPECT_NEAR(pFace->GetArea(), 32.0, 1e-9);
    EXPECT_EQ(kvtest::CheckRings({pFace}), std::vector<std::string>());
}

TEST_F(FaceFinder, LooseEdgesCloseFacesAsAsked)
{
    struct Case
    {
        const char* name;
        bool bOnFace;
        // When set, loose edges are closed only where a face already surrounds them, so the
        // triangle on bare ground gives nothing while the same one on a face does.
        bool bInsideOnly;
        int faces;
    };
    const Case cases[] = {
        {"ground triangle", false, false, 1},
        {"ground triangle, inside only", false, true, 0},
        {"triangle on a face, inside only", true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each begins with an emptied root and a new operation.
        Root()->EraseAll();
        NextOperation();
        CFace* pBig = c.bOnFace ? Polygon({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}) : nullptr;
        std::vector<CEdge*> triangle = Ring({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        CFaceFinder finder(Root());
        finder.FindFaces(triangle[2], c.bInsideOnly);
        ASSERT_EQ(finder.GetNumFaces(), c.faces);
        // With no faces found, index 0 would be out of range too.
        if (c.faces == 0)
            continue;
        CFace* pNew = finder.GetFace(0);
        if (pBig == nullptr)
        {
            // The triangle runs counter-clockwise about +z, yet on bare ground at z = 0 the new
            // face looks down.
            EXPECT_TRUE(pNew->GetNormal().IsEqual(CUnitVector3d(0, 0, -1), 1e-9));
        }
        else
        {
            // The surrounding face gains the triangle as a hole, and the new face takes over its
            // normal instead of looking down.
            EXPECT_EQ(pBig->CountLoops(), 2);
            EXPECT_TRUE(pNew->GetNormal().IsEqual(pBig->GetNormal(), 1e-9));
        }
        finder.AddFacesTo(Root());
    }
}

TEST_F(FaceFinder, DanglingChainsMakeNoFace)
{
    CEdge* pFirst = Edge({0, 0, 0}, {1, 0, 0});
    CEdge* pSecond = Edge(pFirst->GetEnd(), new CVertex(CPoint3d(1, 1, 0)));
    CEdge* pThird = Edge(pSecond->GetEnd(), new CVertex(CPoint3d(0, 1, 0)));
    CFaceFinder finder(Root());
    // An end with one edge: false at once.
    EXPECT_FALSE(finder.FindFaces(pFirst, false));
    // Both ends busy, but the chain through them dangles.
    Edge(pSecond->GetStart(), new CVertex(CPoint3d(2, 0, 0)));
    // True means that the search was carried out, not that it found something, so the number of
    // faces has to be asked for as well.
    EXPECT_TRUE(finder.FindFaces(pSecond, false));
    EXPECT_EQ(finder.GetNumFaces(), 0);
    (void)pThird;
}

TEST_F(FaceFinder, MakeFaceFromEdgesAnswersItsStatus)
{
    CFaceFinder finder(Root());
    CFace* pFace = nullptr;
    {
        std::vector<CEdge*> ring = Ring({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
        // The edges are given out of order, since the caller doesn't have to sort them into a
        // ring.
        CEdge* edges[] = {ring[2], ring[0], ring[3], ring[1]};
        EXPECT_EQ(finder.MakeFaceFromEdges(4, edges, &pFace, Root()), kMakeFaceMade);
        ASSERT_NE(pFace, nullptr);
        // The face comes back outside the model. Once it is added, the same edges are recognised
        // below and the existing face is returned instead of a second one.
        Root()->AddEntity(pFace);
        EXPECT_NEAR(pFace->GetArea(), 4.0, 1e-9);
        CEdge* again[] = {ring[0], ring[1], ring[2], ring[3]};
        CFace* pExisting = nullptr;
        EXPECT_EQ(finder.MakeFaceFromEdges(4, again, &pExisting, Root()), kMakeFaceExists);
        EXPECT_EQ(pExisting, pFace);
    }
    {
        std::vector<CEdge*> first = Ring({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}});
        std::vector<CEdge*> second = Ring({{20, 0, 0}, {21, 0, 0}, {21, 1, 0}});
        CEdge* edges[] = {first[0], first[1], first[2], second[0], second[1], second[2]};
        // Each triangle is closed, but six edges in two separate rings are not one outline.
        EXPECT_EQ(finder.MakeFaceFromEdges(6, edges, &pFace, Root()), kMakeFaceNotClosed);
        // The pointer still held the square from above, so this shows that a failure resets it to
        // null.
        EXPECT_EQ(pFace, nullptr);
    }
    {
        // The third corner is raised to z = 1 while the others stay at 0, so the ring closes but
        // no single plane holds it.
        std::vector<CEdge*> twisted = Ring({{30, 0, 0}, {32, 0, 0}, {32, 2, 1}, {30, 2, 0}});
        CEdge* edges[] = {twisted[0], twisted[1], twisted[2], twisted[3]};
        EXPECT_EQ(finder.MakeFaceFromEdges(4, edges, &pFace, Root()), kMakeFaceNotPlanar);
    }
    // Two edges running out and back between the same places can't bound an area, and their number
    // is rejected as such.
    CEdge* two[] = {Edge({40, 0, 0}, {41, 0, 0}), Edge({41, 0, 0}, {40, 0, 0})};
    EXPECT_EQ(finder.MakeFaceFromEdges(2, two, &pFace, Root()), kMakeFaceTooFewEdges);
}

// ---- nesting

TEST_F(FaceFinder, NestingAmongCoplanarFaces)
{
    struct Case
    {
        const char* name;
        // Adds the older faces first and returns the new one last, so that the checks can reach
        // the first older face as Faces()[0].
        std::function<CFace*(FaceFinder&)> build;
        // In these cases it is 1 when an older face takes the new outline as a hole. It stays 0
        // when only the new face gains a hole.
        int result;
        std::function<void(FaceFinder&, CFace*)> check;
    };
    const Case cases[] = {
        {"square inside a larger square",
         [](FaceFinder& t)
         {
             t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
             // These corners run clockwise, against the larger square, so the check on the normals
             // shows that the new face is turned to match.
             return t.Polygon({{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}});
         },
         1,
         [](FaceFinder& t, CFace* pNew)
         {
             CFace* pBig = t.Faces()[0];
             EXPECT_EQ(pBig->CountLoops(), 2);
             EXPECT_TRUE(pNew->GetNormal().IsEqual(pBig->GetNormal(), 1e-9));
         }},
        {"new face around two faces, one in the other's hole",
         [](FaceFinder& t)
         {
             CFace* pRing = t.Polygon({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}});
             t.Hole(pRing, {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
             t.Polygon({{4.5, 4.5, 0}, {5.5, 4.5, 0}, {5.5, 5.5, 0}, {4.5, 5.5, 0}});
             return t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
         },
         0,
         [](FaceFinder& t, CFace* pNew)
         {
             // Only the ring's outer loop becomes a hole of the new face.
             EXPECT_EQ(pNew->CountLoops(), 2);
             // The hole is the full 6 by 6 outline of the ring. The small face within the ring's
             // own hole lies one level deeper and is not cut out again.
             EXPECT_NEAR(pNew->GetArea(), 100.0 - 36.0, 1e-9);
         }},
        {"new face in the hole of a ring",
         [](FaceFinder& t)
         {
             CFace* pRing = t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
             t.Hole(pRing, {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}});
             return t.Polygon({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
         },
         0,
         [](FaceFinder& t, CFace* pNew)
         {
             // The ring already had its hole, and a face that fits inside it adds no further loop.
             EXPECT_EQ(t.Faces()[0]->CountLoops(), 2);
             EXPECT_EQ(pNew->CountLoops(), 1);
         }},
        {"new face around the hole of a ring",
         [](FaceFinder& t)
         {
             CFace* pRing = t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
             t.Hole(pRing, {{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}});
             return t.Polygon({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}});
         },
         1,
         [](FaceFinder& t, CFace* pNew)
         {
             CFace* pRing = t.Faces()[0];
             EXPECT_EQ(pRing->CountLoops(), 2);
             // The ring's old hole of area 4 moves to the new face, and the new 6 by 6 outline
             // takes its place, so the ring still has two loops.
             EXPECT_NEAR(pRing->GetArea(), 100.0 - 36.0, 1e-9);
             EXPECT_EQ(pNew->CountLoops(), 2);
             EXPECT_NEAR(pNew->GetArea(), 36.0 - 4.0, 1e-9);
         }},
        {"a face sharing an edge is never nested",
         [](FaceFinder& t)
         {
             CFace* pBig = t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
             CEdge* pSide = pBig->GetOuterLoop()->GetFirstEdgeUse()->GetEdge();
             CEdge* pA = t.Edge(pSide->GetEnd(), new CVertex(CPoint3d(5, 3, 0)));
             CEdge* pB = t.Edge(pA->GetEnd(), pSide->GetStart());
             // The triangle reuses a side of the big square, so although its tip (5, 3) lies
             // inside, it is a neighbour and no hole is cut for it.
             CEdge* ring[] = {pSide, pA, pB};
             auto* pFace = new CFace(3, ring, CPlane(0, 0, 1, 0));
             return static_cast<CFace*>(t.Root()->AddEntity(pFace));
         },
         0, [](FaceFinder& t, CFace*) { EXPECT_EQ(t.Faces()[0]->CountLoops(), 1); }},
        {"a face off the plane is ignored",
         [](FaceFinder& t)
         {
             t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
             // An offset of 0.002 is enough to count as another plane, although seen from above
             // the square lies within the larger one.
             return t.Polygon({{2, 2, 0.002}, {4, 2, 0.002}, {4, 4, 0.002}, {2, 4, 0.002}});
         },
         0, [](FaceFinder& t, CFace*) { EXPECT_EQ(t.Faces()[0]->CountLoops(), 1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Root()->EraseAll();
        NextOperation();
        CFace* pNew = c.build(*this);
        EXPECT_EQ(CFaceFinder::NestNewFace(pNew, Root()), c.result);
        c.check(*this, pNew);
        // The older faces are checked along with the new one, since nesting edits their loops too.
        EXPECT_EQ(kvtest::CheckRings(Faces()), std::vector<std::string>());
    }
}

} // namespace
