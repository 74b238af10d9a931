// The main menu from its table: the menus in order with "Plugins" before the last, the key
// equivalents, the actions the command table gives the items' ids, and the delegate's items.
#include "app/shell/mainmenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/menus/menu.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "view/commands/builtincommandtable.h"
#include "view/commands/command.h"

namespace
{

// Checks the main menu from outside, by reading the finished tree of menus and items. A Target
// object serves as the delegate, and the tests compare nothing but its address. ForEachItem walks
// the tree, and Find builds on it to turn a title into an item. The first four tests build a menu
// without installing it. The last one installs it as the application's menu, which is shared
// state, and clears that again at its end.
class Target : public platform::Responder
{
};

// Visits an item before the items of its submenu, so the order is that of reading the menus from
// top to bottom. Separators and items that open a submenu are visited too.
void ForEachItem(const platform::Menu& menu, const std::function<void(const platform::MenuItem&)>& visit)
{
    for (const auto& item : menu.itemArray())
    {
        visit(*item);
        if (item->hasSubmenu())
            ForEachItem(*item->submenu(), visit);
    }
}

// Compares the whole title, so "Quit" does not match "Quit Korvanta"; gives null when no item has
// it. The pointer carries no ownership, so the caller must keep the menu alive while using it.
platform::MenuItem* Find(const platform::Menu& menu, const std::string& title)
{
    platform::MenuItem* found = nullptr;
    ForEachItem(menu,
                [&](const platform::MenuItem& item)
                {
                    // The walk cannot be stopped early, so the null check is what keeps the first
                    // match when a title occurs in several menus.
                    if (found == nullptr && item.title().utf8() == title)
                        found = const_cast<platform::MenuItem*>(&item);
                });
    return found;
}

} // namespace

TEST(MainMenu, MenusInTableOrderWithPluginsBeforeTheLast)
{
    // Declared before the menu, so that it outlives the items that target it.
    Target delegate;
    std::shared_ptr<platform::Menu> main = BuildMainMenu(&delegate);
    std::vector<std::string> titles;
    std::vector<int> tags;
    for (const auto& item : main->itemArray())
    {
        titles.push_back(item->title().utf8());
        tags.push_back(item->tag());
        EXPECT_TRUE(item->hasSubmenu()) << titles.back();
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"File", "Edit", "View", "Camera", "Window", "Plugins", "Help"}));
    // Window and Help share tag 0, so a tag cannot tell them apart; Help is reached by its
    // position below.
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4, 0, 100, 0}));

    // Quit ends the File menu and About the Help menu, as Linux desktops place them; nothing is left of
    // an application menu (Hide, Hide Others, Services).
    const platform::Menu& file = *main->itemWithTag(kFileMenuTag)->submenu();
    EXPECT_EQ(file.itemAtIndex(file.numberOfItems() - 1)->title().utf8(), "Quit");
    EXPECT_EQ(file.itemAtIndex(file.numberOfItems() - 1)->target(), &delegate);
    const platform::Menu& help = *main->itemAtIndex(main->numberOfItems() - 1)->submenu();
    EXPECT_EQ(help.itemAtIndex(help.numberOfItems() - 1)->title().utf8(), "About Korvanta");
    for (const char* title :
         {"Hide Korvanta", "Hide Others", "Services", "Quit Korvanta", "Bring All to Front"})
        EXPECT_EQ(Find(*main, title), nullptr) << title;

    // The edit menu ends with the item menu, which the command layer inserts before.
    const platform::Menu& edit = *main->itemWithTag(kEditMenuTag)->submenu();
    EXPECT_EQ(edit.itemAtIndex(edit.numberOfItems() - 1)->tag(), kEditItemMenuTag);
    EXPECT_TRUE(edit.itemAtIndex(edit.numberOfItems() - 1)->hasSubmenu());
    EXPECT_TRUE(edit.itemAtIndex(edit.numberOfItems() - 2)->isSeparatorItem());
}

TEST(MainMenu, KeyEquivalentsOfTheStandardItems)
{
    std::shared_ptr<platform::Menu> main = BuildMainMenu(nullptr);
    const unsigned cmd = platform::kCommandKeyMask;
    // Undo and Redo share the key "z", as Select All and Select None share "a"; the Shift bit in
    // the mask tells them apart, and the letter stays lower case.
    const struct
    {
        const char* title;
        const char* key;
        unsigned modifiers;
        const char* action;
    } cases[] = {
        {"New", "n", cmd, "newDocument:"},
        {"Open...", "o", cmd, "openDocument:"},
        {"Save", "s", cmd, "saveDocument:"},
        {"Print...", "p", cmd, "printDocument:"},
        {"Undo", "z", cmd, "editUndo:"},
        {"Redo", "z", cmd | platform::kShiftKeyMask, "editRedo:"},
        {"Cut", "x", cmd, "cut:"},
        {"Copy", "c", cmd, "copy:"},
        {"Paste", "v", cmd, "paste:"},
        {"Select All", "a", cmd, "selectAll:"},
        {"Select None", "a", cmd | platform::kShiftKeyMask, "deselectAll:"},
        {"Delete", "\xEF\x9C\xA8", 0, "editDelete:"}, // the Delete key, without modifiers
        {"Quit", "q", cmd, "terminate:"},
    };
    // Counts the key equivalents of the whole tree: the 13 rows above and two more give 15. An
    // item that gains a key without being listed here therefore fails the test.
    int keyed = 0;
    ForEachItem(*main,
                [&](const platform::MenuItem& item) { keyed += item.keyEquivalent().empty() ? 0 : 1; });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        platform::MenuItem* item = Find(*main, c.title);
        // Leaves the test at a missing title, since the checks after it dereference the item.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->keyEquivalent().utf8(), c.key);
        EXPECT_EQ(item->keyEquivalentModifierMask(), c.modifiers);
        EXPECT_EQ(item->action(), c.action);
    }
    // Besides those: Close and Minimize.
    EXPECT_EQ(keyed, 15);
}

TEST(MainMenu, ItemsCarryTheActionsTheCommandTableGivesTheirIds)
{
    std::shared_ptr<platform::Menu> main = BuildMainMenu(nullptr);
    int checked = 0;
    ForEachItem(*main,
                [&](const platform::MenuItem& item)
                {
                    const CString selector = GetBuiltinCommandSelector(item.tag());
                    // The tag serves as the command id; an item whose id has no selector in the
                    // table is passed over.
                    if (selector.IsEmpty())
                        return;
                    ++checked;
                    EXPECT_EQ(item.action(), selector.ToUTF8()) << item.title().utf8();
                });
    // Keeps the loop from passing without having compared anything, as it would if every selector
    // came back empty.
    EXPECT_GT(checked, 35);
    // The Edit menu's first items carry the tags the document validates them by.
    const platform::Menu& edit = *main->itemWithTag(kEditMenuTag)->submenu();
    const std::pair<const char*, int> documentTags[] = {
        {"Undo", 301}, {"Redo", 302}, {"Cut", 303}, {"Copy", 304}, {"Paste", 305}};
    for (const auto& [title, tag] : documentTags)
    {
        const platform::MenuItem* item = edit.itemWithTitle(platform::String::fromUTF8(title));
        ASSERT_NE(item, nullptr) << title;
        EXPECT_EQ(item->tag(), tag) << title;
    }
    // Every title appears once in its menu.
    ForEachItem(
        *main,
        [&](const platform::MenuItem& item)
        {
            // A menu is reached through the item that opens it, so the top-level titles are not
            // covered here; the first test compares those.
            if (!item.hasSubmenu())
                return;
            const platform::Menu& menu = *item.submenu();
            for (const auto& entry : menu.itemArray())
                if (!entry->isSeparatorItem())
                {
                    // A title lookup gives one index. If entries 2 and 5 had the same title, at
                    // least one of them would differ from it.
                    EXPECT_EQ(menu.indexOfItemWithTitle(entry->title()), menu.indexOfItem(entry.get()))
                        << entry->title().utf8();
                }
        });
}

TEST(MainMenu, TheDelegatesItemsTargetItAndTheOthersTheChain)
{
    // The delegate must not be null here, or the items that target it would look the same as those
    // left to the chain.
    Target delegate;
    std::shared_ptr<platform::Menu> main = BuildMainMenu(&delegate);
    for (const char* title :
         {"About Korvanta", "Model Info", "Shadow Settings", "Tool Palette", "Contact Us"})
        EXPECT_EQ(Find(*main, title)->target(), &delegate) << title;
    for (const char* title : {"New", "Shaded", "Orbit", "Next Scene"})
        EXPECT_EQ(Find(*main, title)->target(), nullptr) << title;
}

TEST(MainMenu, InstalledItIsTheApplicationsAndItsPluginsMenuTheCommandLayers)
{
    std::shared_ptr<platform::Menu> main = InstallMainMenu(nullptr);
    EXPECT_EQ(platform::mainMenu(), main);
    EXPECT_EQ(MainMenuSubmenu(kViewMenuTag), main->itemWithTag(kViewMenuTag)->submenu());
    // No top-level item has the tag 77, so the lookup must give null.
    EXPECT_EQ(MainMenuSubmenu(77), nullptr);
    std::shared_ptr<platform::Menu> plugins = PluginsMenu();
    ASSERT_NE(plugins, nullptr);
    // The command layer finds the same menu rather than making a second one.
    const int count = main->numberOfItems();
    // 100 is the tag of Plugins. The wrapper belongs to the caller, hence the unique_ptr.
    std::unique_ptr<CKorvantaMenuMac> wrapper(CKorvantaMenuMac::GetMainMenuSubmenu(100));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetMenu(), plugins);
    // A second Plugins menu added by the lookup would raise the count.
    EXPECT_EQ(main->numberOfItems(), count);
    // The local pointers still hold both menus, so the null below shows that PluginsMenu goes by
    // the installed menu, not by whether the menu is alive.
    platform::setMainMenu(nullptr);
    EXPECT_EQ(PluginsMenu(), nullptr);
}
