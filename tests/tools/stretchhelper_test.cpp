/*
 * Lays small flat faces into a model, marks vertices, edges or glued instances as moving, and
 * checks what a helper makes of them: whether a direction can be followed, how free the motion is,
 * and which faces and edges it touches. The folding tests work in the order AddEntity, Fold,
 * transformation of the moved vertex, Stretch, HideCoplanarFoldEdges, Finish. Corners are named by
 * position, so they have to be given where they lie at that moment.
 */
#include "tools/stretchhelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "geometry/transformation.h"
#include "model/algorithms/transformcontroller.h"
#include "model/topology/arccurve.h"
#include "tests/support/openings_helpers.h"
#include "tests/tools/geomedit_helpers.h"
#include "tools/geometryedit.h"
#include "tools/inference/motionconstraint.h"

using namespace tavrel::geometry;

namespace
{

constexpr double kPi = 3.141592653589793;

class StretchHelperTest : public kvtest::GeometryEditTest
{
protected:
    // The rectangle [0, 2] x [0, 1] in the ground plane.
    CFace* Rectangle() { return Face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}); }
};

TEST_F(StretchHelperTest, FoldRulesOfCanMove)
{
    const CVector3d up(0, 0, 1);
    const CVector3d along(1, 0, 0);
    struct Case
    {
        const char* name;
        std::vector<std::vector<CPoint3d>> faces;
        // Vertices (one point) or edges (two points) that move.
        std::vector<std::vector<CPoint3d>> moved;
        CVector3d direction;
        // Zero means the move is possible; otherwise it is the kStretch code of the refusal. A
        // lifted triangle corner gives 0 because three points always share a plane, while the
        // quadrilateral's other three corners already fix its plane and a lifted fourth would
        // leave it.
        int expected;
    } cases[] = {
        {"triangle corner out of its plane", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{1, 0, 0}}}, up, 0},
        {"quadrilateral corner out of its plane",
         {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
         {{{2, 1, 0}}},
         up,
         kStretchCannotTilt},
        {"quadrilateral corner within its plane",
         {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
         {{{2, 1, 0}}},
         along,
         0},
        {"rectangle side lifted: the face tilts about the far side",
         {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
         {{{2, 0, 0}, {2, 1, 0}}},
         up,
         0},
        {"two adjacent sides lifted",
         {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
         {{{2, 0, 0}, {2, 1, 0}}, {{2, 1, 0}, {0, 1, 0}}},
         up,
         kStretchTooFewFixedEdges},
        {"pentagon side lifted whose far side is not parallel",
         {{{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}},
         {{{0, 0, 0}, {2, 0, 0}}},
         up,
         kStretchEdgesNotParallel},
        {"whole face lifted",
         {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
         {{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2, 1, 0}}, {{2, 1, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 0}}},
         up,
         0},
    };
    // All rows share one model, so each is built 10 further along y than the one before. The
    // pentagon, the widest row, spans y from 0 to 2, which leaves the rows without common vertices
    // or edges.
    double y = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lambda copies y when it is made, so it has to be created anew in each pass; created
        // before the loop it would keep 0.
        auto shift = [y](const CPoint3d& p) { return CPoint3d(p.m_x, p.m_y + y, p.m_z); };
        for (const auto& corners : c.faces)
        {
            std::vector<P> shifted;
            for (const CPoint3d& p : corners)
                shifted.push_back(shift(p));
            Face(shifted);
        }
        CStretchHelper helper;
        for (const auto& points : c.moved)
        {
            if (points.size() == 1)
                helper.AddEntity(V(shift(points[0])));
            else
                helper.AddEntity(E(shift(points[0]), shift(points[1])));
        }
        EXPECT_EQ(helper.CanMove(c.direction), c.expected);
        y += 10.0;
    }
}

TEST_F(StretchHelperTest, AHoleFilledByAnotherFaceRefusesEveryMoveOutOfThePlane)
{
    CFace* pOuter = Rectangle();
    Hole(pOuter, {{0.5, 0.25, 0}, {0.5, 0.75, 0}, {1.5, 0.75, 0}, {1.5, 0.25, 0}});
    // The same four corners in the opposite order, so this face lies exactly in the hole and
    // borders on its edges. That sharing is what the expected code reports.
    Face({{0.5, 0.25, 0}, {1.5, 0.25, 0}, {1.5, 0.75, 0}, {0.5, 0.75, 0}});
    CStretchHelper helper;
    helper.AddEntity(V({2, 1, 0}));
    // The moved corner belongs to the outer loop and is not on the hole, yet the hole decides: a
    // plain rectangle gives kStretchCannotTilt for this corner and direction.
    EXPECT_EQ(helper.CanMove(CVector3d(0, 0, 1)), kStretchHoleSharesEdges);
    EXPECT_EQ(helper.CanMove(CVector3d(1, 0, 1)), kStretchHoleSharesEdges);
    EXPECT_EQ(helper.CanMove(CVector3d(1, 0, 0)), 0);
}

TEST_F(StretchHelperTest, StripBetweenTwoEqualArcsSlidesAlongThem)
{
    // Two equal arcs in parallel planes joined by straight edges: each face between them is a strip.
    std::vector<CEdge*> lower;
    std::vector<CEdge*> upper;
    // A quarter circle of radius 2 in two segments gives three vertices, so the loops below add
    // three uprights and two strips.
    CCurve* pLower = CreateArcCurve({0, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 2.0, 0.0,
                                    kPi / 2, 2, Root(), false, lower);
    CCurve* pUpper = CreateArcCurve({0, 0, 1}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 2.0, 0.0,
                                    kPi / 2, 2, Root(), false, upper);
    ASSERT_NE(pLower, nullptr);
    ASSERT_NE(pUpper, nullptr);
    std::vector<CVertex*> a;
    std::vector<CVertex*> b;
    pLower->GetVertices(a);
    pUpper->GetVertices(b);
    // The uprights must exist before the strips, whose edge lists are filled by FindEdgeTo.
    for (size_t i = 0; i < a.size(); ++i)
        Root()->AddEntity(new CEdge(a[i], b[i], false));
    for (size_t i = 0; i + 1 < a.size(); ++i)
    {
        // The four edges go head to tail round the strip: along the lower arc, up, back along the
        // upper arc, down.
        CEdge* edges[] = {a[i]->FindEdgeTo(a[i + 1]), a[i + 1]->FindEdgeTo(b[i + 1]),
                          b[i + 1]->FindEdgeTo(b[i]), b[i]->FindEdgeTo(a[i])};
        CPlane plane;
        const CPoint3d corners[] = {a[i]->GetPosition(), a[i + 1]->GetPosition(), b[i + 1]->GetPosition()};
        plane.FitToPoints(3, corners);
        Root()->AddEntity(new CFace(4, edges, plane));
    }

    // The lower arc's first vertex moves within the arcs' plane: the strip at its far end slides.
    CStretchHelper helper;
    helper.AddEntity(a.front());
    EXPECT_EQ(helper.CanMove(CVector3d(1, 0, 0)), 0);
    // Straight up the strips stay in their planes; slanting out of the arcs' plane they cannot follow.
    EXPECT_EQ(helper.CanMove(CVector3d(0, 0, 1)), 0);
    // The sum of the two directions accepted above is refused, so answers for two directions say
    // nothing about their combination.
    EXPECT_EQ(helper.CanMove(CVector3d(1, 0, 1)), kStretchCannotTilt);
}

TEST_F(StretchHelperTest, MovedEdgesAreKnownOnlyAfterTheCheck)
{
    std::vector<CEdge*> edges;
    // One segment from angle 0 to pi: the single edge is the chord from (1, 0, 0) to (-1, 0, 0).
    CCurve* pArc = CreateArcCurve({0, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 1.0, 0.0, kPi, 1,
                                  Root(), false, edges);
    ASSERT_NE(pArc, nullptr);
    ASSERT_EQ(edges.size(), 1u);

    CStretchHelper helper;
    EXPECT_EQ(helper.GetNumEdges(), 0);
    EXPECT_EQ(helper.GetEdge(0), nullptr);
    helper.AddEntity(edges[0]);
    // Before the check the arc is unknown: the motion is free, and nothing reads a missing edge.
    std::unique_ptr<CMotionConstraint> pFree(helper.GetMotionConstraint());
    ASSERT_NE(pFree, nullptr);
    EXPECT_EQ(pFree->GetDegreesOfFreedom(), 3);

    // This call is what fills the list of moved edges; GetNumEdges, GetEdge and the narrower
    // constraint below rely on it having run after AddEntity.
    EXPECT_EQ(helper.CanMove(CVector3d(0, 1, 0)), 0);
    EXPECT_EQ(helper.GetNumEdges(), 1);
    EXPECT_EQ(helper.GetEdge(0), edges[0]);
    // Asked again after the check, the same helper gives a different constraint. The object
    // belongs to the caller, hence the unique_ptr.
    std::unique_ptr<CMotionConstraint> pLine(helper.GetMotionConstraint());
    auto* pParallel = dynamic_cast<CMotionConstraintParallelToLine*>(pLine.get());
    ASSERT_NE(pParallel, nullptr);
    // The chord runs along x, so the expected line is at right angles to it within the arc's
    // plane.
    EXPECT_TRUE(pParallel->GetDirection().IsParallelTo(CUnitVector3d(0, 1, 0)));

    helper.Reset();
    EXPECT_EQ(helper.GetNumEdges(), 0);
}

TEST_F(StretchHelperTest, MotionConstraintOfVerticesOnFaces)
{
    Face({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Face({{5, 0, 0}, {7, 0, 0}, {7, 1, 0}, {5, 1, 0}});
    struct Case
    {
        CPoint3d vertex;
        // 3 means free in space, 2 means held to a plane. The triangle stays flat wherever its
        // corner goes; the rectangle's corner has to remain in z = 0.
        int freedom;
    } cases[] = {{{1, 0, 0}, 3}, {{7, 1, 0}, 2}};
    for (const Case& c : cases)
    {
        CStretchHelper helper;
        std::unique_ptr<CMotionConstraint> pNone(helper.GetMotionConstraint());
        EXPECT_EQ(pNone->GetDegreesOfFreedom(), 3);
        helper.AddEntity(V(c.vertex));
        std::unique_ptr<CMotionConstraint> pConstraint(helper.GetMotionConstraint());
        ASSERT_NE(pConstraint, nullptr);
        EXPECT_EQ(pConstraint->GetDegreesOfFreedom(), c.freedom);
    }
}

TEST_F(StretchHelperTest, FoldEdgeOfFacesEndingCoplanarIsHiddenThenErased)
{
    Rectangle();
    CAutoFoldHelper helper;
    helper.AddEntity(V({2, 1, 0}));
    helper.Fold(Root(), nullptr, nullptr);
    ASSERT_EQ(helper.GetNewFaces().size(), 2u);
    ASSERT_EQ(helper.GetNewEdges().size(), 1u);
    // Taken now because Finish empties the list; the pointer is not used after that call.
    CEdge* pFold = helper.GetNewEdges().front();

    CTransformController controller(V({2, 1, 0}));
    // The corner goes from (2, 1, 0) to (2.5, 1.5, 0). It stays in z = 0, so the two pieces end in
    // one plane and the edge between them separates nothing.
    controller.Transform(CTransformation::Translation(CVector3d(0.5, 0.5, 0)));
    helper.Stretch(CUnitVector3d(0, 0, 0));
    helper.HideCoplanarFoldEdges();
    EXPECT_TRUE(pFold->IsHiddenFlag());
    CEntitySet created;
    helper.GetCreatedEntities(created);
    EXPECT_EQ(created.size(), 3);

    helper.Finish(Root(), nullptr);
    EXPECT_TRUE(helper.GetNewEdges().empty());
    ASSERT_EQ(CountFaces(), 1);
    // These are the outline's own edges; the fold edge, the fifth while folded, is gone and the
    // pieces are one face again.
    EXPECT_EQ(CountEdges(), 4);
    EXPECT_TRUE(LoopsHoldTogether(Elements<CFace>().front()));
}

TEST_F(StretchHelperTest, FoldEdgeOfTiltedFacesStaysVisible)
{
    Rectangle();
    CAutoFoldHelper helper;
    helper.AddEntity(V({2, 1, 0}));
    helper.Fold(Root(), nullptr, nullptr);
    ASSERT_EQ(helper.GetNewEdges().size(), 1u);
    CEdge* pFold = helper.GetNewEdges().front();
    CTransformController controller(V({2, 1, 0}));
    // The corner rises to z = 1 while the other three stay at 0, so the pieces meet at an angle
    // and the fold edge has to be kept.
    controller.Transform(CTransformation::Translation(CVector3d(0, 0, 1)));
    helper.Stretch(CUnitVector3d(0, 0, 0));
    helper.HideCoplanarFoldEdges();
    EXPECT_FALSE(pFold->IsHiddenFlag());
    helper.Finish(Root(), nullptr);
    EXPECT_EQ(CountFaces(), 2);
    for (CFace* pFace : Elements<CFace>())
        EXPECT_TRUE(pFace->IsPlanar(nullptr));
}

TEST_F(StretchHelperTest, ErasedFoldPiecesAreForgotten)
{
    Rectangle();
    CAutoFoldHelper helper;
    helper.AddEntity(V({2, 1, 0}));
    helper.Fold(Root(), nullptr, nullptr);
    ASSERT_EQ(helper.GetNewFaces().size(), 2u);
    CFace* pPiece = helper.GetNewFaces().front();
    Root()->RemoveEntity(pPiece);
    pPiece->Erase();
    EXPECT_EQ(helper.GetNewFaces().size(), 1u);
    EXPECT_EQ(std::count(helper.GetNewFaces().begin(), helper.GetNewFaces().end(), pPiece), 0);
    EXPECT_EQ(helper.GetFoldFaces().size(), 1);
    // Nothing is left to work on for the erased piece.
    helper.Stretch(CUnitVector3d(0, 0, 0));
    helper.Finish(Root(), nullptr);
}

TEST_F(StretchHelperTest, AStretchHelperNeverFolds)
{
    Rectangle();
    CStretchHelper helper;
    helper.AddEntity(V({2, 1, 0}));
    // The same face and corner make CAutoFoldHelper produce two pieces; here Fold leaves the
    // rectangle whole.
    helper.Fold(Root(), nullptr, nullptr);
    EXPECT_TRUE(helper.GetNewFaces().empty());
    helper.Reset();
    helper.AddEntity(V({2, 1, 0}));
    helper.Fold(Root(), nullptr, nullptr);
    EXPECT_TRUE(helper.GetNewFaces().empty());
    EXPECT_EQ(CountFaces(), 1);
}

TEST_F(StretchHelperTest, CollectedFacesAndEdgesAroundTheMovedSet)
{
    Rectangle();
    Face({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}});
    CAutoFoldHelper helper;
    EXPECT_FALSE(helper.CollectFoldFaces());
    EXPECT_FALSE(helper.CollectStretchEdges());
    helper.AddEntity(E({2, 0, 0}, {2, 1, 0}));
    EXPECT_TRUE(helper.CollectFoldFaces());
    EXPECT_EQ(helper.GetFoldFaces().size(), 2);
    EXPECT_TRUE(helper.CollectStretchEdges());
    // The four edges along the long sides meet the moved edge's ends.
    EXPECT_EQ(helper.GetStretchEdges().size(), 4);
    CEntitySet affected;
    helper.GetAffectedEntities(affected);
    // Seven is the two faces, the four stretched edges and the moved edge itself.
    EXPECT_EQ(affected.size(), 7);
    helper.RemoveEntity(E({2, 0, 0}, {2, 1, 0}));
    EXPECT_TRUE(helper.GetEntities().empty());
}

} // namespace

namespace
{

class GluedInstanceTest : public StretchHelperTest
{
protected:
    CComponentInstance* GlueToGround(CFace*& rpFace)
    {
        rpFace = Face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
        return kvtest::GlueWindow(Root(), rpFace, 1.0, 1.0);
    }
};

TEST_F(GluedInstanceTest, AGluedInstanceMovesOnlyInItsGluePlane)
{
    CFace* pFace = nullptr;
    CComponentInstance* pInstance = GlueToGround(pFace);
    CStretchHelper helper;
    helper.AddEntity(pInstance);
    std::unique_ptr<CMotionConstraint> pGlued(helper.GetMotionConstraint());
    ASSERT_NE(pGlued, nullptr);
    EXPECT_EQ(pGlued->GetDegreesOfFreedom(), 2);

    // Moved together with the face it is glued to, it is free.
    helper.AddEntity(pFace);
    // The constraint is worked out from the set as it stands, so it has to be asked for again
    // after the face is added.
    std::unique_ptr<CMotionConstraint> pTogether(helper.GetMotionConstraint());
    ASSERT_NE(pTogether, nullptr);
    EXPECT_EQ(pTogether->GetDegreesOfFreedom(), 3);
}

TEST_F(GluedInstanceTest, AGluedInstanceFollowsItsFaceToTheNewPlane)
{
    CFace* pFace = nullptr;
    CComponentInstance* pInstance = GlueToGround(pFace);
    const CPlane ground(0, 0, 1, 0);
    // The planes are given as a, b, c, d of ax + by + cz + d = 0, so d = -2 is the plane z = 2 and
    // the instance should rise by 2.
    pInstance->FollowGluedFace(CUnitVector3d(0, 0, 1), ground, CPlane(0, 0, 1, -2));
    const CPoint3d lifted = pInstance->GetTransform().GetOrigin();
    EXPECT_NEAR(lifted.m_z, 2.0, 1e-9);
    EXPECT_NEAR(lifted.m_x, 0.0, 1e-9);

    // A tilted face turns the instance's axes with its normal.
    const CUnitVector3d tilted(0, -1, 1);
    // The old plane is the one the first call led to, as the instance is now at z = 2. The new
    // plane passes through (0, 0, 3), so over x = 0, y = 0 its height is 3, the origin height
    // checked below.
    pInstance->FollowGluedFace(CUnitVector3d(0, 0, 1), CPlane(0, 0, 1, -2),
                               CPlane(CPoint3d(0, 0, 3), tilted));
    EXPECT_TRUE(pInstance->GetTransform().GetZAxis().IsEqual(tilted, 1e-9));
    EXPECT_NEAR(pInstance->GetTransform().GetOrigin().m_z, 3.0, 1e-9);
}

} // namespace
