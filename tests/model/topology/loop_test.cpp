/*
 * Exercises a loop, the ring of edge uses that bounds a face, from its construction to its
 * rearrangement. The first fixture builds faces from raw edges and checks direction, point
 * classification, convexity, flags, storing and reading back, validity runs and the linking of
 * single uses. Its tests erase their faces and loops themselves, and the fixture erases the edges
 * afterwards. The second fixture looks vertices and edges up by position, so neighbouring faces
 * share them, and checks the operations that split, merge, bridge and trim rings. Its table cases
 * reduce a result to a short text of use counts and directions and compare that.
 */
#include "model/topology/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/entity/changegeneration.h"
#include "model/entity/entity.h"
#include "model/entity/validitypass.h"
#include "model/root/modelreadcounts.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/versionmap.h"
#include "tests/support/modeltesting.h"
#include "tests/support/notificationlog_helpers.h"
#include "tests/support/planartesting.h"
#include "tests/support/record_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

// Fixture that keeps the edges its tests make. A test erases its faces and loops first and leaves
// the edges from Polygon alone, because the destructor erases whatever m_edges lists and a second
// erase would hit an object already gone.
class Loop : public CheckedModelTest
{
protected:
    ~Loop() override
    {
        for (CEdge* pEdge : m_edges)
            pEdge->Erase();
    }

    // A closed polygon of new edges through the points.
    std::vector<CEdge*> Polygon(const std::vector<CPoint3d>& points)
    {
        // New vertices are made per call, so two polygons through the same points share neither
        // vertices nor edges.
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        std::vector<CEdge*> edges;
        // The modulo closes the ring: three points give the edges 0-1, 1-2 and 2-0, so edge i
        // starts at point i.
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false));
        m_edges.insert(m_edges.end(), edges.begin(), edges.end());
        return edges;
    }

    // The edges of the polygons made in the test, including those that a case makes halfway
    // through a read.
    std::vector<CEdge*> m_edges;
};

// Builds two loops from the same three edges. As a face's outer loop the ring runs
// counter-clockwise about the face's normal, and as a loop made directly with a normal it runs
// clockwise about that normal, the direction of a hole.
TEST_F(Loop, OrientationFollowsTheFaceOrTheNormal)
{
    std::vector<CEdge*> edges = Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Given in reverse order, the loop still runs counter-clockwise about the face's normal.
    std::vector<CEdge*> reversed(edges.rbegin(), edges.rend());
    auto* pFace = new CFace(3, reversed.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    EXPECT_TRUE(pLoop->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    EXPECT_DOUBLE_EQ(pLoop->ComputeArea(CUnitVector3d(0, 0, 1), nullptr), 0.5);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    // The face goes before the second loop is made, so the count of uses at the end can fall to
    // zero. The edges outlive both owners.
    pFace->Erase();

    auto* pInner = new CLoop(3, edges.data(), CVector3d(0, 0, 1));
    EXPECT_FALSE(pInner->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    EXPECT_FALSE(pInner->IsOuter());
    EXPECT_EQ(pInner->CountEdges(), 3);
    pInner->Erase();
    for (CEdge* pEdge : edges)
        EXPECT_EQ(pEdge->CountEdgeUses(), 0);
}

// Checks the four answers against a unit square, then the awkward case of a point level with
// corners.
TEST_F(Loop, ClassifyPoint)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    struct Case
    {
        CPoint3d p;
        int expected;
    };
    // (1, 1) is a corner and also the end of two edges, so the vertex answer must win over the
    // edge answer. (-0.5, 0) lies on the line that carries the bottom edge but beyond its end, so
    // it is outside and not on the edge.
    const Case cases[] = {
        {{0.5, 0.5, 0}, kPointInside},  {{1, 0.5, 0}, kPointOnEdge},   {{1, 1, 0}, kPointOnVertex},
        {{1.5, 0.5, 0}, kPointOutside}, {{-0.5, 0, 0}, kPointOutside}, {{0.5, 0, 0}, kPointOnEdge},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pLoop->ClassifyPoint(c.p, 0.001, 0, nullptr), c.expected) << c.p.X() << "," << c.p.Y();
    pFace->Erase();

    // A point level with a corner of a diamond is counted once.
    std::vector<CEdge*> diamond = Polygon({{0, 0, 0}, {1, -1, 0}, {2, 0, 0}, {1, 1, 0}});
    auto* pDiamond = new CFace(4, diamond.data(), CPlane(0, 0, 1, 0));
    // The line y = 0 meets the diamond at the corners (0, 0) and (2, 0), where two edges meet.
    // Counting a corner once gives an even number of crossings from (-1, 0) and one crossing from
    // (1, 0). Counting it per edge would make both even and turn the inside point into an outside
    // one.
    EXPECT_EQ(pDiamond->GetOuterLoop()->ClassifyPoint(CPoint3d(-1, 0, 0), 0.001, 0, nullptr), kPointOutside);
    EXPECT_EQ(pDiamond->GetOuterLoop()->ClassifyPoint(CPoint3d(1, 0, 0), 0.001, 0, nullptr), kPointInside);
    pDiamond->Erase();
}

// The corner at (1, 0) lies straight between (0, 0) and (2, 0). The second argument decides
// whether such a corner is allowed: with false it spoils convexity, with true the outline still
// counts as convex.
TEST_F(Loop, Convexity)
{
    std::vector<CEdge*> five = Polygon({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    auto* pFace = new CFace(5, five.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    EXPECT_FALSE(pLoop->ComputeConvexity(CUnitVector3d(0, 0, 1), false));
    EXPECT_TRUE(pLoop->ComputeConvexity(CUnitVector3d(0, 0, 1), true));
    pFace->Erase();
}

// A loop's flags share the entity's word with what a validity run learns of it: neither spoils the
// other, and the undo snapshot and the swap carry the flags.
TEST_F(Loop, FlagsOutlastValidityRunsAndTravelWithTheSnapshot)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    ASSERT_TRUE(pLoop->IsOuter());
    ASSERT_TRUE(pLoop->IsConvex());
    // All four combinations are tried, so a write to one flag that disturbs the other shows up.
    // The last one, true and true, leaves the loop with the flags the face gave it.
    for (const bool bOuter : {false, true})
        for (const bool bConvex : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "outer " << bOuter << ", convex " << bConvex);
            pLoop->SetOuter(bOuter);
            pLoop->SetConvex(bConvex);
            {
                // The block ends the validity run before the snapshot is taken, so the copy is
                // made from a loop that no run is working on.
                CValidityPass pass;
                CValidityStatusMap statuses;
                pLoop->CheckValidity(2, &statuses);
                EXPECT_EQ(pLoop->IsOuter(), bOuter);
                EXPECT_EQ(pLoop->IsConvex(), bConvex);
                EXPECT_FALSE(pLoop->IsReadingRing());
            }
            CEntity* pSnapshot = pLoop->Clone();
            auto* pCopy = static_cast<CLoop*>(pSnapshot);
            EXPECT_EQ(pCopy->IsOuter(), bOuter);
            EXPECT_EQ(pCopy->IsConvex(), bConvex);
            // The flags are flipped first so that the swap has something to exchange. With outer
            // true, the loop holds false and the copy true, and after the swap it is the other way
            // round. With equal values a swap that did nothing would pass.
            pLoop->SetOuter(!bOuter);
            pLoop->SetConvex(!bConvex);
            pLoop->Swap(*pCopy);
            EXPECT_EQ(pLoop->IsOuter(), bOuter);
            EXPECT_EQ(pLoop->IsConvex(), bConvex);
            EXPECT_EQ(pCopy->IsOuter(), !bOuter);
            EXPECT_EQ(pCopy->IsConvex(), !bConvex);
            delete pSnapshot;
        }
    pFace->Erase();
}

// Stores a loop by itself and reads it back, comparing the two rings use by use, then does the
// same with a loop that has no uses.
TEST_F(Loop, RingsRoundTripInOrderAndEmptyLoopsStayEmpty)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    CLoop* pLoop = pFace->GetOuterLoop();
    // A square's loop is convex as the face makes it, so the flag is cleared here. A reader that
    // worked the flag out again, or set it by default, would answer true and fail below.
    pLoop->ClearConvex();
    std::vector<CEntity*> read = LoadTopology(StoreTopology({pLoop}), KORVANTA7_0);
    ASSERT_EQ(read.size(), 1u);
    auto* pCopy = static_cast<CLoop*>(read[0]);
    EXPECT_FALSE(pCopy->IsConvex());
    EXPECT_TRUE(pCopy->IsOuter());
    ASSERT_EQ(pCopy->CountEdges(), 4);
    CEdgeUse* a = pLoop->GetFirstEdgeUse();
    CEdgeUse* b = pCopy->GetFirstEdgeUse();
    // Both rings are walked in step from their first use, so the entry point and the order must
    // survive, not just the set of edges. Start points are compared by position because the read
    // makes vertices of its own.
    for (int i = 0; i < 4; ++i, a = a->GetNext(), b = b->GetNext())
    {
        EXPECT_EQ(a->IsReversed(), b->IsReversed());
        EXPECT_EQ(a->GetStart()->GetPosition(), b->GetStart()->GetPosition());
        EXPECT_EQ(b->GetLoop(), pCopy);
    }
    // The edges are gathered while the loop still leads to them. They were made by the read and
    // are not in m_edges, so the test erases them itself, after the loop that uses them.
    std::vector<CEdge*> copiedEdges;
    CEnumEdge* pEdges = pCopy->EnumEdges();
    CEdge* pEdge = nullptr;
    while (pEdges->Next(pEdge))
        copiedEdges.push_back(pEdge);
    delete pEdges;
    pCopy->Erase();
    for (CEdge* p : copiedEdges)
        p->Erase();
    pFace->Erase();

    auto* pEmpty = new CLoop;
    std::vector<CEntity*> empty = LoadTopology(StoreTopology({pEmpty}), KORVANTA7_0);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(static_cast<CLoop*>(empty[0])->CountEdges(), 0);
    CEnumVertex* pVertices = static_cast<CLoop*>(empty[0])->EnumVertices();
    CVertex* pVertex = nullptr;
    EXPECT_FALSE(pVertices->Next(pVertex));
    delete pVertices;
    empty[0]->Erase();
    pEmpty->Erase();
}

// A ring read inside a read scope leaves its uses (and the vertices read with its edges) proved for
// the one run that starts next in the scope once the read is complete: that run takes them as read,
// so a link or an edge list broken since goes unseen, as after the run's own check. A later run, a
// read outside a scope, a read in a nested scope, a read during which code made a use and a read
// during which a run started prove nothing: their runs look.
TEST_F(Loop, WhatTheReaderProvedHoldsForTheRunAfterTheReadOnly)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    const Bytes bytes = StoreTopology({pFace->GetOuterLoop()});
    // One row per situation. The first row is the one where the broken links go unseen; the others
    // change one condition of it.
    const struct
    {
        const char* m_name;
        bool m_bScope;
        bool m_bNested;
        bool m_bMadeWhileReading;
        bool m_bRunWhileReading;
        // Number of empty runs started and ended after the read is complete and before the run
        // under test. One is enough to use up what the read proved.
        int m_nRunsBefore;
        bool m_bProved;
    } cases[] = {
        {"the run after the read", true, false, false, false, 0, true},
        {"a second run", true, false, false, false, 1, false},
        {"no scope", false, false, false, false, 0, false},
        {"a nested scope", true, true, false, false, 0, false},
        {"a use made while reading", true, false, true, false, 0, false},
        {"a run while reading", true, false, false, true, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        std::vector<CEntity*> read;
        {
            // Optionals let a row open no scope, one or two. The nested one can then be closed by
            // hand while the outer one stays open, and at the end of the block it would go first
            // in any case.
            std::optional<CValidityPass::CReadScope> scope;
            std::optional<CValidityPass::CReadScope> nested;
            if (c.m_bScope)
                scope.emplace();
            if (c.m_bNested)
                nested.emplace();
            read = LoadTopology(bytes, KORVANTA7_0);
            // Closes the inner scope before the read is declared complete, so what was read inside
            // it is gone by the time the outer scope's run starts. Without a nested scope this
            // does nothing.
            nested.reset();
            // The read counts as going on until ReadComplete, so a face made here, or the short
            // run below, falls within it although LoadTopology has returned.
            CFace* pMade = nullptr;
            if (c.m_bMadeWhileReading)
            {
                std::vector<CEdge*> made = Polygon({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}});
                pMade = new CFace(3, made.data(), CPlane(0, 0, 1, 0));
            }
            if (c.m_bRunWhileReading)
            {
                CValidityPass early;
            }
            CValidityPass::ReadComplete();
            ASSERT_EQ(read.size(), 1u);
            CEdgeUse* pUse = static_cast<CLoop*>(read[0])->GetFirstEdgeUse();
            // The true link is kept so that it can be put back after the check. The ring has to be
            // whole again for the second run and for the erasing at the end.
            CEdgeUse* pPrevious = pUse->GetPrevious();
            CVertex* pVertex = pUse->GetStart();
            CEdge* pEdge = pUse->GetEdge();
            for (int i = 0; i < c.m_nRunsBefore; ++i)
            {
                CValidityPass earlier;
            }
            ClearMessageLog();
            {
                CValidityPass pass;
                CValidityStatusMap statuses;
                // Two faults are planted at once: the use loses its link to the previous one, and
                // the vertex lists an edge it already has. A run that looks answers 3 for the use
                // and 1 for the vertex, while a run that relies on the read answers 0 for both.
                pUse->SetPrevious(nullptr);
                pVertex->AddEdge(pEdge, false);
                EXPECT_EQ(pUse->CheckValidity(0, nullptr), c.m_bProved ? 0 : 3);
                EXPECT_EQ(pVertex->CheckValidity(0, &statuses), c.m_bProved ? 0 : 1)
                    << "an edge listed twice";
                pUse->SetPrevious(pPrevious);
                pVertex->RemoveEdge(pEdge, false);
            }
            // The log must agree with the return values: it stays empty where the read was relied
            // on and holds messages where the run looked.
            EXPECT_EQ(GetMessageLog().IsEmpty(), c.m_bProved);
            ClearMessageLog();
            {
                // A new run with a new status map, started after the repair. It shows that the
                // answers above came from the planted faults, as the same objects now answer 0 in
                // every row.
                CValidityPass pass;
                CValidityStatusMap statuses;
                EXPECT_EQ(pUse->CheckValidity(0, &statuses), 0) << "the links as they are";
                EXPECT_EQ(pVertex->CheckValidity(0, &statuses), 0) << "the edges as they are";
            }
            // Just the face is erased. Its edges came from Polygon, so they stay listed in m_edges
            // for the destructor.
            if (pMade != nullptr)
                pMade->Erase();
        }
        std::vector<CEdge*> edges;
        CEnumEdge* pEdges = static_cast<CLoop*>(read[0])->EnumEdges();
        CEdge* pEdge = nullptr;
        while (pEdges->Next(pEdge))
            edges.push_back(pEdge);
        delete pEdges;
        read[0]->Erase();
        for (CEdge* p : edges)
            p->Erase();
    }
    pFace->Erase();
}

// The links a model file read sets between the uses, edges and vertices it makes are changes of the
// model (the change count moves, so what is kept of the model is made again), but nobody is told of
// objects that nobody holds yet. A read of copies, which may link to objects others hold, tells; so
// does a link set after the read.
TEST_F(Loop, AModelFileReadAnnouncesNoneOfTheLinksItSets)
{
    // Listens for "EntityChanged" and is used here for its count alone.
    struct ChangeLog : kvtest::NotificationLog
    {
        ChangeLog() : NotificationLog("EntityChanged") {}
    };
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pFace = new CFace(4, square.data(), CPlane(0, 0, 1, 0));
    const Bytes bytes = StoreTopology({pFace});
    for (const bool bFileRead : {true, false})
    {
        SCOPED_TRACE(bFileRead ? "a model file read" : "a read of copies");
        std::vector<CEntity*> read;
        ChangeLog log;
        const unsigned long long nBefore = model_changes::Generation();
        {
            // As the model file read marks itself.
            std::vector<CEntity*> made;
            CModelReadCounts& counts = CModelReadCounts::Current();
            // The earlier pointer is saved and put back. It must not go on pointing at the local
            // list after the block, and the link set further down has to count as one made outside
            // a model file read.
            std::vector<CEntity*>* pSaved = counts.m_pListKindsMade;
            if (bFileRead)
                counts.m_pListKindsMade = &made;
            read = LoadTopology(bytes, KORVANTA7_0);
            counts.m_pListKindsMade = pSaved;
        }
        ASSERT_EQ(read.size(), 1u);
        // The change count must move in both passes. Just the notifications differ between them.
        EXPECT_GT(model_changes::Generation(), nBefore);
        // Both sides are truth values: a model file read must give a count of zero, and a read of
        // copies must give at least one.
        EXPECT_EQ(log.count() == 0, bFileRead);
        auto* pRead = static_cast<CFace*>(read[0]);
        const int nAfterRead = log.count();
        CEdgeUse* pUse = pRead->GetOuterLoop()->GetFirstEdgeUse();
        // Sets the link to the value it already has, which leaves the ring intact and still
        // announces one change. The total is compared with the count after the read, since that
        // differs between the passes.
        pUse->SetPrevious(pUse->GetPrevious());
        EXPECT_EQ(log.count(), nAfterRead + 1);
        std::vector<CEdge*> edges;
        CEnumEdge* pEdges = pRead->GetOuterLoop()->EnumEdges();
        CEdge* pEdge = nullptr;
        while (pEdges->Next(pEdge))
            edges.push_back(pEdge);
        delete pEdges;
        pRead->Erase();
        for (CEdge* p : edges)
            p->Erase();
    }
    pFace->Erase();
}

// Feeds in stored records whose uses and loops contradict each other and checks both the refusal
// and the number of entities left over.
TEST_F(Loop, RingsThatDoNotHoldTogetherAreRefused)
{
    // A use read into a loop's ring must name that loop: a null loop, a stray loop that no face lists
    // and another loop of the same face are refused, and nothing the read made stays behind. A use
    // naming a loop whose ring was read without it is refused too; the face read before it stays.
    const struct
    {
        const char* m_name;
        // Entities still there after the refusal: 0 when the whole read is undone, 6 when a
        // complete face was read before the bad use.
        int m_survivors;
    } cases[] = {
        {"model_record_use_without_loop.bin", 0},
        {"model_record_use_names_an_unlisted_loop.bin", 0},
        {"model_record_use_of_another_loop.bin", 0},
        {"model_record_use_outside_its_ring.bin", 6}, // face, loop, use, edge, two vertices
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        const std::vector<uint8_t> input = ReadInvalidInput(c.m_name);
        // Stops on an input of two bytes or fewer, so a refusal is not put down to the records
        // when there was next to nothing to read.
        ASSERT_GT(input.size(), 2u);
        const RecordReading reading = ReadRecordInput(input);
        EXPECT_TRUE(reading.m_bRefused);
        EXPECT_EQ(reading.m_cause, CArchiveException::generic);
        EXPECT_EQ(reading.m_entities, c.m_survivors);
    }
}

TEST_F(Loop, AUseReadOutsideAnyLoopGoesWithItsEdge)
{
    // The use joins the ring of an edge a face's loop uses; erasing the face's edges takes it along,
    // so it is never let go a second time.
    const RecordReading reading = ReadRecordInput(ReadInvalidInput("model_record_loose_use_on_an_edge.bin"));
    EXPECT_EQ(reading.m_entities, 7); // face, loop, use, edge, two vertices and the loose use
}

// Follows two uses of one edge through the two rings a use can belong to: the ring of its loop,
// and the ring of partners on the same edge.
TEST_F(Loop, EdgeUsesJoinAndLeaveTheirRings)
{
    std::vector<CEdge*> square = Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    auto* pLoop = new CLoop;
    auto* first = new CEdgeUse(square[0], 0, nullptr, pLoop);
    EXPECT_EQ(pLoop->GetFirstEdgeUse(), first);
    // A single use is its own successor, so a walk round the ring ends without a null check.
    EXPECT_EQ(first->GetNext(), first);
    EXPECT_EQ(pLoop->CountEdges(), 1);
    // Made without a loop, this use joins the edge's partner ring and leaves the loop's count at
    // 1.
    auto* second = new CEdgeUse(square[0], 1, nullptr, nullptr);
    EXPECT_EQ(first->GetPartner(), second);
    EXPECT_EQ(second->GetPartner(), first);
    // The enumeration leaves out the use it starts from: with two uses on the edge it yields one,
    // and with one use left it yields none.
    CEnumEdgeUse* pPartners = first->EnumPartners();
    CEdgeUse* pUse = nullptr;
    EXPECT_TRUE(pPartners->Next(pUse));
    EXPECT_EQ(pUse, second);
    EXPECT_FALSE(pPartners->Next(pUse));
    delete pPartners;
    second->SetEdge(square[0], 0);
    EXPECT_TRUE(second->IsReversed());
    // Erasing the edge's entry hands the entry on.
    first->Erase();
    EXPECT_EQ(square[0]->GetEdgeUse(), second);
    // The erased use was the loop's sole member, so the loop stays behind empty and its entry
    // becomes null.
    EXPECT_EQ(pLoop->GetFirstEdgeUse(), nullptr);
    CEnumEdgeUse* pLone = second->EnumPartners();
    EXPECT_FALSE(pLone->Next(pUse));
    delete pLone;
    second->Erase();
    pLoop->Erase();
}

} // namespace

namespace
{

using P = tavrel::geometry::CPoint3d;

// Fixture for operations on whole rings. Its helpers are public because the table's lambdas call
// them through a LoopRing reference from inside a derived test class, where protected members
// could not be reached.
class LoopRing : public kvtest::PlanarTest
{
public:
    // "n:ccw" or "n:cw" per loop, "-" for a loop without uses.
    static std::string Shape(const CLoop* pLoop)
    {
        int n = pLoop->CountEdges();
        if (n == 0)
            return "-";
        // The direction is taken about +z whatever the face's own normal is. The outer loop of a
        // face on the plane with normal -z therefore prints as "cw".
        return std::to_string(n) + (pLoop->IsCounterClockwise(CUnitVector3d(0, 0, 1)) ? ":ccw" : ":cw");
    }

    // Corners run counter-clockwise seen from +z. Square(0, 0, 4) and Square(4, 0, 4) meet along x
    // = 4 and share the edge there.
    CFace* Square(double x0, double y0, double side)
    {
        return Face({{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}});
    }
};

// Runs each operation on a small figure of its own and compares the resulting text. The use counts
// can be worked out by hand: a split adds two uses for each new edge, and a merge or a removed
// spur takes two away.
TEST_F(LoopRing, CutsJoinsBridgesAndSpurs)
{
    struct Case
    {
        const char* name;
        std::function<std::string(LoopRing&)> run;
        const char* expected;
    };
    const Case cases[] = {
        {"split along a diagonal",
         [](LoopRing& t)
         {
             CLoop* pLoop = t.Square(0, 0, 4)->GetOuterLoop();
             CEdge* pDiagonal = t.E({0, 0, 0}, {4, 4, 0});
             // Two sides of the square and the diagonal go to each part, giving 3 and 3. Both
             // parts run counter-clockwise, so they must pass over the diagonal in opposite
             // directions.
             CLoop* pNew = pLoop->Split(1, &pDiagonal);
             std::string s = Shape(pLoop) + " " + Shape(pNew) + " uses of the cut " +
                             std::to_string(pDiagonal->CountEdgeUses());
             bool bOpposite = pDiagonal->GetEdgeUseOfLoop(pLoop)->IsReversed() !=
                              pDiagonal->GetEdgeUseOfLoop(pNew)->IsReversed();
             pNew->Erase();
             return s + (bOpposite ? " opposite" : " same");
         },
         "3:ccw 3:ccw uses of the cut 2 opposite"},
        {"split along a two-edge chain",
         [](LoopRing& t)
         {
             CLoop* pLoop = t.Square(0, 0, 4)->GetOuterLoop();
             CEdge* chain[] = {t.E({0, 0, 0}, {2, 1, 0}), t.E({2, 1, 0}, {4, 4, 0})};
             // Each part has two sides of the square and the two chain edges, so 4 and 4.
             CLoop* pNew = pLoop->Split(2, chain);
             std::string s = Shape(pLoop) + " " + Shape(pNew);
             pNew->Erase();
             return s;
         },
         "4:ccw 4:ccw"},
        {"split along a chain that closes on itself",
         [](LoopRing& t)
         {
             CLoop* pLoop = t.Square(0, 0, 4)->GetOuterLoop();
             // The chain starts and ends at (0, 0), so there is no second corner at which to
             // divide the ring. Split answers null and the square keeps its 4 uses.
             CEdge* chain[] = {t.E({0, 0, 0}, {1, 1, 0}), t.E({1, 1, 0}, {1, 2, 0}),
                               t.E({1, 2, 0}, {0, 0, 0})};
             return std::string(pLoop->Split(3, chain) == nullptr ? "none " : "made ") + Shape(pLoop);
         },
         "none 4:ccw"},
        {"bridge from the outer loop to a hole",
         [](LoopRing& t)
         {
             CFace* pFace = t.Square(0, 0, 4);
             CLoop* pHole = t.Hole(pFace, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
             CEdge* pBridge = t.E({0, 0, 0}, {1, 1, 0});
             // The same edge is given for both crossings, once towards the hole and once back. The
             // outer loop ends with 4 + 4 + 2 = 10 uses, the hole's loop is left empty, and the
             // convex flag is off.
             bool bDone =
                 pFace->GetOuterLoop()->Bridge(t.V({0, 0, 0}), pBridge, t.V({1, 1, 0}), pBridge, pHole);
             std::string s = std::string(bDone ? "bridged " : "refused ") + Shape(pFace->GetOuterLoop()) +
                             " " + Shape(pHole) + " convex " +
                             std::to_string(pFace->GetOuterLoop()->IsConvex());
             pFace->RemoveLoop(pHole, true);
             return s;
         },
         "bridged 10:ccw - convex 0"},
        {"split at a bridge edge gives back outer loop and hole",
         [](LoopRing& t)
         {
             CFace* pFace = t.Square(0, 0, 4);
             CLoop* pHole = t.Hole(pFace, {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}});
             CEdge* pBridge = t.E({0, 0, 0}, {1, 1, 0});
             CLoop* pOuter = pFace->GetOuterLoop();
             pOuter->Bridge(t.V({0, 0, 0}), pBridge, t.V({1, 1, 0}), pBridge, pHole);
             pFace->RemoveLoop(pHole, true);
             // Reverses the bridge: the two uses of the repeated edge are dropped and the other 8
             // fall into two rings of 4. The part that runs clockwise comes back as an inner loop.
             CLoop* pNew = pOuter->SplitAtRepeatedEdge(pBridge);
             std::string s = Shape(pOuter) + " " + Shape(pNew) + (pNew->IsOuter() ? " outer" : " inner") +
                             " bridge uses " + std::to_string(pBridge->CountEdgeUses());
             pNew->Erase();
             return s;
         },
         "4:ccw 4:cw inner bridge uses 0"},
        {"split where two lobes run over one edge the same way",
         [](LoopRing& t)
         {
             // a-b is walked twice from a to b: once into the triangle above it, once below.
             P a{0, 0, 0}, b{2, 0, 0}, c{1, 2, 0}, d{1, -2, 0};
             // The upper triangle a-b-c runs counter-clockwise and the lower one a-b-d clockwise.
             // Since a-b is passed in the same direction both times, both parts need it to close:
             // the 6 uses divide into 3 and 3 and none is dropped.
             CEdge* ring[] = {t.E(a, b), t.E(b, c), t.E(c, a), t.E(a, b), t.E(b, d), t.E(d, a)};
             auto* pLoop = new CLoop();
             pLoop->AppendEdgeUses(nullptr, 6, ring);
             CLoop* pNew = pLoop->SplitAtRepeatedEdge(t.E(a, b));
             std::string s = Shape(pLoop) + " " + (pNew != nullptr ? Shape(pNew) : std::string("none")) +
                             (pNew != nullptr && pNew->IsOuter() ? " outer" : "");
             if (pNew != nullptr)
                 pNew->Erase();
             pLoop->Erase();
             return s;
         },
         "3:cw 3:ccw outer"},
        {"split at an edge walked out and back between two lobes",
         [](LoopRing& t)
         {
             auto* pLoop = new CLoop();
             P a{0, 0, 0}, b{2, 0, 0}, c{2, 2, 0}, d{3, 3, 0}, e{5, 3, 0}, f{5, 5, 0}, g{3, 5, 0}, h{0, 2, 0};
             // Here c-d is walked out and then back, so its two uses cancel: 10 uses become 4
             // round a, b, c, h and 4 round d, e, f, g. The new loop runs counter-clockwise and is
             // therefore marked outer, unlike the hole in the bridge case.
             CEdge* ring[] = {t.E(a, b), t.E(b, c), t.E(c, d), t.E(d, e), t.E(e, f),
                              t.E(f, g), t.E(g, d), t.E(c, d), t.E(c, h), t.E(h, a)};
             pLoop->AppendEdgeUses(nullptr, 10, ring);
             CLoop* pNew = pLoop->SplitAtRepeatedEdge(t.E(c, d));
             std::string s = Shape(pLoop) + " " + (pNew != nullptr ? Shape(pNew) : std::string("none")) +
                             (pNew != nullptr && pNew->IsOuter() ? " outer" : "");
             if (pNew != nullptr)
                 pNew->Erase();
             pLoop->Erase();
             return s;
         },
         "4:ccw 4:ccw outer"},
        {"merge across a shared edge",
         [](LoopRing& t)
         {
             CLoop* pLeft = t.Square(0, 0, 4)->GetOuterLoop();
             CLoop* pRight = t.Square(4, 0, 4)->GetOuterLoop();
             CEdge* pShared = t.E({4, 0, 0}, {4, 4, 0});
             // 4 + 4 uses less the two on the shared edge leave 6. The right loop gives its uses
             // up and stays behind empty.
             bool bMerged = pLeft->Merge(pRight, pShared);
             return std::string(bMerged ? "merged " : "kept ") + Shape(pLeft) + " " + Shape(pRight) +
                    " shared uses " + std::to_string(pShared->CountEdgeUses());
         },
         "merged 6:ccw - shared uses 0"},
        {"merge across a run of two edges",
         [](LoopRing& t)
         {
             CLoop* pLeft = t.Face({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {4, 4, 0}, {0, 4, 0}})->GetOuterLoop();
             CLoop* pRight = t.Face({{4, 0, 0}, {8, 0, 0}, {8, 4, 0}, {4, 4, 0}, {4, 2, 0}})->GetOuterLoop();
             // Just one of the two shared edges is named, yet the whole run goes: 5 + 5 - 4 = 6.
             // Removing the named edge alone would leave 8 uses with a spur along the other one.
             bool bMerged = pLeft->Merge(pRight, t.E({4, 2, 0}, {4, 4, 0}));
             return std::string(bMerged ? "merged " : "kept ") + Shape(pLeft) + " " + Shape(pRight);
         },
         "merged 6:ccw -"},
        {"merge of two loops over the same edges changes nothing",
         [](LoopRing& t)
         {
             CLoop* pUp = t.Square(0, 0, 4)->GetOuterLoop();
             CLoop* pDown =
                 t.Face({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, CPlane(0, 0, -1, 0))->GetOuterLoop();
             // The loops share their four edges completely, so a merge would cancel both rings and
             // leave nothing. Merge refuses and both loops keep their 4 uses.
             bool bMerged = pUp->Merge(pDown, t.E({0, 0, 0}, {4, 0, 0}));
             return std::string(bMerged ? "merged " : "kept ") + Shape(pUp) + " " + Shape(pDown);
         },
         "kept 4:ccw 4:cw"},
        {"spur alone",
         [](LoopRing& t)
         {
             auto* pLoop = new CLoop();
             CEdge* pEdge = t.E({0, 0, 0}, {1, 0, 0});
             auto* pOut = new CEdgeUse(pEdge, 0, nullptr, pLoop);
             // Follows pOut in the same loop over the same edge, so the ring is one trip out and
             // back. Removing that one pair empties the loop.
             new CEdgeUse(pEdge, 1, pOut, pLoop);
             int pairs = pLoop->RemoveSpurs(pOut);
             std::string s = std::to_string(pairs) + " " + Shape(pLoop);
             pLoop->Erase();
             return s;
         },
         "1 -"},
        {"spur hanging off a corner",
         [](LoopRing& t)
         {
             CLoop* pLoop = t.Square(0, 0, 4)->GetOuterLoop();
             CEdgeUse* pIn = nullptr;
             CEdgeUse* pOutgoing = nullptr;
             pLoop->FindEdgeUsesAtVertex(t.V({4, 4, 0}), pIn, pOutgoing);
             CEdge* spur[] = {t.E({4, 4, 0}, {5, 5, 0}), t.E({4, 4, 0}, {5, 5, 0})};
             // Puts the spur in after the use that arrives at (4, 4), so the ring goes out to (5,
             // 5) and back before it continues. That makes 4 + 2 = 6 uses, and removing one pair
             // brings back 4.
             CEdgeUse* pBack = pLoop->AppendEdgeUses(pIn, 2, spur);
             std::string before = Shape(pLoop);
             int pairs = pLoop->RemoveSpurs(pBack);
             return before + " " + std::to_string(pairs) + " " + Shape(pLoop);
         },
         "6:ccw 1 4:ccw"},
    };
    // Each case builds its own topology in a scratch fixture of its own.
    struct Scratch : LoopRing
    {
        // The test base class leaves TestBody abstract, so a body is needed before the fixture can
        // be created by hand. Made this way, it gets its constructor and destructor but no SetUp
        // or TearDown call from the framework.
        void TestBody() override {}
    };
    for (const Case& c : cases)
    {
        // A new fixture per case starts with no edges on record. Many cases use the same square,
        // and with shared edges the use counts of one would carry over to the next.
        Scratch fixture;
        EXPECT_EQ(c.run(fixture), c.expected) << c.name;
    }
}

TEST_F(LoopRing, ReplaceChainPutsTheOtherRunInReverse)
{
    // A small square on the big one's bottom edge: the big loop's run along it is replaced by the
    // small face's other three sides.
    CLoop* pBig = Face({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}})->GetOuterLoop();
    CLoop* pSmall = Face({{1, 0, 0}, {3, 0, 0}, {3, 2, 0}, {1, 2, 0}})->GetOuterLoop();
    CEdgeUse* pRun = E({1, 0, 0}, {3, 0, 0})->GetEdgeUseOfLoop(pBig);
    CEdgeUse* pSmallRun = E({1, 0, 0}, {3, 0, 0})->GetEdgeUseOfLoop(pSmall);
    // The small loop's three other sides are given from the one ending at (1, 0) to the one
    // leaving (3, 0). The big loop goes from (1, 0) to (3, 0), so it takes them in that backward
    // order: up to (1, 2), across to (3, 2) and down.
    pBig->ReplaceChain(pRun, pRun, pSmallRun->GetPrevious(), pSmallRun->GetNext());
    // One use is replaced by three, so 6 - 1 + 3 = 8, and the area is 16 less the small square's
    // 4. The replaced edge keeps the small loop's use alone, while the three sides now have one
    // from each loop.
    EXPECT_EQ(pBig->CountEdges(), 8);
    EXPECT_TRUE(pBig->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    EXPECT_DOUBLE_EQ(pBig->ComputeArea(CUnitVector3d(0, 0, 1), nullptr), 12.0);
    EXPECT_EQ(E({1, 0, 0}, {3, 0, 0})->CountEdgeUses(), 1);
    EXPECT_EQ(E({3, 0, 0}, {3, 2, 0})->CountEdgeUses(), 2);
}

TEST_F(LoopRing, ALoopThatRunsOutAlongAnEdgeAndStraightBackStaysAChainOfItsCorners)
{
    // The loop's uses start at the corners in turn (the face may turn the ring round), each where the
    // one before it ends, so the loop keeps the area its corners enclose.
    struct Case
    {
        const char* name;
        std::vector<P> corners;
        // The spur's edge made first from its tip, as a neighbouring face may have made it.
        std::pair<P, P> madeBefore;
        // Area without regard to sign. The triangle a, b, c gives 2 * 2 / 2 = 2 and a spur adds
        // nothing. The corners a, b, c, b give 0, because the way back runs over the same two
        // edges.
        double area;
    };
    const P a(0, 0, 0), b(2, 0, 0), c(0, 2, 0), tip(-1, -1, 0), out(3, -1, 0);
    const Case cases[] = {
        {"a triangle", {a, b, c}, {a, b}, 2.0},
        {"a spur from the first corner, listed from its tip", {tip, a, b, c, a}, {tip, a}, 2.0},
        {"a spur from the first corner, listed from the triangle", {a, tip, a, b, c}, {tip, a}, 2.0},
        {"a spur in the middle, its edge made from its tip", {a, b, out, b, c}, {out, b}, 2.0},
        {"a loop along one edge, out and back twice", {a, b, a, b}, {a, b}, 0.0},
        {"a triangle ending in a spur back to its second corner", {a, b, c, b}, {a, b}, 0.0},
    };
    // The same cycle, read from any corner in either direction.
    auto sameCycle = [](const std::vector<P>& ring, const std::vector<P>& corners)
    {
        const size_t n = corners.size();
        auto same = [](const P& p, const P& q) { return p.m_x == q.m_x && p.m_y == q.m_y && p.m_z == q.m_z; };
        for (size_t shift = 0; shift < n; ++shift)
        {
            // Rings of different length fail in both directions at once, so the inner loop is
            // skipped and no index goes past the end.
            bool bForwards = ring.size() == n, bBackwards = ring.size() == n;
            for (size_t i = 0; i < n && (bForwards || bBackwards); ++i)
            {
                bForwards = bForwards && same(ring[(shift + i) % n], corners[i]);
                // Adding n before taking i away keeps the unsigned index from wrapping below zero.
                // With n = 4 and shift = 1 the backward order is 1, 0, 3, 2.
                bBackwards = bBackwards && same(ring[(shift + n - i) % n], corners[i]);
            }
            if (bForwards || bBackwards)
                return true;
        }
        return false;
    };
    struct Scratch : LoopRing
    {
        void TestBody() override {}
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Scratch fixture;
        // Made for its direction alone: the edge starts at the pair's first point, and the loop
        // below asks for it again, possibly the other way round.
        fixture.E(k.madeBefore.first, k.madeBefore.second);
        std::vector<CEdge*> edges;
        for (size_t i = 0; i < k.corners.size(); ++i)
            edges.push_back(fixture.E(k.corners[i], k.corners[(i + 1) % k.corners.size()]));
        CLoop* pLoop =
            fixture.Keep(new CFace(static_cast<int>(edges.size()), edges.data(), CPlane(0, 0, 1, 0)))
                ->GetOuterLoop();
        ASSERT_EQ(pLoop->CountEdges(), static_cast<int>(k.corners.size()));
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        // Checks that each use ends at the very vertex where the next one starts. The last use is
        // followed by the first, so the closing joint is covered too.
        for (size_t i = 0; i < k.corners.size(); ++i, pUse = pUse->GetNext())
            EXPECT_EQ(pUse->GetEnd(), pUse->GetNext()->GetStart()) << "use " << i;
        EXPECT_TRUE(sameCycle(Corners(pLoop), k.corners));
        EXPECT_DOUBLE_EQ(std::fabs(pLoop->ComputeArea(CUnitVector3d(0, 0, 1), nullptr)), k.area);
    }
}

// Removes first a zero-length edge and then a spur from one triangular loop, checking after each
// that 3 uses remain and that the matching message number was logged.
TEST_F(LoopRing, DegenerateUsesAreRemovedAndLogged)
{
    // A corner doubled by a zero-length edge between two vertices at one position.
    CVertex* pCorner = V({4, 0, 0});
    // Made directly because V gives a single vertex for a position, and this corner needs two.
    auto* pTwin = new CVertex(P(4, 0, 0));
    auto* pZero = new CEdge(pCorner, pTwin, false);
    auto* pRise = new CEdge(pTwin, V({4, 4, 0}), false);
    // These edges were not made by E, so they are entered by hand under their two vertices. This
    // m_edges is the fixture's map and not the vector of the fixture at the top.
    m_edges[{pCorner, pTwin}] = pZero;
    m_edges[{pTwin, V({4, 4, 0})}] = pRise;
    CEdge* ring[] = {E({0, 0, 0}, {4, 0, 0}), pZero, pRise, E({4, 4, 0}, {0, 0, 0})};
    CLoop* pLoop = Keep(new CFace(4, ring, CPlane(0, 0, 1, 0)))->GetOuterLoop();
    pLoop->RemoveDegenerateEdges();
    // The messages have no text in the string table, so the log shows their numbers.
    EXPECT_EQ(GetMessageLog().ToUTF8(), "20864");
    EXPECT_EQ(pLoop->CountEdges(), 3);
    // With the zero-length edge gone, the next edge must be moved from the twin to the real
    // corner, or the ring would have a gap between two vertices at one position.
    EXPECT_EQ(pRise->GetStart(), pCorner);
    EXPECT_EQ(pZero->CountEdgeUses(), 0);

    CEdgeUse* pIn = nullptr;
    CEdgeUse* pOut = nullptr;
    pLoop->FindEdgeUsesAtVertex(V({0, 0, 0}), pIn, pOut);
    CEdge* spur[] = {E({0, 0, 0}, {-1, -1, 0}), E({0, 0, 0}, {-1, -1, 0})};
    pLoop->AppendEdgeUses(pIn, 2, spur);
    // The comparison below is with the whole log, so the number from the first removal has to go
    // first.
    ClearMessageLog();
    pLoop->RemoveDegenerateEdges();
    EXPECT_EQ(GetMessageLog().ToUTF8(), "20865");
    EXPECT_EQ(pLoop->CountEdges(), 3);
    ClearMessageLog();
}

} // namespace
