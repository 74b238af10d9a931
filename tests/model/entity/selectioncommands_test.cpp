/*
 * Tests the commands that grow or shrink a model's selection: by layer, material, bounding edges,
 * neighbouring faces, connection, curve and smooth surface, plus the check of which side of a face
 * a view sees. The fixture puts a unit cube in the root component and registers a listener on the
 * model's own selection set. A test typically prepares geometry or attributes with undo recording
 * suspended, calls Select to set the start state and empty the listener's log, runs a command,
 * then checks what is selected. Where a command returns a count, it covers newly added entities
 * and leaves out the start entities.
 */
#include "model/entity/selectioncommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/components/component.h"
#include "model/entity/instancepath.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/selectionset.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/arccurve.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/topology_helpers.h"

using namespace tavrel::geometry;

namespace
{

// Keeps the codes in arrival order and ignores the entity, so a test can tell one bundled
// notification from a series of single ones.
class CChangeCounter : public ISSListener
{
public:
    void OnSelectionChanged(CSelectionSet*, int code, CEntity*) override { heard.push_back(code); }
    std::vector<int> heard;
};

// Cube faces -z, +z, -y, +y, -x, +x; its edges in the order the builder made them.
class SelectionCommandsTest : public ModelTest
{
protected:
    // Only the faces are handed over, yet the layer test counts 6 + 12 entities in the component,
    // so the cube's edges come in with them.
    void SetUp() override
    {
        ModelTest::SetUp();
        CUndoSuspend suspend(true);
        m_cube = kvtest::BuildUnitCube();
        std::vector<CEntity*> faces(m_cube.m_faces.begin(), m_cube.m_faces.end());
        Root()->AddEntities(faces);
        Selection().AddListener(&m_counter);
    }
    // The listener comes off first, so the clearing is not logged and the set keeps no pointer to
    // m_counter, which dies with the fixture. Both calls reach the set through m_pModel and
    // therefore run before the base class tears down.
    void TearDown() override
    {
        Selection().RemoveListener(&m_counter);
        Selection().Clear(true);
        ModelTest::TearDown();
    }
    CComponent* Root() { return m_pModel->GetRootComponent(); }
    CSelectionSet& Selection() { return m_pModel->GetSelectionSet(); }
    // Replaces the selection and then empties the log, so what a test reads in heard comes from
    // the command under test and not from this preparation.
    void Select(std::initializer_list<CEntity*> entities)
    {
        Selection().Clear(true);
        for (CEntity* pEntity : entities)
            Selection().Add(pEntity, true);
        m_counter.heard.clear();
    }
    // With pShared given, that vertex becomes the start and a is ignored. Sharing the vertex
    // object, not merely its position, is what joins the new edge to existing geometry.
    CEdge* AddEdge(const CPoint3d& a, const CPoint3d& b, CVertex* pShared = nullptr)
    {
        CUndoSuspend suspend(true);
        auto* pEdge = new CEdge(pShared != nullptr ? pShared : new CVertex(a), new CVertex(b), false);
        Root()->AddElement(pEdge);
        return pEdge;
    }
    CMaterial* NewMaterial(const char16_t* name)
    {
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        Root()->GetMaterialManager()->AddMaterial(pMaterial);
        return pMaterial;
    }

    kvtest::Topology m_cube;
    CChangeCounter m_counter;
};

} // namespace

// An empty selection and null arguments must add nothing and stay silent towards the listener.
// SelectFaceEdges has no result checked here, so the empty selection afterwards is what covers it.
TEST_F(SelectionCommandsTest, NothingSelectedDoesNothing)
{
    kvtest::RecordingView view;
    EXPECT_EQ(SelectAllOnLayer(m_pModel), 0);
    EXPECT_EQ(SelectAllMatchingMaterial(m_pModel, &view), 0);
    EXPECT_EQ(SelectBoundingEdges(Selection()), 0);
    EXPECT_EQ(SelectAdjacentFaces(Selection()), 0);
    EXPECT_EQ(SelectAllConnected(Selection()), 0);
    EXPECT_EQ(SelectAllOnLayer(nullptr), 0);
    EXPECT_EQ(SelectAllMatchingMaterial(nullptr, &view), 0);
    EXPECT_EQ(SelectEdgeFaces(Selection(), nullptr), 0);
    EXPECT_EQ(SelectFaceNeighbours(Selection(), nullptr), 0);
    SelectFaceEdges(Selection(), nullptr);
    EXPECT_TRUE(Selection().empty());
    EXPECT_TRUE(m_counter.heard.empty());
}

TEST_F(SelectionCommandsTest, TopologyCommandsOnABox)
{
    // A loose edge touching the box at a corner is reached only through shared vertices.
    CEdge* pLoose = AddEdge(CPoint3d(), CPoint3d(-1, 0, 0), m_cube.m_vertices[0]);
    // Shares no vertex with the box, so connection from it finds nothing, and it is absent from
    // the totals of 18 reached from the box.
    CEdge* pApart = AddEdge(CPoint3d(5, 5, 5), CPoint3d(6, 5, 5));
    struct Case
    {
        const char* name;
        CEntity* pStart;
        int (*command)(CSelectionSet&);
        // Entities the command adds, without pStart.
        int added;
        // Faces selected afterwards, with pStart counted if it is one: 4 neighbours + 1 = 5 for
        // the faces adjacent to a face.
        int faces;
    };
    // The connected totals come from 12 edges + 6 faces + 1 loose edge = 19, less the start. From
    // a box edge that is 11 + 6 + 1, from a face 12 + 5 + 1, and from the loose edge the 18 parts
    // of the box.
    const Case cases[] = {
        {"bounding edges of a face", m_cube.m_faces[0], SelectBoundingEdges, 4, 1},
        {"bounding edges of an edge", m_cube.m_edges[0], SelectBoundingEdges, 0, 0},
        {"faces adjacent to a face", m_cube.m_faces[0], SelectAdjacentFaces, 4, 5},
        {"faces of an edge", m_cube.m_edges[0], SelectAdjacentFaces, 2, 2},
        {"connected from an edge", m_cube.m_edges[0], SelectAllConnected, 17 + 1, 6},
        {"connected from a face", m_cube.m_faces[1], SelectAllConnected, 12 + 5 + 1, 6},
        {"connected from the loose edge", pLoose, SelectAllConnected, 18, 6},
        {"connected from an edge apart", pApart, SelectAllConnected, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Select({c.pStart});
        EXPECT_EQ(c.command(Selection()), c.added);
        int faces = 0;
        for (CEntity* pEntity : Selection())
        {
            faces += pEntity->GetEntityType() == KVR_Face;
            // The cast holds because these cases select nothing but faces and edges.
            EXPECT_TRUE(static_cast<CDrawingElement*>(pEntity)->IsSelected());
        }
        EXPECT_EQ(faces, c.faces);
        EXPECT_TRUE(Selection().Contains(c.pStart));
        // One change for the whole command, none when nothing was added.
        EXPECT_EQ(m_counter.heard,
                  c.added > 0 ? std::vector<int>{ISSListener::kChanged} : std::vector<int>{});
    }

    // Inside an outer bracket the listeners stay off.
    Select({m_cube.m_faces[0]});
    // The command must leave the caller's disabled state as it found it. EnableListeners(false)
    // then closes the outer bracket without reporting the 4 added edges.
    Selection().DisableListeners();
    EXPECT_EQ(SelectBoundingEdges(Selection()), 4);
    EXPECT_TRUE(Selection().AreListenersDisabled());
    Selection().EnableListeners(false);
}

TEST_F(SelectionCommandsTest, AllOnLayerTakesEveryLayerOfTheSelectionInTheActiveComponent)
{
    CLayerManager* pLayers = Root()->GetLayerManager();
    CUndoSuspend suspend(true);
    CLayer* pWalls = pLayers->AddLayer(u"Walls");
    CLayer* pRoof = pLayers->AddLayer(u"Roof");
    m_cube.m_faces[0]->SetLayer(pWalls);
    m_cube.m_faces[2]->SetLayer(pWalls);
    m_cube.m_edges[0]->SetLayer(pRoof);
    m_cube.m_edges[5]->SetLayer(pRoof);
    m_cube.m_faces[3]->SetLayer(pRoof);

    // One entity from each new layer. Walls has 1 more face to give, Roof 1 more edge and 1 more
    // face, so 3 are added.
    Select({m_cube.m_faces[0], m_cube.m_edges[0]});
    EXPECT_EQ(SelectAllOnLayer(m_pModel), 3);
    for (CEntity* pEntity : std::vector<CEntity*>{m_cube.m_faces[2], m_cube.m_edges[5], m_cube.m_faces[3]})
        EXPECT_TRUE(Selection().Contains(pEntity));
    EXPECT_EQ(m_counter.heard, std::vector<int>{ISSListener::kChanged});

    // The default layer is a layer too: one face on it brings everything else there.
    Select({m_cube.m_faces[1]});
    // 18 cube entities, less the 5 moved to Walls and Roof, less the face already selected, leave
    // 12 to add.
    EXPECT_EQ(SelectAllOnLayer(m_pModel), 6 + 12 - 5 - 1);
}

// The selected face supplies the material of the side the view sees: red from above, blue from
// below. A candidate may carry that material on either side: faces[3] has blue only on its back,
// faces[4] only on its front, and both are expected.
TEST_F(SelectionCommandsTest, MatchingMaterialUsesTheSideTheViewSees)
{
    CMaterial* pRed = NewMaterial(u"Red");
    CMaterial* pBlue = NewMaterial(u"Blue");
    CUndoSuspend suspend(true);
    CFace* pTop = m_cube.m_faces[1]; // normal +z
    pTop->SetMaterial(pRed);
    pTop->SetBackMaterial(pBlue);
    m_cube.m_faces[2]->SetMaterial(pRed);
    m_cube.m_faces[3]->SetBackMaterial(pBlue);
    m_cube.m_faces[4]->SetMaterial(pBlue);
    // An edge takes part only while the edge colour mode is 0. The blue edge is therefore expected
    // in the parallel case from below, but not in the perspective case from below, which runs with
    // mode 1.
    m_cube.m_edges[3]->SetMaterial(pBlue);

    CViewDefinition viewDefinition(CPoint3d(0.5, 0.5, 10), CPoint3d(0.5, 0.5, 0), CVector3d(0, 1, 0));
    kvtest::RecordingView view;
    // The view holds a pointer to the local definition, so moving the camera in the loop below is
    // enough to change which side is seen.
    view.answers.pViewDefinition = &viewDefinition;
    struct Case
    {
        const char* name;
        bool bPerspective;
        double eyeZ;
        bool bEdgesByMaterial;
        // Includes pTop, which is selected from the start, hence the - 1 when the returned count
        // is checked.
        std::vector<CEntity*> expected;
    };
    const std::vector<Case> cases = {
        {"front seen from above", true, 10, false, {pTop, m_cube.m_faces[2]}},
        {"back seen from below", true, -10, false, {pTop, m_cube.m_faces[3], m_cube.m_faces[4]}},
        {"back in a parallel view from below",
         false,
         -10,
         true,
         {pTop, m_cube.m_faces[3], m_cube.m_faces[4], m_cube.m_edges[3]}},
        {"front in a parallel view from above", false, 10, true, {pTop, m_cube.m_faces[2]}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        viewDefinition.SetEyeTargetUp(CPoint3d(0.5, 0.5, c.eyeZ), CPoint3d(0.5, 0.5, 0.5),
                                      CVector3d(0, 1, 0));
        viewDefinition.SetPerspective(c.bPerspective);
        m_pModel->GetRenderingOptions()->SetEdgeColorMode(c.bEdgesByMaterial ? 0 : 1);
        Select({pTop});
        EXPECT_EQ(SelectAllMatchingMaterial(m_pModel, &view), static_cast<int>(c.expected.size()) - 1);
        for (CEntity* pEntity : c.expected)
            EXPECT_TRUE(Selection().Contains(pEntity));
    }
    // Unpainted entities match nothing: the default material is never matched.
    Select({m_cube.m_faces[0], m_cube.m_edges[0]});
    EXPECT_EQ(SelectAllMatchingMaterial(m_pModel, &view), 0);
    EXPECT_TRUE(m_counter.heard.empty());
}

// A perspective camera judges by the eye's place relative to the face's plane, a parallel one by
// its direction alone. At eye z = 0.5 the two disagree: the eye is below the top plane and above
// the bottom one, so both faces turn away in perspective, while the parallel view along +z meets
// the bottom's -z normal head on.
TEST_F(SelectionCommandsTest, FrontFacingFollowsTheCameraAndThePath)
{
    CViewDefinition viewDefinition(CPoint3d(0, 0, 10), CPoint3d(0, 0, 0), CVector3d(0, 1, 0));
    kvtest::RecordingView view;
    view.answers.pViewDefinition = &viewDefinition;
    CFace* pTop = m_cube.m_faces[1];    // z = 1, normal +z
    CFace* pBottom = m_cube.m_faces[0]; // z = 0, normal -z
    struct Case
    {
        bool bPerspective;
        CPoint3d eye;
        bool bTop;
        bool bBottom;
    };
    const Case cases[] = {
        {true, CPoint3d(0.5, 0.5, 10), true, false},
        {true, CPoint3d(0.5, 0.5, 0.5), false, false}, // inside the box both face away
        {true, CPoint3d(0.5, 0.5, -3), false, true},
        {false, CPoint3d(0.5, 0.5, 10), true, false},
        {false, CPoint3d(0.5, 0.5, 0.5), false, true}, // a parallel camera looks only by its direction (+z)
        {false, CPoint3d(0.5, 0.5, -3), false, true},
    };
    for (const Case& c : cases)
    {
        // The target lies 2 units from the eye along z: downwards from z = 10, upwards from 0.5
        // and -3. The limit 0.6 only has to separate 10 from the other two.
        viewDefinition.SetEyeTargetUp(c.eye, c.eye + CVector3d(0, 0, c.eye.m_z > 0.6 ? -1 : 1) * 2,
                                      CVector3d(0, 1, 0));
        viewDefinition.SetPerspective(c.bPerspective);
        EXPECT_EQ(pTop->IsFrontFacing(&view), c.bTop) << c.bPerspective << " " << c.eye.m_z;
        EXPECT_EQ(pBottom->IsFrontFacing(&view), c.bBottom) << c.bPerspective << " " << c.eye.m_z;
    }
    // With no view to judge by, a face counts as front-facing.
    EXPECT_TRUE(pBottom->IsFrontFacing(nullptr));
}

// The last argument is the mode: 1 completes a curve from a selected member, 0 removes a curve
// that is only partly selected. The middle argument carries the flags.
TEST_F(SelectionCommandsTest, CurvesExtendWholeOrDropWhole)
{
    std::vector<CEdge*> circle;
    {
        CUndoSuspend suspend(true);
        // A full turn of radius 3 in 24 edges, so one selected edge has to bring in 23 more.
        kvtest::BuildArc(3, 0, 2 * std::numbers::pi, 24, circle);
        for (CEdge* pEdge : circle)
            Root()->AddElement(pEdge);
    }
    auto countSelected = [&]
    {
        int n = 0;
        for (CEdge* pEdge : circle)
            n += Selection().Contains(pEdge);
        return n;
    };
    Select({circle[7], m_cube.m_edges[0]});
    ExtendSelectionToCurves(Selection(), 1, 1);
    EXPECT_EQ(countSelected(), 24);
    EXPECT_EQ(Selection().size(), 25);

    // Mode 0: a whole curve stays, a curve missing any member goes, whichever member that is.
    ExtendSelectionToCurves(Selection(), 1, 0);
    EXPECT_EQ(countSelected(), 24);
    // The first edge, the last and one in between. Mode 0 drops the 23 edges left, so the whole
    // circle is selected again at the end of a pass to give the next one a complete curve.
    for (int missing : {0, 23, 11})
    {
        Selection().Remove(circle[static_cast<size_t>(missing)], true);
        ExtendSelectionToCurves(Selection(), 1, 0);
        EXPECT_EQ(countSelected(), 0) << missing;
        EXPECT_TRUE(Selection().Contains(m_cube.m_edges[0]));
        for (CEdge* pEdge : circle)
            Selection().Add(pEdge, true);
    }

    // A selected vertex brings its curves unless flag 1 says no; flag 4 treats edge ends so.
    Select({circle[0]->GetEnd()});
    ExtendSelectionToCurves(Selection(), 1, 1);
    // countSelected looks at edges only, so the selected vertex shows in neither this result nor
    // the next.
    EXPECT_EQ(countSelected(), 0);
    ExtendSelectionToCurves(Selection(), 0, 1);
    EXPECT_EQ(countSelected(), 24);
}

TEST_F(SelectionCommandsTest, VertexAtTheEndOfItsFirstCurveStandsForNoCurveWithFlag8)
{
    // Arc A ends at the vertex (0, 3, 0); arc B runs through it.
    std::vector<CEdge*> arcA;
    std::vector<CEdge*> arcB;
    CVertex* pShared = nullptr;
    {
        CUndoSuspend suspend(true);
        kvtest::BuildArc(3, 0, std::numbers::pi / 2, 4, arcA);
        pShared = arcA.back()->GetEnd();
        // Arc B spans 45 to 112.5 degrees in 3 steps of 22.5. Its vertices lie at 45, 67.5, 90 and
        // 112.5 degrees, and the one at 90 is the end of arc A.
        auto* pArc = new CArcCurve(CPoint3d(0, 0, 0), CVector3d(3, 0, 0), CUnitVector3d(0, 0, 1),
                                   std::numbers::pi / 4, std::numbers::pi * 5 / 8);
        std::vector<CVertex*> vertices;
        for (int i = 0; i <= 3; ++i)
        {
            const double a = std::numbers::pi / 4 + std::numbers::pi / 8 * i;
            // Index 2 takes pShared itself and not a new vertex at the same spot, since the two
            // arcs must meet in one object.
            vertices.push_back(i == 2 ? pShared : new CVertex(CPoint3d(3 * std::cos(a), 3 * std::sin(a), 0)));
        }
        for (int i = 0; i < 3; ++i)
        {
            arcB.push_back(
                new CEdge(vertices[static_cast<size_t>(i)], vertices[static_cast<size_t>(i) + 1], false));
            arcB.back()->SetCurve(pArc);
        }
        // The links run both ways: the edges already point to the curve, and now that they exist
        // the curve gets its first and last edge.
        pArc->SetFirstEdge(arcB.front());
        pArc->SetLastEdge(arcB.back());
        for (CEdge* pEdge : arcA)
            Root()->AddElement(pEdge);
        for (CEdge* pEdge : arcB)
            Root()->AddElement(pEdge);
    }
    Select({pShared});
    // pShared ends arc A but is an inner point of arc B. With the flag neither arc is taken, and
    // the vertex remains the only entry.
    ExtendSelectionToCurves(Selection(), kExtendNotAtCurvePoints, 1);
    EXPECT_EQ(Selection().size(), 1);
    ExtendSelectionToCurves(Selection(), 0, 1);
    // The vertex, 4 edges of arc A and 3 of arc B make 8.
    EXPECT_EQ(Selection().size(), 1 + 4 + 3);
    // The middle vertex of arc B alone, with flag 8: B's midpoint is elsewhere, so B is taken.
    Select({arcB[0]->GetEnd()});
    // This vertex sits at 67.5 degrees, while the middle of arc B is at (45 + 112.5) / 2 = 78.75,
    // where it has no vertex.
    ExtendSelectionToCurves(Selection(), kExtendNotAtCurvePoints, 1);
    EXPECT_EQ(Selection().size(), 1 + 3);
}

TEST_F(SelectionCommandsTest, SmoothSurfacesExtendWholeOrDropWhole)
{
    // The four vertical edges of the box soft: its four sides make one smooth surface.
    std::vector<CFace*> sides(m_cube.m_faces.begin() + 2, m_cube.m_faces.end());
    std::vector<CEdge*> soft;
    {
        CUndoSuspend suspend(true);
        for (CEdge* pEdge : m_cube.m_edges)
        {
            // Ends at different heights mark a vertical edge.
            if (pEdge->GetStart()->GetPosition().m_z != pEdge->GetEnd()->GetPosition().m_z)
            {
                pEdge->SetSoftAndSmooth(true, true);
                soft.push_back(pEdge);
            }
        }
    }
    // A wrong count ends the test here, before soft[0] is used further down.
    ASSERT_EQ(soft.size(), 4u);
    auto sidesSelected = [&]
    {
        int n = 0;
        for (CFace* pFace : sides)
            n += Selection().Contains(pFace);
        return n;
    };

    Select({sides[1]});
    ExtendSelectionToSurfaces(Selection(), 1, 1);
    EXPECT_EQ(sidesSelected(), 4);
    EXPECT_EQ(Selection().size(), 4);
    // A face without soft edges stays alone.
    Select({m_cube.m_faces[1]});
    ExtendSelectionToSurfaces(Selection(), 1, 1);
    EXPECT_EQ(Selection().size(), 1);

    // Mode 0 drops a partly selected surface and keeps a whole one.
    Select({sides[0], sides[1], sides[2], sides[3], m_cube.m_faces[0]});
    // The 4 sides are complete, so all 5 faces stay. Once sides[2] is taken out, the other 3 sides
    // go, while the bottom face has no soft edge and is kept.
    ExtendSelectionToSurfaces(Selection(), 1, 0);
    EXPECT_EQ(Selection().size(), 5);
    Selection().Remove(sides[2], true);
    ExtendSelectionToSurfaces(Selection(), 1, 0);
    EXPECT_EQ(sidesSelected(), 0);
    EXPECT_TRUE(Selection().Contains(m_cube.m_faces[0]));

    // Flag 16: a soft edge stands for its surface and leaves the selection.
    Select({soft[0]});
    ExtendSelectionToSurfaces(Selection(), kExtendSoftEdgeSurface, 1);
    EXPECT_EQ(sidesSelected(), 4);
    EXPECT_FALSE(Selection().Contains(soft[0]));
    // Drawing hidden geometry shows soft edges as edges: nothing changes then. The view's style
    // commands switch it with no undo recording.
    {
        CUndoSuspend suspend(true);
        m_pModel->GetRenderingOptions()->SetDrawHidden(true);
    }
    Select({soft[0], sides[0]});
    // With hidden geometry off, this call would trade soft[0] for its surface. Here the edge
    // stays, and even sides[0] brings no neighbour.
    ExtendSelectionToSurfaces(Selection(), kExtendSoftEdgeSurface, 1);
    EXPECT_EQ(Selection().size(), 2);
    {
        CUndoSuspend suspend(true);
        // Has to be switched back, or the surface extension after the undo below would add
        // nothing.
        m_pModel->GetRenderingOptions()->SetDrawHidden(false);
    }

    // The document's undo path: after an undo leaves one side selected, the whole surface is.
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // Erasing the bottom face gives the undo something to bring back; the side selected afterwards
    // is not part of the operation.
    pUndo->StartOperation(1);
    Root()->EraseEntity(m_cube.m_faces[0]);
    pUndo->CommitOperation(3, true);
    Select({sides[3]});
    // Listeners stay off across the undo, the flag refresh and both extensions, so the closing
    // EnableListeners(true) reports a single change for all of it.
    Selection().DisableListeners();
    pUndo->Undo();
    Selection().SetSelectedFlags(true);
    ExtendSelectionToCurves(Selection(), 1, 1);
    ExtendSelectionToSurfaces(Selection(), 1, 1);
    Selection().EnableListeners(true);
    EXPECT_EQ(sidesSelected(), 4);
    EXPECT_EQ(m_counter.heard, std::vector<int>{ISSListener::kChanged});
}
