/*
 * Runs menus through their whole life: building them, enabling items by asking the responder
 * chain, sending actions by index, by key and through a window's menu bar, and freeing submenus.
 * The fixture sets up a chain of two responders that write down what reaches them, so a test can
 * tell an action that was delivered from one that was refused. Items without a target of their own
 * are resolved along that chain. The first responder, the main menu and the deallocation hook are
 * global, so tests set them back when they are done. Checks on the visible menu bar need a real
 * display and are left out or replaced when running headless.
 */
#include "platform/menus/menu.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"

using platform::Menu;
using platform::MenuItem;
using platform::Responder;
using platform::String;

namespace
{

// A responder that takes "copy:" always and "paste:" while allowed, recording what reached it.
class Editor : public Responder
{
public:
    // The table is static, so the returned pointer stays valid and is shared by all editors. Its
    // handlers cast the responder back to Editor, which holds only if they are called with the
    // responder that supplied the table.
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"copy:",
             [](Responder& r, void* sender) { static_cast<Editor&>(r).received.push_back("copy:"); }},
            {"paste:",
             [](Responder& r, void* sender) { static_cast<Editor&>(r).received.push_back("paste:"); }},
        };
        return &table;
    }
    // Refuses only "paste:" and only while it is not allowed. Whether an action is taken at all is
    // decided by the table, not here.
    bool validateMenuItem(MenuItem& item) override { return item.action() != "paste:" || bPasteAllowed; }

    // Actions in the order they arrived; a refused one must leave no entry.
    std::vector<std::string> received;
    // Tests flip this between steps to see when a menu validates again, as nothing tells the menu
    // about the change.
    bool bPasteAllowed = false;
};

// Takes "close:" only.
class Window : public Responder
{
public:
    // This class stands for the next link in the chain and is not the platform's window, which the
    // tests below therefore write out as platform::Window.
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"close:", [](Responder& r, void*) { ++static_cast<Window&>(r).closes; }},
        };
        return &table;
    }
    int closes = 0;
};

// Chains the editor to the window and makes the editor first responder, so "copy:" and "paste:"
// stop at the editor while "close:" travels one step further.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_editor.setNextResponder(&m_window);
        platform::setFirstResponder(&m_editor);
    }
    void TearDown() override
    {
        // The editor belongs to the fixture and is destroyed after this, so the global pointer to
        // it has to be cleared first.
        platform::setFirstResponder(nullptr);
        // The hook is shared by all menus and would otherwise carry over into the next test.
        Menu::setDeallocationHook(nullptr);
    }
    Editor m_editor;
    Window m_window;
};

} // namespace

TEST_F(MenuTest, ItemsInsertFindAndRemove)
{
    std::shared_ptr<Menu> menu = Menu::create(u"Edit");
    auto copy = menu->addItemWithTitle(u"Copy", "copy:", u"c");
    auto paste = menu->addItemWithTitle(u"Paste", "paste:", u"v");
    // Inserting pushes later items down. The separator at 1 goes between Copy and Paste, then Undo
    // at 0 shifts everything, which leaves Undo, Copy, separator, Paste.
    menu->insertItem(MenuItem::separatorItem(), 1);
    auto first = menu->insertItemWithTitle(u"Undo", "undo:", u"z", 0);
    copy->setTag(7);
    ASSERT_EQ(menu->numberOfItems(), 4);
    EXPECT_EQ(menu->itemAtIndex(0), first.get());
    EXPECT_TRUE(menu->itemAtIndex(2)->isSeparatorItem());
    // Four items end at index 3; an index past the end gives null.
    EXPECT_EQ(menu->itemAtIndex(4), nullptr);
    EXPECT_EQ(menu->indexOfItemWithTag(7), 1);
    EXPECT_EQ(menu->indexOfItemWithTitle(u"Paste"), 3);
    EXPECT_EQ(menu->itemWithTitle(u"Cut"), nullptr);
    // A null target matches items that have none of their own, so the action alone decides here.
    EXPECT_EQ(menu->indexOfItemWithTarget(nullptr, "paste:"), 3);
    EXPECT_EQ(copy->menu(), menu.get());
    // The mask was never set: Command is the default for a new item.
    EXPECT_EQ(copy->keyEquivalentModifierMask(), platform::kCommandKeyMask);

    // An item lives in one menu at a time; indexes past the end are refused.
    std::shared_ptr<Menu> other = Menu::create();
    // Refused because the item still sits in the first menu; it is not moved over silently.
    EXPECT_FALSE(other->insertItem(copy, 0));
    // In an empty menu 0 is the only place to insert, so 1 is already past the end.
    EXPECT_FALSE(other->insertItem(std::make_shared<MenuItem>(u"x", "", u""), 1));

    // Removing clears the item's link to its menu, and that is what lets the other menu take it
    // below. The item itself lives on through the local pointer.
    menu->removeItem(copy.get());
    EXPECT_EQ(copy->menu(), nullptr);
    EXPECT_EQ(menu->indexOfItemWithTag(7), -1);
    EXPECT_TRUE(other->insertItem(copy, 0));
    menu->removeAllItems();
    EXPECT_EQ(menu->numberOfItems(), 0);
    EXPECT_EQ(paste->menu(), nullptr);
}

TEST_F(MenuTest, SubmenusBelongToTheirItem)
{
    std::shared_ptr<Menu> main = Menu::create(u"Main");
    auto item = main->addItemWithTitle(u"Edit", "submenuAction:", u"");
    // Watches the submenu without keeping it alive. The block below gives up the only local owner,
    // so whatever still holds the menu afterwards must be its item.
    std::weak_ptr<Menu> watch;
    {
        std::shared_ptr<Menu> edit = Menu::create(u"Edit");
        main->setSubmenu(edit, item.get());
        watch = edit;
        EXPECT_EQ(edit->supermenu(), main.get());
        EXPECT_EQ(main->indexOfItemWithSubmenu(edit.get()), 0);
    }
    EXPECT_FALSE(watch.expired()); // the item keeps it
    int deallocated = 0;
    // Adds the item count plus one for each menu that goes, so both the number of calls and the
    // menu's contents show in the sum. One menu with one item gives 2; a menu emptied before the
    // call would give 1.
    Menu::setDeallocationHook([&deallocated](Menu& menu) { deallocated += menu.numberOfItems() + 1; });
    watch.lock()->addItemWithTitle(u"Copy", "copy:", u"c");
    // Taking the item out of the menu is not enough, as the local pointer still owns it. Only the
    // reset below drops the last owner, and the submenu goes with it.
    main->removeItemAtIndex(0);
    item.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(deallocated, 2); // the hook saw the menu with its one item
}

TEST_F(MenuTest, ValidationAsksTheResponderChain)
{
    std::shared_ptr<Menu> menu = Menu::create(u"Edit");
    auto copy = menu->addItemWithTitle(u"Copy", "copy:", u"c");
    auto paste = menu->addItemWithTitle(u"Paste", "paste:", u"v");
    auto close = menu->addItemWithTitle(u"Close", "close:", u"w");
    auto unknown = menu->addItemWithTitle(u"Zoom", "zoom:", u"");
    // Its action is empty, which makes it an item validation has no question to ask about.
    auto submenu = menu->addItemWithTitle(u"More", "", u"");

    struct Delegate : platform::MenuDelegate
    {
        void menuNeedsUpdate(Menu& menu) override { ++calls; }
        int calls = 0;
    } delegate;
    menu->setDelegate(&delegate);
    // Opening calls the delegate once and validates the items, so the states below need no
    // separate update.
    menu->menuWillOpen();
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled()); // refused by the editor's validation
    EXPECT_TRUE(close->isEnabled());  // taken further up the chain
    EXPECT_FALSE(unknown->isEnabled());
    EXPECT_TRUE(submenu->isEnabled()); // no action: left alone

    // A target of its own that does not take the action disables the item.
    Window elsewhere;
    // A target set on the item is the only one asked. This one takes "close:" but not "copy:", and
    // the search does not fall back to the chain, where the editor would have taken it.
    copy->setTarget(&elsewhere);
    menu->update();
    EXPECT_FALSE(copy->isEnabled());
    // The target is a local declared after the menu and is destroyed before it, so the item is
    // made to let go of it.
    copy->setTarget(nullptr);

    // Without auto-enabling, states stay as set.
    menu->setAutoenablesItems(false);
    // Nobody takes "zoom:", so the item would be disabled again if the update still validated it.
    unknown->setEnabled(true);
    menu->update();
    EXPECT_TRUE(unknown->isEnabled());

    // A chain that loops is walked once.
    m_window.setNextResponder(&m_editor);
    EXPECT_EQ(platform::targetForAction("nothing:", nullptr), nullptr);
}

TEST_F(MenuTest, ActionsAndKeyEquivalents)
{
    std::shared_ptr<Menu> main = Menu::create();
    auto editItem = main->addItemWithTitle(u"Edit", "", u"");
    std::shared_ptr<Menu> edit = Menu::create(u"Edit");
    main->setSubmenu(edit, editItem.get());
    edit->addItemWithTitle(u"Copy", "copy:", u"c");
    auto paste = edit->addItemWithTitle(u"Paste", "paste:", u"v");
    auto close = main->addItemWithTitle(u"Close", "close:", u"w");
    close->setKeyEquivalentModifierMask(platform::kCommandKeyMask | platform::kShiftKeyMask);

    // The item sits in the Edit submenu, but the key is given to the main menu: the search goes
    // down into submenus.
    EXPECT_TRUE(main->performKeyEquivalent(u"c", platform::kCommandKeyMask));
    EXPECT_FALSE(main->performKeyEquivalent(u"v", platform::kCommandKeyMask)); // disabled
    m_editor.bPasteAllowed = true;
    // No update was called after the permission changed, so handling a key must validate the item
    // again by itself.
    EXPECT_TRUE(main->performKeyEquivalent(u"v", platform::kCommandKeyMask));
    // The modifiers have to match exactly. Command alone does not trigger an item that wants
    // Command and Shift.
    EXPECT_FALSE(main->performKeyEquivalent(u"w", platform::kCommandKeyMask)); // modifiers differ
    EXPECT_TRUE(main->performKeyEquivalent(u"w", platform::kCommandKeyMask | platform::kShiftKeyMask));
    // The Edit item has an empty key equivalent, and an empty key must not count as a match for
    // it.
    EXPECT_FALSE(main->performKeyEquivalent(u"", platform::kCommandKeyMask));
    // One entry for each accepted key; the refused first "v" left nothing behind.
    EXPECT_EQ(m_editor.received, std::vector<std::string>({"copy:", "paste:"}));
    EXPECT_EQ(m_window.closes, 1);

    // Performing an item by index sends its action with the item as sender.
    EXPECT_TRUE(edit->performActionForItemAtIndex(1));
    EXPECT_EQ(m_editor.received.back(), "paste:");
    // Performing by index goes by the item's current state and does not validate first. Pasting is
    // still allowed here, yet the item stays disabled and sends nothing.
    paste->setEnabled(false);
    EXPECT_FALSE(edit->performActionForItemAtIndex(1));
    EXPECT_FALSE(edit->performActionForItemAtIndex(5));

    platform::setMainMenu(main);
    EXPECT_EQ(platform::mainMenu(), main);
    platform::setMainMenu(nullptr);
}

// An item that opens a submenu sends nothing itself: validation enables it while its menu, validated
// too, has an enabled item (or a delegate that fills it as it opens); key equivalents reach items two
// menus down; the bar shows the states.
TEST_F(MenuTest, ASubmenuItemIsLiveWhileItsMenuHasALiveItem)
{
    struct Case
    {
        const char* name;
        // Actions of the submenu's items, in order.
        std::vector<const char*> actions; // "-" is a separator
        bool bWithDelegate;
        bool bLive;
    };
    // No responder takes "submenuAction:", so the outcome can come only from what the submenu
    // holds. One live item is enough, wherever it stands and whichever responder in the chain
    // takes it; separators count for nothing.
    const Case cases[] = {
        {"empty", {}, false, false},
        {"separators only", {"-", "-"}, false, false},
        {"nobody takes the actions", {"nothing:", "-", "zoom:"}, false, false},
        {"refused by validation", {"paste:"}, false, false},
        {"one taken among others", {"nothing:", "-", "copy:"}, false, true},
        {"taken up the chain", {"close:"}, false, true},
        {"filled as it opens", {}, true, true},
    };
    struct Filler : platform::MenuDelegate
    {
        // Deliberately adds nothing. Having a delegate is enough to make the item live, even
        // though this menu is still empty after the call.
        void menuNeedsUpdate(Menu&) override {}
    } filler;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Menu> menu = Menu::create(u"View");
        auto item = menu->addItemWithTitle(u"Styles", "submenuAction:", u"");
        std::shared_ptr<Menu> submenu = Menu::create(u"Styles");
        menu->setSubmenu(submenu, item.get());
        for (const char* action : c.actions)
        {
            // Compared as a string, since comparing two char pointers would compare addresses.
            if (std::string(action) == "-")
                submenu->addItem(MenuItem::separatorItem());
            else
                submenu->addItemWithTitle(u"An item", action, u"");
        }
        if (c.bWithDelegate)
            submenu->setDelegate(&filler);
        menu->menuWillOpen();
        EXPECT_EQ(item->isEnabled(), c.bLive);
    }

    // Two menus down: the inner live item makes both levels live, and its key reaches it.
    std::shared_ptr<Menu> main = Menu::create(u"Main");
    auto viewItem = main->addItemWithTitle(u"View", "submenuAction:", u"");
    std::shared_ptr<Menu> view = Menu::create(u"View");
    main->setSubmenu(view, viewItem.get());
    auto stylesItem = view->addItemWithTitle(u"Styles", "submenuAction:", u"");
    std::shared_ptr<Menu> styles = Menu::create(u"Styles");
    view->setSubmenu(styles, stylesItem.get());
    styles->addItemWithTitle(u"Paste", "paste:", u"v");
    main->update();
    // The one item at the bottom is refused, and that disables both levels above it.
    EXPECT_FALSE(stylesItem->isEnabled());
    EXPECT_FALSE(viewItem->isEnabled());
    EXPECT_FALSE(main->performKeyEquivalent(u"v", platform::kCommandKeyMask));
    m_editor.bPasteAllowed = true;
    main->update();
    EXPECT_TRUE(stylesItem->isEnabled());
    EXPECT_TRUE(viewItem->isEnabled());
    EXPECT_TRUE(main->performKeyEquivalent(u"v", platform::kCommandKeyMask));
    // A single entry: the key press before pasting was allowed sent nothing.
    EXPECT_EQ(m_editor.received, std::vector<std::string>{"paste:"});

    // A menu that holds itself is validated without end in sight, and stops.
    std::shared_ptr<Menu> loop = Menu::create(u"Loop");
    auto self = loop->addItemWithTitle(u"Again", "submenuAction:", u"");
    // The menu now owns its item and the item owns the menu. Validation has to notice that it is
    // back in the same menu, and as no other item is live the result is disabled.
    loop->setSubmenu(loop, self.get());
    loop->update();
    EXPECT_FALSE(self->isEnabled());
    // Breaks the ring of shared pointers, without which neither the menu nor the item would ever
    // be freed.
    loop->setSubmenu(nullptr, self.get());

    platform::setMainMenu(main);
    platform::Window window(platform::Rect{40, 40, 200, 100}, platform::kTitledWindowMask);
    window.orderFront(nullptr);
    if (!platform::isHeadless())
    {
        const std::vector<platform::qt::ShownMenuItem> shown = platform::qt::shownMenuItems(window, {"View"});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].submenu);
        EXPECT_TRUE(shown[0].enabled);
        m_editor.bPasteAllowed = false;
        // Reading the shown items validates them afresh, so the View item turns off two levels
        // above the refused Paste with no update call here.
        EXPECT_FALSE(platform::qt::shownMenuItems(window, {"View"})[0].enabled);
        m_editor.bPasteAllowed = true;
        // The list is the path of menu titles to go down, and the last argument is the item to
        // choose there.
        EXPECT_TRUE(platform::qt::triggerShownMenuItem(window, {"View", "Styles"}, "Paste"));
        // One "paste:" from the key above and one from the bar.
        EXPECT_EQ(m_editor.received.size(), 2u);
    }
    platform::setMainMenu(nullptr);
}

// The window's menu bar shows the main menu as the menus say after they were about to show: titles
// in order, shortcuts with Ctrl for Command, checks and enabled states after validation; a choice
// made through the bar performs the item's action. Headless the window shows nothing.
TEST_F(MenuTest, WindowsMenuBarShowsTheMainMenuAfterValidation)
{
    using platform::qt::ShownMenuItem;
    std::shared_ptr<Menu> main = Menu::create(u"Main");
    // Creates a menu and an item of the same title in the main menu that opens it. It is used
    // again once the window is on screen.
    auto addMenu = [&main](const char16_t* title)
    {
        std::shared_ptr<Menu> menu = Menu::create(title);
        auto item = main->addItemWithTitle(title, "", u"");
        main->setSubmenu(menu, item.get());
        return menu;
    };
    std::shared_ptr<Menu> app = addMenu(u"Korvanta");
    std::shared_ptr<Menu> edit = addMenu(u"Edit");
    edit->addItemWithTitle(u"Copy", "copy:", u"c");
    edit->addItemWithTitle(u"Paste", "paste:", u"v");
    edit->addItem(MenuItem::separatorItem());
    // A capital letter as key equivalent implies Shift, so "Z" is shown as Ctrl+Shift+Z although
    // the mask names only Command.
    edit->addItemWithTitle(u"Redo", "copy:", u"Z");
    edit->addItemWithTitle(u"Special", "copy:", u"s")
        ->setKeyEquivalentModifierMask(platform::kCommandKeyMask | platform::kAlternateKeyMask);
    edit->addItemWithTitle(u"Grid", "copy:", u"")->setState(platform::kOnState);
    platform::setMainMenu(main);

    platform::Window window(platform::Rect{40, 40, 200, 100}, platform::kTitledWindowMask);
    window.orderFront(nullptr);
    // Added after the window shows: the bar follows.
    std::shared_ptr<Menu> help = addMenu(u"Help");
    help->addItemWithTitle(u"Nobody takes this", "nothing:", u"");

    // The menu is still built and set when headless, and the window must report an empty bar. The
    // main menu is cleared before leaving early, since it outlives the test.
    if (platform::isHeadless())
    {
        EXPECT_TRUE(platform::qt::shownMenuBarTitles(window).empty());
        platform::setMainMenu(nullptr);
        return;
    }
    EXPECT_EQ(platform::qt::shownMenuBarTitles(window),
              (std::vector<std::string>{"Korvanta", "Edit", "Help"}));
    struct Expected
    {
        std::string title;
        std::string shortcut;
        bool separator;
        bool checked;
        bool enabled;
    };
    // Paste is disabled because the editor does not allow it yet. The separator has neither title
    // nor shortcut and counts as disabled.
    const Expected expected[] = {
        {"Copy", "Ctrl+C", false, false, true},
        {"Paste", "Ctrl+V", false, false, false},
        {"", "", true, false, false},
        {"Redo", "Ctrl+Shift+Z", false, false, true},
        {"Special", "Ctrl+Alt+S", false, false, true},
        {"Grid", "", false, true, true},
    };
    const std::vector<ShownMenuItem> shown = platform::qt::shownMenuItems(window, {"Edit"});
    // Stops the test on a different count, which also keeps the loop within the expected rows.
    ASSERT_EQ(shown.size(), std::size(expected));
    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_EQ(shown[i].title, expected[i].title) << i;
        EXPECT_EQ(shown[i].shortcut, expected[i].shortcut) << i;
        EXPECT_EQ(shown[i].separator, expected[i].separator) << i;
        EXPECT_EQ(shown[i].checked, expected[i].checked) << i;
        EXPECT_EQ(shown[i].enabled, expected[i].enabled) << i;
    }
    // Validation runs again each time the menu is about to show.
    m_editor.bPasteAllowed = true;
    // Index 1 is Paste, now allowed. The bar shows it enabled without any call to the menu in
    // between.
    EXPECT_TRUE(platform::qt::shownMenuItems(window, {"Edit"})[1].enabled);
    EXPECT_FALSE(platform::qt::shownMenuItems(window, {"Help"})[0].enabled);

    EXPECT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Paste"));
    EXPECT_EQ(m_editor.received, std::vector<std::string>{"paste:"});
    m_editor.bPasteAllowed = false;
    // A disabled item, an unknown item and an unknown menu all report false, and the unchanged
    // list below shows that none of them sent anything.
    EXPECT_FALSE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Paste"));
    EXPECT_FALSE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "No such item"));
    EXPECT_FALSE(platform::qt::triggerShownMenuItem(window, {"No such menu"}, "Paste"));
    EXPECT_EQ(m_editor.received, std::vector<std::string>{"paste:"});

    platform::setMainMenu(nullptr);
    // Clearing the main menu empties the bar of a window that is already showing.
    EXPECT_TRUE(platform::qt::shownMenuBarTitles(window).empty());
}

// Before an item's action goes out, the menu posts "will send action" with the item under "MenuItem":
// chosen by index, by key equivalent, or through the window's menu bar. A disabled item posts
// nothing.
TEST_F(MenuTest, TheMenuTellsBeforeItSendsAnItemsAction)
{
    struct Heard
    {
        const void* menu;
        platform::MenuItem* item;
        // How many actions the editor had received when the notification came, which is what
        // proves the order.
        size_t actionsBefore;
    };
    std::vector<Heard> heard;
    // Only its address matters: it identifies the registration when it is removed at the end.
    const int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&](const platform::Notification& n)
        {
            // Without the entry the item is recorded as null and fails the comparison below. An
            // entry of another type would make the cast throw.
            auto found = n.userInfo.find("MenuItem");
            heard.push_back({n.object,
                             found != n.userInfo.end() ? std::any_cast<MenuItem*>(found->second) : nullptr,
                             m_editor.received.size()});
        },
        platform::notification::kMenuWillSendAction);
    // Pins the text of the name, so that code which listens by the literal string keeps working.
    EXPECT_STREQ(platform::notification::kMenuWillSendAction, "NSMenuWillSendActionNotification");

    std::shared_ptr<Menu> main = Menu::create(u"Main");
    auto editItem = main->addItemWithTitle(u"Edit", "", u"");
    std::shared_ptr<Menu> edit = Menu::create(u"Edit");
    main->setSubmenu(edit, editItem.get());
    auto copy = edit->addItemWithTitle(u"Copy", "copy:", u"c");
    auto paste = edit->addItemWithTitle(u"Paste", "paste:", u"v");
    paste->setEnabled(false);

    EXPECT_TRUE(edit->performActionForItemAtIndex(0));
    EXPECT_TRUE(main->performKeyEquivalent(u"c", platform::kCommandKeyMask));
    EXPECT_FALSE(edit->performActionForItemAtIndex(1));
    // Two notifications for three attempts: the disabled Paste posted none.
    ASSERT_EQ(heard.size(), 2u);
    for (size_t i = 0; i < heard.size(); ++i)
    {
        EXPECT_EQ(heard[i].menu, edit.get());
        EXPECT_EQ(heard[i].item, copy.get());
        // The first post must see 0 received actions and the second 1. Posting after the action
        // would give 1 and 2.
        EXPECT_EQ(heard[i].actionsBefore, i) << "posted after the action";
    }

    if (!platform::isHeadless())
    {
        platform::setMainMenu(main);
        platform::Window window(platform::Rect{40, 40, 200, 100}, platform::kTitledWindowMask);
        window.orderFront(nullptr);
        EXPECT_TRUE(platform::qt::triggerShownMenuItem(window, {"Edit"}, "Copy"));
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_EQ(heard[2].item, copy.get());
        // The two copies sent above had arrived, and the one chosen in the bar had not.
        EXPECT_EQ(heard[2].actionsBefore, 2u);
        platform::setMainMenu(nullptr);
    }
    // The handler refers to locals of this test, so it must be gone before they are.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}
