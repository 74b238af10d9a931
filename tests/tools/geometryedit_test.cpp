/*
 * Exercises the geometry-editing functions on small models whose results can be worked out by
 * hand: vertices and edges that split what they touch, curves and arcs, changes of length, radius
 * and segment count, faces from a mesh, and folding transformations. The tests build their input
 * with the fixture's helpers or by adding entities to the root component, call one of the
 * functions, and then count edges and faces or compare positions. Counts show whether something
 * was split, merged or left alone, while pointer comparisons show that existing objects were kept.
 * Several tests build more than one shape in the same model, so they place the shapes apart in x,
 * y or z; otherwise the shapes would meet and change each other's counts.
 */
#include "tools/geometryedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/polygonmesh.h"
#include "geometry/transformation.h"
#include "model/entity/entityset.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "tests/tools/geomedit_helpers.h"

using namespace tavrel::geometry;

namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-9;

class GeomUtil2Test : public kvtest::GeometryEditTest
{
protected:
    static void ExpectNear(const CPoint3d& expected, const CPoint3d& actual)
    {
        EXPECT_NEAR(expected.m_x, actual.m_x, 1e-9);
        EXPECT_NEAR(expected.m_y, actual.m_y, 1e-9);
        EXPECT_NEAR(expected.m_z, actual.m_z, 1e-9);
    }
    static std::vector<CVertex*> CurveVertices(CCurve* pCurve)
    {
        std::vector<CVertex*> vertices;
        pCurve->GetVertices(vertices);
        return vertices;
    }
    static int CountCurveEdges(CCurve* pCurve)
    {
        std::vector<CEdge*> edges;
        return pCurve->GetEdges(edges);
    }
};

// Each of the two crossing edges is cut in half at (1, 0, 0), so two edges become four and all
// four meet at the new vertex.
TEST_F(GeomUtil2Test, VertexAtACrossingSplitsBothEdgesOnceAndIsFoundAgain)
{
    E({0, 0, 0}, {2, 0, 0});
    E({1, -1, 0}, {1, 1, 0});
    CVertex* pVertex = GetOrCreateVertex({1, 0, 0}, Root(), false);
    ASSERT_NE(pVertex, nullptr);
    EXPECT_EQ(pVertex->CountEdges(), 4);
    EXPECT_EQ(CountEdges(), 4);

    EXPECT_EQ(GetOrCreateVertex({1, 0, 0}, Root(), false), pVertex);
    // A point 0.0004 away is close enough to count as the same position, so nothing more is split.
    EXPECT_EQ(GetOrCreateVertex({1, 0.0004, 0}, Root(), false), pVertex);
    EXPECT_EQ(CountEdges(), 4);
    // An existing end is returned and splits nothing.
    EXPECT_EQ(GetOrCreateVertex({2, 0, 0}, Root(), false), V({2, 0, 0}));
    EXPECT_EQ(CountEdges(), 4);
    // Without a component there is nowhere to look or to add, and the result is null.
    EXPECT_EQ(GetOrCreateVertex({1, 0, 0}, nullptr, false), nullptr);
}

TEST_F(GeomUtil2Test, MergingDuplicatesLeavesOneEdgePerNeighbour)
{
    for (bool bMerge : {false, true})
    {
        SCOPED_TRACE(bMerge);
        // The second round works at y = 5, clear of the edges that the first one left at y = 0.
        const double y = bMerge ? 5.0 : 0.0;
        CVertex* pA = V({0, y, 0});
        CVertex* pB = V({2, y, 0});
        // The edges are added directly because E would return the first one instead of making a
        // coincident second.
        Root()->AddEntity(new CEdge(pA, pB, false));
        Root()->AddEntity(new CEdge(pA, pB, false));
        CVertex* pMiddle = GetOrCreateVertex({1, y, 0}, Root(), bMerge);
        ASSERT_NE(pMiddle, nullptr);
        // Splitting both coincident edges leaves four halves at the middle. With merging, the two
        // halves towards each neighbour become one, which leaves two.
        EXPECT_EQ(pMiddle->CountEdges(), bMerge ? 2 : 4);
    }
}

TEST_F(GeomUtil2Test, EdgesBetweenPointsSplitFacesAndRefuseOneVertex)
{
    Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    CEdge* pDiagonal = CreateEdgeBetweenPoints(Root(), {0, 0, 0}, {1, 1, 0});
    ASSERT_NE(pDiagonal, nullptr);
    EXPECT_EQ(pDiagonal->GetStart(), V({0, 0, 0}));
    EXPECT_EQ(pDiagonal->GetEnd(), V({1, 1, 0}));
    // Four sides and the diagonal. The diagonal joins two corners of the face, so the square
    // becomes two triangles that share it.
    EXPECT_EQ(CountEdges(), 5);
    ASSERT_EQ(CountFaces(), 2);
    for (CFace* pFace : Elements<CFace>())
        EXPECT_EQ(pFace->CountEdges(), 3);

    // The same two points again give the same edge; one vertex twice gives none and makes nothing.
    EXPECT_EQ(CreateEdgeBetweenPoints(Root(), {1, 1, 0}, {0, 0, 0}), pDiagonal);
    // Asking by vertices finds the same edge as asking by points.
    EXPECT_EQ(GetOrCreateEdge(Root(), V({0, 0, 0}), V({1, 1, 0})), pDiagonal);
    // The two points are 0.0005 apart and fall on one vertex, so there is no edge to make.
    EXPECT_EQ(CreateEdgeBetweenPoints(Root(), {5, 5, 0}, {5, 5.0005, 0}), nullptr);
    EXPECT_EQ(CreateEdgeBetweenPoints(Root(), {0, 0, 0}, {0, 0, 0}), nullptr);
    EXPECT_EQ(GetOrCreateEdge(Root(), V({0, 0, 0}), V({0, 0, 0})), nullptr);
    EXPECT_EQ(GetOrCreateEdge(Root(), V({0, 0, 0}), nullptr), nullptr);
    EXPECT_EQ(CreateEdgeBetweenPoints(nullptr, {0, 0, 0}, {3, 0, 0}), nullptr);
    EXPECT_EQ(CountEdges(), 5);
    EXPECT_EQ(CountFaces(), 2);

    // Two new points: a loose edge over two new vertices.
    CEdge* pLoose = CreateEdgeBetweenPoints(Root(), {3, 0, 0}, {4, 0, 0});
    ASSERT_NE(pLoose, nullptr);
    // No edge use means that no face runs along the edge.
    EXPECT_EQ(pLoose->GetEdgeUse(), nullptr);
    EXPECT_EQ(CountEdges(), 6);
}

TEST_F(GeomUtil2Test, CurveEdgesSkipRepeatedPointsAndSplitAtBranches)
{
    std::vector<CEdge*> edges;
    // Five points with two immediate repeats leave three distinct positions, hence two edges.
    CCurve* pCurve =
        CreatePolylineCurve({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Root(), edges);
    ASSERT_NE(pCurve, nullptr);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_EQ(CountCurveEdges(pCurve), 2);
    EXPECT_EQ(CountEdges(), 2);

    // A third edge already meets the middle vertex: the run becomes the given curve and a copy.
    E({11, 0, 0}, {11, 1, 0});
    auto* pGiven = new CCurve;
    std::vector<CEdge*> branched;
    CCurve* pLast = CreateCurveEdges({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}}, Root(), pGiven, branched);
    ASSERT_EQ(branched.size(), 2u);
    ASSERT_NE(pLast, nullptr);
    // The returned curve is the one in use at the end of the run, not necessarily the one passed
    // in: the given curve keeps the first edge and another curve takes the second.
    EXPECT_NE(pLast, pGiven);
    EXPECT_EQ(branched[0]->GetCurve(), pGiven);
    EXPECT_EQ(branched[1]->GetCurve(), pLast);
    EXPECT_EQ(CountCurveEdges(pGiven), 1);
    EXPECT_EQ(CountCurveEdges(pLast), 1);

    EXPECT_EQ(CreatePolylineCurve({{0, 5, 0}}, Root(), edges), nullptr);
    // The refused call leaves the output list as it was, still holding the two edges of the first
    // polyline.
    EXPECT_EQ(edges.size(), 2u);
}

TEST_F(GeomUtil2Test, ArcsSweepingAFullTurnAreStoredClosed)
{
    struct Case
    {
        double end;
        // The first sweep is exactly one turn; 7.0 is more than a turn, about 6.283, and must give
        // the same closed circle instead of overlapping itself.
        int segments;
    } cases[] = {{2 * kPi, 8}, {7.0, 8}};
    double z = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.end);
        std::vector<CEdge*> edges;
        CCurve* pCurve = CreateArcCurve({0, 0, z}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 2.0, 0.0,
                                        c.end, c.segments, Root(), false, edges);
        auto* pArc = dynamic_cast<CArcCurve*>(pCurve);
        ASSERT_NE(pArc, nullptr);
        // Both angles are compared exactly: a full turn is stored as 0 to 0, not as 0 to a value
        // close to 2 pi.
        EXPECT_EQ(pArc->GetArc().m_startAngle, 0.0);
        EXPECT_EQ(pArc->GetArc().m_endAngle, 0.0);
        EXPECT_TRUE(pArc->IsClosed(true));
        EXPECT_EQ(edges.size(), static_cast<size_t>(c.segments));
        // The last segment ends at the first vertex, so eight segments need no ninth vertex.
        EXPECT_EQ(pArc->GetStartVertex(), pArc->GetEndVertex());
        for (CVertex* pVertex : CurveVertices(pArc))
            EXPECT_NEAR(pVertex->GetPosition().Distance({0, 0, z}), 2.0, kTolerance);
        // Each circle gets its own height so that the second is not drawn over the edges of the
        // first.
        z += 5.0;
    }
    // A closed run in empty space bounds no face.
    EXPECT_EQ(CountFaces(), 0);
}

TEST_F(GeomUtil2Test, CircleDrawnOnAFaceCutsADisc)
{
    CFace* pSquare = Face({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}});
    std::vector<CEdge*> edges;
    ASSERT_NE(CreateCircleCurve({0, 0, 0}, CUnitVector3d(0, 0, 1), 1.0, 16, Root(), false, edges), nullptr);
    ASSERT_EQ(CountFaces(), 2);
    // The circle lies wholly inside the square, so the square keeps its outer loop and gains a
    // second one around the hole.
    EXPECT_EQ(pSquare->CountLoops(), 2);
    // The disc is whichever of the two faces is not the square, so the test does not depend on the
    // order of the elements.
    CFace* pDisc = Elements<CFace>().back() == pSquare ? Elements<CFace>().front() : Elements<CFace>().back();
    EXPECT_EQ(pDisc->CountEdges(), 16);
}

TEST_F(GeomUtil2Test, ArcPointsFollowTheAnglesAndTheFlagMarksTheCurve)
{
    std::vector<CEdge*> edges;
    // Two segments over a quarter turn put vertices at 0, 45 and 90 degrees. With radius 2 around
    // (1, 1, 0) the middle one is at 1 + 2 cos 45 = 1 + sqrt(2) in both x and y.
    CCurve* pCurve = CreateArcCurve({1, 1, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 2.0, 0.0,
                                    kPi / 2, 2, Root(), true, edges);
    ASSERT_NE(pCurve, nullptr);
    EXPECT_TRUE(pCurve->IsFaceted());
    std::vector<CVertex*> vertices = CurveVertices(pCurve);
    ASSERT_EQ(vertices.size(), 3u);
    ExpectNear({3, 1, 0}, vertices[0]->GetPosition());
    ExpectNear({1 + std::sqrt(2.0), 1 + std::sqrt(2.0), 0}, vertices[1]->GetPosition());
    ExpectNear({1, 3, 0}, vertices[2]->GetPosition());

    // Refusals leave the model as it was.
    const int edgesBefore = CountEdges();
    // The three refusals are a circle of two segments, an arc whose start and end angles are
    // equal, and an arc with no segments.
    EXPECT_EQ(CreateCircleCurve({0, 0, 0}, CUnitVector3d(0, 0, 1), 1.0, 2, Root(), false, edges), nullptr);
    EXPECT_EQ(CreateArcCurve({0, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 1.0, 0.5, 0.5, 4,
                             Root(), false, edges),
              nullptr);
    EXPECT_EQ(CreateArcCurve({0, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 1.0, 0.0, 1.0, 0,
                             Root(), false, edges),
              nullptr);
    EXPECT_EQ(CountEdges(), edgesBefore);
    // Three segments are the fewest that a circle accepts, just above the refused two.
    EXPECT_NE(CreateCircleCurve({9, 9, 0}, CUnitVector3d(0, 0, 1), 1.0, 3, Root(), false, edges), nullptr);
}

TEST_F(GeomUtil2Test, SegmentCountRebuildsTheArcInBothFacesAlongIt)
{
    std::vector<CEdge*> arcEdges;
    auto* pArc =
        dynamic_cast<CArcCurve*>(CreateArcCurve({0, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1),
                                                2.0, 0.0, kPi, 4, Root(), false, arcEdges));
    ASSERT_NE(pArc, nullptr);
    CVertex* pStart = pArc->GetStartVertex();
    CVertex* pEnd = pArc->GetEndVertex();
    // The half disc walks the arc forwards; the face above it walks it backwards.
    std::vector<CEdge*> below = arcEdges;
    // The arc runs from (2, 0, 0) over the top to (-2, 0, 0). This edge leads back along the
    // diameter and closes the half disc with five edges.
    below.push_back(static_cast<CEdge*>(Root()->AddEntity(new CEdge(pEnd, pStart, false))));
    CFace* pBelow = static_cast<CFace*>(Root()->AddEntity(new CFace(5, below.data(), CPlane(0, 0, 1, 0))));
    auto* pTopRight = new CVertex({2, 3, 0});
    auto* pTopLeft = new CVertex({-2, 3, 0});
    std::vector<CEdge*> above{static_cast<CEdge*>(Root()->AddEntity(new CEdge(pStart, pTopRight, false))),
                              static_cast<CEdge*>(Root()->AddEntity(new CEdge(pTopRight, pTopLeft, false))),
                              static_cast<CEdge*>(Root()->AddEntity(new CEdge(pTopLeft, pEnd, false)))};
    // The upper outline arrives at the arc's end, so the arc edges follow in reverse order to lead
    // back to its start. Three straight edges and four arc edges make seven.
    above.insert(above.end(), arcEdges.rbegin(), arcEdges.rend());
    CFace* pAbove = static_cast<CFace*>(Root()->AddEntity(new CFace(7, above.data(), CPlane(0, 0, 1, 0))));
    ASSERT_TRUE(LoopsHoldTogether(pBelow));
    ASSERT_TRUE(LoopsHoldTogether(pAbove));

    std::vector<CEdge*> before;
    pArc->GetEdges(before);
    // Asking for the count the arc already has succeeds without rebuilding: the very same edge
    // objects remain.
    EXPECT_EQ(SetArcCurveSegmentCount(pArc, 4), 0);
    std::vector<CEdge*> same;
    pArc->GetEdges(same);
    EXPECT_EQ(same, before);

    // The counts refine the arc first, then coarsen it, and end with a single chord. Each round
    // starts from the arc that the round before left.
    for (int n : {8, 3, 1})
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(SetArcCurveSegmentCount(pArc, n), 0);
        EXPECT_EQ(CountCurveEdges(pArc), n);
        std::vector<CVertex*> vertices = CurveVertices(pArc);
        ASSERT_EQ(vertices.size(), static_cast<size_t>(n + 1));
        // The end vertices must survive as objects, not just as positions, because the straight
        // edges of both faces are attached to them.
        EXPECT_EQ(vertices.front(), pStart);
        EXPECT_EQ(vertices.back(), pEnd);
        for (CVertex* pVertex : vertices)
            EXPECT_NEAR(pVertex->GetPosition().Distance({0, 0, 0}), 2.0, kTolerance);
        EXPECT_EQ(pBelow->CountEdges(), n + 1);
        EXPECT_EQ(pAbove->CountEdges(), n + 3);
        EXPECT_TRUE(LoopsHoldTogether(pBelow));
        EXPECT_TRUE(LoopsHoldTogether(pAbove));
        // The four straight edges stay whatever the count. For n = 8 that gives 12 edges, with 9
        // around the lower face and 11 around the upper. For n = 1 the chord lies on the diameter
        // edge, yet both are kept, giving 5 in all.
        EXPECT_EQ(CountEdges(), n + 4);
    }
}

TEST_F(GeomUtil2Test, SegmentCountOfACircleKeepsItsDiscAndCountsFromTheStartAngle)
{
    std::vector<CEdge*> edges;
    auto* pCircle = dynamic_cast<CArcCurve*>(
        CreateCircleCurve({0, 0, 0}, CUnitVector3d(0, 0, 1), 1.0, 12, Root(), false, edges));
    ASSERT_NE(pCircle, nullptr);
    CFace* pDisc = static_cast<CFace*>(Root()->AddEntity(new CFace(12, edges.data(), CPlane(0, 0, 1, 0))));
    // A circle cannot have two segments. The call still returns 0, but the circle keeps its
    // twelve.
    EXPECT_EQ(SetArcCurveSegmentCount(pCircle, 2), 0);
    EXPECT_EQ(CountCurveEdges(pCircle), 12);
    EXPECT_EQ(SetArcCurveSegmentCount(pCircle, 6), 0);
    EXPECT_EQ(CountCurveEdges(pCircle), 6);
    EXPECT_EQ(pDisc->CountEdges(), 6);
    EXPECT_TRUE(LoopsHoldTogether(pDisc));
    // A regular hexagon in a circle of radius 1 has the area 3 sqrt(3) / 2, about 2.598. The match
    // shows that the new vertices are evenly spaced on the circle and that the disc follows them.
    EXPECT_NEAR(pDisc->GetArea(), 1.5 * std::sqrt(3.0), 1e-9);

    // An arc from a quarter to a half turn: the new middle vertex lies at three eighths of a turn.
    std::vector<CEdge*> arcEdges;
    // The start angle is not zero here, so a rebuild that measured its steps from angle 0 would
    // put the middle vertex in the wrong place.
    auto* pArc =
        dynamic_cast<CArcCurve*>(CreateArcCurve({10, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1),
                                                1.0, kPi / 2, kPi, 4, Root(), false, arcEdges));
    ASSERT_NE(pArc, nullptr);
    ASSERT_EQ(pArc->GetArc().m_startAngle, kPi / 2);
    EXPECT_EQ(SetArcCurveSegmentCount(pArc, 2), 0);
    std::vector<CVertex*> vertices = CurveVertices(pArc);
    ASSERT_EQ(vertices.size(), 3u);
    // Half of the quarter turn from 90 to 180 degrees is 135 degrees, which around (10, 0, 0)
    // gives about (9.293, 0.707, 0).
    ExpectNear({10 + std::cos(0.75 * kPi), std::sin(0.75 * kPi), 0}, vertices[1]->GetPosition());
}

TEST_F(GeomUtil2Test, RadiusOfAFreeArc)
{
    // Both cases start from a half circle of radius 2, whose chord is 4 long. A radius below 2
    // cannot span that chord.
    struct Case
    {
        double radius;
        CPoint3d centre;
    } cases[] = {
        // Below half the chord: the centre stays and the vertices move onto the new radius.
        {0.5, {0, 0, 0}},
        // Above it: the ends stay and the centre moves away from the bulge.
        {3.0, {0, -std::sqrt(5.0), 0}},
    };
    double x = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        std::vector<CEdge*> edges;
        auto* pArc =
            dynamic_cast<CArcCurve*>(CreateArcCurve({x, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1),
                                                    2.0, 0.0, kPi, 4, Root(), false, edges));
        ASSERT_NE(pArc, nullptr);
        EXPECT_EQ(SetArcCurveRadius(pArc, c.radius), 0);
        const CPoint3d centre(x + c.centre.m_x, c.centre.m_y, c.centre.m_z);
        ExpectNear(centre, pArc->GetArc().m_centre);
        EXPECT_NEAR(pArc->GetArc().m_radius, c.radius, kTolerance);
        // The stored arc and the vertices are checked separately, since changing one without the
        // other would leave edges off their own curve.
        for (CVertex* pVertex : CurveVertices(pArc))
            EXPECT_NEAR(pVertex->GetPosition().Distance(centre), c.radius, kTolerance);
        x += 20.0;
    }
}

TEST_F(GeomUtil2Test, RadiusOfAnArcWhoseEndIsHeldByATangentEdge)
{
    std::vector<CEdge*> edges;
    auto* pArc =
        dynamic_cast<CArcCurve*>(CreateArcCurve({0, 0, 0}, CUnitVector3d(1, 0, 0), CUnitVector3d(0, 0, 1),
                                                2.0, 0.0, kPi / 2, 4, Root(), false, edges));
    ASSERT_NE(pArc, nullptr);
    // The line leaving the arc's end along its tangent holds that end: it slides along the line.
    CEdge* pTangent = static_cast<CEdge*>(
        Root()->AddEntity(new CEdge(pArc->GetEndVertex(), new CVertex({-3, 2, 0}), false)));
    // The setup is valid only if the line really is tangent: the arc ends at (0, 2, 0) heading
    // towards negative x, and so does the line.
    ASSERT_TRUE(pArc->IsTangentAt(pArc->GetEndVertex()));
    EXPECT_EQ(SetArcCurveRadius(pArc, 1.5), 0);
    // The start stays at (2, 0, 0) and the end stays on y = 2. Tangency puts the centre 1.5 below
    // that line, at y = 0.5. Its distance to the start must also be 1.5, so it lies sqrt(1.5 * 1.5
    // - 0.5 * 0.5) = sqrt(2) to the left of x = 2.
    const CPoint3d centre(2 - std::sqrt(2.0), 0.5, 0);
    ExpectNear(centre, pArc->GetArc().m_centre);
    std::vector<CVertex*> vertices = CurveVertices(pArc);
    ASSERT_EQ(vertices.size(), 5u);
    ExpectNear({2, 0, 0}, vertices.front()->GetPosition());
    // The end is straight above the centre, so the line is still tangent after the arc's end has
    // slid from x = 0 to about 0.586.
    ExpectNear({2 - std::sqrt(2.0), 2, 0}, vertices.back()->GetPosition());
    for (CVertex* pVertex : vertices)
        EXPECT_NEAR(pVertex->GetPosition().Distance(centre), 1.5, kTolerance);
    // The tangent edge still starts at the arc's end vertex, so the two have not come apart.
    EXPECT_EQ(pTangent->GetStart(), vertices.back());
}

TEST_F(GeomUtil2Test, CurveRunsBreakAtEdgesRunningAgainstTheWalk)
{
    // An existing edge from (2, 0) back to (1, 0) sits in the middle of the run.
    CEdge* pBackwards = E({2, 0, 0}, {1, 0, 0});
    auto* pGiven = new CCurve;
    std::vector<CEdge*> edges;
    // The walk goes from (1, 0, 0) to (2, 0, 0), against the existing edge. That edge is reused
    // and listed but joins no curve, so the run stops before it and a different curve begins after
    // it.
    CCurve* pLast = CreateCurveEdges({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, Root(), pGiven, edges);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_EQ(edges[1], pBackwards);
    EXPECT_EQ(edges[0]->GetCurve(), pGiven);
    EXPECT_EQ(pBackwards->GetCurve(), nullptr);
    ASSERT_NE(pLast, nullptr);
    EXPECT_NE(pLast, pGiven);
    EXPECT_EQ(edges[2]->GetCurve(), pLast);
    EXPECT_EQ(CountEdges(), 3);

    // Along edges that already belong to curves nothing joins a curve, and nothing is in use at the end.
    std::vector<CEdge*> again;
    auto* pUnused = new CCurve;
    EXPECT_EQ(CreateCurveEdges({{0, 0, 0}, {1, 0, 0}}, Root(), pUnused, again), nullptr);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], edges[0]);
    // No edge took the curve, so nothing refers to it and the test has to erase it itself.
    EXPECT_EQ(pUnused->GetReferenceCount(), 0);
    pUnused->Erase();
}

TEST_F(GeomUtil2Test, CurveVerticesMoveOnlyWithOnePositionEach)
{
    std::vector<CEdge*> edges;
    CCurve* pCurve = CreatePolylineCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Root(), edges);
    ASSERT_NE(pCurve, nullptr);
    // Two positions for three vertices are refused before anything moves; the first vertex is
    // still at the origin.
    EXPECT_EQ(MoveCurveVertices(pCurve, {{0, 1, 0}, {1, 1, 0}}), kGeomUtilPositionsMismatch);
    ExpectNear({0, 0, 0}, CurveVertices(pCurve)[0]->GetPosition());
    EXPECT_EQ(MoveCurveVertices(pCurve, {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}}), 0);
    ExpectNear({1, 2, 0}, CurveVertices(pCurve)[1]->GetPosition());
}

TEST_F(GeomUtil2Test, MovingACurveRefitsOrSplitsTheFacesAround)
{
    Face({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    std::vector<CEdge*> edges;
    // The polyline runs along a side that the square already has, so moving the curve moves two
    // corners of the face.
    CCurve* pCurve = CreatePolylineCurve({{2, 0, 0}, {2, 2, 0}}, Root(), edges);
    ASSERT_NE(pCurve, nullptr);
    // Lifting one side of the square tilts the whole face: it stays one face in a new plane.
    EXPECT_EQ(MoveCurveVertices(pCurve, {{2, 0, 1}, {2, 2, 1}}), 0);
    ASSERT_EQ(CountFaces(), 1);
    CFace* pFace = Elements<CFace>().front();
    // The plane through (0, 0, 0), (0, 2, 0) and (2, 0, 1) has a normal along (-1, 0, 2), of
    // length sqrt(5). The absolute value accepts either direction of the normal.
    EXPECT_NEAR(std::fabs(pFace->GetNormal().Dot(CVector3d(-1, 0, 2)) / std::sqrt(5.0)), 1.0, 1e-9);
    // Twisting it leaves no plane: the face becomes planar pieces.
    EXPECT_EQ(MoveCurveVertices(pCurve, {{2, 0, 1}, {2, 2, 0}}), 0);
    EXPECT_EQ(CountFaces(), 2);
    for (CFace* pPiece : Elements<CFace>())
        EXPECT_TRUE(pPiece->IsPlanar(nullptr));
}

TEST_F(GeomUtil2Test, EdgeLength)
{
    CEdge* pEdge = E({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(SetEdgeLength(pEdge, 0.0005), kGeomUtilLengthTooSmall);
    EXPECT_EQ(SetEdgeLength(pEdge, -0.0009), kGeomUtilLengthTooSmall);
    // A missing edge is reported with the same code as a length that is too small.
    EXPECT_EQ(SetEdgeLength(nullptr, 2.0), kGeomUtilLengthTooSmall);
    EXPECT_EQ(SetEdgeLength(pEdge, 3.0), 0);
    EXPECT_NEAR(pEdge->GetLength(), 3.0, kTolerance);
    // Neither end of this edge has other edges, and then the start stays and the end moves.
    ExpectNear({0, 0, 0}, pEdge->GetStart()->GetPosition());

    // The end with the other edges stays; the loose end moves.
    E({10, 0, 0}, {11, 0, 0});
    E({11, 0, 0}, {11, 1, 0});
    // This finds the edge made two lines above. Its end at x = 11 carries the second edge and its
    // start is loose, so the start moves back from x = 10 to x = 9.
    CEdge* pTail = E({10, 0, 0}, {11, 0, 0});
    EXPECT_EQ(SetEdgeLength(pTail, 2.0), 0);
    // The fixture still finds the moved vertex under the position it was created at.
    ExpectNear({9, 0, 0}, V({10, 0, 0})->GetPosition());
    ExpectNear({11, 0, 0}, V({11, 0, 0})->GetPosition());
}

TEST_F(GeomUtil2Test, EdgeLengthStretchesTheRectangleBehindAnEdge)
{
    Face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    // The bottom edge grows to the right: its far end drags the right side of the face along.
    CEdge* pBottom = E({0, 0, 0}, {2, 0, 0});
    EXPECT_EQ(SetEdgeLength(pBottom, 3.0), 0);
    EXPECT_NEAR(pBottom->GetLength(), 3.0, kTolerance);
    ASSERT_EQ(CountFaces(), 1);
    EXPECT_TRUE(Elements<CFace>().front()->IsPlanar(nullptr));
}

TEST_F(GeomUtil2Test, MeshFacesAndTheirEdgeFlags)
{
    CPolygonMesh mesh;
    const int a = mesh.AddPoint({0, 0, 0});
    const int b = mesh.AddPoint({1, 0, 0});
    const int c = mesh.AddPoint({1, 1, 0});
    const int d = mesh.AddPoint({0, 1, 0});
    // The diagonal from c to a is marked by the sign of its start vertex in both triangles.
    const int first[] = {a, b, -c};
    const int second[] = {-a, c, d};
    mesh.AddPolygon(3, first);
    mesh.AddPolygon(3, second);
    EXPECT_EQ(AddFacesFromMesh(mesh, Root(), kMeshHideMarkedEdges | kMeshAlsoSmooth, nullptr, nullptr), 0);
    EXPECT_EQ(CountFaces(), 2);
    // Two triangles have six sides, and the diagonal is shared, so five edges remain.
    EXPECT_EQ(CountEdges(), 5);
    // The mesh made its own vertices, which the fixture's map does not know; V would return a new,
    // unconnected one here.
    CVertex* pA = GetOrCreateVertex({0, 0, 0}, Root(), false);
    CVertex* pC = GetOrCreateVertex({1, 1, 0}, Root(), false);
    CEdge* pDiagonal = pA->FindEdgeTo(pC);
    ASSERT_NE(pDiagonal, nullptr);
    EXPECT_TRUE(pDiagonal->IsHiddenFlag());
    EXPECT_TRUE(pDiagonal->IsSmooth());

    // Interior softening: only the edge between two faces.
    CPolygonMesh strip;
    const int p[] = {strip.AddPoint({5, 0, 0}), strip.AddPoint({6, 0, 0}), strip.AddPoint({6, 1, 0}),
                     strip.AddPoint({5, 1, 0}), strip.AddPoint({7, 0, 1}), strip.AddPoint({7, 1, 1})};
    const int left[] = {p[0], p[1], p[2], p[3]};
    const int right[] = {p[1], p[4], p[5], p[2]};
    strip.AddPolygon(4, left);
    strip.AddPolygon(4, right);
    EXPECT_EQ(AddFacesFromMesh(strip, Root(), kMeshSoftenInteriorEdges, nullptr, nullptr), 0);
    // The two triangles from above are still in the model, and the strip adds two quadrilaterals.
    EXPECT_EQ(CountFaces(), 4);
    int soft = 0;
    for (CEdge* pEdge : Elements<CEdge>())
        soft += pEdge->IsSoft() ? 1 : 0;
    // The strip is a flat square joined to a sloping one along x = 6, and only that shared edge is
    // softened. The count runs over the whole model, so it also shows that the hidden, smooth
    // diagonal above was not made soft.
    EXPECT_EQ(soft, 1);
}

TEST_F(GeomUtil2Test, NonPlanarMeshPolygonGivesEdgesOnly)
{
    CPolygonMesh mesh;
    // The third point is lifted to z = 1, out of the plane of the other three.
    const int q[] = {mesh.AddPoint({0, 0, 0}), mesh.AddPoint({1, 0, 0}), mesh.AddPoint({1, 1, 1}),
                     mesh.AddPoint({0, 1, 0})};
    mesh.AddPolygon(4, q);
    // A polygon without a plane is not an error: the call returns 0 and its outline is kept as
    // four edges.
    EXPECT_EQ(AddFacesFromMesh(mesh, Root(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(CountEdges(), 4);
    EXPECT_EQ(CountFaces(), 0);
    // A mesh without polygons also succeeds and adds nothing.
    EXPECT_EQ(AddFacesFromMesh(CPolygonMesh(), Root(), 0, nullptr, nullptr), 0);
    EXPECT_EQ(CountEdges(), 4);
}

TEST_F(GeomUtil2Test, AutoFoldKeepsEveryAttachedFacePlanar)
{
    CFace* pFace = Face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    CEntitySet set;
    // An empty set leaves nothing to transform, and the call returns false.
    EXPECT_FALSE(TransformWithAutoFold(Root(), set, CTransformation()));
    // Only this corner is in the set, so the other three stay where they are.
    set.Add(V({2, 1, 0}));
    EXPECT_FALSE(TransformWithAutoFold(nullptr, set, CTransformation()));

    // Lifting a corner folds the rectangle into two planar triangles with a visible fold.
    ASSERT_TRUE(TransformWithAutoFold(Root(), set, CTransformation::Translation(CVector3d(0, 0, 1))));
    std::vector<CFace*> faces = Elements<CFace>();
    ASSERT_EQ(faces.size(), 2u);
    // Neither piece is the original face object, so a pointer to a face held from before a fold
    // must not be used afterwards. Here it is only compared, not followed.
    EXPECT_EQ(std::count(faces.begin(), faces.end(), pFace), 0);
    for (CFace* pPiece : faces)
    {
        EXPECT_EQ(pPiece->CountEdges(), 3);
        EXPECT_TRUE(pPiece->IsPlanar(nullptr));
    }
    // The four sides remain and the fold adds one diagonal.
    EXPECT_EQ(CountEdges(), 5);
}

TEST_F(GeomUtil2Test, AutoFoldWithinThePlaneLeavesOneFace)
{
    Face({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    CEntitySet set;
    set.Add(V({2, 1, 0}));
    // The corner moves to (2.5, 1.5, 0), still in the plane of the other three, so the face needs
    // no fold and keeps its four edges.
    ASSERT_TRUE(TransformWithAutoFold(Root(), set, CTransformation::Translation(CVector3d(0.5, 0.5, 0))));
    ASSERT_EQ(CountFaces(), 1);
    EXPECT_EQ(CountEdges(), 4);
    EXPECT_EQ(Elements<CFace>().front()->CountEdges(), 4);
}

} // namespace
