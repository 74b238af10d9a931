#include <gtest/gtest.h>

#include "model/entity/entityset.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "tests/support/modeltesting.h"
#include "tests/support/planartesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

// Every edge shared by two faces is walked in opposite directions.
bool IsConsistent(const std::vector<CFace*>& faces)
{
    for (CFace* pFace : faces)
    {
        CEnumEdgeUseFace uses(pFace);
        CEdgeUse* pUse = nullptr;
        while (uses.Next(pUse))
        {
            CEdgeUse* pPartner = pUse->GetPartner();
            if (pPartner != pUse && pUse->GetEdge()->CountEdgeUses() == 2 &&
                pPartner->IsReversed() == pUse->IsReversed())
                return false;
        }
    }
    return true;
}

class Orient : public CheckedModelTest
{
protected:
    ~Orient() override { m_cube.Erase(); }
    Topology m_cube = BuildUnitCube();
};

TEST_F(Orient, BoxWithMixedFacesTurnsLikeTheSeed)
{
    ASSERT_TRUE(IsConsistent(m_cube.m_faces));
    // Three faces turned inside out.
    for (int i : {1, 2, 5})
        m_cube.m_faces[i]->Reverse();
    ASSERT_FALSE(IsConsistent(m_cube.m_faces));
    CEntitySet visited;
    m_cube.m_faces[0]->OrientConnectedFaces(visited);
    EXPECT_EQ(visited.size(), 6);
    EXPECT_TRUE(IsConsistent(m_cube.m_faces));
    // The seed kept its side: every normal points out again.
    EXPECT_NEAR(m_cube.m_faces[0]->GetNormal().Z(), -1.0, 1e-12);
    EXPECT_NEAR(m_cube.m_faces[1]->GetNormal().Z(), 1.0, 1e-12);
    EXPECT_EQ(CheckRings(m_cube.m_faces), std::vector<std::string>());

    // A second run finds nothing to do; visited faces are never reached again.
    std::vector<CPlane> planes;
    for (CFace* pFace : m_cube.m_faces)
        planes.push_back(pFace->GetPlane());
    m_cube.m_faces[3]->OrientConnectedFaces();
    m_cube.m_faces[1]->Reverse();
    m_cube.m_faces[2]->OrientConnectedFaces(visited);
    EXPECT_FALSE(IsConsistent(m_cube.m_faces));
    for (size_t i = 0; i < planes.size(); ++i)
    {
        if (i != 1)
        {
            EXPECT_TRUE(m_cube.m_faces[i]->GetPlane().IsEqual(planes[i], true, 0.0)) << i;
        }
    }
}

TEST_F(Orient, SeedFromAnInvertedFaceTurnsTheRest)
{
    m_cube.m_faces[4]->Reverse();
    m_cube.m_faces[4]->OrientConnectedFaces();
    EXPECT_TRUE(IsConsistent(m_cube.m_faces));
    EXPECT_NEAR(m_cube.m_faces[0]->GetNormal().Z(), 1.0, 1e-12);
}

TEST_F(Orient, OrientNeighboursMarksAndQueues)
{
    m_cube.m_faces[2]->Reverse();
    std::vector<CFace*> queue;
    m_cube.m_faces[0]->OrientNeighbours(queue);
    EXPECT_EQ(queue.size(), 4u);
    while (!queue.empty())
    {
        CFace* pFace = queue.back();
        queue.pop_back();
        pFace->OrientNeighbours(queue);
    }
    EXPECT_TRUE(IsConsistent(m_cube.m_faces));
    for (CFace* pFace : m_cube.m_faces)
    {
        EXPECT_EQ(pFace->GetSearchMark(), 1);
        pFace->SetSearchMark(0);
    }
}

class OrientFan : public PlanarTest
{
};

TEST_F(OrientFan, ThreeFacesAtOneEdgeAreEachReachedOnce)
{
    // A floor and three walls on one edge: one upright, two leaning.
    CFace* pSeed = Face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    CFace* pFlat = Face({{0, 0, 0}, {0, 4, 0}, {-4, 4, 0}, {-4, 0, 0}});
    CFace* pSteep = Face({{0, 0, 0}, {0, 4, 0}, {-1, 4, 4}, {-1, 0, 4}}, CPlane(4, 0, 1, 0));
    CFace* pUp = Face({{0, 4, 0}, {0, 0, 0}, {0, 0, 4}, {0, 4, 4}}, CPlane(1, 0, 0, 0));
    // All three walk the shared edge the same way the seed does.
    pFlat->Reverse();
    CEntitySet visited;
    pSeed->OrientConnectedFaces(visited);
    EXPECT_EQ(visited.size(), 4);
    CEdge* pShared = E({0, 0, 0}, {0, 4, 0});
    bool bSeedReversed = pShared->GetEdgeUseOnFace(pSeed)->IsReversed();
    for (CFace* pFace : {pFlat, pSteep, pUp})
        EXPECT_NE(pShared->GetEdgeUseOnFace(pFace)->IsReversed(), bSeedReversed);
    // The neighbour nearest the seed's plane faces the same way.
    EXPECT_NEAR(pFlat->GetNormal().Z(), 1.0, 1e-12);
}

} // namespace
