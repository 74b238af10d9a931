/*
 * Checks the arc curve that a chain of edges shares: closing and reopening, directions, special
 * points, moving vertices, joining, storing, validity and division. MakeArc builds the chords
 * together with their arc and remembers the edges, which the fixture erases at the end. The arc
 * itself is not erased by the tests, as it is held through the references of its edges. A test
 * that hands its edges to another owner has to call Forget or take them back out first.
 */
#include "model/topology/arccurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/entity/validitypass.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "tests/support/modeltesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

// Gets the wording of a message by logging it and reading the log back. The log is emptied before
// and after, so this has to be called before the action whose messages are to be examined.
CString MessageText(UINT nID, LPCTSTR pszArgument)
{
    ClearMessageLog();
    AppendToMessageLog(nID, pszArgument);
    CString text = GetMessageLog();
    ClearMessageLog();
    return text;
}

constexpr double kPi = std::numbers::pi;

class ArcCurve : public CheckedModelTest
{
protected:
    // Runs after TearDown but before the base class is destroyed. An edge that was erased
    // elsewhere and is still in the list would be erased twice.
    ~ArcCurve() override
    {
        for (CEdge* pEdge : m_edges)
            pEdge->Erase();
    }

    // An arc about the origin in z = 0 of n chords from angle a0 to a1 (a full turn closes it on its
    // first vertex); its edges are erased at the end of the test unless the test takes them.
    CArcCurve* MakeArc(double radius, double a0, double a1, int n, std::vector<CEdge*>* pEdges = nullptr)
    {
        std::vector<CEdge*> edges;
        CArcCurve* pArc = BuildArc(radius, a0, a1, n, edges);
        // Remembered whether or not the caller asks for the edges, so an arc made without the last
        // argument is cleaned up too.
        m_edges.insert(m_edges.end(), edges.begin(), edges.end());
        if (pEdges != nullptr)
            *pEdges = edges;
        return pArc;
    }

    // The edges are no longer the test's to erase.
    void Forget(const std::vector<CEdge*>& edges)
    {
        for (CEdge* pEdge : edges)
            std::erase(m_edges, pEdge);
    }

    std::vector<CEdge*> m_edges;
};

TEST_F(ArcCurve, ASeamlessCircleReopensAtAVertex)
{
    std::vector<CEdge*> edges;
    CArcCurve* pArc = MakeArc(2.0, 0, 2 * kPi, 8, &edges);
    // Nothing but the two end chords meets at the junction, so the circle becomes seamless there.
    pArc->UpdateFromVertices(true, false);
    EXPECT_TRUE(pArc->IsClosed(false));
    EXPECT_TRUE(pArc->IsClosed(true));
    // The length is that of the true circle, 2 * 2 * pi = 12.57, and not that of its eight chords,
    // about 12.25.
    EXPECT_NEAR(pArc->GetLength(), 4 * kPi, 1e-12);
    CVertex* pInner = edges[3]->GetEnd();
    // The vertex lies four chords of 45 degrees along, opposite the old junction. Splitting there
    // makes it start and end of the arc; IsClosed(true) still accepts ends that meet at a vertex,
    // IsClosed(false) does not.
    pArc->SplitAtVertex(pInner, edges[3], edges[4]);
    EXPECT_FALSE(pArc->IsClosed(false));
    EXPECT_TRUE(pArc->IsClosed(true));
    // Angles count from the new start vertex, so the arc's own x axis has turned to it instead of
    // the start angle becoming pi.
    EXPECT_EQ(pArc->GetArc().m_startAngle, 0.0);
    EXPECT_NEAR(pArc->GetArc().m_endAngle, 2 * kPi, 1e-12);
    EXPECT_EQ(pArc->GetStartVertex(), pInner);
    // Reopening changes where the arc starts, not which edges belong to it.
    EXPECT_EQ(pArc->GetReferenceCount(), 8);
}

TEST_F(ArcCurve, AThirdEdgeAtTheJunctionKeepsTheSeam)
{
    std::vector<CEdge*> edges;
    CArcCurve* pArc = MakeArc(1.0, 0, 2 * kPi, 6, &edges);
    CVertex* pJunction = edges[0]->GetStart();
    // The spoke ends at the junction without being part of the arc. The arc still spans a full
    // turn, but its ends must stay at this vertex.
    auto* pSpoke = new CEdge(pJunction, new CVertex(CPoint3d(3, 0, 0)), false);
    pArc->UpdateFromVertices(true, false);
    EXPECT_NEAR(pArc->GetArc().m_endAngle, 2 * kPi, 1e-12);
    EXPECT_FALSE(pArc->IsClosed(false));
    // Made by the test and not by MakeArc, so it is not in the list that the fixture erases.
    pSpoke->Erase();
}

TEST_F(ArcCurve, EdgeDirectionsAcrossTheAngleOrigin)
{
    std::vector<CEdge*> edges;
    const double deg = kPi / 180;
    // The chords run from 350 to 360 and from 360 to 370 degrees. With angles wrapped to one turn
    // the first would seem to go from 350 down to 0, so a plain comparison of the numbers would
    // get its direction wrong.
    CArcCurve* pArc = MakeArc(1.0, 350 * deg, 370 * deg, 2, &edges);
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pArc->GetEdgeDirection(pEdge), 1);
    // Runs from 370 back to 350 degrees. It does not belong to the arc: the direction follows from
    // its vertices alone, 1 along the arc and 2 against it.
    auto* pBack = new CEdge(edges[1]->GetEnd(), edges[0]->GetStart(), false);
    EXPECT_EQ(pArc->GetEdgeDirection(pBack), 2);
    pBack->Erase();
}

TEST_F(ArcCurve, MidAndQuadrantPointsLieOnThePolygon)
{
    std::vector<CEdge*> edges;
    CArcCurve* pOpen = MakeArc(1.0, 0, kPi, 2, &edges);
    CPoint3d mid;
    ASSERT_TRUE(pOpen->GetMidPoint(mid));
    // Two chords over half a turn share the vertex at 90 degrees, so the middle falls on that
    // vertex.
    EXPECT_TRUE(mid.IsEqual(CPoint3d(0, 1, 0), 1e-9));
    CPoint3d q[4];
    EXPECT_FALSE(pOpen->GetQuadrantPoints(q[0], q[1], q[2], q[3]));
    EXPECT_TRUE(pOpen->IsMidOrQuadrantPoint(CPoint3d(0, 1, 0)));

    // A hexagon in the unit circle with a vertex on +x: the first quadrant point is that vertex (the
    // one farthest along x), the others lie where the radius meets the chords.
    CArcCurve* pCircle = MakeArc(1.0, 0, 2 * kPi, 6);
    // A full circle has quadrant points but no midpoint, and an open arc the reverse.
    EXPECT_FALSE(pCircle->GetMidPoint(mid));
    ASSERT_TRUE(pCircle->GetQuadrantPoints(q[0], q[1], q[2], q[3]));
    // The +y direction meets the chord between the vertices at 60 and 120 degrees in its middle,
    // at height sin 60 = sqrt(0.75) = 0.866. The -x direction meets the vertex at 180 degrees.
    const double apothem = std::sqrt(0.75);
    EXPECT_TRUE(q[0].IsEqual(CPoint3d(1, 0, 0), 1e-9)) << q[0];
    EXPECT_TRUE(q[1].IsEqual(CPoint3d(0, apothem, 0), 1e-9)) << q[1];
    EXPECT_TRUE(q[2].IsEqual(CPoint3d(-1, 0, 0), 1e-9)) << q[2];
    EXPECT_TRUE(q[3].IsEqual(CPoint3d(0, -apothem, 0), 1e-9)) << q[3];
}

TEST_F(ArcCurve, MovingAnInnerVertexReshapesTheArcThroughIt)
{
    std::vector<CEdge*> edges;
    CArcCurve* pArc = MakeArc(1.0, 0, kPi, 4, &edges);
    std::vector<CVertex*> vertices;
    pArc->GetVertices(vertices);
    ASSERT_EQ(vertices.size(), 5u);
    CPoint3d start = vertices[0]->GetPosition();
    CPoint3d end = vertices[4]->GetPosition();
    CPoint3d moved(0, 2, 0);
    CPoint3d old = vertices[2]->GetPosition();
    // The vertex is put in its new place first; MoveVertex then fits the arc to it and is told
    // both positions.
    vertices[2]->SetPosition(moved);
    pArc->MoveVertex(vertices[2], old, moved);
    EXPECT_TRUE(vertices[0]->GetPosition().IsEqual(start, 1e-9));
    EXPECT_TRUE(vertices[4]->GetPosition().IsEqual(end, 1e-9));
    EXPECT_TRUE(vertices[2]->GetPosition().IsEqual(moved, 1e-9)) << vertices[2]->GetPosition();
    const CArc3d& arc = pArc->GetArc();
    // The new circle goes through (1, 0), (0, 2) and (-1, 0): centre (0, 0.75), radius 1.25. The
    // vertices between are spread again at equal angles, a quarter of the sweep apart.
    double step = (arc.m_endAngle - arc.m_startAngle) / 4;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(vertices[i]->GetPosition().Distance(arc.m_centre), arc.m_radius, 1e-9);
        EXPECT_NEAR(arc.GetAngleOfPoint(vertices[i]->GetPosition()), arc.m_startAngle + i * step, 1e-9);
    }
}

TEST_F(ArcCurve, MovingACircleVertexNearTheCentreChangesNothing)
{
    std::vector<CEdge*> edges;
    CArcCurve* pArc = MakeArc(1.0, 0, 2 * kPi, 6, &edges);
    CVertex* pVertex = edges[2]->GetStart();
    CPoint3d before = pVertex->GetPosition();
    // On a full circle the distance of the new position from the centre becomes the radius. A
    // distance of 0.0001 is too small for that, so the move is refused and the vertex stays.
    pArc->MoveVertex(pVertex, before, CPoint3d(0.0001, 0, 0));
    EXPECT_EQ(pVertex->GetPosition(), before);
    EXPECT_DOUBLE_EQ(pArc->GetArc().m_radius, 1.0);
    // The old position is still right, as the first move changed nothing. This one gives a radius
    // of 3.
    pArc->MoveVertex(pVertex, before, CPoint3d(0, 3, 0));
    EXPECT_NEAR(pArc->GetArc().m_radius, 3.0, 1e-12);
    EXPECT_NEAR(pVertex->GetPosition().Distance(CPoint3d(0, 0, 0)), 3.0, 1e-9);
}

TEST_F(ArcCurve, TwoQuarterArcsOfOneCircleJoinWhenTheirLastHardNeighbourGoes)
{
    struct Case
    {
        double secondRadius;
        bool bJoins;
    } cases[] = {{1.0, true}, {1.5, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.secondRadius);
        std::vector<CEdge*> first;
        std::vector<CEdge*> second;
        CArcCurve* pArc1 = MakeArc(1.0, 0, kPi / 2, 3, &first);
        CArcCurve* pArc2 = MakeArc(c.secondRadius, kPi / 2, kPi, 3, &second);
        // The second arc starts on the first one's end vertex (for the wider arc only nearly so:
        // the circles differ and nothing joins).
        CVertex* pJoint = first.back()->GetEnd();
        // The second arc's own start vertex goes with its last edge.
        second.front()->SetStart(pJoint, false);
        // A third edge at the joint keeps the two arcs apart. Taking it away leaves just the last
        // chord of one arc and the first chord of the other.
        auto* pStraight = new CEdge(pJoint, new CVertex(CPoint3d(5, 5, 0)), false);
        pJoint->RemoveEdge(pStraight, true);
        // The joint has already dropped this edge, so the edge lets go of the joint as well before
        // it is erased.
        pStraight->ForgetVertex(pJoint);
        pStraight->Erase();
        if (c.bJoins)
        {
            // The first arc takes over the edges of the second: 3 + 3 = 6 references, and two
            // quarter turns make a sweep of pi. pArc2 is not used again on this path.
            EXPECT_EQ(second.front()->GetCurve(), pArc1);
            EXPECT_EQ(pArc1->GetReferenceCount(), 6);
            EXPECT_NEAR(pArc1->GetArc().m_endAngle - pArc1->GetArc().m_startAngle, kPi, 1e-9);
        }
        else
        {
            EXPECT_EQ(second.front()->GetCurve(), pArc2);
        }
    }
}

TEST_F(ArcCurve, StoresTheLongFormAndReadsBothForms)
{
    for (int version : {KORVANTA3_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        // Has to match the version passed to LoadTopology below, or the fields would be read in
        // the wrong form.
        CVersionInfo::SetFileVersion(version);
        std::vector<CEdge*> edges;
        CArcCurve* pArc = MakeArc(2.0, 0, kPi, 3, &edges);
        std::vector<CEntity*> read = LoadTopology(StoreTopology({edges[0], edges[1], edges[2]}), version);
        ASSERT_EQ(read.size(), 3u);
        auto* pCopy = dynamic_cast<CArcCurve*>(static_cast<CEdge*>(read[0])->GetCurve());
        ASSERT_NE(pCopy, nullptr);
        // The three edges must share one curve again instead of each getting a copy.
        EXPECT_EQ(pCopy->GetReferenceCount(), 3);
        const CArc3d& a = pArc->GetArc();
        const CArc3d& b = pCopy->GetArc();
        EXPECT_EQ(b.m_centre, a.m_centre);
        EXPECT_EQ(b.m_xAxis.m_x, a.m_xAxis.m_x);
        EXPECT_EQ(b.m_yAxis.m_y, a.m_yAxis.m_y);
        EXPECT_EQ(b.m_endAngle, a.m_endAngle);
        EXPECT_DOUBLE_EQ(b.m_radius, 2.0);
        // The entities read are separate from the edges in the fixture's list, so they are erased
        // here.
        for (CEntity* pEntity : read)
            pEntity->Erase();
    }
}

TEST_F(ArcCurve, AVertexOffTheArcIsReportedOrDissolved)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        std::vector<CEdge*> edges;
        CArcCurve* pArc = MakeArc(1.0, 0, kPi, 4, &edges);
        // Curve and edges share a parent, so that only the arc itself is wrong.
        auto* pOwner = new CComponent;
        for (CEdge* pEdge : edges)
            pOwner->AddElement(pEdge);
        pArc->SetParent(pOwner);
        // The first chord no longer meets the arc's start where the start vertex is.
        edges.front()->GetStart()->SetPosition(CPoint3d(1, -0.3, 0));
        // Built before the check for two reasons: MessageText empties the log, and in mode 1 the
        // arc gives up its edges and must not be used afterwards.
        CString expected = MessageText(20832u, static_cast<LPCTSTR>(GetEntityDescription(pArc)));
        int status = pArc->CheckValidity(mode, nullptr);
        EXPECT_GE(GetMessageLog().Find(expected), 0);
        if (mode == 0)
        {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(edges[0]->GetCurve(), pArc);
        }
        else
        {
            EXPECT_EQ(status, 0);
            // The repair drops the curve and keeps the edges, which go on as plain straight ones.
            for (CEdge* pEdge : edges)
                EXPECT_EQ(pEdge->GetCurve(), nullptr);
        }
        // The fixture still has these edges in its list, so they leave the owner before it is
        // erased.
        for (CEdge* pEdge : edges)
            pOwner->RemoveElement(pEdge);
        pOwner->Erase();
    }
}

TEST_F(ArcCurve, DividingAnArcCutsItIntoArcsOfTheRequestedCount)
{
    auto* pRoot = new CComponent;
    std::vector<CEdge*> edges;
    CArcCurve* pArc = MakeArc(1.0, 0, kPi, 6, &edges);
    // From here on the component owns the edges, and dividing replaces them; the fixture must not
    // keep pointers to them.
    Forget(edges);
    for (CEdge* pEdge : edges)
        pRoot->AddEntity(pEdge);
    // Kept in advance, because the arc may no longer exist once it has been divided.
    std::vector<CVertex*> ends = {pArc->GetStartVertex(), pArc->GetEndVertex()};
    std::vector<CEdge*> pieces;
    edges.front()->Divide(3, &pieces);
    EXPECT_TRUE(pieces.empty()) << "only the last edge of an arc divides it";
    edges.back()->Divide(3, &pieces);
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pRoot->GetElementCount(), 6);
    EXPECT_EQ(pieces.front()->GetStart(), ends[0]);
    EXPECT_EQ(pieces.back()->GetEnd(), ends[1]);
    // Six chords in three parts make two chords each, so the pieces come in pairs that share an
    // arc of pi / 3.
    for (size_t i = 0; i < pieces.size(); i += 2)
    {
        auto* pPiece = dynamic_cast<CArcCurve*>(pieces[i]->GetCurve());
        ASSERT_NE(pPiece, nullptr);
        EXPECT_EQ(pieces[i + 1]->GetCurve(), pPiece);
        EXPECT_EQ(pPiece->GetReferenceCount(), 2);
        EXPECT_NEAR(pPiece->GetLength(), kPi / 3, 1e-9);
    }
    pRoot->EraseAll();
    pRoot->Erase();
}

} // namespace
