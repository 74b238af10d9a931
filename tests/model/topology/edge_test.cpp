/*
 * Exercises an edge together with what is tied to it: the vertices that list it, the uses that
 * place it in face loops, and the curve it may share with other edges. Tests build a small model,
 * change it by splitting, dividing, merging, erasing or loading, and then read back both sides of
 * those links, with CheckRings expected to return an empty list. Elements added to Root() are
 * erased by the fixture, and other edges by the test itself. The validity tests at the end read
 * status numbers and the message log, so they clear the log before a check whose messages count.
 */
#include "model/topology/edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/validitypass.h"
#include "model/materials/material.h"
#include "model/topology/arccurve.h"
#include "model/topology/curve.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "tests/support/modeltesting.h"
#include "tests/support/topology_helpers.h"

using namespace kvtest;
using namespace tavrel::geometry;

namespace
{

class Edge : public CheckedModelTest
{
protected:
    // Runs before the base fixture's destructor, so the base class finds the root and its contents
    // already erased. The contents go first, then the component. A test that never called Root()
    // has nothing to erase here.
    ~Edge() override
    {
        if (m_pRoot != nullptr)
        {
            m_pRoot->EraseAll();
            m_pRoot->Erase();
        }
    }

    // A component that holds the elements of the test and erases them at the end.
    CComponent* Root()
    {
        if (m_pRoot == nullptr)
            m_pRoot = new CComponent;
        return m_pRoot;
    }

    CComponent* m_pRoot = nullptr;

    // A polyline of three edges along x, all on one curve.
    std::vector<CEdge*> CurveChain()
    {
        // The vertices are (0, 0), (1, 1), (2, 4) and (3, 9), so no two neighbouring edges are
        // collinear. The edges belong to the caller, which must erase them or add them to a
        // component.
        std::vector<CVertex*> vertices;
        for (int i = 0; i < 4; ++i)
            vertices.push_back(new CVertex(CPoint3d(i, i * i, 0)));
        auto* pCurve = new CCurve;
        std::vector<CEdge*> edges;
        for (int i = 0; i < 3; ++i)
        {
            edges.push_back(new CEdge(vertices[i], vertices[i + 1], false));
            // Each edge joins the curve before the curve is told its ends. The edges run in chain
            // order, so their curve direction is 1, and the curve counts three references.
            edges.back()->SetCurve(pCurve);
        }
        pCurve->SetFirstEdge(edges.front());
        pCurve->SetLastEdge(edges.back());
        return edges;
    }

    static void EraseAll(const std::vector<CEntity*>& entities)
    {
        for (CEntity* pEntity : entities)
            pEntity->Erase();
    }
};

TEST_F(Edge, VertexQueries)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(3, 4, 0));
    auto* c = new CVertex(CPoint3d(9, 9, 9));
    auto* ab = new CEdge(a, b, false);
    // A vertex that is not on the edge is not rejected here: the answer is simply the start
    // vertex.
    EXPECT_EQ(ab->GetOtherVertex(c), a);
    // A vertex the edge does not use is not replaced, and the edge says so.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ab->ReplaceVertex(c, c));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `UsesVertex(pNewVertex)'"),
              std::string::npos);
    EXPECT_EQ(ab->GetStart(), a);
    // A 3-4-5 triangle: length 5, middle (1.5, 2, 0) and unit direction (0.6, 0.8, 0).
    EXPECT_DOUBLE_EQ(ab->GetLength(), 5.0);
    EXPECT_EQ(ab->GetMidPoint(), CPoint3d(1.5, 2, 0));
    EXPECT_EQ(ab->GetLine().GetDirection(), CUnitVector3d(0.6, 0.8, 0));
    EXPECT_TRUE(ab->ReplaceVertex(b, c));
    EXPECT_EQ(ab->GetEnd(), c);
    ab->Erase();
}

TEST_F(Edge, ACurveChainRoundTripsAndReadsItsEnds)
{
    for (int version : {KORVANTA3_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        CVersionInfo::SetFileVersion(version);
        std::vector<CEdge*> edges = CurveChain();
        CCurve* pCurve = edges[0]->GetCurve();
        EXPECT_EQ(pCurve->GetReferenceCount(), 3);
        EXPECT_EQ(edges[1]->GetCurveDirection(), 1);
        // The middle edge is stored first, so the reader meets it before either end of the curve.
        // read[0] is therefore the middle, read[1] the first and read[2] the last edge, and the
        // copied curve must still find its ends correctly.
        std::vector<CEntity*> read = LoadTopology(StoreTopology({edges[1], edges[0], edges[2]}), version);
        ASSERT_EQ(read.size(), 3u);
        auto* pMiddle = static_cast<CEdge*>(read[0]);
        CCurve* pCopy = pMiddle->GetCurve();
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetReferenceCount(), 3);
        EXPECT_EQ(pCopy->GetFirstEdge(), read[1]);
        EXPECT_EQ(pCopy->GetLastEdge(), read[2]);
        std::vector<CVertex*> vertices;
        EXPECT_EQ(pCopy->GetVertices(vertices), 4);
        EXPECT_EQ(vertices[3]->GetPosition(), CPoint3d(3, 9, 0));
        // The loaded edges are separate objects from the originals, so both sets are erased in
        // each turn before the next version builds its own.
        EraseAll(read);
        for (CEdge* pEdge : edges)
            pEdge->Erase();
    }
}

// The curve direction and the shadow count share the room the drawing element leaves after its flags:
// neither reaches the flags or the other, and a swap exchanges the direction only.
TEST_F(Edge, TheSmallFieldsKeepApartFromEachOtherAndTheFlags)
{
    std::vector<CEdge*> edges = CurveChain();
    CEdge* pEdge = edges[1];
    ASSERT_EQ(pEdge->GetCurveDirection(), 1);
    const DWORD flags = pEdge->GetFlags();
    // Both signs and both limits of a short. A count of -1 sets all sixteen bits, which would show
    // in the direction or the flags if the fields overlapped.
    for (short count : {short(1), short(-1), short(32767), short(-32768), short(0)})
    {
        pEdge->SetShadowCount(count);
        EXPECT_EQ(pEdge->GetShadowCount(), count);
        EXPECT_EQ(pEdge->GetCurveDirection(), 1) << count;
        EXPECT_EQ(pEdge->GetFlags(), flags) << count;
    }
    // The opposite case: changing flags must leave the count of -2 and the direction of 1 alone.
    pEdge->SetSoft(true);
    pEdge->SetHidden(true);
    pEdge->SetShadowCount(-2);
    EXPECT_EQ(pEdge->GetCurveDirection(), 1);
    EXPECT_TRUE(pEdge->IsHiddenFlag());
    pEdge->SetHidden(false);
    pEdge->SetSoft(false);
    EXPECT_EQ(pEdge->GetShadowCount(), -2);

    // A plain edge knows no direction: the swap hands the curve and the direction the curve edge had
    // remembered over, the shadow counts stay where they were.
    auto* pOther = new CEdge(new CVertex(CPoint3d(0, 5, 0)), new CVertex(CPoint3d(1, 5, 0)), false);
    pOther->SetShadowCount(5);
    ASSERT_EQ(pOther->GetCurveDirection(), 0);
    pEdge->Swap(*pOther);
    EXPECT_EQ(pOther->GetCurveDirection(), 1);
    EXPECT_EQ(pEdge->GetCurveDirection(), 0);
    EXPECT_EQ(pEdge->GetShadowCount(), -2);
    EXPECT_EQ(pOther->GetShadowCount(), 5);
    // A second swap undoes the first, so edges[1] is back on its curve with direction 1 before the
    // edges are erased.
    pEdge->Swap(*pOther);
    EXPECT_EQ(pEdge->GetCurveDirection(), 1);
    pOther->Erase();
    for (CEdge* p : edges)
        p->Erase();
}

// Two edges, four edge uses, a face and its loop, and two vertices a face: the model's objects in the
// sizes its memory figures count on.
TEST(ModelObjects, KeepTheirSizes)
{
    // The figures are upper bounds and not exact sizes: a class may shrink, but a new field that
    // takes CEdge past 88 bytes fails here.
    struct Case
    {
        const char* name;
        size_t size;
        size_t most;
    };
    for (Case c : {Case{"CEdge", sizeof(CEdge), 88}, Case{"CEdgeUse", sizeof(CEdgeUse), 72},
                   Case{"CFace", sizeof(CFace), 152}, Case{"CLoop", sizeof(CLoop), 48},
                   Case{"CVertex", sizeof(CVertex), 88}})
        EXPECT_LE(c.size, c.most) << c.name;
}

TEST_F(Edge, ABrokenCurveChainIsDroppedOnLoad)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    std::vector<CEdge*> edges = CurveChain();
    // Without the middle edge the two ends of the curve do not meet.
    std::vector<CEntity*> read = LoadTopology(StoreTopology({edges[0], edges[2]}), KORVANTA7_0);
    // Both edges must survive the load; it is only their curve that is given up.
    ASSERT_EQ(read.size(), 2u);
    for (CEntity* pEntity : read)
        EXPECT_EQ(static_cast<CEdge*>(pEntity)->GetCurve(), nullptr);
    EraseAll(read);
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(Edge, ErasingOneCurveEdgeLeavesPlainEdges)
{
    std::vector<CEdge*> edges = CurveChain();
    CVertex* pShared = edges[0]->GetEnd();
    // The curve cannot outlive a gap in the middle, so both neighbours lose it. The shared vertex
    // listed two edges and now lists one.
    edges[1]->Erase();
    EXPECT_EQ(edges[0]->GetCurve(), nullptr);
    EXPECT_EQ(edges[2]->GetCurve(), nullptr);
    EXPECT_EQ(pShared->CountEdges(), 1);
    edges[0]->Erase();
    edges[2]->Erase();
}

TEST_F(Edge, ATwiceUsedEdgeIsYieldedTwice)
{
    Topology cube = BuildUnitCube();
    CEdge* pEdge = cube.m_edges[0];
    CFace* pFace = cube.m_faces[0];
    EXPECT_EQ(pEdge->CountEdgeUses(), 2);
    // Adds a second use of the same edge to the same outer loop, so one face is reached through
    // two uses.
    auto* pExtra = new CEdgeUse(pEdge, 0, nullptr, pFace->GetOuterLoop());
    // The enumeration goes by edge use and does not filter out repeated faces, so pFace comes up
    // twice. The enumerator belongs to the caller, which deletes it.
    CEnumFace* pFaces = pEdge->EnumFaces();
    int count = 0;
    CFace* pOut = nullptr;
    while (pFaces->Next(pOut))
        count += pOut == pFace ? 1 : 0;
    delete pFaces;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pEdge->CountFacesInPlane(CPlane(1, 0, 0, 5)), 1);
    pExtra->Erase();
    cube.Erase();
}

TEST_F(Edge, AThirdEdgeAtAnInnerCurveVertexSplitsTheCurve)
{
    std::vector<CEdge*> edges = CurveChain();
    CCurve* pCurve = edges[1]->GetCurve();
    CVertex* pInner = edges[0]->GetEnd();
    // Building the edge is enough to split the curve; no further call is made. The vertex (1, 1,
    // 0) now has three edges, so edges[0] moves to a new curve with one reference, while the old
    // curve object keeps edges[1] and edges[2] and drops from three references to two.
    auto* pBranch = new CEdge(pInner, new CVertex(CPoint3d(5, 5, 5)), true);
    CCurve* pSplit = edges[0]->GetCurve();
    ASSERT_NE(pSplit, nullptr);
    EXPECT_NE(pSplit, pCurve);
    EXPECT_EQ(pSplit->GetReferenceCount(), 1);
    EXPECT_EQ(pSplit->GetFirstEdge(), edges[0]);
    EXPECT_EQ(pSplit->GetLastEdge(), edges[0]);
    EXPECT_EQ(edges[1]->GetCurve(), pCurve);
    EXPECT_EQ(pCurve->GetReferenceCount(), 2);
    EXPECT_EQ(pCurve->GetFirstEdge(), edges[1]);
    EXPECT_EQ(pCurve->GetLastEdge(), edges[2]);
    std::vector<CEdge*> chain;
    EXPECT_EQ(pCurve->GetEdges(chain), 2);
    pBranch->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

} // namespace

// ---- editing the topology around an edge

namespace
{

// Two unit squares side by side in z = 0, sharing the edge from (1, 0) to (1, 1); both faces and
// every edge live in the model's root component.
struct TwoSquares
{
    // Vertex i lies at (i % 3, i / 3), so 0 to 2 are the bottom row and 3 to 5 the top row; vertex
    // 4, for example, is (1, 1).
    CVertex* v[6];
    CEdge* shared;
    CFace* left;
    CFace* right;
    CComponent* root;

    explicit TwoSquares(CComponent* pRoot)
    {
        root = pRoot;
        for (int i = 0; i < 6; ++i)
            v[i] = new CVertex(CPoint3d(i % 3, i / 3, 0));
        auto edge = [&](int a, int b)
        {
            auto* pEdge = new CEdge(v[a], v[b], false);
            root->AddEntity(pEdge);
            return pEdge;
        };
        CEdge* e01 = edge(0, 1);
        shared = edge(1, 4);
        CEdge* e43 = edge(4, 3);
        CEdge* e30 = edge(3, 0);
        CEdge* e12 = edge(1, 2);
        CEdge* e25 = edge(2, 5);
        CEdge* e54 = edge(5, 4);
        // Both rings run counter-clockwise. The shared edge goes from vertex 1 to vertex 4, so the
        // left ring takes it forwards and the right ring backwards. These opposite senses are what
        // makes the two faces agree in orientation.
        CEdge* leftRing[4] = {e01, shared, e43, e30};
        CEdge* rightRing[4] = {e12, e25, e54, shared};
        left = new CFace(4, leftRing, CPlane(0, 0, 1, 0));
        right = new CFace(4, rightRing, CPlane(0, 0, 1, 0));
        root->AddEntity(left);
        root->AddEntity(right);
    }

    std::vector<CFace*> Faces() const
    {
        // Collected afresh from the root at each call, so it shows what is left after an edit,
        // whereas left and right are just pointers remembered from the start.
        std::vector<CFace*> faces;
        for (CDrawingElement* pElement : root->GetElements())
            if (auto* pFace = dynamic_cast<CFace*>(pElement))
                faces.push_back(pFace);
        return faces;
    }

    int CountEdges() const
    {
        int count = 0;
        for (CDrawingElement* pElement : root->GetElements())
            count += dynamic_cast<CEdge*>(pElement) != nullptr ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(Edge, SplitRefusesPointsOffTheSegmentAndItsEnds)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(4, 0, 0));
    auto* ab = new CEdge(a, b, false);
    // The cases share one edge, so the one that splits comes last: it shortens ab to the part from
    // (0, 0, 0) to (1, 0, 0). The refused points lie beyond either end, or 0.01 off the line.
    struct Case
    {
        CPoint3d point;
        bool bSplits;
    } cases[] = {{CPoint3d(5, 0, 0), false},
                 {CPoint3d(-1, 0, 0), false},
                 {CPoint3d(2, 0.01, 0), false},
                 {CPoint3d(1, 0, 0), true}};
    for (const Case& c : cases)
    {
        auto* pVertex = new CVertex(c.point);
        CEdge* pNew = ab->Split(pVertex);
        EXPECT_EQ(pNew != nullptr, c.bSplits) << c.point;
        if (pNew == nullptr)
        {
            // A refusal leaves the edge as it was and does not take over the vertex, so the test
            // erases it.
            EXPECT_EQ(ab->GetEnd(), b);
            pVertex->Erase();
            continue;
        }
        EXPECT_EQ(ab->GetEnd(), pVertex);
        EXPECT_EQ(pNew->GetStart(), pVertex);
        EXPECT_EQ(pNew->GetEnd(), b);
        // The far vertex must swap its entry: b lists the new edge and no longer ab, which now
        // stops at the split point.
        EXPECT_TRUE(b->HasEdge(pNew));
        EXPECT_FALSE(b->HasEdge(ab));
        pNew->Erase();
    }
    // The two ends of the edge are refused as well. After the loop the end is the vertex at (1, 0,
    // 0), which is why it is asked for and b is not used.
    EXPECT_EQ(ab->Split(a), nullptr);
    EXPECT_EQ(ab->Split(ab->GetEnd()), nullptr);
    ab->Erase();
}

TEST_F(Edge, SplittingAnEdgeOfTwoFacesKeepsBothLoopsAndTheirOrientation)
{
    Topology cube = BuildUnitCube();
    CEdge* pEdge = cube.m_edges[0];
    CPoint3d mid = pEdge->GetMidPoint();
    auto* pVertex = new CVertex(mid);
    CEdge* pNew = pEdge->Split(pVertex);
    ASSERT_NE(pNew, nullptr);
    // Handed to the cube so that its Erase also takes the new edge.
    cube.m_edges.push_back(pNew);
    EXPECT_EQ(pNew->CountEdgeUses(), 2);
    EXPECT_EQ(pVertex->CountLoops(), 2);
    EXPECT_EQ(CheckRings(cube.m_faces), std::vector<std::string>());
    // The two faces that use the divided edge gain one side and count 5; the other faces of the
    // cube still count 4.
    for (CFace* pFace : cube.m_faces)
        EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), pFace->HasLoop(pEdge->GetLoopOnFace(pFace)) ? 5 : 4);
    cube.Erase();
}

TEST_F(Edge, SplittingACurveEndEdgeMovesTheCurveEnd)
{
    std::vector<CEdge*> edges = CurveChain();
    CCurve* pCurve = edges[2]->GetCurve();
    auto* pVertex = new CVertex(edges[2]->GetMidPoint());
    // The original edge keeps the half nearer its start, and the new edge takes the half that ends
    // at the old curve end. The curve's last edge must therefore become pNew, and its count goes
    // from 3 to 4.
    CEdge* pNew = edges[2]->Split(pVertex);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pCurve->GetLastEdge(), pNew);
    EXPECT_EQ(pCurve->GetFirstEdge(), edges[0]);
    EXPECT_EQ(pCurve->GetReferenceCount(), 4);
    std::vector<CEdge*> chain;
    pCurve->GetEdges(chain);
    EXPECT_EQ(chain, (std::vector<CEdge*>{edges[0], edges[1], edges[2], pNew}));
    pNew->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(Edge, DivideMakesEqualPiecesAndKeepsTheFirst)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(3, 0, 3));
    auto* ab = new CEdge(a, b, false);
    Root()->AddEntity(ab);
    std::vector<CEdge*> pieces;
    // One piece means nothing to do. With three, ab stays as the first piece and the list receives
    // just the two new ones. The length of 3 times the square root of 2 gives pieces of the square
    // root of 2 each.
    ab->Divide(1, &pieces);
    EXPECT_TRUE(pieces.empty());
    ab->Divide(3, &pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(ab->GetStart(), a);
    EXPECT_EQ(pieces.back()->GetEnd(), b);
    EXPECT_EQ(pieces[0]->GetStart(), ab->GetEnd());
    for (CEdge* pEdge : {ab, pieces[0], pieces[1]})
        EXPECT_NEAR(pEdge->GetLength(), std::sqrt(2.0), 1e-12);
    // The new pieces joined the component of the edge they were cut from, without being added by
    // the test.
    EXPECT_EQ(Root()->GetElementCount(), 3);
}

TEST_F(Edge, MergeWithTakesOverTheUsesOfAnEdgeRunningTheOtherWay)
{
    Topology cube = BuildUnitCube();
    CEdge* pEdge = cube.m_edges[0];
    // A second edge between the same vertices, the other way round, takes one of the uses.
    auto* pTwin = new CEdge(pEdge->GetEnd(), pEdge->GetStart(), false);
    CEdgeUse* pUse = pEdge->GetEdgeUse();
    bool bReversed = pUse->IsReversed();
    // The twin runs the other way, so the reversed flag is inverted to keep the loop travelling in
    // the same direction. The merge has to invert it back, which is why the old value is kept for
    // comparison.
    pUse->SetEdge(pTwin, bReversed ? 0 : 1);
    pEdge->SetHidden(true);
    pTwin->SetHidden(false);
    EXPECT_EQ(pEdge->CountEdgeUses(), 1);
    pEdge->MergeWith(pTwin, nullptr);
    EXPECT_EQ(pTwin->CountEdgeUses(), 0);
    EXPECT_EQ(pEdge->CountEdgeUses(), 2);
    EXPECT_EQ(pUse->GetEdge(), pEdge);
    EXPECT_EQ(pUse->IsReversed(), bReversed);
    // A hidden edge merged with a visible one ends up visible.
    EXPECT_FALSE(pEdge->IsHiddenFlag());
    EXPECT_EQ(CheckRings(cube.m_faces), std::vector<std::string>());
    // The merge took away the twin's uses but not the twin, so it is erased here.
    pTwin->Erase();
    cube.Erase();
}

TEST_F(Edge, ErasingTheSharedEdgeOfCoplanarSquaresLeavesOneFace)
{
    TwoSquares squares(Root());
    // The seven edges lose the shared one, and the two collinear pairs on the long sides become
    // one edge each: 7 - 1 - 2 = 4. The one remaining face covers both unit squares, so its area
    // is 2.
    EXPECT_TRUE(squares.shared->EraseFrom(squares.root));
    std::vector<CFace*> faces = squares.Faces();
    ASSERT_EQ(faces.size(), 1u);
    // The collinear halves of the long sides were joined: a rectangle of four edges.
    EXPECT_EQ(faces[0]->GetOuterLoop()->CountEdges(), 4);
    EXPECT_EQ(squares.CountEdges(), 4);
    EXPECT_EQ(CheckRings(faces), std::vector<std::string>());
    EXPECT_NEAR(faces[0]->GetArea(), 2.0, 1e-9);
}

TEST_F(Edge, ErasingWithoutMergingAtTheEndsKeepsTheSplitSides)
{
    TwoSquares squares(Root());
    // With false as the last argument the vertices at the ends of the erased edge stay, so just
    // the shared edge goes: 7 - 1 = 6 edges, all in the ring of the joined face.
    EXPECT_TRUE(squares.shared->EraseWithHealing(squares.root, true, false));
    std::vector<CFace*> faces = squares.Faces();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0]->GetOuterLoop()->CountEdges(), 6);
    EXPECT_EQ(squares.CountEdges(), 6);
}

TEST_F(Edge, AnEdgeNextToAFaceOnAHiddenLayerStaysOnThatLayer)
{
    TwoSquares squares(Root());
    auto* pLayer = new CLayer;
    pLayer->SetName(u"Hidden");
    pLayer->SetHidden(true);
    squares.right->SetLayer(pLayer);
    CEdge* pShared = squares.shared;
    // Returns false because the edge itself survives. The left face goes, the right one on the
    // hidden layer stays, and the edge keeps the single use that bounds it.
    EXPECT_FALSE(pShared->EraseFrom(squares.root));
    EXPECT_EQ(pShared->GetLayer(), pLayer);
    EXPECT_EQ(squares.Faces().size(), 1u);
    EXPECT_EQ(squares.Faces()[0], squares.right);
    EXPECT_EQ(pShared->CountEdgeUses(), 1);
    // The remaining face and edge still refer to the layer, so they are erased before it and not
    // left for the fixture's destructor.
    squares.root->EraseAll();
    pLayer->Erase();
}

TEST_F(Edge, MergeableFacesNeedAnOuterLoopAndAConsistentOrientation)
{
    TwoSquares squares(Root());
    CFace* pFirst = nullptr;
    CFace* pSecond = nullptr;
    EXPECT_TRUE(squares.shared->FindMergeableFaces(&pFirst, &pSecond, true));
    EXPECT_EQ(pFirst, squares.left);
    EXPECT_EQ(pSecond, squares.right);
    // With both loops outer, the left face is reported first. Once the right face's loop is no
    // longer outer, that face comes first and the one with the outer loop second; with no outer
    // loop at all, nothing can be merged.
    squares.right->GetOuterLoop()->SetOuter(false);
    EXPECT_TRUE(squares.shared->FindMergeableFaces(&pFirst, &pSecond, true));
    EXPECT_EQ(pFirst, squares.right);
    squares.left->GetOuterLoop()->SetOuter(false);
    EXPECT_FALSE(squares.shared->FindMergeableFaces(&pFirst, &pSecond, true));
    squares.left->GetOuterLoop()->SetOuter(true);
    squares.right->GetOuterLoop()->SetOuter(true);
    // A face whose plane was turned without its loops no longer agrees with its neighbour.
    squares.right->ReversePlane();
    EXPECT_FALSE(squares.shared->FindMergeableFaces(&pFirst, &pSecond, true));
    // The last argument decides whether orientation matters: with true the turned plane rules the
    // pair out, with false the same pair is accepted.
    EXPECT_TRUE(squares.shared->FindMergeableFaces(&pFirst, &pSecond, false));
}

TEST_F(Edge, CollinearNeighboursJoinOnlyWithinTheTolerance)
{
    // The middle vertex lies at (1, offset) and its neighbours on y = 0, so the offset is its
    // distance from the straight line between them. The values 0.0005 and 0.002 lie on either side
    // of the tolerance.
    struct Case
    {
        double offset;
        bool bJoins;
    } cases[] = {{0.0, true}, {0.0005, true}, {0.002, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        auto* a = new CVertex(CPoint3d(0, 0, 0));
        auto* m = new CVertex(CPoint3d(1, c.offset, 0));
        auto* b = new CVertex(CPoint3d(2, 0, 0));
        auto* am = new CEdge(a, m, false);
        auto* mb = new CEdge(m, b, false);
        CComponent* pRoot = Root();
        pRoot->AddEntity(am);
        pRoot->AddEntity(mb);
        // On success the first edge is stretched to b and the second one leaves the component, so
        // one element is left. On a refusal both edges remain as they were.
        EXPECT_EQ(m->Dissolve(pRoot, true), c.bJoins);
        if (c.bJoins)
        {
            EXPECT_EQ(am->GetEnd(), b);
            EXPECT_EQ(pRoot->GetElementCount(), 1);
        }
        else
        {
            EXPECT_EQ(am->GetEnd(), m);
            EXPECT_FALSE(m->Dissolve(pRoot, false));
        }
        // The same root serves every case, so it is emptied here; otherwise the element count of a
        // later case would include old edges.
        pRoot->EraseAll();
    }
}

TEST_F(Edge, SilhouettesFollowTheFacesAroundTheEdge)
{
    Topology cube = BuildUnitCube();
    // The edge from corner 0 to corner 1 joins the faces -z and -y.
    CEdge* pEdge = cube.m_edges[0];
    ASSERT_EQ(pEdge->GetMidPoint(), CPoint3d(0.5, 0, 0));
    // The two normals are (0, 0, -1) and (0, -1, 0). For the direction (0, 1, 1) both products are
    // -1 and for its opposite both are +1, so there is no silhouette. For (0, 1, -1) they are +1
    // and -1: one face looks each way, and the edge is a silhouette.
    EXPECT_FALSE(pEdge->IsSilhouetteFor(CVector3d(0, 1, 1)));
    EXPECT_FALSE(pEdge->IsSilhouetteFor(CVector3d(0, -1, -1)));
    EXPECT_TRUE(pEdge->IsSilhouetteFor(CVector3d(0, 1, -1)));
    auto* a = new CVertex(CPoint3d(5, 5, 5));
    auto* pLoose = new CEdge(a, new CVertex(CPoint3d(6, 5, 5)), false);
    // An edge without faces counts as a silhouette.
    EXPECT_TRUE(pLoose->IsSilhouetteFor(CVector3d(0, 0, 1)));
    pLoose->Erase();
    cube.Erase();
}

TEST_F(Edge, SetLengthMovesTheFreeEnd)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(3, 4, 0));
    auto* c = new CVertex(CPoint3d(3, 9, 0));
    auto* ab = new CEdge(a, b, false);
    auto* bc = new CEdge(b, c, false);
    EXPECT_TRUE(ab->CanSetLength());
    // Returns the vertex that stayed in place. With b fixed and the direction (0.6, 0.8, 0), the
    // start lands at (3 - 6, 4 - 8, 0) = (-3, -4, 0).
    EXPECT_EQ(ab->SetLength(10.0), b);
    // The end vertex is shared: the start moves away from it.
    EXPECT_EQ(a->GetPosition(), CPoint3d(-3, -4, 0));
    auto* d = new CVertex(CPoint3d(0, 9, 0));
    auto* cd = new CEdge(c, d, false);
    auto* da = new CEdge(d, a, false);
    // The two new edges close a ring, so both ends of ab are now shared. With no free end to move,
    // the length cannot be set and the result is null.
    EXPECT_FALSE(ab->CanSetLength());
    EXPECT_EQ(ab->SetLength(2.0), nullptr);
    for (CEdge* pEdge : {ab, bc, cd, da})
        pEdge->Erase();
}

TEST_F(Edge, SplittingAReversedFirstEdgeOfACurveMovesTheCurveStart)
{
    // The first edge runs against the curve: the piece beyond the split point is the new first edge.
    CVertex* v[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)),
                     new CVertex(CPoint3d(2, 1, 0)), new CVertex(CPoint3d(3, 3, 0))};
    auto* pCurve = new CCurve;
    std::vector<CEdge*> edges = {new CEdge(v[1], v[0], false), new CEdge(v[1], v[2], false),
                                 new CEdge(v[2], v[3], false)};
    for (CEdge* pEdge : edges)
        pEdge->SetCurve(pCurve);
    pCurve->SetFirstEdge(edges[0]);
    pCurve->SetLastEdge(edges[2]);
    // Direction 2 marks an edge that runs against its curve: it goes from v[1] to v[0], while the
    // curve begins at v[0].
    ASSERT_EQ(edges[0]->GetCurveDirection(), 2);
    // The old edge keeps its start v[1] and now ends at the split point; the new one goes on to
    // v[0]. Seen along the curve the new piece comes first, so the curve's first edge has to
    // change and its last edge does not.
    CEdge* pNew = edges[0]->Split(new CVertex(CPoint3d(0.5, 0, 0)));
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetEnd(), v[0]);
    EXPECT_EQ(pCurve->GetFirstEdge(), pNew);
    EXPECT_EQ(pCurve->GetLastEdge(), edges[2]);
    EXPECT_EQ(pCurve->GetReferenceCount(), 4);
    std::vector<CEdge*> chain;
    pCurve->GetEdges(chain);
    EXPECT_EQ(chain, (std::vector<CEdge*>{pNew, edges[0], edges[1], edges[2]}));
    pNew->Erase();
    for (CEdge* pEdge : edges)
        pEdge->Erase();
}

TEST_F(Edge, DividingAnArcRethreadsTheLoopsOnBothSides)
{
    // A half disc below the arc (its loop runs with the arc) and a face above it up to y = 3 (its loop
    // runs against the arc); the arc of six chords is divided into three arcs of two chords each.
    constexpr double kPi = 3.14159265358979323846;
    std::vector<CEdge*> arc;
    BuildArc(2.0, 0, kPi, 6, arc);
    CVertex* pRight = arc.front()->GetStart();
    CVertex* pLeft = arc.back()->GetEnd();
    auto* pTopLeft = new CVertex(CPoint3d(-2, 3, 0));
    auto* pTopRight = new CVertex(CPoint3d(2, 3, 0));
    std::vector<CEdge*> below = arc;
    // The arc runs from the right end over the top to the left end, and this edge leads straight
    // back, which closes the half disc counter-clockwise.
    below.push_back(new CEdge(pLeft, pRight, false));
    std::vector<CEdge*> above = arc;
    for (auto [pFrom, pTo] :
         {std::pair{pLeft, pTopLeft}, std::pair{pTopLeft, pTopRight}, std::pair{pTopRight, pRight}})
        above.push_back(new CEdge(pFrom, pTo, false));
    CComponent* pRoot = Root();
    auto* pBelow = new CFace(static_cast<int>(below.size()), below.data(), CPlane(0, 0, 1, 0));
    auto* pAbove = new CFace(static_cast<int>(above.size()), above.data(), CPlane(0, 0, 1, 0));
    // In above, indices 0 to 5 are the arc's chords, so 6 to 8 are the three straight sides. The
    // chords bound both faces and are added once, in the loop below.
    for (CEntity* pEntity : std::vector<CEntity*>{pBelow, pAbove, below.back(), above[6], above[7], above[8]})
        pRoot->AddEntity(pEntity);
    for (CEdge* pEdge : arc)
        pRoot->AddEntity(pEdge);

    std::vector<CEdge*> pieces;
    // Called on one chord, but the whole arc is divided. Unlike the straight edge above, where the
    // list held the new pieces alone, it gives all the chords here: three arcs of two chords make
    // 6.
    arc.back()->Divide(3, &pieces);
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(CheckRings({pBelow, pAbove}), std::vector<std::string>());
    // Six chords plus the base make 7 sides below; six chords plus three straight sides make 9
    // above.
    EXPECT_EQ(pBelow->GetOuterLoop()->CountEdges(), 7);
    EXPECT_EQ(pAbove->GetOuterLoop()->CountEdges(), 9);
    EXPECT_TRUE(pBelow->GetOuterLoop()->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    EXPECT_TRUE(pAbove->GetOuterLoop()->IsCounterClockwise(CUnitVector3d(0, 0, 1)));
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        CEdge* pPiece = pieces[i];
        EXPECT_EQ(pPiece->CountEdgeUses(), 2) << i;
        // Below, the uses follow the arc's chain order; above, they run the other way.
        CEdgeUse* pAlong = pPiece->GetEdgeUseOfLoop(pBelow->GetOuterLoop());
        CEdgeUse* pAgainst = pPiece->GetEdgeUseOfLoop(pAbove->GetOuterLoop());
        ASSERT_TRUE(pAlong != nullptr && pAgainst != nullptr) << i;
        EXPECT_FALSE(pAlong->IsReversed()) << i;
        EXPECT_TRUE(pAgainst->IsReversed()) << i;
        // The last piece has no successor in the list. For the others, the next piece along the
        // arc follows in the lower loop and comes before in the upper one.
        if (i + 1 < pieces.size())
        {
            EXPECT_EQ(pAlong->GetNext()->GetEdge(), pieces[i + 1]) << i;
            EXPECT_EQ(pAgainst->GetPrevious()->GetEdge(), pieces[i + 1]) << i;
        }
    }
    EXPECT_EQ(pieces.front()->GetStart(), pRight);
    EXPECT_EQ(pieces.back()->GetEnd(), pLeft);
}

TEST_F(Edge, DirectionAtAnEndFollowsTheEdgeOrTheArc)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(2, 0, 0));
    auto* ab = new CEdge(a, b, false);
    // A straight edge leaves its start along itself and its end against itself.
    EXPECT_TRUE(ab->GetDirectionAt(CPoint3d(0, 0, 0)).IsEqual(CUnitVector3d(1, 0, 0), 1e-12));
    EXPECT_TRUE(ab->GetDirectionAt(CPoint3d(2, 0, 0)).IsEqual(CUnitVector3d(-1, 0, 0), 1e-12));
    ab->Erase();

    // A quarter arc about the origin: the tangent at a point, reversed at the curve's end vertex.
    std::vector<CEdge*> arc;
    BuildArc(1.0, 0, 3.14159265358979323846 / 2, 2, arc);
    // The expected value is the tangent of the circle at (1, 0, 0), not the direction of the
    // chord, which leans inwards. At the curve's end (0, 1, 0) the tangent is (-1, 0, 0), and
    // turned back into the arc it is (1, 0, 0).
    EXPECT_TRUE(arc[0]->GetDirectionAt(CPoint3d(1, 0, 0)).IsEqual(CUnitVector3d(0, 1, 0), 1e-9));
    EXPECT_TRUE(arc[1]->GetDirectionAt(CPoint3d(0, 1, 0)).IsEqual(CUnitVector3d(1, 0, 0), 1e-9));
    for (CEdge* pEdge : arc)
        pEdge->Erase();
}

TEST_F(Edge, ArcInferencePoints)
{
    constexpr double kPi = 3.14159265358979323846;
    // Puts a single edge on the arc as both its first and last edge. The vertices are not checked
    // against the circle, which lets the next case use a chord that lies off it.
    auto attach = [](CArcCurve* pArc, CVertex* pStart, CVertex* pEnd)
    {
        auto* pEdge = new CEdge(pStart, pEnd, false);
        pEdge->SetCurve(pArc);
        pArc->SetFirstEdge(pEdge);
        pArc->SetLastEdge(pEdge);
        return pEdge;
    };
    // An open half circle whose middle point lies inside the edge's segment.
    auto* pHalf = new CArcCurve(CPoint3d(0, 0, 0), CVector3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0, kPi);
    // The middle of the half circle, at 90 degrees, is (0, 1, 0). The edge runs along y = 1
    // through that point, so the middle is inside its segment and the result is 1.
    CEdge* pChord = attach(pHalf, new CVertex(CPoint3d(1, 1, 0)), new CVertex(CPoint3d(-1, 1, 0)));
    CPoint3d point;
    EXPECT_EQ(pChord->GetArcInferencePoint(point), 1);
    EXPECT_TRUE(point.IsEqual(CPoint3d(0, 1, 0), 1e-9));
    pChord->Erase();
    // A circle of six chords from angle 0: its quadrant points start at the vertex of greatest x; the
    // first one on an edge's segment gives 2 plus its index, or 0 when it is an end of the edge.
    std::vector<CEdge*> circle;
    BuildArc(1.0, 0, 2 * kPi, 6, circle);
    // The point is filled in even though the result is 0: quadrant point 0 is the start vertex of
    // this edge.
    EXPECT_EQ(circle[0]->GetArcInferencePoint(point), 0);
    EXPECT_TRUE(point.IsEqual(CPoint3d(1, 0, 0), 1e-9));
    // This chord spans 60 to 120 degrees, so quadrant point 1 is its middle, at the height sin 60,
    // and not on the circle. The result is 2 + 1 = 3; circle[4] carries index 3 and gives 5.
    EXPECT_EQ(circle[1]->GetArcInferencePoint(point), 3);
    EXPECT_TRUE(point.IsEqual(CPoint3d(0, std::sqrt(3.0) / 2, 0), 1e-9));
    EXPECT_EQ(circle[4]->GetArcInferencePoint(point), 5);
    EXPECT_TRUE(point.IsEqual(CPoint3d(0, -std::sqrt(3.0) / 2, 0), 1e-9));
    for (CEdge* pEdge : circle)
        pEdge->Erase();
    // A plain curve has no arc to infer from.
    std::vector<CEdge*> chain = CurveChain();
    EXPECT_EQ(chain[1]->GetArcInferencePoint(point), 0);
    for (CEdge* pEdge : chain)
        pEdge->Erase();
}

TEST_F(Edge, AdoptingMaterialAndLayerPrefersTheLongerEdge)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* b = new CVertex(CPoint3d(1, 0, 0));
    auto* c = new CVertex(CPoint3d(3, 0, 0));
    auto* pShort = new CEdge(a, b, false);
    auto* pLong = new CEdge(b, c, false);
    auto* pRed = new CMaterial;
    auto* pBlue = new CMaterial;
    // The layers are locals that the edges point to, so the edges are erased before the test ends.
    // The materials are likewise erased after the edges that used them.
    CLayer walls;
    walls.SetName(u"Walls");
    CLayer roof;
    roof.SetName(u"Roof");

    pLong->SetMaterial(pRed);
    // An edge without a material takes the other's. Where both have one, length decides: pShort is
    // 1 long and pLong 2.
    pShort->AdoptMaterialFrom(pLong);
    EXPECT_EQ(pShort->GetMaterial(), pRed);
    pShort->SetMaterial(pBlue);
    pShort->AdoptMaterialFrom(pLong); // longer: its material wins
    EXPECT_EQ(pShort->GetMaterial(), pRed);
    pShort->SetMaterial(pBlue);
    pLong->AdoptMaterialFrom(pShort); // shorter: kept
    EXPECT_EQ(pLong->GetMaterial(), pRed);

    pShort->AdoptLayerFrom(pLong); // the default layer is never adopted
    EXPECT_EQ(pShort->GetLayer(), nullptr);
    pLong->SetLayer(&walls);
    pShort->AdoptLayerFrom(pLong);
    EXPECT_EQ(pShort->GetLayer(), &walls);
    pShort->SetLayer(&roof);
    pLong->AdoptLayerFrom(pShort); // shorter and not from the default layer: kept
    EXPECT_EQ(pLong->GetLayer(), &walls);
    pShort->AdoptLayerFrom(pLong);
    EXPECT_EQ(pShort->GetLayer(), &walls);

    pShort->Erase();
    pLong->Erase();
    pRed->Erase();
    pBlue->Erase();
}

TEST_F(Edge, RemovingInnerLoopsTakesTheHolesOfItsFaces)
{
    std::vector<CEdge*> outer;
    std::vector<CEdge*> hole;
    auto ring = [](std::vector<CEdge*>& edges, std::initializer_list<CPoint3d> points)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& p : points)
            vertices.push_back(new CVertex(p));
        for (size_t i = 0; i < vertices.size(); ++i)
            edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % vertices.size()], false));
    };
    ring(outer, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    ring(hole, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}});
    auto* pFace = new CFace(4, outer.data(), CPlane(0, 0, 1, 0));
    // The hole becomes loop 1 of the face, after the outer loop at index 0. Its edges serve no
    // other loop.
    pFace->AddLoop(new CLoop(4, hole.data(), CVector3d(0, 0, 1)));
    ASSERT_EQ(pFace->CountLoops(), 2);
    EXPECT_EQ(hole[0]->FindInnerLoop(), pFace->GetLoop(1));
    EXPECT_EQ(outer[0]->FindInnerLoop(), nullptr);
    // One edge is enough to take the whole hole away. The four hole edges survive without uses,
    // which lets the next step build a new loop from them.
    hole[0]->RemoveInnerLoops();
    EXPECT_EQ(pFace->CountLoops(), 1);
    for (CEdge* pEdge : hole)
        EXPECT_EQ(pEdge->CountEdgeUses(), 0);
    // A loop without a face is erased.
    auto* pLoose = new CLoop(4, hole.data(), CVector3d(0, 0, 1));
    EXPECT_EQ(hole[2]->FindInnerLoop(), pLoose);
    hole[2]->RemoveInnerLoops();
    EXPECT_EQ(hole[2]->CountEdgeUses(), 0);
    pFace->Erase();
    for (CEdge* pEdge : outer)
        pEdge->Erase();
    for (CEdge* pEdge : hole)
        pEdge->Erase();
}

// ---- validity

namespace
{

// Gives each test the edge ab, which belongs to no component. A test must therefore erase it,
// unless it adds it to Root().
class EdgeValidity : public Edge
{
protected:
    // A loose edge from the origin to (1, 0, 0).
    void SetUp() override
    {
        ClearMessageLog();
        a = new CVertex(CPoint3d(0, 0, 0));
        b = new CVertex(CPoint3d(1, 0, 0));
        ab = new CEdge(a, b, false);
    }

    int Check(int mode)
    {
        // A new map for each call, so no status stored by an earlier check is answered again and
        // the edge is really examined.
        CValidityStatusMap statuses;
        return ab->CheckValidity(mode, &statuses);
    }

    CVertex* a = nullptr;
    CVertex* b = nullptr;
    CEdge* ab = nullptr;
};

} // namespace

TEST_F(EdgeValidity, OutsideTheValidityRunNothingIsExamined)
{
    // Removes the edge from b's list while the edge still names b, which gives the check something
    // to find.
    b->RemoveEdge(ab, false);
    CKorvantaModel::s_bSuspendValidityChecks = true;
    EXPECT_EQ(Check(0), 0);
    EXPECT_EQ(GetMessageLog(), CString());
    // The flag is static and would carry over into other tests, so it is put back here. The vertex
    // list is mended by hand before the erase.
    CKorvantaModel::s_bSuspendValidityChecks = false;
    b->AddEdge(ab, false);
    ab->Erase();
}

TEST_F(EdgeValidity, AVertexThatDoesNotListTheEdgeIsReportedOrRepaired)
{
    b->RemoveEdge(ab, false);
    // Mode 0 reports and changes nothing, so the status is 1 and b still lacks the edge. Mode 1
    // mends the list, logs that too and returns 0, after which a mode 0 check finds nothing to
    // say.
    EXPECT_EQ(Check(0), 1);
    CString log = GetMessageLog();
    // Messages without a text in the string table show as their number.
    EXPECT_EQ(log.ToUTF8(), "20842");
    EXPECT_FALSE(b->HasEdge(ab));
    ClearMessageLog();
    EXPECT_EQ(Check(1), 0);
    EXPECT_TRUE(b->HasEdge(ab));
    EXPECT_NE(GetMessageLog(), CString());
    ClearMessageLog();
    EXPECT_EQ(Check(0), 0);
    EXPECT_EQ(GetMessageLog(), CString());
    ab->Erase();
}

TEST_F(EdgeValidity, CoincidentEndsAreInvalidExceptForUndoHeldEdges)
{
    // A distance of 0.0001 already counts as the same point. Fix mode has no repair for it, so
    // modes 0 and 1 both answer 2, while mode 2 accepts the edge.
    b->SetPosition(CPoint3d(0.0001, 0, 0));
    for (int mode : {0, 1})
        EXPECT_EQ(Check(mode), 2) << mode;
    EXPECT_EQ(Check(2), 0);
    ab->Erase();
}

TEST_F(EdgeValidity, AStoredStatusIsAnsweredWithoutMessages)
{
    b->SetPosition(CPoint3d(0, 0, 0));
    CValidityStatusMap statuses;
    // Both calls share one map: the first examines the edge and stores 2, the second returns the
    // stored value without logging again.
    EXPECT_EQ(ab->CheckValidity(0, &statuses), 2);
    ClearMessageLog();
    EXPECT_EQ(ab->CheckValidity(0, &statuses), 2);
    EXPECT_EQ(GetMessageLog(), CString());
    ab->Erase();
}

TEST_F(EdgeValidity, AUseThatNamesAnotherEdgeIsInvalid)
{
    auto* pOther = new CEdge(new CVertex(CPoint3d(0, 1, 0)), new CVertex(CPoint3d(1, 1, 0)), false);
    auto* pUse = new CEdgeUse(pOther, 0, nullptr, nullptr);
    // The ring entry of the edge is a use of another edge, as a damaged file could leave it.
    ab->SetEdgeUse(pUse);
    EXPECT_EQ(ab->CheckValidity(0, nullptr), 2);
    CString log = GetMessageLog();
    EXPECT_NE(log.Find(u"20844"), -1);
    CValidityStatusMap statuses;
    EXPECT_GE(ab->CheckValidity(0, &statuses), 2);
    // The check also leaves a status for the faulty use itself in the map.
    EXPECT_GE(statuses[pUse], 2);
    // The use belongs to pOther, so ab lets go of it before either edge is erased.
    ab->SetEdgeUse(nullptr);
    pOther->Erase();
    ab->Erase();
}

TEST_F(EdgeValidity, ADuplicateEdgeIsMergedIntoTheOtherInFixMode)
{
    CComponent* pRoot = Root();
    pRoot->AddEntity(ab);
    // The twin runs from b to a; an edge counts as a duplicate whatever its direction.
    auto* pTwin = new CEdge(b, a, false);
    pRoot->AddEntity(pTwin);
    EXPECT_EQ(Check(0), 1);
    CString log = GetMessageLog();
    EXPECT_EQ(log.Find(u"21901"), 0);
    {
        // Inside a validity run the edge is set aside, not deleted, until the run ends.
        CValidityPass pass;
        EXPECT_EQ(Check(1), 0);
        EXPECT_TRUE(CValidityPass::IsErasePending(ab));
        {
            // A run inside it (a repair's own check) sets nothing aside and still sees what the
            // outer run set aside, before and after it ends.
            CValidityPass inner;
            EXPECT_TRUE(CValidityPass::IsErasePending(ab));
            EXPECT_FALSE(CValidityPass::IsErasePending(pTwin));
        }
        EXPECT_TRUE(CValidityPass::IsErasePending(ab));
        // The edge has already left the component and given up its vertices, although the object
        // lives until the run ends. After this block ab must no longer be used.
        EXPECT_EQ(pRoot->GetElementCount(), 1);
        EXPECT_EQ(ab->GetStart(), nullptr);
    }
    EXPECT_EQ(pRoot->GetElementAt(0), pTwin);
    EXPECT_EQ(a->CountEdges(), 1);
    EXPECT_EQ(pTwin->CheckValidity(0, nullptr), 0);
}

TEST_F(EdgeValidity, AMissingVertexMakesTheEdgeInvalidInEveryMode)
{
    // The reverse of the mismatch above: the edge no longer names b, but b still lists the edge.
    // Fix mode cannot restore the lost end, so all three modes answer 2.
    ab->ForgetVertex(b);
    for (int mode : {0, 1, 2})
    {
        ClearMessageLog();
        EXPECT_EQ(Check(mode), 2) << mode;
        CString log = GetMessageLog();
        EXPECT_EQ(log.ToUTF8(), "20840") << mode;
    }
    // The edge can no longer reach b, so the stale entry and the vertex are cleared up by hand.
    b->RemoveEdge(ab, false);
    b->Erase();
    ab->Erase();
}

TEST_F(Edge, MergingTwoEdgesOfASpurTakesTheSpurOutOfTheLoop)
{
    CVertex* v[4];
    // The corners come out as (0, 0), (1, 0), (1, 1) and (0, 1), a counter-clockwise unit square.
    for (int i = 0; i < 4; ++i)
        v[i] = new CVertex(CPoint3d(i == 1 || i == 2, i >= 2, 0));
    CEdge* ring[4];
    for (int i = 0; i < 4; ++i)
        ring[i] = new CEdge(v[i], v[(i + 1) % 4], false);
    auto* pFace = new CFace(4, ring, CPlane(0, 0, 1, 0));
    // A spur into the square from corner 1 and back, along two edges between the same vertices.
    auto* m = new CVertex(CPoint3d(0.5, 0.5, 0));
    auto* pOut = new CEdge(v[1], m, false);
    auto* pBack = new CEdge(m, v[1], false);
    CLoop* pLoop = pFace->GetOuterLoop();
    CEdgeUse* pAfter = ring[0]->GetEdgeUseOnFace(pFace);
    ASSERT_EQ(pAfter->GetEnd(), v[1]);
    // Each new use is linked in behind the one given: first out along the spur after the side that
    // ends at corner 1, then back. The loop grows from 4 to 6 sides and stays closed.
    auto* pUseOut = new CEdgeUse(pOut, 0, pAfter, pLoop);
    new CEdgeUse(pBack, 0, pUseOut, pLoop);
    ASSERT_EQ(pLoop->CountEdges(), 6);

    // The merged edge has no use left and belongs to no component: it erases itself.
    pOut->MergeWith(pBack, nullptr);
    EXPECT_EQ(pBack->CountEdgeUses(), 0);
    EXPECT_EQ(pFace->GetOuterLoop()->CountEdges(), 4);
    EXPECT_EQ(v[1]->CountEdges(), 3);
    EXPECT_EQ(m->CountEdges(), 1);
    EXPECT_EQ(CheckRings({pFace}), std::vector<std::string>());
    pBack->Erase();
    pFace->Erase();
    for (CEdge* pEdge : ring)
        pEdge->Erase();
}

TEST_F(Edge, SplitAndMergeJoinsEachHalfWithAnEdgeAlreadyThere)
{
    auto* a = new CVertex(CPoint3d(0, 0, 0));
    auto* m = new CVertex(CPoint3d(1, 0, 0));
    auto* b = new CVertex(CPoint3d(3, 0, 0));
    auto* ab = new CEdge(a, b, false);
    auto* pExisting = new CEdge(m, a, false);
    pExisting->SetHidden(true);
    Root()->AddEntity(ab);
    Root()->AddEntity(pExisting);
    // The existing edge runs from m to a, against the first half, and is merged all the same. It
    // was hidden and ab was not, so the result is visible. Vertex a then lists one edge, and m
    // lists the two halves.
    CEdge* pNew = ab->SplitAndMerge(m);
    ASSERT_NE(pNew, nullptr);
    // The existing edge between a and m went into the first half.
    EXPECT_EQ(Root()->GetElementCount(), 2);
    EXPECT_TRUE(Root()->ContainsElement(pNew));
    EXPECT_EQ(ab->GetStart(), a);
    EXPECT_EQ(ab->GetEnd(), m);
    EXPECT_EQ(pNew->GetEnd(), b);
    EXPECT_EQ(a->CountEdges(), 1);
    EXPECT_EQ(m->CountEdges(), 2);
    EXPECT_FALSE(ab->IsHiddenFlag());
}

// An edge read inside a read scope is proved for the run after the read when everything its check looks
// at was at hand and passed: that run then takes it as read, so a vertex list broken since goes unseen.
// An edge on a curve, an edge whose ends lie at one point, and an edge with a duplicate read after it
// (which spoils the proof the first one got) are looked at by that run, which reports them.
TEST_F(Edge, WhatTheReaderProvesOfAnEdgeHoldsForTheRunAfterTheRead)
{
    const auto loose = [](std::vector<CPoint3d> points)
    {
        std::vector<CVertex*> vertices;
        for (const CPoint3d& point : points)
            vertices.push_back(new CVertex(point));
        return vertices;
    };
    const struct
    {
        const char* m_name;
        // A function and not a ready list, so the entities of a case are made in its own turn and
        // erased before they are read back.
        std::function<std::vector<CEdge*>()> m_make;
        bool m_bProved;
    } cases[] = {
        {"a plain edge",
         [&]
         {
             std::vector<CVertex*> v = loose({{0, 0, 0}, {1, 0, 0}});
             return std::vector<CEdge*>{new CEdge(v[0], v[1], false)};
         },
         true},
        {"an edge on a curve", [&] { return CurveChain(); }, false},
        {"ends at one point",
         [&]
         {
             std::vector<CVertex*> v = loose({{0, 0, 0}, {0, 0, 0}});
             return std::vector<CEdge*>{new CEdge(v[0], v[1], false)};
         },
         false},
        {"a duplicate read after it",
         [&]
         {
             std::vector<CVertex*> v = loose({{0, 0, 0}, {1, 0, 0}});
             return std::vector<CEdge*>{new CEdge(v[0], v[1], false), new CEdge(v[1], v[0], false)};
         },
         false},
    };
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        const std::vector<CEdge*> made = c.m_make();
        const Bytes bytes = StoreTopology(std::vector<CEntity*>(made.begin(), made.end()));
        for (CEdge* pEdge : made)
            pEdge->Erase();
        std::vector<CEntity*> read;
        {
            // The scope encloses the load, the call that ends the read and the run after it,
            // because the proof made while reading has to reach that run.
            CValidityPass::CReadScope scope;
            read = LoadTopology(bytes, KORVANTA7_0);
            CValidityPass::ReadComplete();
            ASSERT_EQ(read.size(), made.size());
            auto* pEdge = static_cast<CEdge*>(read[0]);
            CVertex* pStart = pEdge->GetStart();
            ClearMessageLog();
            {
                CValidityPass pass;
                CValidityStatusMap statuses;
                // Breaks the vertex list after the read. A run that examines the edge must then
                // report it, so a status of 0 and an empty log show that the proof was relied on.
                pStart->RemoveEdge(pEdge, false);
                EXPECT_EQ(pEdge->CheckValidity(0, &statuses) == 0, c.m_bProved);
                // Restores the entry, so that the edge and its vertex agree again when the loaded
                // entities are erased.
                pStart->AddEdge(pEdge, false);
            }
            EXPECT_EQ(GetMessageLog().IsEmpty(), c.m_bProved);
            ClearMessageLog();
        }
        EraseAll(read);
    }
}
