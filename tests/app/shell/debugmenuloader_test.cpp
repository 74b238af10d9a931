// The developer menu's loader: made on first request, its menu appended to and removed from the
// main menu with one item kept for reuse, each toggle announced, and the view layer's question
// answered through it.
#include "app/shell/debugmenuloader.h"

#include <gtest/gtest.h>

#include <any>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "app/shell/mainmenu.h"
#include "platform/base/notifications.h"
#include "platform/menus/menu.h"
#include "view/document/shellservices.h"

namespace
{

class DebugMenuLoaderTest : public ::testing::Test
{
protected:
    // The loader is one for the whole process, so each test drops it before and after its run; one
    // left over would make isDebugMenuEnabled true at the start of the next test.
    void SetUp() override
    {
        DebugMenuLoader::resetSharedLoader();
        platform::setMainMenu(BuildMainMenu(nullptr));
        // The fixture's address is the key that TearDown removes the observer by, and the lambda
        // writes to the fixture, so the registration must not outlive it.
        platform::NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const platform::Notification& n)
            {
                EXPECT_EQ(n.object, &DebugMenuLoader::sharedLoader());
                // A notification without the key, or with a value that isn't a bool, throws here
                // and fails the test.
                m_displayed.push_back(std::any_cast<bool>(n.userInfo.at(kDebugMenuDisplayedKey)));
            },
            notification::kToggleDebugMenu);
    }
    void TearDown() override
    {
        // The observer goes first, so nothing posted during the reset can reach the fixture.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        DebugMenuLoader::resetSharedLoader();
        platform::setMainMenu(nullptr);
    }
    // Looks the main menu up on each call, so it follows a replaced menu; the menu must exist and
    // hold at least one item.
    static platform::MenuItem* LastItem()
    {
        const std::shared_ptr<platform::Menu> main = platform::mainMenu();
        return main->itemAtIndex(main->numberOfItems() - 1);
    }

    std::vector<bool> m_displayed;
};

} // namespace

TEST_F(DebugMenuLoaderTest, AskingBeforeTheFirstRequestMakesNoLoader)
{
    EXPECT_FALSE(DebugMenuLoader::isSharedMenuDisplayed());
    EXPECT_FALSE(DebugMenuLoader::isDebugMenuEnabled());
    // Asked twice because the first question could itself make a loader, which only a second one
    // would reveal.
    EXPECT_FALSE(DebugMenuLoader::isDebugMenuEnabled());
    EXPECT_FALSE(IsDebugMenuDisplayed());

    DebugMenuLoader& loader = DebugMenuLoader::sharedLoader();
    EXPECT_EQ(&DebugMenuLoader::sharedLoader(), &loader);
    // Enabled means that a loader exists, not that its menu shows.
    EXPECT_TRUE(DebugMenuLoader::isDebugMenuEnabled());
    EXPECT_FALSE(DebugMenuLoader::isSharedMenuDisplayed());
    EXPECT_FALSE(IsDebugMenuDisplayed());
    EXPECT_EQ(LastItem()->title().utf8(), "Help");
}

TEST_F(DebugMenuLoaderTest, TogglingTwiceShowsThenRemovesOneItemAndAnnouncesBoth)
{
    DebugMenuLoader& loader = DebugMenuLoader::sharedLoader();
    const int count = platform::mainMenu()->numberOfItems();
    loader.toggleDebugMenu();
    EXPECT_TRUE(loader.isMenuDisplayed());
    EXPECT_TRUE(IsDebugMenuDisplayed());
    // This plain pointer is still compared after the item has left the menu, which relies on the
    // loader keeping the item.
    platform::MenuItem* item = LastItem();
    EXPECT_EQ(item, loader.debugMenuItem().get());
    EXPECT_EQ(item->title().utf8(), "Debug");
    ASSERT_TRUE(item->hasSubmenu());
    EXPECT_EQ(item->submenu()->title().utf8(), "Debug");

    // The nib's items take their actions, which do nothing.
    std::vector<std::string> actions;
    for (const auto& entry : item->submenu()->itemArray())
        actions.push_back(entry->action());
    EXPECT_EQ(actions, (std::vector<std::string>{"do3DText:", "crashMemory:", "crashDivideByZero:",
                                                 "crashStackOverflow:", "crashNullPointer:"}));
    item->submenu()->update();
    for (int i = 0; i < item->submenu()->numberOfItems(); ++i)
    {
        // An action that did what its name says, such as crashNullPointer:, would end the test
        // program here.
        EXPECT_TRUE(item->submenu()->itemAtIndex(i)->isEnabled());
        EXPECT_TRUE(item->submenu()->performActionForItemAtIndex(i));
    }

    loader.toggleDebugMenu();
    EXPECT_FALSE(loader.isMenuDisplayed());
    EXPECT_FALSE(IsDebugMenuDisplayed());
    EXPECT_EQ(platform::mainMenu()->numberOfItems(), count);
    EXPECT_EQ(platform::mainMenu()->indexOfItem(item), -1);
    EXPECT_EQ(m_displayed, (std::vector<bool>{true, false}));

    // Shown again: the same item, at the end.
    loader.toggleDebugMenu();
    EXPECT_EQ(LastItem(), item);
    // One more than before the first toggle, so the earlier round left nothing behind.
    EXPECT_EQ(platform::mainMenu()->numberOfItems(), count + 1);
    EXPECT_EQ(m_displayed, (std::vector<bool>{true, false, true}));
}

TEST_F(DebugMenuLoaderTest, ANewMainMenuKeepsTheShownDebugMenuLast)
{
    DebugMenuLoader::sharedLoader().toggleDebugMenu();
    InstallMainMenu(nullptr);
    EXPECT_EQ(LastItem(), DebugMenuLoader::sharedLoader().debugMenuItem().get());
    // With n items, Debug is at n - 1 and Help at n - 2.
    EXPECT_EQ(platform::mainMenu()->itemAtIndex(platform::mainMenu()->numberOfItems() - 2)->title().utf8(),
              "Help");
}
