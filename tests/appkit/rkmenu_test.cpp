/*
 * Builds menus with RKMenu::create, hangs commands on their items and checks how command state,
 * item state and lifetimes follow one another. An invoker counts its runs and its own destruction
 * in a Counts, while a validator reads a state word that a test may change between calls of
 * update(). Counters and state words are declared before the menus, since the commands refer to
 * them until they are freed.
 */
#include "appkit/rkmenu.h"

#include <gtest/gtest.h>

#include <memory>

#include "appkit/uicommand.h"

namespace
{

using appkit::RKMenu;
using tavrel::ui::Command;

struct Counts
{
    int runs = 0;
    int freed = 0;
};

// The destructor raises freed, which is how a test sees that a command has gone. The Counts is
// held by reference and must outlive the command.
class CountingInvoker : public tavrel::utils::CommandInvoker
{
public:
    explicit CountingInvoker(Counts& counts) : m_counts(counts) {}
    ~CountingInvoker() override { ++m_counts.freed; }
    void Invoke() override { ++m_counts.runs; }

private:
    Counts& m_counts;
};

// Reads the caller's word anew on each GetState, so changing the variable is enough to alter what
// the next update() finds.
class StateValidator : public tavrel::ui::CommandValidator
{
public:
    explicit StateValidator(unsigned long& state) : m_state(state) {}
    unsigned long GetState() override { return m_state; }

private:
    unsigned long& m_state;
};

// A command with one reference, the caller's, as the wrapper takes it.
Command* NewCommand(Counts& counts, unsigned long* state = nullptr)
{
    auto* command = new Command(new CountingInvoker(counts), state ? new StateValidator(*state) : nullptr);
    command->AddRef();
    return command;
}

class RKMenuTest : public ::testing::Test
{
protected:
    void TearDown() override { Command::Cleanup(); }
};

TEST_F(RKMenuTest, StateWordsSetTheCheckMarkAndTheEnabledState)
{
    struct Case
    {
        unsigned long state;
        int itemState;
        bool enabled;
    };
    // 8 turns the check mark on and either of the two lowest bits disables the item, so 9 (8 + 1)
    // is checked but disabled. 0x23 has both low bits set and stays unchecked; 4 changes neither.
    const Case cases[] = {
        {0, platform::kOffState, true},  {8, platform::kOnState, true},   {9, platform::kOnState, false},
        {1, platform::kOffState, false}, {2, platform::kOffState, false}, {0x23, platform::kOffState, false},
        {4, platform::kOffState, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        Counts counts;
        unsigned long state = c.state;
        std::shared_ptr<platform::Menu> menu = RKMenu::create();
        auto item = appkit::addItemWithTitle(*menu, u"Item", NewCommand(counts, &state));
        EXPECT_EQ(item->action(), "invokeCommand:");
        EXPECT_TRUE(item->keyEquivalent().empty());
        menu->update();
        EXPECT_EQ(item->state(), c.itemState);
        EXPECT_EQ(item->isEnabled(), c.enabled);
    }
}

TEST_F(RKMenuTest, AnItemComesBackWhenItsCommandDoes)
{
    Counts counts;
    unsigned long state = 1;
    std::shared_ptr<platform::Menu> menu = RKMenu::create();
    auto item = appkit::addItemWithTitle(*menu, u"Item", NewCommand(counts, &state));
    menu->update();
    EXPECT_FALSE(item->isEnabled());
    state = 0;
    menu->update();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(menu->performActionForItemAtIndex(0));
    EXPECT_EQ(counts.runs, 1);
}

TEST_F(RKMenuTest, FreeingAMenuReleasesTheCommandsOfItsSubmenusToo)
{
    Counts top, nested, kept;
    Command* keptCommand = NewCommand(kept);
    // Two references now: the menu gives back one when it goes, and the Release at the end brings
    // the count to 0 and frees the command.
    keptCommand->AddRef(); // someone else holds it too
    {
        std::shared_ptr<platform::Menu> menu = RKMenu::create(u"Top");
        appkit::addItemWithTitle(*menu, u"One", NewCommand(top));
        // A plain platform::Menu, yet its commands must go when the RKMenu above it does.
        std::shared_ptr<platform::Menu> submenu = platform::Menu::create(u"Sub");
        appkit::addItemWithTitle(*submenu, u"Two", NewCommand(nested));
        appkit::addItemWithTitle(*submenu, u"Three", keptCommand);
        auto holder = menu->addItemWithTitle(u"More", "", u"");
        menu->setSubmenu(submenu, holder.get());
        EXPECT_EQ(top.freed + nested.freed, 0);
    }
    EXPECT_EQ(top.freed, 1);
    EXPECT_EQ(nested.freed, 1);
    EXPECT_EQ(kept.freed, 0);
    EXPECT_EQ(keptCommand->Release(), 0);
    EXPECT_EQ(kept.freed, 1);
}

TEST_F(RKMenuTest, AnItemThatOutlivesItsMenuNoLongerActs)
{
    Counts counts;
    std::shared_ptr<platform::MenuItem> item;
    {
        std::shared_ptr<platform::Menu> menu = RKMenu::create();
        item = appkit::addItemWithTitle(*menu, u"Item", NewCommand(counts));
    }
    EXPECT_EQ(counts.freed, 1);
    // The outer pointer keeps the item alive, so it must have dropped its links to the freed
    // command.
    EXPECT_EQ(item->target(), nullptr);
    EXPECT_EQ(item->representedObject(), nullptr);
    EXPECT_TRUE(item->action().empty());
}

} // namespace
