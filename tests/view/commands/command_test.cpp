/*
 * Follows commands through the registry that finds them by id, and the menus whose items carry
 * that id as their tag. Invoking an item means looking up the command by its tag and running it.
 * Lifetime goes by reference count: AddRefCommandById adds a reference the caller must release,
 * and ReleaseCommandById gives one up by id. The current tool manager, the main menu and the
 * context menu presenter are shared by the whole process, so the tests that set them clear them
 * again.
 */
#include "view/commands/command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/menus/menu.h"
#include "view/tool.h"
#include "view/toolmanager.h"
#include "view/viewclasses.h"

namespace
{

// Shared by the whole file, so a test that reads it sets it to 0 first.
int s_calls = 0;
void CountCall()
{
    ++s_calls;
}

// Counts its deletion.
class CountedCommand : public CCommand
{
public:
    // The counter stays with the test and must outlive the command, whose destructor writes to it.
    explicit CountedCommand(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~CountedCommand() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

std::shared_ptr<platform::Menu> MenuOf(CKorvantaMenu* pMenu)
{
    // The cast is unchecked and relies on CreateMenu and AddSubMenu making CKorvantaMenuMac
    // objects.
    return static_cast<CKorvantaMenuMac*>(pMenu)->GetMenu();
}

} // namespace

TEST(CCommand, IdsFromFiftyThousandAndReusedAfterRelease)
{
    int deleted = 0;
    auto* first = new CountedCommand(&deleted);
    EXPECT_GE(first->GetId(), 50000);
    auto* second = new CountedCommand(&deleted);
    EXPECT_EQ(second->GetId(), first->GetId() + 1);

    // Released through the registry: deleted, and its id is the next one handed out.
    const int id = first->GetId();
    EXPECT_EQ(AddRefCommandById(id), first);
    // Release answers the count that is left: creation gave one reference, the lookup a second, so
    // 1 remains here.
    EXPECT_EQ(first->Release(), 1u);
    // Gives up the last reference at once, since the second argument is false.
    ReleaseCommandById(id, false);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(AddRefCommandById(id), nullptr);
    auto* third = new CountedCommand(&deleted);
    // If first had id n and second n + 1, third gets n again and not n + 2.
    EXPECT_EQ(third->GetId(), id);

    // Deferred releases wait for ReleasePendingCommands; unknown ids do nothing.
    ReleaseCommandById(second->GetId(), true);
    // Still 1: with true the command stays alive until the pending releases are carried out.
    EXPECT_EQ(deleted, 1);
    ReleasePendingCommands();
    EXPECT_EQ(deleted, 2);
    ReleaseCommandById(12345, false);

    // A command under an explicit id supersedes the one there before without deleting it.
    CCommand* explicitCommand = new CCommand(third->GetId());
    CCommand* found = AddRefCommandById(third->GetId());
    EXPECT_EQ(found, explicitCommand);
    // Gives back only the reference from the lookup; the one from creation goes two lines further
    // down.
    found->Release();
    EXPECT_EQ(deleted, 2);
    explicitCommand->Release();
    // The superseded command can no longer be found by its id, so its holder has to release it
    // through the pointer.
    EXPECT_EQ(third->Release(), 0u);
    EXPECT_EQ(deleted, 3);
}

TEST(CCommand, InvokingByIdCallsTheFunction)
{
    s_calls = 0;
    std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
    menu->AddFunctionItem(u"&Run", CountCall, 0, 0);
    // The tag is all the item keeps to find its command, and it is the same number
    // InvokeCommandById takes.
    const int id = MenuOf(menu.get())->itemAtIndex(0)->tag();
    InvokeCommandById(id);
    EXPECT_EQ(s_calls, 1);

    ::testing::internal::CaptureStderr();
    // An id without a command reports a failed assertion and returns, and no function is called.
    InvokeCommandById(-7);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(s_calls, 1);
}

TEST(CKorvantaMenu, ItemsCarryTheCommandIdAndItsFlags)
{
    std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
    std::shared_ptr<platform::Menu> native = MenuOf(menu.get());
    menu->AddFunctionItem(u"Save && &Close", CountCall, kMenuItemDisabled | kMenuItemChecked, 10508);
    menu->AddSeparator();
    std::unique_ptr<CKorvantaMenu> sub(menu->AddSubMenu(u"&More"));
    ASSERT_EQ(native->numberOfItems(), 3);

    const platform::MenuItem* item = native->itemAtIndex(0);
    EXPECT_EQ(item->title(), platform::String(u"Save & &Close")); // only the first "&" goes
    EXPECT_EQ(item->action(), "invokeCommand:");
    CCommand* command = AddRefCommandById(item->tag());
    ASSERT_NE(command, nullptr);
    // The flags passed for the item are read back from the command's state.
    EXPECT_EQ(command->GetState(), unsigned(kMenuItemDisabled | kMenuItemChecked));
    command->Release();
    EXPECT_TRUE(native->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(native->itemAtIndex(2)->title(), platform::String(u"More"));
    EXPECT_EQ(native->itemAtIndex(2)->action(), "submenuAction:");
    ASSERT_TRUE(sub);
    // The returned wrapper belongs to the caller, while the platform menu beneath it is shared
    // with the parent's item.
    EXPECT_EQ(native->itemAtIndex(2)->submenu(), MenuOf(sub.get()));

    // Without a command nothing is inserted.
    menu->InsertItem(u"x", nullptr, 0, 0);
    EXPECT_EQ(native->numberOfItems(), 3);
}

TEST(CKorvantaMenu, InsertionIndex)
{
    struct Case
    {
        std::vector<std::pair<std::string, int>> items; // action, tag
        int index;
    };
    // In the rows of three and four items the new one lands two places before the end: 3 - 2 = 1
    // and 4 - 2 = 2. The rows of two items put it last, at 2, even when they end in the same tag
    // or action as the longer ones.
    const Case cases[] = {
        {{}, 0},
        {{{"a:", 0}, {"b:", 0}, {"c:", 21531}}, 1},
        {{{"a:", 0}, {"c:", 21531}}, 2},
        {{{"performMiniaturize:", 0}, {"zoom:", 0}, {"", 0}, {"arrangeInFront:", 0}}, 2},
        {{{"performMiniaturize:", 0}, {"arrangeInFront:", 0}}, 2},
        {{{"a:", 0}, {"b:", 0}}, 2},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
        std::shared_ptr<platform::Menu> native = MenuOf(menu.get());
        for (const auto& [action, tag] : c.items)
            native->addItemWithTitle(u"item", action, u"")->setTag(tag);
        menu->AddFunctionItem(u"new", CountCall, 0, 0);
        EXPECT_EQ(native->indexOfItemWithTitle(u"new"), c.index) << c.items.size();
    }
}

// A menu that goes away gives back the references its command items held, once the view has installed
// that as the platform menus' hook.
TEST(CKorvantaMenu, MenusReleaseTheirCommands)
{
    RegisterViewClasses();
    int id = 0;
    {
        std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
        menu->AddFunctionItem(u"a", CountCall, 0, 0);
        id = MenuOf(menu.get())->itemAtIndex(0)->tag();
        CCommand* command = AddRefCommandById(id);
        ASSERT_NE(command, nullptr);
        // Must happen before the block ends: a reference kept here would leave the command
        // registered after its menu is gone.
        command->Release();
    }
    // The wrapper and its platform menu went with the block, and with them the last reference to
    // the command.
    EXPECT_EQ(AddRefCommandById(id), nullptr);

    ::testing::internal::CaptureStderr();
    // A menu id other than 0 fails the assertion, yet a menu is still made.
    std::unique_ptr<CKorvantaMenu> other(CreateMenu(3));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("`nMenuID == 0'"), std::string::npos);
    EXPECT_TRUE(other);
}

TEST(CKorvantaMenu, MainMenuSubmenus)
{
    std::shared_ptr<platform::Menu> main = platform::Menu::create();
    auto file = main->addItemWithTitle(u"File", "", u"");
    file->setTag(1);
    main->setSubmenu(platform::Menu::create(u"File"), file.get());
    main->addItemWithTitle(u"Help", "", u"")->setTag(8);
    platform::setMainMenu(main);

    // Each call makes a new wrapper that the caller owns; only the platform menu inside it is
    // shared.
    std::unique_ptr<CKorvantaMenuMac> fileMenu(CKorvantaMenuMac::GetMainMenuSubmenu(1));
    ASSERT_TRUE(fileMenu);
    EXPECT_EQ(fileMenu->GetMenu(), file->submenu());
    EXPECT_EQ(CKorvantaMenuMac::GetMainMenuSubmenu(8), nullptr); // no submenu
    // Tag 3 gives null without a plug-in menu, so a known tag that has no item is treated
    // differently from an unknown one such as 9.
    EXPECT_EQ(CKorvantaMenuMac::GetMainMenuSubmenu(3), nullptr); // no item

    // An unknown tag is logged and gives the plug-in menu, made before the last item.
    ::testing::internal::CaptureStdout();
    std::unique_ptr<CKorvantaMenuMac> plugins(CKorvantaMenuMac::GetMainMenuSubmenu(9));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Request for unknown menu tag 9\n");
    ASSERT_TRUE(plugins);
    // File stays at 0, the plug-in item takes 1 and Help moves from 1 to 2.
    EXPECT_EQ(main->indexOfItemWithTag(100), 1);
    std::unique_ptr<CKorvantaMenuMac> again(CKorvantaMenuMac::GetMainMenuSubmenu(100));
    EXPECT_EQ(again->GetMenu(), plugins->GetMenu());
    // Still three items: asking for tag 100 found the menu made before instead of adding another.
    EXPECT_EQ(main->numberOfItems(), 3);
    platform::setMainMenu(nullptr);
}

TEST(CKorvantaCommand, StringsFromTheResourceOfItsId)
{
    struct Case
    {
        int id;
        const char16_t* status;
        const char16_t* tip;
        const char16_t* menu;
    };
    const Case cases[] = {
        {10094, u"Orbit", u"Orbit", u"Orbit"},                   // one text for all three
        {10510, u"Show edges only", u"Wireframe", u"Wireframe"}, // prompt, line feed, tip
        {61234, u"", u"", u""},                                  // no resource
    };
    for (const Case& c : cases)
    {
        auto* command = new CKorvantaCommand(c.id);
        EXPECT_EQ(command->GetStatusText(), CString(c.status)) << c.id;
        EXPECT_EQ(command->GetToolTip(), CString(c.tip)) << c.id;
        EXPECT_EQ(command->GetMenuText(), CString(c.menu)) << c.id;
        EXPECT_TRUE(command->GetSmallIcon().IsEmpty());
        command->Release();
    }

    // Either text stands in for the other when it is empty.
    auto* command = new CKorvantaCommand(61234);
    command->SetToolTip(u"tip");
    EXPECT_EQ(command->GetStatusText(), CString(u"tip"));
    // The tip has to be emptied first, or it would be returned itself and the status text would
    // not stand in.
    command->SetToolTip(u"");
    command->SetStatusText(u"status");
    EXPECT_EQ(command->GetToolTip(), CString(u"status"));
    command->Release();
}

TEST(CBuiltinCommand, MadeOnlyForRecordsOfTheirOwnId)
{
    // With true a missing command is made from its record; with false only one that is already
    // registered is returned.
    CBuiltinCommand* orbit = CBuiltinCommand::GetOrCreate(10508, true);
    ASSERT_NE(orbit, nullptr);
    EXPECT_EQ(orbit->GetId(), 10508);
    EXPECT_EQ(orbit->GetValue1(), 400u);
    EXPECT_EQ(orbit->GetValue2(), 399u);
    EXPECT_EQ(orbit->GetImage1(), CString(u"VPNG"));
    EXPECT_EQ(orbit->GetImage2(), CString(u"ToolOrbitSmall"));
    EXPECT_EQ(orbit->GetImage3(), CString(u"ToolOrbitLarge"));
    EXPECT_EQ(orbit->GetName(), CString(u"selectOrbitTool:"));
    // Its texts come from the resource of its id, as for every command with texts.
    CBuiltinCommand* wireframe = CBuiltinCommand::GetOrCreate(10510, true);
    ASSERT_NE(wireframe, nullptr);
    EXPECT_EQ(wireframe->GetMenuText(), CString(u"Wireframe"));
    EXPECT_EQ(wireframe->GetName(), CString(u"renderWireframe:"));
    wireframe->Release();

    // The registered one comes back with a reference added.
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(10508, false), orbit);
    EXPECT_EQ(orbit->Release(), 1u);
    EXPECT_EQ(orbit->Release(), 0u);

    // The last release took the command out of the registry, and false does not make a new one.
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(10508, false), nullptr);
    // The record found for 10597 carries id 10510, and this mismatch is why no command is made.
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(10597, true), nullptr); // alias of 10510's record
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(10601, true), nullptr); // no record
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(12, true), nullptr);

    // A plain command under a built-in id is no built-in command.
    CCommand* plain = new CCommand(21494);
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(21494, false), nullptr);
    // A count of 0 after one release shows that the refused lookup left no reference behind.
    EXPECT_EQ(plain->Release(), 0u);
}

namespace
{
// Adds nothing to CTool; it is only there to be the active tool under a command's id.
class CIdleTool : public CTool
{
};
} // namespace

TEST(CBuiltinCommand, DisabledWithoutADocumentCheckedWhileActive)
{
    CBuiltinCommand* orbit = CBuiltinCommand::GetOrCreate(10508, true);
    CBuiltinCommand* zoom = CBuiltinCommand::GetOrCreate(10509, true);
    ASSERT_TRUE(orbit && zoom);
    // Clears the menu flags, so that the states below come from the tool manager alone.
    orbit->SetMenuFlags(0);
    CToolManager::SetCurrent(nullptr);
    // With no current tool manager the command is disabled, even though its own flags are 0.
    EXPECT_EQ(orbit->GetState(), unsigned(kMenuItemDisabled));

    {
        CToolManager manager;
        CToolManager::SetCurrent(&manager);
        EXPECT_EQ(orbit->GetState(), 0u);
        manager.PushTool(new CIdleTool, 10508, false);
        // The tool was pushed under 10508, the id of orbit, so orbit is checked and zoom, with
        // 10509, is not.
        EXPECT_EQ(orbit->GetState(), unsigned(kMenuItemChecked));
        EXPECT_EQ(zoom->GetState(), 0u);
        zoom->SetMenuFlags(kMenuItemDisabled);
        // A flag set on the command still counts while a manager is current.
        EXPECT_EQ(zoom->GetState(), unsigned(kMenuItemDisabled));
        // Cleared before the block ends, or the current pointer would refer to a destroyed
        // manager.
        CToolManager::SetCurrent(nullptr);
    }
    orbit->Release();
    zoom->Release();
}

TEST(CKorvantaMenu, PopUpGoesToTheViewsController)
{
    std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
    // Only its address is used, to stand for a view.
    int viewTag = 0;
    // Headless there is no controller: nothing shows.
    EXPECT_FALSE(menu->TrackPopupMenu(3, 4, &viewTag));

    std::shared_ptr<platform::Menu> shown;
    platform::setContextMenuPresenter(
        [&](const std::shared_ptr<platform::Menu>& m, void* view)
        {
            // Refusing any other view lets the test see that the view is passed on and that the
            // presenter's answer comes back.
            if (view != &viewTag)
                return false;
            shown = m;
            return true;
        });
    EXPECT_TRUE(menu->TrackPopupMenu(3, 4, &viewTag));
    EXPECT_EQ(shown, MenuOf(menu.get()));
    EXPECT_FALSE(menu->TrackPopupMenu(3, 4, nullptr));
    // The presenter holds references to locals of this test, so it must be removed before they go
    // out of scope.
    platform::setContextMenuPresenter(nullptr);
}
