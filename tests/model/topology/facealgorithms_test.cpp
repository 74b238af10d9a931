/*
 * Builds small planar faces from coordinates and checks what CFace computes and changes: point
 * classification, area, ray hits, splitting and joining of loops, neighbour search, and the
 * passing on of layers, materials and glue relationships. Most tests run on a PlanarTest fixture,
 * whose helpers hand back edges by their end points, so naming the same two points again reaches
 * the edge a face already uses. The last test uses a component view fixture instead, because it
 * needs a placed instance with a bounding box. Expected values are small enough to work out by
 * hand from the coordinates.
 */
#include <gtest/gtest.h>

#include "geometry/ray3d.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/relationship.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "tests/support/component_helpers.h"
#include "tests/support/planartesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class FaceAlgorithms : public PlanarTest
{
protected:
    // Axis-aligned square in z = 0 with its lower left corner at (x0, y0), listed
    // counter-clockwise as seen from +z. Square(5, 0, 3) spans x 5 to 8 and y 0 to 3.
    CFace* Square(double x0, double y0, double side)
    {
        return Face({{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}});
    }
};

// The expected codes are 1 for a point inside the face, 2 on an edge, 4 on a vertex, 8 outside the
// loops and 16 off the plane. A hole's boundary counts like the outer one, and a point within the
// hole is outside.
TEST_F(FaceAlgorithms, ClassifyPointAndArea)
{
    CFace* pFace = Square(0, 0, 2);
    Hole(pFace, {{0.5, 0.5, 0}, {1.5, 0.5, 0}, {1.5, 1.5, 0}, {0.5, 1.5, 0}});
    struct Case
    {
        CPoint3d p;
        int expected;
    };
    // With the tolerance of 0.001, a height of 0.002 is off the plane while 0.0005 still counts as
    // lying on it. (1, 1) falls in the hole and so gets the same 8 as (3, 3), which is beyond the
    // square.
    const Case cases[] = {
        {{0.25, 0.25, 0}, 1},      {{1, 1, 0}, 8}, {{1, 0.5, 0}, 2}, {{1.5, 1.5, 0}, 4},
        {{0.25, 0.25, 0.002}, 16}, {{3, 3, 0}, 8}, {{2, 1, 0}, 2},   {{0.25, 0.25, 0.0005}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pFace->ClassifyPoint(c.p, 0.001, false), c.expected)
            << c.p.X() << "," << c.p.Y() << "," << c.p.Z();
    // The 2 by 2 square has area 4 and the hole takes away 1. Scaling by 2 multiplies the area by
    // four, from 3 to 12.
    EXPECT_DOUBLE_EQ(pFace->GetArea(), 3.0);
    CTransformation twice = CTransformation::Scaling(2.0);
    EXPECT_DOUBLE_EQ(pFace->GetArea(&twice), 12.0);
    EXPECT_EQ(pFace->GetDominantAxis(), 0);
}

TEST_F(FaceAlgorithms, RaysMeetThePlaneAndPickInsideTheLoops)
{
    CFace* pFace = Square(0, 0, 2);
    CPoint3d hit;
    // This ray passes beside the square, which ends at x = 2. Intersect works on the unbounded
    // plane and still reports 1 with a hit at (5, 5, 0), whereas IntersectPickRay also demands a
    // point within the loops. A ray parallel to the plane yields 4.
    CRay3d outside(CPoint3d(5, 5, 3), CUnitVector3d(0, 0, -1));
    EXPECT_EQ(pFace->Intersect(outside, hit), 1);
    EXPECT_TRUE(hit.IsEqual(CPoint3d(5, 5, 0), 1e-12));
    EXPECT_EQ(pFace->Intersect(CRay3d(CPoint3d(5, 5, 3), CUnitVector3d(1, 0, 0)), hit), 4);
    EXPECT_FALSE(pFace->IntersectPickRay(outside));

    // The face is 3 units along this ray, so a limit of 1e30 accepts the hit and a limit of 2.0
    // rejects it.
    CRay3d down(CPoint3d(1, 1, 3), CUnitVector3d(0, 0, -1));
    EXPECT_TRUE(pFace->IntersectPickRay(down, 1e30, hit, 0.001, true));
    EXPECT_TRUE(hit.IsEqual(CPoint3d(1, 1, 0), 1e-12));
    // Too short a ray, a face behind the ray, and a hidden face.
    EXPECT_FALSE(pFace->IntersectPickRay(down, 2.0, hit, 0.001, true));
    EXPECT_FALSE(
        pFace->IntersectPickRay(CRay3d(CPoint3d(1, 1, -3), CUnitVector3d(0, 0, -1)), 1e30, hit, 0.001, true));
    // The last argument decides whether the hidden state matters: with true a hidden face is
    // passed over, with false it is still hit.
    pFace->SetHidden(true);
    EXPECT_FALSE(pFace->IntersectPickRay(down, 1e30, hit, 0.001, true));
    EXPECT_TRUE(pFace->IntersectPickRay(down, 1e30, hit, 0.001, false));
}

TEST_F(FaceAlgorithms, SplitLoopAtEdgeMakesAFaceOfAnOuterPiece)
{
    // Two squares joined through one edge walked out and back: splitting there leaves two faces.
    std::vector<CEdge*> ring = {E({0, 0, 0}, {2, 0, 0}), E({2, 0, 0}, {2, 2, 0}), E({2, 2, 0}, {3, 3, 0}),
                                E({3, 3, 0}, {5, 3, 0}), E({5, 3, 0}, {5, 5, 0}), E({5, 5, 0}, {3, 5, 0}),
                                E({3, 5, 0}, {3, 3, 0}), E({2, 2, 0}, {3, 3, 0}), E({2, 2, 0}, {0, 2, 0}),
                                E({0, 2, 0}, {0, 0, 0})};
    auto* pLoop = new CLoop();
    // The count must match the ring's size. The edge (2,2)-(3,3) fills two of the ten places, once
    // on the way out to the second square and once on the way back.
    pLoop->AppendEdgeUses(nullptr, 10, ring.data());
    CFace* pFace = Keep(new CFace(CPlane(0, 0, 1, 0), pLoop));
    CLoop* pNew = pFace->SplitLoopAtEdge(E({2, 2, 0}, {3, 3, 0}));
    ASSERT_NE(pNew, nullptr);
    // The new loop becomes the outer loop of a face of its own, reached through the loop. The
    // bridge edge loses both uses, and the two 2 by 2 squares keep an area of 4 apiece.
    CFace* pOther = Keep(pNew->GetFace());
    ASSERT_NE(pOther, pFace);
    EXPECT_DOUBLE_EQ(pFace->GetArea(), 4.0);
    EXPECT_DOUBLE_EQ(pOther->GetArea(), 4.0);
    EXPECT_EQ(E({2, 2, 0}, {3, 3, 0})->CountEdgeUses(), 0);
    EXPECT_EQ(CheckRings({pFace, pOther}), std::vector<std::string>());
}

// Two ways of removing a shared edge: a hole with the outer loop, then a hole with another hole.
TEST_F(FaceAlgorithms, LoopsJoinAcrossASharedEdge)
{
    // A hole touching the outer boundary along an edge: joining the two loops there opens a notch.
    CFace* pFace = Face({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    CLoop* pHole = Hole(pFace, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    // The hole's edges (0,2)-(0,0) and (0,0)-(2,0): the second is shared with the outer loop.
    CEdge* pShared = E({0, 0, 0}, {2, 0, 0});
    CEdgeUse* pOuterUse = pShared->GetEdgeUseOfLoop(pFace->GetOuterLoop());
    CEdgeUse* pHoleUse = pShared->GetEdgeUseOfLoop(pHole);
    // The outer loop survives although the hole's use is passed first. The hole's 2 by 2 area is
    // now cut from the boundary, so the area is 16 - 4 = 12.
    CLoop* pKept = pFace->JoinLoopsAtEdge(pHoleUse, pOuterUse);
    EXPECT_EQ(pKept, pFace->GetOuterLoop());
    EXPECT_EQ(pFace->CountLoops(), 1);
    EXPECT_EQ(pShared->CountEdgeUses(), 0);
    EXPECT_DOUBLE_EQ(pFace->GetArea(), 12.0);

    CFace* pTwoHoles = Square(10, 0, 10);
    CLoop* pA = Hole(pTwoHoles, {{12, 2, 0}, {14, 2, 0}, {14, 4, 0}, {12, 4, 0}});
    CLoop* pB = Hole(pTwoHoles, {{14, 2, 0}, {16, 2, 0}, {16, 4, 0}, {14, 4, 0}});
    // The holes share the edge at x = 14. Merging drops both uses of it, leaving 4 + 4 - 2 = 6
    // edges in the first hole's loop. The loops left are the outer one and a 4 by 2 hole, hence
    // 100 - 8 = 92.
    EXPECT_TRUE(pTwoHoles->MergeLoops(pA, pB, nullptr));
    EXPECT_EQ(pTwoHoles->CountLoops(), 2);
    EXPECT_EQ(pA->CountEdges(), 6);
    EXPECT_DOUBLE_EQ(pTwoHoles->GetArea(), 92.0);
    EXPECT_EQ(CheckRings({pTwoHoles}), std::vector<std::string>());
}

TEST_F(FaceAlgorithms, NeighboursAcrossAnEdge)
{
    CFace* pFloor = Square(0, 0, 4);
    // Stands on x = 4, so floor, wall and flat square all meet at the edge (4,0)-(4,4).
    CFace* pWall = Face({{4, 0, 0}, {4, 4, 0}, {4, 4, 4}, {4, 0, 4}}, CPlane(1, 0, 0, -4));
    CFace* pFlat = Square(4, 0, 4);
    CEdgeUse* pUse = E({4, 0, 0}, {4, 4, 0})->GetEdgeUseOnFace(pFloor);
    // The coplanar square is expected here, not the upright wall on the same edge.
    EXPECT_EQ(pFloor->FindNextFaceAround(pUse), pFlat);
    EXPECT_NE(pWall, nullptr);
    EXPECT_DOUBLE_EQ(pFloor->MaxDistanceFromEdgeLine(E({0, 0, 0}, {4, 0, 0})), 4.0);
    // The result is 1 for a shared edge, 2 when the faces meet in a corner, here (0, 0), and 0
    // without contact.
    EXPECT_EQ(pFloor->FindLoopContact(pFlat), 1);
    EXPECT_EQ(pFloor->FindLoopContact(Square(-4, -4, 4)), 2);
    EXPECT_EQ(pFloor->FindLoopContact(Square(20, 20, 1)), 0);
}

// A null layer is the default layer and gives way to a named one whatever the sizes. When both
// faces have a named layer, the one on the larger face wins, here area 9 against 1.
TEST_F(FaceAlgorithms, LayersGoToTheLargerFace)
{
    CLayer walls;
    walls.SetName(u"Walls");
    CLayer roof;
    roof.SetName(u"Roof");
    CFace* pSmall = Square(0, 0, 1);
    CFace* pLarge = Square(5, 0, 3);
    struct Case
    {
        const char* name;
        CLayer* pMine;
        CLayer* pOther;
        CFace* pFrom;
        CLayer* pExpected;
    };
    const Case cases[] = {
        {"the other face on the default layer", &walls, nullptr, pLarge, &walls},
        {"this face on the default layer", nullptr, &roof, pSmall, &roof},
        {"a larger other face", &walls, &roof, pLarge, &roof},
        {"a smaller other face", &walls, &roof, pSmall, &walls},
    };
    for (const Case& c : cases)
    {
        // The receiving face is the one that is not pFrom. Both layers are set anew for every
        // case, since the call under test changes the receiver's.
        CFace* pThis = c.pFrom == pLarge ? pSmall : pLarge;
        pThis->SetLayer(c.pMine);
        c.pFrom->SetLayer(c.pOther);
        pThis->TakeLayerFrom(c.pFrom);
        EXPECT_EQ(pThis->GetLayer(), c.pExpected) << c.name;
    }
    // The layers are local objects, so the faces must let go of them before they are destroyed at
    // the end of the test.
    pSmall->SetLayer(nullptr);
    pLarge->SetLayer(nullptr);
}

TEST_F(FaceAlgorithms, GluedElementsFollowTheFaceTheyStandOn)
{
    auto* pComponent = new CComponent;
    // The corners at (4, 0) and (4, 4) give the cut edge existing vertices to end on.
    CFace* pFace = Face({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}, {0, 4, 0}});
    pFace->SetParent(pComponent);
    // Two small faces above the left and the right half stand for glued instances.
    CFace* pLeftThing = Square(1, 1, 1);
    CFace* pRightThing = Square(6, 1, 1);
    auto glue = [&](CFace* pDriven)
    {
        auto* pRelationship = new CRelationship;
        pRelationship->SetDriving(pFace);
        pRelationship->SetDriven(pDriven);
        pComponent->GetRelationships()->AddRelationship(pRelationship);
        return pRelationship;
    };
    CRelationship* pLeftGlue = glue(pLeftThing);
    CRelationship* pRightGlue = glue(pRightThing);
    CEdge* pCut = E({4, 0, 0}, {4, 4, 0});
    CFace* pNew = Keep(pFace->SplitAlongEdges(1, &pCut, pFace->GetOuterLoop()));
    ASSERT_NE(pNew, nullptr);
    // Which half stays in pFace is not assumed. The probe (1, 3) lies left of the cut at x = 4, so
    // the face that contains it is the left one.
    CFace* pLeft = pFace->ClassifyPoint(CPoint3d(1, 3, 0), 0.001, true) == 1 ? pFace : pNew;
    CFace* pRight = pLeft == pFace ? pNew : pFace;
    EXPECT_EQ(pLeftGlue->GetDriving(), pLeft);
    EXPECT_EQ(pRightGlue->GetDriving(), pRight);

    // Merging back hands the other face's relationships to the face that stays.
    pNew->SetParent(pComponent);
    pFace->MergeWith(pNew, pCut);
    EXPECT_EQ(pLeftGlue->GetDriving(), pFace);
    EXPECT_EQ(pRightGlue->GetDriving(), pFace);
    EraseFace(pNew);
    // The parent is cleared first so that the face does not keep pointing at an erased component.
    pFace->SetParent(nullptr);
    pComponent->Erase();
}

TEST_F(FaceAlgorithms, TakeMaterialsFromALargerFaceWithItsTexturePlacement)
{
    CFace* pSmall = Square(0, 0, 1);
    CFace* pLarge = Square(5, 0, 3);
    auto* pOld = new CMaterial;
    auto* pNew = new CMaterial;
    auto* pBack = new CMaterial;
    pSmall->SetMaterial(pOld);
    pLarge->SetMaterial(pNew);
    pLarge->SetBackMaterial(pBack);
    CFaceTextureSide placed;
    CMatrix3x3 shift;
    shift[6] = 0.25;
    placed.SetMatrix(shift, true);
    CFaceTextureCoords::SetSide(pLarge, true, &placed);

    // Nothing comes from a smaller face, and nothing copies from a face without a placement.
    pLarge->TakeMaterialsFrom(pSmall);
    EXPECT_EQ(pLarge->GetMaterial(), pNew);
    EXPECT_FALSE(pLarge->CopyTextureCoords(pSmall, true));

    // The front takes the other's material and front placement; without a back material of its
    // own the back stays bare.
    pSmall->TakeMaterialsFrom(pLarge);
    EXPECT_EQ(pSmall->GetMaterial(), pNew);
    EXPECT_EQ(pSmall->GetBackMaterial(), nullptr);
    const CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pSmall);
    ASSERT_NE(pCoords, nullptr);
    EXPECT_TRUE(pCoords->GetSide(true) == placed);
    EXPECT_TRUE(pCoords->IsSideEmpty(false));

    // The small face now uses pNew as well, so both faces drop their materials before the test
    // erases them.
    pSmall->SetMaterial(nullptr);
    pLarge->SetMaterial(nullptr);
    pLarge->SetBackMaterial(nullptr);
    for (CMaterial* p : {pOld, pNew, pBack})
        p->Erase();
}

} // namespace

namespace
{

class FaceGlueTransfer : public kvtest::ComponentViewTest
{
};

// Compares the two transfer methods on one layout where they must disagree: TransferGluedInstances
// moves the window to the other face, TransferGluedInstancesByCentre leaves it on the wall.
TEST_F(FaceGlueTransfer, OpeningsFollowTheirDefinitionsCentre)
{
    // A window whose outline sits off its origin, turning to the camera: its bounding box is widened
    // around the origin, so the box's centre lies elsewhere than the opening it cuts.
    CComponentDefinition* pWindow = Definition(u"Window");
    FaceIn(pWindow, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
    {
        CUndoSuspend suspend(true);
        pWindow->GetBehavior()->SetCutOpening(true);
        pWindow->GetBehavior()->SetAlwaysFaceCamera(true);
    }
    struct Case
    {
        const char* name;
        bool bByCentre;
        bool bMoves;
    };
    for (const Case& c : {Case{"by the opening", false, true}, Case{"by the box centre", true, false}})
    {
        SCOPED_TRACE(c.name);
        CFace* pWall = Square(0, 0, 10);
        CFace* pRight = Face({{5.5, 1, 0}, {9.5, 1, 0}, {9.5, 9, 0}, {5.5, 9, 0}});
        // Placed at (5, 5), the outline covers 6 to 7 in x and y. Its centre (6.5, 6.5) lies
        // within pRight, which starts at x = 5.5.
        CComponentInstance* pInstance = Place(pWindow, Root(), Move(5, 5, 0));
        auto* pGlue = new CRelationship;
        {
            CUndoSuspend suspend(true);
            pGlue->SetDriving(pWall);
            pGlue->SetDriven(pInstance);
            Root()->GetRelationships()->AddRelationship(pGlue);
        }
        // Precondition for the comparison: if the box centre were inside pRight, both methods
        // could move the instance and the cases would no longer tell them apart.
        ASSERT_FALSE(pRight->ClassifyPoint(pInstance->GetBoundingBox().GetCenter(), 0.001, true) == 1);
        if (c.bByCentre)
            pWall->TransferGluedInstancesByCentre(pRight);
        else
            pWall->TransferGluedInstances(pRight);
        EXPECT_EQ(pGlue->GetDriving(), c.bMoves ? pRight : pWall);
    }
}

} // namespace
