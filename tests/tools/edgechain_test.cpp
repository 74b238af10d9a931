/*
 * Tests a chain of edges walked head to tail: how it is built, its plane, and the offset polyline
 * and edges derived from it. Edges go in one by one or from a loop or set; UpdatePlane then fits
 * the plane, and the offsets need that plane and its normal to know which side is positive. The
 * cases go from single edges and empty chains to corners, curves and arcs. Edges made outside the
 * model are collected by the fixture and erased at the end, and expected messages are caught as
 * text output.
 */
#include "tools/edgechain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/ray3d.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/entity/entityset.h"
#include "model/materials/material.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "tests/support/face_helpers.h"

using namespace tavrel::geometry;

namespace
{

constexpr double kTol = 1e-9;

class EdgeChainTest : public kvtest::FaceViewTest
{
protected:
    // A chain of the given edges added in order, its plane fitted and facing +z where it has one.
    CEdgeChain Chain(const std::vector<CEdge*>& edges, int capacity = 16)
    {
        // The capacity is fixed here and AddEdge does not enlarge it, so a test with more than 16
        // edges has to pass its own.
        CEdgeChain chain(capacity);
        for (CEdge* pEdge : edges)
            chain.AddEdge(pEdge);
        chain.UpdatePlane();
        // Turning the normal also reverses the walk, so a chain given clockwise would come back
        // with its edges in the opposite order. With the normal at +z, a positive distance lies to
        // the left of the walk as seen from above.
        chain.OrientNormalAwayFrom(CVector3d(0, 0, -1));
        return chain;
    }

    // A closed polygon of n chords round a circle about the origin in z = 0, counter-clockwise from
    // the +x axis, all on one arc curve. The edges stay outside any component.
    std::vector<CEdge*> Circle(double radius, int n, CArcCurve** ppArc = nullptr)
    {
        CUndoSuspend suspend(true);
        std::vector<CVertex*> vertices;
        for (int i = 0; i < n; ++i)
        {
            const double a = 2.0 * std::numbers::pi * i / n;
            vertices.push_back(new CVertex(P(radius * std::cos(a), radius * std::sin(a), 0)));
        }
        auto* pArc = new CArcCurve(P(0, 0, 0), CVector3d(radius, 0, 0), CUnitVector3d(0, 0, 1), 0.0,
                                   2.0 * std::numbers::pi);
        std::vector<CEdge*> edges;
        for (int i = 0; i < n; ++i)
        {
            // The modulo joins the last edge to the first vertex, so the ring closes on shared
            // vertices and not just on equal positions.
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % n], false));
            edges.back()->SetCurve(pArc);
        }
        // The curve is told its two end edges as well: CreateOffsetEdges carries a curve over only
        // if both of them are in the chain.
        pArc->SetFirstEdge(edges.front());
        pArc->SetLastEdge(edges.back());
        m_loose.insert(m_loose.end(), edges.begin(), edges.end());
        if (ppArc != nullptr)
            *ppArc = pArc;
        return edges;
    }

    void TearDown() override
    {
        // These edges never belonged to the model, so they are erased without undo records and
        // before the base fixture takes its things down.
        CUndoSuspend suspend(true);
        for (CEdge* pEdge : m_loose)
            pEdge->Erase();
        kvtest::FaceViewTest::TearDown();
    }

    // Edges made by CreateOffsetEdges are the test's to erase.
    void Adopt(const std::vector<CEdge*>& edges)
    {
        m_loose.insert(m_loose.end(), edges.begin(), edges.end());
    }

    static void ExpectPoint(const P& expected, const P& actual)
    {
        EXPECT_NEAR(expected.X(), actual.X(), 1e-9);
        EXPECT_NEAR(expected.Y(), actual.Y(), 1e-9);
        EXPECT_NEAR(expected.Z(), actual.Z(), 1e-9);
    }
    static void ExpectPoints(const std::vector<P>& expected, const std::vector<P>& actual)
    {
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectPoint(expected[i], actual[i]);
        }
    }

    std::vector<CEdge*> m_loose;
};

TEST_F(EdgeChainTest, OneEdgeIsAnOpenRunOfTwoVertices)
{
    CEdge* pEdge = E(P(0, 0, 0), P(2, 0, 0));
    CEdgeChain chain(4);
    EXPECT_TRUE(chain.AddEdge(pEdge));
    // Starts as true, so the false below must have been written by GetEdge.
    bool bReversed = true;
    EXPECT_EQ(chain.GetEdge(0, bReversed), pEdge);
    EXPECT_FALSE(bReversed);
    EXPECT_FALSE(chain.IsClosed());
    EXPECT_EQ(chain.GetNumEdges(), 1);
    ASSERT_EQ(chain.GetNumVertices(), 2);
    EXPECT_EQ(chain.GetVertex(0), pEdge->GetStart());
    EXPECT_EQ(chain.GetVertex(1), pEdge->GetEnd());
    // Two points cannot fix a plane: the chain keeps the default one (normal +z).
    chain.UpdatePlane();
    EXPECT_FALSE(chain.IsPlanar());
    std::vector<P> points;
    // The missing plane is reported, yet the points are still computed with the default normal:
    // walking along +x, a distance of 1 moves both ends to y = 1.
    std::string out = CapturedOutput([&] { EXPECT_EQ(chain.GetOffsetPoints(1.0, points), 2); });
    EXPECT_NE(out.find("tools/edgechain:"), std::string::npos);
    EXPECT_NE(out.find("failed assertion `m_planar'"), std::string::npos);
    ExpectPoints({P(0, 1, 0), P(2, 1, 0)}, points);
}

TEST_F(EdgeChainTest, TwoEdgesBetweenTheSameVerticesCloseTheChain)
{
    CUndoSuspend suspend(true);
    CVertex* a = V(P(0, 0, 0));
    CVertex* b = V(P(1, 0, 0));
    auto* first = new CEdge(a, b, false);
    auto* second = new CEdge(a, b, false);
    m_loose = {first, second};
    CEdgeChain chain(2);
    chain.AddEdge(first);
    EXPECT_TRUE(chain.AddEdge(second));
    // Both edges run from a to b, so one must be walked backwards. Either could be, and the chain
    // settles on the first: it goes from b to a along the first edge and back along the second.
    bool bReversed = false;
    EXPECT_EQ(chain.GetEdge(0, bReversed), first);
    EXPECT_TRUE(bReversed);
    EXPECT_EQ(chain.GetEdge(1, bReversed), second);
    EXPECT_FALSE(bReversed);
    EXPECT_TRUE(chain.IsClosed());
    // A closed chain has as many vertices as edges; an open one has one more.
    ASSERT_EQ(chain.GetNumVertices(), 2);
    EXPECT_EQ(chain.GetVertex(0), b);
    EXPECT_EQ(chain.GetVertex(1), a);
}

TEST_F(EdgeChainTest, AddEdgeGrowsAtTheInsertionPointOrStartsANewHead)
{
    CEdge* ab = E(P(0, 0, 0), P(1, 0, 0));
    CEdge* bc = E(P(1, 0, 0), P(1, 1, 0));
    CEdge* far = E(P(5, 5, 0), P(6, 5, 0));
    CEdge* cd = E(P(1, 1, 0), P(0, 1, 0));
    CEdgeChain chain(4);
    EXPECT_TRUE(chain.AddEdge(ab));
    EXPECT_TRUE(chain.AddEdge(bc));
    // Touches neither neighbour: stored at the front, and the run is broken.
    EXPECT_FALSE(chain.AddEdge(far));
    // A false answer does not mean that the edge was refused: it is stored all the same, and the
    // order is now far, ab, bc. Callers who need an unbroken run must look at the answer or at
    // IsValid.
    EXPECT_FALSE(chain.IsValid());
    bool bReversed = false;
    // The broken link reports itself when the head's direction is asked for.
    std::string broken = CapturedOutput([&] { EXPECT_EQ(chain.GetEdge(0, bReversed), far); });
    EXPECT_NE(broken.find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(chain.GetEdge(1, bReversed), ab);
    EXPECT_EQ(chain.GetEdge(2, bReversed), bc);
    // The insertion point is the new head, so cd does not connect there either.
    EXPECT_FALSE(chain.AddEdge(cd));
    // With this one the capacity of 4 is used up, so the next call is a real refusal and leaves
    // the count alone.
    CapturedOutput([&] { EXPECT_EQ(chain.GetEdge(0, bReversed), cd); });

    // A full array refuses and keeps the chain as it was.
    std::string out = CapturedOutput([&] { EXPECT_FALSE(chain.AddEdge(ab)); });
    EXPECT_NE(out.find("failed assertion `rv'"), std::string::npos);
    EXPECT_EQ(chain.GetNumEdges(), 4);

    // Added in loop order, a ring is valid and closed.
    CEdgeChain ring = Chain({ab, bc, cd, E(P(0, 1, 0), P(0, 0, 0))});
    // The same edges that broke the run above fit together here, so the order of adding decides,
    // not the geometry.
    EXPECT_TRUE(ring.IsValid());
    EXPECT_TRUE(ring.IsClosed());
    EXPECT_TRUE(ring.IsPlanar());
    EXPECT_EQ(ring.GetNumVertices(), 4);
}

TEST_F(EdgeChainTest, EmptyChainAnswersFalseOrNothing)
{
    CEdgeChain chain;
    EXPECT_EQ(chain.GetNumEdges(), 0);
    EXPECT_EQ(chain.GetNumVertices(), 0);
    EXPECT_FALSE(chain.IsClosed());
    EXPECT_FALSE(chain.IsValid());
    CRay3d line;
    EXPECT_FALSE(chain.AreAllEdgesCollinear(line));
    EXPECT_FALSE(chain.HasSameEndVertices(chain));
    // Odd values are put in first to show that a failed search or plane fit leaves its output as
    // it was.
    P closest(7, 7, 7);
    EXPECT_EQ(chain.FindClosestEdge(P(0, 0, 0), closest, nullptr), -1);
    ExpectPoint(P(7, 7, 7), closest);
    CPlane plane(1, 0, 0, -3);
    EXPECT_FALSE(chain.ComputePlane(plane));
    EXPECT_EQ(plane.A(), 1.0);
    // Unlike the closest point above, this list is emptied even when there is nothing to put in
    // it.
    std::vector<P> points{P(1, 1, 1)};
    std::vector<CEdge*> edges;
    P a;
    P b;
    // The calls may report failed assertions here; the text is swallowed, as only the answers
    // matter.
    CapturedOutput(
        [&]
        {
            EXPECT_EQ(chain.GetOffsetPoints(1.0, points), 0);
            EXPECT_FALSE(chain.GetOffsetSegment(0, 1.0, a, b));
            EXPECT_EQ(chain.CreateOffsetEdges(1.0, edges), 0);
            chain.UpdateOffsetEdges({}, 1.0);
            chain.VerifyEdges();
        });
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(edges.empty());
    std::string out = CapturedOutput(
        [&]
        {
            bool bReversed = true;
            EXPECT_EQ(chain.GetEdge(0, bReversed), nullptr);
            EXPECT_EQ(chain.GetVertex(0), nullptr);
        });
    EXPECT_NE(out.find("`index >= 0 && index < m_numEdge'"), std::string::npos);
    EXPECT_NE(out.find("`index >= 0 && index < n'"), std::string::npos);
    // The enumerator belongs to the caller, even for an empty chain.
    CEnumVertex* pEnum = chain.EnumVertices();
    CVertex* pVertex = nullptr;
    EXPECT_FALSE(pEnum->Next(pVertex));
    delete pEnum;
    // A chain without capacity takes no edge.
    CapturedOutput([&] { EXPECT_FALSE(chain.AddEdge(E(P(0, 0, 0), P(1, 0, 0)))); });
    EXPECT_EQ(chain.GetNumEdges(), 0);
}

TEST_F(EdgeChainTest, BuildsFromALoopInLoopOrder)
{
    CFace* pFace = Square(0, 0, 2);
    CLoop* pLoop = pFace->GetOuterLoop();
    // Made without a capacity, the chain takes its size from the loop. AddEdge has no such count
    // to go by and refuses on a chain like this.
    CEdgeChain chain;
    ASSERT_TRUE(chain.InitFromLoop(pLoop));
    EXPECT_TRUE(chain.IsValid());
    EXPECT_TRUE(chain.IsPlanar());
    EXPECT_TRUE(chain.IsClosed());
    EXPECT_EQ(chain.GetNumEdges(), 4);
    // The sign is left open, because nothing has oriented the normal yet.
    EXPECT_NEAR(std::fabs(chain.GetPlane().GetNormal().Dot(CVector3d(0, 0, 1))), 1.0, kTol);
    CEnumEdge* pEdges = pLoop->EnumEdges();
    CEdge* pEdge = nullptr;
    bool bReversed = false;
    // The loop's own enumerator sets the pace, so edge i of the chain is compared with the i-th
    // edge of the loop.
    for (int i = 0; pEdges->Next(pEdge); ++i)
        EXPECT_EQ(chain.GetEdge(i, bReversed), pEdge);
    delete pEdges;

    // Only an empty chain is filled.
    std::string out = CapturedOutput([&] { EXPECT_FALSE(chain.InitFromLoop(pLoop)); });
    EXPECT_NE(out.find("`m_numEdge == 0'"), std::string::npos);
    EXPECT_EQ(chain.GetNumEdges(), 4);

    // A fixed capacity too small for the loop: false, with the chain cleared.
    CEdgeChain small(3);
    // The loop has four edges and the chain room for three. No partly filled chain is left behind.
    EXPECT_FALSE(small.InitFromLoop(pLoop));
    EXPECT_EQ(small.GetNumEdges(), 0);
    EXPECT_FALSE(small.IsValid());
    CEdgeChain roomy(8);
    EXPECT_TRUE(roomy.InitFromLoop(pLoop));
    EXPECT_EQ(roomy.GetNumEdges(), 4);
}

TEST_F(EdgeChainTest, BuildsFromAnEdgeSetWalkedEdgeToEdge)
{
    // An open run handed over out of order is walked from one of its ends.
    CEdge* ab = E(P(0, 0, 0), P(1, 0, 0));
    // Each edge is made from positions, but E gives edges that meet at a point one common vertex;
    // the walk depends on that.
    CEdge* bc = E(P(1, 0, 0), P(1, 1, 0));
    CEdge* cd = E(P(1, 1, 0), P(2, 1, 0));
    {
        CEntitySet set;
        set.Add(cd);
        set.Add(ab);
        set.Add(bc);
        CEdgeChain chain;
        ASSERT_TRUE(chain.InitFromEdgeSet(&set));
        EXPECT_TRUE(chain.IsValid());
        EXPECT_FALSE(chain.IsClosed());
        ASSERT_EQ(chain.GetNumVertices(), 4);
        CVertex* first = chain.GetVertex(0);
        CVertex* last = chain.GetVertex(3);
        // The walk may begin at either free end, depending on how the set hands out its edges, so
        // both directions are accepted.
        EXPECT_TRUE((first == ab->GetStart() && last == cd->GetEnd()) ||
                    (first == cd->GetEnd() && last == ab->GetStart()));
        // Holds because only ab, bc and cd exist so far; the ring added below brings more edges to
        // (1, 1, 0).
        EXPECT_EQ(chain.GetVertex(1)->CountEdges(), 2);
        EXPECT_EQ(chain.GetEndVertexInSet(ab->GetStart(), &set), ab->GetStart());
        // This vertex is shared by ab and bc, so it is no end of the run and the answer is null.
        EXPECT_EQ(chain.GetEndVertexInSet(ab->GetEnd(), &set), nullptr);
    }
    // A ring with a tail can be walked, passing one vertex twice.
    CEdge* ring1 = E(P(1, 1, 0), P(1, 2, 0));
    CEdge* ring2 = E(P(1, 2, 0), P(0, 2, 0));
    CEdge* ring3 = E(P(0, 2, 0), P(1, 1, 0));
    {
        CEntitySet set;
        // A walk that uses every edge once can have at most two vertices with an odd number of
        // edges. Here these are (1, 0, 0) with one and (1, 1, 0) with three, so the walk starts on
        // the tail, goes round the ring and ends where the ring began.
        for (CEdge* pEdge : {ring1, bc, ring2, ring3})
            set.Add(pEdge);
        CEdgeChain chain;
        EXPECT_TRUE(chain.InitFromEdgeSet(&set));
        EXPECT_TRUE(chain.IsValid());
        EXPECT_EQ(chain.GetNumEdges(), 4);
    }
    // Three edges meeting at one vertex with three loose ends: no walk.
    {
        // Four vertices have an odd number of edges: the shared one with three and each loose end
        // with one. That is two too many for a single walk.
        CEntitySet set;
        for (CEdge* pEdge : {bc, cd, ring1})
            set.Add(pEdge);
        CEdgeChain chain;
        EXPECT_FALSE(chain.InitFromEdgeSet(&set));
        EXPECT_EQ(chain.GetNumEdges(), 0);
    }
    // A face among the edges, an empty set, a capacity too small.
    {
        CFace* pFace = Square(5, 5, 1);
        CEntitySet set;
        set.Add(ab);
        // One member that is not an edge spoils the whole set; the edge beside it is not taken
        // either.
        set.Add(pFace);
        CEdgeChain chain;
        EXPECT_FALSE(chain.InitFromEdgeSet(&set));
        EXPECT_EQ(chain.GetNumEdges(), 0);
        CEntitySet empty;
        EXPECT_FALSE(chain.InitFromEdgeSet(&empty));
        CEntitySet three;
        for (CEdge* pEdge : {ab, bc, cd})
            three.Add(pEdge);
        CEdgeChain small(2);
        EXPECT_FALSE(small.InitFromEdgeSet(&three));
        EXPECT_EQ(small.GetNumEdges(), 0);
    }
}

TEST_F(EdgeChainTest, CollinearStretches)
{
    CEdge* ab = E(P(0, 0, 0), P(1, 0, 0));
    // Drawn from x = 3 back to x = 1, so the chain walks it reversed and the stretch still runs
    // along +x.
    CEdge* cb = E(P(3, 0, 0), P(1, 0, 0));
    CEdge* cd = E(P(3, 0, 0), P(3, 2, 0));
    CEdgeChain chain = Chain({ab, cb, cd});
    CRay3d line;
    // The two indexes are the ends of a range and may come in either order: 1, 0 covers the same
    // edges as 0, 1, and the line still starts at the first vertex.
    EXPECT_TRUE(chain.AreEdgesCollinear(1, 0, line));
    ExpectPoint(P(0, 0, 0), line.GetOrigin());
    EXPECT_NEAR(line.GetDirection().X(), 1.0, kTol);
    EXPECT_FALSE(chain.AreEdgesCollinear(0, 2, line));
    EXPECT_FALSE(chain.AreAllEdgesCollinear(line));
    // A range of one edge is always straight.
    EXPECT_TRUE(chain.AreEdgesCollinear(2, 2, line));
    CEdgeChain straight = Chain({ab, cb});
    EXPECT_TRUE(straight.AreAllEdgesCollinear(line));
    // The chain has two edges, so index 5 is out of range and the answer is false.
    EXPECT_FALSE(straight.AreEdgesCollinear(0, 5, line));
}

TEST_F(EdgeChainTest, OffsetsMitreCornersAndMoveEndsSideways)
{
    const double d = 0.5;
    struct Case
    {
        const char* name;
        std::vector<std::pair<P, P>> edges;
        std::vector<P> expected;
    };
    // In the U the corner (2, 0) moves to (1.5, 0.5), where the shifted lines of both edges cross,
    // while the free end (0, 0) just moves sideways to (0, 0.5). The closed rectangle has no free
    // ends, so its first point is mitred too. Between collinear edges the shifted lines have no
    // single crossing, and (1, 0) moves straight up to (1, 0.5).
    const std::vector<Case> cases = {
        {"U",
         {{P(0, 0, 0), P(2, 0, 0)}, {P(2, 2, 0), P(2, 0, 0)}, {P(2, 2, 0), P(0, 2, 0)}},
         {P(0, 0.5, 0), P(1.5, 0.5, 0), P(1.5, 1.5, 0), P(0, 1.5, 0)}},
        {"rectangle",
         {{P(0, 0, 0), P(4, 0, 0)},
          {P(4, 0, 0), P(4, 2, 0)},
          {P(4, 2, 0), P(0, 2, 0)},
          {P(0, 2, 0), P(0, 0, 0)}},
         {P(0.5, 0.5, 0), P(3.5, 0.5, 0), P(3.5, 1.5, 0), P(0.5, 1.5, 0)}},
        {"collinear",
         {{P(0, 0, 0), P(1, 0, 0)}, {P(1, 0, 0), P(3, 0, 0)}, {P(3, 0, 0), P(3, 1, 0)}},
         {P(0, 0.5, 0), P(1, 0.5, 0), P(2.5, 0.5, 0), P(2.5, 1, 0)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CEdge*> edges;
        for (const auto& [a, b] : c.edges)
            edges.push_back(E(a, b));
        CEdgeChain chain = Chain(edges);
        ASSERT_TRUE(chain.IsPlanar());
        std::vector<P> points;
        EXPECT_EQ(chain.GetOffsetPoints(d, points), static_cast<int>(c.expected.size()));
        ExpectPoints(c.expected, points);
        P a;
        P b;
        // The last index wraps round to the first point. This also works on the open chains, where
        // that segment lies along no edge: in the U it runs from (0, 1.5) back to (0, 0.5).
        ASSERT_TRUE(chain.GetOffsetSegment(static_cast<int>(points.size()) - 1, d, a, b));
        ExpectPoint(points.back(), a);
        ExpectPoint(points.front(), b);
    }
}

TEST_F(EdgeChainTest, AnLOfTwoEdgesOffsetsToThreePoints)
{
    CEdgeChain chain = Chain({E(P(0, 0, 0), P(2, 0, 0)), E(P(2, 0, 0), P(2, 2, 0))});
    // Two edges give three vertices: a plane.
    ASSERT_TRUE(chain.IsPlanar());
    // The corner is checked on both sides: half a unit inwards it lies at (1.5, 0.5), half a unit
    // outwards at (2.5, -0.5).
    std::vector<P> points;
    EXPECT_EQ(chain.GetOffsetPoints(0.5, points), 3);
    ExpectPoints({P(0, 0.5, 0), P(1.5, 0.5, 0), P(1.5, 2, 0)}, points);
    // A negative distance goes to the other side; the outer corner is mitred too.
    EXPECT_EQ(chain.GetOffsetPoints(-0.5, points), 3);
    ExpectPoints({P(0, -0.5, 0), P(2.5, -0.5, 0), P(2.5, 2, 0)}, points);
}

TEST_F(EdgeChainTest, SignedDistanceAndClosestEdge)
{
    CEdgeChain chain = Chain({E(P(0, 0, 0), P(2, 0, 0)), E(P(2, 0, 0), P(2, 2, 0))});
    // Measured to the endless line through the edge: x = 5 is far beyond its end at x = 2, yet the
    // distance is plainly 3. The sign is positive on the side to which a positive offset goes.
    EXPECT_NEAR(chain.GetSignedDistanceToEdge(P(5, 3, 0), 0), 3.0, kTol);
    EXPECT_NEAR(chain.GetSignedDistanceToEdge(P(5, -3, 0), 0), -3.0, kTol);
    // The second edge runs up along x = 2, so its positive side is towards smaller x, and a point
    // at x = 3 gets -1.
    EXPECT_NEAR(chain.GetSignedDistanceToEdge(P(3, 0, 0), 1), -1.0, kTol);

    P closest;
    // Here the nearest point is held to the edge itself, and the height of 4 above the plane does
    // not change which edge wins.
    EXPECT_EQ(chain.FindClosestEdge(P(1, -1, 4), closest, nullptr), 0);
    ExpectPoint(P(1, 0, 0), closest);
    EXPECT_EQ(chain.FindClosestEdge(P(3, 1, 0), closest, nullptr), 1);
    ExpectPoint(P(2, 1, 0), closest);
    // Equally near both edges: the earlier one.
    EXPECT_EQ(chain.FindClosestEdge(P(3, -1, 0), closest, nullptr), 0);
    // Both edges are nearest at their common corner, so the distances are equal and the order
    // decides.
    ExpectPoint(P(2, 0, 0), closest);
    EXPECT_EQ(chain.FindClosestEdge(P(1, 1, 0), closest, nullptr), 0);
    ExpectPoint(P(1, 0, 0), closest);
}

TEST_F(EdgeChainTest, OrientationAndCopies)
{
    CEdge* ab = E(P(0, 0, 0), P(2, 0, 0));
    CEdge* bc = E(P(2, 0, 0), P(2, 2, 0));
    CEdgeChain chain = Chain({ab, bc});
    ASSERT_NEAR(chain.GetPlane().C(), 1.0, kTol);
    // The direction lies in the plane, at a right angle to the normal, so there is nothing to turn
    // away from and the chain stays as it is.
    chain.OrientNormalAwayFrom(CVector3d(1, 0, 0));
    EXPECT_NEAR(chain.GetPlane().C(), 1.0, kTol);
    // Now the normal points along the given direction and is flipped. The walk turns round with
    // it, so bc comes first and is passed from its end to its start.
    chain.OrientNormalAwayFrom(CVector3d(0, 0, 1));
    EXPECT_NEAR(chain.GetPlane().C(), -1.0, kTol);
    bool bReversed = false;
    EXPECT_EQ(chain.GetEdge(0, bReversed), bc);
    EXPECT_TRUE(bReversed);
    EXPECT_EQ(chain.GetVertex(0), bc->GetEnd());
    // Reversed walk, flipped normal: the offset stays on the same side of the edges.
    std::vector<P> points;
    chain.GetOffsetPoints(0.5, points);
    ExpectPoints({P(1.5, 2, 0), P(1.5, 0.5, 0), P(0, 0.5, 0)}, points);

    CEdgeChain copy(chain);
    EXPECT_EQ(copy.GetNumEdges(), 2);
    EXPECT_EQ(copy.GetEdge(1, bReversed), ab);
    EXPECT_NEAR(copy.GetPlane().C(), -1.0, kTol);
    // Room for one edge only, but the assignment brings two: the target takes over the size of the
    // source.
    CEdgeChain other(1);
    other = chain;
    EXPECT_TRUE(other.HasSameEndVertices(chain));
    // Assigning a chain to itself must not free the edges before they are copied.
    other = other;
    EXPECT_EQ(other.GetNumEdges(), 2);
    // It shares one end vertex with the chain, (2, 2, 0), but the other ends differ; both have to
    // match.
    CEdgeChain single = Chain({bc});
    EXPECT_FALSE(single.HasSameEndVertices(chain));

    std::vector<CVertex*> walked;
    CEnumVertex* pEnum = chain.EnumVertices();
    CVertex* pVertex = nullptr;
    while (pEnum->Next(pVertex))
        walked.push_back(pVertex);
    pEnum->Reset();
    EXPECT_TRUE(pEnum->Next(pVertex));
    EXPECT_EQ(pVertex, walked.front());
    delete pEnum;
    // Two edges in an open run give three vertices, and the one they share is listed once.
    EXPECT_EQ(walked, (std::vector<CVertex*>{bc->GetEnd(), ab->GetEnd(), ab->GetStart()}));
}

TEST_F(EdgeChainTest, ClosestEdgeSkipsWhatTheSectionPlanesCutAway)
{
    CEdgeChain chain = Chain({E(P(0, 0, 0), P(2, 0, 0)), E(P(2, 0, 0), P(2, 2, 0))});
    P closest;
    EXPECT_EQ(chain.FindClosestEdge(P(3, 1, 0), closest, &view), 1);
    // Keeps x <= 1: the second edge goes, the first is cut at x = 1.
    auto pSection = std::make_unique<CSectionPlane>(CPlane(-1, 0, 0, 1));
    // The plane gives 1 - x, which is positive for x below 1. The second edge lies at x = 2 and
    // drops out; of the first, the stretch from 0 to 1 is left, so its nearest point to (3, 1, 0)
    // is the cut end.
    CActiveSectionPlaneStack stack;
    stack.Push(pSection.get(), false);
    view.answers.pSectionPlaneStack = &stack;
    EXPECT_EQ(chain.FindClosestEdge(P(3, 1, 0), closest, &view), 0);
    ExpectPoint(P(1, 0, 0), closest);
    // Without a view nothing is clipped.
    EXPECT_EQ(chain.FindClosestEdge(P(3, 1, 0), closest, nullptr), 1);
    // The stack is a local of this test while the view belongs to the fixture, so the pointer is
    // taken back before the stack is gone.
    view.answers.pSectionPlaneStack = nullptr;
    // A chain that is not planar has no nearest edge.
    CEdgeChain straight = Chain({E(P(5, 0, 0), P(6, 0, 0))});
    EXPECT_EQ(straight.FindClosestEdge(P(3, 1, 0), closest, nullptr), -1);
}

TEST_F(EdgeChainTest, DrawsTheOffsetInTheForegroundColourWithoutLighting)
{
    options.SetForegroundColor(tavrel::utils::CColor(10, 20, 30, 255));
    CEdgeChain ring = Chain(Ring({P(0, 0, 0), P(4, 0, 0), P(4, 2, 0), P(0, 2, 0)}));
    // Switched on beforehand, so that finding it off afterwards shows the drawing did it.
    view.state.bLighting = true;
    ring.DrawOffset(0.5, &view);
    EXPECT_FALSE(view.state.bLighting);
    EXPECT_EQ(view.state.color, tavrel::utils::CColor(10, 20, 30, 255));
    EXPECT_EQ(view.Count("DrawLine"), 4);
    view.ClearLog();
    CEdgeChain open = Chain({E(P(0, 0, 0), P(2, 0, 0)), E(P(2, 0, 0), P(2, 2, 0))});
    open.DrawOffset(0.5, &view);
    // Two edges, two lines: the segment that GetOffsetSegment would give from the last point back
    // to the first is not drawn for an open chain.
    EXPECT_EQ(view.Count("DrawLine"), 2);
    view.ClearLog();
    // Nothing for a chain without a plane.
    CEdgeChain straight = Chain({E(P(5, 0, 0), P(6, 0, 0))});
    straight.DrawOffset(0.5, &view);
    EXPECT_EQ(view.Count("DrawLine"), 0);
}

TEST_F(EdgeChainTest, OffsetEdgesCarryMaterialsAndPlainCurves)
{
    CMaterial* pRed = Material(tavrel::utils::CColor(255, 0, 0, 255));
    std::vector<CEdge*> edges = {E(P(0, 0, 0), P(2, 0, 0)), E(P(2, 0, 0), P(3, 1, 0)),
                                 E(P(3, 1, 0), P(3, 3, 0))};
    edges[0]->SetMaterial(pRed);
    // A curve over the last two edges only: an open chain of three keeps it as a plain curve.
    auto* pCurve = new CCurve;
    // Both end edges of this curve are in the chain, which lets its copy survive the offset.
    edges[1]->SetCurve(pCurve);
    edges[2]->SetCurve(pCurve);
    pCurve->SetFirstEdge(edges[1]);
    pCurve->SetLastEdge(edges[2]);
    CEdgeChain chain = Chain(edges);
    std::vector<CEdge*> made;
    // The return value counts the points, not the edges: an open chain of three edges gives 4,
    // while a closed one has equal numbers.
    EXPECT_EQ(chain.CreateOffsetEdges(0.5, made), 4);
    Adopt(made);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->GetMaterial(), pRed);
    EXPECT_EQ(made[1]->GetMaterial(), nullptr);
    EXPECT_EQ(made[0]->GetCurve(), nullptr);
    CCurve* pNew = made[1]->GetCurve();
    ASSERT_NE(pNew, nullptr);
    // The offset edges get a curve of their own, so the chain's edges keep theirs unchanged.
    EXPECT_NE(pNew, pCurve);
    EXPECT_FALSE(pNew->IsArcCurve());
    EXPECT_EQ(made[2]->GetCurve(), pNew);
    EXPECT_EQ(pNew->GetFirstEdge(), made[1]);
    EXPECT_EQ(pNew->GetLastEdge(), made[2]);
    // One reference for each edge that carries it; a further one would keep the curve alive after
    // both edges are erased.
    EXPECT_EQ(pNew->GetReferenceCount(), 2);
    // Consecutive edges share their new vertex; the ends follow the polyline.
    EXPECT_EQ(made[0]->GetEnd(), made[1]->GetStart());
    ExpectPoint(P(0, 0.5, 0), made[0]->GetStart()->GetPosition());
    ExpectPoint(P(2.5, 3, 0), made[2]->GetEnd()->GetPosition());

    // Moved to another distance, start vertices and the last end follow.
    chain.UpdateOffsetEdges(std::vector<CEntity*>(made.begin(), made.end()), 1.0);
    // The distance counts from the chain, not from where the edges lie now: going from 0.5 to 1.0
    // ends at 1.0 and not at 1.5.
    std::vector<P> points;
    chain.GetOffsetPoints(1.0, points);
    // Each edge is checked at its start only, since its end is the start of the next one. That
    // leaves the end of the last edge, checked after the loop.
    for (size_t i = 0; i < made.size(); ++i)
        ExpectPoint(points[i], made[i]->GetStart()->GetPosition());
    ExpectPoint(points.back(), made.back()->GetEnd()->GetPosition());
}

TEST_F(EdgeChainTest, ACurveThatTheOffsetLeavesIncompleteIsDropped)
{
    std::vector<CEdge*> edges = {E(P(0, 0, 0), P(1, 0, 0)), E(P(1, 0, 0), P(2, 0, 0)),
                                 E(P(2, 0, 0), P(2, 1, 0))};
    // Three edges carry the curve, but the chain leaves out the first, so a copy would have a last
    // edge and no first one.
    auto* pCurve = new CCurve;
    for (CEdge* pEdge : edges)
        pEdge->SetCurve(pCurve);
    pCurve->SetFirstEdge(edges[0]);
    pCurve->SetLastEdge(edges[2]);
    // Only the last two edges are chained: the copy lacks its first edge.
    CEdgeChain chain = Chain({edges[1], edges[2]});
    std::vector<CEdge*> made;
    EXPECT_EQ(chain.CreateOffsetEdges(0.25, made), 3);
    Adopt(made);
    ASSERT_EQ(made.size(), 2u);
    // The new edges stay plain instead of carrying a curve with a missing end.
    EXPECT_EQ(made[0]->GetCurve(), nullptr);
    EXPECT_EQ(made[1]->GetCurve(), nullptr);
    // The original still has its three edges, so the attempt left no reference behind.
    EXPECT_EQ(pCurve->GetReferenceCount(), 3);
}

TEST_F(EdgeChainTest, ACircleOffsetStaysAConcentricArc)
{
    // Each of the 8 chords spans 45 degrees, so its middle lies cos(22.5°), about 0.924, from the
    // centre. Moving a chord by d therefore moves its mitred corners by d / 0.924 along the
    // radius.
    const double cosine = std::cos(std::numbers::pi / 8);
    struct Case
    {
        const char* name;
        double distance;
        bool bArc;
        double xAxis; // of the new arc
    };
    // Inwards by 0.2 leaves a radius of about 0.784, and outwards by 0.5 gives about 1.541. At 1.5
    // the corners pass through the centre and come out at -0.624: the axis turns round. At exactly
    // the cosine all corners fall onto the centre, no radius is left, and a plain curve takes the
    // place of the arc.
    const Case cases[] = {
        {"inwards", 0.2, true, 1.0 - 0.2 / cosine},
        {"outwards", -0.5, true, 1.0 + 0.5 / cosine},
        {"past the centre", 1.5, true, 1.0 - 1.5 / cosine},
        {"onto the centre", cosine, false, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CArcCurve* pArc = nullptr;
        CEdgeChain chain = Chain(Circle(1.0, 8, &pArc));
        ASSERT_TRUE(chain.IsClosed());
        ASSERT_TRUE(chain.IsPlanar());
        std::vector<CEdge*> made;
        EXPECT_EQ(chain.CreateOffsetEdges(c.distance, made), 8);
        Adopt(made);
        ASSERT_EQ(made.size(), 8u);
        CCurve* pNew = made[0]->GetCurve();
        ASSERT_NE(pNew, nullptr);
        for (CEdge* pEdge : made)
            EXPECT_EQ(pEdge->GetCurve(), pNew);
        EXPECT_EQ(pNew->GetReferenceCount(), 8);
        EXPECT_EQ(pNew->GetFirstEdge(), made.front());
        EXPECT_EQ(pNew->GetLastEdge(), made.back());
        EXPECT_EQ(pNew->IsArcCurve(), c.bArc);
        if (c.bArc)
        {
            const CArc3d& arc = static_cast<CArcCurve*>(pNew)->GetArc();
            // The axis keeps its sign while the radius is its length, so past the centre they are
            // -0.624 and 0.624.
            EXPECT_NEAR(arc.m_xAxis.X(), c.xAxis, 1e-9);
            EXPECT_NEAR(arc.m_radius, std::fabs(c.xAxis), 1e-9);
            // The angles are counted from the arc's own axis, so they stay the same even when that
            // axis has turned round.
            EXPECT_NEAR(arc.m_startAngle, pArc->GetArc().m_startAngle, 1e-12);
            EXPECT_NEAR(arc.m_endAngle, pArc->GetArc().m_endAngle, 1e-12);
            ExpectPoint(P(0, 0, 0), arc.m_centre);
        }
    }
}

TEST_F(EdgeChainTest, MovingOffsetEdgesResizesTheirArc)
{
    const double cosine = std::cos(std::numbers::pi / 8);
    CEdgeChain chain = Chain(Circle(1.0, 8));
    std::vector<CEdge*> made;
    chain.CreateOffsetEdges(0.2, made);
    Adopt(made);
    chain.UpdateOffsetEdges(std::vector<CEntity*>(made.begin(), made.end()), 0.4);
    auto* pArc = static_cast<CArcCurve*>(made[0]->GetCurve());
    // The radius has to follow the vertices: 1 - 0.4 / 0.924 is about 0.567. An arc left at the
    // old size would no longer pass through them.
    EXPECT_NEAR(pArc->GetArc().m_radius, 1.0 - 0.4 / cosine, 1e-9);
    std::vector<P> points;
    chain.GetOffsetPoints(0.4, points);
    for (size_t i = 0; i < made.size(); ++i)
        ExpectPoint(points[i], made[i]->GetStart()->GetPosition());
    EXPECT_NEAR(made[0]->GetStart()->GetPosition().Distance(P(0, 0, 0)), 1.0 - 0.4 / cosine, 1e-9);
    // One offset edge per chain edge, or the count is reported.
    std::string out = CapturedOutput([&] { chain.UpdateOffsetEdges({made[0]}, 0.1); });
    // A single edge is handed over for a chain of eight; the mismatch is reported.
    EXPECT_NE(out.find("`(int) edges.size() == m_numEdge'"), std::string::npos);
}

TEST_F(EdgeChainTest, AnArcOverPartOfTheChainBecomesAPlainCurve)
{
    // A lead-in edge, then a quarter circle of two chords about the origin.
    const double s = std::numbers::sqrt2 / 2;
    // The arc spans only the last two edges, so its corners are not moved like those of a full
    // circle. The middle one goes in along the radius to about 0.892 from the centre, but the free
    // end (0, 1, 0) moves at right angles to its chord and lands about 0.908 away. No circle about
    // the old centre fits both.
    std::vector<CEdge*> edges = {E(P(1, -1, 0), P(1, 0, 0)), E(P(1, 0, 0), P(s, s, 0)),
                                 E(P(s, s, 0), P(0, 1, 0))};
    auto* pArc =
        new CArcCurve(P(0, 0, 0), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0.0, std::numbers::pi / 2);
    edges[1]->SetCurve(pArc);
    edges[2]->SetCurve(pArc);
    pArc->SetFirstEdge(edges[1]);
    pArc->SetLastEdge(edges[2]);
    CEdgeChain chain = Chain(edges);
    ASSERT_TRUE(chain.IsPlanar());
    std::vector<CEdge*> made;
    EXPECT_EQ(chain.CreateOffsetEdges(0.1, made), 4);
    Adopt(made);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->GetCurve(), nullptr);
    CCurve* pNew = made[1]->GetCurve();
    ASSERT_NE(pNew, nullptr);
    // The edges still belong together as one smooth run, so the curve is kept with its first and
    // last edge, only not as an arc.
    EXPECT_FALSE(pNew->IsArcCurve());
    EXPECT_EQ(made[2]->GetCurve(), pNew);
    EXPECT_EQ(pNew->GetFirstEdge(), made[1]);
    EXPECT_EQ(pNew->GetLastEdge(), made[2]);
}

} // namespace
