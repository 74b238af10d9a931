/*
 * Drives a window controller through its named actions and menu validation, and checks what each
 * one does to the document model. The fixture opens an untitled document and holds its controller
 * and view; actions go in through performSelector and results are read back from the model's
 * options, layers, scenes, selection and undo stack. Starting states are made with undo suspended,
 * so what the undo stack holds afterwards comes from the action alone. Single actions run from a
 * table through one parameterized test, while longer sequences, the layer box, the face style
 * buttons and menu validation have tests of their own. The last two tests use a controller that
 * has no document at all.
 */
#include "app/modelwindow/korvantacontroller.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/displaystylecontrol.h"
#include "app/modelwindow/layercombobox.h"
#include "foundation/strres.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/application/sound.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/view.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tools/camera/positioncameratool.h"
#include "view/toolmanager.h"

namespace
{

// A model window of an untitled document, with its view, headless.
class WindowActionsTest : public kvtest::DocumentTest
{
public:
    using kvtest::DocumentTest::E;
    // The order matters: the application is started before the document is opened, and the
    // controller and view are reached through that document. BuildIn comes last because Model()
    // goes through m_pDocument. A fatal failure here makes gtest skip the test body, so tests use
    // the pointers without checking them again; TearDown still runs.
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        m_pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
        ASSERT_NE(m_pDocument, nullptr);
        m_pController = KorvantaController::controllerForDocument(*m_pDocument);
        ASSERT_NE(m_pController, nullptr);
        m_pView = m_pController->GetMacView();
        ASSERT_NE(m_pView, nullptr);
        BuildIn(Model());
    }
    // Undoes SetUp in reverse: the application is left before the base fixture takes down what it
    // set up first.
    void TearDown() override
    {
        kvtest::LeaveApplication();
        kvtest::DocumentTest::TearDown();
    }

    // These accessors walk from m_pDocument on every call and cache nothing, so they work only
    // once SetUp has opened the document.
    CKorvantaModel* Model() { return m_pDocument->GetModel(); }
    CRenderingOptions* Options() { return Model()->GetRenderingOptions(); }
    CShadowInfo* Shadows() { return Model()->GetShadowInfo(); }
    CLayerManager* Layers() { return Model()->GetRootComponent()->GetLayerManager(); }
    CPageList* Pages() { return Model()->GetPages(); }
    CToolManager* Tools() { return m_pDocument->GetDoc()->GetToolManager(); }
    // Reads a flag that stays set until something clears it. A test that wants to know whether an
    // action redraws must call ForgetRedraw after its preparations and before the action, or it
    // sees the redraw its own setup asked for.
    bool Redrawn() { return m_pController->mainView()->needsDisplay(); }
    void ForgetRedraw() { m_pController->mainView()->setNeedsDisplay(false); }

    // Sends the action as a menu item would: null sender for -1, else an item in that state.
    void Send(const std::string& action, int senderState = -1)
    {
        platform::MenuItem item(platform::String(u"Item"), action, platform::String());
        item.setState(senderState < 0 ? platform::kOffState : senderState);
        // The assertion returns from Send only, not from the calling test, which goes on with its
        // own checks after a failure. The item is a local, so it is there for the sender argument
        // only while the action runs.
        ASSERT_TRUE(m_pController->performSelector(action, senderState < 0 ? nullptr : &item)) << action;
    }
    // A layer the model already has: made outside any undo operation.
    CLayer* AddLayer(const char16_t* name, bool bHidden)
    {
        // Lasts until this method returns and so covers the hiding as well. Tests that expect
        // exactly one undo step after an action rely on the layers adding none.
        CUndoSuspend suspend(true);
        CLayer* pLayer = Layers()->AddLayer(name);
        if (bHidden)
            Layers()->SetLayerHidden(pLayer, true);
        return pLayer;
    }
    // A square face; its edges in order along the square.
    std::vector<CEdge*> Square()
    {
        // Only two of the four sides are returned: index 0 from (0,0,0) to (10,0,0) and index 1
        // from (10,0,0) to (10,10,0). The face is kept in m_pSquare, which is null until this has
        // been called.
        m_pSquare = Face({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)});
        return {E(P(0, 0, 0), P(10, 0, 0)), E(P(10, 0, 0), P(10, 10, 0))};
    }

    // A member and not a local of SetUp, so that the scope spans SetUp, the test body and
    // TearDown.
    platform::VirtualClockScope m_clock;
    // Filled in by SetUp; the fixture deletes none of these.
    KorvantaDocument* m_pDocument = nullptr;
    KorvantaController* m_pController = nullptr;
    CMacKorvantaView* m_pView = nullptr;
    CFace* m_pSquare = nullptr;
};

// ---- actions: arrange, send, check

struct ActionCase
{
    // Also becomes the gtest name of the case, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    // Runs with undo suspended and before the redraw flag is cleared. Like check, it is a free
    // lambda and not a member, so it reaches only the public part of the fixture.
    std::function<void(WindowActionsTest&)> arrange;
    const char* action;
    // -1: a null sender; else a menu item in this state.
    int senderState;
    // Runs after the action with the fixture as its only link to arrange; whatever it needs must
    // be found again through the model.
    std::function<void(WindowActionsTest&)> check;
};

// Stands in for an empty std::function, which would throw std::bad_function_call when the test
// body calls it.
void NoArrangement(WindowActionsTest&) {}

// The rows do not build on each other: gtest makes a new fixture, and with it a new document, for
// each one.
const ActionCase kActionCases[] = {
    {"ProfilesOnRaiseWidthOneToTwo",
     [](WindowActionsTest& t)
     {
         t.Options()->SetDrawSilhouettes(false);
         // Width 1 is the one that turning profiles on raises, to 2. The next row starts at 3 and
         // keeps it, and the row after that turns profiles off at width 1 and keeps 1, so the
         // raise belongs to switching on.
         t.Options()->SetSilhouetteWidth(1);
     },
     "setProfiles:", platform::kOnState,
     [](WindowActionsTest& t)
     {
         EXPECT_TRUE(t.Options()->GetDrawSilhouettes());
         EXPECT_EQ(t.Options()->GetSilhouetteWidth(), 2);
         EXPECT_TRUE(t.Redrawn());
     }},
    {"ProfilesOnKeepWidthThree",
     [](WindowActionsTest& t)
     {
         t.Options()->SetDrawSilhouettes(false);
         t.Options()->SetSilhouetteWidth(3);
     },
     "setProfiles:", platform::kOnState,
     [](WindowActionsTest& t)
     {
         EXPECT_TRUE(t.Options()->GetDrawSilhouettes());
         EXPECT_EQ(t.Options()->GetSilhouetteWidth(), 3);
     }},
    {"ProfilesOffLeaveTheWidth",
     [](WindowActionsTest& t)
     {
         t.Options()->SetDrawSilhouettes(true);
         t.Options()->SetSilhouetteWidth(1);
     },
     "toggleProfiles:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_FALSE(t.Options()->GetDrawSilhouettes());
         EXPECT_EQ(t.Options()->GetSilhouetteWidth(), 1);
     }},
    {"DisplayEdgesFromNilTurnsShownEdgesOff",
     [](WindowActionsTest& t)
     {
         t.Options()->SetRenderMode(2);
         // A null sender counts as off, so the action asks for edge mode 0 and takes it from 1 to
         // 0.
         t.Options()->SetEdgeDisplayMode(1);
     },
     "setDisplayEdges:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_EQ(t.Options()->GetEdgeDisplayMode(), 0);
         EXPECT_TRUE(t.Redrawn());
     }},
    {"DisplayEdgesFromNilLeavesHiddenEdgesWithoutRedraw",
     [](WindowActionsTest& t)
     {
         t.Options()->SetRenderMode(2);
         // Tells setting from toggling: the edges are already at 0 and the sender again counts as
         // off, so the mode stays 0 where a toggle would give 1. As nothing changed, no redraw may
         // be asked for.
         t.Options()->SetEdgeDisplayMode(0);
     },
     "setDisplayEdges:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_EQ(t.Options()->GetEdgeDisplayMode(), 0);
         EXPECT_FALSE(t.Redrawn());
     }},
    {"ShadedDropsTextures",
     [](WindowActionsTest& t)
     {
         t.Options()->SetRenderMode(2);
         // Shaded and textured share render mode 2 and differ only in the texture flag, so here
         // the mode stays as it is and only the flag may drop.
         t.Options()->SetTexture(true);
     },
     "renderShaded:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_EQ(t.Options()->GetRenderMode(), 2);
         EXPECT_FALSE(t.Options()->GetTexture());
     }},
    {"TexturedFromWireframeTurnsTexturesOn",
     [](WindowActionsTest& t)
     {
         // Both settings are wrong for the textured style, so the action has to change the mode
         // from 0 to 2 and the flag from false to true.
         t.Options()->SetRenderMode(0);
         t.Options()->SetTexture(false);
     },
     "renderTextures:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_EQ(t.Options()->GetRenderMode(), 2);
         EXPECT_TRUE(t.Options()->GetTexture());
     }},
    {"MonochromeIsModeFive", NoArrangement, "renderMonochrome:", -1,
     [](WindowActionsTest& t) { EXPECT_EQ(t.Options()->GetRenderMode(), 5); }},
    {"ShadowsOnFallOnTheGroundWhenTheyFellNowhere",
     [](WindowActionsTest& t)
     {
         // With both surfaces off, switching shadows on would leave them nowhere to fall. The
         // action then turns on the ground plane, and only that: the faces stay off.
         t.Shadows()->SetDisplayShadows(false);
         t.Shadows()->SetDisplayOnGroundPlane(false);
         t.Shadows()->SetDisplayOnAllFaces(false);
     },
     "toggleShadows:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_TRUE(t.Shadows()->AreShadowsDisplayed());
         EXPECT_TRUE(t.Shadows()->GetDisplayOnGroundPlane());
         EXPECT_FALSE(t.Shadows()->GetDisplayOnAllFaces());
     }},
    {"ShadowsOffLeaveWhereTheyFall",
     [](WindowActionsTest& t)
     {
         t.Shadows()->SetDisplayShadows(true);
         // The surfaces are both off again, but this time shadows are being switched off. The
         // ground plane must stay off, because it is filled in only when shadows come on.
         t.Shadows()->SetDisplayOnGroundPlane(false);
         t.Shadows()->SetDisplayOnAllFaces(false);
     },
     "toggleShadows:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_FALSE(t.Shadows()->AreShadowsDisplayed());
         EXPECT_FALSE(t.Shadows()->GetDisplayOnGroundPlane());
     }},
    {"TerrainWithOnlyTheSnapshotShowsIt", [](WindowActionsTest& t) { t.AddLayer(u"Orvinia Snapshot", true); },
     "toggleTerrain:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_FALSE(t.Layers()->FindLayer(u"Orvinia Snapshot")->IsHidden());
         // The flag tells whether the terrain layer is the one shown. In the four terrain rows it
         // is true only where that layer ends up visible.
         EXPECT_FALSE(t.m_pController->terrainFlag());
     }},
    {"TerrainShownIsHiddenForTheSnapshotInOneStep",
     [](WindowActionsTest& t)
     {
         t.AddLayer(u"Orvinia Terrain", false);
         t.AddLayer(u"Orvinia Snapshot", true);
     },
     "toggleTerrain:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_TRUE(t.Layers()->FindLayer(u"Orvinia Terrain")->IsHidden());
         EXPECT_FALSE(t.Layers()->FindLayer(u"Orvinia Snapshot")->IsHidden());
         EXPECT_FALSE(t.m_pController->terrainFlag());
         // Two layers change their visibility, yet one undo must bring both back. The layers
         // themselves were added with undo suspended and do not count here.
         EXPECT_EQ(t.Model()->GetUndoManager()->GetUndoStackSize(), 1);
     }},
    {"TerrainHiddenIsShownInPlaceOfTheSnapshot",
     [](WindowActionsTest& t)
     {
         t.AddLayer(u"Orvinia Terrain", true);
         t.AddLayer(u"Orvinia Snapshot", false);
     },
     "toggleTerrain:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_FALSE(t.Layers()->FindLayer(u"Orvinia Terrain")->IsHidden());
         EXPECT_TRUE(t.Layers()->FindLayer(u"Orvinia Snapshot")->IsHidden());
         EXPECT_TRUE(t.m_pController->terrainFlag());
     }},
    {"TerrainAndSnapshotBothHiddenShowTheSnapshot",
     [](WindowActionsTest& t)
     {
         // With neither layer visible there is nothing to swap, and the snapshot is the one that
         // appears. Flipping both would show the terrain too.
         t.AddLayer(u"Orvinia Terrain", true);
         t.AddLayer(u"Orvinia Snapshot", true);
     },
     "toggleTerrain:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_TRUE(t.Layers()->FindLayer(u"Orvinia Terrain")->IsHidden());
         EXPECT_FALSE(t.Layers()->FindLayer(u"Orvinia Snapshot")->IsHidden());
         EXPECT_FALSE(t.m_pController->terrainFlag());
     }},
    {"SmoothingAnEdgeSoftensAndSmoothsIt",
     [](WindowActionsTest& t)
     {
         const std::vector<CEdge*> edges = t.Square();
         // The face goes into the selection ahead of the edge, so the action has to pass over what
         // is not an edge and still find the one to smooth.
         t.Model()->GetSelectionSet().Add(t.m_pSquare, true);
         t.Model()->GetSelectionSet().Add(edges[0], true);
     },
     "toggleSmoothNormals:", -1,
     [](WindowActionsTest& t)
     {
         CEdge* pEdge = t.E(kvtest::DocumentTest::P(0, 0, 0), kvtest::DocumentTest::P(10, 0, 0));
         EXPECT_TRUE(pEdge->IsSoft());
         EXPECT_TRUE(pEdge->IsSmooth());
     }},
    {"SofteningAnEdgeLeavesItUnsmoothed",
     [](WindowActionsTest& t) { t.Model()->GetSelectionSet().Add(t.Square()[0], true); },
     "toggleSoftEdges:", -1,
     [](WindowActionsTest& t)
     {
         CEdge* pEdge = t.E(kvtest::DocumentTest::P(0, 0, 0), kvtest::DocumentTest::P(10, 0, 0));
         EXPECT_TRUE(pEdge->IsSoft());
         EXPECT_FALSE(pEdge->IsSmooth());
     }},
    {"SmoothingFollowsTheFirstSelectedEdge",
     [](WindowActionsTest& t)
     {
         const std::vector<CEdge*> edges = t.Square();
         // Edge 0 starts soft and smooth, edge 1 plain. The first selected edge sets the direction
         // for all: it is smooth already, so both end plain. If each edge were flipped by itself,
         // edge 1 would end up smooth.
         edges[0]->SetSoftAndSmooth(true, true);
         t.Model()->GetSelectionSet().Add(edges[0], true);
         t.Model()->GetSelectionSet().Add(edges[1], true);
     },
     "toggleSmoothNormals:", -1,
     [](WindowActionsTest& t)
     {
         for (CEdge* pEdge : {t.E(kvtest::DocumentTest::P(0, 0, 0), kvtest::DocumentTest::P(10, 0, 0)),
                              t.E(kvtest::DocumentTest::P(10, 0, 0), kvtest::DocumentTest::P(10, 10, 0))})
         {
             EXPECT_FALSE(pEdge->IsSoft());
             EXPECT_FALSE(pEdge->IsSmooth());
         }
     }},
    {"NextSceneOfOneBeeps", [](WindowActionsTest& t) { t.m_pView->AddPage(-1, 0xFFF, true); },
     "pageNext:", -1,
     [](WindowActionsTest& t)
     {
         // The beep is counted in the test body; here it is enough that no scene was added and the
         // only one is still selected.
         EXPECT_EQ(t.Pages()->GetCount(), 1);
         EXPECT_EQ(t.Pages()->GetSelectedPage(), t.Pages()->GetPage(0));
     }},
    {"AddingTheFirstSceneStoresEverything", NoArrangement, "pageAdd:", -1,
     [](WindowActionsTest& t)
     {
         ASSERT_EQ(t.Pages()->GetCount(), 1);
         auto* pPage = dynamic_cast<CViewPage*>(t.Pages()->GetPage(0));
         ASSERT_NE(pPage, nullptr);
         // All twelve low bits are set. With no scene selected there are no properties to take
         // over from another one.
         EXPECT_EQ(pPage->GetFlags(), 0xFFFu);
         EXPECT_TRUE(t.m_pDocument->isDocumentEdited());
     }},
    {"AddingAfterASelectedSceneCopiesItsProperties",
     [](WindowActionsTest& t)
     {
         // The two scenes differ in their flags and the first is selected, though the second was
         // added later. A new scene with 0x3 therefore took its properties from the selected
         // scene, where 0xFFF would mean the default or the last one.
         t.m_pView->AddPage(-1, 0x3, true);
         t.m_pView->AddPage(0, 0xFFF, true);
         t.Pages()->SetSelectedPage(t.Pages()->GetPage(0));
     },
     "pageAdd:", -1,
     [](WindowActionsTest& t)
     {
         ASSERT_EQ(t.Pages()->GetCount(), 3);
         auto* pPage = dynamic_cast<CViewPage*>(t.Pages()->GetSelectedPage());
         ASSERT_NE(pPage, nullptr);
         // Only the twelve low bits are compared, so a flag above them does not matter here.
         EXPECT_EQ(pPage->GetFlags() & 0xFFF, 0x3u);
     }},
    {"DeletingWithoutASelectedSceneDoesNothing",
     [](WindowActionsTest& t)
     {
         t.m_pView->AddPage(-1, 0xFFF, true);
         t.Pages()->SetSelectedPage(nullptr);
         // Must come last in the arrangement, so that an edited document afterwards can only be
         // the work of pageDelete:.
         t.m_pDocument->updateChangeCount(platform::kChangeCleared);
     },
     "pageDelete:", -1,
     [](WindowActionsTest& t)
     {
         EXPECT_EQ(t.Pages()->GetCount(), 1);
         EXPECT_FALSE(t.m_pDocument->isDocumentEdited());
     }},
    {"PageTabsOfAModelWithoutScenesStayAsTheyAre", NoArrangement, "togglePageTabsDsiplay:", -1,
     [](WindowActionsTest& t) { EXPECT_EQ(t.Pages()->GetCount(), 0); }},
};

// Makes gtest name the case in its messages instead of dumping the bytes of the struct. It has to
// stay in the namespace of ActionCase, since gtest finds it by argument-dependent lookup.
void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds GetParam to the existing fixture. WithParamInterface is used because TestWithParam would
// bring in a second ::testing::Test base.
class WindowActionTable : public WindowActionsTest, public ::testing::WithParamInterface<ActionCase>
{
};

} // namespace

TEST_P(WindowActionTable, ActionChangesWhatItNames)
{
    const ActionCase& c = GetParam();
    {
        // The model as the case finds it, made outside any undo operation.
        CUndoSuspend suspend(true);
        // The suspension ends with this block, before the action is sent. If it reached further,
        // the action's own undo step would be missing and the checks of the stack size would fail.
        c.arrange(*this);
    }
    // Comes after the arrangement, which may itself have asked for a redraw, and before the
    // action, whose redraw the checks look for.
    ForgetRedraw();
    // Only the difference from this count is used, so beeps from earlier in the run do not matter.
    const int beeps = platform::beepCount();
    Send(c.action, c.senderState);
    // A fatal assertion inside check leaves only that lambda, so the beeps are still compared
    // afterwards.
    c.check(*this);
    // Of these only stepping through too few scenes beeps.
    EXPECT_EQ(platform::beepCount() - beeps, std::string(c.action) == "pageNext:" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Actions, WindowActionTable, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// The window's display settings are made without undo, yet the model file stores them: each one that
// changes a setting marks the document edited, so that closing asks; one that changes nothing (the face
// style already shown) marks nothing.
TEST_F(WindowActionsTest, DisplaySettingsTheFileStoresMarkTheDocumentEdited)
{
    // The rows run in order on one document, each starting from the state the last one left. The
    // second renderWireframe: finds mode 0 already set by the first and so expects no mark; moving
    // or removing a row can change what another should expect.
    const struct
    {
        const char* action;
        bool bEdited;
    } rows[] = {
        {"renderWireframe:", true},
        {"renderWireframe:", false},
        {"renderHiddenLine:", true},
        {"renderShaded:", true},
        {"renderTextures:", true},
        {"renderMonochrome:", true},
        {"toggleGlobalTransparency:", true},
        {"toggleProfiles:", true},
        {"toggleShadows:", true},
        {"viewShowAxes:", true},
        {"viewShowHidden:", true},
        {"sectionToggleDisplay:", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.action);
        // Cleared for every row, since one earlier edit would otherwise keep the document marked
        // and hide a row that marks nothing.
        m_pDocument->updateChangeCount(platform::kChangeCleared);
        Send(row.action);
        EXPECT_EQ(m_pDocument->isDocumentEdited(), row.bEdited);
        // Made without undo: nothing is left to undo them.
        EXPECT_EQ(Model()->GetUndoManager()->GetCurrentOperation(), nullptr);
    }
}

TEST_F(WindowActionsTest, PositionCameraTwiceCancelsTheToolTheFirstSelected)
{
    Send("selectOrbitTool:");
    Send("selectPositionCameraTool:");
    // Kept so that the later checks can compare the tool object itself: equal pointers show that
    // the same tool is active again and not a new one of the same kind.
    CTool* pTool = Tools()->GetActiveTool();
    ASSERT_NE(pTool, nullptr);
    EXPECT_TRUE(Tools()->IsActiveTool(CPositionCameraTool::kToolId));
    // The stack was emptied first.
    EXPECT_EQ(Tools()->GetStackDepth(), 1);

    Send("selectPositionCameraTool:");
    // Cancelled from the menu, not replaced.
    EXPECT_EQ(Tools()->GetActiveTool(), pTool);
    EXPECT_EQ(Tools()->GetStackDepth(), 1);

    // Under another tool, the stack is popped back to it.
    Send("selectOrbitTool:");
    // Orbit was put on top of the position camera tool, which is still on the stack below it. That
    // is why the next selection can come back to the very same object, with a depth of 1 again
    // once orbit is gone.
    EXPECT_TRUE(Tools()->IsActiveTool(10508));
    Send("selectPositionCameraTool:");
    EXPECT_EQ(Tools()->GetActiveTool(), pTool);
    EXPECT_EQ(Tools()->GetStackDepth(), 1);
}

TEST_F(WindowActionsTest, CurrentLayerComesFromTheLayerBox)
{
    LayerComboBox combo;
    m_pController->setLayerCombo(&combo);
    // A hidden layer, to show that making a layer current also makes it visible, and that both
    // changes share one undo step.
    CLayer* pHidden = AddLayer(u"Hidden", true);
    combo.setStringValue(platform::String(u"Hidden"));
    Send("layerChangeCurrent:");
    EXPECT_EQ(Layers()->GetCurrentLayer(), pHidden);
    EXPECT_FALSE(pHidden->IsHidden());
    EXPECT_EQ(Model()->GetUndoManager()->GetUndoStackSize(), 1);

    // No layer has this name yet, so the action first has to make one and then make it current.
    combo.setStringValue(platform::String(u"New"));
    Send("layerChangeCurrent:");
    CLayer* pNew = Layers()->FindLayer(u"New");
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(Layers()->GetCurrentLayer(), pNew);

    // An empty name names no layer and makes none.
    const int count = Layers()->GetCount();
    combo.setStringValue(platform::String());
    Send("layerChangeCurrent:");
    EXPECT_EQ(Layers()->GetCount(), count);
    EXPECT_EQ(Layers()->GetCurrentLayer(), pNew);
    // The box is a local of this test and is destroyed before TearDown runs, so the controller
    // must let go of it first.
    m_pController->setLayerCombo(nullptr);
}

TEST_F(WindowActionsTest, LayerBoxListsLayersWithoutRegardToCaseAndFollowsTheCurrentOne)
{
    AddLayer(u"b", false);
    CLayer* pA = AddLayer(u"A", false);
    AddLayer(u"c", false);
    LayerComboBox combo;
    combo.setModel(Model());
    combo.activate();
    std::vector<std::string> names;
    for (int i = 0; i < combo.numberOfItems(); ++i)
        names.push_back(combo.itemObjectValueAtIndex(i).utf8());
    // Read from the model rather than written out, so its place in the list is not fixed here but
    // worked out by the sort below.
    const std::string defaultName = Layers()->GetLayer(0)->GetName().ToUTF8();
    std::vector<std::string> expected = {"A", "b", "c", defaultName};
    // Sorts by the rule the box is meant to follow. A plain byte comparison would put every
    // capital ahead of the small letters, so a default name with a capital could land before "b"
    // whatever its first letter.
    std::sort(expected.begin(), expected.end(),
              [](const std::string& x, const std::string& y)
              { return strcasecmp(x.c_str(), y.c_str()) < 0; });
    EXPECT_EQ(names, expected);

    // A new current layer re-selects without reloading; hiding one changes nothing in the list. The
    // changes come from elsewhere, outside any undo operation.
    CUndoSuspend suspend(true);
    Layers()->SetCurrentLayer(pA);
    EXPECT_EQ(combo.stringValue().utf8(), "A");
    EXPECT_EQ(combo.itemObjectValueAtIndex(combo.indexOfSelectedItem()).utf8(), "A");
    // Takes one of the four items out by hand so that a reload would show. Hiding "c" must leave
    // the 3 remaining items, as a reload would bring back 4. Adding "d" does reload, and the list
    // then has the default layer, A, b, c and d, which makes 5.
    combo.removeItemAtIndex(combo.numberOfItems() - 1);
    Layers()->SetLayerHidden(Layers()->FindLayer(u"c"), true);
    EXPECT_EQ(combo.numberOfItems(), 3);
    Layers()->AddLayer(u"d");
    EXPECT_EQ(combo.numberOfItems(), 5);
    // Ends what activate began while both the box and the model still exist.
    combo.deactivate();
}

TEST_F(WindowActionsTest, FaceStyleButtonsFollowTheOptionsAndAClickOnTheLitOneChangesNothing)
{
    DisplayModeController modes;
    modes.setModel(Model());
    modes.setView(m_pView);
    struct Row
    {
        int mode;
        bool bTexture;
        // The one button expected to be lit. Modes 0 and 1 light their own button whatever the
        // texture flag says. Mode 5 has no button of its own and lights shaded or textured by the
        // flag.
        platform::Button* pLit;
    } rows[] = {
        {0, false, modes.wireframeButton()}, {1, true, modes.hlrButton()},
        {2, false, modes.shadedButton()},    {2, true, modes.texturedButton()},
        {5, false, modes.shadedButton()},    {5, true, modes.texturedButton()},
    };
    for (const Row& row : rows)
    {
        {
            // The options as a file or another window left them, outside any undo operation.
            CUndoSuspend suspend(true);
            Options()->SetTexture(row.bTexture);
            Options()->SetRenderMode(row.mode);
        }
        // All four buttons are compared on each row, so one left lit from the row before is caught
        // too.
        for (platform::Button* pButton :
             {modes.wireframeButton(), modes.hlrButton(), modes.shadedButton(), modes.texturedButton()})
            EXPECT_EQ(pButton->state(), pButton == row.pLit ? 1 : 0) << row.mode << " " << row.bTexture;
    }

    // The lit wireframe button clicked: the click turned it off, the action turns it on again.
    {
        CUndoSuspend suspend(true);
        Options()->SetRenderMode(0);
        // Textures are on although wireframe does not show them, so that the click can be seen to
        // leave the flag alone.
        Options()->SetTexture(true);
    }
    modes.wireframeButton()->setState(0);
    m_pDocument->updateChangeCount(platform::kChangeCleared);
    ASSERT_TRUE(modes.performSelector("renderWireframe:", modes.wireframeButton()));
    EXPECT_EQ(modes.wireframeButton()->state(), 1);
    EXPECT_EQ(Options()->GetRenderMode(), 0);
    EXPECT_TRUE(Options()->GetTexture());
    EXPECT_FALSE(m_pDocument->isDocumentEdited());

    // From textured to shaded: textures go and the view redraws.
    {
        CUndoSuspend suspend(true);
        // The texture flag is still true from the block above, so mode 2 makes this the textured
        // style.
        Options()->SetRenderMode(2);
    }
    ForgetRedraw();
    modes.shadedButton()->setState(1);
    // A display setting the file stores: no undo step, no failed check, the document edited.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(modes.performSelector("renderShaded:", modes.shadedButton()));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos);
    EXPECT_FALSE(Options()->GetTexture());
    EXPECT_EQ(modes.shadedButton()->state(), 1);
    EXPECT_EQ(modes.texturedButton()->state(), 0);
    EXPECT_TRUE(Redrawn());
    // The change count was cleared before the wireframe click, which left it clear, so this mark
    // comes from renderShaded: alone.
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
    EXPECT_FALSE(Model()->GetUndoManager()->CanUndo());
}

// ---- menu validation

namespace
{

struct ValidationRow
{
    int mode;
    bool bTexture;
    bool bPerspective;
    // Marks of the shaded (10512), textured (10539) and monochrome (10593) items, and of the item
    // whose action is renderMonochrome: without a tag.
    bool bShaded, bTextured, bMonochrome;
    // Enabled: X-ray (10513), the item whose action is toggleGlobalTransparency:, walk (10520) and
    // field of view (21494).
    bool bXRay, bWalk;
};

// Mode 5 marks monochrome with or without textures. Without textures it marks shaded as well,
// while with textures it leaves the textured item unmarked. X-ray is on in every mode but 0, and
// bWalk follows the projection alone.
const ValidationRow kValidationRows[] = {
    {0, false, true, false, false, false, false, true},  {1, false, true, false, false, false, true, true},
    {2, false, true, true, false, false, true, true},    {2, true, false, false, true, false, true, false},
    {5, false, false, true, false, true, true, false},   {5, true, true, false, false, true, true, true},
    {0, true, false, false, false, false, false, false},
};

} // namespace

TEST_F(WindowActionsTest, MenuValidationFollowsRenderModeTexturesAndProjection)
{
    for (const ValidationRow& row : kValidationRows)
    {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + " texture " + std::to_string(row.bTexture) +
                     " perspective " + std::to_string(row.bPerspective));
        {
            // The options as a file or another window left them, outside any undo operation.
            CUndoSuspend suspend(true);
            Options()->SetRenderMode(row.mode);
            Options()->SetTexture(row.bTexture);
            // Keeps the X-ray setting on for every row, so a missing X-ray mark comes from the
            // render mode and not from the setting.
            Options()->SetModelTransparency(true);
            m_pView->ChangeProjection(row.bPerspective);
        }
        auto validate = [&](int tag, const char* action, bool& bEnabled)
        {
            platform::MenuItem item(platform::String(u"Item"), action, platform::String());
            item.setTag(tag);
            // The item goes in marked, so an unmarked result shows that validation really cleared
            // it. The lambda returns the mark and hands back the enabled state through bEnabled.
            item.setState(platform::kOnState);
            bEnabled = m_pController->validateMenuItem(item);
            return item.state() == platform::kOnState;
        };
        // Every call overwrites this, so a check of it must directly follow the call it is about.
        bool bEnabled = false;
        EXPECT_EQ(validate(10512, "renderShaded:", bEnabled), row.bShaded);
        EXPECT_TRUE(bEnabled);
        EXPECT_EQ(validate(10539, "renderTextures:", bEnabled), row.bTextured);
        EXPECT_EQ(validate(10593, "renderMonochrome:", bEnabled), row.bMonochrome);
        // Without a tag only the action name can lead to the mark, and it must give the same
        // result as tag 10593.
        EXPECT_EQ(validate(0, "renderMonochrome:", bEnabled), row.bMonochrome);
        EXPECT_TRUE(bEnabled);
        EXPECT_EQ(validate(10510, "renderWireframe:", bEnabled), row.mode == 0);
        EXPECT_EQ(validate(10511, "renderHiddenLine:", bEnabled), row.mode == 1);
        // With no action the tag alone decides. Here the mark stays on even in wireframe, where
        // the item is disabled; the item that carries the action loses both.
        EXPECT_EQ(validate(10513, "", bEnabled), true);
        EXPECT_EQ(bEnabled, row.bXRay);
        // Whatever its tag, the X-ray action is off in wireframe and its mark with it.
        EXPECT_EQ(validate(10510, "toggleGlobalTransparency:", bEnabled), row.bXRay);
        EXPECT_EQ(bEnabled, row.bXRay);
        EXPECT_EQ(validate(10519, "viewPerspective:", bEnabled), row.bPerspective);
        // The walk tool is not active, so the mark the item came with is taken away in every row.
        EXPECT_FALSE(validate(10520, "selectWalkTool:", bEnabled));
        EXPECT_EQ(bEnabled, row.bWalk);
        validate(21494, "selectFieldOfViewTool:", bEnabled);
        EXPECT_EQ(bEnabled, row.bWalk);
    }
}

TEST_F(WindowActionsTest, MenuValidationOfScenesToolsAndOtherRules)
{
    // Unlike the lambda in the test before, this one returns the enabled state and gives the mark
    // only to callers that pass a pointer.
    auto validate = [&](int tag, const char* action, bool* pMark = nullptr)
    {
        platform::MenuItem item(platform::String(u"Item"), action, platform::String());
        item.setTag(tag);
        const bool bEnabled = m_pController->validateMenuItem(item);
        if (pMark != nullptr)
            *pMark = item.state() == platform::kOnState;
        return bEnabled;
    };
    bool bMark = true;
    // Scenes: tabs, stepping, update and delete follow how many there are and the selection; the
    // window's tabs show with the first scene.
    EXPECT_FALSE(validate(10534, "togglePageTabsDsiplay:", &bMark));
    EXPECT_FALSE(bMark);
    EXPECT_FALSE(validate(21068, "pageUpdate:"));
    m_pView->AddPage(-1, 0xFFF, true);
    EXPECT_TRUE(validate(10534, "togglePageTabsDsiplay:", &bMark));
    EXPECT_TRUE(bMark);
    Send("togglePageTabsDsiplay:");
    EXPECT_TRUE(validate(10534, "togglePageTabsDsiplay:", &bMark));
    EXPECT_FALSE(bMark);
    // One scene is enough for the tabs and for deleting, but there is nothing to step to. The
    // second scene added below turns stepping on.
    EXPECT_FALSE(validate(10535, "pageNext:"));
    EXPECT_TRUE(validate(21078, "pageDelete:"));
    m_pView->AddPage(-1, 0xFFF, true);
    EXPECT_TRUE(validate(10536, "pagePrevious:"));
    EXPECT_TRUE(validate(10552, ""));

    // A camera tool's item is checked while its tool is active.
    Send("selectZoomTool:");
    EXPECT_TRUE(validate(10508, "selectOrbitTool:", &bMark));
    EXPECT_FALSE(bMark);
    EXPECT_TRUE(validate(10509, "selectZoomTool:", &bMark));
    EXPECT_TRUE(bMark);

    // The last word is the action's own rule; exporters are never enabled.
    EXPECT_FALSE(validate(0, "makeComponent:"));
    EXPECT_FALSE(validate(21083, ""));
    EXPECT_FALSE(validate(0, "runExporter:"));
    EXPECT_FALSE(validate(0, "uploadSelectedComponent:"));
    EXPECT_FALSE(validate(0, "toggleTerrain:"));
    // The terrain item needs one of its layers to exist. The snapshot alone is enough to enable
    // it, as the table's first terrain row shows the action can work with just that layer.
    AddLayer(u"Orvinia Snapshot", false);
    EXPECT_TRUE(validate(0, "toggleTerrain:"));
    EXPECT_FALSE(validate(21102, ""));
    EXPECT_FALSE(validate(21101, ""));
    // These two items are off for an empty selection and on as soon as a single edge is selected.
    Model()->GetSelectionSet().Add(Square()[0], true);
    EXPECT_TRUE(validate(21102, ""));
    EXPECT_TRUE(validate(21101, ""));

    {
        // Settings as a file or another window left them, outside any undo operation.
        CUndoSuspend suspend(true);
        // The option says hide and the menu item says show, so true here means an item without a
        // mark, which stays enabled.
        Options()->SetHideConstructionGeometry(true);
    }
    EXPECT_TRUE(validate(21980, "viewShowGuides:", &bMark));
    EXPECT_FALSE(bMark);

    // Checks read the model's settings.
    {
        CUndoSuspend suspend(true);
        Shadows()->SetDisplayShadows(true);
        // Only the cuts flag is set, so of the two section items 21348 is marked and 21347 is not.
        Options()->SetSectionDisplayFlags(kSectionDisplayCuts);
        Options()->SetDisplayFog(true);
    }
    const std::pair<int, bool> marks[] = {{10545, true}, {21347, false}, {21348, true}, {10618, true}};
    for (const auto& [tag, bExpected] : marks)
    {
        EXPECT_TRUE(validate(tag, "", &bMark)) << tag;
        EXPECT_EQ(bMark, bExpected) << tag;
    }
}

TEST_F(WindowActionsTest, SendToFolivoWithoutTheApplicationIsOffAndSuffixedOnce)
{
    // No drawing application lies beside the test program.
    platform::MenuItem item(platform::String(u"Send to Folivo"), "sendToFolivo:", platform::String());
    const std::string suffixed = "Send to Folivo" + LoadNSString(58100).utf8();
    // The same item is validated twice because the suffix is written into its title. The second
    // pass meets a title that already has it and must leave it as it is instead of adding another.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(m_pController->validateMenuItem(item));
        EXPECT_EQ(item.title().utf8(), suffixed);
    }
}

TEST_F(WindowActionsTest, SoftenItemIsTitledByTheFirstSelectedEdge)
{
    const std::vector<CEdge*> edges = Square();
    // Makes a new item for each call, so the title read back is the answer to the present
    // selection and not one left by an earlier call.
    auto title = [&]
    {
        platform::MenuItem item(platform::String(u"Item"), "", platform::String());
        item.setTag(21382);
        m_pController->validateMenuItem(item);
        return item.title().utf8();
    };
    const std::string soften = LoadNSString(21402).utf8();
    const std::string unsoften = LoadNSString(21385).utf8();
    // If both strings were equal, the comparisons below would hold whichever title was chosen.
    ASSERT_NE(soften, unsoften);
    EXPECT_EQ(title(), soften);
    {
        CUndoSuspend suspend(true);
        // Edge 0 is made soft but not smooth, which shows that softness alone decides the title.
        // Edge 1 stays plain for comparison.
        edges[0]->SetSoftAndSmooth(true, false);
    }
    // A selection without edges, then with the plain edge, then with the soft one.
    Model()->GetSelectionSet().Add(m_pSquare, true);
    EXPECT_EQ(title(), soften);
    Model()->GetSelectionSet().Clear(true);
    Model()->GetSelectionSet().Add(edges[1], true);
    EXPECT_EQ(title(), soften);
    Model()->GetSelectionSet().Clear(true);
    Model()->GetSelectionSet().Add(edges[0], true);
    EXPECT_EQ(title(), unsoften);
}

TEST_F(WindowActionsTest, WithoutADocumentEveryItemIsOffAndKeepsItsMarkAndTitle)
{
    KorvantaController bare;
    // The tag is the one whose title follows the selection, and the action is one whose mark
    // follows the render mode. With a document, validation could rewrite both, so this item shows
    // that neither is touched without one.
    platform::MenuItem item(platform::String(u"Soften"), "renderMonochrome:", platform::String());
    item.setTag(21382);
    item.setState(platform::kOnState);
    EXPECT_FALSE(bare.validateMenuItem(item));
    EXPECT_EQ(item.state(), platform::kOnState);
    EXPECT_EQ(item.title().utf8(), "Soften");
}

TEST_F(WindowActionsTest, WithoutWindowViewOrDocumentActionsDoNothingButCameraToolsAndSteppingBeep)
{
    KorvantaController bare;
    const char* beeping[] = {"selectOrbitTool:",
                             "selectZoomTool:",
                             "selectWalkTool:",
                             "selectDollyTool:",
                             "selectTurnTool:",
                             "selectZoomWindowTool:",
                             "selectFieldOfViewTool:",
                             "selectPositionCameraTool:",
                             "pagePrevious:",
                             "pageNext:",
                             "pageUp:",
                             "pageDown:"};
    for (const char* action : beeping)
    {
        const int beeps = platform::beepCount();
        // The result tells that the controller knows the action, not that it did anything, so it
        // is true here as well.
        EXPECT_TRUE(bare.performSelector(action, nullptr));
        EXPECT_EQ(platform::beepCount() - beeps, 1) << action;
    }
    const char* quiet[] = {"viewTop:",
                           "viewZoomToSelection:",
                           "viewZoomImage:",
                           "viewUndo:",
                           "viewPerspective:",
                           "selectAll:",
                           "renderShaded:",
                           "renderTextures:",
                           "toggleGlobalTransparency:",
                           "setProfiles:",
                           "setDisplayEdges:",
                           "toggleFog:",
                           "viewShowAxes:",
                           "toggleHideRestOfModel:",
                           "toggleUseSolarOrientation:",
                           "toggleShadows:",
                           "toggleTerrain:",
                           "layerChangeCurrent:",
                           "toggleSmoothNormals:",
                           "toggleSoftEdges:",
                           "sectionToggleDisplay:",
                           "sectionToggleActivation:",
                           "selectAllOnLayer:",
                           "selectAllMatchingMaterial:",
                           "selectAllConnected:",
                           "pageAdd:",
                           "pageUpdate:",
                           "pageDelete:",
                           "togglePageTabsDsiplay:",
                           "pageOptions:",
                           "slideshowStart:",
                           "slideshowStop:"};
    for (const char* action : quiet)
    {
        const int beeps = platform::beepCount();
        EXPECT_TRUE(bare.performSelector(action, nullptr)) << action;
        EXPECT_EQ(platform::beepCount(), beeps) << action;
    }
    // The action's own rule is asked directly here and lets toggleTerrain: through without a
    // document, although validateMenuItem turned an item off in the test before. Uploading is
    // refused either way.
    EXPECT_TRUE(bare.isActionEnabled("toggleTerrain:"));
    EXPECT_FALSE(bare.isActionEnabled("uploadSelectedComponent:"));
}
