/*
 * Runs intersection, union, subtraction and splitting on pairs of coplanar faces and checks the
 * status, the relation found between the boundaries, and the area and loop count of the resulting
 * faces. The fixture builds the operands in a model's root component, and the operation may edit
 * them, dropping short edges or adding crossing points. The operation holds one result face, and
 * enumerating it yields separate faces, which the caller adopts by adding them to the model. Two
 * later tests plant a hand-made result face with SetResultFace, so that loop splitting is tried
 * without a boolean operation before it.
 */
#include "model/algorithms/boolface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

namespace
{

class BoolFaceTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pModel = new CKorvantaModel; }
    void TearDown() override
    {
        // The root is emptied while the model still exists. This takes the operands and the
        // adopted result faces with it, so the tests don't erase those themselves.
        m_pModel->GetRootComponent()->EraseAll();
        delete m_pModel;
    }
    CComponent* Root() { return m_pModel->GetRootComponent(); }

    // A face over new vertices (counter-clockwise about +z unless given reversed), in the model.
    CFace* Face(const std::vector<CPoint3d>& points)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        // The modulo closes the ring: with four vertices the last edge runs from index 3 back to
        // index 0.
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], true));
        CPlane plane;
        plane.SetFromPolygon(points.data(), static_cast<int>(points.size()));
        auto* pFace = new CFace(static_cast<int>(edges.size()), edges.data(), plane);
        std::vector<CEntity*> entities{pFace};
        Root()->AddEntities(entities);
        return pFace;
    }
    CFace* Square(double x0, double y0, double x1, double y1, double z = 0.0)
    {
        return Face({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    }
    // Areas of the faces the result makes, with their loop counts; the faces go into the model.
    std::vector<std::pair<double, int>> ResultFaces(CBoolFace& op)
    {
        std::vector<std::pair<double, int>> out;
        // The enumerator is deleted on return and erases faces nobody adopted, so each face must
        // be added to the root inside the loop.
        std::unique_ptr<CEnumFaceBool> faces(op.GetResultFaces(true));
        CFace* pFace = nullptr;
        while (faces->Next(pFace))
        {
            out.emplace_back(pFace->GetArea(), pFace->CountLoops());
            Root()->AddEntity(pFace);
        }
        // Sorting by area, then loop count, frees the expected lists from the order in which the
        // enumerator yields the faces.
        std::sort(out.begin(), out.end());
        return out;
    }

    // As a member it is constructed before SetUp creates the model and destroyed after TearDown
    // deletes it, so it spans the model's whole life.
    CUndoSuspend m_noUndo;
    CKorvantaModel* m_pModel = nullptr;
};

using Faces = std::vector<std::pair<double, int>>;

TEST_F(BoolFaceTest, IdenticalSquaresShareTheirBoundary)
{
    struct Case
    {
        int mode;
        Faces expected;
    };
    for (const Case& c : {Case{CBoolFace::kIntersect, {{1.0, 1}}}, Case{CBoolFace::kUnite, {{1.0, 1}}},
                          Case{CBoolFace::kSubtract, {}}})
    {
        CBoolFace op;
        EXPECT_EQ(op.Combine(Square(0, 0, 1, 1), Square(0, 0, 1, 1), c.mode, nullptr), CBoolFace::kSuccess);
        // The relation describes the two boundaries and is the same for the three modes. Only the
        // result differs: subtracting a face from its equal succeeds with an empty list of faces.
        EXPECT_EQ(op.GetRelation(), CBoolFace::kSameBoundary);
        EXPECT_EQ(ResultFaces(op), c.expected) << c.mode;
    }
}

TEST_F(BoolFaceTest, SquaresSharingASideTouch)
{
    {
        CBoolFace op;
        EXPECT_EQ(op.Unite(Square(0, 0, 1, 1), Square(1, 0, 2, 1), nullptr), CBoolFace::kSuccess);
        EXPECT_EQ(op.GetRelation(), CBoolFace::kTouching);
        // One rectangle: the shared side, used both ways, is dropped.
        EXPECT_EQ(ResultFaces(op), (Faces{{2.0, 1}}));
    }
    {
        CBoolFace op;
        // A shared side has no area, so the intersection succeeds with zero faces. Success
        // therefore doesn't promise that there is a face to fetch.
        EXPECT_EQ(op.Intersect(Square(0, 0, 1, 1), Square(1, 0, 2, 1), nullptr), CBoolFace::kSuccess);
        EXPECT_EQ(op.CountResultFaces(), 0);
    }
    {
        CBoolFace op;
        EXPECT_EQ(op.Subtract(Square(0, 0, 1, 1), Square(1, 0, 2, 1), nullptr), CBoolFace::kSuccess);
        // The neighbour covers nothing of the first square, which comes out whole with area 1 and
        // a single loop.
        EXPECT_EQ(ResultFaces(op), (Faces{{1.0, 1}}));
    }
}

TEST_F(BoolFaceTest, ANestedSquareOverlaps)
{
    struct Case
    {
        int mode;
        Faces expected;
    };
    // Intersection: the small square; union: the large one; difference: the large one with a hole.
    for (const Case& c : {Case{CBoolFace::kIntersect, {{1.0, 1}}}, Case{CBoolFace::kUnite, {{16.0, 1}}},
                          Case{CBoolFace::kSubtract, {{15.0, 2}}}})
    {
        CBoolFace op;
        // The areas are 16 and 1, so the difference is 15, and its second loop is the hole left by
        // the small square.
        EXPECT_EQ(op.Combine(Square(0, 0, 4, 4), Square(1, 1, 2, 2), c.mode, nullptr), CBoolFace::kSuccess);
        EXPECT_EQ(op.GetRelation(), CBoolFace::kOverlapping);
        EXPECT_EQ(ResultFaces(op), c.expected) << c.mode;
    }
}

TEST_F(BoolFaceTest, FacesOutOfOnePlaneAreRefused)
{
    // The first two faces lie 0.001 and 0.5 above the other operand. The third lies in the same
    // plane but runs clockwise, so its normal points the opposite way, and that is refused too.
    for (CFace* pSecond : {Square(0, 0, 1, 1, 0.001), Square(0, 0, 1, 1, 0.5),
                           Face({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}})})
    {
        CBoolFace op;
        EXPECT_EQ(op.Intersect(Square(0, 0, 1, 1), pSecond, nullptr), CBoolFace::kNotCoplanar);
        EXPECT_EQ(op.GetRelation(), CBoolFace::kDisjoint);
        EXPECT_EQ(op.GetResultFace(), nullptr);
    }
}

TEST_F(BoolFaceTest, RectanglesOverlappingAtACornerSplitIntoThree)
{
    CFace* pFirst = Square(0, 0, 2, 2);
    CFace* pSecond = Square(1, 1, 3, 3);
    CBoolFace op;
    // The boundaries cross at (2, 1) and (1, 2), and Split turns both points into vertices of the
    // operands themselves, taking each loop from four edges to six.
    EXPECT_EQ(op.Split(pFirst, pSecond, nullptr), CBoolFace::kSuccess);
    EXPECT_EQ(op.GetRelation(), CBoolFace::kOverlapping);
    // The crossing points became vertices on both boundaries.
    EXPECT_EQ(pFirst->GetOuterLoop()->CountEdges(), 6);
    EXPECT_EQ(pSecond->GetOuterLoop()->CountEdges(), 6);
    // The overlap is the unit square from (1, 1) to (2, 2), and each operand keeps 4 - 1 = 3
    // outside it.
    EXPECT_EQ(ResultFaces(op), (Faces{{1.0, 1}, {3.0, 1}, {3.0, 1}}));
}

TEST_F(BoolFaceTest, SquaresTouchingAtACornerDoNotOverlap)
{
    for (int mode : {CBoolFace::kIntersect, CBoolFace::kUnite, CBoolFace::kSubtract})
    {
        CBoolFace op;
        // A common corner is treated differently from a common side: even union and subtraction
        // answer kNoOverlap here and leave no result face, so a caller has to carry on with its
        // own operands.
        EXPECT_EQ(op.Combine(Square(0, 0, 1, 1), Square(1, 1, 2, 2), mode, nullptr), CBoolFace::kNoOverlap);
        EXPECT_EQ(op.GetRelation(), CBoolFace::kDisjoint);
        EXPECT_EQ(op.GetResultFace(), nullptr);
    }
}

TEST_F(BoolFaceTest, SpikesAndShortEdgesAreCleanedFirst)
{
    // A square with an edge shorter than the tolerance at one corner.
    CFace* pShort = Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.0004, 1, 0}, {0, 1, 0}});
    CBoolFace op;
    EXPECT_EQ(op.Intersect(pShort, Square(0, 0, 1, 1), nullptr), CBoolFace::kSuccess);
    // Cleaning edits the operand in place: the caller's own face drops from five edges to four.
    EXPECT_EQ(pShort->GetOuterLoop()->CountEdges(), 4);
    EXPECT_EQ(op.GetRelation(), CBoolFace::kSameBoundary);

    // A triangle whose third edge collapses leaves two edges: unusable.
    CFace* pThin = Face({{0, 0, 0}, {1, 0, 0}, {1.0002, 0.0002, 0}});
    CBoolFace thin;
    // The status is the same as for faces in different planes, so the relation has to be read to
    // learn that the first operand was unusable.
    EXPECT_EQ(thin.Intersect(pThin, Square(0, 0, 1, 1), nullptr), CBoolFace::kNotCoplanar);
    EXPECT_EQ(thin.GetRelation(), CBoolFace::kFirstUnusable);
    CBoolFace unite;
    // For a union, an unusable second operand is no failure: the first face alone becomes the
    // result.
    EXPECT_EQ(unite.Unite(Square(0, 0, 1, 1), Face({{5, 0, 0}, {6, 0, 0}, {6.0002, 0.0002, 0}}), nullptr),
              CBoolFace::kSuccess);
    EXPECT_EQ(unite.GetRelation(), CBoolFace::kSecondUnusable);
    EXPECT_EQ(ResultFaces(unite), (Faces{{1.0, 1}}));
}

TEST_F(BoolFaceTest, SubtractingInPlaceKeepsTheRegionFaceOnFailure)
{
    CFace* pRegion = Square(0, 0, 4, 4);
    CBoolFace op;
    // The region face stays in the model, which erases it in TearDown, so it is lent to the
    // operation with false for ownership.
    op.SetResultFace(pRegion, false);
    // The form without a first operand subtracts from the current result face. The outcome is a
    // new face owned by the operation, and the lent one is replaced as the result but not changed
    // into it.
    EXPECT_EQ(op.Subtract(Square(1, 1, 2, 2), nullptr), CBoolFace::kSuccess);
    EXPECT_NE(op.GetResultFace(), pRegion);
    EXPECT_TRUE(op.OwnsResultFace());
    EXPECT_EQ(ResultFaces(op), (Faces{{15.0, 2}}));
    // A face in another plane: the previous result stays.
    CFace* pBefore = op.GetResultFace();
    // The square lies at z = 3. A caller who subtracts several faces in turn can skip a refused
    // one and go on from the result so far.
    EXPECT_EQ(op.Subtract(Square(0, 0, 1, 1, 3), nullptr), CBoolFace::kNotCoplanar);
    EXPECT_EQ(op.GetResultFace(), pBefore);
}

TEST_F(BoolFaceTest, ASpurOfAResultLoopSplitsOffAsALoopOfItsOwnThatHoldsTogether)
{
    // The unit square with a spur from (1, 0) out to (2, -1) and back: the spur's two uses of one
    // edge become a loop of their own, running out and back.
    std::vector<CVertex*> v{new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)),
                            new CVertex(CPoint3d(2, -1, 0)), new CVertex(CPoint3d(1, 1, 0)),
                            new CVertex(CPoint3d(0, 1, 0))};
    std::vector<CEdge*> edges{new CEdge(v[0], v[1], true), new CEdge(v[1], v[2], true),
                              new CEdge(v[1], v[3], true), new CEdge(v[3], v[4], true),
                              new CEdge(v[4], v[0], true)};
    // The edges belong to the root, so TearDown takes them, and the test has only the split-off
    // loops left to erase.
    for (CEdge* pEdge : edges)
        Root()->AddEntity(pEdge);
    // edges[1] is listed twice because the walk goes out along the spur and returns, giving six
    // uses of five edges.
    std::vector<CEdge*> ring{edges[0], edges[1], edges[1], edges[2], edges[3], edges[4]};
    CLoop* pLoop = MakeLoopFromEdges(static_cast<int>(ring.size()), ring.data());
    auto* pScratch = new CFace(CPlane(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)), pLoop);

    CBoolFace op;
    // The scratch face is not in the model, so ownership passes to the operation with true.
    op.SetResultFace(pScratch, true);
    std::vector<CLoop*> loops;
    op.SplitLoop(pLoop, &loops);
    ASSERT_EQ(loops.size(), 2u);
    // No use is lost or doubled in the split: four uses for the square and two for the spur make
    // the six of the source loop.
    EXPECT_EQ(loops[0]->CountEdges() + loops[1]->CountEdges(), 6);
    for (CLoop* pPiece : {pLoop, loops[0], loops[1]})
    {
        CEdgeUse* pUse = pPiece->GetFirstEdgeUse();
        // Taking as many steps as there are uses returns to the first one, so the last step also
        // checks that the ring closes. The source loop is walked too, since splitting must leave
        // it whole.
        for (int k = 0; k < pPiece->CountEdges(); ++k, pUse = pUse->GetNext())
            EXPECT_EQ(pUse->GetEnd(), pUse->GetNext()->GetStart())
                << pPiece->CountEdges() << " uses, use " << k;
    }
    for (CLoop* pPiece : loops)
        pPiece->Erase();
}

TEST_F(BoolFaceTest, AFigureEightResultLoopSplitsIntoTwoFaces)
{
    // One walk through the shared corner (1, 1): a triangle and a square touching at a vertex.
    std::vector<CVertex*> v{new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)),
                            new CVertex(CPoint3d(1, 1, 0)), new CVertex(CPoint3d(2, 1, 0)),
                            new CVertex(CPoint3d(2, 2, 0)), new CVertex(CPoint3d(1, 2, 0))};
    std::vector<CEdge*> edges{new CEdge(v[0], v[1], true), new CEdge(v[1], v[2], true),
                              new CEdge(v[2], v[3], true), new CEdge(v[3], v[4], true),
                              new CEdge(v[4], v[5], true), new CEdge(v[5], v[2], true),
                              new CEdge(v[2], v[0], true)};
    for (CEdge* pEdge : edges)
        Root()->AddEntity(pEdge);
    // The walk arrives at v[2] twice, at the end of edges[1] and again at the end of edges[5], and
    // that repeated vertex is where the loop can be parted.
    CLoop* pEight = MakeLoopFromEdges(static_cast<int>(edges.size()), edges.data());
    auto* pScratch = new CFace(CPlane(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)), pEight);

    CBoolFace op;
    op.SetResultFace(pScratch, true);
    // The count is that of the faces the result would give after splitting, so one loop on the
    // scratch face already counts as two.
    EXPECT_EQ(op.CountResultFaces(), 2);
    std::vector<CLoop*> loops;
    EXPECT_EQ(op.SplitLoop(pEight, &loops), 2);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0]->CountEdges() + loops[1]->CountEdges(), 7);
    // The loops from SplitLoop are the caller's to erase. The result face keeps its own loop, so
    // the enumeration below still finds both faces.
    for (CLoop* pLoop : loops)
        pLoop->Erase();

    std::unique_ptr<CEnumFaceBool> faces(op.GetResultFaces(true));
    EXPECT_EQ(faces->GetCount(), 2);
    CFace* pFace = nullptr;
    ASSERT_TRUE(faces->Next(pFace));
    Root()->AddEntity(pFace); // adopted: survives the enumerator
    CFace* pKept = pFace;
    EXPECT_TRUE(faces->Next(pFace));
    // The triangle and the square, in either order.
    EXPECT_NEAR(pKept->GetArea() + pFace->GetArea(), 1.5, 1e-12);
    EXPECT_NEAR(std::fabs(pKept->GetArea() - pFace->GetArea()), 0.5, 1e-12);
    EXPECT_FALSE(faces->Next(pFace));
    // Asking again past the end keeps answering false, without wrapping round to the first face.
    EXPECT_FALSE(faces->Next(pFace));
    faces->Reset();
    EXPECT_TRUE(faces->Next(pFace));
    // After Reset the enumerator gives out the same face objects again and doesn't build new ones.
    EXPECT_EQ(pFace, pKept);
    faces.reset(); // erases only the face nobody adopted
    EXPECT_TRUE(Root()->ContainsElement(pKept));
}

TEST_F(BoolFaceTest, NoResultCountsNoFaces)
{
    CBoolFace op;
    EXPECT_EQ(op.CountResultFaces(), 0);
    std::vector<CFace*> faces;
    EXPECT_EQ(op.BuildResultFaces(faces), 0);
    std::unique_ptr<CEnumFaceBool> none(op.GetResultFaces(true));
    CFace* pFace = nullptr;
    EXPECT_FALSE(none->Next(pFace));
    // With no result there is nothing to add, so a null destination is accepted.
    op.AddResultFacesTo(nullptr);
}

} // namespace
