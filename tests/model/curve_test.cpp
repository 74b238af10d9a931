/*
 * Builds chains of edges that share one CCurve and checks how the curve is regrouped, converted to
 * an arc, dissolved, stretched and repaired. Chain creates the vertices, attaches each edge to the
 * curve and only then names the first and last edge. After an operation the tests ask the edges
 * which curve they belong to, since the original may have been replaced. The fixture remembers the
 * edges in m_edges and erases them at the end.
 */
#include "model/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/arccurve.h"
#include "model/edge.h"
#include "model/vertex.h"
#include "tests/model/modeltesting.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace {

class Curve : public ModelTest
{
protected:
    // This runs after TearDown but before the base class destructor. Each pointer in m_edges must
    // still be valid here, so a test must not erase one of these edges itself.
    ~Curve() override
    {
        for (CEdge* pEdge : m_edges)
            pEdge->Erase();
    }

    // One curve through the points in order; its edges are erased at the end of the test.
    CCurve* Chain(const std::vector<CPoint3d>& points, std::vector<CEdge*>* pEdges = nullptr)
    {
        auto* pCurve = new CCurve;
        std::vector<CVertex*> vertices;
        // Each point gets a vertex of its own, even when two points have equal coordinates.
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        // N points give N - 1 edges. Writing i + 1 on the left avoids subtracting from an unsigned
        // size, which would wrap at zero.
        for (size_t i = 0; i + 1 < vertices.size(); ++i) {
            edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
            edges.back()->SetCurve(pCurve);
        }
        // front() and back() need at least one edge, so callers must pass two points or more.
        pCurve->SetFirstEdge(edges.front());
        pCurve->SetLastEdge(edges.back());
        m_edges.insert(m_edges.end(), edges.begin(), edges.end());
        if (pEdges != nullptr)
            *pEdges = edges;
        return pCurve;
    }

    std::vector<CEdge*> m_edges;
};

TEST_F(Curve, ASoundChainIsNotRegrouped)
{
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}}, &edges);
    // The count is deliberately wrong for three edges. The call finds nothing to split but still
    // sets it back to 3.
    pCurve->SetReferenceCount(7);
    std::vector<CCurve*> made;
    EXPECT_FALSE(pCurve->RegroupIntoChains(made));
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(pCurve->GetReferenceCount(), 3);
}

TEST_F(Curve, ABranchingCurveComesApartIntoPlainChains)
{
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, &edges);
    // A fourth edge of the same curve branches off the second vertex.
    CVertex* pBranchPoint = edges[0]->GetEnd();
    auto* pSpur = new CEdge(pBranchPoint, new CVertex(CPoint3d(1, 5, 0)), false);
    pSpur->SetCurve(pCurve);
    // Registering the spur gets it erased with the others and includes it in the loop over m_edges
    // below.
    m_edges.push_back(pSpur);
    std::vector<CCurve*> made;
    EXPECT_TRUE(pCurve->RegroupIntoChains(made));
    // Chains end where three edges meet: [e0], [spur], [e1, e2].
    EXPECT_EQ(made.size(), 3u);
    for (CEdge* pEdge : m_edges) {
        ASSERT_NE(pEdge->GetCurve(), nullptr);
        // The old curve is only compared by address from here on, never dereferenced.
        EXPECT_NE(pEdge->GetCurve(), pCurve);
        EXPECT_FALSE(pEdge->GetCurve()->IsArcCurve());
    }
    // Only two edges meet at (2, 0, 0), so they stay in one chain.
    EXPECT_EQ(edges[1]->GetCurve(), edges[2]->GetCurve());
    EXPECT_EQ(edges[1]->GetCurve()->GetReferenceCount(), 2);
    EXPECT_NE(edges[0]->GetCurve(), edges[1]->GetCurve());
}

TEST_F(Curve, ConvertingToAnArcNeedsEveryVertexOnTheCircle)
{
    auto onCircle = [](double degrees, double radius) {
        double a = degrees * std::numbers::pi / 180;
        return CPoint3d(radius * std::cos(a), radius * std::sin(a), 0);
    };
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({onCircle(0, 2), onCircle(30, 2), onCircle(60, 2.01), onCircle(90, 2)}, &edges);
    // The third vertex lies 0.01 off the circle. Getting the same pointer back is how the call
    // says that it converted nothing.
    EXPECT_EQ(pCurve->ConvertToArc(), pCurve);
    edges[1]->GetEnd()->SetPosition(onCircle(60, 2));
    CCurve* pArc = pCurve->ConvertToArc();
    ASSERT_NE(pArc, pCurve);
    ASSERT_TRUE(pArc->IsTrueArc());
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pEdge->GetCurve(), pArc);
    EXPECT_EQ(pArc->GetReferenceCount(), 3);
    EXPECT_EQ(pArc->GetFirstEdge(), edges.front());
    // A quarter of a circle of radius 2 measures 2 x pi / 2 = pi. The three chords add up to only
    // about 3.106, so this shows the length is taken along the arc.
    EXPECT_NEAR(pArc->GetLength(), std::numbers::pi, 1e-9);
    EXPECT_NEAR(static_cast<CArcCurve*>(pArc)->GetArc().m_radius, 2.0, 1e-9);
}

TEST_F(Curve, DissolvingLeavesPlainEdges)
{
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, &edges);
    pCurve->Dissolve();
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pEdge->GetCurve(), nullptr);
}

TEST_F(Curve, MovingAnEndStretchesTheChainAboutTheOtherEnd)
{
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, &edges);
    CVertex* pEnd = pCurve->GetEndVertex();
    CPoint3d old = pEnd->GetPosition();
    // The chord from start to end changes from 2 units along x to 4 units along y. The middle
    // vertex (1, 1, 0) turns to (-1, 1, 0) and doubles to (-2, 2, 0).
    pCurve->MoveVertex(pEnd, old, CPoint3d(0, 4, 0));
    EXPECT_TRUE(pEnd->GetPosition().IsEqual(CPoint3d(0, 4, 0), 1e-12)) << pEnd->GetPosition();
    EXPECT_EQ(pCurve->GetStartVertex()->GetPosition(), CPoint3d(0, 0, 0));
    // Rotated by a quarter turn and scaled by two.
    EXPECT_TRUE(edges[0]->GetEnd()->GetPosition().IsEqual(CPoint3d(-2, 2, 0), 1e-12)) << edges[0]->GetEnd()->GetPosition();

    std::vector<CEdge*> ring;
    CCurve* pClosed = Chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, &ring);
    CVertex* pCorner = ring[1]->GetStart();
    // The ring's first and last vertices share a position but are separate objects. With the ends
    // coinciding, the call leaves the corner where it was.
    pClosed->MoveVertex(pCorner, pCorner->GetPosition(), CPoint3d(5, 5, 5));
    EXPECT_EQ(pCorner->GetPosition(), CPoint3d(1, 0, 0));
}

TEST_F(Curve, ValidityRepairsAMissingParentAndDissolvesABrokenCount)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::vector<CEdge*> edges;
        CCurve* pCurve = Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, &edges);
        // The chain has two edges, so a count of 5 is inconsistent.
        pCurve->SetReferenceCount(5);
        int status = pCurve->CheckValidity(mode, nullptr);
        if (mode == 0) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(edges[0]->GetCurve(), pCurve);
            // Mode 0 only reports and keeps the curve, so the right count is put back before the
            // fixture erases the edges.
            pCurve->SetReferenceCount(2);
        }
        else {
            EXPECT_EQ(status, 0);
            // Mode 1 answers 0 because it has resolved the problem by detaching the edges. The
            // test looks at the edges alone and does not touch the curve again.
            EXPECT_EQ(edges[0]->GetCurve(), nullptr);
            EXPECT_EQ(edges[1]->GetCurve(), nullptr);
        }
    }
}

} // namespace
