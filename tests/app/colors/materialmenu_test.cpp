/*
 * Builds the material menu for prepared materials and checks which items it offers, which are off,
 * and what running them does to the material the menu remembers. CreateMaterialMenu both makes the
 * menu and records its material; an item's tag leads to the command that carries its state and its
 * action, so the tests go from title to tag to command. The first fixture works on a bare model
 * with an edge using one of three materials, the second on a whole document with a recorded
 * program launcher. Both free the menu before the model or document behind it.
 */
#include "app/colors/materialmenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/CString.h"
#include "model/components/component.h"
#include "model/entity/selectionset.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/application/workspace.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "tests/support/document_helpers.h"
#include "tools/document/edittexturehelper.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"

using tavrel::geometry::CPoint3d;

namespace
{

// One item as the menu shows it: the text of its string resource ("-" for a separator) and whether
// it is off.
struct Item
{
    std::string title;
    bool bDisabled = false;
    bool operator==(const Item& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << item.title << (item.bDisabled ? " (off)" : "");
}

Item On(UINT id)
{
    CString text;
    text.LoadString(id);
    return {text.ToUTF8(), false};
}

Item Off(UINT id)
{
    return {On(id).title, true};
}

const Item kSeparator{"-", false};

// Holds a model whose root component has three materials: one used by an edge, one unused and one
// with a texture.
class MaterialMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        // Materials, uses and flags change freely here, outside any undo operation.
        g_bUndoRecording = false;
        m_pModel = new CKorvantaModel;
        m_pPrevious = CKorvantaModel::SetActiveModel(m_pModel);
        // Edges show their material's colour, so selecting by material takes them.
        m_pModel->GetRenderingOptions()->SetEdgeColorMode(0);
        CUndoSuspend suspend(true);
        CMaterialManager* pManager = m_pModel->GetRootComponent()->GetMaterialManager();
        m_pUsed = NewMaterial(pManager, u"Brick");
        m_pUnused = NewMaterial(pManager, u"Stone");
        m_pTextured = NewMaterial(pManager, u"Wood");
        auto* pDib = new CDib;
        // 4 x 4 pixels of 3 bytes make 48 bytes, matching the 24 bits per pixel passed below; a
        // row is 12 bytes, already a multiple of 4, so padding plays no part.
        const std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        m_pTextured->SetTexture(new CTexture(u"Wood.jpg", pDib, 1, 1));
        m_pTextured->SetType(1);
        m_pEdge = new CEdge(new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)), false);
        m_pModel->GetRootComponent()->AddElement(m_pEdge);
        // This is the one use of the brick, the count of 1 the menu has to arrive at.
        m_pEdge->SetMaterial(m_pUsed);
    }
    void TearDown() override
    {
        // The order matters: the menu goes first, then the previous model becomes active again,
        // and only then is this one deleted, so the active model is at no time a freed one.
        m_menu.reset();
        CKorvantaModel::SetActiveModel(m_pPrevious);
        delete m_pModel;
        g_bUndoRecording = true;
        GetShellState().Reset();
    }

    static CMaterial* NewMaterial(CMaterialManager* pManager, const char16_t* name)
    {
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        pManager->AddMaterial(pMaterial);
        return pMaterial;
    }

    // CreateMaterialMenu runs before reset frees the menu held so far. The new one stays in
    // m_menu, where Run finds it; the returned pointer shares ownership of the platform menu.
    std::shared_ptr<platform::Menu> Show(CMaterial* pMaterial)
    {
        m_menu.reset(CreateMaterialMenu(pMaterial));
        return static_cast<CKorvantaMenuMac*>(m_menu.get())->GetMenu();
    }

    std::vector<Item> Items(CMaterial* pMaterial)
    {
        const std::shared_ptr<platform::Menu> menu = Show(pMaterial);
        std::vector<Item> items;
        for (int i = 0; i < menu->numberOfItems(); ++i)
        {
            const platform::MenuItem* item = menu->itemAtIndex(i);
            if (item->isSeparatorItem())
            {
                items.push_back(kSeparator);
                continue;
            }
            // The off state is read from the command's flags, reached through the item's tag. The
            // call hands out a reference, which is released below; a null is reported but does not
            // end the loop.
            CCommand* pCommand = AddRefCommandById(item->tag());
            EXPECT_NE(pCommand, nullptr) << item->title().utf8();
            items.push_back({item->title().utf8(),
                             pCommand != nullptr && (pCommand->GetMenuFlags() & kMenuItemDisabled) != 0});
            if (pCommand != nullptr)
                pCommand->Release();
        }
        return items;
    }

    // Runs the item with the title of the string resource of the id in the menu shown last.
    void Run(UINT id)
    {
        const std::shared_ptr<platform::Menu>& menu = static_cast<CKorvantaMenuMac*>(m_menu.get())->GetMenu();
        // Looks by title, so an item the menu does not offer ends in a test failure instead of
        // being passed over.
        const std::string title = On(id).title;
        for (int i = 0; i < menu->numberOfItems(); ++i)
            if (menu->itemAtIndex(i)->title().utf8() == title)
            {
                InvokeCommandById(menu->itemAtIndex(i)->tag());
                return;
            }
        ADD_FAILURE() << "no item " << title;
    }

    CKorvantaModel* m_pModel = nullptr;
    CKorvantaModel* m_pPrevious = nullptr;
    CMaterial* m_pUsed = nullptr;
    CMaterial* m_pUnused = nullptr;
    CMaterial* m_pTextured = nullptr;
    CEdge* m_pEdge = nullptr;
    std::unique_ptr<CKorvantaMenu> m_menu;
};

} // namespace

// Items off by the material's uses (counted again, whatever the counts said before) and its texture;
// replacing is offered only while the debug menu shows.
TEST_F(MaterialMenuTest, ItemStatesFollowUsesTextureAndTheDebugMenu)
{
    // Stale counts: the menu counts again, so the stone is unused and the brick used once.
    m_pUnused->AddReference(false);
    m_pUsed->ResetReferenceCount();

    // 20676 is there only in the rows with the debug menu, and is on for the used brick and off
    // for the unused stone. 20703 and 20728 follow the uses the same way, while 57770 and 24148
    // are on only for the material with a texture.
    const struct
    {
        const char* what;
        CMaterial* pMaterial;
        bool bDebugMenu;
        std::vector<Item> items;
    } cases[] = {
        {"used, no debug menu",
         m_pUsed,
         false,
         {On(21865), On(20677), Off(57770), Off(24148), kSeparator, On(20703), On(20728)}},
        {"used, debug menu",
         m_pUsed,
         true,
         {On(21865), On(20676), On(20677), Off(57770), Off(24148), kSeparator, On(20703), On(20728)}},
        {"unused, debug menu",
         m_pUnused,
         true,
         {On(21865), Off(20676), On(20677), Off(57770), Off(24148), kSeparator, Off(20703), Off(20728)}},
        {"textured, unused, no debug menu",
         m_pTextured,
         false,
         {On(21865), On(20677), On(57770), On(24148), kSeparator, Off(20703), Off(20728)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetShellState().m_bDebugMenu = c.bDebugMenu;
        EXPECT_EQ(Items(c.pMaterial), c.items);
        EXPECT_EQ(GetMaterialMenuMaterial(), c.pMaterial);
    }
    // One edge uses the brick and nothing uses the stone, so making the menus has replaced both
    // stale counts.
    EXPECT_EQ(m_pUsed->GetReferenceCount(), 1);
    EXPECT_EQ(m_pUnused->GetReferenceCount(), 0);

    // Without a material only creating one is offered.
    GetShellState().m_bDebugMenu = true;
    EXPECT_EQ(Items(nullptr), std::vector<Item>({On(57756)}));
    // The titles are the application's texts of the ids.
    EXPECT_EQ(On(kCreateMaterialItem).title, "Create Material...");
}

// Selecting takes what uses the material and forgets it; saving the texture (not offered yet) beeps
// and keeps it.
TEST_F(MaterialMenuTest, SelectingForgetsTheMaterialSavingTheTextureKeepsIt)
{
    Show(m_pUsed);
    Run(kSelectMaterialUsersItem);
    EXPECT_TRUE(m_pEdge->IsSelected());
    EXPECT_EQ(GetMaterialMenuMaterial(), nullptr);
    // Forgotten: running it again selects nothing.
    m_pModel->GetSelectionSet().Clear(true);
    // The old menu and its command are still there; only the remembered material is gone, so the
    // run finds an item but no material to select by.
    Run(kSelectMaterialUsersItem);
    EXPECT_FALSE(m_pEdge->IsSelected());

    Show(m_pTextured);
    const int beeps = platform::beepCount();
    Run(kSaveTextureItem);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(GetMaterialMenuMaterial(), m_pTextured);
}

// The commands not offered yet run their placeholders (a log line and a beep each); delete, replace
// and area forget the material, save-as and create keep it.
TEST_F(MaterialMenuTest, PlaceholderItemsLogBeepAndForgetAsTheyShould)
{
    // Without the debug menu the replace item is missing and its row would fail in Run.
    GetShellState().m_bDebugMenu = true;
    struct Case
    {
        UINT id;
        // Null for the create row, because that item is offered when the menu is made without a
        // material.
        CMaterial* pShown;
        const char* line;
        bool bKept;
    };
    const Case cases[] = {
        {kDeleteMaterialItem, m_pUsed, "MaterialCmds::Delete not implemented\n", false},
        {kReplaceMaterialItem, m_pUsed, "MaterialCmds::Replace not implemented\n", false},
        {kSaveMaterialAsItem, m_pUsed, "MaterialCmds::SaveAs not implemented\n", true},
        {kMaterialAreaItem, m_pUsed, "MaterialCmds::Area not implemented\n", false},
        {kCreateMaterialItem, nullptr, "MaterialCmds::CreateMaterial not implemented\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The menu is made before the sink is set, so lines holds just what the command logs.
        Show(c.pShown);
        std::vector<std::string> lines;
        platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
        const int beeps = platform::beepCount();
        Run(c.id);
        // The sink refers to the local lines and has to go before they do.
        platform::setLogSink({});
        EXPECT_EQ(lines, std::vector<std::string>({c.line}));
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_EQ(GetMaterialMenuMaterial(), c.bKept ? c.pShown : nullptr);
    }
}

// A material that leaves the model after the menu was made is never touched by its commands.
TEST_F(MaterialMenuTest, AMaterialRemovedMeanwhileIsLeftAlone)
{
    Show(m_pTextured);
    {
        CUndoSuspend suspend(true);
        // The material leaves the manager but the object lives on, so the pointer is still good
        // for the Erase at the end.
        m_pModel->GetRootComponent()->GetMaterialManager()->RemoveMaterial(m_pTextured);
    }
    const int beeps = platform::beepCount();
    Run(kSaveTextureItem);
    // The placeholder would have beeped, as it does for a material still in the model; an
    // unchanged count shows that it was not reached.
    EXPECT_EQ(platform::beepCount(), beeps);
    EXPECT_EQ(GetMaterialMenuMaterial(), nullptr);
    m_pTextured->Erase();
}

namespace
{

class MaterialMenuDocumentTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
        // Stands in for starting a program: it records the arguments and reports success, so no
        // editor opens during the test.
        m_savedLauncher = platform::Workspace::setLauncher(
            [this](const std::string& program, const std::vector<std::string>& arguments)
            {
                m_launches.push_back(arguments);
                return true;
            });
    }
    void TearDown() override
    {
        // The launcher stays replaced until the document is gone. The monitor is reached through
        // the document and can be null, so its files are cleared first and only if it is there.
        m_menu.reset();
        if (EditTextureFileMonitor* pMonitor = m_pDocument->GetDoc()->GetEditTextureMonitor(false))
            pMonitor->ClearFiles(true);
        m_pDocument.reset();
        platform::Workspace::setLauncher(m_savedLauncher);
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }

    // Declared first, so it is set up before the members below and destroyed after them.
    platform::VirtualClockScope m_clock;
    std::unique_ptr<KorvantaDocument> m_pDocument;
    std::unique_ptr<CKorvantaMenu> m_menu;
    platform::Workspace::Launcher m_savedLauncher;
    std::vector<std::vector<std::string>> m_launches;
};

} // namespace

// Editing the texture goes through the current document's monitor, which records the exported file.
TEST_F(MaterialMenuDocumentTest, EditingTheTextureRecordsItWithTheDocument)
{
    CMaterial* pMaterial = nullptr;
    {
        CUndoSuspend suspend(true);
        pMaterial = new CMaterial;
        pMaterial->SetName(u"Wood");
        auto* pDib = new CDib;
        const std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        pMaterial->SetTexture(new CTexture(u"Wood.jpg", pDib, 1, 1));
        m_pDocument->GetDoc()->GetModel()->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    }
    m_menu.reset(CreateMaterialMenu(pMaterial));
    const std::shared_ptr<platform::Menu>& menu = static_cast<CKorvantaMenuMac*>(m_menu.get())->GetMenu();
    const std::string title = On(kEditTextureItem).title;
    // 0 stands for no item found; the assertion below stops the test before a command is looked up
    // with it.
    int tag = 0;
    for (int i = 0; i < menu->numberOfItems(); ++i)
        if (menu->itemAtIndex(i)->title().utf8() == title)
            tag = menu->itemAtIndex(i)->tag();
    ASSERT_NE(tag, 0);
    InvokeCommandById(tag);

    EditTextureFileMonitor* pMonitor = m_pDocument->GetDoc()->GetEditTextureMonitor(false);
    ASSERT_NE(pMonitor, nullptr);
    ASSERT_EQ(pMonitor->GetFileCount(), 1);
    // The monitor is asked by material and answers with the path of the exported file, named after
    // the texture.
    const std::filesystem::path file(CString(pMonitor->GetFileForMaterial(pMaterial)).ToUTF8());
    EXPECT_EQ(file.filename(), "Wood.jpg");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(m_launches.size(), 1u);
    // Editing keeps the material for the menu's other commands.
    EXPECT_EQ(GetMaterialMenuMaterial(), pMaterial);
}
