/*
 * Checks how splitting a face into triangles replaces it in the model. The tests build a small
 * face, sometimes with a hole, call Triangulate with or without a hint vertex, and judge the
 * returned faces and edges by count, total area, flags and ring consistency. The two output lists
 * hold the pieces and the edges newly drawn between them, not the old boundary. Other cases cover
 * the planarity test, a triangle that is left alone, undo, and relationships that were driven by
 * the face that was split.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/relationship.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/curve.h"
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

class FaceTriangulation : public TopologyTest
{
public:
    // Every new face is planar on its own fit and the pieces cover the old area.
    static double Area(const std::vector<CFace*>& faces)
    {
        double area = 0.0;
        // A gap between pieces lowers this sum and an overlap raises it, so comparing it with the
        // old area tests coverage without fixing which triangles were chosen.
        for (CFace* pFace : faces)
            area += pFace->GetArea();
        return area;
    }

    bool HasDiagonal(CVertex* pA, CVertex* pB) const { return pA->FindEdgeTo(pB) != nullptr; }

    // A curve over the edges of a ring, faceted or not.
    static void Curve(const std::vector<CEdge*>& edges, bool bFaceted)
    {
        // One curve object is shared by all the edges. The list must not be empty, since front()
        // and back() are read below, and should be in ring order so that the first and last edges
        // are the ends of the run.
        auto* pCurve = new CCurve;
        pCurve->SetFaceted(bFaceted);
        for (CEdge* pEdge : edges)
            pEdge->SetCurve(pCurve);
        pCurve->SetFirstEdge(edges.front());
        pCurve->SetLastEdge(edges.back());
    }
};

// Collects the edges in ring order by following GetNext from the first use until it comes round
// again. The loop needs at least one use and a closed ring: a null link would be dereferenced, and
// a chain that misses the first use would never end.
std::vector<CEdge*> LoopEdges(CLoop* pLoop)
{
    std::vector<CEdge*> edges;
    CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
    CEdgeUse* pUse = pFirst;
    do
    {
        edges.push_back(pUse->GetEdge());
        pUse = pUse->GetNext();
    } while (pUse != pFirst);
    return edges;
}

} // namespace

TEST_F(FaceTriangulation, PlanarityOfTrianglesAndOtherFaces)
{
    CFace* pSquare = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    EXPECT_TRUE(pSquare->IsPlanar(nullptr));
    // Corners at y = 0 and y = 2 differ by about 0.2 in their distance from this plane, so they
    // cannot all lie on it.
    CPlane tilted(CPoint3d(), CUnitVector3d(0, 0.1, 1));
    EXPECT_FALSE(pSquare->IsPlanar(&tilted));
    Corner(pSquare, 2)->SetPosition(CPoint3d(2, 2, 0.01));
    EXPECT_FALSE(pSquare->IsPlanar(nullptr));

    // A triangle on its plane but stored with a slightly turned normal is not planar.
    CFace* pTriangle = Polygon({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
    EXPECT_TRUE(pTriangle->IsPlanar(nullptr));
    // Over this triangle the turned normal moves a corner by only about 1e-7, so a distance test
    // with a looser tolerance would accept it. The expected answer is still false.
    CPlane turned(CPoint3d(0, 0, 5), CUnitVector3d(0, 1e-7, 1));
    EXPECT_FALSE(pTriangle->IsPlanar(&turned));
}

TEST_F(FaceTriangulation, ATriangleStaysAsItIs)
{
    CFace* pTriangle = Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    // False means nothing was split: both lists stay empty and the face remains in the model.
    EXPECT_FALSE(pTriangle->Triangulate(Root(), nullptr, faces, edges, true));
    EXPECT_TRUE(faces.empty());
    EXPECT_EQ(CountFaces(), 1);
}

TEST_F(FaceTriangulation, AHintChoosesTheDiagonal)
{
    struct Case
    {
        int hintCorner;   // a corner of the face, or -1 for a vertex off the face
        CPoint3d offFace; // the position of that vertex
        int diagonalFrom; // the corner the diagonal starts at
    };
    // An off-face hint counts as its nearest corner: (2.1, 2.2, 3) is closest to corner 2 at (2,
    // 2, 0), and (-0.5, 1.9, 0) to corner 3 at (0, 2, 0).
    const Case cases[] = {{0, {}, 0}, {1, {}, 1}, {-1, {2.1, 2.2, 3}, 2}, {-1, {-0.5, 1.9, 0}, 3}};
    for (const Case& c : cases)
    {
        CFace* pFace = Polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
        // Fetched while the face is whole, because the split replaces it; the vertices stay in use
        // by the pieces and can be compared afterwards.
        CVertex* corners[4] = {Corner(pFace, 0), Corner(pFace, 1), Corner(pFace, 2), Corner(pFace, 3)};
        CVertex* pHint = c.hintCorner >= 0 ? corners[c.hintCorner] : new CVertex(c.offFace);
        std::vector<CFace*> faces;
        std::vector<CEdge*> edges;
        ASSERT_TRUE(pFace->Triangulate(Root(), pHint, faces, edges, true));
        ASSERT_EQ(faces.size(), 2u);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_TRUE(edges[0]->UsesVertex(corners[c.diagonalFrom]));
        // The diagonal ends at the opposite corner, so from corner 3 it is (3 + 2) % 4 = 1.
        EXPECT_TRUE(edges[0]->UsesVertex(corners[(c.diagonalFrom + 2) % 4]));
        EXPECT_NEAR(Area(faces), 4.0, 1e-9);
        // Only a vertex made for this case is erased here; a corner hint belongs to the pieces.
        if (c.hintCorner < 0)
            pHint->Erase();
        // The next case builds its square at the same coordinates, so these pieces have to go
        // first.
        for (CFace* pNew : faces)
            Root()->EraseEntity(pNew);
    }
}

TEST_F(FaceTriangulation, AConvexPentagonWithAHintOffTheFaceTakesTheGeneralPath)
{
    CFace* pFace = Polygon({{0, 0, 0}, {2, 0, 0}, {3, 1.5, 0}, {1, 3, 0}, {-1, 1.5, 0}});
    auto* pHint = new CVertex(CPoint3d(0, 0, 1));
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    ASSERT_TRUE(pFace->Triangulate(Root(), pHint, faces, edges, true));
    // A polygon with n corners and no hole gives n - 2 triangles and n - 3 diagonals, here 3 and
    // 2.
    EXPECT_EQ(faces.size(), 3u);
    EXPECT_EQ(edges.size(), 2u);
    // No fan from the vertex nearest to the hint is forced; whatever GLU chose covers the face.
    EXPECT_NEAR(Area(faces), 7.5, 1e-9);
    pHint->Erase();
}

TEST_F(FaceTriangulation, ConcentricSquaresBecomeEightTriangles)
{
    CFace* pFace = Polygon({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}});
    Hole(pFace, {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}});
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    ASSERT_TRUE(pFace->Triangulate(Root(), nullptr, faces, edges, true));
    // With one hole the triangle count equals the number of corners, 4 + 4 = 8. Their 24 sides are
    // the 8 boundary edges once and the inner edges twice, which leaves 8 new edges.
    EXPECT_EQ(faces.size(), 8u);
    EXPECT_EQ(edges.size(), 8u);
    EXPECT_NEAR(Area(faces), 32.0, 1e-9);
    EXPECT_EQ(kvtest::CheckRings(faces), std::vector<std::string>());
    // The ring path joins facing corners.
    EXPECT_NE(FindEdge({0, 0, 0}, {2, 2, 0}), nullptr);
    EXPECT_NE(FindEdge({6, 6, 0}, {4, 4, 0}), nullptr);
}

TEST_F(FaceTriangulation, ATurnedInnerSquareTakesTheGeneralPath)
{
    CFace* pFace = Polygon({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {0, 6, 0}});
    // This hole's corners point at the middles of the outer sides, so no pairs of corners face
    // each other. Only the count and the area are checked, not which edges were drawn; the hole
    // covers 3 * 3 / 2 = 4.5.
    Hole(pFace, {{3, 1.5, 0}, {4.5, 3, 0}, {3, 4.5, 0}, {1.5, 3, 0}});
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    ASSERT_TRUE(pFace->Triangulate(Root(), nullptr, faces, edges, true));
    EXPECT_EQ(faces.size(), 8u);
    EXPECT_NEAR(Area(faces), 36.0 - 4.5, 1e-9);
}

TEST_F(FaceTriangulation, RingsBetweenCurvesGetSoftSmoothConnectionsUnlessFaceted)
{
    for (bool bFaceted : {false, true})
    {
        const int n = 8;
        std::vector<CPoint3d> outer;
        std::vector<CPoint3d> inner;
        for (int i = 0; i < n; ++i)
        {
            // Both rings use the same angle for a given i, so their corners face each other: i = 0
            // gives (14, 0) outside and (12, 0) inside.
            const double a = 2.0 * M_PI * i / n;
            outer.emplace_back(10 + 4 * std::cos(a), 4 * std::sin(a), 0);
            inner.emplace_back(10 + 2 * std::cos(a), 2 * std::sin(a), 0);
        }
        CFace* pFace = Polygon(outer);
        CLoop* pHole = Hole(pFace, inner);
        // The curves have to be on both rings before the split, because the flags expected on the
        // connecting edges follow from whether the curves are faceted.
        Curve(LoopEdges(pFace->GetOuterLoop()), bFaceted);
        Curve(LoopEdges(pHole), bFaceted);
        std::vector<CFace*> faces;
        std::vector<CEdge*> edges;
        ASSERT_TRUE(pFace->Triangulate(Root(), nullptr, faces, edges, true));
        // Each of the n four-sided gaps between the rings is cut in two, giving 16 triangles.
        ASSERT_EQ(faces.size(), 2u * n);
        for (CEdge* pEdge : edges)
        {
            EXPECT_EQ(pEdge->IsSoft(), !bFaceted);
            EXPECT_EQ(pEdge->IsSmooth(), !bFaceted);
            // Hidden in both passes, unlike soft and smooth, which depend on the faceted flag.
            EXPECT_TRUE(pEdge->IsHiddenFlag());
        }
        for (CFace* pNew : faces)
            Root()->EraseEntity(pNew);
        NextOperation();
    }
}

TEST_F(FaceTriangulation, NewFacesKeepPropertiesAndOneUndoRestoresTheFace)
{
    CFace* pFace = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 5, 0}, {0, 4, 0}});
    auto* pMaterial = new CMaterial;
    Root()->GetMaterialManager()->AddMaterial(pMaterial);
    pFace->SetMaterial(pMaterial);
    pFace->SetCastsShadows(false);
    NextOperation();
    // Taken before the corner is lifted, so the lift and the split fall into the same operation
    // and a single Undo must take back both.
    const std::vector<std::string> before = Snapshot();

    Corner(pFace, 3)->SetPosition(CPoint3d(2, 5, 0.5));
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    ASSERT_TRUE(pFace->Triangulate(Root(), nullptr, faces, edges, true));
    EXPECT_EQ(faces.size(), 3u);
    for (CFace* pNew : faces)
    {
        EXPECT_EQ(pNew->GetMaterial(), pMaterial);
        EXPECT_FALSE(pNew->CastsShadows());
        EXPECT_EQ(pNew->GetParent(), Root());
    }
    for (CEdge* pEdge : edges)
    {
        EXPECT_TRUE(pEdge->IsHiddenFlag());
        // The pieces inherit the face's material, but the edges drawn between them get none.
        EXPECT_EQ(pEdge->GetMaterial(), nullptr);
    }
    EXPECT_EQ(CountFaces(), 3);

    m_pModel->GetUndoManager()->CommitOperation(3, true);
    m_pModel->GetUndoManager()->Undo();
    m_pModel->GetUndoManager()->StartOperation(20001);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FaceTriangulation, GluedElementsMoveToThePieceUnderThem)
{
    // A fan from a hint corner: the glued point over the far triangle follows it, one beside the
    // face has no piece and goes.
    CFace* pFace = Polygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    auto glue = [&](const CPoint3d& at)
    {
        auto* pPoint = static_cast<CConstructionPoint*>(Root()->AddEntity(new CConstructionPoint(at)));
        auto* pRelationship = new CRelationship;
        pRelationship->SetDriving(pFace);
        pRelationship->SetDriven(pPoint);
        Root()->GetRelationships()->AddRelationship(pRelationship);
        // The caller keeps the pointer to see which face drives the point later, which relies on
        // the relationship being updated in place and not replaced.
        return pRelationship;
    };
    // The fan from corner 0 cuts along (0, 0) to (4, 4). This point has x greater than y, so it
    // belongs to the triangle with corner (4, 0), although it floats 2 above the plane.
    CRelationship* pInside = glue(CPoint3d(3.5, 1, 2));
    glue(CPoint3d(9, 9, 0));
    std::vector<CFace*> faces;
    std::vector<CEdge*> edges;
    // Capture has to start before the split, which is expected to write a message to stderr while
    // it runs.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(pFace->Triangulate(Root(), Corner(pFace, 0), faces, edges, true));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`0'"), std::string::npos);
    ASSERT_EQ(faces.size(), 2u);
    CFace* pDriving = dynamic_cast<CFace*>(pInside->GetDriving());
    ASSERT_NE(pDriving, nullptr);
    EXPECT_NE(std::find(faces.begin(), faces.end(), pDriving), faces.end());
    // Tests the point's foot at z = 0, so that being in the list of pieces is not enough: the
    // driving face must be the one beneath the point.
    EXPECT_EQ(pDriving->ClassifyPoint(CPoint3d(3.5, 1, 0), 0.001, true), 1);
    // Two relationships went in; the one for (9, 9, 0) has been removed.
    EXPECT_EQ(Root()->GetRelationships()->GetCount(), 1);
}
