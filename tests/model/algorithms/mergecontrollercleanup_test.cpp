/*
 * Checks the clean-up operations of the merge controller: erasing edges between coplanar faces,
 * making face orientations agree, and separating topology shared between components. Most tests
 * lay out a strip of unit squares or a cube, change some faces, close the step with NextOperation,
 * run one operation and count what is left. The strip shares its vertices and inner edges between
 * neighbours, and this sharing is what makes an edge a candidate for erasing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "model/algorithms/mergecontroller.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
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

class MergeCleanUp : public TopologyTest
{
protected:
    // Squares side by side along x over shared vertices, all facing +z.
    std::vector<CFace*> Strip(int count)
    {
        std::vector<CVertex*> bottom;
        std::vector<CVertex*> top;
        for (int i = 0; i <= count; ++i)
        {
            bottom.push_back(new CVertex(CPoint3d(i, 0, 0)));
            top.push_back(new CVertex(CPoint3d(i, 1, 0)));
        }
        // The upright edges are made once and used by the squares on both sides. A strip of n
        // squares so has n + 1 rungs and 3n + 1 edges: 7 for two squares, 10 for three.
        std::vector<CEdge*> rungs;
        for (int i = 0; i <= count; ++i)
            rungs.push_back(Edge(bottom[i], top[i]));
        std::vector<CFace*> faces;
        for (int i = 0; i < count; ++i)
        {
            // Runs counter-clockwise seen from +z: bottom, right rung, top from right to left,
            // left rung. That agrees with the +z plane given to the face.
            CEdge* ring[] = {Edge(bottom[i], bottom[i + 1]), rungs[i + 1], Edge(top[i + 1], top[i]),
                             rungs[i]};
            auto* pFace = new CFace(4, ring, CPlane(0, 0, 1, 0));
            pFace->ComputePlane(nullptr, true);
            faces.push_back(static_cast<CFace*>(Root()->AddEntity(pFace)));
        }
        return faces;
    }

    static bool ConsistentlyOriented(const std::vector<CFace*>& faces)
    {
        for (CFace* pFace : faces)
        {
            std::unique_ptr<CEnumEdgeUse> pUses(pFace->EnumEdgeUses());
            CEdgeUse* pUse = nullptr;
            // Two neighbours that face the same way run along their common edge in opposite
            // directions, so equal flags on a use and its partner mean that they disagree. A use
            // that is its own partner has no neighbour to compare with and is passed over.
            while (pUses->Next(pUse))
                if (pUse->GetPartner() != pUse && pUse->GetPartner()->IsReversed() == pUse->IsReversed())
                    return false;
        }
        return true;
    }
};

TEST_F(MergeCleanUp, CoplanarEdgesGoOnlyBetweenFacesThatCanBeOne)
{
    struct Case
    {
        const char* name;
        int squares;
        std::function<void(std::vector<CFace*>&)> change;
        int faces;
    };
    // In the two-square cases the shared rung may go only if material and normal both agree. The
    // chain has two such rungs, and both must go in one call, although the first erase already
    // changes a face beside the second.
    const Case cases[] = {
        {"same material and orientation", 2, [](std::vector<CFace*>&) {}, 1},
        {"different materials", 2,
         [](std::vector<CFace*>& f) { f[1]->SetColor(tavrel::utils::CColor(255, 0, 0, 255), true); }, 2},
        {"opposite normals", 2, [](std::vector<CFace*>& f) { f[1]->Reverse(); }, 2},
        {"a chain of three", 3, [](std::vector<CFace*>&) {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Root()->EraseAll();
        NextOperation();
        std::vector<CFace*> faces = Strip(c.squares);
        c.change(faces);
        NextOperation();
        CMergeController::EraseCoplanarEdgesIn(Root());
        EXPECT_EQ(CountFaces(), c.faces);
        EXPECT_EQ(kvtest::CheckRings(Faces()), std::vector<std::string>());
        if (c.faces == 1)
        {
            // The squares have an area of 1, so the merged face must have as much area as there
            // were squares.
            EXPECT_NEAR(Faces()[0]->GetArea(), c.squares, 1e-9);
        }
    }
}

// The erase of an edge beside a face on a hidden layer keeps the edge; the clean-up still ends.
TEST_F(MergeCleanUp, AnEdgeThatStaysDoesNotStopTheCleanUp)
{
    std::vector<CFace*> faces = Strip(2);
    CLayer* pLayer = Root()->GetLayerManager()->AddLayer(u"Hidden");
    faces[1]->SetLayer(pLayer);
    pLayer->SetHidden(true);
    NextOperation();
    CMergeController::EraseCoplanarEdgesIn(Root());
    // The visible face went with the erase; the edge moved onto the hidden layer and stayed.
    EXPECT_EQ(CountFaces(), 1);
    // Seven is the full count for two squares, so not one edge was erased.
    EXPECT_EQ(CountEdges(), 7);
    EXPECT_EQ(FindEdge({1, 0, 0}, {1, 1, 0})->GetLayer(), pLayer);
}

TEST_F(MergeCleanUp, EraseSetErasesMergeableEdgesOnly)
{
    std::vector<CFace*> faces = Strip(3);
    NextOperation();
    CEdgeEraseSet eraseSet(Root());
    // Everything is put in, border edges too. Of the ten edges only the two inner rungs have a
    // face on both sides, so eight must be left and the three squares become one face.
    for (CEdge* pEdge : Edges())
        eraseSet.Add(pEdge);
    eraseSet.EraseMergeableEdges();
    EXPECT_EQ(CountFaces(), 1);
    EXPECT_EQ(CountEdges(), 8);
    // What is still in the set must still be in the root: an erased edge left there would be a
    // pointer to something no longer in the model.
    for (CEntity* pEntity : eraseSet)
        EXPECT_NE(Root()->GetElements().end(),
                  std::find(Root()->GetElements().begin(), Root()->GetElements().end(), pEntity));
}

TEST_F(MergeCleanUp, OrientFacesMakesABoxConsistent)
{
    std::mt19937 random(3);
    for (int trial = 0; trial < 8; ++trial)
    {
        Root()->EraseAll();
        NextOperation();
        kvtest::Topology cube = kvtest::BuildUnitCube();
        for (CEdge* pEdge : cube.m_edges)
            Root()->AddEntity(pEdge);
        for (CFace* pFace : cube.m_faces)
        {
            Root()->AddEntity(pFace);
            // Turns about half of the faces over, in a different pattern for each trial. The raw
            // generator output is fixed by the standard, so the patterns are the same everywhere.
            if (random() % 2 == 0)
                pFace->Reverse();
        }
        CMergeController::OrientFacesIn(Root());
        // Only agreement between neighbours is asked for, not that the faces point out of the box.
        EXPECT_TRUE(ConsistentlyOriented(Faces())) << trial;
    }
}

TEST_F(MergeCleanUp, SeparatingSharedTopologyCopiesOnlyTheForeignPieces)
{
    // A second component that is not put under the root. It owns three sides of the square, while
    // the root owns the fourth side and the face.
    auto* pOther = new CComponent;
    std::vector<CVertex*> corners;
    for (CPoint3d p : {CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0), CPoint3d(0, 1, 0)})
        corners.push_back(new CVertex(p));
    std::vector<CEdge*> foreign;
    for (int i = 0; i < 3; ++i)
        foreign.push_back(
            static_cast<CEdge*>(pOther->AddEntity(new CEdge(corners[i], corners[i + 1], false))));
    CEdge* pOwn = Edge(corners[3], corners[0]);
    CEdge* ring[] = {foreign[0], foreign[1], foreign[2], pOwn};
    auto* pFace = static_cast<CFace*>(Root()->AddEntity(new CFace(4, ring, CPlane(0, 0, 1, 0))));
    NextOperation();
    const std::vector<std::string> before = Snapshot();

    // The call gets an operation number of its own, so the step in hand is closed first. The one
    // Undo below then takes back the separation and not the building of the square.
    m_pModel->GetUndoManager()->CommitOperation(3, true);
    EXPECT_TRUE(CMergeController::SeparateAllSharedTopology(20060));
    // The root had one edge and gets copies of the three foreign ones.
    EXPECT_EQ(CountEdges(), 4);
    std::unique_ptr<CEnumEdge> pEdges(pFace->EnumEdges());
    CEdge* pEdge = nullptr;
    while (pEdges->Next(pEdge))
    {
        EXPECT_EQ(pEdge->GetParent(), Root());
        // Vertices must be separate too. The root's own edge shared its two ends with the foreign
        // edges, so it is checked along with the copies.
        for (CVertex* pVertex : {pEdge->GetStart(), pEdge->GetEnd()})
            for (CEdge* pForeign : foreign)
                EXPECT_FALSE(pForeign->UsesVertex(pVertex));
    }
    for (CEdge* pForeign : foreign)
    {
        EXPECT_EQ(pForeign->GetParent(), pOther);
        // The face now runs over the copies, so the foreign edges stay with their owner but no
        // longer bound anything.
        EXPECT_EQ(pForeign->CountEdgeUses(), 0);
    }
    EXPECT_EQ(kvtest::CheckRings({pFace}), std::vector<std::string>());
    // One undo step restores the shared topology.
    m_pModel->GetUndoManager()->Undo();
    EXPECT_EQ(Snapshot(), before);
    for (CEdge* pForeign : foreign)
        EXPECT_EQ(pForeign->CountEdgeUses(), 1);
    // Clearing up changes the model, so an operation is started for it. The second component is
    // not reached through the root and has to be emptied and erased by itself.
    m_pModel->GetUndoManager()->StartOperation(20001);
    Root()->EraseAll();
    pOther->EraseAll();
    pOther->Erase();
}

} // namespace
