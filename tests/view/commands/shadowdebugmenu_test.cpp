/*
 * Checks the shadow debug menu against the global switches it edits, then the command that adds a
 * ray and a view pyramid to the model. The menu tests build a fresh menu for each look and each
 * choice, so only the switches carry a choice over to the next menu. A choice runs through its
 * item's tag, which serves as the command id. The ray tests set up an active view that answers
 * with a document's model and view definition, and read the result from the component being edited
 * and the undo manager.
 */
#include "view/commands/shadowdebugmenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/components/component.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/entity/entityset.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/undo/undomanager.h"
#include "platform/menus/menu.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "view/commands/command.h"
#include "view/document/basedoc.h"

namespace
{

// The switches as every launch starts them; each test begins there.
void ResetSwitches()
{
    // These are globals that outlive a test, so the fixture resets them both before and after. The
    // flags expected from an untouched menu follow from these values; changing one here changes
    // that text too.
    g_bShadowDrawVolumes = 0;
    g_bShadowDrawGeometry = 1;
    g_bShadowOptimizeComponents = 1;
    g_bShadowSinglePassVolumes = 1;
    g_bShadowUseClipPlanes = 1;
    g_bShadowEliminateNonProfileEdges = 1;
    g_nShadowCarmackReverse = 0;
    g_bShadowVolumeCulling = 0;
    g_bShadowVolumeCullFacesEdges = 0;
    g_bShadowTransparentCanCast = 1;
    g_bShadowFixSmoothEdgePopping = 0;
    g_bShadowDrawVolumeOutlines = 0;
    g_bShadowUsePolygonOffset = 1;
    g_bShadowStencilSnapshot = 0;
    g_bShadowFixFaceMe = 1;
}

// A shown menu as text: one line per item, "title flags", submenus indented under their item.
void Describe(const platform::Menu& menu, const std::string& indent, std::string& out)
{
    for (const auto& item : menu.itemArray())
    {
        out += indent + item->title().utf8();
        // An item with a submenu gets its title only; its children follow two spaces deeper.
        if (item->hasSubmenu())
        {
            out += "\n";
            Describe(*item->submenu(), indent + "  ", out);
            continue;
        }
        // The lookup hands over a reference, which is released below. An item whose tag finds no
        // command shows up as 99 in the text instead of crashing the test.
        CCommand* pCommand = AddRefCommandById(item->tag());
        out += " " + std::to_string(pCommand != nullptr ? pCommand->GetMenuFlags() : 99) + "\n";
        if (pCommand != nullptr)
            pCommand->Release();
    }
}

class ShadowDebugMenuTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetSwitches(); }
    void TearDown() override { ResetSwitches(); }

    // Builds the menu, as the panel does on each right click.
    std::string Shown()
    {
        std::unique_ptr<CKorvantaMenu> menu(CreateShadowDebugMenu());
        EXPECT_NE(menu, nullptr);
        std::string text;
        Describe(*static_cast<CKorvantaMenuMac*>(menu.get())->GetMenu(), "", text);
        return text;
    }
    // Chooses the item of that path ("Carmack Reverse/Always") in a freshly built menu.
    void Choose(const std::string& path)
    {
        std::unique_ptr<CKorvantaMenu> menu(CreateShadowDebugMenu());
        std::shared_ptr<platform::Menu> shown = static_cast<CKorvantaMenuMac*>(menu.get())->GetMenu();
        // Only the first slash splits the path: "Carmack Reverse/Always" has it at index 15,
        // giving the parent "Carmack Reverse" and the item "Always". A path without a slash names
        // a top-level item.
        const size_t slash = path.find('/');
        if (slash != std::string::npos)
        {
            platform::MenuItem* parent =
                shown->itemWithTitle(platform::String::fromUTF8(path.substr(0, slash)));
            // A failed ASSERT leaves this helper before the null pointer is used, but the calling
            // test goes on.
            ASSERT_NE(parent, nullptr) << path;
            shown = parent->submenu();
        }
        platform::MenuItem* item = shown->itemWithTitle(
            platform::String::fromUTF8(slash == std::string::npos ? path : path.substr(slash + 1)));
        ASSERT_NE(item, nullptr) << path;
        ExecuteCommand(item->tag());
    }
};

} // namespace

TEST_F(ShadowDebugMenuTest, ItemsInTheirOrderCheckedFromTheSwitches)
{
    // A set switch gives its item 8 and a cleared one 0. The Carmack Reverse items share one
    // switch, so at 0 only "Never" has the 8. "Faces/Edges" has 1 while culling is off and 0 once
    // it is on.
    EXPECT_EQ(Shown(), "Draw Volumes (Selected Faces) 0\n"
                       "Draw Geometry 8\n"
                       "Optimize Components 8\n"
                       "Single Pass Volumes 8\n"
                       "Use Clip Planes 8\n"
                       "Eliminate Non-Profile Edges 8\n"
                       "Carmack Reverse\n"
                       "  Always 0\n"
                       "  When Inside 0\n"
                       "  Never 8\n"
                       "Volume Culling\n"
                       "  Off 0\n"
                       "  Faces/Edges 1\n"
                       "Transparent Can Cast 8\n"
                       "Fix Smooth Edge Popping 0\n"
                       "Draw Volume Outlines 0\n"
                       "Use Polygon Offset 8\n"
                       "Do Stencil Snapshot 0\n"
                       "Add Eye/Sun Ray 0\n"
                       "Fix Face Me Shadows 8\n");
}

TEST_F(ShadowDebugMenuTest, ChoicesChangeTheSwitches)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> choices;
        int* pSwitch;
        int expected;
    };
    // Choosing the current Carmack Reverse mode again goes back to 0 (0, 1, 0 for "Always" twice),
    // while choosing the other mode switches straight over (0, 1, 2). Turning the geometry off
    // also turns the volumes on, and turning it on again leaves them on. The culling item is
    // titled by its present state, so choosing "Off" sets the switch to 1.
    const Case cases[] = {
        {"Always twice is never",
         {"Carmack Reverse/Always", "Carmack Reverse/Always"},
         &g_nShadowCarmackReverse,
         0},
        {"Always", {"Carmack Reverse/Always"}, &g_nShadowCarmackReverse, 1},
        {"When Inside after Always",
         {"Carmack Reverse/Always", "Carmack Reverse/When Inside"},
         &g_nShadowCarmackReverse,
         2},
        {"When Inside twice is never",
         {"Carmack Reverse/When Inside", "Carmack Reverse/When Inside"},
         &g_nShadowCarmackReverse,
         0},
        {"Never", {"Carmack Reverse/When Inside", "Carmack Reverse/Never"}, &g_nShadowCarmackReverse, 0},
        {"geometry off draws the volumes", {"Draw Geometry"}, &g_bShadowDrawVolumes, 1},
        {"geometry on again keeps them", {"Draw Geometry", "Draw Geometry"}, &g_bShadowDrawVolumes, 1},
        {"a toggle", {"Use Polygon Offset"}, &g_bShadowUsePolygonOffset, 0},
        {"the snapshot", {"Do Stencil Snapshot"}, &g_bShadowStencilSnapshot, 1},
        {"culling", {"Volume Culling/Off"}, &g_bShadowVolumeCulling, 1},
        {"faces and edges", {"Volume Culling/Faces/Edges"}, &g_bShadowVolumeCullFacesEdges, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, a case would start from the switches the one before it left behind.
        ResetSwitches();
        for (const std::string& choice : c.choices)
        {
            if (choice == "Volume Culling/Faces/Edges")
            {
                // The item's title holds the slash.
                std::unique_ptr<CKorvantaMenu> menu(CreateShadowDebugMenu());
                auto culling =
                    static_cast<CKorvantaMenuMac*>(menu.get())->GetMenu()->itemWithTitle(u"Volume Culling");
                ExecuteCommand(culling->submenu()->itemWithTitle(u"Faces/Edges")->tag());
                continue;
            }
            Choose(choice);
        }
        EXPECT_EQ(*c.pSwitch, c.expected);
    }
}

TEST_F(ShadowDebugMenuTest, TheNextMenuShowsWhatTheLastChoiceChanged)
{
    Choose("Carmack Reverse/Always");
    Choose("Carmack Reverse/Always");
    Choose("Volume Culling/Off");
    Choose("Draw Geometry");
    const std::string shown = Shown();
    // The one choice of "Draw Geometry" changed both lines: geometry went from 8 to 0 and volumes
    // from 0 to 8.
    EXPECT_NE(shown.find("Draw Volumes (Selected Faces) 8\nDraw Geometry 0\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  Always 0\n  When Inside 0\n  Never 8\n"), std::string::npos) << shown;
    // The item chosen as "Off" is now titled "On", so a path naming "Off" would no longer find it.
    EXPECT_NE(shown.find("  On 0\n  Faces/Edges 0\n"), std::string::npos) << shown;
}

namespace
{

class EyeSunRayTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pDoc = new CBaseDoc;
        m_pDoc->Activate();
        // The eye sits 10 units from the target along Y with Z up, which lets the test below work
        // out the corners by hand.
        m_definition.SetEyeTargetUp(P(0, -10, 0), P(0, 0, 0), tavrel::geometry::CVector3d(0, 0, 1));
        m_definition.SetViewportSize(200, 100);
        m_definition.SetFOV(90);
        m_view.answers.pModel = m_pDoc->GetModel();
        m_view.answers.pViewDefinition = &m_definition;
        ASSERT_NE(m_pDoc->GetModel()->GetShadowInfo(), nullptr);
        SetActiveView(&m_view);
    }
    void TearDown() override
    {
        // The view still points at the document's model, so it must stop being the active view
        // before the document is deleted.
        SetActiveView(nullptr);
        delete m_pDoc;
        kvtest::DocumentTest::TearDown();
    }
    // The kinds of entity the component being edited holds, and the vertices its edges use.
    std::multiset<int> Kinds(std::set<CVertex*>* pVertices = nullptr) const
    {
        std::multiset<int> kinds;
        std::unique_ptr<IEntityIterator> it(m_pDoc->GetModel()->GetActiveComponent()->CreateIterator());
        CEntity* pEntity = nullptr;
        while (it->Next(pEntity))
        {
            kinds.insert(pEntity->GetEntityType());
            if (auto* pEdge = dynamic_cast<CEdge*>(pEntity); pEdge != nullptr && pVertices != nullptr)
            {
                // A set of pointers counts a vertex once however many edges meet there, which
                // shows whether the edges are really joined.
                pVertices->insert(pEdge->GetStart());
                pVertices->insert(pEdge->GetEnd());
            }
        }
        return kinds;
    }

    CBaseDoc* m_pDoc = nullptr;
    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
};

} // namespace

TEST_F(EyeSunRayTest, OneUndoStepAddsTheRayAndThePyramidAndTakesThemAway)
{
    CUndoManager* pUndo = m_pDoc->GetUndoManager();
    ASSERT_NE(pUndo, nullptr);
    ASSERT_TRUE(Kinds().empty());
    AddEyeSunRay();

    std::set<CVertex*> vertices;
    const std::multiset<int> kinds = Kinds(&vertices);
    // A pyramid over a four-cornered base has 4 + 4 = 8 edges and 4 + 1 = 5 vertices. With the
    // construction line that makes 9 entities, so the total also rules out faces or anything else
    // being added.
    EXPECT_EQ(kinds.count(KVR_ConstructionLine), 1u);
    EXPECT_EQ(kinds.count(KVR_Edge), 8u);
    EXPECT_EQ(kinds.size(), 9u);
    EXPECT_EQ(vertices.size(), 5u);
    // The eye and the corners of the near plane: a 90 degree field over a 2:1 viewport puts the
    // corners at (+-2n, n - 10, +-n).
    int corners = 0;
    for (CVertex* pVertex : vertices)
    {
        const P p = pVertex->GetPosition();
        if (p.X() == 0 && p.Y() == -10 && p.Z() == 0)
            continue;
        ++corners;
        // The distance n of the near plane is taken from the result, so only proportions are
        // checked. Half the height is n * tan(45) = n, and the 200 by 100 viewport doubles that
        // across: for n = 1 the corners lie at X +-2 and Z +-1.
        const double n = p.Y() + 10;
        EXPECT_GT(n, 0);
        EXPECT_NEAR(std::abs(p.X()), 2 * n, 1e-9);
        EXPECT_NEAR(std::abs(p.Z()), n, 1e-9);
    }
    EXPECT_EQ(corners, 4);

    // One undo has to empty both the component and the stack, so the line and the edges must share
    // a single operation.
    pUndo->Undo();
    EXPECT_TRUE(Kinds().empty());
    EXPECT_FALSE(pUndo->CanUndo());
}

TEST_F(EyeSunRayTest, WithoutAnActiveViewNothingIsAdded)
{
    SetActiveView(nullptr);
    AddEyeSunRay();
    EXPECT_TRUE(Kinds().empty());
    // Not even an empty operation may be left on the undo stack.
    EXPECT_FALSE(m_pDoc->GetUndoManager()->CanUndo());
}
