/*
 * Checks how faces and edges are cut against each other, both as one operation and in its separate
 * steps. The scene tests build faces with the fixture, call NextOperation, run the intersector
 * over a selection and then look at the edges, faces and snapshot strings in the model. The others
 * call the parts directly: the tolerant set of numbers, face snapshots, edge lists and intervals.
 * A line's crossings with a face's loops, taken in pairs, say where it runs inside the face, and
 * overlapping pairs become new edges.
 */
#include "model/algorithms/faceintersector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace tavrel::geometry;

namespace
{

class FaceIntersector : public TopologyTest
{
public:
    CFace* Floor() { return Polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}); }
    // Upright at x = 2, reaching below and above the floor.
    CFace* Wall() { return Polygon({{2, 1, -1}, {2, 3, -1}, {2, 3, 1}, {2, 1, 1}}); }

    // The search starts at the root, so faces that are not selected can still take part. The set
    // of results is dropped on return; callers judge by the returned flag, true where something
    // was cut, and by the model itself.
    bool Intersect(std::vector<CEntity*> selected, bool bIncludeHidden = true)
    {
        CEntitySet selection;
        for (CEntity* pEntity : selected)
            selection.Add(pEntity);
        CEntitySet results;
        CFaceIntersector intersector(Root(), &results, bIncludeHidden, nullptr);
        return intersector.Run(selection, nullptr, nullptr, false);
    }
};

} // namespace

TEST(TolerantDoubleSet, KeepsValuesApartByTheTolerance)
{
    // A value within 0.001 of a stored one is refused on either side: 1.0005 and 0.9995 are both
    // 0.0005 from 1.0, while 1.002 is 0.002 away. The stored value is left exactly as it was first
    // inserted.
    CTolerantDoubleSet values(0.001);
    EXPECT_TRUE(values.Insert(1.0));
    EXPECT_FALSE(values.Insert(1.0005));
    EXPECT_FALSE(values.Insert(0.9995));
    EXPECT_TRUE(values.Insert(1.002));
    EXPECT_TRUE(values.Insert(-3.0));
    EXPECT_EQ(values.GetValues(), (std::set<double>{-3.0, 1.0, 1.002}));
}

TEST_F(FaceIntersector, CrossingFacesGetTheirCutAsMergedEdges)
{
    CFace* pFloor = Floor();
    CFace* pWall = Wall();
    NextOperation();
    const std::vector<std::string> before = Snapshot();
    EXPECT_TRUE(Intersect({pFloor, pWall}));
    CEdge* pCut = FindEdge({2, 1, 0}, {2, 3, 0});
    ASSERT_NE(pCut, nullptr) << "met from both sides, merged into one";
    // Four floor edges, four wall edges, two more because the wall's upright sides are split at z
    // = 0, and the cut. The cut ends inside the floor without reaching its outline, so the floor
    // stays one face.
    EXPECT_EQ(CountEdges(), 4 + 4 + 2 + 1);
    EXPECT_EQ(CountFaces(), 3) << "the wall is cut in two";
    EXPECT_EQ(kvtest::CheckRings(Faces()), std::vector<std::string>());

    // One undo operation takes it all back.
    m_pModel->GetUndoManager()->CommitOperation(3, true);
    m_pModel->GetUndoManager()->Undo();
    m_pModel->GetUndoManager()->StartOperation(20001);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FaceIntersector, AnEdgeInAFaceIsClippedToIt)
{
    Floor();
    CEdge* pEdge = Edge(CPoint3d(-1, 2, 0), CPoint3d(5, 2, 0));
    NextOperation();
    // Just the edge is selected; the floor is found in the model. The edge runs from x = -1 to 5,
    // and its part from 0 to 4 reaches the floor's outline at both ends, which splits the floor in
    // two.
    EXPECT_TRUE(Intersect({pEdge}));
    EXPECT_NE(FindEdge({0, 2, 0}, {4, 2, 0}), nullptr);
    EXPECT_EQ(CountFaces(), 2);
}

TEST_F(FaceIntersector, AnEdgeTouchingThePlaneAtAnEndMakesNoVertex)
{
    Floor();
    CEdge* pEdge = Edge(CPoint3d(2, 2, 0), CPoint3d(2, 2, 3));
    NextOperation();
    const std::vector<std::string> before = Snapshot();
    EXPECT_FALSE(Intersect({pEdge}));
    EXPECT_EQ(Snapshot(), before);

    // Crossing the plane inside the face makes a vertex there.
    CEntitySet results;
    CFaceIntersector intersector(Root(), &results, true, nullptr);
    CFaceSnapshot floor(Faces()[0], nullptr, false);
    CEdge* pThrough = Edge(CPoint3d(1, 1, -1), CPoint3d(1, 1, 1));
    CEdgeSnapshot through(pThrough, nullptr);
    EXPECT_TRUE(intersector.IntersectFaceEdge(&floor, &through));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(static_cast<CVertex*>(results.GetAt(0))->GetPosition(), CPoint3d(1, 1, 0));
    static_cast<CVertex*>(results.GetAt(0))->Erase();
}

TEST_F(FaceIntersector, HiddenFacesTakeNoPartWithoutDrawHidden)
{
    CFace* pFloor = Floor();
    CFace* pWall = Wall();
    pWall->SetHidden(true);
    for (CEdge* pEdge : Edges())
    {
        if (pEdge->HasFace(pWall))
            pEdge->SetHidden(true);
    }
    NextOperation();
    const std::vector<std::string> before = Snapshot();
    EXPECT_FALSE(Intersect({pFloor}, false));
    EXPECT_EQ(Snapshot(), before);
    // The scene and selection are the same as in the first run, which is why that run must leave
    // the model untouched.
    EXPECT_TRUE(Intersect({pFloor}, true));
    EXPECT_NE(FindEdge({2, 1, 0}, {2, 3, 0}), nullptr);
}

TEST_F(FaceIntersector, ABentSelectedFaceIsTriangulatedFirstAndRedundantPiecesMergedAfter)
{
    CFace* pBent = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 5, 0}, {0, 4, 0}});
    // Lifting this corner once the face is made leaves four corners at z = 0 and one at z = 1, so
    // no single plane holds the outline any more.
    FindEdge({4, 4, 0}, {2, 5, 0})->GetEnd()->SetPosition(CPoint3d(2, 5, 1));
    CFace* pWall = Polygon({{1, -1, -1}, {1, 5, -1}, {1, 5, 1}, {1, -1, 1}});
    NextOperation();
    EXPECT_TRUE(Intersect({pBent, pWall}));
    for (CFace* pFace : Faces())
        EXPECT_TRUE(pFace->IsPlanar(nullptr));
    // No triangulation edge is left between two faces of one plane.
    for (CEdge* pEdge : Edges())
    {
        CFace* pFirst = nullptr;
        CFace* pSecond = nullptr;
        if (pEdge->IsMarked() && pEdge->CountEdgeUses() == 2)
        {
            EXPECT_FALSE(pEdge->FindMergeableFaces(&pFirst, &pSecond, false));
        }
    }
    EXPECT_EQ(kvtest::CheckRings(Faces()), std::vector<std::string>());
}

TEST_F(FaceIntersector, SnapshotsAndEdgeLists)
{
    CFace* pFace = Floor();
    const CTransformation lift = CTransformation::Translation(CVector3d(0, 0, 10));
    // Taken through the transformation, the snapshot lies at z = 10, and Contains answers in those
    // coordinates: the face's own point (1, 1, 0) is 10 below the plane and so outside.
    CFaceSnapshot snapshot(pFace, &lift, true);
    ASSERT_EQ(snapshot.m_loops.size(), 1u);
    EXPECT_EQ(snapshot.m_loops[0]->m_points.size(), 4u);
    EXPECT_EQ(snapshot.m_loops[0]->m_soft.size(), 4u);
    EXPECT_FALSE(snapshot.m_loops[0]->m_continuous[0]);
    EXPECT_NEAR(snapshot.m_plane.SignedDistanceTo(CPoint3d(1, 1, 10)), 0.0, 1e-12);
    EXPECT_TRUE(snapshot.Contains(CPoint3d(1, 1, 10)));
    EXPECT_FALSE(snapshot.Contains(CPoint3d(1, 1, 0)));

    Hole(pFace, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}});
    snapshot.Rebuild();
    ASSERT_EQ(snapshot.m_loops.size(), 2u);
    EXPECT_EQ(snapshot.m_loops[1]->m_points[0].m_z, 0.0) << "rebuilt in the face's own coordinates";
    EXPECT_TRUE(snapshot.m_loops[1]->m_soft.empty());
    EXPECT_EQ(snapshot.m_bounds.GetMin().m_z, 10.0) << "bounds of construction";

    CFaceEdgeList list(pFace);
    ASSERT_EQ(list.m_loops.size(), 2u);
    EXPECT_EQ(list.m_loops[0]->size(), 4u);
    EXPECT_EQ(list.m_loops[1]->size(), 3u);
    CFaceEdgeList copy(list);
    // The copy has loop lists of its own holding the same edges, so a change to one leaves the
    // other alone.
    EXPECT_NE(copy.m_loops[0], list.m_loops[0]);
    EXPECT_EQ(*copy.m_loops[1], *list.m_loops[1]);
}

TEST_F(FaceIntersector, OverlapsOfIntervalLists)
{
    CEntitySet results;
    CFaceIntersector intersector(Root(), &results, true, nullptr);
    const CRay3d line(CPoint3d(), CUnitVector3d(1, 0, 0));
    struct Case
    {
        std::set<double> a;
        std::set<double> b;
        bool bUsable;
        size_t edges;
    };
    // The numbers are read in pairs as start and end. {0, 4, 6, 8} with {3, 7} shares 3 to 4 and 6
    // to 7, hence two edges; {0, 2} with {2, 3} shares a single point and gives none. An odd count
    // or an empty set returns false.
    const Case cases[] = {
        {{0, 4}, {1, 2}, true, 1},     {{0, 4, 6, 8}, {3, 7}, true, 2}, {{0, 1}, {2, 3}, true, 0},
        {{0, 1, 2}, {0, 1}, false, 0}, {{}, {0, 1}, false, 0},          {{0, 2}, {2, 3}, true, 0},
    };
    size_t total = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(intersector.AddOverlapEdges(line, c.a, c.b), c.bUsable);
        // New edges pile up in one list over the calls, so the count is compared with a running
        // total.
        EXPECT_EQ(intersector.GetNewEdges().size(), total + c.edges);
        total = intersector.GetNewEdges().size();
    }
    for (CDrawingElement* pEdge : intersector.GetNewEdges())
        pEdge->Erase();
}

TEST_F(FaceIntersector, IntervalsOfALineAcrossAFace)
{
    // A square with a square hole; lines in the face's plane.
    CFace* pFace = Polygon({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}});
    Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    CFaceSnapshot snapshot(pFace, nullptr, false);
    struct Case
    {
        CPoint3d origin;
        CUnitVector3d direction;
        std::vector<double> expected;
    };
    // Directions have length one, so the numbers are distances from the origin: from x = -1, the
    // sides at 0, 2, 4 and 6 are met at 1, 3, 5 and 7. The diagonal passes through corners where
    // two edges meet; each must count once, or the pairing into inside and outside would slip.
    const Case cases[] = {
        {{-1, 3, 0}, {1, 0, 0}, {1, 3, 5, 7}}, // through the hole
        {{-1, 1, 0}, {1, 0, 0}, {1, 7}},       // beside it
        {{-1, 7, 0}, {1, 0, 0}, {}},           // outside the face
        {{-1, -1, 0},
         CUnitVector3d(1, 1, 0),
         {std::sqrt(2.0), 3 * std::sqrt(2.0), 5 * std::sqrt(2.0), 7 * std::sqrt(2.0)}},
        {{-1, 0, 0}, {1, 0, 0}, {1, 7}}, // along the outline's own edge
    };
    for (const Case& c : cases)
    {
        const std::set<double> intervals = snapshot.GetIntervals(CRay3d(c.origin, c.direction));
        ASSERT_EQ(intervals.size(), c.expected.size()) << c.origin.m_y;
        size_t i = 0;
        for (double t : intervals)
            EXPECT_NEAR(t, c.expected[i++], 1e-9);
    }
}
