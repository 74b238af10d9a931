#include "model/topology/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "model/entity/backreferencemanager.h"
#include "model/topology/arccurve.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/archivetesting.h"
#include "tests/support/modeltesting.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class Curve : public CheckedModelTest
{
protected:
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
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        for (size_t i = 0; i + 1 < vertices.size(); ++i)
        {
            edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
            edges.back()->SetCurve(pCurve);
        }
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
    m_edges.push_back(pSpur);
    std::vector<CCurve*> made;
    EXPECT_TRUE(pCurve->RegroupIntoChains(made));
    // Chains end where three edges meet: [e0], [spur], [e1, e2].
    EXPECT_EQ(made.size(), 3u);
    for (CEdge* pEdge : m_edges)
    {
        ASSERT_NE(pEdge->GetCurve(), nullptr);
        EXPECT_NE(pEdge->GetCurve(), pCurve);
        EXPECT_FALSE(pEdge->GetCurve()->IsArcCurve());
    }
    EXPECT_EQ(edges[1]->GetCurve(), edges[2]->GetCurve());
    EXPECT_EQ(edges[1]->GetCurve()->GetReferenceCount(), 2);
    EXPECT_NE(edges[0]->GetCurve(), edges[1]->GetCurve());
}

TEST_F(Curve, ConvertingToAnArcNeedsEveryVertexOnTheCircle)
{
    auto onCircle = [](double degrees, double radius)
    {
        double a = degrees * std::numbers::pi / 180;
        return CPoint3d(radius * std::cos(a), radius * std::sin(a), 0);
    };
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({onCircle(0, 2), onCircle(30, 2), onCircle(60, 2.01), onCircle(90, 2)}, &edges);
    EXPECT_EQ(pCurve->ConvertToArc(), pCurve);
    edges[1]->GetEnd()->SetPosition(onCircle(60, 2));
    CCurve* pArc = pCurve->ConvertToArc();
    ASSERT_NE(pArc, pCurve);
    ASSERT_TRUE(pArc->IsTrueArc());
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pEdge->GetCurve(), pArc);
    EXPECT_EQ(pArc->GetReferenceCount(), 3);
    EXPECT_EQ(pArc->GetFirstEdge(), edges.front());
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
    pCurve->MoveVertex(pEnd, old, CPoint3d(0, 4, 0));
    EXPECT_TRUE(pEnd->GetPosition().IsEqual(CPoint3d(0, 4, 0), 1e-12)) << pEnd->GetPosition();
    EXPECT_EQ(pCurve->GetStartVertex()->GetPosition(), CPoint3d(0, 0, 0));
    // Rotated by a quarter turn and scaled by two.
    EXPECT_TRUE(edges[0]->GetEnd()->GetPosition().IsEqual(CPoint3d(-2, 2, 0), 1e-12))
        << edges[0]->GetEnd()->GetPosition();

    std::vector<CEdge*> ring;
    CCurve* pClosed = Chain({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, &ring);
    CVertex* pCorner = ring[1]->GetStart();
    pClosed->MoveVertex(pCorner, pCorner->GetPosition(), CPoint3d(5, 5, 5));
    EXPECT_EQ(pCorner->GetPosition(), CPoint3d(1, 0, 0));
}

TEST_F(Curve, ValidityRepairsAMissingParentAndDissolvesABrokenCount)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        std::vector<CEdge*> edges;
        CCurve* pCurve = Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, &edges);
        pCurve->SetReferenceCount(5);
        int status = pCurve->CheckValidity(mode, nullptr);
        if (mode == 0)
        {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(edges[0]->GetCurve(), pCurve);
            pCurve->SetReferenceCount(2);
        }
        else
        {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(edges[0]->GetCurve(), nullptr);
            EXPECT_EQ(edges[1]->GetCurve(), nullptr);
        }
    }
}

TEST_F(Curve, AOneEdgeCurveAndAClosedCurve)
{
    std::vector<CEdge*> single;
    CCurve* pSingle = Chain({{0, 0, 0}, {1, 0, 0}}, &single);
    std::vector<CEdge*> edges;
    EXPECT_EQ(pSingle->GetEdges(edges), 1);
    std::vector<CVertex*> vertices;
    EXPECT_EQ(pSingle->GetVertices(vertices), 2);
    EXPECT_EQ(pSingle->GetEdgeDirection(single[0]), 1);
    EXPECT_EQ(single[0]->GetCurveDirection(), 1);
    EXPECT_FALSE(pSingle->IsClosed(true));

    // A square whose last edge comes back to the first vertex: four edges, five vertex entries.
    CVertex* corners[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)),
                           new CVertex(CPoint3d(1, 1, 0)), new CVertex(CPoint3d(0, 1, 0))};
    auto* pClosed = new CCurve;
    std::vector<CEdge*> ring;
    for (int i = 0; i < 4; ++i)
    {
        ring.push_back(new CEdge(corners[i], corners[(i + 1) % 4], false));
        ring.back()->SetCurve(pClosed);
    }
    m_edges.insert(m_edges.end(), ring.begin(), ring.end());
    pClosed->SetFirstEdge(ring.front());
    pClosed->SetLastEdge(ring.back());
    edges.clear();
    EXPECT_EQ(pClosed->GetEdges(edges), 4);
    EXPECT_EQ(edges, ring);
    vertices.clear();
    ASSERT_EQ(pClosed->GetVertices(vertices), 5);
    EXPECT_EQ(vertices.front(), corners[0]);
    EXPECT_EQ(vertices.back(), corners[0]);
    EXPECT_TRUE(pClosed->IsClosed(true));
    EXPECT_FALSE(pClosed->IsClosed(false));
}

TEST_F(Curve, StoredFormsOfVersion3AndOfLaterVersions)
{
    auto* pCurve = new CCurve;
    pCurve->SetFaceted(true);
    pCurve->SetReferenceCount(7);
    // Version 3: the two end edges as object references (none here) and no entity part; later versions
    // the entity part (no attribute container) instead.
    CVersionInfo::SetFileVersion(KORVANTA3_0);
    EXPECT_EQ(Store([&](CArchive& ar) { pCurve->Serialize(ar); }),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00}));
    for (int version : {KORVANTA4_0, KORVANTA7_0})
    {
        CVersionInfo::SetFileVersion(version);
        EXPECT_EQ(Store([&](CArchive& ar) { pCurve->Serialize(ar); }),
                  (Bytes{0x00, 0x00, 0x01, 0x07, 0x00, 0x00, 0x00}))
            << version;
    }
    pCurve->SetReferenceCount(0);
    pCurve->Erase();
}

TEST_F(Curve, LoadingBySchema)
{
    std::vector<CEdge*> edges;
    Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, &edges)->SetReferenceCount(2);
    struct Case
    {
        UINT schema;
        Bytes body; // after the entity part
        bool bEnds;
        bool bFaceted;
        int count;
    } cases[] = {
        {4, {0x01, 0x03, 0x00, 0x00, 0x00}, false, true, 3},
        {3, {0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, true, false, 2},
        {2, {0x01}, false, true, 0},
        {1, {}, false, false, 0},
        // The two stored edges of the oldest form are read and dropped.
        {0, {0x01, 0x00, 0x02, 0x00}, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CCurve), c.schema}};
        Bytes bytes = {0x00, 0x00};
        Append(bytes, c.body);
        auto* pRead = new CCurve;
        Load(bytes,
             [&](CArchive& ar)
             {
                 // The edges as if read earlier in the stream: object indices 1 and 2.
                 ar.MapObject(nullptr);
                 ar.MapObject(edges[0]);
                 ar.MapObject(edges[1]);
                 pRead->Serialize(ar);
                 EXPECT_EQ(ar.GetBytesLeft(), 0u) << c.schema;
             });
        EXPECT_EQ(pRead->GetFirstEdge(), c.bEnds ? edges[0] : nullptr) << c.schema;
        EXPECT_EQ(pRead->GetLastEdge(), c.bEnds ? edges[1] : nullptr) << c.schema;
        EXPECT_EQ(pRead->IsFaceted(), c.bFaceted) << c.schema;
        EXPECT_EQ(pRead->GetReferenceCount(), c.count) << c.schema;
        pRead->SetReferenceCount(0);
        pRead->Erase();
    }
}

TEST_F(Curve, DissolvingACurveThatMiscountsItsEdges)
{
    // Three edges but a count of two: reported, and the curve is released only as often as it counts.
    std::vector<CEdge*> edges;
    CCurve* pCurve = Chain({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, &edges);
    pCurve->SetReferenceCount(2);
    testing::internal::CaptureStderr();
    edges[1]->DissolveCurve();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`nEdges == pCurve->CountEdges()'"),
              std::string::npos);
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pEdge->GetCurve(), nullptr);
}

// What regrouping a branching curve gives, with a set of its edges and the back references to them, all
// as entity ids: nothing of it may depend on where the allocator put the entities.
struct StableOutcome
{
    std::vector<std::vector<int>> m_chains; // each new curve's edges, first to last, in the order made
    std::vector<int> m_set;                 // a set of the edges
    std::vector<int> m_referred;            // the referred-to entities of a back-reference manager
    bool m_bAddressesRise = false;          // the edges' addresses rise with their ids
};

// The curve 2-3-4-5 with a spur 3-6 (vertex ids 2 to 6, edges 7 to 10), its entities made in id order or
// in reverse.
StableOutcome RegroupBranchingCurve(bool bReverse)
{
    const CPoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 5, 0}};
    auto* pCurve = MakeWithId<CCurve>(1);
    CVertex* vertices[5] = {};
    for (int k = 0; k < 5; ++k)
    {
        const int i = bReverse ? 4 - k : k;
        vertices[i] = MakeWithId<CVertex>(2 + i, points[i]);
    }
    const int ends[4][2] = {{0, 1}, {1, 2}, {2, 3}, {1, 4}};
    CEdge* edges[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        const int i = bReverse ? 3 - k : k;
        edges[i] = MakeWithId<CEdge>(7 + i, vertices[ends[i][0]], vertices[ends[i][1]], false);
    }
    WindIdCounterTo(100);
    for (CEdge* pEdge : edges)
        pEdge->SetCurve(pCurve);
    pCurve->SetFirstEdge(edges[0]);
    pCurve->SetLastEdge(edges[2]);

    StableOutcome outcome;
    outcome.m_bAddressesRise = std::less<CEdge*>()(edges[0], edges[3]);
    CEntitySet set;
    CBackReferenceManager references;
    for (CEdge* pEdge : {edges[2], edges[0], edges[3], edges[1]})
    {
        set.Add(pEdge);
        references.AddReference(pEdge, pCurve);
    }
    std::vector<CEntity*> members;
    set.GetEntities(members);
    for (CEntity* pEntity : members)
        outcome.m_set.push_back(pEntity->GetId());
    CBackReferenceMatchIterator referred(&references, nullptr);
    for (CEntity* pEntity = nullptr; referred.Next(pEntity);)
        outcome.m_referred.push_back(pEntity->GetId());

    std::vector<CCurve*> made;
    pCurve->RegroupIntoChains(made);
    for (CCurve* pMade : made)
    {
        std::vector<CEdge*> chain;
        pMade->GetEdges(chain);
        outcome.m_chains.emplace_back();
        for (CEdge* pEdge : chain)
            outcome.m_chains.back().push_back(pEdge->GetId());
    }
    for (CEdge* pEdge : edges)
        pEdge->Erase();
    return outcome;
}

TEST_F(Curve, RegroupingSetsAndBackReferencesFollowIdsNotAddresses)
{
    const StableOutcome forward = RegroupBranchingCurve(false);
    StableOutcome reverse = RegroupBranchingCurve(true);
    // The two runs must put the edges in opposite address orders. Where fresh objects land is the
    // allocator's choice (one that reuses freed blocks at once may repeat the first run's order), so
    // the second run is repeated with edge blocks held in between until it differs.
    std::vector<CEdge*> held;
    for (int attempt = 0; attempt < 32 && reverse.m_bAddressesRise == forward.m_bAddressesRise; ++attempt)
    {
        held.push_back(new CEdge);
        reverse = RegroupBranchingCurve(true);
    }
    for (CEdge* pEdge : held)
        delete pEdge;
    // The results must not notice the address order.
    ASSERT_NE(forward.m_bAddressesRise, reverse.m_bAddressesRise);
    EXPECT_EQ(forward.m_chains, (std::vector<std::vector<int>>{{7}, {10}, {8, 9}}));
    EXPECT_EQ(forward.m_set, (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(forward.m_referred, (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(reverse.m_chains, forward.m_chains);
    EXPECT_EQ(reverse.m_set, forward.m_set);
    EXPECT_EQ(reverse.m_referred, forward.m_referred);
}

} // namespace
