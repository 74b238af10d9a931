/*
 * Tests counted commands and the menus that hold them. A command starts with one reference and a
 * number; a menu item stores that number as its tag, and by it the command is invoked, looked up
 * or released. A looked-up command comes with an extra reference, so each lookup that finds one is
 * paired with a Release(). Menus are examined through the native menu underneath, where titles,
 * actions and positions can be read.
 */
#include "baseapp/command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/menu.h"

namespace
{

// Menu items take a plain function, which cannot capture anything, so the count has to live
// outside the tests.
int s_calls = 0;
void CountCall()
{
    ++s_calls;
}

// Counts its deletion.
class CountedCommand : public CCommand
{
public:
    explicit CountedCommand(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~CountedCommand() override { ++*m_pDeleted; }

private:
    // Borrowed: the int must outlive the command, whose destructor writes to it.
    int* m_pDeleted;
};

// The cast is unchecked, so the argument must really be a CKorvantaMenuMac.
std::shared_ptr<platform::Menu> MenuOf(CKorvantaMenu* pMenu)
{
    return static_cast<CKorvantaMenuMac*>(pMenu)->GetMenu();
}

} // namespace

TEST(CCommand, IdsFromFiftyThousandAndReusedAfterRelease)
{
    int deleted = 0;
    auto* first = new CountedCommand(&deleted);
    // Only a lower bound, as other tests in the process may have used up numbers already.
    EXPECT_GE(first->GetId(), 50000);
    auto* second = new CountedCommand(&deleted);
    EXPECT_EQ(second->GetId(), first->GetId() + 1);

    // Released through the registry: deleted, and its id is the next one handed out.
    const int id = first->GetId();
    // The lookup raises the count from 1 to 2, and Release() brings it back to 1. The release by
    // number then drops the initial reference and deletes the command.
    EXPECT_EQ(AddRefCommandById(id), first);
    EXPECT_EQ(first->Release(), 1u);
    ReleaseCommandById(id, false);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(AddRefCommandById(id), nullptr);
    auto* third = new CountedCommand(&deleted);
    EXPECT_EQ(third->GetId(), id);

    // Deferred releases wait for ReleasePendingCommands; unknown ids do nothing.
    ReleaseCommandById(second->GetId(), true);
    EXPECT_EQ(deleted, 1);
    ReleasePendingCommands();
    EXPECT_EQ(deleted, 2);
    ReleaseCommandById(12345, false);

    // A command under an explicit id supersedes the one there before without deleting it.
    CCommand* explicitCommand = new CCommand(third->GetId());
    // The lookup now finds the newer command, although third is still alive.
    CCommand* found = AddRefCommandById(third->GetId());
    EXPECT_EQ(found, explicitCommand);
    found->Release();
    EXPECT_EQ(deleted, 2);
    explicitCommand->Release();
    // third can no longer be reached by its number, so its one reference is given up through the
    // pointer.
    EXPECT_EQ(third->Release(), 0u);
    EXPECT_EQ(deleted, 3);
}

TEST(CCommand, InvokingByIdCallsTheFunction)
{
    // The counter is global and may hold calls from an earlier test.
    s_calls = 0;
    std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
    menu->AddFunctionItem(u"&Run", CountCall, 0, 0);
    const int id = MenuOf(menu.get())->itemAtIndex(0)->tag();
    InvokeCommandById(id);
    EXPECT_EQ(s_calls, 1);

    ::testing::internal::CaptureStdout();
    // An unknown number only prints a failed assertion; the call returns and no function runs.
    InvokeCommandById(-7);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(s_calls, 1);
}

TEST(CKorvantaMenu, ItemsCarryTheCommandIdAndItsFlags)
{
    std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
    std::shared_ptr<platform::Menu> native = MenuOf(menu.get());
    menu->AddFunctionItem(u"Save && &Close", CountCall, kMenuItemDisabled | kMenuItemChecked, 10508);
    menu->AddSeparator();
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<CKorvantaMenu> sub(menu->AddSubMenu(u"&More"));
    ASSERT_EQ(native->numberOfItems(), 3);

    const platform::MenuItem* item = native->itemAtIndex(0);
    EXPECT_EQ(item->title(), platform::String(u"Save & &Close")); // only the first "&" goes
    EXPECT_EQ(item->action(), "invokeCommand:");
    CCommand* command = AddRefCommandById(item->tag());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetState(), unsigned(kMenuItemDisabled | kMenuItemChecked));
    // Gives back the reference that the lookup added.
    command->Release();
    EXPECT_TRUE(native->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(native->itemAtIndex(2)->title(), platform::String(u"More"));
    EXPECT_EQ(native->itemAtIndex(2)->action(), "submenuAction:");
    ASSERT_TRUE(sub);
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
    // An item tagged 21531 or with the action arrangeInFront: moves the new item to one place
    // before the item ahead of it: found at index 2 it gives 1, at index 3 it gives 2. Found at
    // index 1, it sends the new item to the end, as when there is no such item.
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
        // The number of existing items is printed on failure to help tell the cases apart.
        EXPECT_EQ(native->indexOfItemWithTitle(u"new"), c.index) << c.items.size();
    }
}

// A menu that goes away gives back the references its command items held.
TEST(CKorvantaMenu, MenusReleaseTheirCommands)
{
    int id = 0;
    {
        // The inner braces destroy the menu before the number is looked up again.
        std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
        menu->AddFunctionItem(u"a", CountCall, 0, 0);
        id = MenuOf(menu.get())->itemAtIndex(0)->tag();
        CCommand* command = AddRefCommandById(id);
        ASSERT_NE(command, nullptr);
        // Without this the test's own reference would keep the command alive after the menu is
        // gone.
        command->Release();
    }
    EXPECT_EQ(AddRefCommandById(id), nullptr);

    ::testing::internal::CaptureStdout();
    // A menu number other than 0 is reported, yet a usable menu still comes back.
    std::unique_ptr<CKorvantaMenu> other(CreateMenu(3));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("`nMenuID == 0'"), std::string::npos);
    EXPECT_TRUE(other);
}

TEST(CKorvantaMenu, MainMenuSubmenus)
{
    std::shared_ptr<platform::Menu> main = platform::Menu::create();
    auto file = main->addItemWithTitle(u"File", "", u"");
    // Submenus of the main menu are looked up by tag, not by title or position.
    file->setTag(1);
    main->setSubmenu(platform::Menu::create(u"File"), file.get());
    main->addItemWithTitle(u"Help", "", u"")->setTag(8);
    platform::setMainMenu(main);

    std::unique_ptr<CKorvantaMenuMac> fileMenu(CKorvantaMenuMac::GetMainMenuSubmenu(1));
    ASSERT_TRUE(fileMenu);
    // The returned object wraps the submenu already there instead of making a new one.
    EXPECT_EQ(fileMenu->GetMenu(), file->submenu());
    EXPECT_EQ(CKorvantaMenuMac::GetMainMenuSubmenu(8), nullptr); // no submenu
    EXPECT_EQ(CKorvantaMenuMac::GetMainMenuSubmenu(3), nullptr); // no item

    // An unknown tag is logged and gives the plug-in menu, made before the last item.
    ::testing::internal::CaptureStdout();
    std::unique_ptr<CKorvantaMenuMac> plugins(CKorvantaMenuMac::GetMainMenuSubmenu(9));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Request for unknown menu tag 9\n");
    ASSERT_TRUE(plugins);
    // Tag 100 now sits between File at 0 and Help, which has moved to 2.
    EXPECT_EQ(main->indexOfItemWithTag(100), 1);
    // Asking by its own tag finds the same menu, so the main menu stays at three items.
    std::unique_ptr<CKorvantaMenuMac> again(CKorvantaMenuMac::GetMainMenuSubmenu(100));
    EXPECT_EQ(again->GetMenu(), plugins->GetMenu());
    EXPECT_EQ(main->numberOfItems(), 3);
    // The main menu is process-wide, so it is cleared for whatever test runs next.
    platform::setMainMenu(nullptr);
}
