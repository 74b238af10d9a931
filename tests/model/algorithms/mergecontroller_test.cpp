/*
 * Runs edge merging on small built models and checks the topology that comes out: welded ends,
 * split edges, new faces, curves kept or dissolved, and the alert for a hidden layer. Most tests
 * build edges, close that step with NextOperation, merge, and then look at the root component.
 * Closing the step first matters wherever the merge is undone, since the undo must take back the
 * merge and leave the edges it started from. Snapshots taken before and after show whether undo
 * and redo give back the same topology. Two tests drive a controller directly to look at its
 * bookkeeping.
 */
#include "model/algorithms/mergecontroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "tests/support/merge_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace tavrel::geometry;

namespace
{

class MergeController : public TopologyTest
{
public:
    std::vector<CEdge*> CubeEdges()
    {
        // The three bits of the index are the x, y and z of the corner, so corner 5 (binary 101)
        // is (1, 0, 1).
        std::vector<CVertex*> corners;
        for (int i = 0; i < 8; ++i)
            corners.push_back(new CVertex(CPoint3d(i & 1, (i >> 1) & 1, (i >> 2) & 1)));
        std::vector<CEdge*> edges;
        // Joins a corner to the ones that differ by one bit, going only from a clear bit to a set
        // one, so no edge is made twice. Corner 0 starts three edges, corner 1 starts two (to 3
        // and 5) and corner 7 none: 12 in all.
        for (int a = 0; a < 8; ++a)
            for (int bit : {1, 2, 4})
                if ((a & bit) == 0)
                    edges.push_back(Edge(corners[a], corners[a | bit]));
        return edges;
    }

    // A four-chord arc about the origin in z = 0 from 0 to pi, its edges in the root component.
    std::vector<CEdge*> Arc()
    {
        auto* pArc = new CArcCurve(CPoint3d(0, 0, 0), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0.0,
                                   std::numbers::pi);
        std::vector<CVertex*> vertices;
        for (int i = 0; i <= 4; ++i)
        {
            // Five vertices 45 degrees apart. The middle one, i = 2, is at (0, 1, 0) but for
            // rounding, as the cosine of a double near pi / 2 is not exactly 0.
            double a = std::numbers::pi * i / 4;
            vertices.push_back(new CVertex(CPoint3d(std::cos(a), std::sin(a), 0)));
        }
        std::vector<CEdge*> edges;
        for (int i = 0; i < 4; ++i)
        {
            edges.push_back(Edge(vertices[i], vertices[i + 1]));
            edges.back()->SetCurve(pArc);
        }
        // The curve needs both links: its edges point to it, and it knows the first and last of
        // them.
        pArc->SetFirstEdge(edges.front());
        pArc->SetLastEdge(edges.back());
        return edges;
    }

    // Counts distinct curve pointers. Edges without a curve share the null pointer and so add one
    // to the count together.
    static int CountCurves(const std::vector<CEdge*>& edges)
    {
        std::set<CCurve*> curves;
        for (CEdge* pEdge : edges)
            curves.insert(pEdge->GetCurve());
        return static_cast<int>(curves.size());
    }
};

// Each case builds its geometry (committed as one operation), merges the edges it answers, and
// checks the result; the merge is then undone to the exact topology before it and redone.
struct MergeCase
{
    const char* name;
    // Answers only the edges to merge. Geometry that should already be there is built first and
    // closed with its own NextOperation, so the merge has to find it by itself.
    std::function<std::vector<CEdge*>(MergeController&)> build;
    // Goes to Merge as its second argument; the two cube cases differ in nothing else.
    bool bKeepOutsideFaces;
    std::function<void(MergeController&, bool)> check;
};

TEST_F(MergeController, CasesMergeAndUndoInOneStep)
{
    const MergeCase cases[] = {
        {"cube edges with outside faces kept", [](MergeController& t) { return t.CubeEdges(); }, true,
         [](MergeController& t, bool bResult)
         {
             EXPECT_TRUE(bResult);
             EXPECT_EQ(t.CountFaces(), 6);
             EXPECT_EQ(kvtest::CheckRings(t.Faces()), std::vector<std::string>());
             // Six squares have 24 sides, shared out over 12 edges, so a closed cube has two uses
             // on each edge.
             for (CEdge* pEdge : t.Edges())
                 EXPECT_EQ(pEdge->CountEdgeUses(), 2);
         }},
        {"cube edges as every caller merges them", [](MergeController& t) { return t.CubeEdges(); }, false,
         [](MergeController& t, bool bResult)
         {
             // Without the flag the same twelve edges give no faces, and the merge reports that it
             // changed nothing.
             EXPECT_FALSE(bResult);
             EXPECT_EQ(t.CountFaces(), 0);
             EXPECT_EQ(t.CountEdges(), 12);
         }},
        {"triangle drawn on a face",
         [](MergeController& t)
         {
             t.Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
             t.NextOperation();
             return t.Ring({{2, 2, 0}, {5, 2, 0}, {3, 5, 0}});
         },
         false,
         [](MergeController& t, bool bResult)
         {
             EXPECT_TRUE(bResult);
             ASSERT_EQ(t.CountFaces(), 2);
             CFace* pBig = t.Faces()[0];
             CFace* pSmall = t.Faces()[1];
             EXPECT_EQ(pBig->CountLoops(), 2);
             // The triangle has base 3 and height 3, an area of 4.5. The square gets it as a hole,
             // a second loop, so its area drops to 95.5 while the triangle becomes a face of its
             // own.
             EXPECT_NEAR(pBig->GetArea(), 100.0 - 4.5, 1e-9);
             EXPECT_NEAR(pSmall->GetArea(), 4.5, 1e-9);
             EXPECT_TRUE(pSmall->GetNormal().IsEqual(pBig->GetNormal(), 1e-9));
         }},
        {"edges crossing in an X",
         [](MergeController& t) {
             return std::vector<CEdge*>{t.Edge({0, 0, 0}, {2, 2, 0}), t.Edge({0, 2, 0}, {2, 0, 0})};
         },
         false,
         [](MergeController& t, bool bResult)
         {
             EXPECT_TRUE(bResult);
             // Both segments are split where they cross, at (1, 1, 0), and the four halves share
             // one vertex there.
             ASSERT_EQ(t.CountEdges(), 4);
             CVertex* pCentre = t.Edges()[0]->GetEnd();
             EXPECT_TRUE(pCentre->GetPosition().IsEqual(CPoint3d(1, 1, 0), 1e-9));
             EXPECT_EQ(pCentre->CountEdges(), 4);
         }},
        {"ends 0.0005 apart",
         [](MergeController& t) {
             // This case and the next close in on the welding distance from both sides: a gap of
             // 0.0005 is closed, one of 0.002 is left open.
             return std::vector<CEdge*>{t.Edge({0, 0, 0}, {1, 0, 0}), t.Edge({1.0005, 0, 0}, {2, 1, 0})};
         },
         false,
         [](MergeController& t, bool bResult)
         {
             EXPECT_TRUE(bResult);
             ASSERT_EQ(t.CountEdges(), 2);
             EXPECT_EQ(t.Edges()[0]->GetCommonVertex(t.Edges()[1]) != nullptr, true);
         }},
        {"ends 0.002 apart",
         [](MergeController& t) {
             return std::vector<CEdge*>{t.Edge({0, 0, 0}, {1, 0, 0}), t.Edge({1.002, 0, 0}, {2, 1, 0})};
         },
         false,
         [](MergeController& t, bool bResult)
         {
             EXPECT_FALSE(bResult);
             ASSERT_EQ(t.CountEdges(), 2);
             EXPECT_EQ(t.Edges()[0]->GetCommonVertex(t.Edges()[1]), nullptr);
         }},
        {"end on another edge's interior",
         [](MergeController& t)
         {
             t.Edge({0, 0, 0}, {4, 0, 0});
             t.NextOperation();
             // Only the upright edge is handed over. Its foot at (1, 0, 0) must still split the
             // older edge into pieces of length 1 and 3, which makes three edges in all.
             return std::vector<CEdge*>{t.Edge({1, 0, 0}, {1, 3, 0})};
         },
         false,
         [](MergeController& t, bool bResult)
         {
             EXPECT_TRUE(bResult);
             EXPECT_EQ(t.CountEdges(), 3);
             EXPECT_NE(t.FindEdge({0, 0, 0}, {1, 0, 0}), nullptr);
             EXPECT_NE(t.FindEdge({1, 0, 0}, {4, 0, 0}), nullptr);
         }},
        {"duplicate edges: the hard and visible one wins",
         [](MergeController& t)
         {
             // The older edge carries both flags and its duplicate neither. One edge is left, and
             // it must have lost both, whichever of the two objects it is.
             CEdge* pSoft = t.Edge({0, 0, 0}, {1, 0, 0});
             pSoft->SetSoft(true);
             pSoft->SetHidden(true);
             t.NextOperation();
             return std::vector<CEdge*>{t.Edge({0, 0, 0}, {1, 0, 0})};
         },
         false,
         [](MergeController& t, bool bResult)
         {
             EXPECT_TRUE(bResult);
             ASSERT_EQ(t.CountEdges(), 1);
             EXPECT_FALSE(t.Edges()[0]->IsSoft());
             EXPECT_FALSE(t.Edges()[0]->IsHiddenFlag());
         }},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing the last case is an operation of its own, so it is not part of the step undone
        // below.
        Root()->EraseAll();
        NextOperation();
        std::vector<CEdge*> edges = c.build(*this);
        NextOperation();
        const std::vector<std::string> before = Snapshot();
        bool bResult = Merge(edges, c.bKeepOutsideFaces);
        c.check(*this, bResult);
        EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
        const std::vector<std::string> after = Snapshot();
        // A merge that changed nothing leaves no operation to undo.
        if (after == before)
            continue;
        // The merge has to be committed before Undo can take it back as one step. The snapshot
        // after Undo must equal the one from before the merge, and Redo must bring the merged one
        // back.
        m_pModel->GetUndoManager()->CommitOperation(3, true);
        m_pModel->GetUndoManager()->Undo();
        EXPECT_EQ(Snapshot(), before);
        m_pModel->GetUndoManager()->Redo();
        EXPECT_EQ(Snapshot(), after);
        // The commit closed the operation in hand, so a new one is started for the edits of the
        // next case. The early continue above skips the commit and needs no new start.
        m_pModel->GetUndoManager()->StartOperation(20001);
    }
}

TEST_F(MergeController, DuplicateEdgesMoveOrDissolveCurves)
{
    // The curve's edge is the older one, so the merge removes it.
    auto* pCurve = new CCurve;
    CEdge* pOnCurve = Edge({0, 0, 0}, {1, 0, 0});
    CEdge* pNext = Edge(pOnCurve->GetEnd(), new CVertex(CPoint3d(2, 0, 0)));
    pOnCurve->SetCurve(pCurve);
    pNext->SetCurve(pCurve);
    pCurve->SetFirstEdge(pOnCurve);
    pCurve->SetLastEdge(pNext);
    // Lies exactly on the curve's first edge, so one of the two has to go.
    CEdge* pPlain = Edge({0, 0, 0}, {1, 0, 0});
    NextOperation();
    Merge(std::vector<CEdge*>{pPlain});
    ASSERT_EQ(CountEdges(), 2);
    // Looked up by position, since the edge that held this place before the merge may be gone.
    CEdge* pKept = FindEdge({0, 0, 0}, {1, 0, 0});
    ASSERT_NE(pKept, nullptr);
    // The curve must move to the surviving edge, or it would lose its first piece. Its two
    // references are that edge and the untouched neighbour.
    EXPECT_EQ(pKept->GetCurve(), pCurve);
    EXPECT_EQ(pNext->GetCurve(), pCurve);
    EXPECT_EQ(pCurve->GetReferenceCount(), 2);

    // Both on curves: the removed edge's curve dissolves.
    Root()->EraseAll();
    NextOperation();
    auto* pFirst = new CCurve;
    CEdge* pA = Edge({0, 0, 0}, {1, 0, 0});
    CEdge* pA2 = Edge(pA->GetEnd(), new CVertex(CPoint3d(2, 0, 0)));
    pA->SetCurve(pFirst);
    pA2->SetCurve(pFirst);
    pFirst->SetFirstEdge(pA);
    pFirst->SetLastEdge(pA2);
    auto* pSecond = new CCurve;
    CEdge* pB = Edge({0, 0, 0}, {1, 0, 0});
    CEdge* pB2 = Edge(pB->GetEnd(), new CVertex(CPoint3d(1, 1, 0)));
    pB->SetCurve(pSecond);
    pB2->SetCurve(pSecond);
    pSecond->SetFirstEdge(pB);
    pSecond->SetLastEdge(pB2);
    NextOperation();
    // The first edges of the two curves coincide, and an edge can hold only one curve. The merged
    // edge's curve stays whole, while the other is dissolved altogether: its second edge survives
    // but has no curve any more. Four edges less one duplicate leaves three.
    Merge(std::vector<CEdge*>{pB, pB2});
    EXPECT_EQ(CountEdges(), 3);
    EXPECT_EQ(pA2->GetCurve(), nullptr);
    EXPECT_EQ(pB2->GetCurve(), pSecond);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
}

TEST_F(MergeController, ArcSplitsAtAHardBranchOnly)
{
    for (bool bSoft : {false, true})
    {
        SCOPED_TRACE(bSoft ? "soft" : "hard");
        Root()->EraseAll();
        NextOperation();
        std::vector<CEdge*> arc = Arc();
        NextOperation();
        // Starts at the arc's middle vertex and leads away from it, so the merge welds the two
        // points there and no chord is split.
        CEdge* pBranch = Edge({0, 1, 0}, {0, 3, 0});
        pBranch->SetSoft(bSoft);
        Merge(std::vector<CEdge*>{pBranch});
        EXPECT_EQ(pBranch->GetStart(), arc[1]->GetEnd());
        // A hard branch cuts the arc into two curves of two chords each, and a soft one leaves it
        // whole. The two checks below hold in both cases, as a cut may fall only between the
        // second and third chord.
        EXPECT_EQ(CountCurves(arc), bSoft ? 1 : 2);
        EXPECT_EQ(arc[0]->GetCurve(), arc[1]->GetCurve());
        EXPECT_EQ(arc[2]->GetCurve(), arc[3]->GetCurve());
    }
}

TEST_F(MergeController, EmptySetChangesNothing)
{
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    NextOperation();
    const std::vector<std::string> before = Snapshot();
    // An empty set must answer false and leave the triangle that is already there as it is.
    CEntitySet empty;
    EXPECT_FALSE(Merge(empty));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(MergeController, RandomSegmentsMergeSoundlyAndUndo)
{
    // The fixed seed makes a run repeatable, so a failing trial number can be looked at again. The
    // distributions are not fixed by the standard, so another standard library may draw other
    // segments.
    std::mt19937 random(26);
    std::uniform_real_distribution<double> coordinate(0.0, 10.0);
    // Grid values 0 to 4 times 2.5 give 0, 2.5, 5, 7.5 and 10 on each axis, only 25 points. Six
    // segments among so few often share ends, cross or overlap.
    std::uniform_int_distribution<int> grid(0, 4);
    for (int trial = 0; trial < 200; ++trial)
    {
        SCOPED_TRACE(trial);
        Root()->EraseAll();
        NextOperation();
        std::vector<CEdge*> edges;
        for (int i = 0; i < 6; ++i)
        {
            // Half the ends on a coarse grid, so that ends meet and edges overlap.
            auto point = [&]
            {
                return trial % 2 == 0 ? CPoint3d(coordinate(random), coordinate(random), 0)
                                      : CPoint3d(grid(random) * 2.5, grid(random) * 2.5, 0);
            };
            CPoint3d a = point();
            CPoint3d b = point();
            // On the grid both ends can fall on the same point, which would make an edge without
            // length. Such a pair is dropped, so a trial may have fewer than six edges.
            if (a.IsEqual(b, 0.01))
                continue;
            edges.push_back(Edge(a, b));
        }
        NextOperation();
        const std::vector<std::string> before = Snapshot();
        // The expected result is not known here, so the checks are properties any merge must keep:
        // a valid model, sound rings, and an undo that gives back the snapshot.
        Merge(edges);
        EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
        EXPECT_EQ(kvtest::CheckRings(Faces()), std::vector<std::string>());
        if (Snapshot() == before)
            continue;
        m_pModel->GetUndoManager()->CommitOperation(3, true);
        m_pModel->GetUndoManager()->Undo();
        m_pModel->GetUndoManager()->StartOperation(20001);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(MergeController, CreationOrderDoesNotChangeTheResult)
{
    // A square with both diagonals, an upright line through the centre that sticks out on both
    // sides, and a short line from (1, 1) to (3, 1) whose ends lie on the diagonals. Three lines
    // meet at (2, 2), and the short one is crossed at (2, 1).
    const std::vector<std::pair<CPoint3d, CPoint3d>> segments = {
        {{0, 0, 0}, {4, 0, 0}}, {{4, 0, 0}, {4, 4, 0}}, {{4, 4, 0}, {0, 4, 0}},  {{0, 4, 0}, {0, 0, 0}},
        {{0, 0, 0}, {4, 4, 0}}, {{0, 4, 0}, {4, 0, 0}}, {{2, -1, 0}, {2, 5, 0}}, {{1, 1, 0}, {3, 1, 0}},
    };
    std::vector<std::vector<std::string>> shapes;
    for (int order = 0; order < 3; ++order)
    {
        Root()->EraseAll();
        NextOperation();
        std::vector<size_t> indices(segments.size());
        // Order 0 is the list as written and order 1 is reversed. Order 2 steps by three modulo
        // eight: 0, 3, 6, 1, 4, 7, 2, 5. That visits each segment once only because 3 does not
        // divide the number of segments, so keep this in mind when adding some.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = order == 0 ? i : (order == 1 ? indices.size() - 1 - i : (i * 3) % indices.size());
        std::vector<CEdge*> edges;
        // The third order also swaps the ends, so the result may depend neither on the order nor
        // on the direction of the edges.
        for (size_t i : indices)
            edges.push_back(order == 2 ? Edge(segments[i].second, segments[i].first)
                                       : Edge(segments[i].first, segments[i].second));
        Merge(edges, true);
        EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
        shapes.push_back(Shape());
    }
    EXPECT_EQ(shapes[1], shapes[0]);
    EXPECT_EQ(shapes[2], shapes[0]);
}

// The allocator may hand the address of an entity erased during a merge to one the merge makes
// next (a split's second half, say); the controller hears both, and the new one must not be skipped
// as erased. Every build but one with a quarantine for freed memory reuses addresses like that.
TEST_F(MergeController, AnEntityMadeWhereAnErasedOneWasIsNotSkipped)
{
    std::vector<CEdge*> ring = Ring({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    NextOperation();
    CEntitySet entities;
    CMergeController controller(Root(), &entities);
    // Both notices are sent by hand for an edge that lives on, which plays the reused address
    // without relying on the allocator. The order counts: the creation must cancel the erasure
    // heard before it.
    controller.OnEntityErased(ring[0]);
    controller.OnEntityCreated(ring[0]);
    entities.Add(ring[0]);
    // If the edge were still held as erased, the ring would have a gap and no face could be found.
    EXPECT_TRUE(controller.FindFaces(true));
    EXPECT_EQ(CountFaces(), 1);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
}

TEST_F(MergeController, NearbyListStaysLocal)
{
    constexpr int n = 100;
    std::vector<CVertex*> grid;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            grid.push_back(new CVertex(CPoint3d(x, y, 0)));
    // A row of vertices has n + 1 entries, one more than a row of cells.
    auto at = [&](int x, int y) { return grid[static_cast<size_t>(y * (n + 1) + x)]; };
    std::vector<CEdge*> horizontal;
    std::vector<CEdge*> vertical;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x < n; ++x)
            horizontal.push_back(Edge(at(x, y), at(x + 1, y)));
    for (int x = 0; x <= n; ++x)
        for (int y = 0; y < n; ++y)
            vertical.push_back(Edge(at(x, y), at(x, y + 1)));
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            // Bottom, right, top, left. Horizontal edges were stored row by row and vertical ones
            // column by column, so the index is y * n + x for the first and x * n + y for the
            // second. Cell (0, 0) takes horizontal 0, vertical 100, horizontal 100 and vertical 0.
            CEdge* ring[4] = {
                horizontal[static_cast<size_t>(y * n + x)], vertical[static_cast<size_t>((x + 1) * n + y)],
                horizontal[static_cast<size_t>((y + 1) * n + x)], vertical[static_cast<size_t>(x * n + y)]};
            Root()->AddEntity(new CFace(4, ring, CPlane(0, 0, 1, 0)));
        }
    }
    NextOperation();
    CEntitySet entities;
    // Lies wholly inside the cell from (50, 50) to (51, 51) and touches none of its edges, so very
    // little of the 10,000 faces is near it.
    entities.Add(Edge({50.2, 50.2, 0}, {50.6, 50.4, 0}));
    CMergeController controller(Root(), &entities);
    controller.Merge(false, false, true, nullptr);
    // The list may hold null entries, so the real ones are counted apart. The upper bound is on
    // the whole list, nulls included, and the lower bound asks for at least one real neighbour.
    int count = 0;
    for (CDrawingElement* pElement : controller.GetNearby())
        count += pElement != nullptr ? 1 : 0;
    EXPECT_LT(static_cast<int>(controller.GetNearby().size()), 20);
    EXPECT_GE(count, 1);
}

TEST_F(MergeController, NewFacesOnAHiddenLayerAreAnnouncedOnce)
{
    CLayer* pLayer = Root()->GetLayerManager()->AddLayer(u"Hidden");
    ASSERT_NE(pLayer, nullptr);
    CFace* pFirst = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    CFace* pSecond = Polygon({{5, 0, 0}, {7, 0, 0}, {7, 2, 0}, {5, 2, 0}});
    pFirst->SetLayer(pLayer);
    pSecond->SetLayer(pLayer);
    // Hidden only once both faces are on the layer, and before the merge that makes new faces from
    // them.
    pLayer->SetHidden(true);
    NextOperation();
    std::vector<CEdge*> diagonals;
    for (CFace* pFace : {pFirst, pSecond})
    {
        CLoop* pLoop = pFace->GetOuterLoop();
        CVertex* pA = pLoop->GetFirstEdgeUse()->GetStart();
        // Two steps along the loop lead from the first corner to the opposite one, so the new edge
        // is a diagonal over vertices the face already has.
        CVertex* pC = pLoop->GetFirstEdgeUse()->GetNext()->GetNext()->GetStart();
        diagonals.push_back(Edge(pA, pC));
    }
    platform::clearAlertAnswers();
    // One answer is queued, for the one alert expected.
    platform::pushAlertAnswer(platform::AlertDefault);
    const int shown = platform::alertCount();
    // Both squares are cut in a single merge, giving four triangles. The alert must come once for
    // the merge and not once for each face.
    EXPECT_TRUE(Merge(diagonals));
    EXPECT_EQ(CountFaces(), 4);
    EXPECT_EQ(platform::alertCount(), shown + 1);
    // The expected text comes from the string resource, so rewording it does not break the test.
    CString expected;
    expected.LoadString(58090);
    EXPECT_EQ(platform::lastAlert().message, platform::String(static_cast<LPCTSTR>(expected)));
}

} // namespace
